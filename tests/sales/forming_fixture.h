/*
 * Extends the issue-line fixture with helpers that write documents by plain SQL, open one of them
 * in the offers queries and read the results back. Headers go into dok1 before lines go into dok2,
 * and the two are tied by the key that goods::dokbroj1 builds. An order has to be seeded before
 * openOrder runs, because that asserts it can find the row. The reading helpers query the tables
 * by the same key, so they report what is stored, not what an open query holds.
 */
#pragma once
// Orders formed into documents, on the issue lines' fixture (warehouse M1
// with its issue kinds, items A1 at 18 % and B2 at 5 %, buyer 15): the order
// kinds, a second warehouse M2 and a shop P1 with the transfer kinds, orders
// seeded straight into dok1/dok2 and opened as the offers tab opens them.

#include "goods/items/dm1_items.h"
#include "sales/dm1_offers.h"
#include "sales/forming.h"
#include "sales_lines_fixture.h"

namespace kovra::sales::testing {

// Amounts are decimal text. Apart from iznos01, which order() works out from kol0 and cena01,
// nothing is calculated, so rabatp2, cena02 and iznos02 have to agree with each other as given.
struct OrderLineSeed {
    const char* itemno;
    const char* kol0;
    const char* cena01;
    const char* rabatp2;
    const char* cena02;
    const char* iznos02;
    int conf_p1 = 0;
    int rec_p1 = 0;
};

class FormingTest : public IssueLinesTest {
protected:
    static inline const QString M2 = QStringLiteral("M2");
    static inline const QString P1 = QStringLiteral("P1");

    void SetUp() override
    {
        IssueLinesTest::SetUp();
        // Kinds of vid 6 post nothing here: their mat, dol, pob, dol2 and pob2 are all 0, and only
        // 'rez' sets the rez column. The three transfer kinds share one pattern, with mat, pob and
        // dol2 at 1.
        db().exec(QStringLiteral(
            "insert into dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2, rez) values"
            " ('poen', 'Понуда девизна', 6, 10, 0, 0, 0, 0, 0, 0),"
            " ('pormp', 'Порачка магацин', 6, 11, 0, 0, 0, 0, 0, 0),"
            " ('pord', 'Порачка добавувач', 6, 12, 0, 0, 0, 0, 0, 0),"
            " ('rez', 'Резервација', 6, 13, 0, 0, 0, 0, 0, 1),"
            " ('preMM', 'Пренос М-М', 2, 30, 1, 0, 1, 1, 0, 0),"
            " ('isMP', 'Пренос М-П', 2, 31, 1, 0, 1, 1, 0, 0),"
            " ('prePP', 'Пренос П-П', 2, 32, 1, 0, 1, 1, 0, 0)"));
        kinds(M1, {"preMM", "isMP", "prd", "uvoz"});
        for (const QString& mag : {M2, P1})
            warehouse(mag);
        kinds(P1, {"prePP", "isk"});
        goods.profSwitches = {true, true};
        offers.useClientsAndItems(clients, items);
    }
    void TearDown() override
    {
        // The offers queries close in the reverse of the order openOrder opens them, and all of
        // these close before the base fixture is torn down.
        for (data::Query* q : {&offers.Qprof2, &offers.Qprof1, &offers.Qprof, &offers.Qdok_prof, &goods.Qvlez2,
                               &goods.Qvlez1, &goods.QList_vl, &goods.Qdok_vl, &goods.Qizlez_cs, &forming.Qprof_neisp})
            q->close();
        IssueLinesTest::TearDown();
    }

