/*
 * Supplies a small set of buyers, documents and ledger lines whose totals can be worked out by
 * hand. SetUp writes only the warehouses, the group and the items, so a test that needs sales has
 * to call sales() itself. There doc() writes a header and returns its key, and sold() hangs lines
 * on that key. A test then takes filter(), narrows it, passes it to analysis and compares the
 * opened table as text through rows().
 */
#pragma once
// The sales analyses on the goods test client: warehouses M and W, items A,
// B and C of group G1 ("Пијалоци"), and the buyers, documents and ledger
// lines sales() writes.

#include "data/fields.h"
#include "goods/goods_fixture.h"
#include "stockreports/salesanalysis.h"

#include <tuple>

namespace kovra::stockreports::testing {

// The warehouse value tests and the window tests derive from this class, so a change to its rows
// or amounts can shift the figures expected there too.
class SalesAnalysisTest : public goods::testing::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        warehouse(QStringLiteral("M"));
        warehouse(QStringLiteral("W"));
        db().exec(data::Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values"
                            " (1, 1, 'G1', 'Пијалоци', '1#1#G1')"));
        // Each item is its own zbirno, and all three share one cgrp, which has to equal the
        // group's key for the group name to be found.
        for (const char* itemno : {"A", "B", "C"})
            db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, grp, cgrp,"
                                " zbirno, activ) values (1, 1, '1#1', ?, ?, ?, 'ком', 'G1', '1#1#G1', ?, 1)",
                                {QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                                 QStringLiteral("Артикал ") + QLatin1String(itemno), QLatin1String(itemno)}));
    }
    // The texts are read as UTF-8 because they hold Cyrillic. The item and document codes
    // elsewhere go through QLatin1String and so must stay plain ASCII.
    void buyer(int firma, const char* name, const char* reon, const char* mesto)
    {
        scenario.partner(firma, QString::fromUtf8(name));
        db().exec(data::Sql("update firmi set fir_reon=?, fir_mesto=?, zbirno=? where firma=?",
                            {QString::fromUtf8(reon), QString::fromUtf8(mesto), QString::fromUtf8(name), firma}));
    }
    // A header of partner `firma` with its columns.
    QString doc(const QString& mag, const char* dok, int broj, QDate data, int firma,
                const std::map<QString, QVariant>& columns = {}, const QString& mag2 = {})
    {
        // The document is created without lines, so that sold() or storedLine() can set the exact
        // column values afterwards.
        document(mag, QLatin1String(dok), broj, data, {}, mag2);
        // The key is built again from the same four parts, since the updates below need it to find
        // the new header.
        const QString key = goods::dokbroj1(kcg(), mag, QLatin1String(dok), broj);
        // Both forms of the partner are set, because the analyses are called with the number in
        // some places and with the cfirma text in others.
        db().exec(data::Sql("update dok1 set firma=?, cfirma=? where dokbroj1=?", {firma, session().cfirma(firma), key}));
        // A column name cannot be a bound parameter, so it is placed in the statement text.
        // Callers have to pass real dok1 column names.
        for (const auto& [col, value] : columns)
            db().exec(data::Sql(QStringLiteral("update dok1 set %1=? where dokbroj1=?").arg(col), {value, key}));
        return key;
    }
    // The quantity goes into two columns and the amount into three, so the totals agree whichever
    // of them a query reads. iznos is the total of the line and cena02 the price of one piece: 3
    // pieces at 100 are passed as "3", "300", "100".
    void sold(const QString& key, const char* itemno, const char* kol, const char* iznos, const char* cena02)
    {
        storedLine(key, QLatin1String(itemno),
                   {{"kol0", kol}, {"kol_iz", kol}, {"iznos2", iznos}, {"iznos1", iznos}, {"iznos01", iznos},
                    {"cena02", cena02}, {"pobaruva_m1", "0"}});
    }
    // Buyers 11 Алфа (region Р1, Скопје), 12 Бета (region O'Hara, Скопје),
    // 13 Гама (region Р1, Битола). Алфа bought A 3 at 100.00 and 2 at 90.00
    // (salesman K1, unit 1), Бета B 3 for 100.00 (export), Гама B 1 for
    // 50.00 on a reversal and A 1 for 10.00 on another kind.
    void sales()
    {
        buyer(11, "Алфа", "Р1", "Скопје");
        buyer(12, "Бета", "O'Hara", "Скопје");
        buyer(13, "Гама", "Р1", "Битола");
        // The header amount equals its lines, 300 + 180 = 480. Buyer lists are checked against
        // header amounts and item lists against lines, so the two have to be changed together.
        const QString a = doc(QStringLiteral("M"), "isk", 1, QDate(2025, 2, 1), 11,
                              {{"dolguva_f", 480}, {"kmc_id", QStringLiteral("K1")}, {"firdel", QStringLiteral("1")}});
        sold(a, "A", "3", "300", "100");
        sold(a, "A", "2", "180", "90");
        // This document has no salesman and another unit. It separates 480 from 500 in the
        // salesman test and leaves item C alone under unit 2.
        const QString a2 = doc(QStringLiteral("M"), "isk", 5, QDate(2025, 2, 9), 11,
                               {{"dolguva_f", 20}, {"firdel", QStringLiteral("2")}});
        sold(a2, "C", "1", "20", "20");
        sold(doc(QStringLiteral("M"), "izvoz", 2, QDate(2025, 2, 2), 12, {{"dolguva_f", 100}}), "B", "3", "100",
             "33.3333");
        sold(doc(QStringLiteral("M"), "revr", 3, QDate(2025, 2, 3), 13, {{"dolguva_f", 50}}), "B", "1", "50", "50");
        sold(doc(QStringLiteral("M"), "islon", 4, QDate(2025, 2, 4), 13, {{"dolguva_f", 10}}), "A", "1", "10", "10");
        for (const auto& [unit, name] : {std::pair{"1", "Центар"}, {"2", "Магацин"}})
            db().exec(data::Sql("insert into fir_del (knig, grupaf, firma, cfirma, firdel, firdel_opis) values (1,1,11,?,?,?)",
                                {session().cfirma(11), QLatin1String(unit), QString::fromUtf8(name)}));
        // Ledger 1200: Алфа owes 1,000 − 400 = 600; Бета has a credit of 50.
        for (const auto& [firma, d, p] : {std::tuple{11, "1000", "0"}, {11, "0", "400"}, {12, "0", "50"}})
            db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, konto, firma, cfirma, dolguva, pobaruva)"
                                " values (1, 1, 2025, ?, '1200', ?, ?, ?, ?)",
                                {kcg(), firma, session().cfirma(firma), QLatin1String(d), QLatin1String(p)}));
    }
    // The last flag of salesKinds admits reversals, so by default document 3 is left out. The
    // dates span all of 2025, which takes in every document of sales().
    SalesFilter filter(QStringList kinds = salesKinds(true, true, true, true, false))
    {
        SalesFilter f;
        f.kcg = kcg();
        f.kn_pgr = session().kn_pgr();
        f.knig = Knig;
        f.kinds = kinds;
        f.d1 = QDate(2025, 1, 1);
        f.d2 = QDate(2025, 12, 31);
        return f;
    }
    // Turns each record into one line of text with the cells joined by spaces. Null becomes "-",
    // so it differs from a zero, and a Currency is printed with four decimals, as in "600.0000".
    // Other types use their own text form.
    static QStringList rows(data::MemTable& t, const QStringList& fields)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next()) {
            QStringList cells;
            for (const QString& f : fields) {
                data::Field* field = t.fieldByName(f);
                cells << (field->isNull() ? QStringLiteral("-")
                          : field->dataType() == data::FieldType::Currency ? field->asCurrency().toString(4)
                                                                          : field->asString());
            }
            out << cells.join(u' ');
        }
        // Leaves the table on its first record, not on the one it stood on before the call.
        t.first();
        return out;
    }

    // One object serves a whole test, so each open call replaces the rows that the previous one
    // left in the same table.
    SalesAnalysis analysis{test::db()};
};

} // namespace kovra::stockreports::testing
