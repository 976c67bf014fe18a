// The report datasets of DM1: their statements on small fixtures and the
// fields their handlers work out.

#include "core/text.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/document.h"
#include "goods/goods_fixture.h"
#include "ledger/openitems/dm1_openitems.h"

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;

namespace {

// Fills the database with small documents and compares what the report datasets show for them,
// after three tests that call plain functions on tables of cases. The fixture writes headers to
// dok1, lines to dok2 and bills to dok3, tied together by the key that header() returns. A test
// then sets a dataset's parameters with open() and reads the chosen fields back as text with
// column(), so both the statement and the fields worked out after it are checked. Some tests fill
// in-memory tables or shell data instead and reopen the dataset that reads them.
core::Currency C(const char* s) { return core::Currency::fromString(QString::fromLatin1(s)); }

// The gross amount becomes a whole number before the VAT is taken out of it. With 100 at 18
// percent the result is 100 * 18 / 118 = 15.25, expected as 15, and a negative gross amount gives
// a negative VAT.
TEST(ContainedVat, WholeGrossAmountTimesRateOverHundredPlusRate)
{
    const struct {
        const char* gross;
        int rate;
        qint64 vat;
    } cases[] = {
        {"118", 18, 18}, {"105", 5, 5}, {"110", 10, 10}, {"100", 18, 15},
        {"118.5", 18, 18},   // 118.5 is 118 as a whole number (half to even), 18.0
        {"119.5", 18, 18},   // 120 -> 18.305
        {"-118", 18, -18}, {"0", 18, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(containedVat(C(c.gross), c.rate), c.vat) << c.gross;
}

// For "prd" the given text is kept and the short number is put after it, while "povd" and "povPM"
// ignore the text, hence the "x". "DP" and "dnpr" put the till in front and the long number
// behind. Till 0 is shown as till 1.
TEST(EtmDescription, KindsAndRegisters)
{
    const struct {
        const char* dok;
        const char* opis;
        int kasa2;
        const char* expected;
    } cases[] = {
        {"prd", "ПЛТ број 12 Приемница 00001-25 M1", 0, "ПЛТ број 12 Приемница 00001-25 M1 7"},
        {"povd", "x", 0, "Повратница на Добавувач 00007-25"},
        {"povPM", "x", 0, "Поврат.Прод.во Маг. 7"},
        {"DP", "Д.Ф.И. ", 2, "Каса: 2   Д.Ф.И. 00007-25"},
        {"dnpr", "Д.Ф.И. ", 12, "Каса: 12   Д.Ф.И. 00007-25"},
        {"DP", "Д.Ф.И. ", 1, "Каса: 1   Д.Ф.И. 00007-25"},
        {"DP", "Д.Ф.И. ", 0, "Каса: 1   Д.Ф.И. 00007-25"},
    };
    // The kinds are plain Latin codes, but the descriptions hold Cyrillic and must go through
    // fromUtf8. Reading them as Latin-1 would break both the input and the expected text.
    for (const auto& c : cases)
        EXPECT_EQ(etmDescription(QString::fromLatin1(c.dok), QString::fromUtf8(c.opis), QStringLiteral("7"),
                                 QStringLiteral("00007-25"), c.kasa2),
                  QString::fromUtf8(c.expected))
            << c.dok << c.kasa2;
}

// The flags are weighed in the order fl2, fl3, fl6, and a later one replaces the text of an
// earlier one. fl2 and fl3 have fixed texts, while fl6 takes the article handed in as the last
// argument. With no flag set the result is empty.
TEST(ExemptionArticle, LaterFlagsOverrideEarlierOnes)
{
    const struct {
        int fl2, fl3, fl6;
        const char* expected;
    } cases[] = {
        {1, 0, 0, "По член 32"}, {0, 1, 0, "Отпад"}, {1, 1, 0, "Отпад"}, {1, 0, 1, "член 24"}, {0, 0, 1, "член 24"},
        {0, 0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exemptionArticle(c.fl2, c.fl3, c.fl6, QStringLiteral("член 24")), QString::fromUtf8(c.expected))
            << c.fl2 << c.fl3 << c.fl6;
}

// The ground the tests share: extra document kinds, partners 5 and 6, the stock item A1 and the
// service S1. Tests refer to these by number and code, so changing them here changes expected
// texts further down.
class ReportsTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        // "insert ignore" keeps a kind that the base fixture may already have entered, instead of
        // failing on a duplicate key. Only krcen gets vid 1, the others get 2, and the code
        // doubles as the description.
        for (const char* k : {"krcen", "pprm2", "prePP", "trbp", "dnpr", "povPM"})
            db().exec(data::Sql("insert ignore into dok (dok, dok_opis, vid, red) values (?,?,?,?)",
                                {QLatin1String(k), QLatin1String(k), QString::fromLatin1(k) == u"krcen" ? 1 : 2, 30}));
        scenario.partner(5, QStringLiteral("Добавувач Скопје")).partner(6, QStringLiteral("Земјоделец"));
        item("A1", 0);
        item("S1", 1);   // a service
    }
    void TearDown() override
    {
        // The datasets are members and outlive this method, so they are closed by hand before the
        // base fixture tears down. A test that opens a dataset missing from this list has to close
        // it itself, as the tests of QMFtemp1 and Qopstini do.
        for (data::Query* q : {&reports.Qdp_test, &reports.Qetm, &reports.Qetu, &reports.Qmkart, &reports.Qnfakt5,
                               &reports.Qizlpo32, &reports.Qotkup_items, &reports.Qotkup_otkb, &reports.Qfak2c,
                               &reports.Qfak2d, &reports.Qmat_i2})
            q->close();
        reports.Qmisp3.close();
        GoodsTest::TearDown();
    }
    // citemno is the session's group prefix, '#' and the item code. line() builds it by the same
    // formula, and the two must stay equal for a line to name this item.
    void item(const QString& itemno, int usluga)
    {
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, usluga) values (?,?,?,?,?,?)",
                            {Knig, 1, itemno, session().kn_pgr() + u'#' + itemno, QStringLiteral("Артикал ") + itemno,
                             usluga}));
    }
    // A header; its key.
    QString header(const QString& mag, const QString& dok, int broj, QDate data,
                   const QList<std::pair<const char*, QVariant>>& cols = {})
    {
        // The same function that forms document keys elsewhere gives the key here, so lines and
        // bills can be attached with the returned text.
        const QString key = dokbroj1(kcg(), mag, dok, broj);
        QString names = QStringLiteral("knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, cbroj");
        QString marks = QStringLiteral("?,?,?,?,?,?,?,?,?,?");
        // The last value, cbroj, is the number padded to five digits with the year's suffix:
        // number 1 of 2025 becomes 00001-25, which is the form the expected descriptions contain.
        QVariantList values{Knig, Client, Godina, kcg(), mag, dok, broj, key, data,
                            core::nulinapred(broj, 5) + cg2(Godina)};
        // Each extra column adds a name, a mark and a value together, because the values are bound
        // by position. The names go straight into the statement text and so have to be real column
        // names of dok1.
        for (const auto& [c, v] : cols) {
            names += QStringLiteral(", ") + QLatin1String(c);
            marks += QStringLiteral(",?");
            values << v;
        }
        db().exec(data::Sql(QStringLiteral("insert into dok1 (%1) values (%2)").arg(names, marks), values));
        return key;
    }
    // The key must come from header(), since the line repeats only the key and the client's
    // columns and takes warehouse, kind and date from nowhere else.
    void line(const QString& key, const QString& itemno, const QList<std::pair<const char*, QVariant>>& cols)
    {
        QString names = QStringLiteral("dokbroj1, knig, client, godina, itemno, citemno");
        QString marks = QStringLiteral("?,?,?,?,?,?");
        QVariantList values{key, Knig, Client, Godina, itemno, session().kn_pgr() + u'#' + itemno};
        for (const auto& [c, v] : cols) {
            names += QStringLiteral(", ") + QLatin1String(c);
            marks += QStringLiteral(",?");
            values << v;
        }
        db().exec(data::Sql(QStringLiteral("insert into dok2 (%1) values (%2)").arg(names, marks), values));
    }
    // The day argument is the key of the daily document and dokbroj2 is the bill's own number,
    // which a line can name in its dokbroj2 column. The warehouse is fixed to P1, so bills fit
    // only day documents made in P1.
    void bill(const QString& day, const QString& dokbroj2, const QList<std::pair<const char*, QVariant>>& cols)
    {
        QString names = QStringLiteral("knig, client, godina, kcg, mag, dokbroj1, dokbroj2, vid");
        QString marks = QStringLiteral("?,?,?,?,?,?,?,'1'");
        QVariantList values{Knig, Client, Godina, kcg(), QStringLiteral("P1"), day, dokbroj2};
        for (const auto& [c, v] : cols) {
            names += QStringLiteral(", ") + QLatin1String(c);
            marks += QStringLiteral(",?");
            values << v;
        }
        db().exec(data::Sql(QStringLiteral("insert into dok3 (%1) values (%2)").arg(names, marks), values));
    }
    // Closing first lets one test run the same dataset several times with other parameters, as the
    // trade record test does.
    void open(data::Query& q, const QList<std::pair<const char*, QVariant>>& params)
    {
        q.close();
        for (const auto& [n, v] : params)
            q.setParam(QLatin1String(n), v);
        q.open();
    }
    // Takes displayText() and not the raw value, so the expected strings also pin the display
    // format, such as 0,00 for an amount or 01-03-2025 for a date. An empty dataset gives an empty
    // list.
    QStringList column(data::Dataset& q, const QStringList& fields)
    {
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (const QString& f : fields)
                row << q.fieldByName(f)->displayText();
            out << row.join(u'|');
        }
        return out;
    }

    // Must stay declared above reports: members are built in order of declaration, and reports
    // receives a reference to this object.
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1GoodsReports reports{test::db(), shell, openitems};
};

