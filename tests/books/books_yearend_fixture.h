#pragma once
// The year-end transfer form over a journal session of 2025 with the goods
// part: the operator with the finance, goods and cash rights, the goods
// kinds, a VAT tariff of 18 %, and helpers that write the previous year's
// documents, serial numbers, retail bills and cash lines straight into the
// tables, as they stand after that year.

#include "books/dm1_books.h"
#include "books/f_gpren.h"
#include "core/errors.h"
#include "goods/dm1_goods.h"
#include "ledger/journal/findok.h"
#include "ledger/ledger_journal_fixture.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ui/commandlabel.h"
#include "ui/dbgrid.h"

#include <QPushButton>

namespace kovra::test {

class YearEndTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        scenario.voucherSubgroup(0, "00", QStringLiteral("Почетна состојба")).goodsKinds().vatTariff(1, "18");
        db().exec(QStringLiteral("update users set f00=1, f02=1, f05=1 where user_id='op1'"));
        dm1shell->Qusers.refresh();
        // The client's item group, as the client's activation leaves it.
        db().exec(QStringLiteral("update comp set grupap=1 where comp_id='ws1'"));
        dm1shell->Qcomp.refresh();
        dm1shell->Qusers.locate(QStringLiteral("user_id"), QStringLiteral("op1"));
        activate();
        clientsPart->Qgkniga3.refresh();
        dm1shell->clock = [] { return QDateTime(QDate(Godina, 1, 10), QTime(9, 0)); };
        goodsPart = std::make_unique<goods::Dm1Goods>(db(), *dm1shell, *clientsPart, *dm1ledger);
        openitems = std::make_unique<ledger::Dm1OpenItems>(db());
        books = std::make_unique<books::Dm1Books>(db(), *openitems);
        findok = std::make_unique<ledger::Dm1Findok>();
        findok->setUpFindok(db());
        findok->scope = ledger::PostingScope::fromSession(dm1shell->session());
        form = std::make_unique<books::Tf_gpren>(*dm1shell, *clientsPart, *dm, *goodsPart, *books);
        form->findok = findok.get();
        form->prepare();
        form->resize(1100, 700);
        showActive(form.get());
    }
    void TearDown() override
    {
        form.reset();
        findok.reset();
        books.reset();
        openitems.reset();
        goodsPart.reset();
        JournalTest::TearDown();
    }

    data::Session session() const { return dm1shell->session(); }

    // A warehouse of the client allowing popis, prd and isk, listed on the
    // stock page; `vid` its kind letter, `cgrupa` its price group.
    void warehouse(const QString& mag, const QString& vid, const QString& cgrupa = QStringLiteral("1"), int f_lot = 0)
    {
        scenario.warehouse(mag, {QStringLiteral("popis"), QStringLiteral("prd"), QStringLiteral("isk")});
        db().exec(data::Sql("update mag set vid=?, cgrupa=?, f_lot=?, mag_opis=? where mag=?",
                            {vid, cgrupa, f_lot, QStringLiteral("Магацин ") + mag, mag}));
        form->Mmag.append();
        form->Mmag.fieldByName(QStringLiteral("mag"))->setAsString(mag);
        form->Mmag.fieldByName(QStringLiteral("mag_opis"))->setAsString(QStringLiteral("Магацин ") + mag);
        form->Mmag.fieldByName(QStringLiteral("dali"))->setAsInteger(0);
        form->Mmag.post();
    }
    void mark(const QString& mag, bool on = true)
    {
        ASSERT_TRUE(form->Mmag.locate(QStringLiteral("mag"), mag));
        form->Mmag.edit();
        form->Mmag.fieldByName(QStringLiteral("dali"))->setAsInteger(on ? 1 : 0);
        form->Mmag.post();
    }
    // An item of the client's group (VAT 18 %) with its first price.
    void item(const QString& itemno, const char* cena1 = "0", int usluga = 0)
    {
        scenario.item(itemno, QStringLiteral("Артикал ") + itemno);
        db().exec(data::Sql("update parts set cena1=?, usluga=? where itemno=?", {QString::fromLatin1(cena1), usluga, itemno}));
    }
    // A document of the client-year `kcg` with one line moving `kol` at
    // value `value` (negative: out); its line's iddok2.
    qint64 move(const QString& mag, const QString& itemno, const char* kol, const char* value,
                const QString& lot = {}, const QString& kcg = QStringLiteral("1#1#2024"),
                QDate data = QDate(2024, 6, 1))
    {
        const bool in = !QString::fromLatin1(kol).startsWith(u'-');
        const QString dok = in ? QStringLiteral("prd") : QStringLiteral("isk");
        const int godina = kcg.section(u'#', 2).toInt();
        const QString key = kcg + u'#' + mag + u'#' + dok + u'#' + QString::number(++m_docs);
        const QString q = QString::fromLatin1(kol).remove(u'-'), v = QString::fromLatin1(value).remove(u'-');
        db().exec(data::Sql("insert into dok1 (knig,client,godina,kcg,mag,dok,broj,dokbroj1,data) values (1,?,?,?,?,?,?,?,?)",
                            {kcg.section(u'#', 1, 1).toInt(), godina, kcg, mag, dok, m_docs, key, data}));
        db().exec(data::Sql("insert into dok2 (knig,client,godina,mag,dok,dokbroj1,itemno,citemno,lot,kol0,kol_vl,kol_iz,"
                            "dolguva_m1,pobaruva_m1) values (1,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                            {kcg.section(u'#', 1, 1).toInt(), godina, mag, dok, key, itemno,
                             QStringLiteral("1#1#") + itemno, lot, q, in ? q : QStringLiteral("0"),
                             in ? QStringLiteral("0") : q, in ? v : QStringLiteral("0"), in ? QStringLiteral("0") : v}));
        return db().scalar(QStringLiteral("select max(iddok2) from dok2")).toLongLong();
    }
    // A serial number on a line: in (sbv 1) or out (sbi 1).
    void serial(qint64 iddok2, const QString& sbroj, bool in)
    {
        db().exec(data::Sql("insert into sbroevi (dokbroj1,iddok2,sbroj,csbroj,citemno,klasa,kolvl,koliz,sbv,sbi) "
                            "select dokbroj1, iddok2, ?, concat('1#1#',?), citemno, ?, ?, ?, ?, ? from dok2 where iddok2=?",
                            {sbroj, sbroj, in ? 1 : 2, in ? 1 : 0, in ? 0 : 1, in ? 1 : 0, in ? 0 : 1, iddok2}));
    }

    // The opening stocktake of a warehouse: "itemno|lot|kol0|cena01|iznos01|cena02|iznos02|cena3|iznos3" per line.
    QStringList stocktake(const QString& mag)
    {
        QStringList rows;
        auto r = db().query(data::Sql(
            "select a.itemno, a.lot, a.kol0, a.cena01, a.iznos01, a.cena02, a.iznos02, a.cena3, a.iznos3 from dok2 a"
            " join dok1 b on (b.dokbroj1=a.dokbroj1) where (b.kcg='1#1#2025') and (b.mag=?) and (b.dok='popis')"
            " and (b.broj=1) order by a.iddok2",
            {mag}));
        while (r.next()) {
            QStringList c{r.text(0), r.text(1)};
            for (int i = 2; i < 9; ++i)
                c << r.amount(i).toString(4);
            rows << c.join(u'|');
        }
        return rows;
    }
    core::Currency cell(const QString& mag, const char* field)
    {
        EXPECT_TRUE(form->Mmag.locate(QStringLiteral("mag"), mag));
        return form->Mmag.fieldByName(QLatin1String(field))->asCurrency();
    }
    QStringList memo(QPlainTextEdit* m) const
    {
        const QString text = m->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    // "Тест" then "Изврши го преносот" with the approval.
    void runStockTransfer()
    {
        form->CheckBox1->setChecked(true);
        form->BitBtn4->click();
        ASSERT_TRUE(form->BitBtn6->isEnabled()) << memo(form->Memo2).join(u'/').toStdString();
        form->BitBtn6->click();
        EXPECT_TRUE(messages().isEmpty()) << messages().join(u'/').toStdString();
    }

    std::unique_ptr<goods::Dm1Goods> goodsPart;
    std::unique_ptr<ledger::Dm1OpenItems> openitems;
    std::unique_ptr<books::Dm1Books> books;
    std::unique_ptr<ledger::Dm1Findok> findok;
    std::unique_ptr<books::Tf_gpren> form;

private:
    int m_docs = 0;
};

} // namespace kovra::test
