/*
 * Compares balances for a list of firms and maintains the codes that link each firm to its
 * counterpart in other books. Button1Click() has VendorOverview collect the rows into m_rows, and
 * fillList() copies them into the grid's table; m_rows is the master, so every change goes there
 * first and the table is rebuilt from it. Clicking a firm or a year runs showDetail(), which reads
 * three ledger cards for the current row. The mapping boxes, the pick list and the search hits all
 * end in mappingLeft(), which stores the code and then updates m_rows. The current row is found
 * through its firma number, so sorting and filtering do not disturb the link.
 */
#include "money/f_info2.h"

#include "core/formats.h"
#include "shell/channelconnect.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"
#include "ui/progress.h"

#include <QApplication>
#include <QEvent>

namespace kovra::money {

// Refers to the first Tf_info2 built and becomes null again when that form is destroyed.
Tf_info2* f_info2 = nullptr;

namespace {

using data::FieldType;

// Used for the table fields, the grid columns and the filling of the rows. The order is debit,
// credit, balance for each group, and the values array in fillList() must follow it exactly, since
// the two are paired by index.
const char* const kAmounts[] = {"d1", "p1", "s1", "d2", "p2", "s2", "d3", "p3", "s3", "dz", "pz", "sz"};

// Gives the three detail cards the same fields and columns, so one fillCard() serves them all. The
// data source and the grid are tied to the table passed in, which is why these are members of the
// form and not locals.
void cardTable(data::MemTable& t, data::DataSource& src, ui::DBGrid* g)
{
    t.addFieldDef(QStringLiteral("data"), FieldType::Date);
    t.addFieldDef(QStringLiteral("opis"), FieldType::String, 60);
    t.addFieldDef(QStringLiteral("dolguva"), FieldType::Currency);
    t.addFieldDef(QStringLiteral("pobaruva"), FieldType::Currency);
    t.createTable();
    src.setDataset(&t);
    g->setDataSource(&src);
    g->addColumns({{QStringLiteral("data"), QStringLiteral("Дата"), 70, true, QStringLiteral("dd.MM.yyyy")},
                   {QStringLiteral("opis"), QStringLiteral("Опис"), 140, true},
                   {QStringLiteral("dolguva"), QStringLiteral("Долгува"), 80, true, QStringLiteral("#,##0")},
                   {QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 80, true, QStringLiteral("#,##0")}});
    g->setReadOnly(true);
}

// Replaces a card's lines and writes its totals below. creditFirst is for books that see the
// account from the other side: with debit 200 and credit 500 it gives 500, 200 and 300, while the
// normal form starts with the debit and ends with the saldo from cardTotals().
void fillCard(data::MemTable& t, QLabel* label, const std::vector<CardLine>& lines, bool creditFirst)
{
    t.emptyTable();
    for (const CardLine& l : lines) {
        t.append();
        t.fieldByName(QStringLiteral("data"))->setValue(l.data);
        t.fieldByName(QStringLiteral("opis"))->setAsString(l.opis);
        t.fieldByName(QStringLiteral("dolguva"))->setAsCurrency(l.dolguva);
        t.fieldByName(QStringLiteral("pobaruva"))->setAsCurrency(l.pobaruva);
        t.post();
    }
    t.first();
    const CardTotals tot = cardTotals(lines);
    const QString mask = QStringLiteral("#,##0");
    label->setText(creditFirst ? QStringLiteral("%1   %2   %3")
                                     .arg(core::formatFloat(mask, tot.pobaruva), core::formatFloat(mask, tot.dolguva),
                                          core::formatFloat(mask, tot.pobaruva - tot.dolguva))
                               : QStringLiteral("%1   %2   %3")
                                     .arg(core::formatFloat(mask, tot.dolguva), core::formatFloat(mask, tot.pobaruva),
                                          core::formatFloat(mask, tot.saldo)));
}

} // namespace

// Builds the tables, grids, boxes and layout without reading any data; open() loads the years and
// Button1Click() the firms. The shell is held by reference and has to outlive the form.
Tf_info2::Tf_info2(shell::Dm1Shell& shell, QWidget* parent) : ui::Form(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("f_info2"));
    setCaption(QStringLiteral("Состојба со Лорвен"));

