/*
 * Checks how Translation replaces form captions, report texts and messages with terms from two
 * tables, and how it records missing terms in collection mode. SetUp loads ten rows into trans1
 * and two into trans2, the numbers that later row counts start from. The session language is read
 * at each call through the fixture, so a test switches language by changing s.view.lng on a live
 * Translation. Forms are changed in place by izberi_jazik2, report texts go through the function
 * returned by izberi_jazik3, and messages go through Prevedi.
 */
#include "shell/translation.h"
#include "report/report.h"
#include "ui/dbgrid.h"
#include "ui/form.h"
#include "shell_testenv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::shell;

namespace {

// The rights of an operator collecting terms: the administrator right with
// the collection right.
data::Rights collector()
{
    data::Rights r;
    r.set(QStringLiteral("f00"), true);
    r.set(QStringLiteral("f_termini"), true);
    return r;
}

data::Connection& db() { return test::db(); }

// A small window as the form kit builds them: controls named as in the
// term tables.
class Tf_proba : public QWidget {
    Q_OBJECT
public:
    Tf_proba()
    {
        auto* lay = new QVBoxLayout(this);
        Label1 = new QLabel(QStringLiteral("Датум"), this);
        Label1->setObjectName(QStringLiteral("Label1"));
        Label2 = new QLabel(QStringLiteral("Од"), this);
        Label2->setObjectName(QStringLiteral("Label2"));
        Label3 = new QLabel(QStringLiteral("Непреведено"), this);
        Label3->setObjectName(QStringLiteral("Label3"));
        BitBtn1 = new QPushButton(QStringLiteral("Печати"), this);
        BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
        // The button's terms are filed under TBitBtn, and this property carries that class name.
        // The labels and the check box have no such property, though their terms are filed under
        // TLabel and TCheckBox.
        BitBtn1->setProperty("klasa", QStringLiteral("TBitBtn"));
        CheckBox1 = new QCheckBox(QStringLiteral("Од"), this);
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        PageControl1 = new QTabWidget(this);
        PageControl1->setObjectName(QStringLiteral("PageControl1"));
        TabSheet1 = new QWidget;
        TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
        // The caption belongs to the tab widget and not to the page, so a term for TabSheet1 has
        // to end up in tabText of PageControl1. addTab also takes ownership of the page, which was
        // created without a parent.
        PageControl1->addTab(TabSheet1, QStringLiteral("Општо"));
        DBGrid2 = new QTableView(this);
        DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
        model.setHorizontalHeaderLabels({QStringLiteral("Конто"), QStringLiteral("Опис"), QStringLiteral("Износ")});
        // A view does not own its model, so the model is a member here and goes with the window.
        DBGrid2->setModel(&model);
        // The casts give the list one element type; with mixed pointer types the loop would not
        // compile.
        for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                           static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(CheckBox1),
                           static_cast<QWidget*>(PageControl1), static_cast<QWidget*>(DBGrid2)})
            lay->addWidget(w);
    }
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* BitBtn1;
    QCheckBox* CheckBox1;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QTableView* DBGrid2;
    QStandardItemModel model;
};

// The key fc is built from class and control, for example TDBGrid#DBGrid2.Col2 for a grid column.
// A noch of 1 marks a term whose caption is to stay as it is.
void term(const QString& forma, const QString& klasa, const QString& controla, int lng, const QString& descr, int noch = 0)
{
    db().exec("insert into trans1(forma,klasa,controla,noch,lng,descr,fc) values(?,?,?,?,?,?,?)",
              {forma, klasa, controla, noch, lng, descr, klasa + '#' + controla});
}

int count(const QByteArray& where)
{
    return db().scalar(QString::fromUtf8("select count(*) from " + where)).toInt();
}

