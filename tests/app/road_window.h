#pragma once
// The road through the program's own windows: a first start as a new
// bureau makes it (the installation's data, tenant 1 with its first client,
// the administrator logged in, warehouse M1 and shop P1 with their posting
// kinds, the supplier 55, the buyer 56, flour A1 at 18 % and sugar A2 at
// 5 %), and what the steps typed into its windows share.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/installdata.h"
#include "books/f_kvif.h"
#include "goods/f_vi.h"
#include "goods/registers/f_mag.h"
#include "money/f_blagajna.h"
#include "money/f_izvodi.h"
#include "money/statement_posting.h"
#include "goods/stock.h"
#include "sales/f_vi_outgoing.h"
#include "shell/glaven0.h"
#include "support/program_run.h"
#include "support/scenario.h"
#include "support/statement_files.h"
#include "support/testdb.h"
#include "support/ui_harness.h"
#include "road_start.h"
#include "road_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace kovra::test::road {

class RoadWindowTest : public RoadStartTest {
protected:

    // A first start as in the road test: the installation's data, tenant 1
    // with its first client, the administrator logged in; warehouse M1,
    // shop P1, the supplier 55, the buyer 56, flour A1 at 18 % and sugar A2
    // at 5 %.
    void SetUp() override
    {
        RoadStartTest::SetUp();
        firstStart(Year);
        if (HasFatalFailure())
            return;
        // The warehouses as a new user makes them: "Магацини", "M1, P1",
        // "Активирај препорачани" (each kind with its recommended flags).
        test::ProgramRun::menuItem("Magacini1")->trigger();
        ASSERT_NE(goods::f_mag, nullptr);
        test::click(goods::f_mag->Button1);
        test::click(goods::f_mag->Button2);
        // Their posting kinds, typed into "Вид книжење" of M1's receipts
        // ("Влез") and issues ("Излез").
        warehousePostingKinds(QStringLiteral("M1"), {QStringLiteral("prd"), QStringLiteral("PRD")},
                              {QStringLiteral("isk"), QStringLiteral("ISK")});
        goods::f_mag->close();
        test::Scenario(conn(), s)
            .partner(55, QStringLiteral("Добавувач"), {{"fir_smetka1", SupplierAccount}})
            .partner(56, QStringLiteral("Купувач"), {{"fir_smetka1", BuyerAccount}})
            .item(QStringLiteral("A1"), QStringLiteral("Брашно"), 1)
            .item(QStringLiteral("A2"), QStringLiteral("Шеќер"), 2);
        vi = goods::f_vi;
        ASSERT_NE(vi, nullptr);
        // The operator opens the material-records window from the main window.
        shell::Glaven0->moduleButton(QStringLiteral("B_materijalno"))->click();
        test::showActive(vi);
    }

    // A click on the page tab `page` of the window.
    void openPage(int page)
    {
        QTabBar* bar = vi->PG1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
        test::processEvents();
        ASSERT_EQ(vi->PG1->currentIndex(), page);
    }
    // A click on the row of a list that shows `value` in its first column.
    static void pick(ui::DBGrid* grid, const QString& value)
    {
        const QStringList rows = test::gridRows(grid);
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].section(u'|', 0, 0).trimmed() == value) {
                test::clickCell(grid, r, 0);
                return;
            }
        ADD_FAILURE() << "no row " << qPrintable(value) << " in " << qPrintable(rows.join(u'\n'));
    }
    // A kind's posting kind typed into its row of the allowed kinds.
    static void postingKind(ui::DBGrid* kinds, const QString& dok, const QString& vidkn)
    {
        const QStringList rows = test::gridRows(kinds);
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].section(u'|', 0, 0).trimmed() == dok) {
                test::clickCell(kinds, r, kinds->columnOf(QStringLiteral("vidkn")));
                test::typeInto(kinds, vidkn);
                test::pressKey(nullptr, Qt::Key_Return);
                test::pressKey(kinds, Qt::Key_Up);   // the row left: stored
                return;
            }
        ADD_FAILURE() << "no kind " << qPrintable(dok) << " in " << qPrintable(rows.join(u'\n'));
    }
    // A kind and the posting kind typed beside it.
    struct KindPosting {
        QString dok, vidkn;
    };
    // On the open "Магацини" window: warehouse `mag` picked, then a posting
    // kind typed for one of its receipt kinds ("Влез") and one of its issue
    // kinds ("Излез").
    static void warehousePostingKinds(const QString& mag, const KindPosting& receipt, const KindPosting& issue)
    {
        pick(goods::f_mag->DBGrid1, mag);
        test::click(goods::f_mag->RadioButton1);
        postingKind(goods::f_mag->DBGrid2, receipt.dok, receipt.vidkn);
        test::click(goods::f_mag->RadioButton2);
        postingKind(goods::f_mag->DBGrid2, issue.dok, issue.vidkn);
    }
    // A header box: everything in it replaced by `text`, then left with Tab.
    static void fill(QWidget* box, const QString& text)
    {
        test::focus(box);
        test::pressKey(box, Qt::Key_A, Qt::ControlModifier);
        test::typeInto(box, text);
        test::leave(box);
    }
    // The lines typed into a document's grid: a click into each cell of the
    // current line, the value typed and Enter; Down starts the next line.
    static void typeLines(ui::DBGrid* grid, const QStringList& fields, const QList<QStringList>& lines)
    {
        test::focus(grid);
        test::pressKey(grid, Qt::Key_Insert);
        for (qsizetype l = 0; l < lines.size(); ++l) {
            if (l > 0)
                test::pressKey(grid, Qt::Key_Down);
            const int row = grid->dataset()->currentRow();
            for (qsizetype f = 0; f < fields.size(); ++f) {
                test::clickCell(grid, row, grid->columnOf(fields[f]));
                test::typeInto(grid, lines[l][f]);
                test::pressKey(nullptr, Qt::Key_Return);
            }
        }
    }
    QStringList voucher(const QString& nalog) { return voucherLines(conn(), nalog); }
    void expectFigures(const QString& dokbroj1, std::initializer_list<Figure> figures)
    {
        test::road::expectFigures(conn(), dokbroj1, figures);
    }
    QString linesOf(const QString& dokbroj1)
    {
        return conn()
            .scalar(data::Sql("select group_concat(concat_ws(' ', itemno, round(kol0)) order by iddok2 separator ', ')"
                              " from dok2 where dokbroj1=?",
                              {dokbroj1}))
            .toString();
    }

    static constexpr int Year = 2026;
    goods::Tf_vi* vi = nullptr;
};

} // namespace kovra::test::road