    Mgod.addFieldDef(QStringLiteral("godina"), FieldType::Integer);
    Mgod.createTable();
    DMgod.setDataset(&Mgod);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&DMgod);
    DBGrid2->addColumn(QStringLiteral("godina"), QStringLiteral("Година"), 60).setReadOnly(true);
    DBGrid2->setReadOnly(true);
    // Another year reloads the three cards only. The amounts in the firm list stay those of the
    // last refresh until Button1 is pressed.
    DBGrid2->onCellClick = [this](int) { ui::guard([this] { showDetail(); }); };

    Minfofirmi.addFieldDef(QStringLiteral("firma"), FieldType::Integer);
    Minfofirmi.addFieldDef(QStringLiteral("fir_ime"), FieldType::String, 30);
    Minfofirmi.addFieldDef(QStringLiteral("fir_mesto"), FieldType::String, 15);
    // The text that Edit1 searches and that two of the indexes sort by. It has no grid column.
    Minfofirmi.addFieldDef(QStringLiteral("zbirno"), FieldType::String, 250);
    Minfofirmi.addFieldDef(QStringLiteral("knig2"), FieldType::Integer);
    Minfofirmi.addFieldDef(QStringLiteral("kn_i5"), FieldType::Integer);
    Minfofirmi.addFieldDef(QStringLiteral("maticna"), FieldType::Integer);
    Minfofirmi.addFieldDef(QStringLiteral("cl_i5"), FieldType::Integer);
    Minfofirmi.addFieldDef(QStringLiteral("fir_i5"), FieldType::Integer);
    Minfofirmi.addFieldDef(QStringLiteral("ko_i5"), FieldType::String, 10);
    for (const char* a : kAmounts)
        Minfofirmi.addFieldDef(QLatin1String(a), FieldType::Currency);
    Minfofirmi.createTable();
    // orderBy() picks one of these by name. The third sorts by kn_i5 first and by zbirno among
    // firms with the same kn_i5.
    Minfofirmi.addIndex(QStringLiteral("firma"), QStringLiteral("firma"));
    Minfofirmi.addIndex(QStringLiteral("ime"), QStringLiteral("zbirno"));
    Minfofirmi.addIndex(QStringLiteral("knig"), QStringLiteral("kn_i5;zbirno"));
    Minfofirmi.setIndexName(QStringLiteral("firma"));
    DMinfofirmi.setDataset(&Minfofirmi);
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DMinfofirmi);
    DBGrid1->addColumns({{QStringLiteral("firma"), QStringLiteral("Фирма"), 50, true},
                         {QStringLiteral("fir_ime"), QStringLiteral("Име"), 170, true},
                         {QStringLiteral("fir_mesto"), QStringLiteral("Место"), 80, true},
                         {QStringLiteral("knig2"), QStringLiteral("Книг"), 45, true},
                         {QStringLiteral("kn_i5"), QStringLiteral("kn_i5"), 45, true},
                         {QStringLiteral("cl_i5"), QStringLiteral("cl_i5"), 40, true},
                         {QStringLiteral("fir_i5"), QStringLiteral("fir_i5"), 45, true},
                         {QStringLiteral("ko_i5"), QStringLiteral("ko_i5"), 45, true},
                         {QStringLiteral("maticna"), QStringLiteral("maticna"), 50, true}});
    // Counting from 0, columns 4 to 8 are kn_i5, cl_i5, fir_i5, ko_i5 and maticna. Button7Click()
    // shows and hides the same range, so a column inserted before them means shifting both loops.
    // The amount columns are appended afterwards and do not move these positions.
    for (int c = 4; c <= 8; ++c)
        DBGrid1->column(c).setVisible(false);
    for (const char* a : kAmounts)
        DBGrid1->addColumn(QLatin1String(a), QLatin1String(a), 62).setReadOnly(true).setFormat(QStringLiteral("#,##0"));
    DBGrid1->setReadOnly(true);
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        // A firm with no maticna gets a yellow row. fillList() writes 0 for a missing link, so 0
        // is the value to test.
        if (DBGrid1->valueAt(row, QStringLiteral("maticna")).toInt() == 0)
            s.background = QColor(255, 255, 160);
        // Marks the balance sz in blue where it differs from s1 of the same row, for example 900
        // against 1000; equal balances keep the normal colour.
        if (DBGrid1->column(col).field == QLatin1String("sz")
            && DBGrid1->valueAt(row, QStringLiteral("sz")) != DBGrid1->valueAt(row, QStringLiteral("s1")))
            s.foreground = Qt::blue;
    };
    DBGrid1->onCellClick = [this](int) { ui::guard([this] { showDetail(); }); };

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    cardTable(Mkart1, DMkart1, DBGrid3);
    cardTable(Mkart2, DMkart2, DBGrid4);
    cardTable(Mkart3, DMkart3, DBGrid5);
    LabelKart1 = create<QLabel>("LabelKart1");
    LabelKart2 = create<QLabel>("LabelKart2");
    LabelKart3 = create<QLabel>("LabelKart3");

    Button1 = create<QPushButton>("Button1", QStringLiteral("refresh"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("0"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Фирма"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Име"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Книг"));
    Button6 = create<QPushButton>("Button6", QStringLiteral("Додај во 1007"));
    CheckBox9 = create<QCheckBox>("CheckBox9", QStringLiteral("9"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("Барај"));
    StatusBar1 = create<QStatusBar>("StatusBar1");
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guard([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { orderBy(QStringLiteral("firma")); });
    connect(Button4, &QPushButton::clicked, this, [this] { orderBy(QStringLiteral("ime")); });
    connect(Button5, &QPushButton::clicked, this, [this] { orderBy(QStringLiteral("knig")); });
    connect(Button6, &QPushButton::clicked, this, [this] { ui::guard([this] { Button6Click(); }); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { ui::guard([this] { Edit1Change(); }); });
    Button7 = create<QPushButton>("Button7", QStringLiteral("Колони 5"));
    Button8 = create<QPushButton>("Button8", QStringLiteral("Knig 5"));
    connect(Button7, &QPushButton::clicked, this, [this] { ui::guard([this] { Button7Click(); }); });
    connect(Button8, &QPushButton::clicked, this, [this] { ui::guard([this] { Button8Click(); }); });
    Panel5 = create<QWidget>("Panel5");
    // Starts hidden together with columns 4 to 8, and Button7Click() keeps the two in step.
    Panel5->setVisible(false);
    EditKn = create<QLineEdit>("EditKn");
    EditCl = create<QLineEdit>("EditCl");
    EditFir = create<QLineEdit>("EditFir");
    EditKo = create<QLineEdit>("EditKo");
    EditMat = create<QLineEdit>("EditMat");
    // Pairs each box with the column it edits. The same names are passed to setMapping() and
    // tested in mappingLeft().
    const std::pair<QLineEdit*, const char*> boxes[] = {
        {EditKn, "kn_i5"}, {EditCl, "cl_i5"}, {EditFir, "fir_i5"}, {EditKo, "ko_i5"}, {EditMat, "maticna"}};
    for (const auto& entry : boxes) {
        QLineEdit* box = entry.first;
        const char* column = entry.second;
        box->setFixedWidth(70);
        // The lambda copies the box pointer and the column pointer. The names are string literals,
        // so they remain valid after this local array is gone. editingFinished comes from the user
        // leaving the box or pressing Enter, not from setText(), so code that fills a box has to
        // call mappingLeft() itself.
        connect(box, &QLineEdit::editingFinished, this,
                [this, box, column] { ui::guard([&] { mappingLeft(box, QLatin1String(column)); }); });
    }
    EditIme = create<QLineEdit>("EditIme");
    EditIme->setPlaceholderText(QStringLiteral("Име во 1007"));
    // QLineEdit has no signal for a double click, so eventFilter() watches for it.
    EditIme->installEventFilter(this);
    connect(EditIme, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { EditImeExit(); }); });
    Mhits.addFieldDef(QStringLiteral("firma"), FieldType::Integer);
    Mhits.addFieldDef(QStringLiteral("fir_ime"), FieldType::String, 60);
    Mhits.addFieldDef(QStringLiteral("fir_mesto"), FieldType::String, 30);
    Mhits.createTable();
    DMhits.setDataset(&Mhits);
    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    DBGrid6->setDataSource(&DMhits);
    DBGrid6->addColumns({{QStringLiteral("firma"), QStringLiteral("Фирма"), 50, true},
                         {QStringLiteral("fir_ime"), QStringLiteral("Име"), 170, true},
                         {QStringLiteral("fir_mesto"), QStringLiteral("Место"), 80, true}});
    DBGrid6->setReadOnly(true);
    DBGrid6->setFixedHeight(110);
    DBGrid6->onCellClick = [this](int) { ui::guard([this] { DBGrid6Click(); }); };
    Button9 = create<QPushButton>("Button9", QStringLiteral("Client 5"));
    Button10 = create<QPushButton>("Button10", QStringLiteral("Firma 5"));
    Button11 = create<QPushButton>("Button11", QStringLiteral("Konto 5"));
    Button12 = create<QPushButton>("Button12", QStringLiteral("search all"));
    connect(Button9, &QPushButton::clicked, this, [this] { ui::guard([this] { Button9Click(); }); });
    connect(Button10, &QPushButton::clicked, this, [this] { ui::guard([this] { Button10Click(); }); });
    connect(Button11, &QPushButton::clicked, this, [this] { ui::guard([this] { Button11Click(); }); });
    connect(Button12, &QPushButton::clicked, this, [this] { ui::guard([this] { Button12Click(); }); });
    // The code is a string because one list serves client numbers, partner numbers and konto
    // codes. The two amounts carry figures for the konto list alone; the others leave them at
    // zero.
    Mpick.addFieldDef(QStringLiteral("kod"), FieldType::String, 10);
    Mpick.addFieldDef(QStringLiteral("ime"), FieldType::String, 60);
    Mpick.addFieldDef(QStringLiteral("dolguva"), FieldType::Currency);
    Mpick.addFieldDef(QStringLiteral("pobaruva"), FieldType::Currency);
    Mpick.createTable();
    DMpick.setDataset(&Mpick);
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&DMpick);
    DBGrid7->addColumns({{QStringLiteral("kod"), QStringLiteral("Код"), 50, true},
                         {QStringLiteral("ime"), QStringLiteral("Име"), 170, true},
                         {QStringLiteral("dolguva"), QStringLiteral("Долгува"), 80, true, QStringLiteral("#,##0")},
                         {QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 80, true, QStringLiteral("#,##0")}});
    DBGrid7->setReadOnly(true);
    DBGrid7->setFixedHeight(110);
    DBGrid7->onCellClick = [this](int) { ui::guard([this] { DBGrid7Click(); }); };
    {
        ui::Box p = ui::Box::vertical(Panel5);
        p.row().labelled(QStringLiteral("kn_i5"), EditKn).labelled(QStringLiteral("cl_i5"), EditCl)
            .labelled(QStringLiteral("fir_i5"), EditFir).labelled(QStringLiteral("ko_i5"), EditKo)
            .labelled(QStringLiteral("maticna"), EditMat).add(Button8).add(EditIme, 1);
        p.row().add(Button9).add(Button10).add(Button11).add(Button12).stretch();
        ui::Box lists = p.row();
        lists.add(DBGrid7, 1);
        lists.add(DBGrid6, 1);
    }

    // The filter reads Edit1 at the time it is evaluated, so the condition is set once and just
    // switched on or off later. It captures this and relies on Edit1 already existing.
    Minfofirmi.setFilter([this](const data::Dataset& ds) {
        return matchesSearch(ds.fieldByName(QStringLiteral("zbirno"))->asString(), Edit1->text());
    });

    ui::Box form = ui::Box::vertical(this);
    form.row().add(Button1).add(CheckBox9).add(Button2).add(Button3).add(Button4).add(Button5).add(Edit1, 1).add(Button7)
        .add(Button6);
    form.add(Panel5);
    ui::Box body = form.row(2);
    body.add(DBGrid2);
    DBGrid2->setFixedWidth(90);
    body.add(DBGrid1, 1);
    ui::Box cards = form.row(1);
    const std::pair<ui::DBGrid*, QLabel*> cardViews[] = {{DBGrid3, LabelKart1}, {DBGrid4, LabelKart2}, {DBGrid5, LabelKart3}};
    for (auto [grid, label] : cardViews) {
        ui::Box col = cards.column(1);
        col.add(grid, 1);
        col.add(label);
    }
    form.add(StatusBar1);
    resize(1300, 720);
    if (!f_info2)
        f_info2 = this;
}

Tf_info2::~Tf_info2()
{
    if (f_info2 == this)
        f_info2 = nullptr;
}

// Loads just the years and shows the form. The firm list is left as it was, since collecting it
// can involve several channels and waits for Button1.
void Tf_info2::open()
{
    Mgod.emptyTable();
    // Newest year first, so first() below selects the latest one.
    data::ResultSet rs = m_shell.Qusers.connection().query(QStringLiteral("select godina from godini order by godina desc"));
    while (rs.next()) {
        Mgod.append();
        Mgod.fieldByName(QStringLiteral("godina"))->setAsInteger(rs.value(0).toInt());
        Mgod.post();
    }
    Mgod.first();
    showNormal();
    raise();
}

// Falls back to the session's year when the year table is empty, so a refresh always has a year to
// work with.
int Tf_info2::selectedYear() const
{
    return Mgod.isEmpty() ? m_shell.scope().godina : Mgod.fieldByName(QStringLiteral("godina"))->asInteger();
}

// Has two ways to fail: null when no parameters are found for the channel, and an exception when
// the connection cannot be opened. Callers have to deal with both.
std::unique_ptr<data::Connection> Tf_info2::connectChannel(int channel)
{
    // A tenant of the channel: its first digit picks the row.
    const auto params = shell::conect2server(channels ? channels() : QList<shell::ChannelRow>{}, channel, false, account());
    if (!params)
        return nullptr;
    auto c = std::make_unique<data::Connection>(*params);
    c->open();
    return c;
}

// Rebuilds m_rows for the selected year. VendorOverview asks for channel connections through the
// first callback and reports its steps and the unreachable channels through the other two, so it
// needs no knowledge of this form.
void Tf_info2::Button1Click()
{
    VendorOverview overview(m_shell.Qusers.connection(), m_shell.scope(), settings);
    ui::Progress progress(this, QStringLiteral("refresh"), QStringLiteral("%1"));
    int steps = 0;
    QStringList unreachable;
    m_rows = overview.refresh(
        selectedYear(), CheckBox9->isChecked(), [this](int channel) { return connectChannel(channel); },
        [&](const QString& step) {
            StatusBar1->showMessage(step);
            progress.step(++steps, 0);
        },
        [&](int channel, const QString& error) {
            // Errors are gathered as lines of channel number and text, and shown together once the
            // list is filled, so one failing channel does not hide the results of the others.
            unreachable << QString::number(channel) + QStringLiteral(": ") + shell::connectionErrorText(error);
        });
    fillList();
    if (!unreachable.isEmpty())
        ui::dialogs().message(unreachable.join(u'\n'));
}

// Rebuilds the grid's table from m_rows and ends on the first row. A caller that wants to stay on
// a firm has to locate it again afterwards, as mappingLeft() does.
void Tf_info2::fillList()
{
    Minfofirmi.emptyTable();
    for (const OverviewRow& r : m_rows) {
        Minfofirmi.append();
        Minfofirmi.fieldByName(QStringLiteral("firma"))->setAsInteger(r.firma);
        // The cuts at 30, 15 and 250 characters match the field sizes set in the constructor. The
        // full texts remain in m_rows.
        Minfofirmi.fieldByName(QStringLiteral("fir_ime"))->setAsString(r.fir_ime.left(30));
        Minfofirmi.fieldByName(QStringLiteral("fir_mesto"))->setAsString(r.fir_mesto.left(15));
        Minfofirmi.fieldByName(QStringLiteral("zbirno"))->setAsString(r.zbirno.left(250));
        Minfofirmi.fieldByName(QStringLiteral("knig2"))->setAsInteger(r.knig2);
        // A missing kn_i5 is stored as 0, whereas a missing cl_i5 or fir_i5 stays null and shows
        // as an empty cell. Code that must tell missing from 0 reads the optional in m_rows.
        Minfofirmi.fieldByName(QStringLiteral("kn_i5"))->setAsInteger(r.kn_i5.value_or(0));
        Minfofirmi.fieldByName(QStringLiteral("maticna"))->setAsInteger(r.maticna);
        Minfofirmi.fieldByName(QStringLiteral("cl_i5"))->setValue(r.cl_i5 ? QVariant(*r.cl_i5) : QVariant());
        Minfofirmi.fieldByName(QStringLiteral("fir_i5"))->setValue(r.fir_i5 ? QVariant(*r.fir_i5) : QVariant());
        Minfofirmi.fieldByName(QStringLiteral("ko_i5"))->setAsString(r.ko_i5);
        // Twelve values in the order of kAmounts. The balances, and d3 and p3 as well, are worked
        // out by the row from its other figures and are not stored in it.
        const core::Currency values[] = {r.d1, r.p1, r.s1(), r.d2, r.p2, r.s2(), r.d3(), r.p3(), r.s3(), r.dz, r.pz, r.sz()};
        for (size_t i = 0; i < std::size(kAmounts); ++i)
            Minfofirmi.fieldByName(QLatin1String(kAmounts[i]))->setAsCurrency(values[i]);
        Minfofirmi.post();
    }
    // Without search text, or with blanks alone, the filter is off and the whole list shows.
    Minfofirmi.setFiltered(!Edit1->text().trimmed().isEmpty());
    Minfofirmi.first();
}

// Removes the rows rejected by keptByZero() from m_rows itself, so later actions such as
// Button6Click() no longer see them. A new refresh brings them back.
void Tf_info2::Button2Click()
{
    std::erase_if(m_rows, [](const OverviewRow& r) { return !keptByZero(r); });
    fillList();
}

void Tf_info2::orderBy(const QString& index)
{
    Minfofirmi.setIndexName(index);
    Minfofirmi.first();
}

void Tf_info2::Edit1Change()
{
    // Switching off first makes the second call a real change even when the filter was already on,
    // so the new text is applied to the whole list and not just to the rows left by the previous
    // letters.
    Minfofirmi.setFiltered(false);
    Minfofirmi.setFiltered(!Edit1->text().trimmed().isEmpty());
    Minfofirmi.first();
}

// Works on the whole of m_rows, including firms that the search currently hides. Writing goes
// through writingSession(), as in mappingLeft(), while the methods that only read use scope().
void Tf_info2::Button6Click()
{
    VendorOverview overview(m_shell.Qusers.connection(), m_shell.writingSession(), settings);
    const int n = overview.addToBooks(m_rows);
    fillList();
    StatusBar1->showMessage(QStringLiteral("Додадени: %1").arg(n));
}

// Returns a pointer into m_rows, or null when the table shows no row or the firm is not found. It
// must not be kept across a refresh or Button2Click(), which replace or shift the elements.
const OverviewRow* Tf_info2::current() const
{
    if (Minfofirmi.isEmpty())
        return nullptr;
    const int firma = Minfofirmi.fieldByName(QStringLiteral("firma"))->asInteger();
    for (const OverviewRow& r : m_rows)
        if (r.firma == firma)
            return &r;
    return nullptr;
}

// Shows or hides the mapping panel and its grid columns together, then fills the boxes so that
// they match the current row when the panel appears.
void Tf_info2::Button7Click()
{
    const bool on = !Panel5->isVisible();
    Panel5->setVisible(on);
    for (int c = 4; c <= 8; ++c)
        DBGrid1->column(c).setVisible(on);
    DBGrid1->columnsChanged();
    showMapping();
}

// Loads the boxes from the current row: a missing code gives an empty box, and so does a maticna
// of 0. With no row they are all cleared, so that no code of an earlier firm is left to be stored
// by mistake.
void Tf_info2::showMapping()
{
    const OverviewRow* r = current();
    auto num = [](const std::optional<int>& v) { return v ? QString::number(*v) : QString(); };
    EditKn->setText(r ? num(r->kn_i5) : QString());
    EditCl->setText(r ? num(r->cl_i5) : QString());
    EditFir->setText(r ? num(r->fir_i5) : QString());
    EditKo->setText(r ? r->ko_i5 : QString());
    EditMat->setText(r && r->maticna ? QString::number(r->maticna) : QString());
}

// Stores one code for the current firm and then repeats the change in m_rows. The database comes
// first: when setMapping() returns false, m_rows and the grid stay as they were.
void Tf_info2::mappingLeft(QLineEdit* box, const QString& column)
{
    const OverviewRow* cur = current();
    if (!cur)
        return;
    VendorOverview overview(m_shell.Qusers.connection(), m_shell.writingSession(), settings);
    if (!overview.setMapping(cur->firma, column, box->text()))
        return;
    for (OverviewRow& r : m_rows) {
        if (r.firma != cur->firma)
            continue;
        bool ok = false;
        // The text becomes a number or nothing: "12" gives 12, while an empty box fails the
        // conversion and clears the code. ko_i5 skips this and keeps its trimmed text, and an
        // empty maticna turns into 0, which brings back the yellow row.
        const int n = box->text().trimmed().toInt(&ok);
        const std::optional<int> v = ok ? std::optional<int>(n) : std::nullopt;
        if (column == QLatin1String("kn_i5"))
            r.kn_i5 = v;
        else if (column == QLatin1String("cl_i5"))
            r.cl_i5 = v;
        else if (column == QLatin1String("fir_i5"))
            r.fir_i5 = v;
        else if (column == QLatin1String("ko_i5"))
            r.ko_i5 = box->text().trimmed();
        else
            r.maticna = v.value_or(0);
        const int firma = r.firma;
        // fillList() jumps to the first row, so the firm is located again to keep the user's
        // place. The number is taken beforehand and the loop ends at this match.
        fillList();
        Minfofirmi.locate(QStringLiteral("firma"), firma);
        break;
    }
}

// Copies knig2 into kn_i5 as if it had been typed. The direct call is needed because setText()
// does not raise editingFinished.
void Tf_info2::Button8Click()
{
    const OverviewRow* r = current();
    if (!r)
        return;
    EditKn->setText(QString::number(r->knig2));
    mappingLeft(EditKn, QStringLiteral("kn_i5"));
}

bool Tf_info2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditIme && event->type() == QEvent::MouseButtonDblClick)
        ui::guard([this] { EditImeDblClick(); });
    // The event still goes to the base class, so the double click is observed here and not
    // consumed.
    return ui::Form::eventFilter(watched, event);
}

