// The final calculation over the fixture's journal, the verification of
// the finals against the registry's rules and the activities' revenue, the
// registry's XML file, and what every XML return shares (client folder,
// names, tax number, filling date).

#include "core/settings.h"
#include "statutory/registryxml.h"
#include "statutory/xmlreturns.h"
#include "statutory_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <map>

using namespace kovra;
using test::db;

namespace {

// Extends the base journal and definitions with positions that exercise totals and the floor at 0,
// then runs the first calculation. A test changes single columns of xml02 with plain SQL, calls
// finalCalculation and reads the finals back from the table, so what is checked is what was stored
// and not what the objects hold in memory. The registry file test shares this setup because the
// file takes its values from the same finals.
class FinalTest : public test::StatutoryTestBase {
protected:
    void SetUp() override
    {
        StatutoryTestBase::SetUp();
        // The definitions have to stand before prvRefresh at the end, which calculates from them;
        // one added later would need another prvRefresh.
        set450();
        // Without a formula 244 stays at 0, so 260 = 250 + 244 shows the value of 250 unchanged.
        definition(450, 244, "244", 1, "");
        definition(450, 208, "208", 1, "0-[7.0]", {}, 1);     // -7, kept from going below 0
        // A total over another total: 250 is level 2, so it must have its final before level 3 is
        // added up.
        definition(450, 260, "260", 3, "250+244");
        // 208 - 201 comes to 0 - 1,300, a negative total, which the 1 in the nnula column turns
        // into 0.
        definition(450, 270, "270", 2, "208-201", {}, 1);
        accounts.prvRefresh(450);
    }

    // Writes the direct amount of the current year, tekovna2. It is an update, so the position
    // needs its row from the first calculation already, and it goes past the open dataset: call
    // reread() before the next finalCalculation.
    static void direct(int aop, qint64 value)
    {
        db().exec(data::Sql("update xml02 set tekovna2=? where kcg='1#1#2025' and aop=? and isp=''", {value, aop}));
    }
    // Reads the stored final from tekovna3; the isp='' condition leaves out the second row that a
    // position such as 223 has under "isp".
    static qint64 final(int aop)
    {
        return db().scalar(data::Sql("select tekovna3 from xml02 where kcg='1#1#2025' and aop=? and isp=''", {aop}))
            .toLongLong();
    }
    // Reopens the dataset on the client and year key so that it picks up amounts written by SQL
    // behind its back.
    void reread() { data::reopen(dm.Qxml02, {{"kcg", QStringLiteral("1#1#2025")}}); }
    // Looks up one three-digit account in the trial balance. Credit balances are negative, and the
    // result is the whole amount, so 500.40 on the credit side reads as -500.
    static qint64 trial(const QString& sint, const char* column, statutory::Dm3Statutory& dm)
    {
        return dm.Mzlist.lookup(QStringLiteral("sint"), sint, QLatin1String(column)).toLongLong();
    }
};

TEST_F(FinalTest, TheTrialBalanceBeforeAndAfterTheClosingVoucher)
{
    // The list's filter is switched off first, so that the lookups do not depend on which rows it
    // lets through.
    dm.Mzlist.setFiltered(false);
    // Voucher 90-0001 moves 500.40 from 7400 to 7900. The saldo column leaves it out, so 740 still
    // holds the revenue and 790 nothing; saldo0 includes it, and the two change places.
    EXPECT_EQ(trial(QStringLiteral("740"), "saldo", dm), -500);
    EXPECT_EQ(trial(QStringLiteral("740"), "saldo0", dm), 0);
    EXPECT_EQ(trial(QStringLiteral("790"), "saldo", dm), 0);
    EXPECT_EQ(trial(QStringLiteral("790"), "saldo0", dm), -500);
}

TEST_F(FinalTest, BasePositionsTakeTheirDirectAmountOrTheFirstCalculation)
{
    // The cases run on the same rows one after another, so each also shows that a final of the run
    // before is overwritten: the last must bring 201 from 5 back to 0.
    struct Case {
        qint64 direct201;
        bool withFirst;
        // 1,300 is account 1200 in whole amounts: 1,000 + 500.40 - 200 = 1,300.40. The 500 in the
        // totals is the credit of 7400 before closing.
        qint64 final201, final250, final260;
    } cases[] = {
        {0, true, 1300, 1800, 1800},    // the first calculation: 1,300 + 500
        {5, true, 5, 505, 505},         // a direct amount wins
        {0, false, 0, 0, 0},            // without the first calculation a 0 stays 0
    };
    // The argument decides only what a direct 0 means: take the first calculation's value, or
    // leave 0. A direct amount other than 0 is used either way it is asked for here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direct201);
        direct(201, c.direct201);
        reread();
        accounts.finalCalculation(c.withFirst);
        EXPECT_EQ(final(201), c.final201);
        EXPECT_EQ(final(250), c.final250);    // level 2: 201 + 223
        EXPECT_EQ(final(260), c.final260);    // level 3 over it, in the same run
        EXPECT_EQ(final(208), 0);             // -7 held at 0
        EXPECT_EQ(final(270), 0);             // a total held at 0 too
    }
}