// Bills of one day are gathered by till and by how they were recorded: fisk, nablok or neither.
// The osn columns of the result show gross amounts, not bases, and the VAT is worked out again
// from them.
TEST_F(ReportsTest, DayReportsPerTillAndFlagWithTheVatTheirGrossAmountsContain)
{
    const QString day = header("P1", "DP", 1, QDate(2025, 3, 4));
    // Base 100 with VAT 18 shows as gross 118, which contains 118 * 18 / 118 = 18. Base 100 with
    // VAT 5 shows as 105, which contains 5.
    bill(day, "b1", {{"kasa2", 2}, {"fisk", 1}, {"vkupno2", "223"}, {"osn1", "100"}, {"ddv1", "18"},
                     {"osn2", "100"}, {"ddv2", "5"}});
    bill(day, "b2", {{"kasa2", 2}, {"nablok", 1}, {"vkupno2", "11"}, {"osn5", "10"}, {"ddv5", "1"}});
    // Neither flag is set, so the bill forms the group of its own for what was not fiscalised. Its
    // amount lies in osn0, which the test does not list, so the row shows only zeros.
    bill(day, "b3", {{"kasa2", 2}, {"vkupno2", "5"}, {"osn0", "5"}});
    open(reports.Qdp_test, {{"kcg", kcg()}, {"mag", "P1"}, {"d1", QDate(2025, 3, 1)}, {"d2", QDate(2025, 3, 31)}});
    EXPECT_EQ(column(reports.Qdp_test, {"grupa", "osn1", "ddv1", "osn2", "ddv2", "osn5", "ddv5"}),
              (QStringList{"2 НЕ фискализирани|0,00|0,00|0,00|0,00|0,00|0,00",
                           "2 На парагон блок|0,00|0,00|0,00|0,00|11,00|1,00",
                           "2 Фискализирани|118,00|18,00|105,00|5,00|0,00|0,00"}));
}

