/*
 * Supplies the common data for the list tests: it fills the goods test client with warehouses,
 * partners and items, then lets a test add document headers and lines straight into the tables. A
 * test calls header() first, passes the key it returns to line(), builds a range with range(), and
 * reads an open dataset back with column(). The data modules are members that share the test
 * database and shell, and their queries are closed before the base fixture is torn down.
 */
#pragma once
// The buy-off and document lists of "Анализа 1" on the goods test client:
// warehouses M1, M2 and a services' warehouse S9, two farmers (7 a natural
// person, 8 a legal entity), a buyer 15, a farm item JA and an ordinary one
// ST, and helpers that write headers and lines the way their writers leave
// them.

#include "data/fields.h"
#include "goods/goods_fixture.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"
#include "stockreports/analysis.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/dm3_stockreports.h"

#include <QTemporaryDir>

#include <map>

namespace kovra::stockreports::testing {

class DocListsTest : public goods::testing::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator(QStringLiteral("op"), {QStringLiteral("f08")});
        warehouse(QStringLiteral("M1"));
        warehouse(QStringLiteral("M2"));
        warehouse(QStringLiteral("S9"));
        // There is no where clause, so this must follow the warehouse() calls. Each account is 660
        // plus the code, so M1 gets 660M1.
        db().exec(QStringLiteral("update mag set mag_opis=concat('Магацин ', mag), edin='E1', konto=concat('660', mag)"));
        db().exec(QStringLiteral("update mag set vid='S' where mag='S9'"));
        kinds(QStringLiteral("M1"), {"prd", "otkb", "isk"});
        kinds(QStringLiteral("M2"), {"prd", "isk"});
        kinds(QStringLiteral("S9"), {"prd", "isk"});
        scenario.partner(7, QStringLiteral("Петре Земјоделец")).partner(8, QStringLiteral("Агро ДООЕЛ"));
        scenario.partner(15, QStringLiteral("Купувач"));
        // The outgoing invoices' archive book, and the client's archive tree
        // in a folder of the test's own.
        db().exec(QStringLiteral("update dok set kod_doks='IF' where dok in ('isk','OdKns')"));
        // path() comes without a trailing slash, so one is added to make the stored value a folder
        // prefix.
        db().exec(data::Sql("update clients set folderkadro=?", {archiveRoot.path() + u'/'}));
        db().exec(QStringLiteral("insert into opstini (opstina_kod, ime_opstina) values (12, 'Кавадарци')"));
        db().exec(QStringLiteral("update firmi set plice=1, fir_edb='0101970450011', opstina=12 where firma=7"));
        db().exec(QStringLiteral("update firmi set plice=0, fir_edb='4030990123456' where firma=8"));
        db().exec(QStringLiteral("update firmi set zbirno=fir_ime"));
        // Both items sit in group 1#1, so JA is stored with citemno 1#1#JA. Only JA carries zem =
        // 1, which is what sets the two apart.
        for (const auto& [itemno, zem] : {std::pair{"JA", 1}, {"ST", 0}})
            db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, zbirno, zem, activ)"
                                " values (1, 1, '1#1', ?, ?, ?, 'кг', ?, ?, 1)",
                                {QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                                 QStringLiteral("Артикал ") + QLatin1String(itemno), QLatin1String(itemno), zem}));
    }
    void TearDown() override
    {
        // The modules are members and outlive TearDown, so their queries would still be open
        // during the base teardown if they were not closed here. A query that a new test opens on
        // these modules belongs in this list too.
        for (data::Query* q : {&dm.docs.Qotkup2, &dm.docs.Qotkup3, &dm.docs.Qotkup_pari, &dm.docs.Qvi_test,
                               &dm.docs.Quvoz_antros, &dm.docs.Qplt_list, &dm.docs.Qaudit, &dm3.Qzaobrabotka,
                               &dm3.Qdok_user, &reports.Qizlpo32, &invoices.Qizlezni_f, &invoices.Qizlezni_fm})
            q->close();
        GoodsTest::TearDown();
    }
    // A header of the session's client-year with the columns given.
    QString header(const QString& mag, const QString& dok, int broj, QDate data, int firma,
                   const std::map<QString, QVariant>& values = {})
    {
        // The same key is stored in dokbroj1 and returned, so lines can be attached without
        // reading the header back.
        const QString key = goods::dokbroj1(kcg(), mag, dok, broj);
        QString cols = QStringLiteral("knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, dfak, firma, cfirma");
        QString marks = QStringLiteral("?,?,?,?,?,?,?,?,?,?,?,?,?");
        // Values stand in the order of cols, thirteen of each. The date appears twice because it
        // fills both data and dfak.
        QVariantList v{Knig, Client, Godina, kcg(), mag, goods::cmag(Knig, Client, mag), dok, broj, key, data, data,
                       firma, session().cfirma(firma)};
        // Columns, marks and values grow together to keep the binding aligned. Column names go
        // into the SQL text itself, and one already in the fixed list would be named twice in the
        // insert.
        for (const auto& [col, value] : values) {
            cols += u',' + col;
            marks += QStringLiteral(",?");
            v << value;
        }
        db().exec(data::Sql(QStringLiteral("insert into dok1 (%1) values (%2)").arg(cols, marks), v));
        return key;
    }
    void line(const QString& key, const QString& itemno, const char* kol0, const char* iznos02)
    {
        // The quantity fills both kol0 and kol_vl. The amount is stored as given and is not
        // derived from the fixed cena_m1 of 2.5.
        storedLine(key, itemno,
                   {{QStringLiteral("kol0"), QLatin1String(kol0)}, {QStringLiteral("iznos02"), QLatin1String(iznos02)},
                    {QStringLiteral("kol_vl"), QLatin1String(kol0)}, {QStringLiteral("cena_m1"), QStringLiteral("2.5")}});
    }
    static QStringList column(data::Dataset& ds, const char* field)
    {
        // Walks the dataset from the first row and leaves it at the end, so a test that needs a
        // current row must reposition afterwards.
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << data::F(ds, field)->asString();
        return out;
    }
    goods::InvoiceRange range(AnalysisBoxes b = {}) const
    {
        // An empty maskEdit1 swaps in the whole default set, so other boxes filled by the caller
        // count only when maskEdit1 is filled too.
        if (b.maskEdit1.isEmpty())
            b = boxes;
        return *analysisRange(b);
    }

    QTemporaryDir archiveRoot;
    AnalysisBoxes boxes{"01-01-2025", "31-12-2025", "", "99-99999", "", "0", "99999999"};
    // Declaration order matters from here on: openitems is built before reports, and reports
    // before dm, because each is handed to the next constructor.
    goods::Dm1GoodsInvoices invoices{test::db(), shell};
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    Dm1StockReports dm{test::db(), shell, goods, reports};
    Dm3StockReports dm3{test::db(), shell};
};

} // namespace kovra::stockreports::testing