void Tf_info2::EditImeDblClick()
{
    // Offers the first 15 characters of the name as a start for the search; a shortened text can
    // be edited before leaving the box, which is what runs the search.
    if (const OverviewRow* r = current())
        EditIme->setText(r->fir_ime.left(15));
}

void Tf_info2::EditImeExit()
{
    // Cleared before the test, so leaving the box empty also removes the old hits.
    Mhits.emptyTable();
    if (EditIme->text().trimmed().isEmpty())
        return;
    VendorOverview overview(m_shell.Qusers.connection(), m_shell.scope(), settings);
    for (const VendorOverview::Hit& h : overview.searchBooks(EditIme->text())) {
        Mhits.append();
        Mhits.fieldByName(QStringLiteral("firma"))->setAsInteger(h.firma);
        Mhits.fieldByName(QStringLiteral("fir_ime"))->setAsString(h.fir_ime);
        Mhits.fieldByName(QStringLiteral("fir_mesto"))->setAsString(h.fir_mesto);
        Mhits.post();
    }
    Mhits.first();
}

// Takes the chosen hit's firma as the maticna of the current row in the firm list, whichever
// search filled the hits, and stores it through mappingLeft().
void Tf_info2::DBGrid6Click()
{
    if (Mhits.isEmpty())
        return;
    EditMat->setText(QString::number(Mhits.fieldByName(QStringLiteral("firma"))->asInteger()));
    mappingLeft(EditMat, QStringLiteral("maticna"));
}