// Each kind fills the book from different columns. The receipt takes nab from iznos2 and prod from
// dolguva_m1, the price change has only prod from dolguva_m1, and the day report gives promet from
// pobaruva_m1.
TEST_F(ReportsTest, TradeRecordBookListsTheShopsRowKindsInDateOrder)
{
    const QString prd = header("P1", "prd", 1, QDate(2025, 3, 1), {{"NPLT", 12}, {"mag2", "M9"}});
    line(prd, "A1", {{"iznos2", "120"}, {"dolguva_m1", "150"}});
    line(prd, "S1", {{"iznos2", "999"}, {"dolguva_m1", "999"}});   // a service: left out
    const QString krcen = header("P1", "krcen", 2, QDate(2025, 3, 2));
    line(krcen, "A1", {{"dolguva_m1", "30"}});
    // The transfer belongs to M1 and enters the book of P1 only through mag2. Its nab is
    // pobaruva_m1 plus izn_ddv2, 100 + 18 = 118, and its prod is iznos2, 150.
    const QString pren = header("M1", "pren", 3, QDate(2025, 3, 3), {{"mag2", "P1"}, {"NPLT", 7}});
    line(pren, "A1", {{"pobaruva_m1", "100"}, {"izn_ddv2", "18"}, {"iznos2", "150"}});
    const QString day = header("P1", "DP", 4, QDate(2025, 3, 4), {{"kasa2", 2}});
    // The line names bill b1 in dokbroj2, and the bill's fisk value is what dalifisk is compared
    // with. That link is why the second opening, with dalifisk 2, loses the line.
    line(day, "A1", {{"dokbroj2", "b1"}, {"pobaruva_m1", "90"}});
    bill(day, "b1", {{"fisk", 1}, {"vkupno2", "90"}});
    header("M1", "prd", 5, QDate(2025, 3, 2));   // another warehouse: not in the book

    open(reports.Qetm, {{"kcg", kcg()}, {"mag", "P1"}, {"d1", QDate(2025, 3, 1)}, {"d2", QDate(2025, 3, 31)},
                        {"dalifisk", 1}});
    EXPECT_EQ(column(reports.Qetm, {"data", "red", "nab", "prod", "promet", "dok_opis2"}),
              (QStringList{"01-03-2025|1|120,00|150,00|0,00|ПЛТ број 12 Приемница 00001-25 M9 1",
                           "02-03-2025|3|0,00|30,00|0,00|Нивелација на цена број 00002-25 2",
                           "03-03-2025|2|118,00|150,00|0,00|ПЛТ бр. 7 Преносница 00003-25 M1 3",
                           "04-03-2025|8|0,00|0,00|90,00|Каса: 2   Д.Ф.И. 00004-25"}));

    // A bill not fiscalised does not reach the parameter's level: its lines
    // leave the book.
    open(reports.Qetm, {{"kcg", kcg()}, {"mag", "P1"}, {"d1", QDate(2025, 3, 4)}, {"d2", QDate(2025, 3, 4)},
                        {"dalifisk", 2}});
    EXPECT_TRUE(reports.Qetm.isEmpty());
}