TEST_F(FinalTest, LastYearsColumnTakesItsDirectAmountOrLastYearsFinal)
{
    // Last year's finals, carried by the first calculation: 201 900, 208 -30.
    db().exec(QStringLiteral("insert into xml02 (knig, client, godina, kcg, aop, isp, tekovna3)"
                             " values (1, 1, 2024, '1#1#2024', 201, '', 900), (1, 1, 2024, '1#1#2024', 208, '', -30)"));
    // The first calculation already ran in SetUp, before these rows of 2024 existed, so it has to
    // run again to carry them over.
    accounts.prvRefresh(450);
    struct Case {
        qint64 direct201;
        bool withFirst;
        qint64 minata201, minata250;
    } cases[] = {
        {0, true, 900, 900},     // last year's final
        {40, true, 40, 40},      // a direct amount wins
        {0, false, 0, 0},        // without the first calculation a 0 stays 0
    };
    // The counterpart of final() for last year's column: minata2 holds the direct amount and
    // minata3 the result.
    auto minata = [](int aop) {
        return db().scalar(data::Sql("select minata3 from xml02 where kcg='1#1#2025' and aop=? and isp=''", {aop}))
            .toLongLong();
    };
    // Position 223 has no final in 2024, so 250 = 201 + 223 equals 201 alone in this column: 900 +
    // 0, then 40 + 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direct201);
        db().exec(data::Sql("update xml02 set minata2=? where kcg='1#1#2025' and aop=201 and isp=''", {c.direct201}));
        reread();
        accounts.finalCalculation(c.withFirst);
        EXPECT_EQ(minata(201), c.minata201);
        EXPECT_EQ(minata(250), c.minata250);   // the total over it
        EXPECT_EQ(minata(208), 0);             // -30 held at 0
    }
}

TEST_F(FinalTest, TheFinalRunsTheFirstCalculationOfTheSessionsClientYear)
{
    // Mxml0 emptied as after a switch of client or year: the final does not
    // take positions of another client.
    dm.Mxml0.emptyTable();
    // firstKcg names the client and year the first calculation was made for. Clearing it together
    // with the table leaves nothing to say that the values in memory belong to this session.
    dm.firstKcg.clear();
    accounts.finalCalculation(true);
    // The emptied table could not supply 1,300, so this value shows that the first calculation ran
    // again, and the key below that it ran for the session's own client and year.
    EXPECT_EQ(final(201), 1300);
    EXPECT_EQ(dm.firstKcg, QStringLiteral("1#1#2025"));
}