// Fills three cards for the current firm and the selected year: the ledger under the session's own
// key, the customer's books on their channel, and the books tenant from the settings on the main
// connection.
void Tf_info2::showDetail()
{
    const OverviewRow* r = current();
    // Comes before the null test so that the boxes are emptied when no firm is selected.
    showMapping();
    if (!r)
        return;
    const int year = selectedYear();
    data::Connection& main = m_shell.Qusers.connection();
    fillCard(Mkart1, LabelKart1, ledgerCard(main, m_shell.scope().kcgOf(year), QStringLiteral("1200"), r->firma), false);
    std::vector<CardLine> own;
    // The customer's card needs all three numbers and a channel from 1 to 3. The optionals are
    // tested first, since the later conditions dereference kn_i5. When something is missing, own
    // stays empty and the card is cleared.
    if (r->kn_i5 && r->cl_i5 && r->fir_i5 && shell::tenantChannel(*r->kn_i5) >= 1 && shell::tenantChannel(*r->kn_i5) <= 3) {
        try {
            if (auto c = connectChannel(shell::tenantChannel(*r->kn_i5)))
                own = ledgerCard(*c, QStringLiteral("%1#%2#%3").arg(*r->kn_i5).arg(*r->cl_i5).arg(year), r->ko_i5,
                                 *r->fir_i5);
        } catch (const data::DbError& e) {
            // A channel that fails is reported in the status bar and goes no further, so the
            // second card is cleared and the third is still read.
            StatusBar1->showMessage(shell::connectionErrorText(e.text()));
        }
    }
    // The customer's books hold this account from the opposite side, hence credit first; the other
    // two cards use debit first.
    fillCard(Mkart2, LabelKart2, own, true);
    fillCard(Mkart3, LabelKart3,
             r->maticna ? ledgerCard(main,
                                     QStringLiteral("%1#%2#%3").arg(settings.booksTenant).arg(settings.booksGroup).arg(year),
                                     QStringLiteral("1200"), r->maticna)
                        : std::vector<CardLine>{},
             false);
}

