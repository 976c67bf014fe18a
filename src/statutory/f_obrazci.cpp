/*
 * Builds and runs the tax forms window, whose main tab handles the VAT return ДДВ-04. The
 * constructor creates the widgets and binds them to the data module's queries; FormActivate later
 * opens or refreshes those queries and FormClose closes them. Choosing a return fills the position
 * boxes, a position's number evaluates its formula row and stores the result, and test_ddv04
 * reddens boxes that disagree. The three lists under the positions are filled from the ledger or
 * the goods records, after which listsChanged reloads the return. Posting takes two steps that
 * share m_entry and m_entryReturn: Button10Click builds the preview, then Button12Click writes it.
 */
#include "statutory/f_obrazci.h"

#include "statutory/f_xml.h"

#include "statutory/ddv04book.h"
#include "statutory/ddv04lists.h"
#include "statutory/ddv04xml.h"
#include "statutory/printouts.h"
#include "statutory/profittaxxml.h"
#include "shell/tenant.h"

#include "core/settings.h"
#include "data/fields.h"
#include "office/desktop.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QApplication>

#include <algorithm>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QUrl>

#include <span>

namespace kovra::statutory {

// showF_obrazci does nothing while this is null, so the window has to be created and assigned here
// before it can be shown.
Tf_obrazci* f_obrazci = nullptr;

namespace {

// The light red of a position that disagrees with its pair.
const QColor MarkColour(0xFF, 0x82, 0x82);

// One line of the position grid, turned into widgets by addRows. The left code goes to columns 1
// and 2 and the right code to columns 3 and 4; a null code leaves its two columns empty. Captions
// are UTF-8.
struct PositionRow {
    const char* caption;
    const char* left;    // code of the base box
    const char* right;   // code of the VAT box, or none
};

// The order is the order on screen, and the constructor cuts the table by count: the first 13
// rows, ending with total 20, go under the heading for outgoing invoices and the rest under the
// one for incoming. A row inserted before total 20 needs that 13 raised in both places where it is
// used.
const PositionRow Positions[] = {
    {"Оданочив промет по општа даночна стапка", "01", "02"},
    {"Оданочив промет по повластена даночна стапка од 10%", "03", "04"},
    {"Оданочив промет по повластена стапка од 5%", "05", "06"},
    {"Извоз", "07", nullptr},
    {"Промет ослободен од данок со право на одбивка на претходен данок", "08", nullptr},
    {"Промет ослободен од данок без право на одбивка на претходен данок", "09", nullptr},
    {"Промет извршен спрема даночни обврзници кои немаат седиште во земјата, не е предмет одда", "10", nullptr},
    {"Промет во земјата (пренесување на даночна обврска член 32-a)", "11", nullptr},
    {"Примен промет од даночни обврзници општа даночна стапка (член 32 точка 4)", "12", "13"},
    {"Примен промет од даночни обврзници повлас. даночна стапка (член 32 точка 4)", "14", "15"},
    {"Примен промет во земјата за данок по општа даночна стапка (член 32-а) ", "16", "17"},
    {"Примен промет во земјата за данок по повласт. даночна стапка (член 32-а)", "18", "19"},
    {"Вкупен ДДВ (02+04+06+13+15+17+19)", nullptr, "20"},
    {"Влезен промет", "21", "22"},
    {"Влезен промет за кој данокот го пресметува примателот на прометот (член 32 точка 4) ", "23", "24"},
    {"Влезен промет за кој данокот го пресметува примателот на прометот (член 32-a)", "25", "26"},
    {"Увоз ", "27", "28"},
    {"Претходни даноци за одбивање (22+24+26+28)", nullptr, "29"},
    {"Останати даноци, претходни даноци и износи за одбивање", nullptr, "30"},
    {"Даночен долг / побарување", nullptr, "31"},
    {"Oтстапување на побарување", nullptr, "32"},
};

// The breakdown of position 30. The codes start with "p", so the boxes bind to the fields polep1
// to polep7 and the codes get plain labels instead of clickable ones.
const PositionRow Amounts30[] = {
    {"Даночни износи според член 55 став1 - неовластено истакнат ддв", nullptr, "p1"},
    {"Даночни износи според член 55 став 2 - одделно истакнат поголем данок од долгуваниот", nullptr, "p2"},
    {"Исправка на одбивка на претходни даноци според член 37", nullptr, "p3"},
    {"Даночни износи кои се побаруваат поради промена на стапка или договор", nullptr, "p4"},
    {"Даночни износи кои се побаруваат по издадени сертификати од НАТО", nullptr, "p5"},
    {"ДДВ во добра на залиха наменети за понатамошна продажба пред рег. за ддв", nullptr, "p6"},
    {"Друго", nullptr, "p7"},
};

// Sums and totals the operator cannot type into.
bool readOnlyField(const QString& field)
{
    // Built once and then reused. The names are dataset field names, compared exactly as box()
    // passes them.
    static const QStringList fields{"pole20", "pole29", "pole30", "pred_ddv", "ipdo", "ipdop", "ipdopd"};
    return fields.contains(field);
}

// The formula row a box selects when entered.
QString formulaOf(const QString& field)
{
    // The three ИПДО fields have no code of their own in their names, so they are sent to formula
    // row 22 by hand. Without this, the cut below would leave meaningless text such as "" for
    // "ipdo".
    if (field == u"ipdo" || field == u"ipdop" || field == u"ipdopd")
        return QStringLiteral("22");
    // The VAT of the stock before registration belongs to formula row 24.
    if (field == u"pred_ddv")
        return QStringLiteral("24");
    // The description of "Друго" explains position 30, so its box selects that row.
    if (field == u"drugo")
        return QStringLiteral("30");
    // Drops the four letters of "pole": "pole07" gives "07" and "polep3" gives "p3".
    return field.mid(4);
}

} // namespace

// Builds the widgets first and lays them out at the end. No query is opened here, so the bound
// boxes stay empty until FormActivate. The second data module arrives as a function, which is
// stored and called when its data is needed; dm5, shell and clients are kept by reference and must
// outlive the window.
Tf_obrazci::Tf_obrazci(Dm5Statutory& dm5, std::function<Dm7Statutory&()> dm7, shell::Dm1Shell& shell,
                       shell::Dm1Clients& clients, QWidget* parent)
    : ui::Form(parent), m_dm5(dm5), m_dm7(std::move(dm7)), m_shell(shell), m_clients(clients)
{
    setObjectName(QStringLiteral("f_obrazci"));
    setCaption(QStringLiteral("УЈП образци"));
    setKeyPreview(true);

    // Makes a named clickable label that acts as a button, with a hint and a click handler. The
    // handlers may refer to widgets created further down, because they reach them through this
    // when the click comes.
    auto command = [this](const char* name, const QString& shown, const QString& hint, std::function<void()> click) {
        return ui::asCommand(create<ui::ClickLabel>(name, shown), hint, std::move(click));
    };
    auto dbText = [this](const char* name, data::DataSource* src, const char* field) {
        auto* t = create<ui::DBText>(name);
        t->setDataSource(src);
        t->setDataField(QLatin1String(field));
        t->setWordWrap(true);
        return t;
    };

    DBText49 = dbText("DBText49", &shell.DQcomp, "godina");
    DBText48 = dbText("DBText48", &shell.DQcomp, "cl_ime");
    PageControl1 = create<QTabWidget>("PageControl1");
    StatusBar1 = create<QStatusBar>("StatusBar1");
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // With the single shot below, a burst of startTimer1 calls ends in one recalculation 200 ms
    // after the first of them.
    Timer1->setInterval(200);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guard([this] { Timer1Timer(); }); });

    // ---- "ДДВ-04": the returns and the formula rows on the left
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm5.DQddv04A);
    // Returns are changed through the position boxes; the grid serves for choosing one and for
    // deleting it.
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumns({{"no", "#", 28},
                         {"data1", "од", 70, true, "dd-MM-yy"},
                         {"data2", "до", 70, true, "dd-MM-yy"},
                         {"pole20", "230", 70, true, "#,##0"},
                         {"pole29", "130", 70, true, "#,##0"},
                         {"pole31", "230-130", 72, true, "#,##0"},
                         {"zapovrat", "пвр", 30},
                         {"nalog", "Налог", 70}});
    DBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The preview belongs to the return it was built for. A click in the list hides it and blocks
    // "Спроведи", so the operator has to build a new preview before posting.
    DBGrid1->onCellClick = [this](int) {
        DBGrid22->hide();
        Button12->setEnabled(false);
    };
    // The modifiers are compared exactly, so Ctrl+Shift+Delete is not taken as a delete. False
    // reports the key as not handled here.
    DBGrid1->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_Delete || e->modifiers() != Qt::ControlModifier)
            return false;
        DBGrid1Delete();
        return true;
    };
    Button1 = create<QPushButton>("Button1", QStringLiteral("Нова пријава"));
    // Its state is handed to the recalculation of the whole return, to the value of a single
    // position and to the posting preview, so the three work from the same choice of date.
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Дата налог"));
    CheckBox2->setToolTip(QStringLiteral("Внимавајте, избор меѓу дата од Налог и дата од од Документ !"));
    Image6 = command("Image6", QStringLiteral("Рекалкулирај"), QStringLiteral("Рекалкулирај ги сите кодови"),
                     [this] { Image6Click(); });
    Image10 = command("Image10", QStringLiteral("Документи"), QStringLiteral("Поврзани документи со оваа пријава"),
                      [this] { Image10Click(); });
    Image1 = command("Image1", QStringLiteral("УЈП ДДВ-04"), QStringLiteral("Образецот ДДВ-04 на страницата на УЈП"),
                     [this] { Image1Click(); });
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm5.DQddv04B);
    DBGrid2->addColumns({{"kod", "Код", 36, true},
                         {"formula", "Формула", 170},
                         {"konto_dolguva", "Конт. долг", 70},
                         {"konto_pobaruva", "Конт. поб", 70}});
    // The two reference formulas are shown below the grid. A click on Ф1 or Ф2 copies the matching
    // one into the working formula of the current row and evaluates it at once.
    Label8 = command("Label8", QStringLiteral("Ф1"), QStringLiteral("Препорачана формула 1"), [this] { Label8Click(); });
    Label9 = command("Label9", QStringLiteral("Ф2"), QStringLiteral("Препорачана формула 2"), [this] { Label9Click(); });
    Label3 = command("Label3", QStringLiteral("ДДВ"), QStringLiteral("Провери ги износите на ДДВ"), [this] { test_ddv04(); });
    DBTextFormula2 = dbText("DBTextFormula2", &dm5.DQddv04B, "formula2");
    DBTextFormula3 = dbText("DBTextFormula3", &dm5.DQddv04B, "formula3");
    DBTextOpis = dbText("DBTextOpis", &dm5.DQddv04B, "opis");

    // ---- the positions
    auto box = [this, &dm5](const QString& field) {
        // The field name is part of the object name, so the box of pole07 is found as
        // DBEdit_pole07.
        auto* e = create<ui::DBEdit>(qPrintable(QStringLiteral("DBEdit_") + field));
        e->setDataSource(&dm5.DQddv04A);
        e->setDataField(field);
        e->setAlignment(Qt::AlignRight);
        ui::fitText(e, QStringLiteral("999.999.999"));
        const bool locked = readOnlyField(field);
        e->setReadOnly(locked);
        // Entering a box brings its formula row into view, and leaving it saves the return. Totals
        // 20 and 29 have neither, so tabbing through them does not move the formula grid or post
        // the row.
        if (field != u"pole20" && field != u"pole29") {
            e->onEnter = [this, field] { selectFormula(formulaOf(field)); };
            e->onExit = [this] { ddv04A_snimi(); };
        }
        // test_ddv04 walks this map to colour the boxes, so a box missing from it would not show a
        // failed check.
        boxes.insert(field, e);
        return e;
    };
    auto number = [this, command](const QString& kod) -> QWidget* {
        // A code such as "p3" is no number and gives 0, which is why the next line tests the
        // letter as well. "08" is read as decimal and gives 8.
        const int n = kod.toInt();
        // Totals and the breakdown of position 30 are not evaluated from a formula by a click, so
        // they get a plain label. Other codes become a command that runs Parsiraj.
        if (n == 20 || n == 29 || n == 30 || n == 31 || n == 32 || kod.startsWith(u'p'))
            return new QLabel(kod);
        auto* l = command(qPrintable(QStringLiteral("LabelKod") + kod), kod, QStringLiteral("Пресметај ја позицијата %1").arg(kod),
                          [this, kod] { Parsiraj(kod); });
        numbers.insert(kod, l);
        return l;
    };
    // The three sum labels replace the plain number in the grid, so they have to exist before
    // addRows runs. A click puts the return into edit and posts it, even when nothing was typed.
    Label68 = command("Label68", QStringLiteral("20=2+4+6+13+15+17+19"), {}, [this] { ddv04A_snimi(); });
    Label96 = command("Label96", QStringLiteral("29=22+24+26+28"), {}, [this] { ddv04A_snimi(); });
    Label97 = command("Label97", QStringLiteral("30=p1+p2+..+p7"), {}, [this] { ddv04A_snimi(); });
    // Has no parent yet; ScrollBox1 takes ownership in setWidget, and the layout gives the widgets
    // added to it this parent.
    auto* positions = new QWidget;
    auto* grid = new QGridLayout(positions);
    grid->setVerticalSpacing(2);
    int row = 0;
    // Headings span the five columns. They share the row counter with addRows and the lists below,
    // so the order of the calls is the order on screen.
    auto heading = [&](QWidget* w) { grid->addWidget(w, row++, 0, 1, 5); };
    // The click scrolls to the top and selects formula row 01. ScrollBox1 is created later in this
    // constructor, which is fine because the handler runs on a click.
    Label77 = command("Label77", QStringLiteral("1. Излезни факт."), {}, [this] {
        ScrollBox1->verticalScrollBar()->setValue(0);
        selectFormula(QStringLiteral("01"));
    });
    heading(Label77);
    auto addRows = [&](const auto& rows) {
        for (const PositionRow& p : rows) {
            auto* caption = new QLabel(QString::fromUtf8(p.caption));
            caption->setWordWrap(true);
            grid->addWidget(caption, row, 0);
            if (p.left) {
                grid->addWidget(number(QLatin1String(p.left)), row, 1);
                grid->addWidget(box(QStringLiteral("pole") + QLatin1String(p.left)), row, 2);
            }
            if (p.right) {
                const QString right = QLatin1String(p.right);
                // The three totals use the sum labels made above; other right-hand codes go
                // through number(). Position 31, for example, gets a plain label there.
                QWidget* label = right == u"20" ? Label68 : right == u"29" ? Label96 : right == u"30" ? Label97 : number(right);
                grid->addWidget(label, row, 3);
                grid->addWidget(box(QStringLiteral("pole") + right), row, 4);
            }
            ++row;
        }
    };
    // The 13 rows from 01/02 to total 20. The subspan(13) below has to start at the same place, or
    // a row would be repeated or lost.
    addRows(std::span<const PositionRow>(Positions, 13));
    Label80 = command("Label80", QStringLiteral("2. Влезни факт."), {}, [this] {
        // A fixed scroll offset for the heading of the incoming invoices. It does not follow the
        // layout, so it has to be adjusted when the rows above change height.
        ScrollBox1->verticalScrollBar()->setValue(586);
        selectFormula(QStringLiteral("21"));
    });
    heading(Label80);
    addRows(std::span<const PositionRow>(Positions).subspan(13));
    heading(new QLabel(QStringLiteral("Основ за искажување на податок во поле 30 од ДДВ пријавата")));
    addRows(Amounts30);
    grid->addWidget(new QLabel(QStringLiteral("Опис на Друго")), row, 0);
    grid->addWidget(box(QStringLiteral("drugo")), row++, 3, 1, 2);
    DBCheckBox1 = create<ui::DBCheckBox>("DBCheckBox1", QStringLiteral("Барам поврат (пвр)"));
    DBCheckBox2 = create<ui::DBCheckBox>("DBCheckBox2", QStringLiteral("Oтстапување на побарување"));
    for (auto [check, field] : {std::pair{DBCheckBox1, "zapovrat"}, {DBCheckBox2, "otstapuvanje"}}) {
        check->setDataSource(&dm5.DQddv04A);
        check->setDataField(QLatin1String(field));
        ui::onExit(check, [this] { ddv04A_snimi(); });
        connect(check, &QCheckBox::clicked, this, [this, c = check] {
            // A click that has put the row into edit moves the focus on, which triggers the exit
            // handler above and saves the tick at once. Without it the change would wait until the
            // operator left the check box.
            if (m_dm5.Qddv04A.state() != data::DatasetState::Browse)
                c->nextInFocusChain()->setFocus();
        });
        grid->addWidget(check, row++, 0, 1, 5);
    }
    heading(new QLabel(QStringLiteral("Залиха пред регистрација (PRED), ИПДО и ИПДО/П")));
    DBEdit38 = create<ui::DBEdit>("DBEdit38");
    DBEdit38->setDataSource(&dm5.DQddv04A);
    DBEdit38->setDataField(QStringLiteral("pred_sostojba2"));
    // Once the return carries a voucher number, leaving the stock date saves nothing; the other
    // position boxes have no such condition.
    DBEdit38->onExit = [this] {
        if (data::text(m_dm5.Qddv04A, "nalog").isEmpty())
            ddv04A_snimi();
    };
    grid->addWidget(new QLabel(QStringLiteral("Со состојба на ден")), row, 0);
    grid->addWidget(DBEdit38, row++, 4);
    for (auto [caption, field] : {std::pair{"Вкупен износ на ДДВ (PRED)", "pred_ddv"}, {"Вкупно ИПДО", "ipdo"},
                                  {"Вкупно ИПДО/П", "ipdop"}, {"ДДВ ИПДО/П", "ipdopd"}}) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
        grid->addWidget(box(QLatin1String(field)), row++, 4);
    }
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    // The three grids show the lists of the return: t1 the stock before registration, t2 ИПДО and
    // t3 ИПДО/П.
    DBGrid3->setDataSource(&dm5.DQddv04t1);
    DBGrid3->addColumns({{"edb", "ЕДБ", 100},
                         {"naziv", "Име на испорачател на добрата", 220},
                         {"iznosfak", "Изн. факт.", 80, false, "#,##0"},
                         {"iznosddv", "Износ ДДВ", 80, false, "#,##0"},
                         {"datafakt", "Дата", 70}});
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&dm5.DQddv04t2);
    DBGrid4->addColumns({{"edb", "ЕДБ", 100},
                         {"naziv", "Назив и адреса", 220},
                         {"faktura", "Фактура", 80},
                         {"datafakt", "Дата", 70},
                         {"iznosfak", "Изн. факт.", 80, false, "#,##0"}});
    DBGrid15 = create<ui::DBGrid>("DBGrid15");
    DBGrid15->setDataSource(&dm5.DQddv04t3);
    DBGrid15->addColumns({{"edb", "ЕДБ", 100},
                          {"naziv", "Назив и адреса", 220},
                          {"faktura", "Фактура", 80},
                          {"datafakt", "Дата", 70},
                          {"iznosfak", "Изн. факт.", 80, false, "#,##0"},
                          {"iznosddv", "Прес. ДДВ", 80, false, "#,##0"}});
    // Rows of IPDOP whose VAT is not 18 % of the amount within 10 denars.
    DBGrid15->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        const data::Field* f = DBGrid15->columnField(col);
        // The mark is limited to the two amount cells. Both are tested with the same pair of
        // values, so they are coloured together.
        if (!f || (f->name() != u"iznosfak" && f->name() != u"iznosddv"))
            return;
        if (ddvIpdopRowMarked(DBGrid15->valueAt(row, QStringLiteral("iznosfak")).toLongLong(),
                              DBGrid15->valueAt(row, QStringLiteral("iznosddv")).toLongLong()))
            style.background = QColor(255, 130, 130);
    };
    const QString accountHint = QStringLiteral("Промена на конто за ч.32");
    // The four account captions stay empty here, because they contain the tenant's accounts;
    // FormActivate fills them in each time.
    Label161 = command("Label161", {}, {}, [this] { Label161Click(); });
    Label164 = command("Label164", {}, {}, [this] { Label164Click(); });
    // Edit4 stands for konto1 and Edit5 for konto2. accountBoxExit decides by the box which
    // account was typed, so this pairing must stay the same in both places.
    Label162 = command("Label162", {}, accountHint, [this] { editAccount(Edit4, "konto1"); });
    Label163 = command("Label163", {}, accountHint, [this] { editAccount(Edit5, "konto2"); });
    Label153 = command("Label153", QStringLiteral("Од материјално, испратници по чл. 32"), {}, [this] { goodsFill(true); });
    Label159 = command("Label159", QStringLiteral("Од материјално, приемници по чл. 32"), {}, [this] { goodsFill(false); });
    Label44 = command("Label44", QStringLiteral("Бриши листа !"), {}, [this] { deleteList(m_dm5.Qddv04t1); });
    Label152 = command("Label152", QStringLiteral("Бриши листа !"), {}, [this] { deleteList(m_dm5.Qddv04t2); });
    Label158 = command("Label158", QStringLiteral("Бриши листа !"), {}, [this] { deleteList(m_dm5.Qddv04t3); });
    Edit4 = create<QLineEdit>("Edit4");
    Edit5 = create<QLineEdit>("Edit5");
    for (QLineEdit* edit : {Edit4, Edit5}) {
        // The account boxes appear when editAccount shows them and are hidden again after a
        // successful save.
        edit->hide();
        edit->setMaximumWidth(90);
        ui::onExit(edit, [this, edit] { accountBoxExit(edit); });
    }
    // One entry for each list: its title, its grid and the commands on the line above it. PRED has
    // neither a source to fill from nor an account, so those entries are null and are skipped.
    const struct {
        const char* title;
        ui::DBGrid* grid;
        QWidget* goods;
        QWidget* fill;
        QWidget* account;
        QWidget* edit;
        QWidget* erase;
    } listRows[] = {{"PRED", DBGrid3, nullptr, nullptr, nullptr, nullptr, Label44},
                    {"ДДВ-ИПДО", DBGrid4, Label153, Label164, Label163, Edit5, Label152},
                    {"ДДВ-ИПДО/П", DBGrid15, Label159, Label161, Label162, Edit4, Label158}};
    for (const auto& l : listRows) {
        ui::DBGrid* g = l.grid;
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(QString::fromUtf8(l.title)));
        for (QWidget* w : {l.goods, l.fill, l.account, l.edit, l.erase})
            if (w)
                line->addWidget(w);
        line->addStretch();
        grid->addLayout(line, row++, 0, 1, 5);
        g->setMinimumHeight(110);
        grid->addWidget(g, row++, 0, 1, 5);
    }
    // Like the other headings, a fixed scroll offset, here to the part that creates the XML; it
    // needs adjusting when the content above grows or shrinks.
    Label91 = command("Label91", QStringLiteral("3. Креирај XML"), {}, [this] { ScrollBox1->verticalScrollBar()->setValue(2100); });
    heading(Label91);
    DBEdit44 = create<ui::DBEdit>("DBEdit44");
    DBEdit45 = create<ui::DBEdit>("DBEdit45");
    DBEdit46 = create<ui::DBEdit>("DBEdit46");
    DBEdit47 = create<ui::DBEdit>("DBEdit47");
    // The caption doubles as a command: a click runs webShopStockFile when that function has been
    // set, and otherwise does nothing.
    Label36 = command("Label36", QStringLiteral("ЕМБГ"), {}, [this] {
        if (webShopStockFile)
            webShopStockFile();
    });
    // Clears the style sheet of this label itself, so it takes its look from its surroundings like
    // the plain captions beside it.
    Label36->setStyleSheet(QString());
    // These four boxes edit the client's row, not the return, so a change here applies to each
    // return printed or exported for that client. The null caption picks Label36 as the caption of
    // embg1.
    for (auto [edit, field, caption] : {std::tuple{DBEdit44, "kontakt", "Изготвил"}, {DBEdit45, "embg1", nullptr},
                                        {DBEdit46, "upravitel", "Одговорно лице"}, {DBEdit47, "embg2", "ЕМБГ "}}) {
        edit->setDataSource(&clients.DQclients);
        edit->setDataField(QLatin1String(field));
        ui::onExit(edit, [this] {
            data::Query& c = m_clients.Qclients;
            // Leaving a box posts the client's row; without a row, or when the edit is refused,
            // nothing is saved.
            if (c.isActive() && !c.isEmpty() && data::startEdit(c))
                c.post();
        });
        grid->addWidget(caption ? new QLabel(QString::fromUtf8(caption)) : static_cast<QWidget*>(Label36), row, 3);
        grid->addWidget(edit, row++, 4);
    }
    // The voucher number of the return. It can be typed by hand, and DBEdit38 reads it to decide
    // whether it may save.
    DBEdit61 = create<ui::DBEdit>("DBEdit61");
    DBEdit61->setDataSource(&dm5.DQddv04A);
    DBEdit61->setDataField(QStringLiteral("nalog"));
    DBEdit61->onExit = [this] { ddv04A_snimi(); };
    grid->addWidget(new QLabel(QStringLiteral("Налог")), row, 3);
    grid->addWidget(DBEdit61, row++, 4);
    Image2 = command("Image2", QStringLiteral("XML"), QStringLiteral("Креирање на XML фајл"), [this] { Kreiraj_DDV_04(); });
    Label134 = command("Label134", QStringLiteral("Export 2 Excel"), {}, [this] { Label134Click(); });
    Button16 = create<QPushButton>("Button16", QStringLiteral("Печати ДП"));
    connect(Button16, &QPushButton::clicked, this, [this] {
        ui::guard([this] { printDdv04(m_dm5.Qddv04A, m_clients.Qclients); });
    });
    Button10 = create<QPushButton>("Button10", QStringLiteral("Контирај"));
    Button12 = create<QPushButton>("Button12", QStringLiteral("Спроведи"));
    // Stays disabled until Button10Click has built an entry that may be posted.
    Button12->setEnabled(false);
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
    connect(Button12, &QPushButton::clicked, this, [this] { Button12Click(); });
    Label132 = create<QLabel>("Label132");
    Label113 = command("Label113", QStringLiteral("ПП50"), QStringLiteral("Печати образец ПП50"), [this] { pp50(1); });
    Label114 = command("Label114", QStringLiteral("@"), QStringLiteral("ПП50 на меил"), [this] { pp50(2); });
    auto* postingLine = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Image2, Label134, Button16, Button10, Button12, Label132, Label113,
                                                      Label114})
        postingLine->addWidget(w);
    postingLine->addStretch();
    grid->addLayout(postingLine, row++, 0, 1, 5);
    // Gets no data source here; the showEntry function receives the preview rows. The grid stays
    // hidden until a preview is built, and a click on its title hides it again.
    DBGrid22 = create<ui::DBGrid>("DBGrid22");
    DBGrid22->addColumns({{"nalog", "Налог", 70},
                          {"data", "Дата", 70},
                          {"konto", "Конто", 60},
                          {"opis", "Опис", 160},
                          {"dolguva", "Долгува", 90, false, "#,##0"},
                          {"pobaruva", "Побарува", 90, false, "#,##0"}});
    DBGrid22->setFixedHeight(213);
    DBGrid22->hide();
    DBGrid22->onTitleClick = [this](int) { DBGrid22->hide(); };
    grid->addWidget(DBGrid22, row++, 0, 1, 5);
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setMinimumHeight(90);
    grid->addWidget(Memo1, row++, 0, 1, 5);
    // The caption column takes the spare width, so the number boxes keep their size when the
    // window grows.
    grid->setColumnStretch(0, 1);
    // Created last because it takes the finished positions widget; the handlers above that use it
    // run later.
    ScrollBox1 = create<QScrollArea>("ScrollBox1");
    ScrollBox1->setWidget(positions);
    ScrollBox1->setWidgetResizable(true);

    // ---- layout
    ui::Box form = ui::Box::vertical(this);
    form.row().add(DBText49).spacing(12).add(DBText48, 1);
    form.add(PageControl1, 1);
    form.add(StatusBar1);

    auto* page0 = new QWidget;
    page0->setObjectName(QStringLiteral("TabSheet1"));
    ui::Box p0 = ui::Box::page(PageControl1, page0, QStringLiteral("ДДВ-04"), Qt::Horizontal);
    ui::Box left = p0.column();
    left.row().add(Button1).add(Image6).add(Image10).add(Image1).stretch();
    left.add(DBGrid1, 2);
    left.row().add(CheckBox2).stretch().add(Label3).spacing(8).add(Label8).spacing(8).add(Label9);
    left.add(DBGrid2, 3);
    ui::Fields f = left.fields();
    f.add(QStringLiteral("Позиција"), DBTextOpis);
    f.add(QStringLiteral("Ф1"), DBTextFormula2);
    f.add(QStringLiteral("Ф2"), DBTextFormula3);
    auto* help = new QLabel(QStringLiteral("2300p+2301p 1300d+1301d\n1300D fixno konto 1301D/0.05\n2300p/0.18 2301p/0.05\n"
                                           "+-*/( ) 18.0 5,0\nМожат да се користат основните операции, бројките мора да "
                                           "се внесат со точка за да се разликуваат од конта"));
    help->setWordWrap(true);
    left.add(help);
    DBGrid1->setMinimumWidth(420);
    DBGrid1->setMaximumWidth(520);
    DBGrid2->setMaximumWidth(520);
    p0.add(ScrollBox1, 1);

    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet2"));
    ui::Box p1 = ui::Box::page(PageControl1, page1, QStringLiteral("Е-ПДД"));
    LabelTrezor = create<QLabel>("LabelTrezor", QStringLiteral("Трезор"));
    p1.add(LabelTrezor);
    p1.stretch();
    // Empty pages added after ДДВ-04 and Е-ПДД. Their order fixes the tab indexes: КИПО is 2 and
    // Камати is 6, the number PageControl1Change tests for.
    const std::pair<const char*, const char*> pages[] = {{"TabSheetKipo", "КИПО"}, {"TabSheet3", "МДБ"},
                                                         {"TabSheet4", "Останати"}, {"TabSheet5", "Power Bi"},
                                                         {"TabSheet6", "Камати"}};
    for (auto [name, caption] : pages) {
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(name));
        ui::Box::page(PageControl1, page, QString::fromUtf8(caption)).stretch();
    }
    // Connected after the pages are added, because QTabWidget reports a change of page when its
    // first tab goes in.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { ui::guard([this, i] { PageControl1Change(i); }); });
    ui::onClick(Button1, [this] { Button1Click(); });
    buildMdbTab();
    buildKipoTab();

    // The data module calls back into this window for status texts and after a change of the
    // return. Both functions hold this, so the destructor has to clear them.
    dm5.status = [this](const QString& t) { status(t); };
    dm5.returnChanged = [this] { test_ddv04(); };
    resize(1300, 760);
}