class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::wipeTables();
        term("Tf_proba", "TLabel", "Label1", 2, "Date");
        term("Tf_proba", "TBitBtn", "BitBtn1", 2, "Print");
        term("Tf_proba", "TTabSheet", "TabSheet1", 2, "General");
        term("Tf_proba", "TDBGrid", "DBGrid2.Col2", 2, "Amount");
        term("Tf_proba", "TDBGrid", "DBGrid2.Col0", 2, "Account", 1);   // kept as it is
        term("Tf_proba", "TCheckBox", "CheckBox1", 2, "");               // empty: kept
        term("Tf_proba", "TLabel", "Label1", 3, "Datum");
        term("frxRQgkniga", "TfrxMemoView", "Memo1", 2, "Journal");
        term("frxRQgkniga", "TfrxMemoView", "Memo2", 2, "never");
        term("frxRQgkniga", "TfrxMemoView", "frxTitle", 2, "never");
        // descr1 holds the message as the program writes it, descr2 its text in language 2 and
        // descr3 in language 3. The second row has an empty descr2 to test a missing translation.
        db().exec(QStringLiteral("insert into trans2(descr1,descr2,descr3) values('Внеси лозинка !','Enter a password !',"
                                 "'Lozinka !'),('Празно','','x')"));
        s.view.lng = 2;
    }
    test::SessionFixture s;
};