// ---------------------------------------------------------- mapping lists

std::unique_ptr<data::Connection> Tf_info2::customerChannel(VendorOverview::MappingList list)
{
    const OverviewRow* r = current();
    if (!r)
        return nullptr;
    // The callers dereference kn_i5, cl_i5 and fir_i5 without testing them again. They depend on
    // missingFor() refusing a row that lacks a code its list needs, so a new list kind has to be
    // covered there too.
    const QString missing = VendorOverview::missingFor(*r, list);
    if (!missing.isEmpty()) {
        ui::dialogs().message(missing);
        return nullptr;
    }
    const auto params =
        shell::conect2server(channels ? channels() : QList<shell::ChannelRow>{}, *r->kn_i5, false, account());
    if (!params) {
        ui::dialogs().message(shell::noConnectionText());
        return nullptr;
    }
    auto c = std::make_unique<data::Connection>(*params);
    // Unlike connectChannel(), a failed open is reported here and turned into null, so the callers
    // have a single case to test and need no message of their own.
    try {
        c->open();
    } catch (const data::DbError& e) {
        ui::dialogs().message(shell::connectionErrorText(e.text()));
        return nullptr;
    }
    return c;
}

// One grid serves three kinds of lists. m_pickColumn remembers which code the rows stand for, and
// DBGrid7Click() needs it to choose the box, so it is set together with the rows.
void Tf_info2::fillPick(const QString& column,
                        const std::vector<std::tuple<QString, QString, core::Currency, core::Currency>>& rows)
{
    m_pickColumn = column;
    Mpick.emptyTable();
    for (const auto& [kod, ime, dolguva, pobaruva] : rows) {
        Mpick.append();
        Mpick.fieldByName(QStringLiteral("kod"))->setAsString(kod);
        Mpick.fieldByName(QStringLiteral("ime"))->setAsString(ime.left(60));
        Mpick.fieldByName(QStringLiteral("dolguva"))->setAsCurrency(dolguva);
        Mpick.fieldByName(QStringLiteral("pobaruva"))->setAsCurrency(pobaruva);
        Mpick.post();
    }
    Mpick.first();
}