Tf_obrazci::~Tf_obrazci()
{
    // The data module lives on after the window. A callback left in place would call into a
    // destroyed object.
    m_dm5.status = nullptr;
    m_dm5.returnChanged = nullptr;
}

void Tf_obrazci::status(const QString& text)
{
    StatusBar1->showMessage(text);
}

// An account of the tenant's row, or `fallback` while the row has none
// (empty or "0").
QString Tf_obrazci::tenantAccount(const char* field, const QString& fallback) const
{
    // The tenant's row may be closed or empty; the account then counts as missing and the fallback
    // is used.
    const data::Query& knig = m_shell.Qknig;
    const QString k = knig.isActive() && !knig.isEmpty() ? data::text(knig, field) : QString();
    // A comparison of text, not of numbers: "" and "0" fail it and give the fallback, while "1306"
    // sorts after "0" and is taken.
    return k > QStringLiteral("0") ? k : fallback;
}

// The captions and the fill from the ledger both ask here, so the account shown is the account
// used.
QString Tf_obrazci::inputVatAccount() const { return tenantAccount("konto1", QStringLiteral("1306")); }

QString Tf_obrazci::salesAccount() const { return tenantAccount("konto2", QStringLiteral("7408")); }

// Can run again while the queries are open, so each is refreshed or opened as needed. The formula
// rows are completed before their query is read, the accounts are put into the captions, and the
// checks come after the data is there.
void Tf_obrazci::FormActivate()
{
    // Stays true from activation until FormClose.
    vogrid8 = true;
    for (data::Query* q : {&m_dm5.Qobrazci0, &m_dm5.Qobrazci1})
        q->isActive() ? q->refresh() : q->open();
    // The tenant's formula rows are completed from the central ones (an
    // operator who may only look leaves them as they are).
    const data::Session s = m_dm5.session();
    // Done before Qddv04B is opened or refreshed below, so that rows added here appear in the
    // formula grid at once.
    if (data::mayWrite(s, data::Right("f01"), data::WriteScope::Any))
        m_dm5.returns().completeFormulaRows(s.knig);
    if (m_dm5.Qddv04A.isActive()) {
        m_dm5.Qddv04A.refresh();
    } else {
        // The first opening moves to the last return; a later activation refreshes without sending
        // the operator there again.
        m_dm5.Qddv04A.open();
        m_dm5.Qddv04A.last();
    }
    for (data::Query* q : {&m_dm5.Qddv04B, &m_dm5.Qddv04t1, &m_dm5.Qddv04t2, &m_dm5.Qddv04t3})
        q->isActive() ? q->refresh() : q->open();
    m_dm5.reopenLists();
    ScrollBox1->verticalScrollBar()->setValue(0);
    m_dm5.Qddv04B.first();
    translate();
    // The label stays hidden when no function was set to decide about it.
    LabelTrezor->setVisible(treasuryVisible && treasuryVisible());
    Label161->setText(QStringLiteral("Од финансии 2200+") + inputVatAccount());
    Label162->setText(inputVatAccount() + QStringLiteral("_?"));
    Label164->setText(QStringLiteral("Од финансии 1200+") + salesAccount());
    Label163->setText(salesAccount() + QStringLiteral("_?"));
    m_dm7().fillInterestKinds();
    // Runs after the return is loaded; earlier it would have tested zeros and cleared the marks.
    test_ddv04();
    if (epddActivate)
        epddActivate();
}

