/*
 * Runs the window that imports bank statements from a folder, lets the user complete partner and
 * account on their lines, and posts them to the ledger. The import fills headers in Mizvod1 and
 * lines in Mizvod2, and a move to another header filters the lines to that statement.
 * dali_odgovara_smetka compares the imported account with the client's own accounts and leaves its
 * verdict in m_check, which the posting and several review commands ask for first. Voucher numbers
 * in the headers come from the journal through Label16Click. Two flags are shared: importodfile
 * quiets the partner and open-item display during an import, pass2 lets a search open its pick
 * list.
 */
#include "money/f_izvodi.h"

#include "data/fields.h"
#include "money/f_izvsodrzina.h"
#include "money/statement_folder.h"
#include "money/statement_review.h"
#include "core/text.h"
#include "data/guard.h"

#include "data/sql.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/dm1_ledger.h"
#include "ledger/window/finansii.h"
#include "ledger/masters/f_firmi.h"
#include "ledger/masters/lookups.h"
#include "ledger/masters/pickgrid.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kovra::money {

using data::Dataset;

// Starts null and is not set by the constructor, so whoever creates the window must also set this
// pointer.
Tf_izvodi* f_izvodi = nullptr;

namespace {

using data::F;

// A grid of `parent` over `source` with its columns.
ui::DBGrid* makeGrid(QWidget* parent, const char* name, data::DataSource* source,
                     std::initializer_list<ui::ColumnSpec> columns)
{
    // The Qt parent owns the grid, so callers keep a plain pointer and don't delete it.
    auto* g = new ui::DBGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setDataSource(source);
    g->addColumns(columns);
    return g;
}

} // namespace