// Checks verify() on finals written straight into xml02, without finalCalculation. That lets a
// test choose combinations the journal would not give, such as a total that differs from its
// parts.
class VerifyTest : public FinalTest {
protected:
    // Clears the finals of the whole client year first, so a position left out of the map counts
    // as 0 and nothing remains from the case before. Only positions that already have a row can
    // take a value.
    static void finals(const std::map<int, qint64>& values)
    {
        db().exec(QStringLiteral("update xml02 set tekovna3=0 where kcg='1#1#2025'"));
        for (const auto& [aop, v] : values)
            db().exec(data::Sql("update xml02 set tekovna3=? where kcg='1#1#2025' and aop=? and isp=''", {v, aop}));
    }
    // The arguments are the first condition, the consequence, then the further conditions; the
    // consequence is stored in togas. Without a consequence the first condition is itself the
    // test, otherwise the rule reads "if the conditions hold, the consequence must hold too".
    static void rule(int pravilo, const char* opis, const char* u1, const char* t = "", const char* u2 = "",
                     const char* u3 = "")
    {
        db().exec(data::Sql("insert into xml_test (godina, obrazec, pravilo, opis, uslov1, uslov2, uslov3, togas)"
                            " values (2025, 450, ?, ?, ?, ?, ?, ?)",
                            {pravilo, QString::fromUtf8(opis), QString::fromUtf8(u1), QString::fromUtf8(u2),
                             QString::fromUtf8(u3), QString::fromUtf8(t)}));
    }
    // Sets the revenue of the first two activities, which verify() adds up and compares with the
    // revenue positions of the form set.
    static void revenue(qint64 a, qint64 b)
    {
        db().exec(data::Sql("update xml03 set prihod0=?, prihod1=? where kcg='1#1#2025'", {a, b}));
    }
};

TEST_F(VerifyTest, RulesPassOrFailOnTheFinals)
{
    rule(1, "Збир", "201 + 223 >= 244");
    rule(2, "Ако", "201+223>=244", "250=0");
    rule(3, "Константа", "201>10");
    rule(4, "Апсолутно", "201=223");
    // Rule 1 in the second case: 1,300 + 500 = 1,800 is less than 1,801, so it fails. The same
    // comparison is the condition of rule 2, which therefore passes even when 250 is 3.
    struct Case {
        std::map<int, qint64> values;
        bool absolute;
        QStringList failed;
    } cases[] = {
        {{{201, 1300}, {223, 500}, {244, 1800}, {250, 0}}, false, {"4"}},
        {{{201, 1300}, {223, 500}, {244, 1801}, {250, 0}}, false, {"1", "4"}},
        {{{201, 1300}, {223, 500}, {244, 1800}, {250, 3}}, false, {"2", "4"}},    // U1 holds, 250 is not 0
        {{{201, 1300}, {223, 500}, {244, 1801}, {250, 3}}, false, {"1", "4"}},    // U1 fails: the rule passes
        {{{201, 5}, {223, 5}, {244, 10}}, false, {"3"}},                          // 5 > 10, not 5 > 0
        {{{201, -300}, {223, 300}, {244, 0}}, false, {"3", "4"}},
        {{{201, -300}, {223, 300}, {244, 0}}, true, {}},                          // |-300| = |300|, |-300| > 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.at(201));
        finals(c.values);
        revenue(0, 0);
        const auto v = accounts.verify(true, c.absolute);
        // The failed list carries the rule numbers followed by a blank entry and a closing
        // message. Both are taken out so that only the numbers are compared; a failed revenue
        // check adds no number.
        QStringList failed = v.failed;
        failed.removeAll(QString());
        failed.removeAll(QStringLiteral(" Има тестови кои НЕ поминуваат !"));
        // Each failed number must also appear in the report with its description, which is read
        // back from the table.
        EXPECT_EQ(failed, c.failed);
        // The revenue check stays: its sum matches the 0 revenue only when
        // the three positions add up to 0.
        for (const QString& n : c.failed)
            EXPECT_TRUE(v.lines.contains(QStringLiteral("    No  ") + n + QStringLiteral("  ") +
                                         db().scalar(data::Sql("select opis from xml_test where pravilo=?", {n}))
                                             .toString()));
    }
}