// Undoes FormActivate. With Qddv04A closed, currentReturnId gives 0, so handlers that test it do
// nothing until the next activation.
void Tf_obrazci::FormClose()
{
    vogrid8 = false;
    if (epddClose)
        epddClose();
    for (data::Query* q : {&m_dm5.Qddv04B, &m_dm5.Qddv04A, &m_dm5.Qobrazci1, &m_dm5.Qobrazci0, &m_dm5.Qddv04t1,
                           &m_dm5.Qddv04t2, &m_dm5.Qddv04t3})
        q->close();
    closeMdb();
    m_dm7().closeInterest();
}

void Tf_obrazci::PageControl1Change(int index)
{
    // Index 6 is the seventh tab, Камати. Its lists are loaded when the tab is opened, not with
    // the window; inserting a tab before it means changing this number.
    if (index == 6 && openInterestLists)
        openInterestLists();
}

void Tf_obrazci::startTimer1()
{
    // A running timer is left alone, not restarted, so continuous calls cannot postpone the
    // recalculation for ever.
    if (!Timer1->isActive())
        Timer1->start();
}

void Tf_obrazci::Timer1Timer()
{
    Timer1->stop();
    if (recalculateAdvances)
        recalculateAdvances();
}

// The id of the return under the cursor, or 0 when there is none. Callers treat 0 as "nothing to
// do".
int Tf_obrazci::currentReturnId() const
{
    const data::Query& a = m_dm5.Qddv04A;
    return a.isActive() && !a.isEmpty() ? data::number(a, "idobrazcik0") : 0;
}