void Tf_info2::Button9Click()
{
    auto c = customerChannel(VendorOverview::MappingList::Clients);
    if (!c)
        return;
    VendorOverview overview(m_shell.Qusers.connection(), m_shell.scope(), settings);
    std::vector<std::tuple<QString, QString, core::Currency, core::Currency>> list;
    // A connection came back, so customerChannel() found a current row with its kn_i5; that is
    // what this dereference rests on. Clients have no amounts here, so zero values fill the tuple.
    for (const auto& cl : overview.customerClients(*c, *current()->kn_i5))
        list.emplace_back(QString::number(cl.client), cl.cl_ime, core::Currency(), core::Currency());
    fillPick(QStringLiteral("cl_i5"), list);
}

// Searches the customer's partners for the vendor's name. It needs kn_i5 and cl_i5 already mapped,
// which gives the working order: client first, then partner, then konto.
void Tf_info2::Button10Click()
{
    auto c = customerChannel(VendorOverview::MappingList::Partners);
    if (!c)
        return;
    const OverviewRow* r = current();
    VendorOverview overview(m_shell.Qusers.connection(), m_shell.scope(), settings);
    const auto hits = overview.customerPartners(*c, *r->kn_i5, *r->cl_i5, overview.vendorName());
    // A single hit leaves nothing to choose and is stored at once, without touching the pick list.
    // With no hit or several, the list is shown along with the count, and the user decides.
    if (hits.size() == 1) {
        EditFir->setText(QString::number(hits.front().firma));
        mappingLeft(EditFir, QStringLiteral("fir_i5"));
        return;
    }
    std::vector<std::tuple<QString, QString, core::Currency, core::Currency>> list;
    for (const auto& h : hits)
        list.emplace_back(QString::number(h.firma), (h.fir_ime + u' ' + h.fir_mesto).trimmed(), core::Currency(),
                          core::Currency());
    fillPick(QStringLiteral("fir_i5"), list);
    StatusBar1->showMessage(QStringLiteral("Најдени: %1").arg(hits.size()));
}