TEST_F(ReportsTest, StockCardHidesZeroInvoicesAndShortensPartnerWithUnit)
{
    // Gives partner 5 a unit D1. Only the second document names that unit, so only its partner is
    // shortened, to the first four letters, a dot and the unit: Доба.Центар.
    db().exec(data::Sql("insert into fir_del (knig, grupaf, firma, cfirma, firdel, firdel_opis) values (1,1,5,?,'D1','Центар')",
                        {session().cfirma(5)}));
    // The invoice number consists of zeros before the year, so the card shows it as empty, while
    // 00012-25 below is shown in full.
    const QString a = header("M1", "prd", 1, QDate(2025, 3, 1),
                             {{"faktura", "00000-25"}, {"firma", 5}, {"cfirma", session().cfirma(5)}});
    line(a, "A1", {{"kol_vl", "2"}});
    const QString b = header("M1", "isk", 2, QDate(2025, 3, 2),
                             {{"faktura", "00012-25"}, {"firma", 5}, {"cfirma", session().cfirma(5)}, {"firdel", "D1"}});
    line(b, "A1", {{"kol_iz", "1"}});
    // Seen from M1 this transfer is a receipt: the card takes kol_vl2 as the quantity in, and the
    // 4 that leave M2 do not appear as going out. No partner is set, so the name is empty.
    const QString c = header("M2", "pren", 3, QDate(2025, 3, 3), {{"mag2", "M1"}, {"faktura", "F-3"}});
    line(c, "A1", {{"kol_iz", "4"}, {"kol_vl2", "4"}});
    open(reports.Qmkart, {{"kcg", kcg()}, {"mag", "M1"}, {"itemno", "A1"}, {"d1", QDate(2025, 1, 1)},
                          {"d2", QDate(2025, 12, 31)}});
    EXPECT_EQ(column(reports.Qmkart, {"dok", "faktura2", "fir_ime", "kol_vl", "kol_iz"}),
              (QStringList{"prd||Добавувач Скопје|2,00|0,00", "isk|00012-25|Доба.Центар|0,00|1,00",
                           "pren|F-3||4,00|0,00"}));
}