void Tf_obrazci::Button1Click()
{
    // The new return is identified by its number in the list; the refresh brings it in and the
    // locate makes it the current one.
    const int no = m_dm5.returns().newReturn(m_dm5.session(), today());
    m_dm5.Qddv04A.refresh();
    m_dm5.Qddv04A.locate(QStringLiteral("no"), no);
}

void Tf_obrazci::DBGrid1Delete()
{
    // Asks first, then deletes through the lists object so that the rows of the return go with it.
    // A voucher stops the test before the delete is tried, and a delete that is refused shows the
    // same message.
    data::Query& a = m_dm5.Qddv04A;
    if (!a.isActive() || a.isEmpty() || !ui::dialogs().confirm(QStringLiteral("Да се избрише записот?")))
        return;
    // A return with a voucher number stays; the others go with their lists.
    if (m_dm5.dali_ddv04() || !lists().deleteReturn(currentReturnId())) {
        status(QStringLiteral("Постои книговодствен налог"));
        return;
    }
    a.refresh();
    // The lists still show the rows of the deleted return, so they are loaded for the one that is
    // now current.
    m_dm5.reopenLists();
}

// A light helper made for each call. The write rule is passed as a function, so it is asked for
// when the helper needs it and reflects the session of that moment.
Ddv04Lists Tf_obrazci::lists() const
{
    return Ddv04Lists(m_dm5.Qddv04A.connection(), [this] { return m_dm5.writeRule(); });
}