    // A document of kind `dok` in `mag` numbered `broj`, dated 10 March,
    // written straight into dok1 with `set` on its header.
    QString seededDocument(const QString& mag, const char* dok, int broj, const QString& set = {})
    {
        const QString key = goods::dokbroj1(kcg(), mag, QLatin1String(dok), broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id)"
                            " values (?,?,?,?,?,?,?,?,?,'2025-03-10','u1')",
                            {Knig, Client, Godina, kcg(), mag, goods::cmag(Knig, Client, mag), QLatin1String(dok), broj,
                             key}));
        // The text of `set` is spliced into the statement as it stands, so it must be a valid
        // assignment list. It runs after the insert and can therefore override the date or user
        // written above, but it must leave dokbroj1 alone or the returned key no longer matches.
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        return key;
    }
    // A line of `itemno` in document `key` with `set` on it; its iddok2.
    qint64 seededLine(const QString& key, const char* itemno, const QString& set)
    {
        // The header must exist first: the line copies its key columns by selecting from dok1, and
        // without a match no row is inserted, leaving the max(iddok2) below to pick an older line.
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno)"
                            " select dokbroj1, knig, client, godina, mag, dok, ?, ? from dok1 where dokbroj1=?",
                            {QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno), key}));
        const qint64 iddok2 = db().scalar(QStringLiteral("select max(iddok2) from dok2")).toLongLong();
        // Unlike in seededDocument, `set` is applied unconditionally, so it needs at least one
        // assignment.
        db().exec(data::Sql(QStringLiteral("update dok2 set %1 where iddok2=?").arg(set), {iddok2}));
        return iddok2;
    }
    // Reads one amount with two decimals, or "none" when no row matches. Passing `itemno` narrows
    // the search to that item, which needs a table with that column, such as dok2. Only the first
    // row is read and there is no ordering, so the filter should identify a single line.
    QString storedField(const QString& table, const QString& key, const char* column, const char* itemno = nullptr)
    {
        const QString where = itemno ? QStringLiteral(" and itemno='%1'").arg(QLatin1String(itemno)) : QString();
        auto q = db().query(data::Sql(QStringLiteral("select %1 from %2 where dokbroj1=?%3")
                                          .arg(QLatin1String(column), table, where),
                                      {key}));
        return q.next() ? q.amount(0).toString(2) : QStringLiteral("none");
    }
    QString orderKey(const QString& dok, int broj, const QString& mag = M1) { return goods::dokbroj1(kcg(), mag, dok, broj); }
    // Order `broj` of kind `dok` in warehouse `mag` dated 01-03-2025 for
    // buyer 15, with the header assignments `set` and its lines.
    void order(const QString& dok, int broj, const QList<OrderLineSeed>& lines, const QString& set = {},
               const QString& mag = M1)
    {
        const QString key = orderKey(dok, broj, mag);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, cbroj, data,"
                            " valuta2, firma, cfirma, kmc_id, user_id) values"
                            " (?,?,?,?,?,?,?,?,?,?,'2025-03-01','2025-12-31',15,?,'u1','u1')",
                            {Knig, Client, Godina, kcg(), mag, goods::cmag(Knig, Client, mag), dok, broj, key,
                             goods::cbroj(broj, goods::cg2(Godina), QString()), session().cfirma(15)}));
        // Changes made through `set` reach the header only; the lines below take mag and dok from
        // the arguments, whereas seededLine copies them from the stored header.
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        // cena01 fills both cena0 and cena01, and iznos01 is their quantity times price: kol0 "2"
        // at cena01 "100" stores 200. Each line gets ddvp 18 whatever its item, B2 included. An
        // empty list leaves a header without lines.
        for (const OrderLineSeed& l : lines)
            db().exec(data::Sql(
                "insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, opis, kol0, cena0, cena01,"
                " iznos01, rabatp2, cena02, iznos02, ddvp, conf_p1, rec_p1) values"
                " (?,?,?,?,?,?,?,?,'',?,?,?,?,?,?,?,18,?,?)",
                {key, Knig, Client, Godina, mag, dok, QLatin1String(l.itemno), session().citemno(QLatin1String(l.itemno)),
                 QLatin1String(l.kol0), QLatin1String(l.cena01), QLatin1String(l.cena01),
                 (Currency::fromString(QLatin1String(l.kol0)) * Currency::fromString(QLatin1String(l.cena01))).toString(4),
                 QLatin1String(l.rabatp2), QLatin1String(l.cena02), QLatin1String(l.iznos02), l.conf_p1, l.rec_p1}));
    }
    // The offers chain on kind `dok` and its order `broj`; the outgoing
    // lists open on M1 and kind isk.
    void openOrder(const QString& dok, int broj)
    {
        // The chain is closed before dok_prof changes and reopened from the top, with each locate
        // done before the next list opens, so the lower lists start from the chosen kind and
        // order. A failed ASSERT returns from this helper only; the calling test carries on unless
        // it checks for a fatal failure.
        for (data::Query* q : {&offers.Qprof2, &offers.Qprof1, &offers.Qprof, &offers.Qdok_prof})
            q->close();
        db().exec(data::Sql("update comp set dok_prof=? where comp_id='ws1'", {dok}));
        openKind(QStringLiteral("isk"));
        goods.Qizlez2.open();
        offers.Qdok_prof.open();
        ASSERT_TRUE(offers.Qdok_prof.locate(QStringLiteral("dok"), dok));
        offers.Qprof.open();
        ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), broj));
        offers.Qprof1.open();
        offers.Qprof2.open();
    }
    // Returns the header value as text without the two-decimal formatting of storedField, so
    // expected values must match the column's own form.
    QString orderField(const QString& dok, int broj, const char* field, const QString& mag = M1)
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(field)),
                                     {orderKey(dok, broj, mag)}))
            .toString();
    }
    // Accepts the 64-bit number of a formed document and narrows it to int for the key, so the
    // number must fit in an int.
    QString issueField(const QString& dok, qint64 broj, const char* field, const QString& mag = M1)
    {
        return orderField(dok, int(broj), field, mag);
    }
    // The stored lines of a document: item, then `columns` in four decimals.
    QStringList storedLines(const QString& dokbroj1, const QString& columns)
    {
        QStringList out;
        // Ordering by iddok2 keeps the result stable, so tests can compare whole lists. `columns`
        // is a comma-separated select list: two columns give strings of three space-separated
        // values, the item first. A document without lines gives an empty list.
        auto q = db().query(data::Sql(QStringLiteral("select itemno, %1 from dok2 where dokbroj1=? order by iddok2").arg(columns),
                                      {dokbroj1}));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << q.text(i);
            out << row.join(u' ');
        }
        return out;
    }
    // Counts over all warehouses and includes seeded orders, so a kind that was also seeded needs
    // a count taken before forming to compare with.
    qint64 headers(const QString& dok)
    {
        return db().scalar(data::Sql("select count(*) from dok1 where dok=?", {dok})).toLongLong();
    }

    using Currency = core::Currency;
    // Declaration order matters: members are constructed top to bottom and destroyed in reverse.
    // forming takes offers, so it comes after it, and items, which SetUp hands to offers, outlives
    // both.
    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    sales::Dm1Offers offers{test::db(), shell, goods};
    OrderForming forming{test::db(), shell, goods, sales, offers, autoizlez};
};

} // namespace kovra::sales::testing