TEST_F(VerifyTest, FurtherConditionsGuardTheConsequence)
{
    // 250 = 3 breaks the consequence "250 = 0" that four of the rules share, so whether such a
    // rule fails depends only on its conditions being taken as holding.
    finals({{201, 1300}, {223, 500}, {244, 1800}, {250, 3}});
    revenue(1800, 0);
    rule(5, "Два услова", "201 > 0", "250 = 0", "223>0");
    rule(6, "Три услова", "201>0", "250=0", "223>0", "244=0");
    rule(7, "Трет без втор", "201>0", "250=0", "", "223>0");
    rule(8, "Без последица", "201<0", "", "223>0");
    rule(9, "Три услова, сите", "201>0", "250=0", "223>0", "244>0");
    struct Case {
        const char* pravilo;
        bool passed;
    } cases[] = {
        {"5", false},   // 201 > 0 and 223 > 0 hold, 250 is not 0
        {"6", true},    // the third condition does not hold
        {"7", true},    // a third condition without a second: no such rule
        {"8", true},    // two conditions without a consequence
        {"9", false},
    };
    // With false as the first argument the report lists passed rules too, which the check for the
    // "Ok" lines below needs.
    const auto v = accounts.verify(false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pravilo);
        EXPECT_EQ(v.failed.contains(QLatin1String(c.pravilo)), !c.passed);
        const QString opis = db().scalar(data::Sql("select opis from xml_test where pravilo=?", {c.pravilo})).toString();
        EXPECT_TRUE(v.lines.contains((c.passed ? QStringLiteral("Ok      ") : QStringLiteral("    No  ")) +
                                     QLatin1String(c.pravilo) + QStringLiteral("  ") + opis));
    }
}

TEST_F(VerifyTest, TheActivitiesRevenueAndTheClosingMessages)
{
    // The three positions add up to 1,000 + 800 + 0 = 1,800, the same as the two revenues
    // together.
    finals({{201, 1000}, {223, 800}, {244, 0}});
    revenue(1000, 800);
    auto v = accounts.verify(true, false);
    // The revenue line appears even when only errors are asked for, followed by a blank line and
    // the message that the file can be made.
    EXPECT_EQ(v.lines, (QStringList{QStringLiteral("Ok      2901  Вкупни приходи од СПД образец=201+223+244"), QString(),
                                    QStringLiteral(" Ви честитаме, сите тестови се во ред, може да креирате XML фајл")}));
    EXPECT_TRUE(v.failed.isEmpty());

    // A difference of 1 is enough to fail: 1,799 against 1,800. The closing message then goes to
    // the failed list and not to the lines.
    revenue(1000, 799);
    v = accounts.verify(true, false);
    EXPECT_EQ(v.lines, QStringList{QStringLiteral("    No  2901  Вкупни приходи од СПД образец=201+223+244")});
    EXPECT_EQ(v.failed, (QStringList{QString(), QStringLiteral(" Има тестови кои НЕ поминуваат !")}));

    // A rule that does not read fails with its reason; shown with the
    // passed ones when not only errors are asked for.
    rule(7, "Без споредба", "201+223");
    // A readable rule after the unreadable one shows that the verification carries on and does not
    // stop at the first.
    rule(8, "Поминува", "201>=0");
    revenue(1000, 800);
    v = accounts.verify(false, false);
    // Stops the test when lines are missing, since the indexes below would otherwise reach past
    // the end of the list.
    ASSERT_GE(v.lines.size(), 3);
    EXPECT_TRUE(v.lines[0].startsWith(QStringLiteral("    No  7  Без споредба (правилото не може да се провери:")))
        << qPrintable(v.lines[0]);
    EXPECT_EQ(v.lines[1], QStringLiteral("Ok      8  Поминува"));
    EXPECT_FALSE(v.allPassed);
}

