/*
 * Builds the annual accounts window and links its controls to the work done by AnnualAccounts. The
 * datasets belong to Dm3Statutory and are shared by the grids, the edits and the calculations, so
 * the handlers move or refresh those datasets and the controls follow. A session begins with
 * Button1, which needs a form set, loads the data and enables the tabs; the first calculation, the
 * final one, the verification and the XML file then have their own buttons. Clicking a position in
 * either calculation grid narrows the trial balance on the left to the accounts its formula names.
 * Direct edits in the final grid are written when the grid loses focus, before the XML is built
 * and when the window closes.
 */
#include "statutory/f_xml.h"

#include "data/fields.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "statutory/dm3_statutory.h"
#include "core/settings.h"
#include "office/desktop.h"
#include "statutory/printouts.h"
#include "statutory/xmlreturns.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

namespace kovra::statutory {

Tf_xml* f_xml = nullptr;

namespace {

const QColor TotalColour(TotalRed, TotalGreen, TotalBlue);

// The ">0" column's two pictures: not set, set.
QList<QIcon> checkImages()
{
    QList<QIcon> images;
    // The unset picture comes first so that the list index equals the flag: 0 is the empty box, 1
    // the ticked one. DBGrid1's draw handler picks the picture by that index.
    for (bool on : {false, true}) {
        QPixmap p(14, 14);
        p.fill(Qt::white);
        QPainter g(&p);
        g.setPen(Qt::darkGray);
        // Qt draws an outline one pixel beyond the given width and height, so 13 by 13 from the
        // corner covers pixels 0 to 13 and just fits the 14 pixel picture.
        g.drawRect(0, 0, 13, 13);
        if (on) {
            g.setPen(QPen(Qt::darkGreen, 2));
            g.drawLine(3, 7, 6, 10);
            g.drawLine(6, 10, 11, 3);
        }
        images << QIcon(p);
    }
    return images;
}

} // namespace

// Creates the controls, lays them out and connects them last. m_notes and m_commands are given
// m_accounts, so it has to be constructed before them; C++ takes that order from the member
// declarations in the class, not from this list.
Tf_xml::Tf_xml(Dm3Statutory& dm, shell::Dm1Shell& shell, shell::Dm1Clients& clients, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_shell(shell), m_clients(clients), m_accounts(data::Connection::main(), dm),
      m_profitTax(dm), m_notes(data::Connection::main(), dm, m_accounts),
      m_commands(data::Connection::main(), dm, m_accounts)
{
    setObjectName(QStringLiteral("f_xml"));
    setCaption(QStringLiteral("XML фајлови"));

    Label1 = create<QLabel>("Label1");
    // DBEdit1 and DBLookupComboBox5 are bound to the same client field, obrazec: the code can be
    // typed in one or picked by its description in the other. Button1Click sends the focus back to
    // DBEdit1 when there is no form set.
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setDataSource(&clients.DQclients);
    DBEdit1->setDataField(QStringLiteral("obrazec"));
    DBEdit1->setPostOnExit(true);
    DBLookupComboBox5 = create<ui::DBLookupComboBox>("DBLookupComboBox5");
    DBLookupComboBox5->setDataSource(&clients.DQclients);
    DBLookupComboBox5->setDataField(QStringLiteral("obrazec"));
    DBLookupComboBox5->setListSource(&dm.DQxml_drustva);
    DBLookupComboBox5->setKeyField(QStringLiteral("obrazec"));
    DBLookupComboBox5->setListField(QStringLiteral("opis"));
    Label2 = create<QLabel>("Label2", QStringLiteral("d-долгува (после)   p-побарува (после)   D-долгува (без 00-0001)   "
                                                     "P-побарува (без 00-0001)\nX-долгува (без 90-0001)   "
                                                     "Y-побарува (без 90-0001)   x-долгува 00-0001   y-побарува 00-0001"));
    CheckBox6 = create<QCheckBox>("CheckBox6", QStringLiteral("Дозволено групно превземање на формули"));
    Label3 = create<QLabel>("Label3", QStringLiteral("Кумулативи од финансии"));
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DMzlist);
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumns({{"sint", "Синт", 38},
                         {"dolguva", "долгува", 66, true, "#,##0"},
                         {"pobaruva", "побарува", 66, true, "#,##0"},
                         {"saldo", "салдо (пред)", 74, true, "#,##0"},
                         {"dolguva0", "долгува", 66, true, "#,##0"},
                         {"pobaruva0", "побарува", 66, true, "#,##0"},
                         {"saldo0", "салдо (после)", 80, true, "#,##0"}});
    // Two-character codes are the subtotal rows of the trial balance: "22" gets the total colour,
    // "220" does not.
    DBGrid2->onDrawCell = [this](int row, int, ui::CellStyle& s) {
        if (DBGrid2->valueAt(row, QStringLiteral("sint")).toString().size() == 2)
            s.background = TotalColour;
    };
    DBGrid2->onTitleClick = [this](int) { DBGrid2TitleClick(); };
    Button1 = create<QPushButton>("Button1", QStringLiteral("Прв рефреш"));
    PageControl1 = create<QTabWidget>("PageControl1");
    StatusBar1 = create<QStatusBar>("StatusBar1");

    // "Основни параметри"
    auto dbEdit = [this](const char* name, const char* field, int chars) {
        auto* e = create<ui::DBEdit>(name);
        e->setDataSource(&m_dm.DQxml03);
        e->setDataField(QLatin1String(field));
        e->setMaxLengthChars(chars);
        return e;
    };
    DBEditMeseci = dbEdit("DBEditMeseci", "meseci", 5);
    DBEditPeriod = dbEdit("DBEditPeriod", "period", 5);
    DBEditPeriod->setToolTip(QStringLiteral("2 за нецелосна година"));
    DBEditMb = create<ui::DBEdit>("DBEditMb");
    DBEditMb->setDataSource(&clients.DQclients);
    DBEditMb->setDataField(QStringLiteral("cl_mb"));
    DBEditMb->setMaxLengthChars(10);
    DBEditDokument = dbEdit("DBEditDokument", "dokument", 5);
    DBEditAatip = dbEdit("DBEditAatip", "aatip", 5);
    DBEditData = dbEdit("DBEditData", "data", 10);
    // The index is part of both the control names and the field names, so control 2 works on
    // dejnost2 and prihod2. A change in the number of activities needs matching fields in Qxml03
    // and matching array sizes in the class.
    for (int i = 0; i < 4; ++i) {
        DBEditDejnost[i] = dbEdit(qPrintable(QStringLiteral("DBEditDejnost%1").arg(i)),
                                  qPrintable(QStringLiteral("dejnost%1").arg(i)), 6);
        DBLookupDejnost[i] = create<ui::DBLookupComboBox>(qPrintable(QStringLiteral("DBLookupDejnost%1").arg(i)));
        // The code edit and this list share one field, dejnost0 to dejnost3. The list stores kod
        // from the activities table and shows opis, so a code typed beside it selects its
        // description.
        DBLookupDejnost[i]->setDataSource(&dm.DQxml03);
        DBLookupDejnost[i]->setDataField(QStringLiteral("dejnost%1").arg(i));
        DBLookupDejnost[i]->setListSource(&dm.DQxml_dejnosti);
        DBLookupDejnost[i]->setKeyField(QStringLiteral("kod"));
        DBLookupDejnost[i]->setListField(QStringLiteral("opis"));
        DBLookupDejnost[i]->setMaxVisibleItems(25);
        DBLookupDejnost[i]->setMinimumContentsLength(30);
        DBLookupDejnost[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        DBEditPrihod[i] = dbEdit(qPrintable(QStringLiteral("DBEditPrihod%1").arg(i)),
                                 qPrintable(QStringLiteral("prihod%1").arg(i)), 12);
        // Leaving any of the three controls posts the parameter row through dejnostExit. The
        // widget is captured by value because the loop variable is gone by the time the handler
        // runs.
        for (QWidget* w : {static_cast<QWidget*>(DBEditDejnost[i]), static_cast<QWidget*>(DBLookupDejnost[i]),
                           static_cast<QWidget*>(DBEditPrihod[i])})
            ui::onExit(w, [this, w] { dejnostExit(w); });
    }
    DBEditZnalog = dbEdit("DBEditZnalog", "znalog", 12);
    Button11 = create<QPushButton>("Button11", QStringLiteral("Одлука"));
    Button12 = create<QPushButton>("Button12", QStringLiteral("Изјава"));
    Image1 = create<QPushButton>("Image1", QStringLiteral("XML"));
    Image1->setToolTip(QStringLiteral("Креирање на XML фајл"));
    Image2 = create<QPushButton>("Image2", QStringLiteral("Тест"));
    Image2->setToolTip(QStringLiteral("Тест на XML структурата кај Централниот регистар"));
    // The label doubles as a command and runs the same handler as the test button.
    Label15 = ui::asCommand(create<ui::ClickLabel>("Label15", QStringLiteral("Тип сметка    (122 доо, 22 ТП, 1 буџет, 21 непроф.)")),
                            {}, [this] { Image2Click(); });
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo2 = create<QPlainTextEdit>("Memo2");
    // Both lists stay hidden until there is text for them. Button5Click fills the two together,
    // while Image1Click uses Memo1 alone for the XML.
    for (QPlainTextEdit* m : {Memo1, Memo2}) {
        m->setReadOnly(true);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setFixedHeight(140);
        m->hide();
    }

    // "Прва пресметка"
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm.DQxml01);
    // The column order is part of the logic: the draw and click handlers test column numbers.
    // Counting from 0, nnula is 5 and formula2 is 6, so inserting or moving a column means
    // changing those numbers too.
    DBGrid1->addColumns({{"vid", "Вид", 35, true},
                         {"opis", "Позиција", 300, true},
                         {"caop", "АОП", 40, true},
                         {"isp", "исп", 30, true},
                         {"tekovna2", "Тековна", 90, true, "#,##0"},
                         {"nnula", ">0", 34, true},
                         {"formula2", "Формула", 200}});
    DBGrid1->setImageList(checkImages());
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        // Rows with nivo above 1 are totals and get the total colour; nivo 1 marks the positions
        // whose formula DBGrid1CellClick can use to filter the trial balance.
        if (DBGrid1->valueAt(row, QStringLiteral("nivo")).toInt() > 1)
            s.background = TotalColour;
        const QString formula2 = DBGrid1->valueAt(row, QStringLiteral("formula2")).toString();
        if (col == 5 && formula2 != DBGrid1->valueAt(row, QStringLiteral("formula0")).toString())
            s.foreground = Qt::blue;
        if (col == 2 && m_dm.Qxml01L.isActive() && m_dm.Qxml01L.recordCount() > 1
            && formula2 == DBGrid1->valueAt(row, QStringLiteral("formula_lani")).toString())
            s.foreground = Qt::blue;
        if (col == 3 && DBGrid1->valueAt(row, QStringLiteral("nnula")).toInt() == 0
            && DBGrid1->valueAt(row, QStringLiteral("tekovna2")).toLongLong() < 0)
            s.foreground = Qt::red;
        // Any value other than 1, including an empty field, shows as the unticked box, in line
        // with DBGrid1CellClick, which turns such a value into 1.
        if (col == 5)
            s.image = DBGrid1->valueAt(row, QStringLiteral("nnula")).toInt() == 1 ? 1 : 0;
    };
    DBGrid1->onCellClick = [this](int col) { DBGrid1CellClick(col); };
    // Shows a field of the current row as wrapped text. The text can be selected with the mouse,
    // so a suggested formula can be copied into the formula column.
    auto dbText = [this](const char* name, data::DataSource* src, const char* field) {
        auto* t = create<ui::DBText>(name);
        t->setDataSource(src);
        t->setDataField(QLatin1String(field));
        t->setWordWrap(true);
        t->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return t;
    };
    DBTextFormula0 = dbText("DBTextFormula0", &dm.DQxml01, "formula0");
    DBTextFormula3 = dbText("DBTextFormula3", &dm.DQxml01, "formula3");
    DBTextFormulaLani = dbText("DBTextFormulaLani", &dm.DQxml01, "formula_lani");
    DBTextPresmetka = dbText("DBTextPresmetka", &dm.DQxml01, "presmetka");
    Edit2 = create<QLineEdit>("Edit2");
    Button2 = create<QPushButton>("Button2", QStringLiteral("Рекалкулирај"));