// Creates the widgets, lays them out and connects the handlers. The table and grid callbacks are
// set after the widgets they write to exist. scheme and partners get lambdas instead of fixed
// values, so session and scope are asked for when the lambda runs and a later change of year or
// client is followed. The lambdas hold the shell by reference, so it must outlive this window.
Tf_izvodi::Tf_izvodi(data::Connection& conn, shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, QWidget* parent)
    : ui::Form(parent)
    // The scheme's rows are typed and written in the session the hub
    // announced, with the rights read at login.
    , scheme(conn, [&shell] { return shell.activation.current(); })
    , partners(conn, [&shell] { return shell.scope(); })
    , rules(tables, partners)
    , import(tables)
    , m_conn(conn)
    , m_shell(shell)
    , m_ledger(ledger)
{
    setObjectName(QStringLiteral("f_izvodi"));
    setCaption(QStringLiteral("Изводи"));
    // Set before the buttons are made, because the tooltip of Button1 shows this path.
    folder = StatementImport::defaultFolder();

    Label1 = create<QLabel>("Label1", QStringLiteral("    Импорт на изводи"));
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Label1->setFont(big);
    Label2 = create<QLabel>("Label2", QStringLiteral("Банка"));
    Label3 = create<QLabel>("Label3", QStringLiteral("000"));
    Image1 = create<QLabel>("Image1", QStringLiteral("✔"));
    Image1->setStyleSheet(QStringLiteral("color: green; font-weight: bold"));
    Image2 = create<QLabel>("Image2", QStringLiteral("✘"));
    Image2->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Button1 = create<QPushButton>("Button1", QStringLiteral("Импорт од фајлови"));
    Button1->setToolTip(QStringLiteral("Импорт на фајлови од ") + QDir::toNativeSeparators(folder));
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Нов импорт"));
    CheckBox4->setChecked(true);
    CheckBox6 = create<QCheckBox>("CheckBox6", QStringLiteral("ansi"));
    CheckBox6->setChecked(true);
    Label8 = create<QPushButton>("Label8", QStringLiteral("Од"));
    Label8->setFlat(true);
    ME1 = create<QLineEdit>("ME1");
    ME2 = create<QLineEdit>("ME2");
    for (QLineEdit* e : {ME1, ME2}) {
        // The mask keeps the text in the dd.MM.yy shape that Label8Click writes and period()
        // parses; a change of one needs a change of all three.
        e->setInputMask(QStringLiteral("99.99.99"));
        e->setMaximumWidth(90);
    }
    Label21 = create<QPushButton>("Label21", QStringLiteral("Карго"));
    Label21->setToolTip(QStringLiteral("Импорт на спецификација од Карго Експрес"));
    // Eight fields, each with its marker, at equal positions in the two lists. Position i belongs
    // to column i of the select in readScheme, and smetka_no counts the same positions from 1, so
    // account 3 has its marker at index 2.
    for (int i = 0; i < 8; ++i) {
        // The byte array behind constData() lives until the end of this statement, so the name
        // must not be kept as a pointer beyond the call.
        QLabel* field = create<QLabel>(QStringLiteral("DBText%1").arg(i + 1).toLatin1().constData());
        field->setMinimumWidth(140);
        field->setFrameShape(QFrame::StyledPanel);
        clientAccounts << field;
        QLabel* marker = create<QLabel>(QStringLiteral("Marker%1").arg(i + 1).toLatin1().constData(), QStringLiteral("◄"));
        marker->setStyleSheet(QStringLiteral("color: green; font-weight: bold"));
        marker->hide();
        accountMarkers << marker;
    }
    Label4 = create<QLabel>("Label4");
    Label5 = create<QLabel>("Label5");

    m_headers.setDataset(&tables.Mizvod1);
    m_lines.setDataset(&tables.Mizvod2);
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_headers);
    DBGrid1->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80);
    DBGrid1->addColumn(QStringLiteral("izvod"), QStringLiteral("Извод"), 50);
    DBGrid1->addColumn(QStringLiteral("prethodna"), QStringLiteral("Претходна"), 90);
    DBGrid1->addColumn(QStringLiteral("dolguva"), QStringLiteral("Долгува"), 90);
    DBGrid1->addColumn(QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 90);
    DBGrid1->addColumn(QStringLiteral("sostojba"), QStringLiteral("Состојба"), 90);
    DBGrid1->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 70);
    DBGrid1->setReadOnly(true);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_lines);
    DBGrid2->addColumn(QStringLiteral("smetka2"), QStringLiteral("Сметка"), 120);
    DBGrid2->addColumn(QStringLiteral("opis1"), QStringLiteral("Име на примач - налогодавач"), 200);
    DBGrid2->addColumn(QStringLiteral("baraj"), QStringLiteral("барај фирма"), 100);
    DBGrid2->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 55);
    DBGrid2->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 150).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("dolguva"), QStringLiteral("Долгува"), 80).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 80).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("cel_doznaka"), QStringLiteral("Цел на дознаката"), 180);
    DBGrid2->addColumn(QStringLiteral("povikuvanje"), QStringLiteral("Повикување"), 120);
    DBGrid2->addColumn(QStringLiteral("zadolz"), QStringLiteral("Задолжување"), 120);
    DBGrid2->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 60);
    DBGrid2->addColumn(QStringLiteral("sifra"), QStringLiteral("Шиф"), 35);
    // The lines start locked; dali_odgovara_smetka opens them for typing once the account check
    // succeeds and locks them again when it fails.
    DBGrid2->setReadOnly(true);
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    m_items.setDataset(&tables.Mraspored);
    DBGrid3->setDataSource(&m_items);
    DBGrid3->addColumn(QStringLiteral("vvrska"), QStringLiteral("Поврзување"), 110);
    DBGrid3->addColumn(QStringLiteral("saldo"), QStringLiteral("Салдо"), 90);
    DBGrid3->setReadOnly(true);
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Отворени ставки"));
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("цел"));
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("повик"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("10-0005"));
    Edit1->setMaximumWidth(90);
    Button6 = create<QPushButton>("Button6", QStringLiteral("Пренеси во финансии"));
    auto command = [this](const char* name, const QString& text) {
        // Commands are flat buttons, so they look like captions but still work with ui::onClick.
        QPushButton* b = create<QPushButton>(name, text);
        b->setFlat(true);
        return b;
    };
    Label16 = command("Label16", QStringLiteral("Освежи"));
    Label17 = command("Label17", QStringLiteral("Одстрани од налог"));
    Label19 = command("Label19", QStringLiteral("Одстрани период"));
    Label69 = command("Label69", QStringLiteral("последен"));
    Label70 = command("Label70", QStringLiteral("следен"));
    Label20 = command("Label20", QStringLiteral("Отвори финансии"));
    Label13 = command("Label13", QStringLiteral("Шеми"));
    Label32 = command("Label32", QStringLiteral("Стави во Службени сметки"));
    Label24 = command("Label24", QStringLiteral("V"));
    Label24->setToolTip(QStringLiteral("Пренеси конто во празни конта"));
    Label26 = command("Label26", QStringLiteral("П-З"));
    Label26->setToolTip(QStringLiteral("Повикувањата и задолжувањата менуваат места"));
    Label18 = command("Label18", QStringLiteral("Освежи конта"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("recalc"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Додели ги сметките на фирмите"));
    Label25 = command("Label25", QStringLiteral("Пронајди по повикување задолжување"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Пронајди по име"));
    CheckBox7 = create<QCheckBox>("CheckBox7", QStringLiteral("Барај и во службени"));
    Label7 = command("Label7", QStringLiteral("Фирми"));
    Label6 = command("Label6", QStringLiteral("[#]"));
    m_official.setDataset(&scheme.Qcrnismetki);
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_official);
    DBGrid4->addColumn(QStringLiteral("smetka"), QStringLiteral("Службена сметка"), 150);
    DBGrid4->setReadOnly(true);
    DBGrid4->hide();

    // The lists that pop up over the lines.
    DBGrid7 = new ledger::PartnerPickGrid(m_ledger, this);
    DBGrid7->setObjectName(QStringLiteral("DBGrid7"));
    DBGrid11 = new ledger::AccountPickGrid(m_ledger, this);
    DBGrid11->setObjectName(QStringLiteral("DBGrid11"));
    Qnajopis.setObjectName(QStringLiteral("Qnajopis"));
    m_opis.setDataset(&Qnajopis);
    DBGrid10 = makeGrid(this, "DBGrid10", &m_opis,
                        {{"nalog", "Налог", 70}, {"konto", "Конто", 60}, {"firma", "Фирма", 55}, {"fir_ime", "Име на фирмата", 180},
                         {"data", "Дата", 80}, {"opis", "Опис", 220}, {"dolguva", "Долгува", 80}, {"pobaruva", "Побарува", 80}});
    Mholders.setObjectName(QStringLiteral("Mholders"));
    // A table with no query behind it: DBGrid2DblClick empties and refills it with the partners
    // that hold an account, and DBGrid12CellClick reads the chosen number back from it.
    Mholders.addFieldDef(QStringLiteral("firma"), data::FieldType::Integer, 0);
    Mholders.addFieldDef(QStringLiteral("fir_ime"), data::FieldType::String, 60);
    Mholders.createTable();
    m_holders.setDataset(&Mholders);
    DBGrid12 = makeGrid(this, "DBGrid12", &m_holders, {{"firma", "#", 55}, {"fir_ime", "фирма", 250}});
    // Both lists lie over the form outside its layout and are placed by showList. A click on a
    // column title closes the list without choosing anything.
    for (ui::DBGrid* list : {DBGrid10, DBGrid12}) {
        list->setReadOnly(true);
        list->hide();
        list->onTitleClick = [list](int) { list->hide(); };
    }

    auto makePanel = [this](const char* name) {
        QFrame* p = create<QFrame>(name);
        p->setFrameShape(QFrame::StyledPanel);
        p->setAutoFillBackground(true);
        return p;
    };
    auto panelCommand = [](QFrame* panel, const char* name, const QString& text) {
        auto* b = new QPushButton(text, panel);
        b->setObjectName(QLatin1String(name));
        b->setFlat(true);
        return b;
    };
    // The bank scheme panel.
    Panel1 = makePanel("Panel1");
    // The panel's grids work directly on the scheme's datasets, so a change made here is a change
    // of the scheme and not of a copy kept by the window.
    m_rules.setDataset(&scheme.Qak2);
    m_banks.setDataset(&scheme.Qakban);
    m_codes.setDataset(&scheme.Qbanki_sifri);
    m_treasury.setDataset(&scheme.Qakt);
    DBGrid5 = makeGrid(Panel1, "DBGrid5", &m_rules,
                       {{"mag2", "Шифра", 50}, {"zadolz", "Програма", 160}, {"dolguva", "Конто Долг.", 80},
                        {"pobaruva", "Конто Побар.", 80}, {"firma", "Фирма", 60}});
    DBGrid9 = new ledger::AccountPickGrid(m_ledger, Panel1);
    DBGrid9->setObjectName(QStringLiteral("DBGrid9"));
    // DBGrid6 and DBGrid13 are both built here over m_banks, so the two panels show the same rows
    // and share one current row.
    auto banksGrid = [this](QWidget* parent, const char* name) {
        return makeGrid(parent, name, &m_banks, {{"zadolz", "Сметка", 140}, {"konto", "Конто", 60}, {"grnal", "Гр.", 35}});
    };
    DBGrid6 = banksGrid(Panel1, "DBGrid6");
    DBGrid8 = makeGrid(Panel1, "DBGrid8", &m_codes, {{"sifra", "Шифра", 50}, {"opis", "Опис", 220}});
    DBGrid8->setReadOnly(true);
    Label12 = panelCommand(Panel1, "Label12", QStringLiteral("X"));
    {
        ui::Box box = ui::Box::vertical(Panel1);
        box.row().add(new QLabel(QStringLiteral("Шема за книжење на шифри 100, 101..."), Panel1)).stretch().add(Label12);
        ui::Box grids = box.row(1);
        grids.add(DBGrid5, 3);
        ui::Box banks = grids.column(2);
        banks.add(new QLabel(QStringLiteral("Конта за банки"), Panel1)).add(DBGrid6, 1);
        ui::Box codes = grids.column(2);
        codes.add(new QLabel(QStringLiteral("Шифри за плаќање"), Panel1)).add(DBGrid8, 1);
        box.add(new QLabel(QStringLiteral("Катастар: Шифра празна, Програма KATASTAR SKOPJE"), Panel1));
    }
    Panel1->hide();

    // The treasury panel.
    Panel2 = makePanel("Panel2");
    DBGrid13 = banksGrid(Panel2, "DBGrid13");
    DBGrid14 = makeGrid(Panel2, "DBGrid14", &m_treasury,
                        {{"konto", "Конто", 80}, {"dolguva", "2200", 60}, {"dod1", "1981", 60}, {"pobaruva", "1220", 60},
                         {"dod2", "2981", 60}});
    Label29 = panelCommand(Panel2, "Label29", QStringLiteral("X"));
    Label31 = panelCommand(Panel2, "Label31", QStringLiteral("пополни"));
    {
        ui::Box box = ui::Box::vertical(Panel2);
        box.row().add(new QLabel(QStringLiteral("Трезор"), Panel2)).stretch().add(Label29);
        ui::Box grids = box.row(1);
        ui::Box banks = grids.column(1);
        banks.add(new QLabel(QStringLiteral("Конта за банки"), Panel2)).add(DBGrid13, 1);
        ui::Box extra = grids.column(2);
        extra.row().add(new QLabel(QStringLiteral("Дополнителни раскнижувања за конто"), Panel2)).stretch().add(Label31);
        extra.add(DBGrid14, 1);
    }
    Panel2->hide();
    Button2 = create<QPushButton>("Button2", QStringLiteral("Преглед на фајлови за импорт"));
    Button7 = create<QPushButton>("Button7", QStringLiteral("3 во 1"));
    Button7->setToolTip(QStringLiteral("Автоматско превземање на фајлови од Downloads и импортирање на изводи"));
    Panel3 = create<QFrame>("Panel3");
    Panel3->setFrameShape(QFrame::StyledPanel);
    Panel3->setAutoFillBackground(true);
    ListBox1 = create<QListWidget>("ListBox1");
    // With MultiSelection a click toggles one file and leaves the others as they are. Button7Click
    // selects the whole list, so the user only clicks the files to leave out.
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    Button8 = create<QPushButton>("Button8", QStringLiteral("Спроведи"));
    Button8->setDefault(true);
    Label23 = command("Label23", QStringLiteral("X"));
    {
        ui::Box panel = ui::Box::vertical(Panel3);
        panel.row()
            .add(new QLabel(QStringLiteral("Автоматско превземање на фајлови од Downloads и импортирање на изводи"), Panel3))
            .stretch()
            .add(Label23);
        panel.add(ListBox1, 1);
        panel.row().stretch().add(Button8);
    }
    Panel3->hide();
    StatusBar1 = create<QStatusBar>("StatusBar1");

    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    top.add(Label1).stretch().add(Label2).spacing(12).add(Label3).add(Image1).add(Image2);
    ui::Box middle = form.row();
    ui::Box commands = middle.column();
    commands.add(CheckBox4).add(Button1).add(CheckBox6).spacing(12).add(Label21);
    ui::Box period = commands.row();
    period.add(Label8).add(ME1).add(ME2);
    ui::Box voucher = commands.row();
    voucher.labelled(QStringLiteral("Налог"), Edit1).add(Label69).add(Label70);
    ui::Box notes = commands.row();
    notes.add(CheckBox2).add(CheckBox3).add(CheckBox1);
    commands.add(Button6).add(Label16).add(Label17).add(Label19).add(Label20);
    commands.spacing(12).add(Button2).add(Button7);
    commands.stretch();
    ui::Box accounts = middle.column();
    // Must run over the same eight positions that were filled above, so that a marker stands next
    // to its own account.
    for (int i = 0; i < 8; ++i)
        accounts.row().add(clientAccounts.at(i)).add(accountMarkers.at(i)).stretch();
    ui::Box partner = middle.column(1);
    partner.add(Label4).add(Label5).add(DBGrid1, 1);
    form.flow().add(Button5).add(CheckBox7).add(Label25).add(Label24).add(Label26).add(Label18).add(Button4).add(Button3).add(Label32)
        .add(Label6).add(Label7).add(Label13);
    ui::Box bottom = form.row(2);
    bottom.add(DBGrid2, 4);
    ui::Box side = bottom.column(1);
    side.add(DBGrid3, 1).add(DBGrid4, 1);
    form.add(Panel1, 1);
    form.add(Panel2, 1);
    form.add(Panel3);
    form.add(StatusBar1);
    resize(1100, 640);

    ui::onClick(Button1, [this] { Button1Click(); });
    connect(CheckBox4, &QCheckBox::toggled, this, [this] { CheckBox4Click(); });
    ui::onClick(Label8, [this] { Label8Click(); });
    ui::onClick(Label21, [this] { Label21Click(); });
    ui::onClick(Button6, [this] { Button6Click(); });
    ui::onClick(Label16, [this] { Label16Click(); });
    ui::onClick(Label17, [this] { Label17Click(); });
    ui::onClick(Label19, [this] { Label19Click(); });
    ui::onClick(Label69, [this] { Label69Click(); });
    ui::onClick(Label70, [this] { Label70Click(); });
    ui::onClick(Label20, [this] { Label20Click(); });
    DBGrid1->onCellClick = [this](int) { DBGrid1CellClick(); };
    ui::onClick(Label13, [this] { Label13Click(); });
    ui::onClick(Label31, [this] { Label31Click(); });
    ui::onClick(Label32, [this] { Label32Click(); });
    ui::onClick(Label24, [this] { Label24Click(); });
    ui::onClick(Label26, [this] { Label26Click(); });
    ui::onClick(Label18, [this] { Label18Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Label25, [this] { Label25Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button7, [this] { Button7Click(); });
    ui::onClick(Button8, [this] { Button8Click(); });
    ui::onClick(Label23, [this] { Label23Click(); });
    ui::onClick(Label7, [this] { Label7Click(); });
    ui::onClick(Label6, [this] { Label6Click(); });
    ui::onClick(Label12, [this] { Label12Click(); });
    ui::onClick(Label29, [this] { Label29Click(); });
    DBGrid4->onTitleClick = [this](int) { DBGrid4->hide(); };
    DBGrid2->onColExit = [this] { DBGrid2ColExit(); };
    DBGrid2->onCellClick = [this](int) { DBGrid2CellClick(); };
    DBGrid2->onDblClick = [this] { DBGrid2DblClick(); };
    // Entering the lines by hand allows pick lists again, whatever the search by name left in
    // pass2.
    DBGrid2->onEnter = [this] { pass2 = true; };
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& style) { DBGrid2DrawCell(row, col, style); };
    DBGrid7->onPicked = [this](int firma) { DBGrid7Pick(firma); };
    DBGrid11->onPicked = [this](const QString& konto) { DBGrid11Pick(konto); };
    DBGrid10->onCellClick = [this](int) { DBGrid10CellClick(); };
    DBGrid12->onCellClick = [this](int) { DBGrid12CellClick(); };
    DBGrid5->onColExit = [this] { DBGrid5ColExit(); };
    DBGrid5->onCellClick = [this](int) { showCodeOfRule(); };
    DBGrid9->onPicked = [this](const QString& konto) { DBGrid9Pick(konto); };
    DBGrid9->onStatus = [this](const QString& text) { StatusBar1->showMessage(text); };
    // Keeps the payment-code list on the code of the current rule while the user moves through the
    // rules.
    scheme.Qak2.afterScroll = [this](Dataset&) { showCodeOfRule(); };
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    // A stored change of a line's partner or account shows its open items.
    tables.Mizvod2.afterPost = [this](Dataset&) { osvezi_vvrska(); };
    // One move in the headers sets off a chain: headerChanged filters the lines and goes to the
    // first, which can call lineChanged, which shows the partner and the open items. Loops over
    // Mizvod1, as in Label16Click and Label19Click, set off the same chain at each step.
    tables.Mizvod1.afterScroll = [this](Dataset&) { headerChanged(); };
    tables.Mizvod2.afterScroll = [this](Dataset&) { lineChanged(); };
    // While an import runs the partners of the lines are not shown one by
    // one: the current line's partner shows when it is done.
    rules.onPartner = [this](int firma) {
        if (!importodfile)
            showPartner(firma);
    };
    rules.onAccountToAssign = [this] { StatusBar1->showMessage(QStringLiteral("Може да се додели сметката на фирмата.")); };
    // The treasury's counter party by name; one hit is the partner.
    import.partnerSearch = [this](const QString& name) {
        // The activ setting is read at each search, so a change made while the window is open
        // counts from the next one.
        const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
        const ledger::PartnerHit hit =
            ledger::partnerHit(ledger::Lookups(m_conn, m_shell.scope(), m_ledger).barajFirma(name, activ), m_ledger);
        // A single hit is accepted only if it was not found by number, since the text is a name
        // and digits in it must not be taken for a partner number. Several hits or none give 0,
        // which leaves the line without a partner.
        return hit.kind == ledger::PartnerHit::Taken && !hit.byNumber ? hit.firma : 0;
    };
    import.onFile = [this](const QString& path) {
        // The import holds the event loop, so without processEvents the file name would not be
        // drawn until the run is over. Waiting events are delivered here too, which means handlers
        // can run while importodfile is still true.
        StatusBar1->showMessage(QStringLiteral("Се чита %1 ...").arg(QFileInfo(path).fileName()));
        QCoreApplication::processEvents();
    };
    Image1->hide();
    Image2->hide();
}

Tf_izvodi::~Tf_izvodi() = default;

// The texts in the order of the select in readScheme: three cl_smetka, three cl_dep, two cl_tel.
// They are read from the labels, so before the first readScheme they are eight empty strings.
// Label13Click relies on the order when it takes the first six.
QStringList Tf_izvodi::clientFields() const
{
    QStringList out;
    for (const QLabel* l : clientAccounts)
        out << l->text();
    return out;
}

// Loads what the import and the line rules depend on: the client's accounts, the official
// accounts, the posting rules with their default accounts, and the partners. scheme must be open,
// since the rules are read from Qak2, and k120 and k220 must be set. FormActivate sees to both
// before it calls this.
void Tf_izvodi::readScheme()
{
    const data::Session s = m_shell.scope();
    // Made with eight empty entries, so a client without a row clears the labels instead of
    // leaving those of the client shown before.
    QStringList fields(8);
    {
        auto rs = m_conn.query(data::Sql("select cl_smetka1, cl_smetka2, cl_smetka3, cl_dep1, cl_dep2, cl_dep3,"
                                         " cl_tel1, cl_tel2 from clients where knig=? and client=? limit 1",
                                         {s.knig, s.client}));
        if (rs.next())
            for (int i = 0; i < 8; ++i)
                fields[i] = rs.text(i);
    }
    for (int i = 0; i < 8; ++i)
        clientAccounts.at(i)->setText(fields.at(i));
    tables.setOfficialAccounts(scheme.officialAccounts());
    rules.rules = StatementLineRules::rulesOf(scheme.Qak2);
    // Passed in the order debit-side default k120, then k220, as FormActivate worked them out;
    // they have to be read before this line runs.
    rules.defaults = {k120, k220};
    partners.load();
}

// Brings the window up in a fresh state: scheme read again, period set to the whole year, flags at
// rest. The client's accounts and the rules are not read here but in FormActivate.
void Tf_izvodi::otvori()
{
    scheme.reopen();
    Label8Click();
    vo_izvod = true;
    Image1->hide();
    importodfile = false;
    pass2 = true;
    showNormal();
    raise();
}

// Sets the period to the whole working year; for godina 2025 the fields become 01.01.25 and
// 31.12.25.
void Tf_izvodi::Label8Click()
{
    const int godina = m_shell.scope().godina;
    ME1->setText(QDate(godina, 1, 1).toString(QStringLiteral("dd.MM.yy")));
    ME2->setText(QDate(godina, 12, 31).toString(QStringLiteral("dd.MM.yy")));
}

// Reads the settings again on activation, because client, year or scheme may have changed in
// another window. The order matters: first the default accounts, then an open scheme, then
// readScheme, which uses both, and last the account check, which needs the client's accounts in
// the labels.
void Tf_izvodi::FormActivate()
{
    const data::Session s = m_shell.scope();
    k120.clear();
    k220.clear();
    auto rs = m_conn.query(data::Sql("select k120, k220 from konta120220 where knig=? and den=1 order by idkonta120220",
                                     {s.knig}));
    while (rs.next()) {
        // Each default takes the first row that has a value for it, independently of the other.
        // With the rows ('', 2201) and (1201, 2202) the result is k120 = 1201 from the second row
        // and k220 = 2201 from the first.
        if (k120.isEmpty())
            k120 = rs.text(0).trimmed();
        if (k220.isEmpty())
            k220 = rs.text(1).trimmed();
    }
    // A customer with no rows in konta120220, or with blank ones, still gets usable defaults.
    if (k120.isEmpty())
        k120 = QStringLiteral("1200");
    if (k220.isEmpty())
        k220 = QStringLiteral("2200");
    // FormClose closes the scheme, so a window activated again after closing has to reopen it. An
    // open scheme is left alone, which keeps the current rows of its grids.
    if (!scheme.Qak2.isActive())
        scheme.reopen();
    readScheme();
    dali_odgovara_smetka();
    pass2 = true;
}

// Closes the scheme's datasets; methods that may run later test isActive() before they read Qak2.
void Tf_izvodi::FormClose() { scheme.close(); }

void Tf_izvodi::CheckBox4Click() { Button1->setEnabled(CheckBox4->isChecked()); }

// Runs the whole import: settings, files, captions, vouchers, then the account check. importodfile
// is true during the reading, so the callbacks don't look up a partner and its open items for each
// line that arrives. It is reset before the refresh below, so that the current line can show its
// partner again.
void Tf_izvodi::Button1Click()
{
    vo_izvod = true;
    importodfile = true;
    Image1->hide();
    Image2->hide();
    // Must come before the run, because the rules and partners loaded here are applied to lines as
    // they are saved.
    readScheme();
    import.ansi = CheckBox6->isChecked();
    // The filter still holds account and number of the header shown last and would hide the new
    // lines; headerChanged sets a new one at the end.
    tables.Mizvod2.setFiltered(false);
    try {
        // The run returns how many lines have no statement header. Such lines match no header's
        // filter, so the user would never see them; the message tells that they exist.
        const int orphans = import.run(folder);
        if (orphans > 0)
            ui::dialogs().message(QStringLiteral("%1 ставки од изводите немаат заглавие на извод и не се прикажани.").arg(orphans));
    } catch (const core::KovraError& e) {
        ui::dialogs().error(QStringLiteral("Изводите не се вчитани.\n") + e.text());
    }
    // Taken over after a failed import as well, so that the check below judges what the import
    // left behind and not the captions of an earlier run.
    Label2->setText(import.bankCaption);
    Label3->setText(import.accountCaption);
    importodfile = false;
    // Statements posted before show their voucher at once.
    Label16Click();
    // headerChanged is called outright as well, so the filter is right even if first() caused no
    // scroll; with no headers it switches the filter off.
    tables.Mizvod1.first();
    headerChanged();
    dali_odgovara_smetka();
    // Locks the import until the user ticks the box again. Unticking already disables Button1
    // through CheckBox4Click, but no signal comes if the box was unticked before, as can happen
    // when Button8Click starts the import, hence the explicit line after it.
    CheckBox4->setChecked(false);
    Button1->setEnabled(false);
}

// Adds the lines of the courier's specification to those already loaded. The red found by the loop
// tells importKargo where the present lines end.
void Tf_izvodi::Label21Click()
{
    // Walks back from the last line and stops at the first red that is not 0. Lines with red 0 are
    // passed over, and without any numbered line the result stays 0.
    int lastRed = 0;
    for (tables.Mizvod2.last(); !tables.Mizvod2.bof() && lastRed == 0; tables.Mizvod2.prior())
        lastRed = F(tables.Mizvod2, "red")->asInteger();
    import.accountCaption = Label3->text();
    tables.Mizvod2.setFiltered(false);
    try {
        const int added = import.importKargo(folder, lastRed);
        StatusBar1->showMessage(QStringLiteral("Внесени %1 ставки од Карго.").arg(added));
    } catch (const core::KovraError& e) {
        ui::dialogs().error(e.text());
    }
    // The filter was lifted for the import; this puts back the one of the current header.
    headerChanged();
}

// Compares the account from the files with the client's eight accounts and shows the verdict as
// tick or cross, marker and status text. The verdict stays in m_check, where moze_ponatamu reads
// it, so this has to run again after a change of Label3, of the headers or of the client's
// accounts.
void Tf_izvodi::dali_odgovara_smetka()
{
    for (QLabel* m : accountMarkers)
        m->hide();
    Image1->hide();
    Image2->hide();
    // The money:: qualifier is needed: inside the class the plain name finds this method and hides
    // the free function.
    m_check = money::dali_odgovara_smetka(Label3->text(), tables.Mizvod1, clientFields());
    smetka_no = m_check.smetka_no;
    if (m_check.ok) {
        // Relies on ok coming with a smetka_no between 1 and 8, since 0 would give the index -1.
        accountMarkers.at(smetka_no - 1)->show();
        Image1->show();
        StatusBar1->showMessage(QStringLiteral("Се е во ред, може да продолжете со преносот."));
    } else {
        // The account can be found among the client's and the check still fail; the marker then
        // shows which one it was, next to the red cross.
        if (smetka_no > 0)
            accountMarkers.at(smetka_no - 1)->show();
        Image2->show();
        StatusBar1->showMessage(
            QStringLiteral("Сметката од фајловите не одговара на сметките од клиентот! Не може да продолжите со преносот."));
    }
    DBGrid2->setReadOnly(!m_check.ok);
}

// Asks the stored verdict without comparing again, so it is as current as the last call of
// dali_odgovara_smetka.
bool Tf_izvodi::moze_ponatamu() { return money::moze_ponatamu(m_check); }

// The lines shown are those of the current header: its account and number.
void Tf_izvodi::headerChanged()
{
    Dataset& lines = tables.Mizvod2;
    // Without headers there is nothing to filter by, so the filter is switched off instead of
    // keeping that of a header that is gone.
    if (tables.Mizvod1.isEmpty()) {
        lines.setFiltered(false);
        return;
    }
    const QString smetka = F(tables.Mizvod1, "smetka")->asString();
    const int izvod = F(tables.Mizvod1, "izvod")->asInteger();
    // Account and number are captured as values, so the filter doesn't follow the header's cursor
    // and has to be set again after each move. Both are compared, because two accounts can each
    // have a statement with the same number.
    lines.setFilter([smetka, izvod](const Dataset& ds) {
        return F(ds, "izvod")->asInteger() == izvod && F(ds, "smetka")->asString() == smetka;
    });
    lines.setFiltered(true);
    lines.first();
}

// Shows partner and open items of the line just reached. It does nothing until vo_izvod is set by
// otvori or by an import, and nothing for an empty table, where no field could be read.
void Tf_izvodi::lineChanged()
{
    if (!vo_izvod || tables.Mizvod2.isEmpty())
        return;
    showPartner(F(tables.Mizvod2, "firma")->asInteger());
    osvezi_vvrska();
}

// Fills the two labels with the partner's name and its four accounts. A number of 0 or below means
// a line without partner and clears both; a number that is not found clears them too, since the
// name and the list of accounts stay empty.
void Tf_izvodi::showPartner(int firma)
{
    if (firma <= 0) {
        Label4->clear();
        Label5->clear();
        return;
    }
    // Opens the ledger's own Qfirmi on this partner, so code that reads m_ledger.Qfirmi afterwards
    // finds this partner there and not the earlier one.
    m_ledger.openQfirmi(m_shell.scope().cfirma(firma));
    const Dataset& q = m_ledger.Qfirmi;
    const bool found = q.isActive() && !q.isEmpty();
    Label4->setText(found ? F(q, "fir_ime")->asString() : QString());
    QStringList accounts;
    if (found)
        for (const char* c : {"fir_smetka1", "fir_smetka2", "fir_dep1", "fir_dep2"})
            accounts << F(q, c)->asString();
    Label5->setText(accounts.join(QStringLiteral("   ")));
}

// ------------------------------------------------------------ posting

StatementPosting Tf_izvodi::posting() const { return StatementPosting(m_conn, m_shell.session()); }

// Reads both dates and returns false after naming the first bad one, so callers may use od and doo
// only when it returns true. It does not compare the two: if od is later than doo, no date lies
// between them.
bool Tf_izvodi::period(QDate& od, QDate& doo)
{
    // "dd.MM.yy": the two-digit year is of this century.
    auto read = [](const QLineEdit* e) {
        // Qt places a two-digit year in the 1900s, so 31.12.25 is read as 1925 and moved to 2025
        // below. An invalid date is passed on as it is, for the test at the end.
        const QDate d = QDate::fromString(e->text(), QStringLiteral("dd.MM.yy"));
        return d.isValid() ? d.addYears(100) : d;
    };
    od = read(ME1);
    doo = read(ME2);
    for (const auto& [d, e] : {std::pair{od, ME1}, std::pair{doo, ME2}})
        if (!d.isValid()) {
            ui::dialogs().error(QStringLiteral("'%1' не е валиден датум").arg(e->text()));
            return false;
        }
    return true;
}

// A click on a statement narrows the period to its own day, so Button6 and Label19 then work on
// that day alone.
void Tf_izvodi::DBGrid1CellClick()
{
    if (tables.Mizvod1.isEmpty())
        return;
    const QString d = F(tables.Mizvod1, "data")->asDate().toString(QStringLiteral("dd.MM.yy"));
    ME1->setText(d);
    ME2->setText(d);
}

// Posts the statements of the period and shows the voucher. It needs a good account check and two
// valid dates. The headers' vouchers are read again before and after: first so the choice rests on
// the journal, then so the new number appears in the grid. An error from the posting is shown and
// the ledger window is not opened.
void Tf_izvodi::Button6Click()
{
    if (!moze_ponatamu())
        return;
    QDate od, doo;
    if (!period(od, doo))
        return;
    // What the journal holds decides what is posted, not what the grid showed.
    Label16Click();
    PostingChoices choices;
    choices.od = od;
    choices.doo = doo;
    choices.cel = CheckBox2->isChecked();
    choices.povik = CheckBox3->isChecked();
    choices.openItems = CheckBox1->isChecked();
    // The caption set by the import is the only sign of a treasury statement here; Label13Click
    // tests the same text, so the two must change together.
    choices.treasury = Label2->text() == QStringLiteral("Трезор");
    const QString nalog = Edit1->text().trimmed();
    try {
        const ledger::PostingResult r = posting().post(nalog, StatementSet::of(tables), choices);
        Label16Click();
        StatusBar1->showMessage(r.message());
        showLedger(r.nalog);
    } catch (const core::KovraError& e) {
        ui::dialogs().message(e.text());
    }
}

// Brings the nalog column of the headers in line with the journal. The vouchers are fetched for
// all heads in one call and then matched by account and statement number.
void Tf_izvodi::Label16Click()
{
    Dataset& h = tables.Mizvod1;
    if (h.isEmpty())
        return;
    const QDate at = F(h, "data")->asDate();
    const StatementSet set = StatementSet::of(tables);
    const StatementPosting p = posting();
    // A key that is not in the hash gives an empty string, which is what clears the number of a
    // header whose voucher has been removed from the journal.
    const QHash<QString, QString> vouchers = p.vouchersOf(set.heads);
    for (h.first(); !h.eof(); h.next()) {
        const int izvod = F(h, "izvod")->asInteger();
        const QString nalog = izvod > 0 ? vouchers.value(p.statementKey(F(h, "smetka")->asString(), izvod)) : QString();
        // Headers that already show the right voucher are not edited, which spares a post and its
        // callbacks.
        if (F(h, "nalog")->asString() != nalog && data::startEdit(h)) {
            F(h, "nalog")->setAsString(nalog);
            h.post();
        }
    }
    // The loop leaves the cursor at the end, so the table goes back to a header with the date that
    // was current before.
    h.locate(QStringLiteral("data"), at);
}

// Removes the posting of the current header and returns true when a voucher was really touched. An
// empty answer from remove means there was nothing to take out. Errors are shown here, so callers
// need not handle them; Label17Click and Label19Click refresh the headers whatever the result.
bool Tf_izvodi::otstrani_nalog()
{
    if (tables.Mizvod1.isEmpty())
        return false;
    try {
        const QString nalog =
            posting().remove(F(tables.Mizvod1, "smetka")->asString(), F(tables.Mizvod1, "izvod")->asInteger());
        if (nalog.isEmpty())
            return false;
        StatusBar1->showMessage(QStringLiteral("Ok"));
        return true;
    } catch (const core::KovraError& e) {
        ui::dialogs().message(e.text());
        return false;
    }
}

void Tf_izvodi::Label17Click()
{
    otstrani_nalog();
    Label16Click();
}

// Removes the postings of the headers whose date lies in the period, both ends included. Headers
// with an empty nalog are skipped, so the column has to be current. otstrani_nalog works on the
// row the loop stands on, and the numbers are refreshed once, after the loop.
void Tf_izvodi::Label19Click()
{
    QDate od, doo;
    if (!period(od, doo))
        return;
    Dataset& h = tables.Mizvod1;
    for (h.first(); !h.eof(); h.next()) {
        const QDate d = F(h, "data")->asDate();
        if (!F(h, "nalog")->asString().isEmpty() && d >= od && d <= doo)
            otstrani_nalog();
    }
    Label16Click();
}

// The voucher is looked up for the account in Label3. If none is found, the number typed in Edit1
// stays; Label70Click does the same.
void Tf_izvodi::Label69Click()
{
    const QString n = posting().lastVoucher(Label3->text());
    if (!n.isEmpty())
        Edit1->setText(n);
}

void Tf_izvodi::Label70Click()
{
    const QString n = posting().nextVoucher(Label3->text());
    if (!n.isEmpty())
        Edit1->setText(n);
}

void Tf_izvodi::Label20Click() { showLedger(Edit1->text().trimmed()); }

// Brings the ledger window forward and moves it to the voucher. Text that is not a voucher number,
// an empty one included, still opens the window but leaves its position alone.
void Tf_izvodi::showLedger(const QString& nalog)
{
    if (!ledger::f_finansii)
        return;
    ledger::Tf_finansii& f = *ledger::f_finansii;
    f.showNormal();
    f.raise();
    const auto number = ledger::VoucherNumber::parse(nalog);
    if (!number)
        return;
    // A voucher posted a moment ago is not yet among the rows read earlier, so they are refreshed
    // before the window is moved to it.
    if (f.dm().Qgkniga2.isActive())
        f.dm().Qgkniga2.refresh();
    f.postavi_vo_nalog(number->nalog, number->podgrupa_kn, 0);
}

// ------------------------------------------------------------ open items

void Tf_izvodi::CheckBox1Click()
{
    if (!tables.Mizvod2.isEmpty())
        showPartner(F(tables.Mizvod2, "firma")->asInteger());
    osvezi_vvrska();
}

// Refills the open items for the current line. While the box is unticked or an import runs it
// returns before touching the list, so old items stay until Button4 empties them. Once past that
// test the list is emptied first, so a line that doesn't qualify shows nothing.
void Tf_izvodi::osvezi_vvrska()
{
    if (!CheckBox1->isChecked() || importodfile)
        return;
    data::MemTable& items = tables.Mraspored;
    items.emptyTable();
    const Dataset& line = tables.Mizvod2;
    if (line.isEmpty())
        return;
    const int firma = F(line, "firma")->asInteger();
    const QString konto = F(line, "konto")->asString();
    // Only accounts beginning with 12, 22 or 24 have open items here: 1200 gives 12 and is listed,
    // 1000 gives 10 and leaves the list empty.
    const QString kind = konto.left(2);
    if (firma <= 0 || (kind != QStringLiteral("12") && kind != QStringLiteral("22") && kind != QStringLiteral("24")))
        return;
    const int red = F(line, "red")->asInteger();
    for (const ledger::OpenLink& item : posting().openItems(konto, firma)) {
        items.append();
        F(items, "red")->setAsInteger(red);
        F(items, "vvrska")->setAsString(item.vvrska);
        // The balance column is an integer, so the list shows whole units; it is a guide for the
        // eye and not the exact amount.
        F(items, "saldo")->setAsInteger(int(item.saldo.roundToUnits()));
        items.post();
    }
    items.first();
}

// ------------------------------------------------------------ folder and downloads

void Tf_izvodi::Button2Click()
{
    if (!StatementFolder(folder).ensure()) {
        ui::dialogs().message(QStringLiteral("Не може да се направи фолдерот ") + QDir::toNativeSeparators(folder));
        return;
    }
    if (!f_izvsodrzina)
        return;
    f_izvsodrzina->setFolder(folder);
    f_izvsodrzina->showNormal();
    f_izvsodrzina->raise();
}

// Offers today's files from the downloads folder, all selected. The folder found is kept in
// fdownloads, because Button8Click copies from there later. With no folder or no files the panel
// is closed again.
void Tf_izvodi::Button7Click()
{
    Panel3->show();
    Panel3->raise();
    ListBox1->clear();
    fdownloads = StatementFolder::downloadsFolder();
    if (fdownloads.isEmpty()) {
        Panel3->hide();
        ui::dialogs().message(QStringLiteral("Could not find MyDocuments folder location."));
        return;
    }
    ListBox1->addItems(StatementFolder::filesOfDay(fdownloads, QDate::currentDate()));
    if (ListBox1->count() > 0) {
        ListBox1->selectAll();
        return;
    }
    ui::dialogs().message(QStringLiteral("Нема фајлови за импорт симнати денес."));
    Panel3->hide();
}

// Replaces the contents of the import folder with the chosen files and imports them. The question
// is asked only when the folder holds files, since just then something is deleted. Nothing has
// been changed up to the point where the user may decline.
void Tf_izvodi::Button8Click()
{
    QStringList names;
    for (const QListWidgetItem* item : ListBox1->selectedItems())
        names << item->text();
    if (names.isEmpty())
        return;
    const StatementFolder target(folder);
    if (!target.files().isEmpty()
        && !ui::dialogs().confirm(QStringLiteral("Фајловите во %1 ќе се избришат и на нивно место ќе се копираат "
                                                 "избраните. Да продолжам?")
                                      .arg(QDir::toNativeSeparators(folder))))
        return;
    if (!target.ensure()) {
        ui::dialogs().message(QStringLiteral("Не може да се направи фолдерот ") + QDir::toNativeSeparators(folder));
        return;
    }
    QStringList failed;
    // A braced list is evaluated from left to right, so the folder is cleared before the copying
    // starts. As separate function arguments the order would be open, and clear() could delete the
    // new files.
    for (const QString& text : {filesNotDone(QStringLiteral("Не може да се избришат"), target.clear()),
                                filesNotDone(QStringLiteral("Не може да се копираат"), target.copyFrom(fdownloads, names))})
        if (!text.isEmpty())
            failed << text;
    if (!failed.isEmpty())
        ui::dialogs().message(failed.join(QStringLiteral("\n")));
    Panel3->hide();
    CheckBox2->setChecked(true);
    // Called directly and not through the button, so it also works while Button1 is disabled.
    Button1Click();
}

void Tf_izvodi::Label23Click() { Panel3->hide(); }

// ------------------------------------------------------------ review

void Tf_izvodi::eachLine(const std::function<void(Dataset&)>& write)
{
    Dataset& l = tables.Mizvod2;
    if (l.isEmpty())
        return;
    // The record number brings the cursor back after the walk, so write must not add, delete or
    // reorder lines. The walk covers the lines the filter lets through, normally those of one
    // statement.
    const int at = l.recNo();
    for (l.first(); !l.eof(); l.next())
        write(l);
    l.setRecNo(at);
}

void Tf_izvodi::Label24Click()
{
    if (tables.Mizvod2.isEmpty())
        return;
    // Read before the walk, because eachLine moves the cursor and the current line would no longer
    // be the one the user chose.
    const QString konto = F(tables.Mizvod2, "konto")->asString();
    eachLine([&](Dataset& l) {
        if (F(l, "konto")->asString().isEmpty() && data::startEdit(l)) {
            F(l, "konto")->setAsString(konto);
            l.post();
        }
    });
}

void Tf_izvodi::Label26Click()
{
    eachLine([](Dataset& l) {
        // Both values are read before either is written; otherwise the first write would overwrite
        // the one still needed.
        const QString povik = F(l, "povikuvanje")->asString();
        const QString zadolz = F(l, "zadolz")->asString();
        if (!data::startEdit(l))
            return;
        F(l, "povikuvanje")->setAsString(zadolz);
        F(l, "zadolz")->setAsString(povik);
        l.post();
    });
}

// Saving a line without an account runs the saving rule again.
void Tf_izvodi::Label18Click()
{
    eachLine([](Dataset& l) {
        if (F(l, "konto")->asString().isEmpty() && data::startEdit(l))
            l.post();
    });
}

// Hands the lines' partners and counter accounts to assignAccounts in one call, after the walk.
// Lines marked crni go along with their mark and are not dropped here. The partners are loaded
// again afterwards, so later searches by account know the new assignments.
void Tf_izvodi::Button3Click()
{
    if (!moze_ponatamu())
        return;
    Button1->setDefault(true);
    std::vector<StatementReview::CounterAccount> lines;
    eachLine([&](Dataset& l) {
        lines.push_back({F(l, "firma")->asInteger(), F(l, "smetka2")->asString(), F(l, "crni")->asInteger() == 1});
    });
    const int changed = StatementReview(m_conn, m_shell.session()).assignAccounts(lines);
    partners.load();
    StatusBar1->showMessage(QStringLiteral("Сметки доделени на %1 фирми.").arg(changed));
}

// Lines without a partner: the partner of the one earlier ledger line whose
// description holds the debit reference, else the credit reference.
void Tf_izvodi::Label25Click()
{
    const StatementReview review(m_conn, m_shell.session());
    eachLine([&](Dataset& l) {
        if (F(l, "firma")->asInteger() > 0)
            return;
        // An amount in pobaruva makes the line an incoming payment, and the search is told which
        // side to look at.
        const bool receiving = F(l, "pobaruva")->asCurrency() > core::Currency();
        int firma = review.referencePartner(F(l, "zadolz")->asString(), receiving);
        if (firma == 0)
            firma = review.referencePartner(F(l, "povikuvanje")->asString(), receiving);
        if (firma > 0 && data::startEdit(l)) {
            F(l, "firma")->setAsInteger(firma);
            l.post();
        }
    });
}

void Tf_izvodi::Button4Click() { tables.Mraspored.emptyTable(); }

// To be called after a change of the scheme's tables. The reopening comes first, since the rules
// and the official accounts are then read from the fresh rows. Lines already loaded are not
// touched; Label18Click applies the new rules to those without an account.
void Tf_izvodi::schemeChanged()
{
    scheme.reopen();
    rules.rules = StatementLineRules::rulesOf(scheme.Qak2);
    tables.setOfficialAccounts(scheme.officialAccounts());
    showCodeOfRule();
}

// Adds to the scheme what the loaded lines need and opens the panel for it. Accounts and codes are
// collected in one walk, then the treasury gets rows by account and other banks get rules by
// payment code. The scheme is read again even after a refusal, because the bank accounts may have
// been stored before it came.
void Tf_izvodi::Label13Click()
{
    StatementReview review(m_conn, m_shell.session());
    QStringList konta;
    std::vector<std::pair<QString, QString>> codes;
    eachLine([&](Dataset& l) {
        konta << F(l, "konto")->asString();
        codes.emplace_back(F(l, "sifra")->asString(), F(l, "zadolz")->asString());
    });
    try {
        // The first six fields are the accounts and deposits; the last two come from cl_tel1 and
        // cl_tel2 and are left out.
        int added = review.registerBankAccounts(clientFields().mid(0, 6));
        added += Label2->text() == QStringLiteral("Трезор") ? review.addTreasuryRows(konta) : review.addCodeRules(codes);
        StatusBar1->showMessage(QStringLiteral("Додадени редови во шемата: %1").arg(added));
    } catch (const data::Refused& e) {
        // A silent refusal carries no text for the user, so it ends the step without a message.
        if (!e.silent())
            ui::dialogs().message(e.text());
    }
    schemeChanged();
    QFrame* panel = Label2->text() == QStringLiteral("Трезор") ? Panel2 : Panel1;
    panel->show();
    panel->raise();
}

void Tf_izvodi::Label31Click()
{
    try {
        StatementReview(m_conn, m_shell.session()).fillTreasury();
    } catch (const data::Refused& e) {
        if (!e.silent())
            ui::dialogs().message(e.text());
    }
    schemeChanged();
}

void Tf_izvodi::Label32Click()
{
    if (!moze_ponatamu() || tables.Mizvod2.isEmpty())
        return;
    try {
        StatementReview(m_conn, m_shell.session()).addOfficialAccount(F(tables.Mizvod2, "smetka2")->asString());
    } catch (const data::Refused& e) {
        if (!e.silent())
            ui::dialogs().message(e.text());
    }
    schemeChanged();
}

ledger::Lookups Tf_izvodi::lookups() { return ledger::Lookups(m_conn, m_shell.scope(), m_ledger); }

// Writes one field of the current line and posts at once, so the rules on saving and the refresh
// of the open items run right away. Without rows, or when the write is not accepted, nothing is
// posted.
void Tf_izvodi::putIntoLine(const char* field, const QVariant& value)
{
    Dataset& l = tables.Mizvod2;
    if (data::hasRows(l) && data::put(l, field, value))
        l.post();
}

// A pick list in front of the window, over the lower part of `over`.
void Tf_izvodi::showList(ui::DBGrid* list, QWidget* over)
{
    const QRect r = over->geometry();
    // The height follows the covered widget between 120 and 260: a grid 400 high gives 260, one 90
    // high gives 120. geometry() is relative to the parent, so list and `over` must have the same
    // parent for the position to fit.
    const int h = std::min(260, std::max(120, r.height()));
    list->setGeometry(r.x() + 40, std::max(0, r.bottom() - h), std::min(760, r.width()), h);
    list->show();
    list->raise();
    list->setFocus();
}

// Searches a partner by text and acts on the outcome: one match is written into the line, several
// open the pick list if pass2 allows it, otherwise a message goes to the status bar. The outcome
// is returned so that Button5Click can tell several candidates from none.
Typed Tf_izvodi::searchPartner(const QString& text)
{
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    ledger::Lookups look = lookups();
    const TypedPartner found = typedPartner(look, m_ledger, text, activ);
    if (found.result == Typed::Set) {
        look.postavi_firma(found.firma);
        putIntoLine("firma", found.firma);
    } else if (found.result == Typed::Choose && pass2) {
        showList(DBGrid7, DBGrid2);
    } else if (!found.message.isEmpty()) {
        StatusBar1->showMessage(found.message);
    }
    return found.result;
}

// From the current line on, each line without a partner is searched by its
// payer's name: whole and by its first word without the pick list, by its
// first two words with it; a line with several candidates stops the run
// there, its pick list open.
void Tf_izvodi::Button5Click()
{
    if (!moze_ponatamu())
        return;
    Dataset& l = tables.Mizvod2;
    if (l.isEmpty())
        return;
    // The current line counts even when a move to the last one left the
    // cursor at its end.
    auto nextLine = [&l] {
        l.next();
        return !l.eof();
    };
    do {
        // In a do-while loop continue jumps to the condition, so nextLine() still moves on and a
        // skipped line can't hold up the run.
        if (F(l, "firma")->asInteger() > 0 || (F(l, "crni")->asInteger() == 1 && !CheckBox7->isChecked()))
            continue;
        const QStringList texts = StatementReview::nameSearches(F(l, "opis1")->asString());
        Typed last = Typed::Nothing;
        for (int i = 0; i < texts.size() && F(l, "firma")->asInteger() <= 0; ++i) {
            // Only the last text may open the pick list: with three texts the first two are tried
            // quietly and the third may ask the user. The loop ends as soon as a search has set
            // the partner.
            pass2 = i == texts.size() - 1;
            last = searchPartner(texts.at(i));
        }
        // Stops on this line with the list open for the user; moving on would put the choice into
        // another line. pass2 is set back on this way out as on the normal one.
        if (F(l, "firma")->asInteger() <= 0 && last == Typed::Choose) {
            pass2 = true;
            return;
        }
    } while (nextLine());
    pass2 = true;
    l.first();
}

// Leaving "барај фирма" searches the partner typed; leaving "Конто" checks
// the account typed.
void Tf_izvodi::DBGrid2ColExit()
{
    Dataset& l = tables.Mizvod2;
    if (l.isEmpty())
        return;
    const int col = DBGrid2->selectedColumn();
    if (col == DBGrid2->columnOf(QStringLiteral("baraj"))) {
        const QString text = F(l, "baraj")->asString();
        if (core::mb_en2(text).trimmed().isEmpty())
            return;
        // Cleared before the search, so leaving the column again doesn't repeat it; the text was
        // read beforehand for that reason.
        putIntoLine("baraj", QString());
        searchPartner(text);
    } else if (col == DBGrid2->columnOf(QStringLiteral("konto"))) {
        ledger::Lookups look = lookups();
        const TypedAccount found = typedAccount(look, m_ledger, m_shell.scope(), F(l, "konto")->asString());
        if (found.result == Typed::Set)
            putIntoLine("konto", found.konto);
        else if (found.result == Typed::Choose)
            showList(DBGrid11, DBGrid2);
        else if (found.result == Typed::NoChoice)
            ui::dialogs().message(QStringLiteral("Не постои избор"));
    }
}

// The number is written only if the ledger then holds exactly that one partner; otherwise the line
// stays as it is.
void Tf_izvodi::DBGrid7Pick(int firma)
{
    lookups().postavi_firma(firma);
    if (m_ledger.Qfirmi.isActive() && m_ledger.Qfirmi.recordCount() == 1) {
        putIntoLine("firma", firma);
        DBGrid2->setFocus();
    }
}

void Tf_izvodi::DBGrid11Pick(const QString& konto)
{
    lookups().postavi_konto(konto);
    // Accounts of up to three characters are groups of the chart and not taken: a pick of 120
    // changes nothing, 1200 is written.
    if (konto.size() > 3) {
        putIntoLine("konto", konto);
        DBGrid2->setFocus();
    }
}

// A click in a line: its partner current with its open items, the rules
// grid on its payment code; on a line without partner a click in a
// reference lists the earlier ledger lines that mention it.
void Tf_izvodi::DBGrid2CellClick()
{
    Dataset& l = tables.Mizvod2;
    if (l.isEmpty())
        return;
    const int firma = F(l, "firma")->asInteger();
    lookups().postavi_firma(firma);
    showPartner(firma);
    osvezi_vvrska();
    // Puts the rules grid on the rule for this line's payment code, ready when the panel is
    // opened.
    if (scheme.Qak2.isActive())
        scheme.Qak2.locate(QStringLiteral("mag2"), F(l, "sifra")->asString());
    const int col = DBGrid2->selectedColumn();
    const bool reference = col == DBGrid2->columnOf(QStringLiteral("povikuvanje"))
        || col == DBGrid2->columnOf(QStringLiteral("zadolz"));
    if (firma > 0 || !reference)
        return;
    const QString text = DBGrid2->columnField(col)->asString().trimmed();
    if (text.isEmpty()) {
        DBGrid10->hide();
        return;
    }
    const bool receiving = F(l, "pobaruva")->asCurrency() > core::Currency();
    StatementReview(m_conn, m_shell.scope()).openReferences(Qnajopis, text, receiving);
    if (Qnajopis.isActive() && !Qnajopis.isEmpty())
        showList(DBGrid10, DBGrid2);
}

void Tf_izvodi::DBGrid10CellClick()
{
    DBGrid10->hide();
    if (!Qnajopis.isActive() || Qnajopis.isEmpty() || tables.Mizvod2.isEmpty())
        return;
    // Tested again at the click, since the line may have received a partner, or another line
    // become current, while the list was open.
    if (F(tables.Mizvod2, "firma")->asInteger() <= 0)
        putIntoLine("firma", F(Qnajopis, "firma")->asInteger());
}

// A double click on the counter account of a line without partner lists
// the partners that hold it.
void Tf_izvodi::DBGrid2DblClick()
{
    const Dataset& l = tables.Mizvod2;
    if (l.isEmpty() || DBGrid2->selectedColumn() != DBGrid2->columnOf(QStringLiteral("smetka2")))
        return;
    const QString smetka = F(l, "smetka2")->asString().trimmed();
    // An account shorter than 13 characters is not searched, nor is a line that already has its
    // partner.
    if (F(l, "firma")->asInteger() > 0 || smetka.size() < 13)
        return;
    Mholders.emptyTable();
    for (int firma : partners.byAccount(smetka)) {
        Mholders.append();
        F(Mholders, "firma")->setAsInteger(firma);
        F(Mholders, "fir_ime")->setAsString(partners.partner(firma).value_or(StatementPartner{}).fir_ime);
        Mholders.post();
    }
    Mholders.first();
    showList(DBGrid12, DBGrid2);
}

void Tf_izvodi::DBGrid12CellClick()
{
    DBGrid12->hide();
    if (Mholders.isEmpty())
        return;
    putIntoLine("firma", F(Mholders, "firma")->asInteger());
    DBGrid2->setFocus();
}

// Colours show what is left to do: yellow for a missing account or partner, dark red for an
// account outside 12 and 22, red for a counter account marked crni. So 1200 stays plain, 4400
// turns dark red and an empty account gets the yellow background.
void Tf_izvodi::DBGrid2DrawCell(int row, int col, ui::CellStyle& style)
{
    const QString field = DBGrid2->column(col).field;
    if (field == QLatin1String("konto")) {
        const QString konto = DBGrid2->valueAt(row, field).toString();
        if (konto.isEmpty())
            style.background = QColor(Qt::yellow);
        else if (!konto.startsWith(QLatin1String("12")) && !konto.startsWith(QLatin1String("22")))
            style.foreground = QColor(Qt::darkRed);
    } else if (field == QLatin1String("smetka2")) {
        if (DBGrid2->valueAt(row, QStringLiteral("crni")).toInt() == 1)
            style.foreground = QColor(Qt::red);
    } else if (field == QLatin1String("firma") || field == QLatin1String("fir_ime")) {
        if (DBGrid2->valueAt(row, QStringLiteral("firma")).toInt() == 0)
            style.background = QColor(Qt::yellow);
    }
}

// "Фирми": the line's partner in the partners form.
void Tf_izvodi::Label7Click()
{
    if (tables.Mizvod2.isEmpty())
        return;
    lookups().postavi_firma(F(tables.Mizvod2, "firma")->asInteger());
    if (ledger::f_firmi)
        ledger::showF_firmi()->showNormal();
}

// isHidden() asks about the grid's own state and not about that of the window around it, so the
// toggle doesn't depend on whether the form is on screen.
void Tf_izvodi::Label6Click() { DBGrid4->setVisible(DBGrid4->isHidden()); }

void Tf_izvodi::Label12Click()
{
    // Rules may have been added in the panel, so lines still without an account are saved again
    // before it closes.
    Label18Click();
    Panel1->hide();
}

void Tf_izvodi::Label29Click() { Panel2->hide(); }

// The payment code of the current rule in the payment-code list.
void Tf_izvodi::showCodeOfRule()
{
    // Runs on moves in Qak2, which can come while the scheme is being opened and the code list is
    // not, so both datasets are tested first.
    if (!scheme.Qak2.isActive() || scheme.Qak2.isEmpty() || !scheme.Qbanki_sifri.isActive())
        return;
    scheme.Qbanki_sifri.locate(QStringLiteral("sifra"), F(scheme.Qak2, "mag2")->asString());
}

// Leaving an account column of a rule checks the account typed, with the
// rules' own pick list.
void Tf_izvodi::DBGrid5ColExit()
{
    Dataset& r = scheme.Qak2;
    if (!r.isActive() || r.isEmpty())
        return;
    const int col = DBGrid5->selectedColumn();
    // The selected column may be missing or out of range; the name is then empty and the test
    // below ends the method.
    const QString field = col >= 0 && col < DBGrid5->columnCountDefined() ? DBGrid5->column(col).field : QString();
    if (field != QLatin1String("dolguva") && field != QLatin1String("pobaruva"))
        return;
    // Kept for DBGrid9Pick: the choice from the list comes later, when the grid may no longer tell
    // which of the two columns was left.
    m_ruleColumn = field;
    ledger::Lookups look = lookups();
    const TypedAccount found = typedAccount(look, m_ledger, m_shell.scope(), r.fieldByName(field)->asString());
    if (found.result == Typed::Set)
        DBGrid9Pick(found.konto);
    else if (found.result == Typed::Choose)
        DBGrid9->popUp(std::max(120, Panel1->height() - 30));
    else if (found.result == Typed::NoChoice)
        ui::dialogs().message(QStringLiteral("Не постои избор"));
}

// Takes an account for the current rule from the pick list or straight from DBGrid5ColExit.
// Nothing is written for an account of three characters or fewer, before an account column has
// been left, or without a current rule.
void Tf_izvodi::DBGrid9Pick(const QString& konto)
{
    lookups().postavi_konto(konto);
    Dataset& r = scheme.Qak2;
    if (konto.size() <= 3 || m_ruleColumn.isEmpty() || !r.isActive() || r.isEmpty())
        return;
    if (!data::startEdit(r))
        return;
    r.fieldByName(m_ruleColumn)->setAsString(konto);
    r.post();
    DBGrid5->setFocus();
}

} // namespace kovra::money