TEST_F(VerifyTest, TheRevenuePositionsOfEachFormSet)
{
    // The 450 client's finals read under the other form sets (the positions
    // are those of the set; one without a final counts 0).
    finals({{1, 700}, {201, 1000}, {250, 1800}});
    revenue(1000, 800);
    const QString done = QStringLiteral(" Ви честитаме, сите тестови се во ред, може да креирате XML фајл");
    const struct {
        const char* obrazec;
        QStringList lines;
    } cases[] = {
        {"540", {QStringLiteral("Ok      5901  Вкупни приходи од СПД образец=250"), QString(), done}},
        {"550", {QStringLiteral("    No  6901  Вкупни приходи од СПД образец=01")}},
        {"510", {QString(), done}},   // no revenue check
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.obrazec);
        // verify() takes the form set from the client's record at each call, so changing the
        // record is enough and no dataset is reopened. 1,800 matches position 250 for set 540,
        // while position 01 has no definition here and cannot match for set 550.
        db().exec(data::Sql("update clients set obrazec=? where client=?", {QLatin1String(c.obrazec), Client}));
        EXPECT_EQ(accounts.verify(true, false).lines, c.lines);
    }
}

// ---- the registry's file

// Element names, attributes as a sorted set, children in order, text:
// what two documents must share to say the same thing.
QString canonical(const QDomElement& e)
{
    QStringList attributes;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes << map.item(i).nodeName() + u'=' + map.item(i).nodeValue();
    attributes.sort();
    QString out = u'<' + e.tagName() + u' ' + attributes.join(u' ') + u'>';
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement())
            out += canonical(n.toElement());
        else if (n.isText() && !n.nodeValue().trimmed().isEmpty())
            out += n.nodeValue().trimmed();
    }
    return out + QStringLiteral("</>");
}

QString canonical(const QByteArray& xml) { return canonical(office::readXml(xml, QStringLiteral("xml")).documentElement()); }

// Builds the expected document around the forms, with the statement last. The namespace comes from
// registryNamespace() itself, so these tests do not pin its value. The three parts are filled in
// by one arg call, which leaves a percent sign inside a part alone.
QString wrap(const QString& inner, const QString& rootAttributes)
{
    return QStringLiteral("<AnnualAccount xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns=\"%1\" %2>%3"
                          "<Statement>Изјавувам, под морална, материјална и кривична одговорност, дека податоците во "
                          "годишната сметка се точни и вистинити.</Statement></AnnualAccount>")
        .arg(statutory::registryNamespace(), rootAttributes, inner);
}

// The data the sets share. Activity slot 1 is left unfilled, and the expected files hold only 4711
// and 4719, so a gap must neither end the list nor give an empty entry.
statutory::RegistryInput input(int obrazec)
{
    statutory::RegistryInput in;
    in.obrazec = obrazec;
    in.godina = 2025;
    in.cl_mb = QStringLiteral("1234567");
    in.dokument = QStringLiteral("110");
    in.period = QStringLiteral("1");
    in.meseci = QStringLiteral("12");
    in.aatip = QStringLiteral("122");
    in.dejnost[0] = 4711;
    in.prihod[0] = 1000;
    in.dejnost[2] = 4719;
    in.prihod[2] = 300;   // between them an activity without revenue
    return in;
}

