/*
 * Seeds receipts with direct SQL and brings them onto the incoming tab through the same datasets
 * the program uses. A test calls receipt() to write a header and its lines, then open() to point
 * the workstation, warehouse, kind and lists at it, and window() only if it needs the form. After
 * that, line() reads the open lines dataset while stored() asks the database, so a test can tell
 * an edit still in memory from one already written. Rows changed by SQL under an open dataset are
 * not seen until it is opened again, so seeding comes before open().
 */
#pragma once
// A receipt seeded straight into the tables and opened on its tab: the
// warehouse M1 and the shop P1, a partner, two items with their VAT
// tariffs, and the material-records window on demand.

#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "goods_fixture.h"
#include "ledger/openitems/dm1_openitems.h"
#include "support/ui_harness.h"

#include <map>

namespace kovra::goods::testing {

using Columns = std::map<QString, const char*>;

struct ReceiptLine {
    const char* itemno;
    // Values are given as text and bound as strings, so one map can fill columns of different
    // types.
    Columns values;   // dok2 column → value
};

class ReceiptTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        for (const char* mag : {"M1", "P1"}) {
            warehouse(QLatin1String(mag));
            kinds(QLatin1String(mag), {"prd", "uvoz", "otkb", "popis", "fnzd", "krcen", "isk"}, 1);
        }
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        scenario.partner(55, QStringLiteral("Добавувач"));
        goods.vlezSwitches = {true, true};
        // Tariff 1 is 18 percent and tariff 5 is 5 percent, so A1 and A3 share a rate and A2 has
        // the other; a receipt with A1 and A2 covers both.
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (1, 18), (5, 5)"));
        for (auto [itemno, name, ddvt, grp] : {std::tuple{"A1", "Брашно", 1, "001"}, {"A2", "Шеќер", 5, "002"},
                                               {"A3", "Сол", 1, "001"}})
            db().exec(data::Sql("insert into parts (knig, itemno, citemno, opis_item, ddvt, grp) values (?,?,?,?,?,?)",
                                {Knig, QLatin1String(itemno), citemno(QLatin1String(itemno)), QString::fromUtf8(name),
                                 ddvt, QLatin1String(grp)}));
    }
    void TearDown() override
    {
        // The window goes first, because it was built on references to the goods module whose
        // datasets are closed next.
        w.reset();
        for (data::Query* q : {&goods.Quvoz2, &goods.QvlezSB, &goods.Qvlez_cs, &goods.Qvlez2, &goods.Qvlez1,
                               &goods.QList_vl, &goods.Qdok_vl, &goods.QMag_vl})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }
    // No receipt left: the open ones closed first (closing writes them).
    void clearReceipts()
    {
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl})
            q->close();
        db().exec(QStringLiteral("delete from dok1"));
        db().exec(QStringLiteral("delete from dok2"));
    }
    // The client's row read again after a change.
    void reloadClient()
    {
        // An open dataset keeps the row it has read, so an update of clients shows only after
        // closing and opening.
        clients.Qclients.close();
        clients.Qclients.open();
    }
    static QString citemno(const QString& itemno) { return QStringLiteral("1#1#") + itemno; }

    // A receipt of kind `dok` numbered `broj` in `mag` with its lines;
    // `headerSet` is an assignment list for its header.
    QString receipt(const QString& mag, const QString& dok, const std::vector<ReceiptLine>& lines,
                    const QString& headerSet = {}, int broj = 1, QDate data = QDate(2025, 3, 1))
    {
        const QString key = dokbroj1(kcg(), mag, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, cbroj, dokbroj1, data, firma,"
                            " user_id) values (?,?,?,?,?,?,?,?,?,?,55,'u1')",
                            {Knig, Client, Godina, kcg(), mag, dok, broj, QString::number(broj), key, data}));
        // headerSet enters the statement as SQL, so text values in it need their own quotes; only
        // the key is bound.
        if (!headerSet.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(headerSet), {key}));
        for (const ReceiptLine& l : lines) {
            QString cols = QStringLiteral("dokbroj1, knig, client, godina, mag, dok, itemno, citemno");
            QString marks = QStringLiteral("?,?,?,?,?,?,?,?");
            QVariantList values{key, Knig, Client, Godina, mag, dok, QLatin1String(l.itemno),
                                citemno(QLatin1String(l.itemno))};
            // Columns, marks and values grow together and must stay in step: a line with two extra
            // values ends with ten of each.
            for (const auto& [col, v] : l.values) {
                cols += u',' + col;
                marks += QStringLiteral(",?");
                values << QString::fromUtf8(v);
            }
            db().exec(data::Sql(QStringLiteral("insert into dok2 (%1) values (%2)").arg(cols, marks), values));
        }
        return key;
    }
    // The receipt made current on the incoming tab with its lines.
    void open(const QString& mag, const QString& dok)
    {
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl})
            q->close();
        // Written before openQcomp, so that the workstation row already names the operator,
        // warehouse and kind when it is opened.
        db().exec(data::Sql("update comp set user_id='u1', mag_vl=?, dok_vl=? where comp_id='ws1'", {mag, dok}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        for (data::Query* q : {&goods.QMag_vl, &goods.Qdok_vl})
            if (!q->isActive())
                q->open();
        // Warehouse, then kind, then the lists: each step narrows the next, so locating them in
        // another order could leave the lists on a different document.
        goods.QMag_vl.locate(QStringLiteral("mag"), mag);
        goods.Qdok_vl.locate(QStringLiteral("dok"), dok);
        for (data::Query* q : {&goods.QList_vl, &goods.Qvlez1, &goods.Qvlez2})
            if (!q->isActive())
                q->open();
    }
    void window()
    {
        // The clock is fixed before the form is built, so whatever the form takes from it is the
        // same on every run.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        w = std::make_unique<Tf_vi>(shell, clients, ledger, goods, matfin);
    }
    // A column of the line of item `itemno` as it stands in the lines dataset.
    QString line(const char* itemno, const char* column)
    {
        // Moves the cursor of the lines dataset, so the located item is the current line
        // afterwards. The result of locate is not checked; the item has to be on the receipt.
        goods.Qvlez2.locate(QStringLiteral("itemno"), QLatin1String(itemno));
        return goods.Qvlez2.fieldByName(QLatin1String(column))->asCurrency().toString(2);
    }
    QString stored(const QString& sql, const QVariantList& values = {})
    {
        return db().scalar(data::Sql(sql, values)).toString();
    }

    // Declared before matfin, which receives a reference to it: members are built in the order of
    // declaration and destroyed in reverse.
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1MatFin matfin{test::db(), shell, openitems};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<Tf_vi> w;
};

} // namespace kovra::goods::testing