void Tf_obrazci::listsChanged()
{
    // The id is taken before the refresh, which may move the cursor; the locate then returns to
    // the same return. The return itself is reloaded too, since its amounts may depend on the
    // lists.
    const int id = currentReturnId();
    m_dm5.Qddv04A.refresh();
    m_dm5.Qddv04A.locate(QStringLiteral("idobrazcik0"), id);
    for (data::Query* list : {&m_dm5.Qddv04t1, &m_dm5.Qddv04t2, &m_dm5.Qddv04t3})
        if (list->isActive())
            list->refresh();
}

void Tf_obrazci::Label161Click()
{
    // Without a return there is nothing to attach the rows to.
    if (currentReturnId() == 0)
        return;
    status(QStringLiteral("Од финансии 2200+") + inputVatAccount() + QStringLiteral(" ..."));
    // Lets the status text be painted before the long fill blocks the window. Mouse and keyboard
    // input is held back, so a second click cannot start another fill in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    lists().fillReceivedFromLedger(currentReturnId(), inputVatAccount());
    status(QString());
    listsChanged();
}

// The counterpart of Label161Click for the ИПДО list: it takes the sales account instead of the
// input VAT account and follows the same steps.
void Tf_obrazci::Label164Click()
{
    if (currentReturnId() == 0)
        return;
    status(QStringLiteral("Од финансии 1200+") + salesAccount() + QStringLiteral(" ..."));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    lists().fillMadeFromLedger(currentReturnId(), salesAccount());
    status(QString());
    listsChanged();
}