// The first document has both fl2 and fl6, and the later flag wins, so its own poclen text is
// shown. The second has fl3 and gets the fixed text.
TEST_F(ReportsTest, ExemptIssueInvoicesNameTheirArticle)
{
    header("M1", "isk", 1, QDate(2025, 3, 1),
           {{"dfak", QDate(2025, 3, 1)}, {"faktura", "1"}, {"fl2", 1}, {"fl6", 1}, {"poclen", "член 24 ст. 1"}});
    header("M1", "isk", 2, QDate(2025, 3, 1), {{"dfak", QDate(2025, 3, 1)}, {"faktura", "2"}, {"fl3", 1}});
    header("M1", "isk", 3, QDate(2025, 3, 1), {{"dfak", QDate(2025, 3, 1)}, {"faktura", "3"}});   // no flag
    // The nalog, mag and number ranges are opened wide so that they exclude none of the three
    // documents. The third one drops out for want of a flag, although all three flags are asked
    // for.
    open(reports.Qizlpo32, {{"kcg", kcg()}, {"d1", QDate(2025, 3, 1)}, {"d2", QDate(2025, 3, 31)}, {"nalog1", ""},
                            {"nalog2", "zzz"}, {"mag1", ""}, {"mag2", "zzz"}, {"b1", 0}, {"b2", 99999999},
                            {"fl2", 1}, {"fl3", 1}, {"fl6", 1}});
    EXPECT_EQ(column(reports.Qizlpo32, {"faktura", "clen"}), (QStringList{"1|член 24 ст. 1", "2|Отпад"}));
}

// Opening with nfakt 7 offers the partner's documents that carry no other collective number.
// Storing 7 in the offered row then also fills faktura and opis of that document.
TEST_F(ReportsTest, CollectiveInvoiceNumberGivesTheInvoiceAndItsDescription)
{
    header("M1", "isk", 1, QDate(2025, 3, 1), {{"firma", 6}, {"cfirma", session().cfirma(6)}});
    header("M1", "isk", 2, QDate(2025, 3, 2), {{"firma", 6}, {"cfirma", session().cfirma(6)}, {"nfakt", 9}});
    open(reports.Qnfakt5, {{"kcg", kcg()}, {"cfirma", session().cfirma(6)}, {"dok", "isk"}, {"firdel", ""}, {"nfakt", 7}});
    ASSERT_EQ(reports.Qnfakt5.recordCount(), 1);   // number 9 is another invoice's
    reports.Qnfakt5.edit();
    reports.Qnfakt5.fieldByName("nfakt")->setAsInteger(7);
    reports.Qnfakt5.post();
    // Read from the table and not from the dataset, so the post must have reached it. In SQL
    // concat gives null when either part is null, so both columns have to be filled for the text
    // to match.
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(faktura, '/', opis) from dok1 where broj=1")).toString(),
              QStringLiteral("00007-25/Фактура бр.00007-25"));
}

