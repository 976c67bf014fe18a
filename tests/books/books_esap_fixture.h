#pragma once
// The income and expense book on the journal's workstation session (tenant
// 1, client 1, year 2025) with an administrator: DM6's books part, the units
// register and a few kinds: "TR" rent (expense, VAT), "PL" salaries
// (expense, no VAT), "PR" retail income (income), units "P1" and "P2".
// Goods documents for the income from the material records are written
// straight into dok1, dok2 and dok3.

#include "books/dm6_books.h"
#include "data/sql.h"
#include "goods/registers/dm1_registers.h"
#include "ledger/ledger_journal_fixture.h"

namespace kovra::test {

class EsapTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        db().exec(QStringLiteral("update users set f00=1 where knig=1 and user_id='op1'"));
        registers = std::make_unique<goods::Dm1GoodsRegisters>(db(), *dm1shell);
        books = std::make_unique<books::Dm6Books>(db(), *dm1shell);
        books->monthNames = {"Јануари", "Февруари", "Март",      "Април",    "Мај",      "Јуни",
                             "Јули",    "Август",   "Септември", "Октомври", "Ноември", "Декември"};
        kind("TR", "Кирија", 10, 1, 0, 1);
        kind("PL", "Плати", 20, 1, 0, 0);
        kind("PR", "Промет малопродажба", 5, 0, 1, 0);
        unit("P1", "Продавница центар");
        unit("P2", "Продавница кеј");
        activate();
    }
    // The session announced with the operator's rights as they stand: the
    // book writes on it (the rights read at activation).
    void activate() { ASSERT_TRUE(dm1shell->activation.reopenDatasets(dm1shell->session()).isEmpty()); }
    void TearDown() override
    {
        books.reset();
        registers.reset();
        JournalTest::TearDown();
    }

    void kind(const char* code, const QString& opis, int red, int tros, int prih, int ddv1)
    {
        db().exec(data::Sql("insert into es_trosvid (knig, vid_tros, opis_tros, red, tros, prih, ddv1)"
                            " values (1,?,?,?,?,?,?)",
                            {QString::fromLatin1(code), opis, red, tros, prih, ddv1}));
    }
    void unit(const char* edin, const QString& name)
    {
        db().exec(data::Sql("insert into edinici (knig, client, kn_cli, edin, opis_edin) values (1,1,'1#1',?,?)",
                            {QString::fromLatin1(edin), name}));
    }
    // A line written straight into the book (another month, another year).
    void bookLine(int godina, int mesec, const char* edin, const char* vid, double rashod1, double rashod2,
                  int firma = 0, double prihod1 = 0)
    {
        auto m = [](double v) { return QVariant::fromValue(core::Currency::fromDouble(v)); };
        db().exec(data::Sql("insert into es_promet (knig, client, godina, mesec, edin, vid_tros, rashod1, rashod2,"
                            " firma, cfirma, prihod1) values (1,1,?,?,?,?,?,?,?,concat('1#1#',?),?)",
                            {godina, mesec, QString::fromLatin1(edin), QString::fromLatin1(vid), m(rashod1), m(rashod2),
                             firma, firma, m(prihod1)}));
    }
    void unitMonth(int godina, int mesec, const char* edin)
    {
        db().exec(data::Sql("insert into es_mesedin (knig, client, godina, mesec, edin) values (1,1,?,?,?)",
                            {godina, mesec, QString::fromLatin1(edin)}));
    }

    // The book opened on `month` of 2025.
    void openOn(int month)
    {
        books->openBook(QDate(Godina, month, 15));
        books->Qes_mesedint.open();
        books->Qes_prih2.open();
        books->Qes_trosok.open();
    }

    // Appends an expense line to the current unit row and posts it.
    void expense(const char* vid, double rashod1, double rashod2 = 0, int firma = 0)
    {
        auto& q = books->Qes_trosok;
        q.append();
        q.fieldByName(QStringLiteral("vid_tros"))->setAsString(QString::fromLatin1(vid));
        q.fieldByName(QStringLiteral("rashod1"))->setAsCurrency(core::Currency::fromDouble(rashod1));
        q.fieldByName(QStringLiteral("rashod2"))->setAsCurrency(core::Currency::fromDouble(rashod2));
        if (firma)
            q.fieldByName(QStringLiteral("firma"))->setAsInteger(firma);
        q.post();
    }
    // Appends a unit row to the selected month.
    void addUnit(const char* edin)
    {
        auto& u = books->Qes_mesedint;
        u.append();
        u.fieldByName(QStringLiteral("edin"))->setAsString(QString::fromLatin1(edin));
        u.post();
    }

    // "rashod1|rashod2|ddv|rashod" of a unit-month row, whole denars.
    QString unitRow(int mesec, const char* edin)
    {
        auto rs = db().query(data::Sql("select rashod1, rashod2, ddv, rashod from es_mesedin where knig=1 and client=1"
                                       " and godina=2025 and mesec=? and edin=?",
                                       {mesec, QString::fromLatin1(edin)}));
        if (!rs.next())
            return QStringLiteral("none");
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << QString::number(rs.amount(i).roundToUnits());
        return out.join(u'|');
    }

    // Lines of a month as "edin vid firma rashod1/rashod2", in key order.
    QStringList monthLines(int godina, int mesec)
    {
        QStringList out;
        auto rs = db().query(data::Sql("select edin, vid_tros, firma, rashod1, rashod2, prihod1 from es_promet"
                                       " where godina=? and mesec=? order by ides_promet",
                                       {godina, mesec}));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3 %4/%5/%6")
                       .arg(rs.text(0), rs.text(1), rs.text(2))
                       .arg(rs.amount(3).roundToUnits())
                       .arg(rs.amount(4).roundToUnits())
                       .arg(rs.amount(5).roundToUnits());
        return out;
    }

    // ---- goods documents

    // A goods document header of the session's client-year.
    void document(const QString& key, const char* dok, const char* mag, const QDate& d, const char* mag2 = "")
    {
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, dokbroj1, data, mag2)"
                            " values (1,1,2025,'1#1#2025',?,?,?,?,?)",
                            {QString::fromLatin1(mag), QString::fromLatin1(dok), key, d, QString::fromLatin1(mag2)}));
    }
    struct GoodsLine {
        const char* itemno;
        double ddvp = 18;
        double kol_vl = 0, iznos1 = 0, kol_iz = 0, iznos2 = 0, pobaruva_m1 = 0;
    };
    void goodsLine(const QString& key, const GoodsLine& l, const QString& bill = {})
    {
        auto m = [](double v) { return QVariant::fromValue(core::Currency::fromDouble(v)); };
        db().exec(data::Sql("insert into dok2 (dokbroj1, dokbroj2, knig, client, godina, itemno, ddvp, kol_vl, iznos1,"
                            " kol_iz, iznos2, pobaruva_m1) values (?,?,1,1,2025,?,?,?,?,?,?,?)",
                            {key, bill, QString::fromLatin1(l.itemno), m(l.ddvp), m(l.kol_vl), m(l.iznos1),
                             m(l.kol_iz), m(l.iznos2), m(l.pobaruva_m1)}));
    }
    // A retail bill of a sales day with its flags.
    QString bill(const QString& day, int pblok, int fisk, int nablok)
    {
        const QString key = day + u'#' + QString::number(pblok);
        db().exec(data::Sql("insert into dok3 (knig, client, godina, kcg, dokbroj1, pblok, dokbroj2, vid, fisk, nablok)"
                            " values (1,1,2025,'1#1#2025',?,?,?,'1',?,?)",
                            {day, pblok, key, fisk, nablok}));
        return key;
    }

    std::unique_ptr<goods::Dm1GoodsRegisters> registers;
    std::unique_ptr<books::Dm6Books> books;
};

} // namespace kovra::test