// True takes the issued goods documents into ИПДО, false the received ones into ИПДО/П. The
// function that reads them is optional; without it the command does nothing.
void Tf_obrazci::goodsFill(bool issued)
{
    const data::Query& a = m_dm5.Qddv04A;
    if (currentReturnId() == 0 || !goodsInvoices)
        return;
    // The goods documents are asked for from the first to the last day of the return's period.
    const QDate d1 = data::F(a, "data1")->asDate();
    const QDate d2 = data::F(a, "data2")->asDate();
    const auto rows = goodsInvoices(issued, m_dm5.session().kcg(), d1, d2);
    lists().append(currentReturnId(), QLatin1String(issued ? ListIpdo : ListIpdop), rows);
    listsChanged();
}

void Tf_obrazci::deleteList(data::Query& list)
{
    if (!list.isActive())
        return;
    list.first();
    // A posted return's PRED row refuses its delete (with the status text):
    // the list then stays as it is.
    while (!list.isEmpty()) {
        // The loop keeps removing the current row. An unchanged count means the delete was
        // refused; without the break the loop would try the same row without end.
        const int before = list.recordCount();
        list.remove();
        if (list.recordCount() == before)
            break;
    }
}

void Tf_obrazci::editAccount(QLineEdit* edit, const char* field)
{
    const data::Query& knig = m_shell.Qknig;
    // The box opens with the account from the tenant's row, not the fallback, so an empty box
    // tells the operator that none has been set.
    edit->setText(knig.isActive() && !knig.isEmpty() ? data::text(knig, field) : QString());
    edit->show();
    edit->setFocus();
}