TEST_F(ReportsTest, CollectiveInvoiceRefusesChangesOfAViewOnlySession)
{
    header("M1", "isk", 1, QDate(2025, 3, 1), {{"firma", 6}, {"cfirma", session().cfirma(6)}});
    // The view-only flag is set before activate() and before the dataset is opened, so the whole
    // path runs as such a session. The refusal is seen as an aborted edit(), not as an exception.
    shell.samodagleda = true;
    activate();
    open(reports.Qnfakt5, {{"kcg", kcg()}, {"cfirma", session().cfirma(6)}, {"dok", "isk"}, {"firdel", ""}, {"nfakt", 7}});
    reports.Qnfakt5.edit();
    EXPECT_TRUE(reports.Qnfakt5.lastOperationAborted());
    // A null column and an empty text both compare equal to QString() here, so the check holds as
    // long as no invoice number was written.
    EXPECT_EQ(db().scalar(QStringLiteral("select faktura from dok1 where broj=1")).toString(), QString());
}

TEST_F(ReportsTest, BuyOffPerItemAndFarmerListsItsDocuments)
{
    for (int broj : {1, 2}) {
        // The loop value serves as the number, the day of March and the end of datafak, so the two
        // documents can be told apart by either text. Together they give 2 * 10 = 20 in quantity
        // and 2 * 50 = 100 in amount.
        const QString k = header("M1", "otkb", broj, QDate(2025, 3, broj),
                                 {{"firma", 6}, {"cfirma", session().cfirma(6)}, {"datafak", QStringLiteral("ОБ-%1").arg(broj)}});
        line(k, "A1", {{"kol0", "10"}, {"iznos02", "50"}});
    }
    // vogotovo is 1, outside the range 0 to 0 asked for by ne and da, so neither its quantity nor
    // its number may show in the result.
    const QString other = header("M1", "otkb", 3, QDate(2025, 3, 3),
                                 {{"firma", 6}, {"cfirma", session().cfirma(6)}, {"vogotovo", 1}, {"datafak", "ОБ-3"}});
    line(other, "A1", {{"kol0", "1"}, {"iznos02", "5"}});
    const QList<std::pair<const char*, QVariant>> notPaidInCash{
        {"kcg", kcg()}, {"d1", QDate(2025, 3, 1)}, {"d2", QDate(2025, 3, 31)}, {"ne", 0}, {"da", 0}};
    open(reports.Qotkup_otkb, notPaidInCash);
    open(reports.Qotkup_items, notPaidInCash);
    // Each document adds its number and two spaces, so the list of documents ends in blanks that
    // belong to the expected text.
    EXPECT_EQ(column(reports.Qotkup_items, {"itemno", "kolicina", "iznos02", "dokumenti"}),
              QStringList{"A1|20,00|100,00|1  2  "});
    // With this switch off the list is made of the datafak texts instead of the document numbers.
    // The items are closed and opened again so that the field is worked out anew with the
    // parameters already set.
    reports.poPriemBroj = false;
    reports.Qotkup_items.close();
    reports.Qotkup_items.open();
    EXPECT_EQ(column(reports.Qotkup_items, {"dokumenti"}), QStringList{"ОБ-1  ОБ-2  "});
}