    // "Финална пресметка"
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&dm.DQxml02);
    DBGrid3->addColumns({{"vid", "Вид", 35, true},
                         {"opis", "Позиција", 300, true},
                         {"caop", "АОП", 40, true},
                         {"isp", "исп", 30, true},
                         {"tekovna0", "Прва пресм", 90, true, "#,##0"},
                         {"tekovna2", "Директен", 90, false, "#,##0"},
                         {"tekovna3", "Финална", 90, false, "#,##0"}});
    DBGrid3->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (DBGrid3->valueAt(row, QStringLiteral("nivo")).toInt() > 1)
            s.background = TotalColour;
        // Column 6 is tekovna3, the final amount; a negative one is shown in red. The number must
        // follow any change in the column list above.
        if (col == 6 && DBGrid3->valueAt(row, QStringLiteral("tekovna3")).toLongLong() < 0)
            s.foreground = Qt::red;
    };
    DBGrid3->onCellClick = [this](int col) { DBGrid3CellClick(col); };
    // Moving the focus out of the grid is what saves direct entries, so Button3 and Button4 work
    // on amounts that have already been written.
    DBGrid3->onExit = [this] { DBGrid3Exit(); };
    DBTextCaop = dbText("DBTextCaop", &dm.DQxml02, "caop");
    DBTextFormula = dbText("DBTextFormula", &dm.DQxml02, "formula");
    Edit12 = create<QLineEdit>("Edit12");
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Со прва пресметка"));
    CheckBox1->setChecked(true);
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Прикажи само грешки"));
    CheckBox4->setChecked(true);
    CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("Тест по апсолутна вредност (-)"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Рекалкулирај"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("АОП Кумулативи"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Математичка и логичка верификација"));

    // Layout: the header, the trial balance beside the tabs, the status bar.
    ui::Box form = ui::Box::vertical(this);
    ui::Flow head = form.flow();
    head.add(Label1).spacing(12).labelled(QStringLiteral("Вид на друштво"), DBEdit1).add(DBLookupComboBox5).spacing(12).add(CheckBox6);
    ui::fitText(DBEdit1, QStringLiteral("5500"));
    form.add(Label2);
    ui::Box body = form.row(1);
    ui::Box left = body.column();
    left.add(Label3);
    left.add(DBGrid2, 1);
    left.add(Button1);
    DBGrid2->setMinimumWidth(360);
    DBGrid2->setMaximumWidth(500);
    body.add(PageControl1, 1);

    auto* page0 = new QWidget;
    ui::Box p0 = ui::Box::page(PageControl1, page0, QStringLiteral("Основни параметри"));
    p0.add(new QLabel(QStringLiteral("Основни параметри за завршна сметка")));
    ui::Fields f0 = p0.fields();
    f0.add(QStringLiteral("Месеци (12)"), DBEditMeseci);
    f0.add(QStringLiteral("Период (1/0 [2])"), DBEditPeriod);
    f0.add(QStringLiteral("Матичен број"), DBEditMb);
    f0.add(QStringLiteral("Документ (110)"), DBEditDokument);
    f0.add(Label15, DBEditAatip);
    f0.add(QStringLiteral("Дата поднесување"), DBEditData);
    for (int i = 0; i < 4; ++i) {
        auto* prihod = new QLabel(QStringLiteral("Приход"));
        prihod->setBuddy(DBEditPrihod[i]);
        f0.add(i == 0 ? QStringLiteral("Претежна дејност") : QStringLiteral("Дејност "),
               {DBEditDejnost[i], DBLookupDejnost[i], prihod, DBEditPrihod[i]});
        ui::fitText(DBEditDejnost[i], QStringLiteral("99999"));
        ui::fitText(DBEditPrihod[i], QStringLiteral("999.999.999"));
    }
    f0.add(QStringLiteral("Налог за      затв. на 4, 7"), DBEditZnalog);
    p0.buttons({Button11, Button12, Image1, Image2});
    p0.stretch();

    // This must remain the second page added: Button1Click opens it by index 1.
    auto* page1 = new QWidget;
    ui::Box p1 = ui::Box::page(PageControl1, page1, QStringLiteral("Прва пресметка"));
    p1.row().labelled(QStringLiteral("Барај АОП"), Edit2).stretch().add(Button2);
    p1.add(DBGrid1, 1);
    ui::Fields f1 = p1.fields();
    f1.add(QStringLiteral("Појдовна формула"), DBTextFormula0);
    f1.add(QStringLiteral("Препорачана формула"), DBTextFormula3);
    f1.add(QStringLiteral("Ланска формула"), DBTextFormulaLani);
    f1.add(QStringLiteral("Пресметка"), DBTextPresmetka);

    auto* page2 = new QWidget;
    ui::Box p2 = ui::Box::page(PageControl1, page2, QStringLiteral("Финална пресметка"));
    p2.row().labelled(QStringLiteral("Барај АОП"), Edit12).stretch().add(CheckBox1).add(Button3).add(Button4);
    p2.row().add(Button5).add(CheckBox4).add(CheckBox5).stretch();
    p2.add(DBGrid3, 1);
    p2.fields().add(QStringLiteral("Формула за"), {DBTextCaop, DBTextFormula});
    // The XML as built and the verification's two lists, below the tabs
    // while there is something to read in them.
    ui::Box lists = form.row();
    lists.add(Memo1, 2);
    lists.add(Memo2, 1);
    form.add(StatusBar1);
    // The tabs stay disabled until Button1Click has found a form set, so no calculation can be
    // started from them before that.
    PageControl1->setEnabled(false);
    buildProfitTaxTabs();
    buildNotesTabs();

    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button11, [this] { Button11Click(); });
    ui::onClick(Button12, [this] { Button12Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onClick(Image1, [this] { Image1Click(); });
    ui::onClick(Image2, [this] { Image2Click(); });
    // textChanged fires on each keystroke, so the grid follows the search as it is typed.
    // ui::guard is written out here because connect is used directly instead of ui::onClick.
    connect(Edit2, &QLineEdit::textChanged, this, [this] { ui::guard([this] { Edit2Change(); }); });
    connect(Edit12, &QLineEdit::textChanged, this, [this] { ui::guard([this] { Edit12Change(); }); });
    resize(1300, 700);
}

// Shows progress during a long calculation, when the event loop is not running. processEvents lets
// the bar repaint; user input stays queued, so no click can start a second calculation within the
// first.
void Tf_xml::status(const QString& text)
{
    StatusBar1->showMessage(text);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Entry point of the window's work: checks the form set, enables the tabs and loads the data
// through prvRefresh. A form set of 0 means none is chosen, and the method stops before touching
// the tabs or the data.
void Tf_xml::Button1Click()
{
    const int obrazec = m_accounts.formSet();
    if (obrazec == 0) {
        ui::dialogs().message(QStringLiteral("Задолжително внесети тип на образец 450,550"));
        DBEdit1->setFocus();
        return;
    }
    // The tabs are enabled before the refresh, so they remain usable if it ends in an AnnualError.
    PageControl1->setEnabled(true);
    PageControl1->setCurrentIndex(1);
    const data::Session s = m_dm.session();
    Label1->setText(QStringLiteral("%1   %2").arg(s.clientName).arg(s.godina));
    try {
        m_accounts.prvRefresh(obrazec, [this](const QString& t) { status(t); });
    } catch (const AnnualError& e) {
        status(QString());
        ui::dialogs().error(e.text());
    }
}

// Common wrapper for the calculation buttons. An AnnualError clears the last progress text, which
// would otherwise suggest that work is still going on, and is shown to the operator. Other
// exceptions pass through to the caller, and after an error the caller continues with its next
// statement.
void Tf_xml::calculate(const std::function<void()>& run)
{
    try {
        run();
    } catch (const AnnualError& e) {
        status(QString());
        ui::dialogs().error(e.text());
    }
}

// Recalculates the first calculation and brings both grids back to the position the operator was
// on. The AOP code is read beforehand because the calculation may move the cursor of Qxml01.
void Tf_xml::Button2Click()
{
    const QString caop = data::text(m_dm.Qxml01, "caop");
    calculate([this] {
        // The full first calculation runs when firstKcg matches the session's kcg(); in any other
        // case ensureFirstCalculation takes over.
        if (m_dm.firstKcg == m_dm.session().kcg())
            m_accounts.firstCalculation([this](const QString& t) { status(t); });
        else
            m_accounts.ensureFirstCalculation([this](const QString& t) { status(t); });
    });
    // The final grid displays first-calculation amounts too, so it is read again before the cursor
    // is placed.
    m_dm.Qxml02.refresh();
    // The break leaves each cursor on the first row whose code starts with the remembered one:
    // "001" stops at "001" or "0012", whichever comes first. An empty code matches the first row,
    // and with no match the loop runs to the end.
    for (data::Query* q : {&m_dm.Qxml01, &m_dm.Qxml02})
        for (q->first(); !q->eof(); q->next())
            if (data::text(*q, "caop").startsWith(caop))
                break;
}

// CheckBox1 decides whether the first calculation is taken along; it is ticked when the window is
// created.
void Tf_xml::Button3Click()
{
    calculate([this] { m_accounts.finalCalculation(CheckBox1->isChecked(), [this](const QString& t) { status(t); }); });
}

void Tf_xml::Button4Click()
{
    calculate([this] { m_accounts.cumulatives([this](const QString& t) { status(t); }); });
}

// Works as a switch: the first press verifies and shows both lists, the next hides them. Memo2 is
// the one tested because Memo1 may be visible with the XML from Image1Click; a press then still
// runs the verification and replaces that text.
void Tf_xml::Button5Click()
{
    // isVisibleTo asks whether the memo would show if this window were shown, so the answer does
    // not depend on the window itself being visible.
    if (Memo2->isVisibleTo(this)) {
        Memo1->hide();
        Memo2->hide();
        return;
    }
    const AnnualAccounts::Verification v = m_accounts.verify(CheckBox4->isChecked(), CheckBox5->isChecked());
    Memo1->setPlainText(v.lines.join(u'\n'));
    Memo2->setPlainText(v.failed.join(u'\n'));
    Memo1->show();
    Memo2->show();
}

// Builds the registry file from stored data, hence the preparation: Qxml01 is read again, and
// pending changes of Qxml02 are applied before its refresh, so that the refresh does not reload
// rows still lacking them.
void Tf_xml::Image1Click()
{
    if (m_dm.Qxml01.isActive())
        m_dm.Qxml01.refresh();
    if (m_dm.Qxml02.isActive()) {
        m_dm.Qxml02.applyUpdates();
        m_dm.Qxml02.refresh();
    }
    QString text;
    const QString path = m_accounts.writeRegistryXml(&text);
    // An empty path means no file was written; the memo keeps its text and afterSave is not
    // called.
    if (path.isEmpty())
        return;
    Memo1->setPlainText(text);
    Memo1->show();
    // Only form set 510 asks afterSave for the clipboard option; for 450, for example, the flag is
    // false.
    afterSave(path, {.clipboard = m_accounts.formSet() == 510});
}

// The address comes from the settings and is trimmed, so a value of spaces counts as not set. In
// that case a status message names the setting to fill in and nothing is opened.
void Tf_xml::Image2Click()
{
    const QString url = core::Settings::instance().value(QStringLiteral("statutory.registry_test_url")).trimmed();
    if (url.isEmpty()) {
        status(QStringLiteral("Адресата за тест на XML не е поставена (statutory.registry_test_url)"));
        return;
    }
    office::Desktop::instance().openUrl(QUrl(url));
}

// Posts the single parameter row whichever control was left, so the widget argument is not used.
// With no open or filled query, or when startEdit refuses, nothing is written.
void Tf_xml::dejnostExit(QWidget*)
{
    data::Query& q = m_dm.Qxml03;
    if (!q.isActive() || q.isEmpty())
        return;
    if (data::startEdit(q))
        q.post();
}

void Tf_xml::Button11Click()
{
    printOdluka(m_accounts.decision(m_accounts.formSet()), m_dm);
}

void Tf_xml::Button12Click() { printIzjava(m_dm); }

// A click anywhere on a position row filters the trial balance by its current formula, formula2. A
// click on the ">0" column also flips the flag and posts it at once.
void Tf_xml::DBGrid1CellClick(int col)
{
    data::Query& q = m_dm.Qxml01;
    if (!q.isActive() || q.isEmpty())
        return;
    if (data::F(q, "nivo")->asInteger() == 1)
        postavi_filter(data::F(q, "formula2")->asString());
    if (col == 5) {
        if (!data::startEdit(q))
            return;
        // Toggles between two values: 1 becomes 0, and 0 or anything else becomes 1.
        data::F(q, "nnula")->setAsInteger(data::F(q, "nnula")->asInteger() == 1 ? 0 : 1);
        q.post();
        // Moves the selection on to the formula column, index 6, away from the flag just changed.
        DBGrid1->setSelectedColumn(6);
    }
}

// The counterpart of DBGrid1CellClick for the final grid. It reacts to every column and reads
// formula, the field Qxml02 uses in place of formula2.
void Tf_xml::DBGrid3CellClick(int)
{
    data::Query& q = m_dm.Qxml02;
    if (q.isActive() && !q.isEmpty() && data::F(q, "nivo")->asInteger() == 1)
        postavi_filter(data::F(q, "formula")->asString());
}

// Undoes postavi_filter: the whole trial balance is shown again. The fi marks stay until the next
// filter clears them.
void Tf_xml::DBGrid2TitleClick() { m_dm.Mzlist.setFiltered(false); }

// The order matters: checkBrowseMode first settles the row still being edited, applyUpdates then
// writes the collected changes, and only then is the query read again.
void Tf_xml::DBGrid3Exit()
{
    data::Query& q = m_dm.Qxml02;
    if (!q.isActive())
        return;
    q.checkBrowseMode();
    q.applyUpdates();
    q.refresh();
}

// Partial key search: typing "02" moves to a row whose code begins with 02. Without a match the
// operator simply stays in the search box and can go on typing.
void Tf_xml::Edit2Change()
{
    if (m_dm.Qxml01.isActive())
        m_dm.Qxml01.locate(QStringLiteral("caop"), Edit2->text(), data::LocateOption::PartialKey);
}

void Tf_xml::Edit12Change()
{
    if (m_dm.Qxml02.isActive())
        m_dm.Qxml02.locate(QStringLiteral("caop"), Edit12->text(), data::LocateOption::PartialKey);
}

// Marks with fi = 1 the trial balance rows whose accounts occur in the formula, then turns the
// filter on. The formula is only split into codes, not evaluated. For "d220+p[12x]" the codes are
// 220 and 12x: d and + end a token, digits build one, and brackets admit characters that would be
// skipped outside them.
void Tf_xml::postavi_filter(const QString& sto)
{
    data::MemTable& z = m_dm.Mzlist;
    z.disableControls();
    // The old filter goes off first; otherwise rows it hides would be missed both by the clearing
    // loop and by the later search for codes.
    z.setFiltered(false);
    for (z.first(); !z.eof(); z.next())
        if (data::F(z, "fi")->asLargeInt() != 0 && data::startEdit(z)) {
            data::F(z, "fi")->setAsLargeInt(0);
            z.post();
        }
    QString token;
    bool inBracket = false;
    // Looks up the collected token and marks its row. The search is for the full code, so "22"
    // does not mark "220". An unknown code marks nothing, which also covers plain numbers: in
    // "d220*2" the 2 has no effect unless the list has an account 2. A repeated code just writes
    // the same mark again.
    auto end = [&] {
        if (!token.isEmpty() && z.locate(QStringLiteral("sint"), token) && data::startEdit(z)) {
            data::F(z, "fi")->setAsLargeInt(1);
            z.post();
        }
        token.clear();
    };
    // These characters are tested first, so they end a token inside brackets as well. Only
    // lowercase d and p are listed; capital D and P are merely skipped outside brackets, so "D220"
    // still yields 220.
    const QString enders = QStringLiteral("+-*/()dp");
    for (const QChar c : sto) {
        if (enders.contains(c)) {
            end();
        } else if (c == u'[') {
            inBracket = true;
        } else if (inBracket) {
            if (c == u']') {
                end();
                inBracket = false;
            } else {
                token += c;
            }
        } else if (c.isDigit()) {
            token += c;
        }
    }
    // A formula usually ends in a digit, with no character after it to close the token: without
    // this call "d220" would mark nothing.
    end();
    z.setFiltered(true);
    z.first();
    z.enableControls();
}

data::Rights Tf_xml::operatorRights() { return m_shell.session().rights; }

// Closing and opening runs the query again, so company kinds changed since the window was last
// shown appear in the lookup list.
void Tf_xml::reopenCompanyKinds()
{
    m_dm.Qxml_drustva.close();
    m_dm.Qxml_drustva.open();
}

// Saves what DBGrid3Exit would save, for the case where the window is closed while the grid still
// has the focus. There is no refresh here.
void Tf_xml::FormClose()
{
    data::Query& q = m_dm.Qxml02;
    if (q.isActive()) {
        q.checkBrowseMode();
        q.applyUpdates();
    }
}

// Any one of the three rights is enough. The refusal message is shown here, so callers should just
// stop on false and not add their own.
bool financeWindowAllowed(const data::Rights& rights)
{
    if (rights.has(QStringLiteral("f00")) || rights.has(QStringLiteral("f01")) || rights.has(QStringLiteral("r01")))
        return true;
    ui::dialogs().message(QStringLiteral("Немате овластување"));
    return false;
}

void showF_xml()
{
    // The null test must come first because operatorRights is called through f_xml. Without a
    // window the function returns silently; without the rights the operator has already been told.
    if (!f_xml || !financeWindowAllowed(f_xml->operatorRights()))
        return;
    f_xml->reopenCompanyKinds();
    // showNormal also restores a minimised window, and raise brings it to the front if it was open
    // behind others.
    f_xml->showNormal();
    f_xml->raise();
}

} // namespace kovra::statutory