void Tf_obrazci::accountBoxExit(QLineEdit* edit)
{
    // An exit reported while the box is already hidden must not save the account a second time.
    if (edit->isHidden())
        return;
    // The other account as the tenant row in memory holds it; the captions
    // and fills keep the old account until the program starts again.
    const data::Query& knig = m_shell.Qknig;
    const auto held = [&knig](const char* field) {
        return knig.isActive() && !knig.isEmpty() ? data::text(knig, field) : QString();
    };
    const QString typed = edit->text().trimmed();
    // Both accounts are written in one call, so the one not being edited is passed along as it
    // was. Leaving Edit4 with "1307" while the row holds "7408" as konto2 saves the pair 1307 and
    // 7408.
    const QString konto1 = edit == Edit4 ? typed : held("konto1");
    const QString konto2 = edit == Edit5 ? typed : held("konto2");
    try {
        shell::setTenantAccounts(m_dm5.Qddv04A.connection(),
                                 data::WriteRule(m_dm5.session(), data::Right("f01"), data::WriteScope::Any),
                                 m_dm5.session().knig, konto1, konto2);
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
        // After a failed save the box stays open with the typed text, so it can be corrected.
        return;
    }
    edit->hide();
    status(QStringLiteral("Restartirajte go programot !"));
}

void Tf_obrazci::Kreiraj_DDV_04()
{
    if (currentReturnId() == 0)
        return;
    // The XML names the taxpayer, so a client row is needed as well as a return.
    const data::Query& c = m_clients.Qclients;
    if (!c.isActive() || c.isEmpty())
        return;
    const DdvXmlClient client = xmlClient(c);
    try {
        // The return is read by its id over the connection and not from the boxes, so it holds
        // what was last saved.
        const DdvXmlReturn r = readDdvXmlReturn(m_dm5.Qddv04A.connection(), currentReturnId());
        const office::XmlDocument doc = ddvDocument(client, r);
        // The text is shown before the file is written, so the operator can see it even when the
        // writing fails.
        Memo1->setPlainText(QString::fromUtf8(doc.toBytes()));
        afterSave(writeDdvXml(doc, client, r), AfterSave{});
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
    }
}

// Exports the returns in the list, not just the current one, into one workbook for the year.
void Tf_obrazci::Label134Click()
{
    const data::Query& a = m_dm5.Qddv04A;
    const data::Query& c = m_clients.Qclients;
    if (!a.isActive() || !c.isActive() || c.isEmpty())
        return;
    status(QStringLiteral("Експорт во ексцел фајл"));
    std::vector<DdvXmlReturn> returns;
    const int idColumn = a.fieldByName(QStringLiteral("idobrazcik0"))->index();
    // The ids are read by row, without moving the cursor, so the current return and its boxes stay
    // as they are.
    for (int row = 0; row < a.rowCount(); ++row)
        returns.push_back(readDdvXmlReturn(a.connection(), a.valueAt(row, idColumn).toInt()));
    // The workbook follows the numbers of the returns, whatever order the grid is in.
    std::sort(returns.begin(), returns.end(), [](const DdvXmlReturn& x, const DdvXmlReturn& y) { return x.no < y.no; });
    const data::Session s = m_dm5.session();
    const QString name = data::text(c, "cl_ime");
    try {
        const office::Workbook book = ddvWorkbook(name, s.godina, returns, monthNames ? monthNames() : QStringList());
        // The status line shows what saveToTemp returns, replacing the text about the running
        // export.
        status(book.saveToTemp(ddvWorkbookName(s.godina, s.client, name)));
    } catch (const core::KovraError& e) {
        status(QString());
        // The message that the export is running is cleared first, as it would otherwise stay on
        // the status line after the failure.
        ui::dialogs().warning(e.text());
    }
}

void Tf_obrazci::Button10Click()
{
    // The old entry is dropped before anything can fail, so after an error or without a return
    // there is nothing left to post.
    Button12->setEnabled(false);
    m_entry = DdvEntry{};
    // Remembers which return the entry belongs to. Button12Click posts to this id and not to the
    // row under the cursor, which may have moved since.
    m_entryReturn = currentReturnId();
    if (m_entryReturn == 0)
        return;
    Ddv04Posting posting(m_dm5.Qddv04A.connection(), [this] { return m_dm5.writeRule(); },
                         [this] { return m_dm5.formulaWriteRule(); });
    try {
        m_entry = posting.build(m_entryReturn, CheckBox2->isChecked());
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
        return;
    }
    // The preview goes to the grid through this function when one is set. The difference and the
    // state of "Спроведи" are updated either way.
    if (showEntry)
        showEntry(m_entry.preview);
    DBGrid22->show();
    DBGrid22->raise();
    Label132->setText(QString::number(m_entry.difference));
    // Whether the entry may be posted is decided by build(), not here; a refused one can still be
    // looked at in the grid.
    Button12->setEnabled(m_entry.mayPost);
}

// Second step of the posting. It writes the entry that was previewed and does not build it again,
// so changes made to the return since the preview are not in it.
void Tf_obrazci::Button12Click()
{
    // Repeats the conditions of the button's state, so a call by another way cannot post an entry
    // that build() refused.
    if (!m_entry.mayPost || m_entryReturn == 0)
        return;
    Ddv04Posting posting(m_dm5.Qddv04A.connection(), [this] { return m_dm5.writeRule(); },
                         [this] { return m_dm5.formulaWriteRule(); });
    ledger::PostingService service(m_dm5.Qddv04A.connection(), ledger::PostingScope::fromSession(m_dm5.session()));
    try {
        posting.post(m_entryReturn, m_entry, service);
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
        // The button stays enabled after a failure, so the same entry can be tried again.
        return;
    }
    // Blocks a second posting of the same entry; a new preview has to be built first.
    Button12->setEnabled(false);
    // Reloads the return so that what the posting wrote to it appears in the grid and in the
    // voucher box.
    listsChanged();
    if (showLedger)
        showLedger();
}

void Tf_obrazci::Image6Click()
{
    // A posted return is left alone without a message; the status text below is for a refusal by
    // recalculateAll itself.
    if (currentReturnId() == 0 || m_dm5.dali_ddv04())
        return;
    status(QStringLiteral("Рекалкулација на сите кодови..."));
    try {
        if (!m_dm5.returns().recalculateAll(currentReturnId(), CheckBox2->isChecked())) {
            status(QStringLiteral("Постои книговодствен налог"));
            return;
        }
    } catch (const DdvError& e) {
        // Removes the text about the running recalculation before the error is shown.
        status(QString());
        ui::dialogs().error(e.text());
        return;
    }
    // The recalculation wrote to the stored return, so it is read again before the checks colour
    // the boxes with the new values.
    m_dm5.Qddv04A.refresh();
    m_dm5.Qddv04B.first();
    test_ddv04();
    status(QStringLiteral("Готово"));
}