TEST(RegistryXml, Set450PositionsAndActivities)
{
    statutory::RegistryInput in = input(450);
    // Each row is position, isp, registry code, form and amount. The row with 0 is left out, the
    // negative one is kept, and form 99 does not belong to the set, so its 5 appears nowhere. The
    // code "001" keeps its zeros.
    in.rows = {{1, "", "001", "36", 1500}, {2, "", "002", "36", 0}, {201, "", "201", "37", -1234},
               {202, "", "202", "38", 77}, {203, "", "203", "99", 5}};
    const auto doc = statutory::registryDocument(in);
    ASSERT_TRUE(doc.has_value());
    const QString expected = wrap(
        QStringLiteral("<Operation ID=\"450\">"
                       "<Form ID=\"35\" xsi:type=\"form-35\"><AOP ID=\"4711\" Current=\"1000\" xsi:type=\"aop-form-35\"/>"
                       "<AOP ID=\"4719\" Current=\"300\" xsi:type=\"aop-form-35\"/></Form>"
                       "<Form ID=\"36\" xsi:type=\"form-36\"><AOP ID=\"001\" Current=\"1500\" xsi:type=\"aop-form-36\"/></Form>"
                       "<Form ID=\"37\" xsi:type=\"form-37\"><AOP ID=\"201\" Current=\"-1234\" xsi:type=\"aop-form-37\"/></Form>"
                       "<Form ID=\"38\" xsi:type=\"form-38\"><AOP ID=\"202\" Current=\"77\" xsi:type=\"aop-form-38\"/></Form>"
                       "</Operation>"),
        QStringLiteral("AATypeID=\"122\" DocTypeID=\"110\" LEID=\"1234567\" UnitID=\"\" Year=\"2025\" "
                       "StatChangeTypeID=\"1\" Period=\"1\" WorkingMonths=\"12\""));
    EXPECT_EQ(canonical(doc->toBytes()), canonical(expected.toUtf8()));
    EXPECT_FALSE(doc->toBytes().contains("Previous"));
    // Checked on the bytes because the comparison above starts at the root element and does not
    // see the declaration.
    EXPECT_TRUE(doc->toBytes().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

TEST(RegistryXml, Set540AdjustsForm13UpToItsBound)
{
    statutory::RegistryInput in = input(540);
    // In form 13 the plain row is Bruto and the isp row Change: 10,000 - 2,500 = 7,500 for
    // position 5. Position 6 has no isp row and gets Change 0, position 7 has nothing but an isp
    // row and is not written, and 44 lies beyond the bound and gets Current alone.
    in.rows = {{5, "", "5", "13", 10000},    {5, "isp", "5", "13", 2500}, {6, "", "6", "13", 10000},
               {7, "isp", "7", "13", 400},   {44, "", "44", "13", 700},   {10, "", "10", "14", 9}};
    const auto doc = statutory::registryDocument(in);
    ASSERT_TRUE(doc.has_value());
    // Forms 12 and 15 are expected even without positions, the order 14, 13, 12, 15, 30 is part of
    // the result, and AATypeID is 21 although the input says 122.
    const QString expected = wrap(
        QStringLiteral("<Operation ID=\"540\">"
                       "<Form ID=\"14\" xsi:type=\"form-14\"><AOP ID=\"10\" Current=\"9\" xsi:type=\"aop-form-14\"/></Form>"
                       "<Form ID=\"13\" xsi:type=\"form-13\">"
                       "<AOP ID=\"5\" Bruto=\"10000\" Change=\"2500\" Current=\"7500\" xsi:type=\"aop-form-13\"/>"
                       "<AOP ID=\"6\" Bruto=\"10000\" Change=\"0\" Current=\"10000\" xsi:type=\"aop-form-13\"/>"
                       "<AOP ID=\"44\" Current=\"700\" xsi:type=\"aop-form-13\"/></Form>"
                       "<Form ID=\"12\" xsi:type=\"form-12\"/><Form ID=\"15\" xsi:type=\"form-15\"/>"
                       "<Form xsi:type=\"form-30\" ID=\"30\"><AOP ID=\"4711\" Current=\"1000\" xsi:type=\"aop-form-30\"/>"
                       "<AOP ID=\"4719\" Current=\"300\" xsi:type=\"aop-form-30\"/></Form>"
                       "</Operation>"),
        QStringLiteral("AATypeID=\"21\" DocTypeID=\"110\" LEID=\"1234567\" UnitID=\"\" Year=\"2025\" "
                       "StatChangeTypeID=\"1\" Period=\"1\" WorkingMonths=\"12\""));
    EXPECT_EQ(canonical(doc->toBytes()), canonical(expected.toUtf8()));

    // This set writes the codes as numbers, so one that does not read as a number must throw and
    // not end up in the file.
    in.rows = {{5, "", "А5", "13", 10000}};
    EXPECT_THROW(statutory::registryDocument(in), statutory::AnnualError);
}

TEST(RegistryXml, Set550WritesPositionNumbersAndOtherSetsNothing)
{
    statutory::RegistryInput in = input(550);
    in.rows = {{1, "", "001", "16", 42}};
    const auto doc = statutory::registryDocument(in);
    ASSERT_TRUE(doc.has_value());
    const QDomElement form = office::readXml(doc->toBytes(), QStringLiteral("550")).documentElement()
                                 .firstChildElement(QStringLiteral("Operation"))
                                 .firstChildElement(QStringLiteral("Form"));
    EXPECT_EQ(form.attribute(QStringLiteral("ID")), QStringLiteral("16"));
    // Set 550 turns the code into a number, "001" to 1, where set 450 writes it as it stands.
    EXPECT_EQ(form.firstChildElement().attribute(QStringLiteral("ID")), QStringLiteral("1"));
    // A form set without a registry file gives an empty result, not an exception.
    for (int obrazec : {0, 451})
        EXPECT_FALSE(statutory::registryDocument(input(obrazec)).has_value()) << obrazec;
}

TEST_F(FinalTest, TheRegistryFileLandsInTheClientsFolderAndIsReplaced)
{
    QTemporaryDir root;
    // The settings object is shared by the whole test program, so the folder is set back at the
    // end of the test.
    core::Settings::instance().setValue(QStringLiteral("folders.statutory"), root.path());
    db().exec(QStringLiteral("update clients set cl_ime='Трговија Скопје ДОО', cl_mb='7654321' where knig=1 and client=1"));
    // The finals must be calculated before the file is written, as the file takes its amounts from
    // them.
    accounts.finalCalculation(true);
    QString text;
    const QString path = accounts.writeRegistryXml(&text);
    EXPECT_EQ(path, root.path() + QStringLiteral("/2025/1 - TRGOVIJA SKOPJE DOO/450.xml"));
    EXPECT_TRUE(text.contains(QStringLiteral("LEID=\"7654321\"")));
    // The current value the file gives position 201.
    auto current201 = [&path] {
        const QDomDocument doc = office::readXmlFile(path);
        for (QDomElement form = doc.documentElement().firstChildElement(QStringLiteral("Operation")).firstChildElement();
             !form.isNull(); form = form.nextSiblingElement())
            for (QDomElement a = form.firstChildElement(); !a.isNull(); a = a.nextSiblingElement())
                if (a.attribute(QStringLiteral("ID")) == u"201")
                    return a.attribute(QStringLiteral("Current"));
        return QString();
    };
    EXPECT_EQ(current201(), QStringLiteral("1300"));

    direct(201, 5);
    reread();
    accounts.finalCalculation(true);
    EXPECT_EQ(accounts.writeRegistryXml(), path);
    EXPECT_EQ(current201(), QStringLiteral("5"));

    // A client without a form set gets no file, which the caller sees as an empty path.
    db().exec(QStringLiteral("update clients set obrazec='0' where knig=1 and client=1"));
    EXPECT_EQ(accounts.writeRegistryXml(), QString());
    core::Settings::instance().setValue(QStringLiteral("folders.statutory"), QString());
}

// ---- what every return shares

TEST(XmlReturns, ClientFolders)
{
    QTemporaryDir root;
    struct Case {
        int godina, client;
        QString name, folder;
    } cases[] = {
        {2024, 15, QStringLiteral("Трговија Скопје ДОО"), QStringLiteral("2024/15 - TRGOVIJA SKOPJE DOO")},
        // the 20th character a blank: cut, then trimmed
        {2024, 3, QStringLiteral("Трговија Македонија Скопје"), QStringLiteral("2024/3 - TRGOVIJA MAKEDONIJA")},
        {2024, 4, QStringLiteral("../../x/y"), QStringLiteral("2024/4 - .._.._X_Y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString folder = statutory::clientFolder(root.path(), c.godina, c.client, c.name);
        EXPECT_TRUE(folder.startsWith(root.path() + u'/'));
        EXPECT_EQ(QDir(root.path()).relativeFilePath(folder), c.folder);
        // The call creates the folder as well as naming it.
        EXPECT_TRUE(QDir(folder).exists());
    }
}

TEST(XmlReturns, NamesTaxNumbersAndTheFillingDate)
{
    // The last word is the surname and all before it the first part, after trimming. A single word
    // serves as both, and an empty name gives two empty parts.
    const std::pair<QString, std::pair<QString, QString>> names[] = {
        {QStringLiteral("Марко Петров Илиев"), {QStringLiteral("Марко Петров"), QStringLiteral("Илиев")}},
        {QStringLiteral("  Марко  "), {QStringLiteral("Марко"), QStringLiteral("Марко")}},
        {QStringLiteral(" Ана Анева "), {QStringLiteral("Ана"), QStringLiteral("Анева")}},
        {QString(), {QString(), QString()}},
    };
    for (const auto& [full, parts] : names) {
        EXPECT_EQ(statutory::tekst1(full), parts.first) << qPrintable(full);
        EXPECT_EQ(statutory::tekst2(full), parts.second) << qPrintable(full);
    }
    // The prefix is removed in Latin and in Cyrillic letters, which look the same but are
    // different characters.
    EXPECT_EQ(statutory::taxNumber(QStringLiteral("MK4030012345678")), QStringLiteral("4030012345678"));
    EXPECT_EQ(statutory::taxNumber(QStringLiteral("МК4030012345678")), QStringLiteral("4030012345678"));
    EXPECT_EQ(statutory::fillingDate(QDateTime(QDate(2025, 3, 12), QTime(9, 5, 7))), QStringLiteral("12/03/2025 09:05:07"));
    // A time of exactly midnight counts as no time, and only the date is written.
    EXPECT_EQ(statutory::fillingDate(QDateTime(QDate(2025, 3, 12), QTime(0, 0))), QStringLiteral("12/03/2025"));

    office::XmlDocument doc = statutory::newReturn();
    QDomElement root = doc.createRoot(QStringLiteral("r"));
    // The first name and number are the preparer's, the second the responsible person's. The empty
    // number still gives an empty element, and the one date fills both date elements.
    statutory::appendSignatories(root, {QStringLiteral("Марко Петров Илиев"), QStringLiteral("0101980450001"),
                                        QStringLiteral("Ана"), QString()},
                                 QDateTime(QDate(2025, 3, 12), QTime(0, 0)));
    QStringList seen;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        seen << e.tagName() + u'=' + e.text();
    EXPECT_EQ(seen, (QStringList{"sostavuvac_ime=Марко Петров", "sostavuvac_prezime=Илиев", "sostavuvac_edb=0101980450001",
                                 "popolnuvac_svojstvo=сметководител", "datumpopolnuvanje=12/03/2025", "odgovoren_ime=Ана",
                                 "odgovoren_prezime=Ана", "odgovoren_edb=", "odgovoren_svojstvo=управител",
                                 "datumpriem=12/03/2025", "pecat=!---elektronski potpisana---",
                                 "zabeleska=!--nema--"}));
}

} // namespace
