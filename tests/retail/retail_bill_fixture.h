#pragma once
// A sales day of the shop P1 with bills seeded straight into the tables and
// opened as the tab opens them, for the bill's header and line rules. Lines
// are written as the operator types them (the field of the column selected)
// or as a rule writes them.

#include "data/editcontext.h"
#include "goods/document.h"
#include "retail_fixture.h"

namespace kovra::retail::testing {

class BillTest : public RetailTest {
protected:
    static constexpr int Broj = 4;

    void SetUp() override
    {
        RetailTest::SetUp();
        // Items of the price tests: 99.99 in every group but 3 (77.70), one
        // with a standing discount, a service, and one sold out of a box.
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, kn_pgr, opis_item, ddvt, cena0, cena1,"
                            " cena2, cena3, cena4, cena5, popust, usluga, vokutija, barkod) values"
                            " (?,1,'D0',?,?,'Чоколадо',1,99.99,99.99,99.99,77.70,99.99,99.99,0,0,0,'5310000000017'),"
                            " (?,1,'D15',?,?,'Кафе',1,99.99,99.99,99.99,99.99,99.99,99.99,15,0,0,''),"
                            " (?,1,'S1',?,?,'Достава',1,50,50,50,50,50,50,0,1,0,''),"
                            " (?,1,'V1',?,?,'Батерија',1,10,10,10,10,10,10,0,0,1,'')",
                            {Knig, QStringLiteral("1#1#D0"), kn_pgr(), Knig, QStringLiteral("1#1#D15"), kn_pgr(), Knig,
                             QStringLiteral("1#1#S1"), kn_pgr(), Knig, QStringLiteral("1#1#V1"), kn_pgr()}));
        retail.status = [this](const QString& t) { statusTexts << t; };
    }

    QString kn_pgr() { return session().kn_pgr(); }
    QString day() { return goods::dokbroj1(kcg(), P1, QStringLiteral("DP"), Broj); }
    QString bill(int pblok) { return day() + u'#' + QString::number(pblok); }

    // The day document and bills 1..`bills` (empty), the day opened and
    // bill `current` made current with its lines.
    void openDay(int bills = 1, int current = 1, const QDate& data = QDate(2025, 3, 15))
    {
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, smena,"
                            " kasa2, user_id) values (?,?,?,?,?,?,'DP',?,?,?,2,1,'u1')",
                            {Knig, Client, Godina, kcg(), P1, goods::cmag(Knig, Client, P1), Broj, day(), data}));
        for (int n = 1; n <= bills; ++n)
            db().exec(data::Sql("insert into dok3 (knig, client, godina, kcg, mag, kasa2, data, smena, broj, dokbroj1,"
                                " pblok, dokbroj2, vid, user_id) values (?,?,?,?,?,1,?,2,?,?,?,?,'1','u1')",
                                {Knig, Client, Godina, kcg(), P1, data, Broj, day(), n, bill(n)}));
        openDayDataset();
        ASSERT_TRUE(retail.QPdata.locate(QStringLiteral("dokbroj1"), day()));
        for (data::Query* q : {&retail.Qdok3, &retail.Qpblok})
            if (!q->isActive())
                q->open();
        ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), current));
        ASSERT_TRUE(retail.Qpblok.isActive());
    }
    // The shop's days as the tab opens them.
    void openDayDataset()
    {
        data::Query& q = retail.QPdata;
        q.close();
        q.setParam(QStringLiteral("kcg"), kcg());
        q.setParam(QStringLiteral("mag"), P1);
        q.setParam(QStringLiteral("kasa2"), 1);
        q.open();
    }

    data::Query& lines() { return retail.Qpblok; }
    data::Field* line(const char* name) { return retail.Qpblok.fieldByName(QLatin1String(name)); }
    data::Field* header(const char* name) { return retail.Qdok3.fieldByName(QLatin1String(name)); }

    // A new line of the current bill.
    void newLine()
    {
        lines().append();
        ASSERT_FALSE(lines().lastOperationAborted());
    }
    // Typed into the field's column of the entry grid.
    void type(const char* field, const QString& value)
    {
        data::FieldSelection typed(lines(), QLatin1String(field));
        if (lines().state() == data::DatasetState::Browse)
            lines().edit();
        line(field)->setAsString(value);
    }
    // A new line with `itemno` typed and, when given, the quantity.
    void sell(const QString& itemno, const QString& kol0 = {})
    {
        newLine();
        type("itemno", itemno);
        if (!kol0.isEmpty())
            type("kol0", kol0);
    }
    // An amount in four decimals, trailing zeros dropped.
    static QString plain(core::Currency c)
    {
        QString t = c.toString(4);
        while (t.contains(u'.') && (t.endsWith(u'0') || t.endsWith(u'.')))
            t.chop(1);
        return t;
    }
    QString amount(const char* name) { return plain(line(name)->asCurrency()); }
    // A column of the stored bill `pblok`.
    QString stored(const char* column, int pblok = 1)
    {
        return plain(db()
                         .scalar(data::Sql(QStringLiteral("select %1 from dok3 where dokbroj2=?").arg(QLatin1String(column)),
                                           {bill(pblok)}))
                         .value<core::Currency>());
    }
    void shop(const QString& set)
    {
        db().exec(data::Sql(QStringLiteral("update mag set %1 where mag=?").arg(set), {P1}));
    }
    void cachedStock(const char* itemno, const char* kolicina)
    {
        db().exec(data::Sql("replace into zaliha (knig, client, godina, kcg, mag, itemno, kcgmi, kolicina)"
                            " values (?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, kcg(), P1, QLatin1String(itemno),
                             kcg() + u'#' + P1 + u'#' + QLatin1String(itemno), QLatin1String(kolicina)}));
    }
    // The year's lock (aktivni.zk) as the session reads it.
    void lockYear(bool locked)
    {
        db().exec(data::Sql("update aktivni set zk=?", {locked ? 1 : 0}));
        clients.Qaktivni.close();
        clients.Qaktivni.open();
    }

    QStringList statusTexts;
};

} // namespace kovra::retail::testing