TEST_F(TranslationTest, FormCaptionsFollowTheTermsOfTheSessionLanguage)
{
    Translation t(db(), s.source());
    Tf_proba f;
    t.izberi_jazik2(&f);
    EXPECT_EQ(f.Label1->text(), "Date");
    EXPECT_EQ(f.BitBtn1->text(), "Print");
    EXPECT_EQ(f.PageControl1->tabText(0), "General");
    // Column numbers in the terms start at 0, so DBGrid2.Col2 is the third column, whose caption
    // was Износ.
    EXPECT_EQ(f.model.headerData(2, Qt::Horizontal).toString(), "Amount");
    EXPECT_EQ(f.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Конто"));   // noch = 1
    EXPECT_EQ(f.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Опис"));    // no term
    EXPECT_EQ(f.CheckBox1->text(), QStringLiteral("Од"));                                   // empty term
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Непреведено"));
    EXPECT_EQ(count("trans1"), 10);   // nothing collected outside collection mode

    // Once per language: a second pass reads nothing and changes nothing.
    f.Label1->setText(QStringLiteral("changed"));
    t.izberi_jazik2(&f);
    EXPECT_EQ(f.Label1->text(), "changed");
    // A new language makes the same form eligible for another pass.
    s.view.lng = 3;
    t.izberi_jazik2(&f);
    EXPECT_EQ(f.Label1->text(), "Datum");
    EXPECT_EQ(f.BitBtn1->text(), "Print");   // no term in language 3: the previous caption stays
}

TEST_F(TranslationTest, LanguageZeroTouchesNothingEvenWhenCollecting)
{
    s.view.lng = 0;
    Translation t(db(), s.source());
    t.setCollectionMode(collector());
    Tf_proba f;
    t.izberi_jazik2(&f);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Датум"));
    // In language 0 the returned function is empty and tests as false, so callers have to check it
    // before calling.
    EXPECT_FALSE(t.izberi_jazik3(QStringLiteral("frxRQgkniga")));
    EXPECT_EQ(t.Prevedi(QStringLiteral("Нешто ново")), QStringLiteral("Нешто ново"));
    EXPECT_EQ(count("trans1"), 10);
    EXPECT_EQ(count("trans2"), 2);
}

TEST_F(TranslationTest, ReportObjectsByNameSkippingExpressionsAndFrxNames)
{
    Translation t(db(), s.source());
    const auto tr = t.izberi_jazik3(QStringLiteral("frxRQgkniga"));
    // A fatal check, because the lines below call the function and an empty one cannot be called.
    ASSERT_TRUE(tr);
    EXPECT_EQ(tr("Memo1", QStringLiteral("Налог")), "Journal");
    // Memo2 and frxTitle both have the term "never" in the table. Getting the original text back
    // shows that a bracketed expression and a name starting with frx are passed over despite a
    // matching term.
    EXPECT_EQ(tr("Memo2", QStringLiteral("[Qgkniga.\"konto\"]")), QStringLiteral("[Qgkniga.\"konto\"]"));
    EXPECT_EQ(tr("frxTitle", QStringLiteral("Наслов")), QStringLiteral("Наслов"));
    EXPECT_EQ(tr("Memo9", QStringLiteral("Без превод")), QStringLiteral("Без превод"));
}

TEST_F(TranslationTest, MessagesFromTheLanguageColumnAndOnlyAboveLanguageOne)
{
    Translation t(db(), s.source());
    // The language picks the column: 2 reads descr2, and 3 further down reads descr3.
    EXPECT_EQ(t.Prevedi(QStringLiteral("Внеси лозинка !")), "Enter a password !");
    EXPECT_EQ(t.Prevedi(QStringLiteral("Празно")), QStringLiteral("Празно"));      // empty translation
    EXPECT_EQ(t.Prevedi(QStringLiteral("Непознато")), QStringLiteral("Непознато"));
    s.view.lng = 3;
    EXPECT_EQ(t.Prevedi(QStringLiteral("Внеси лозинка !")), "Lozinka !");
    s.view.lng = 7;   // a language without a column
    EXPECT_EQ(t.Prevedi(QStringLiteral("Внеси лозинка !")), QStringLiteral("Внеси лозинка !"));
    s.view.lng = 1;
    EXPECT_EQ(t.Prevedi(QStringLiteral("Внеси лозинка !")), QStringLiteral("Внеси лозинка !"));
    // The unknown message above was not added, because collection mode is off.
    EXPECT_EQ(count("trans2"), 2);
}

TEST_F(TranslationTest, CollectionModeRecordsTheMissingTerms)
{
    s.view.lng = 1;
    Translation t(db(), s.source());
    t.setCollectionMode(collector());
    Tf_proba f;
    // In language 1 the collected row stores the form's own caption as its text, so the checks
    // below look for the captions set in the constructor.
    t.izberi_jazik2(&f);
    // Language 1 has no terms yet. Label2 "Од" has two characters and is not
    // collected; a check box with the same caption is.
    EXPECT_EQ(count("trans1 where forma='Tf_proba' and lng=1 and fc='TLabel#Label2'"), 0);
    EXPECT_EQ(count("trans1 where forma='Tf_proba' and lng=1 and fc='TCheckBox#CheckBox1' and descr='Од'"), 1);
    EXPECT_EQ(count("trans1 where forma='Tf_proba' and lng=1 and fc='TLabel#Label3' and descr='Непреведено'"), 1);
    // A grid column is recorded under the grid's name with its number, and the class is added only
    // in fc.
    EXPECT_EQ(count("trans1 where forma='Tf_proba' and lng=1 and fc='TDBGrid#DBGrid2.Col1' and controla='DBGrid2.Col1'"), 1);
    EXPECT_EQ(count("trans1 where forma='Tf_proba' and lng=1 and fc='TBitBtn#BitBtn1'"), 1);

    const auto tr = t.izberi_jazik3(QStringLiteral("frxRQgkniga"));
    tr("Memo5", QStringLiteral("Вкупно"));
    tr("Memo6", QStringLiteral("Да"));
    tr("Memo7", QStringLiteral("[x]"));
    tr("Memo5", QStringLiteral("Вкупно"));   // recorded once
    // Of the four calls one row remains: Да is too short with two characters, [x] is an
    // expression, and the second Memo5 repeats the first.
    EXPECT_EQ(count("trans1 where forma='frxRQgkniga' and lng=1"), 1);

    // Messages are collected in a foreign language, with no translation yet.
    s.view.lng = 2;
    // The caller gets the original text back while the row is written. The repeated call and the
    // empty message add nothing, so trans2 grows from 2 rows to 3.
    EXPECT_EQ(t.Prevedi(QStringLiteral("Нова порака")), QStringLiteral("Нова порака"));
    t.Prevedi(QStringLiteral("Нова порака"));
    t.Prevedi(QString());
    EXPECT_EQ(count("trans2 where descr1='Нова порака' and descr2=''"), 1);
    EXPECT_EQ(count("trans2"), 3);

    // In a foreign language a collected form term has no text yet.
    Tf_proba g;
    // A fresh form in language 2. Label3 has no term there, so its row is written with an empty
    // text, unlike language 1, where the caption itself was stored.
    t.izberi_jazik2(&g);
    EXPECT_EQ(count("trans1 where forma='Tf_proba' and lng=2 and fc='TLabel#Label3' and descr=''"), 1);
}

TEST_F(TranslationTest, AReportLayoutIsTranslatedWhileItIsPrepared)
{
    report::Layout layout;
    layout.name = QStringLiteral("frxRQgkniga");
    layout.title = std::make_unique<report::Band>();
    layout.title->kind = report::Band::Kind::Title;
    layout.title->height = 20;
    // The three objects cover a text with a term, one without, and one whose frx name is passed
    // over. The texts are Cyrillic and need fromUtf8, while fromLatin1 is enough for the names.
    for (const auto& [name, text] : {std::pair{"Memo1", "Налог"}, std::pair{"Memo3", "Без превод"},
                                     std::pair{"frxTitle", "Наслов"}}) {
        report::ReportObject o;
        o.name = QString::fromLatin1(name);
        o.text = QString::fromUtf8(text);
        o.rect = QRectF(0, 0, 100, 5);
        layout.title->objects.push_back(o);
    }
    report::Report r(std::move(layout));
    Translation t(db(), s.source());
    // The layout was moved into the report, so its name is read back from there. The translator
    // has to be set before prepare(), which produces the page texts compared below.
    r.setTranslator(t.izberi_jazik3(r.layout().name));
    const auto prepared = r.prepare();
    ASSERT_EQ(prepared.pageCount(), 1);
    const QString page = prepared.pageText(0).join(QLatin1Char('|'));
    EXPECT_TRUE(page.contains(QStringLiteral("Journal"))) << qPrintable(page);
    EXPECT_FALSE(page.contains(QStringLiteral("Налог"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("Без превод"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("Наслов"))) << qPrintable(page);
}

// A form of the program's own kit with a ui::DBGrid, whose column titles belong to the grid and
// not to a Qt model as in Tf_proba.
class Tf_kit : public ui::Form {
    Q_OBJECT
public:
    Tf_kit()
    {
        DBGrid1 = create<ui::DBGrid>("DBGrid1");
        DBGrid1->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"));
        DBGrid1->addColumn(QStringLiteral("iznos"), QStringLiteral("Износ"));
    }
    ui::DBGrid* DBGrid1;
};

TEST_F(TranslationTest, KitHooksTranslateFormsGridColumnsAndDialogTexts)
{
    // The terms from SetUp belong to Tf_proba, so this form needs its own. Only Col1 gets one, and
    // Col0 must keep its title.
    term("Tf_kit", "TDBGrid", "DBGrid1.Col1", 2, "Amount");
    Translation t(db(), s.source());
    // Connects the kit to this Translation, so that f.translate() and Dialogs::tr below reach it
    // without being given it.
    t.installHooks();
    Tf_kit f;
    f.translate();
    EXPECT_EQ(f.DBGrid1->column(1).title, "Amount");
    EXPECT_EQ(f.DBGrid1->column(0).title, QStringLiteral("Конто"));
    EXPECT_EQ(ui::Dialogs::tr(QStringLiteral("Внеси лозинка !")), "Enter a password !");
    // The hooks are static and would outlast this test, while t and the session fixture end with
    // it. Clearing them keeps later tests from calling into a destroyed Translation.
    ui::Form::translator = nullptr;
    ui::Dialogs::translate = nullptr;
}

} // namespace

#include "shell_translation_test.moc"