// Evaluates the formula of one position and stores the result in its field. It stops without
// changing the return when the code has no row or no field, the formula is empty, the evaluation
// fails or the edit is refused.
void Tf_obrazci::Parsiraj(const QString& kod)
{
    data::Query& b = m_dm5.Qddv04B;
    // The locate does two things: it finds the formula and moves the formula grid to that row, so
    // the operator sees what is being evaluated.
    if (currentReturnId() == 0 || !b.isActive() || !b.locate(QStringLiteral("kod"), kod))
        return;
    const QString field = ddvField(kod);
    if (field.isEmpty()) {
        ui::dialogs().error(QStringLiteral("Кодот %1 нема позиција во пријавата").arg(kod));
        return;
    }
    const QString formula = data::text(b, "formula");
    status(kod + u' ' + formula);
    // A position without a formula keeps the value typed by hand; it is not set to zero.
    if (formula.isEmpty())
        return;
    qint64 value = 0;
    try {
        // Evaluated before the row is put into edit, so a faulty formula does not leave the return
        // in an open edit.
        value = m_dm5.returns().positionValue(currentReturnId(), kod, formula, CheckBox2->isChecked());
    } catch (const DdvError& e) {
        ui::dialogs().error(e.text());
        return;
    }
    data::Query& a = m_dm5.Qddv04A;
    if (!data::startEdit(a))
        return;
    data::F(a, field.toLatin1().constData())->setAsInteger(int(value));
    a.post();
}

// Takes over a reference formula as the working one of the current row, then evaluates it. field
// names the column to copy from.
void Tf_obrazci::copyReference(const char* field)
{
    data::Query& b = m_dm5.Qddv04B;
    if (!b.isActive() || b.isEmpty())
        return;
    const QString kod = data::text(b, "kod");
    // Tested before the edit, so that the formula of a row without a position in the return is not
    // overwritten for nothing.
    if (ddvField(kod).isEmpty()) {
        ui::dialogs().error(QStringLiteral("Кодот %1 нема позиција во пријавата").arg(kod));
        return;
    }
    if (!data::startEdit(b))
        return;
    data::F(b, "formula")->setAsString(data::text(b, field));
    b.post();
    // The formula has to be posted first, because Parsiraj reads it from the row again.
    Parsiraj(kod);
}

void Tf_obrazci::Label8Click() { copyReference("formula2"); }

void Tf_obrazci::Label9Click() { copyReference("formula3"); }

void Tf_obrazci::selectFormula(const QString& kod)
{
    // Called on entering a box, possibly while the window is closing its data, so a closed query
    // is simply passed over.
    if (m_dm5.Qddv04B.isActive())
        m_dm5.Qddv04B.locate(QStringLiteral("kod"), kod);
}

// Saves the return on leaving a box. It posts even without a change, which is what lets the sum
// labels use it as a command to save again.
void Tf_obrazci::ddv04A_snimi()
{
    data::Query& a = m_dm5.Qddv04A;
    if (!a.isActive() || a.isEmpty())
        return;
    if (data::startEdit(a))
        a.post();
}

// A field that belongs to no check is not in the map and counts as unmarked.
bool Tf_obrazci::marked(const QString& field) const { return m_marked.value(field); }

void Tf_obrazci::test_ddv04()
{
    const data::Query& a = m_dm5.Qddv04A;
    // Without a return the checks get 0 for each field they ask for, so the function can also be
    // called on an empty list.
    const bool has = a.isActive() && !a.isEmpty();
    const DdvCheck c = ddvCheck([&](const QString& f) { return has ? qint64(a.fieldByName(f)->asInteger()) : 0; });
    // Ties each result of ddvCheck to the boxes it concerns. When rate18 is false, for example,
    // both pole01 and pole02 turn red, since the check cannot tell which of the two is wrong.
    const std::pair<QStringList, bool> groups[] = {
        {{"pole01", "pole02"}, c.rate18}, {{"pole03", "pole04"}, c.rate10}, {{"pole05", "pole06"}, c.rate5},
        {{"pole11", "ipdo"}, c.ipdo},     {{"pole25"}, c.pole25},           {{"pole26"}, c.pole26},
        {{"ipdop", "ipdopd", "pole16", "pole17"}, c.ipdop}};
    m_marked.clear();
    // A mark once set is kept, so a field placed in two groups would stay red if either check
    // failed.
    for (const auto& [fields, ok] : groups)
        for (const QString& f : fields)
            m_marked[f] = m_marked.value(f) || !ok;
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
        QPalette p = it.value()->palette();
        // Boxes that pass get the application's own background back, which removes the red of an
        // earlier test.
        p.setColor(QPalette::Base, m_marked.value(it.key()) ? MarkColour : QApplication::palette().color(QPalette::Base));
        it.value()->setPalette(p);
    }
}

void Tf_obrazci::Image10Click()
{
    const data::Query& a = m_dm5.Qddv04A;
    if (!showDocuments || !a.isActive() || a.isEmpty())
        return;
    // The key that ties documents to a return: the tenant's code, the form and the number, joined
    // by "#". With "A", "B" and 3 it is "A#B#3". Changing its shape would cut off documents
    // already linked under it.
    const QString vrska = m_dm5.session().kcg() + u'#' + data::text(a, "obrazec") + u'#' + data::text(a, "no");
    showDocuments(vrska, a.fieldByName(QStringLiteral("data1"))->asString() + QStringLiteral(" - ")
                             + a.fieldByName(QStringLiteral("data2"))->asString());
}

void Tf_obrazci::Image1Click()
{
    // The address comes from the settings, so it can change without a new build. Blanks alone
    // count as not set, and the status line then names the missing key.
    const QString url = core::Settings::instance().value(QStringLiteral("taxforms.ddv04_url")).trimmed();
    if (url.isEmpty()) {
        status(QStringLiteral("Адресата на образецот не е поставена (taxforms.ddv04_url)"));
        return;
    }
    office::Desktop::instance().openUrl(QUrl(url));
}

// Read from the shell's session at the time of the call, so a change of operator takes effect the
// next time the window is shown.
data::Rights Tf_obrazci::operatorRights() { return m_shell.session().rights; }

void showF_obrazci()
{
    // An operator without the right to the finance windows gets no window and no message.
    if (!f_obrazci || !financeWindowAllowed(f_obrazci->operatorRights()))
        return;
    // Also brings back a minimised window, which raising alone would not do.
    f_obrazci->showNormal();
    f_obrazci->raise();
    f_obrazci->activateWindow();
}

} // namespace kovra::statutory