// Lists the konto codes for the mapped partner in the selected year with their debit and credit,
// which help to recognise the right one. The name column stays empty.
void Tf_info2::Button11Click()
{
    auto c = customerChannel(VendorOverview::MappingList::Accounts);
    if (!c)
        return;
    const OverviewRow* r = current();
    VendorOverview overview(m_shell.Qusers.connection(), m_shell.scope(), settings);
    std::vector<std::tuple<QString, QString, core::Currency, core::Currency>> list;
    for (const auto& a : overview.customerAccounts(*c, *r->kn_i5, *r->cl_i5, *r->fir_i5, selectedYear()))
        list.emplace_back(a.konto, QString(), a.dolguva, a.pobaruva);
    fillPick(QStringLiteral("ko_i5"), list);
}

// Stores the clicked code in the column that the list was filled for. Nothing happens until a
// button has filled the list, as m_pickColumn is empty before that.
void Tf_info2::DBGrid7Click()
{
    if (Mpick.isEmpty() || m_pickColumn.isEmpty())
        return;
    // Anything other than cl_i5 and fir_i5 goes to EditKo, which fits the three names fillPick()
    // is given. A fourth kind of list needs its own case here.
    QLineEdit* box = m_pickColumn == QLatin1String("cl_i5")    ? EditCl
                     : m_pickColumn == QLatin1String("fir_i5") ? EditFir
                                                              : EditKo;
    box->setText(Mpick.fieldByName(QStringLiteral("kod"))->asString().trimmed());
    mappingLeft(box, m_pickColumn);
}

// Runs the search for the whole of m_rows, not just the current firm, and puts the hits in the
// same list as EditImeExit(). The hits do not carry the row they were found for, so a click on one
// is applied to the firm that is current at that moment.
void Tf_info2::Button12Click()
{
    VendorOverview overview(m_shell.Qusers.connection(), m_shell.scope(), settings);
    Mhits.emptyTable();
    for (const VendorOverview::Hit& h : overview.searchBooksForAll(m_rows)) {
        Mhits.append();
        Mhits.fieldByName(QStringLiteral("firma"))->setAsInteger(h.firma);
        Mhits.fieldByName(QStringLiteral("fir_ime"))->setAsString(h.fir_ime);
        Mhits.fieldByName(QStringLiteral("fir_mesto"))->setAsString(h.fir_mesto);
        Mhits.post();
    }
    Mhits.first();
}

} // namespace kovra::money