// Rows are summed by kupdob and firma: 100 + 50.5 gives 150.5 for partner 5 under 1200, while 2200
// stays a group of its own. The description follows from kupdob.
TEST_F(ReportsTest, AgeingSummaryDropsGroupsThatCancelOut)
{
    auto row = [&](const char* kupdob, int firma, const char* iznos) {
        openitems.Misp3.append();
        openitems.Misp3.fieldByName("kupdob")->setAsString(QLatin1String(kupdob));
        openitems.Misp3.fieldByName("firma")->setAsInteger(firma);
        openitems.Misp3.fieldByName("iznosfak")->setAsCurrency(C(iznos));
        openitems.Misp3.post();
    };
    openitems.Misp3.emptyTable();
    row("1200", 5, "100");
    row("1200", 5, "50.5");
    row("2200", 5, "30");
    row("1200", 6, "40");
    row("1200", 6, "-40");   // cancels out: dropped
    // Qmisp3 sums the rows of openitems.Misp3, so it is reopened after they are posted in order to
    // see them.
    reports.Qmisp3.close();
    reports.Qmisp3.open();
    EXPECT_EQ(column(reports.Qmisp3, {"kupdob", "firma", "iznosfak", "opis2"}),
              (QStringList{"1200|5|150.5|Побарувања", "2200|5|30|Обврски"}));
}

TEST_F(ReportsTest, OpenItemsListShowsAgeAndShortDatesOnlyForASideWithABalance)
{
    // Fixes the current day, since the ages are counted up to it: from 1 March to 31 March is 30
    // days, from 21 March it is 10. The fixture is built anew for each test, so the replaced clock
    // does not reach others.
    openitems.today = [] { return QDate(2025, 3, 31); };
    data::MemTable& mf = openitems.MFtemp;
    mf.emptyTable();
    // Both rows get the same dates and differ only in the balances. saldo120 governs den1, cdata1
    // and cdt1, while saldo220 governs den2 and cdata2, so blanks in the result come from a zero
    // balance and not from a missing date.
    auto row = [&](int firma, const char* saldo120, const char* saldo220) {
        mf.append();
        mf.fieldByName("firma")->setAsInteger(firma);
        mf.fieldByName("data1")->setAsDate(QDate(2025, 3, 1));
        mf.fieldByName("dt1")->setAsDate(QDate(2025, 2, 28));
        mf.fieldByName("data2")->setAsDate(QDate(2025, 3, 21));
        mf.fieldByName("saldo120")->setAsCurrency(C(saldo120));
        mf.fieldByName("saldo220")->setAsCurrency(C(saldo220));
        mf.post();
    };
    row(1, "0", "5");
    row(2, "100", "0");
    openitems.QMFtemp1.close();
    openitems.QMFtemp1.open();
    EXPECT_EQ(column(openitems.QMFtemp1, {"firma", "den1", "cdata1", "cdt1", "den2", "cdata2"}),
              (QStringList{"1||||10|21-03-25", "2|30|01-03-25|28-02-25||"}));
    openitems.QMFtemp1.close();
}

TEST_F(ReportsTest, MunicipalitiesShowCodeAndName)
{
    db().exec(QStringLiteral("insert into opstini (opstina_kod, ime_opstina) values (5, 'Битола'), (17, 'Гостивар')"));
    // Closed and reopened so that the rows just inserted are read. The text starts with a space
    // and the code is not padded, so 5 and 17 give texts of different length.
    shell.Qopstini.close();
    shell.Qopstini.open();
    EXPECT_EQ(column(shell.Qopstini, {"ime_opstina2"}), (QStringList{" 5 | Битола", " 17 | Гостивар"}));
    shell.Qopstini.close();
}

// opis3 joins the item's own description with the text of the line, so "Артикал A1" and "црвен"
// come out as one text with a space between them.
TEST_F(ReportsTest, SalesForTheWorkbookDescribeEachLineByItemAndLineText)
{
    const QString k = header("M1", "isk", 1, QDate(2025, 3, 1), {{"firma", 6}, {"cfirma", session().cfirma(6)}});
    line(k, "A1", {{"opis", "црвен"}, {"kol0", "2"}});
    open(reports.Qmat_i2, {{"kcg", kcg()}, {"vid", 2}, {"d1", QDate(2025, 3, 1)}, {"d2", QDate(2025, 3, 31)}});
    EXPECT_EQ(column(reports.Qmat_i2, {"fir_ime", "opis3"}), QStringList{"Земјоделец|Артикал A1 црвен"});
}

} // namespace
