/*
 * Maintains the recurring obligations of partners and drives what is made from them: invoice and
 * cash runs, printed and mailed invoices, reminders, a workbook and contracts. Obligations are
 * read through registry() into m_list and copied into Mobvrski for the grid; edits go back through
 * listPosted, and the list is then read again. The runs take their date, month and signer from the
 * boxes at the top and hand m_list to ObligationRuns. Printing and mailing do not use m_list: they
 * find the invoices again by date and number range and reopen them one by one.
 */
#include "money/f_obvrski.h"

#include "money/contractprint.h"

#include "core/paths.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "ledger/journal/journallines.h"
#include "office/filenames.h"
#include "office/workbook.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "sales/invoicemail.h"
#include "sales/invoiceprint.h"
#include "shell/dm1shell.h"
#include "shell/f_mail.h"
#include "shell/preview.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <cmath>
#include <set>

namespace kovra::money {

// Set by the first instance created and cleared when that instance is destroyed.
Tf_obvrski* f_obvrski = nullptr;

namespace {

using core::Currency;
using data::F;
using data::FieldType;

// The list's columns the operator edits, saved when the row is left.
const char* const kEditable[] = {"firma", "opis",    "itemno",   "iznos1",   "iznos2",   "gotovinski", "period",
                                 "mesec", "godina",  "mesec2",   "godina2",  "opis2",    "knig2",      "licenca1",
                                 "licenca2", "licenca3"};

// A box that must hold a whole number: its value, none otherwise.
std::optional<int> wholeNumber(const QLineEdit* box)
{
    // toInt reports failure for empty text, so an empty box gives none and not 0. Callers rely on
    // this to tell "no kind" from kind 0.
    bool ok = false;
    const int n = box->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QDate billingDate(const QLineEdit* box)
{
    QDate d = QDate::fromString(box->text().trimmed(), QStringLiteral("dd/MM/yy"));
    // Qt places a two-digit year in the 1900s: 05/03/24 is read as 1924 and moved to 2024. An
    // incomplete or impossible date stays invalid, and the callers test for that.
    if (d.isValid() && d.year() < 2000)
        d = d.addYears(100);
    return d;
}

} // namespace

Tf_obvrski::Tf_obvrski(shell::Dm1Shell& shell, sales::Dm1Sales& sales, goods::Dm1Goods& goods,
                       ledger::Dm1Findok& findok, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_sales(sales), m_goods(goods), m_findok(findok)
{
    setObjectName(QStringLiteral("f_obvrski"));
    setCaption(QStringLiteral("Автоматски обврски"));

    const std::pair<const char*, FieldType> fields[] = {
        {"idobvrski", FieldType::LargeInt}, {"firma", FieldType::Integer},   {"fir_ime", FieldType::String},
        {"opis", FieldType::String},        {"itemno", FieldType::String},   {"iznos1", FieldType::Currency},
        {"iznos2", FieldType::Currency},    {"gotovinski", FieldType::Integer}, {"period", FieldType::Integer},
        {"mesec", FieldType::Integer},      {"godina", FieldType::Integer},  {"mesec2", FieldType::Integer},
        {"godina2", FieldType::Integer},    {"posl_data", FieldType::Date},  {"faktura", FieldType::Integer},
        {"opis2", FieldType::String},       {"knig2", FieldType::Integer},   {"licenca1", FieldType::String},
        {"licenca2", FieldType::String},    {"licenca3", FieldType::String}};
    for (const auto& [name, type] : fields)
        Mobvrski.addFieldDef(QLatin1String(name), type, type == FieldType::String ? 250 : 0);
    Mobvrski.createTable();
    // This also fires for rows that reopenList posts while loading; m_filling tells the two cases
    // apart.
    Mobvrski.afterPost = [this](data::Dataset& ds) { listPosted(ds); };
    // A new row takes the kind being filtered on, so that it passes the grid's filter; without a
    // kind filter it gets 0.
    Mobvrski.onNewRecord = [this](data::Dataset& ds) {
        F(ds, "period")->setAsInteger(1);
        F(ds, "itemno")->setAsString(QStringLiteral("1"));
        F(ds, "gotovinski")->setAsInteger(m_kind.value_or(0));
    };
    DMobvrski.setDataset(&Mobvrski);
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DMobvrski);
    DBGrid1->addColumns({{QStringLiteral("firma"), QStringLiteral("#"), 50},
                         {QStringLiteral("fir_ime"), QStringLiteral("Фирма"), 200, true},
                         {QStringLiteral("opis"), QStringLiteral("Забелешка"), 120},
                         {QStringLiteral("itemno"), QStringLiteral("Шифра"), 60},
                         {QStringLiteral("iznos1"), QStringLiteral("Цена без ддв"), 80},
                         {QStringLiteral("iznos2"), QStringLiteral("Цена со ддв"), 80},
                         {QStringLiteral("gotovinski"), QStringLiteral("Вид"), 35},
                         {QStringLiteral("period"), QStringLiteral("Период"), 45},
                         {QStringLiteral("mesec"), QStringLiteral("Месец"), 45},
                         {QStringLiteral("godina"), QStringLiteral("Година"), 50},
                         {QStringLiteral("mesec2"), QStringLiteral("M2"), 35},
                         {QStringLiteral("godina2"), QStringLiteral("G2"), 45},
                         {QStringLiteral("posl_data"), QStringLiteral("Посл.дата"), 65, true, QStringLiteral("dd-MM-yy")},
                         {QStringLiteral("faktura"), QStringLiteral("Фактура"), 55, true},
                         {QStringLiteral("opis2"), QStringLiteral("Дополнителен опис во фактурата"), 160},
                         {QStringLiteral("knig2"), QStringLiteral("knig2"), 50}});
    DBGrid1->onCellClick = [this](int) { DBGrid1CellClick(); };
    DBGrid1->onExit = [this] { DBGrid1Exit(); };

    for (auto [name, type] : {std::pair{"vid", FieldType::Integer}, std::pair{"bez_ddv", FieldType::Currency},
                              std::pair{"so_ddv", FieldType::Currency}})
        Mzbir.addFieldDef(QLatin1String(name), type);
    Mzbir.createTable();
    DMzbir.setDataset(&Mzbir);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&DMzbir);
    DBGrid2->addColumns({{QStringLiteral("vid"), QStringLiteral("vid"), 40, true},
                         {QStringLiteral("bez_ddv"), QStringLiteral("bez ddv"), 90, true},
                         {QStringLiteral("so_ddv"), QStringLiteral("so ddv"), 90, true}});
    DBGrid2->setReadOnly(true);
    DBGrid2->onTitleClick = [this](int) { DBGrid2->hide(); };
    DBGrid2->hide();

    auto box = [this](const char* name, const QString& text, int width) {
        auto* e = create<QLineEdit>(name, text);
        e->setMaximumWidth(width);
        return e;
    };
    me1 = box("me1", QString(), 80);
    // With a mask set, QLineEdit holds back editingFinished on Enter until the input fits, so a
    // half-typed date does not reach me1Exit that way.
    me1->setInputMask(QStringLiteral("99/99/99;_"));
    Edit1 = box("Edit1", QString(), 40);
    Edit2 = box("Edit2", QString(), 55);
    Edit12 = box("Edit12", QStringLiteral("0"), 35);
    Edit11 = box("Edit11", QString(), 160);
    Edit3 = box("Edit3", QStringLiteral("0"), 40);
    // Edit4 and Edit5 bound two different things: invoice numbers in forEachRunInvoice and partner
    // numbers in remind. The defaults 0 to 99999 are wide enough to act as no limit for ordinary
    // numbers.
    Edit4 = box("Edit4", QStringLiteral("0"), 60);
    Edit5 = box("Edit5", QStringLiteral("99999"), 60);
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("1 фирма"));
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Факсимил"));
    RadioButton3 = create<QRadioButton>("RadioButton3", QStringLiteral("По име"));
    RadioButton4 = create<QRadioButton>("RadioButton4", QStringLiteral("По шифра"));
    RadioButton4->setChecked(true);
    connect(me1, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { me1Exit(); }); });
    // textEdited reports typing but not clear() or setText(), so Button5Click can empty the box
    // without causing a reload of its own.
    connect(Edit11, &QLineEdit::textEdited, this, [this] { ui::guard([this] { Edit11Change(); }); });
    connect(Edit12, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { Edit12Exit(); }); });
    connect(RadioButton3, &QRadioButton::clicked, this, [this] { ui::guard([this] { RadioButton3Click(); }); });
    connect(RadioButton4, &QRadioButton::clicked, this, [this] { ui::guard([this] { RadioButton4Click(); }); });

    // Takes the handler as a member pointer and runs it inside ui::guard, so the buttons share one
    // way of handling errors.
    auto button = [this](const char* name, const QString& caption, void (Tf_obvrski::*click)()) {
        auto* b = create<QPushButton>(name, caption);
        connect(b, &QPushButton::clicked, this, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
        return b;
    };
    auto command = [this](const char* name, const QString& caption, void (Tf_obvrski::*click)()) {
        return ui::asCommand(create<ui::ClickLabel>(name, caption), {}, [this, click] { (this->*click)(); });
    };
    Button1 = button("Button1", QStringLiteral("Спроведи фактури"), &Tf_obvrski::Button1Click);
    Button2 = button("Button2", QStringLiteral("Готовински"), &Tf_obvrski::Button2Click);
    Button9 = button("Button9", QStringLiteral("Врати ги обврските од М2Г2 во М Г !!!"), &Tf_obvrski::Button9Click);
    Button10 = button("Button10", QStringLiteral("Избриши ги фактурите од дата !!!"), &Tf_obvrski::Button10Click);
    Button3 = button("Button3", QStringLiteral("Печати ги фактурите од таа дата"), &Tf_obvrski::Button3Click);
    Label11 = command("Label11", QStringLiteral("PDF"), &Tf_obvrski::Label11Click);
    Label264 = command("Label264", QStringLiteral("Фактура@Мail"), &Tf_obvrski::Label264Click);
    Label4 = command("Label4", QStringLiteral("Vo excel"), &Tf_obvrski::Label4Click);
    Button8 = button("Button8", QStringLiteral("збир вид"), &Tf_obvrski::Button8Click);
    Button6 = button("Button6", QStringLiteral("x2"), &Tf_obvrski::Button6Click);
    Button5 = button("Button5", QStringLiteral("Нова фирма"), &Tf_obvrski::Button5Click);
    Button7 = button("Button7", QStringLiteral("2 x"), &Tf_obvrski::Button7Click);
    Label10 = command("Label10", QStringLiteral("poraka@Мail"), &Tf_obvrski::Label10Click);

    Panel1 = create<QWidget>("Panel1");
    Edit6 = box("Edit6", QString(), 50);
    Edit7 = box("Edit7", QString(), 80);
    Edit8 = box("Edit8", QStringLiteral("1"), 35);
    Edit9 = box("Edit9", QStringLiteral("850"), 50);
    // The unit price that DBGrid1CellClick divides the obligation's amount by to get the number of
    // licences.
    Edit10 = box("Edit10", QString(), 50);
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Печат"));
    CheckBox3->setChecked(true);
    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("Preview"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("PDF and Mail"));
    RadioButton1->setChecked(true);
    DBEdit1 = create<QLineEdit>("DBEdit1");
    DBEdit2 = create<QLineEdit>("DBEdit2");
    DBEdit3 = create<QLineEdit>("DBEdit3");
    for (auto [edit, column] : {std::pair{DBEdit1, "licenca1"}, std::pair{DBEdit2, "licenca2"},
                                std::pair{DBEdit3, "licenca3"}}) {
        edit->setMaxLength(100);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, column] {
            ui::guard([this, edit, column] {
                // Leaving the box without a change writes nothing. Otherwise the text goes to the
                // obligation under the cursor. The id is passed to reopenList by value, which
                // matters because the reload replaces m_list and leaves o dangling.
                const Obligation* o = current();
                if (!o || edit->text() == data::text(Mobvrski, column))
                    return;
                registry().save(o->id, {{QLatin1String(column), edit->text()}});
                reopenList(o->id);
            });
        });
    }
    Label6 = command("Label6", QStringLiteral("Licenca"), &Tf_obvrski::Label6Click);
    Label7 = command("Label7", QStringLiteral("Arhivski"), &Tf_obvrski::Label7Click);
    Button4 = button("Button4", QStringLiteral("Печати договор"), &Tf_obvrski::Button4Click);
    StatusBar1 = create<QStatusBar>("StatusBar1");

    ui::Box form = ui::Box::vertical(this);
    form.row()
        .labelled(QStringLiteral("Дата на фактурирање"), me1)
        .labelled(QStringLiteral("До месец"), Edit1)
        .labelled(QStringLiteral("Година"), Edit2)
        .labelled(QStringLiteral("Гот"), Edit12)
        .labelled(QStringLiteral("Потписник"), Edit3)
        .add(CheckBox1)
        .add(Button1)
        .add(Button2)
        .stretch();
    form.row()
        .labelled(QStringLiteral("Фирма"), Edit11)
        .add(RadioButton3)
        .add(RadioButton4)
        .add(Button8)
        .add(Button6)
        .add(Button5)
        .add(Button7)
        .add(Label4)
        .add(Label10)
        .stretch();
    form.row().add(DBGrid1, 1).add(DBGrid2);
    form.row()
        .add(Button9)
        .add(Button10)
        .add(Button3)
        .add(Label11)
        .add(Label264)
        .add(CheckBox2)
        .labelled(QStringLiteral("Од"), Edit4)
        .labelled(QStringLiteral("До"), Edit5)
        .stretch();
    ui::Box panel = form.panel(Panel1);
    panel.row()
        .labelled(QStringLiteral("За год"), Edit6)
        .labelled(QStringLiteral("Датум"), Edit7)
        .labelled(QStringLiteral("Лиценци"), Edit8)
        .labelled(QStringLiteral("Цена"), Edit9)
        .add(Label7)
        .add(Edit10)
        .add(CheckBox3)
        .add(RadioButton1)
        .add(RadioButton2)
        .add(Label6)
        .add(Button4)
        .stretch();
    panel.row().add(DBEdit1, 1).add(DBEdit2, 1).add(DBEdit3, 1);
    form.add(StatusBar1);
    resize(1000, 627);
    // Brings Button1 and Button2 in line with the starting text of Edit12.
    runButtons();
    if (!f_obvrski)
        f_obvrski = this;
}

Tf_obvrski::~Tf_obvrski()
{
    if (f_obvrski == this)
        f_obvrski = nullptr;
}

// Built anew for each use, so it works with the connection and the writing session the shell has
// at that moment.
Obligations Tf_obvrski::registry() const { return Obligations(m_shell.Qusers.connection(), m_shell.writingSession()); }

ObligationFilter Tf_obvrski::filter() const
{
    // The kind is not part of this filter. m_list therefore holds the obligations of every kind
    // that match the name, while m_kind narrows what the grid and the workbook show.
    ObligationFilter f;
    f.name = Edit11->text();
    f.order = m_order;
    return f;
}

// ---------------------------------------------------------------- the list

void Tf_obvrski::otvori(const QDate& today)
{
    reopenList();
    me1->setText(today.toString(QStringLiteral("dd/MM/yy")));
    // setText does not emit editingFinished, so the month and year boxes are filled by calling the
    // handler directly.
    me1Exit();
    showNormal();
    raise();
}

void Tf_obvrski::reopenList(qint64 id)
{
    // Must come before m_list is replaced, since current() points into it. With an id given, the
    // cursor goes to that obligation; with 0 it returns to the one it was on.
    const qint64 keep = id ? id : (current() ? current()->id : 0);
    // From here on a pointer obtained earlier from current() is invalid. Callers copy what they
    // need before they reload.
    m_list = registry().list(filter());
    // Without this flag the post of each loaded row would go through listPosted, which would save
    // it back and queue another reload.
    m_filling = true;
    Mobvrski.disableControls();
    Mobvrski.emptyTable();
    for (const Obligation& o : m_list) {
        Mobvrski.append();
        F(Mobvrski, "idobvrski")->setAsLargeInt(o.id);
        F(Mobvrski, "firma")->setAsInteger(o.firma);
        F(Mobvrski, "fir_ime")->setAsString(o.fir_ime);
        F(Mobvrski, "opis")->setAsString(o.opis);
        F(Mobvrski, "itemno")->setAsString(o.itemno);
        F(Mobvrski, "iznos1")->setAsCurrency(o.iznos1);
        F(Mobvrski, "iznos2")->setAsCurrency(o.iznos2);
        for (auto [name, value] : {std::pair{"gotovinski", o.gotovinski}, std::pair{"period", o.period},
                                   std::pair{"mesec", o.mesec}, std::pair{"godina", o.godina},
                                   std::pair{"mesec2", o.mesec2}, std::pair{"godina2", o.godina2},
                                   std::pair{"faktura", o.faktura}, std::pair{"knig2", o.knig2}})
            F(Mobvrski, name)->setAsInteger(value);
        // An obligation that was not billed yet has no valid date; its field is left unset.
        if (o.posl_data.isValid())
            F(Mobvrski, "posl_data")->setAsDate(o.posl_data);
        F(Mobvrski, "opis2")->setAsString(o.opis2);
        F(Mobvrski, "licenca1")->setAsString(o.licenca1);
        F(Mobvrski, "licenca2")->setAsString(o.licenca2);
        F(Mobvrski, "licenca3")->setAsString(o.licenca3);
        Mobvrski.post();
    }
    m_filling = false;
    // The kind filter is a predicate on gotovinski.
    if (m_kind) {
        // The predicate keeps its own copy of the kind, so it does not depend on m_kind, which
        // Edit12Exit may reset while the filter is still in place.
        const int kind = *m_kind;
        Mobvrski.setFilter([kind](const data::Dataset& ds) { return F(ds, "gotovinski")->asInteger() == kind; });
        Mobvrski.setFiltered(true);
    } else {
        Mobvrski.setFiltered(false);
    }
    // Gives the cursor a starting row for the case that there is no obligation to go back to.
    Mobvrski.first();
    if (keep)
        Mobvrski.locate(QStringLiteral("idobvrski"), keep);
    Mobvrski.enableControls();
    // The totals are kept up to date only while they are shown; Button8Click fills them before it
    // shows the grid.
    if (DBGrid2->isVisible())
        fillTotals();
}

const Obligation* Tf_obvrski::current() const
{
    if (!Mobvrski.isActive() || Mobvrski.isEmpty())
        return nullptr;
    // The grid row is tied to m_list by id, because the kind filter makes positions differ. A row
    // not saved yet has id 0 and gives nullptr. The pointer is valid until m_list is next replaced
    // or cleared.
    const qint64 id = F(Mobvrski, "idobvrski")->asLargeInt();
    for (const Obligation& o : m_list)
        if (o.id == id)
            return &o;
    return nullptr;
}

void Tf_obvrski::listPosted(data::Dataset& ds)
{
    if (m_filling)
        return;
    // The values of all editable columns are sent, changed or not.
    QVariantMap values;
    for (const char* c : kEditable)
        values.insert(QLatin1String(c), F(ds, c)->value());
    qint64 id = F(ds, "idobvrski")->asLargeInt();
    // The obligation as last read, so its firma is still the one from before the edit. It is null
    // for a new row.
    const Obligation* before = current();
    const int firma = F(ds, "firma")->asInteger();
    // A new row without a positive partner number is not written and causes no reload. Otherwise
    // the partner is taken out of the values, because add receives it as an argument of its own,
    // and the id it returns is used for the reload.
    if (id == 0) {
        if (firma <= 0)
            return;
        values.remove(QStringLiteral("firma"));
        id = registry().add(firma, values);
    } else {
        registry().save(id, values);
    }
    // A partner changed: it becomes current and the list is read again, on
    // the obligation.
    if (!before || before->firma != firma) {
        if (goods::f_vi && firma > 0)
            goods::f_vi->postavi_firma(firma);
    }
    const qint64 keep = id;
    // The reload follows each saved row, whether or not the partner changed. It is queued because
    // it empties Mobvrski, which must not happen inside that dataset's own afterPost.
    QMetaObject::invokeMethod(this, [this, keep] { ui::guard([this, keep] { reopenList(keep); }); },
                              Qt::QueuedConnection);
}

// Leaving the grid posts a row still being edited; the post reaches listPosted, which saves it.
void Tf_obvrski::DBGrid1Exit()
{
    if (data::editing(Mobvrski))
        Mobvrski.post();
}

void Tf_obvrski::me1Exit()
{
    // An invalid date leaves the month and year as they are. For 31/03/24 they become 3 and 2024,
    // and the operator can still change them before a run.
    const QDate d = billingDate(me1);
    if (!d.isValid())
        return;
    Edit1->setText(QString::number(d.month()));
    Edit2->setText(QString::number(d.year()));
}

void Tf_obvrski::Edit11Change() { reopenList(); }

void Tf_obvrski::RadioButton3Click()
{
    // Stored before the reload, since filter() reads it.
    m_order = ObligationOrder::ByName;
    reopenList();
}

void Tf_obvrski::RadioButton4Click()
{
    m_order = ObligationOrder::ByNumber;
    reopenList();
}

void Tf_obvrski::Edit12Exit()
{
    // An empty box lifts the kind filter but also turns the runs off, since they need a kind. Text
    // that is not a number turns the runs off too, and leaves the previous filter and list in
    // place.
    const QString typed = Edit12->text().trimmed();
    if (typed.isEmpty()) {
        m_kind.reset();
    } else {
        const std::optional<int> kind = wholeNumber(Edit12);
        if (!kind) {
            runButtons();
            ui::dialogs().message(QStringLiteral("Видот мора да биде цел број."));
            return;
        }
        m_kind = kind;
    }
    runButtons();
    reopenList();
}

// Reads the box and not m_kind, so the buttons follow what is typed even when Edit12Exit has
// refused it.
void Tf_obvrski::runButtons()
{
    const bool on = !Edit12->text().trimmed().isEmpty() && wholeNumber(Edit12).has_value();
    Button1->setEnabled(on);
    Button2->setEnabled(on);
}

void Tf_obvrski::Button8Click()
{
    if (DBGrid2->isVisible()) {
        DBGrid2->hide();
        return;
    }
    fillTotals();
    DBGrid2->show();
}

void Tf_obvrski::fillTotals()
{
    Mzbir.emptyTable();
    // No filter is passed, so the name and kind boxes do not narrow these sums.
    for (const KindTotals& t : registry().totals()) {
        Mzbir.append();
        F(Mzbir, "vid")->setAsInteger(t.gotovinski);
        F(Mzbir, "bez_ddv")->setAsCurrency(t.iznos1);
        F(Mzbir, "so_ddv")->setAsCurrency(t.iznos2);
        Mzbir.post();
    }
    Mzbir.first();
}

void Tf_obvrski::Button6Click()
{
    const Obligation* o = current();
    if (!o)
        return;
    // Makes a second obligation for the same partner. Prices, period and months are not passed on,
    // so they are left for the operator to enter. The values are copied into the call before
    // reopenList invalidates o.
    const qint64 id = registry().add(o->firma, {{QStringLiteral("knig2"), o->knig2},
                                                {QStringLiteral("itemno"), o->itemno},
                                                {QStringLiteral("opis2"), o->opis2},
                                                {QStringLiteral("gotovinski"), o->gotovinski}});
    reopenList(id);
}

void Tf_obvrski::Button7Click()
{
    const Obligation* o = current();
    if (!o)
        return;
    // Replaces the whole additional description, including text typed there before.
    registry().save(o->id, {{QStringLiteral("opis2"), QStringLiteral("на 2 компјутера")}});
    reopenList(o->id);
}

void Tf_obvrski::Button5Click()
{
    // Both boxes are cleared before Edit12Exit, because its reload reads the name from Edit11.
    // With the kind empty the whole list is shown and the runs are off when newFirm is called.
    Edit11->clear();
    Edit12->clear();
    Edit12Exit();
    if (newFirm)
        newFirm();
}

// ---------------------------------------------------------------- runs

std::optional<RunRequest> Tf_obvrski::request()
{
    RunRequest r;
    r.date = billingDate(me1);
    // Each box is checked for being a number before its value is compared, so the month test
    // cannot read an empty optional. The month must be 1 to 12 and the year at least 1.
    const std::optional<int> month = wholeNumber(Edit1), year = wholeNumber(Edit2), ovl = wholeNumber(Edit3);
    if (!r.date.isValid() || !month || *month < 1 || *month > 12 || !year || *year < 1 || !ovl) {
        ui::dialogs().message(QStringLiteral("Внесете точен датум, месец, година и потписник."));
        return std::nullopt;
    }
    r.month = *month;
    r.year = *year;
    // Going through a number normalises the text: "007" becomes "7".
    r.ovl = QString::number(*ovl);
    // Limits the run to one partner, starting from the obligation under the cursor. With no
    // current row there is no request, and the caller stops without a message. An id is stored and
    // not the pointer, since the runs reload the list before using it.
    if (CheckBox1->isChecked()) {
        const Obligation* o = current();
        if (!o)
            return std::nullopt;
        r.onePartnerFrom = o->id;
    }
    return r;
}

void Tf_obvrski::showRun(const RunResult& r, const QString& what)
{
    // Kept so that the outcome can be read after the run has ended.
    lastRun = r;
    QString text = what + QStringLiteral(": %1 фирми").arg(r.partners);
    if (r.stopped)
        text += QStringLiteral(", прекинато") + (r.error.isEmpty() ? QString() : QStringLiteral(": ") + r.error);
    StatusBar1->showMessage(text);
    // One message at most is shown. When obligations were skipped, their list wins and an
    // interruption is told by the status bar alone.
    if (!r.skipped.isEmpty())
        ui::dialogs().message(QStringLiteral("Обврски без месец и година (не се фактурирани):\n") +
                              r.skipped.join(u'\n'));
    else if (r.stopped)
        ui::dialogs().message(text);
}

void Tf_obvrski::Button1Click()
{
    // The boxes are checked before anything else is touched, so a refused request leaves the
    // outgoing tab and the list unchanged.
    const std::optional<RunRequest> r = request();
    if (!r)
        return;
    if (sales::OutgoingTab* tab = outgoing ? outgoing() : nullptr)
        tab->CheckBox4->setChecked(true);
    ObligationRuns runs(m_shell.Qusers.connection(), m_shell, m_sales, m_goods, m_findok);
    runs.progress = [this](const QString& t) {
        StatusBar1->showMessage(t);
        // Lets the status bar repaint during a long run while clicks and keys are held back, so a
        // second run cannot be started from inside this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Read again just before the run so that it works from the stored obligations, and once more
    // afterwards to show what the run changed.
    reopenList();
    showRun(runs.invoiceRun(m_list, *r), QStringLiteral("Фактурирано"));
    reopenList();
}

// Goes the same way as Button1Click, with cashRun in place of invoiceRun and without touching the
// outgoing tab.
void Tf_obvrski::Button2Click()
{
    const std::optional<RunRequest> r = request();
    if (!r)
        return;
    ObligationRuns runs(m_shell.Qusers.connection(), m_shell, m_sales, m_goods, m_findok);
    runs.progress = [this](const QString& t) {
        StatusBar1->showMessage(t);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    reopenList();
    showRun(runs.cashRun(m_list, *r), QStringLiteral("Готовински"));
    reopenList();
}

void Tf_obvrski::Button9Click()
{
    const QDate d = billingDate(me1);
    const std::optional<int> month = wholeNumber(Edit1), year = wholeNumber(Edit2);
    // Returns without a message when a value is missing, unlike request(). The signer box and the
    // one-partner box play no part here.
    if (!d.isValid() || !month || !year)
        return;
    reopenList();
    ObligationRuns runs(m_shell.Qusers.connection(), m_shell, m_sales, m_goods, m_findok);
    // m_list is narrowed by the name in Edit11, so a name typed there also narrows what is handed
    // over to be undone.
    runs.undoMonths(m_list, d, *month, *year);
    reopenList();
}

void Tf_obvrski::Button10Click()
{
    // Only the date decides here; the month and year boxes are not read.
    const QDate d = billingDate(me1);
    if (!d.isValid())
        return;
    reopenList();
    ObligationRuns runs(m_shell.Qusers.connection(), m_shell, m_sales, m_goods, m_findok);
    runs.deleteInvoices(m_list, d);
    reopenList();
}

// ---------------------------------------------------------------- output

int Tf_obvrski::forEachRunInvoice(const std::function<void()>& each)
{
    const QDate d = billingDate(me1);
    const std::optional<int> from = wholeNumber(Edit4), to = wholeNumber(Edit5);
    if (!d.isValid() || !from || !to) {
        ui::dialogs().message(QStringLiteral("Внесете точен датум и опсег на фактури."));
        return 0;
    }
    data::Query& docs = m_goods.QList_iz;
    // The list of issues may have been opened before the run; refreshing it brings in the invoices
    // the run has added.
    if (!docs.isActive())
        docs.open();
    else
        docs.refresh();
    // The column positions are looked up once, and the rows are then read by index, which leaves
    // the cursor of the list where it was.
    const int cData = F(docs, "data")->index(), cNfakt = F(docs, "nfakt")->index(), cBroj = F(docs, "broj")->index();
    // The document numbers are collected before the first callback, so the loop does not depend on
    // the list staying the same while issues are reopened.
    std::vector<qint64> numbers;
    for (int row = 0; row < docs.rowCount(); ++row) {
        const qint64 nfakt = docs.valueAt(row, cNfakt).toLongLong();
        // The number must be positive even when the range starts at 0. With the range 100 to 150,
        // invoice 120 of the given date is taken; a document numbered 0 is left out under the
        // default range too.
        if (docs.valueAt(row, cData).toDate() == d && nfakt > 0 && nfakt >= *from && nfakt <= *to)
            numbers.push_back(docs.valueAt(row, cBroj).toLongLong());
    }
    int done = 0;
    for (qint64 broj : numbers) {
        // The callback works on the issue that has just been reopened, so one that cannot be
        // reopened is passed over and not counted.
        if (!m_sales.reopenIssue(broj))
            continue;
        StatusBar1->showMessage(QString::number(broj));
        each();
        ++done;
    }
    StatusBar1->clearMessage();
    return done;
}

void Tf_obvrski::Button3Click()
{
    sales::OutgoingTab* tab = outgoing ? outgoing() : nullptr;
    if (!tab)
        return;
    // The tab is checked before the loop, so the captured pointer is not null. It receives only
    // the mode and prints the issue that forEachRunInvoice has reopened.
    forEachRunInvoice([tab] { tab->pecati_izlezna(int(sales::InvoiceMode::Print)); });
}

void Tf_obvrski::Label11Click()
{
    sales::OutgoingTab* tab = outgoing ? outgoing() : nullptr;
    if (!tab)
        return;
    forEachRunInvoice([tab] { tab->pecati_izlezna(int(sales::InvoiceMode::Pdf)); });
}

int Tf_obvrski::mailInvoices()
{
    sales::OutgoingTab* tab = outgoing ? outgoing() : nullptr;
    if (!tab)
        return 0;
    // One registry serves the whole mailing.
    const Obligations reg = registry();
    int sent = 0;
    forEachRunInvoice([&] {
        // The header of the issue forEachRunInvoice has just reopened; the partner and the invoice
        // number are read from it.
        data::Query& h = m_goods.Qizlez1;
        const int firma = F(h, "firma")->asInteger();
        if (goods::f_vi && firma > 0)
            goods::f_vi->postavi_firma(firma);
        const ObligationMailFacts facts = reg.mailFacts(firma);
        // A partner without a usable address is skipped before a PDF is made.
        if (!mailable(facts.email))
            return;
        const QString faktura = data::text(h, "faktura").trimmed();
        const QString pdf = office::pathUnder(core::paths::tempDir(), sales::invoicePdfName(faktura));
        // A PDF of the same name from an earlier run is removed first, so finding the file after
        // printing means that this print produced it.
        QFile::remove(pdf);
        tab->pecati_izlezna(int(sales::InvoiceMode::Pdf));
        if (!QFileInfo::exists(pdf))
            return;
        office::Mailer::instance().send(invoiceRunMail(facts, faktura, pdf, CheckBox2->isChecked()));
        // Counts the messages handed to the mailer. Skipped partners and missing PDFs are not in
        // the figure.
        ++sent;
    });
    StatusBar1->showMessage(QStringLiteral("Испратени: %1").arg(sent));
    return sent;
}

void Tf_obvrski::Label264Click() { mailInvoices(); }

int Tf_obvrski::remind()
{
    // Unlike the list, a reminder needs a kind: an empty box is refused here and not taken as all
    // kinds. The range is one of partner numbers.
    const std::optional<int> kind = wholeNumber(Edit12), from = wholeNumber(Edit4), to = wholeNumber(Edit5);
    if (!kind || !from || !to) {
        ui::dialogs().message(QStringLiteral("Внесете вид и опсег на фирми."));
        return 0;
    }
    const Obligations reg = registry();
    // Held in a local because the loop walks pointers to obligations; a reload of m_list in the
    // meantime does not affect it.
    const std::vector<Obligation> all = reg.list(filter());
    int sent = 0;
    for (const Obligation* o : reminderTargets(all, *kind, *from, *to)) {
        if (goods::f_vi)
            goods::f_vi->postavi_firma(o->firma);
        office::Mailer::instance().send(reminderMail(reg.mailFacts(o->firma)));
        ++sent;
    }
    StatusBar1->showMessage(QStringLiteral("Испратени: %1").arg(sent));
    return sent;
}

void Tf_obvrski::Label10Click() { remind(); }

void Tf_obvrski::Label4Click()
{
    office::Workbook wb;
    office::Sheet& sheet = wb.sheet();
    // The data starts at row 3 and leaves the rows above it empty. Column 1 is the partner number,
    // 2 to 10 the nine columns of the query, and 11 to 14 come from the obligation.
    int row = 3;
    const data::Session s = m_shell.scope();
    for (const Obligation& o : m_list) {
        // m_list holds every kind, so the grid's kind filter has to be repeated here.
        if (m_kind && o.gotovinski != *m_kind)
            continue;
        // A query per obligation: a partner with two obligations gets two rows. When the partner
        // is not found, columns 2 to 10 stay empty and the obligation is still written.
        data::ResultSet p = m_shell.Qusers.connection().query(
            data::Sql("select fir_ime, fir_mesto, fir_post, fir_adresa, fir_edb, email, contact, fir_tel1, fir_tel2 "
                      "from firmi where cfirma=?",
                      {s.cfirma(o.firma)}));
        sheet.setValue(row, 1, o.firma);
        while (p.next())
            for (int i = 0; i < 9; ++i)
                sheet.setValue(row, 2 + i, p.value(i).toString());
        sheet.setValue(row, 11, o.opis);
        sheet.setValue(row, 12, o.iznos1.toString(2));
        sheet.setValue(row, 13, o.gotovinski);
        sheet.setValue(row, 14, o.period);
        ++row;
    }
    wb.saveToTemp(QStringLiteral("Korisnici.xlsx"));
}

// ---------------------------------------------------------------- the contract

void Tf_obvrski::DBGrid1CellClick()
{
    // Clicking a row does more than show it: it fills the contract panel and ends in Label6Click,
    // which stores licence texts for the obligation.
    const Obligation* o = current();
    if (!o)
        return;
    if (goods::f_vi)
        goods::f_vi->postavi_firma(o->firma);
    // The archive number starts as the partner number; Label7Click can replace it with the next
    // free one.
    Edit10->setText(QString::number(o->firma));
    DBEdit1->setText(o->licenca1);
    DBEdit2->setText(o->licenca2);
    DBEdit3->setText(o->licenca3);
    const std::optional<int> price = wholeNumber(Edit9);
    if (price && *price > 0) {
        // The positive price rules out a division by zero. The result is rounded to the nearest
        // whole licence: 2550 at 850 gives 3, and 2600 gives 3.06 and so 3 as well.
        const qint64 n = std::llround(o->iznos2.toDouble() / *price);
        Edit8->setText(QString::number(n));
    }
    // Comes last because it builds the texts from the count just put into Edit8 and then reloads
    // the list, after which o must not be used.
    Label6Click();
}

void Tf_obvrski::Label6Click()
{
    const Obligation* o = current();
    const std::optional<int> price = wholeNumber(Edit9);
    // The count is passed on as text but must still be a whole number. When a value is missing,
    // nothing is stored and the boxes keep their texts.
    if (!o || !price || !wholeNumber(Edit8))
        return;
    const LicenceTexts t = licenceTexts(Edit8->text(), *price);
    // The third licence text is left out, so what the operator typed there is kept.
    registry().save(o->id, {{QStringLiteral("licenca1"), t.licenca1}, {QStringLiteral("licenca2"), t.licenca2}});
    reopenList(o->id);
    // The reload does not touch these boxes, so the new texts are put in by hand.
    DBEdit1->setText(t.licenca1);
    DBEdit2->setText(t.licenca2);
}

void Tf_obvrski::Label7Click()
{
    const data::Session s = m_shell.scope();
    // The number is looked up for the tenant, client and year of the shell's scope; Button4Click
    // reads it from the box.
    Edit10->setText(QString::number(
        ledger::nextArchiveNumber(m_shell.Qusers.connection(), s.knig, s.client, s.godina, QStringLiteral("0307"))));
}

void Tf_obvrski::Button4Click()
{
    const Obligation* o = current();
    if (!o)
        return;
    const std::optional<int> year = wholeNumber(Edit6), number = wholeNumber(Edit10);
    if (!year || !number || *number <= 0) {
        ui::dialogs().message(QStringLiteral("Внесете година и архивски број на договорот."));
        return;
    }
    ContractInput in;
    in.year = *year;
    in.dateText = Edit7->text().trimmed();
    // The text is kept as typed next to the parsed date. If it does not fit the format, as with
    // "март 2024", the date falls back to the shell's clock while dateText stays unchanged.
    in.date = QDate::fromString(in.dateText, QStringLiteral("dd.MM.yyyy"));
    if (!in.date.isValid())
        in.date = m_shell.clock().date();
    in.archiveNumber = *number;
    in.stamp = CheckBox3->isChecked();
    in.firma = o->firma;
    // Taken from the boxes and not from the obligation, so the contract carries the texts the
    // operator sees.
    in.licenca1 = DBEdit1->text();
    in.licenca2 = DBEdit2->text();
    in.licenca3 = DBEdit3->text();
    ContractPrint contract(m_shell.Qusers.connection(), m_shell.writingSession());
    report::PreparedReport pages = contract.layOut(in);
    // The preview takes the pages over and ends the method: no file is made and the mail form
    // stays as it is.
    if (RadioButton1->isChecked()) {
        shell::openPreview(std::move(pages), QStringLiteral("frxRDogKovra"));
        return;
    }
    const QString pdf = contract.pdfPath(in);
    // Refusing to replace an existing file stops here, before the file or the mail form is
    // changed.
    if (QFileInfo::exists(pdf) &&
        !ui::dialogs().confirm(QStringLiteral("Датотеката ") + QDir::toNativeSeparators(pdf) +
                               QStringLiteral(" веќе постои. Да се замени?")))
        return;
    // Filed before the mail is prepared, since the mail form names this PDF.
    lastContract = contract.file(pages, pdf, in);
    // The mail form, filled for the operator to send.
    const ObligationMailFacts facts = registry().mailFacts(o->firma);
    const office::MailMessage m = contractMail(facts, in.year, pdf, ContractSender::fromSettings());
    // The result of new is not kept: the constructor is relied on to set f_mail, which is
    // dereferenced right after.
    if (!shell::f_mail)
        new shell::Tf_mail();
    shell::Tf_mail& form = *shell::f_mail;
    form.Edit1->setText(facts.email);
    // The form may still hold an earlier message, so the boxes this mail does not use are cleared.
    form.Edit4->clear();
    form.Edit2->setText(m.subject);
    form.Edit3->setText(QDir::toNativeSeparators(pdf));
    form.Edit5->clear();
    form.Memo1->setPlainText(m.body);
    form.showNormal();
    form.raise();
}

// ---------------------------------------------------------------- activation

void Tf_obvrski::FormActivate()
{
    // An unset callback counts as no service mode.
    const bool service = serviceMode && serviceMode();
    for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Button5), static_cast<QWidget*>(Button7),
                       static_cast<QWidget*>(Label10)})
        w->setVisible(service);
    // Found by name, so the position of the column in the grid may change.
    const int knig2 = DBGrid1->columnOf(QStringLiteral("knig2"));
    DBGrid1->column(knig2).setVisible(service);
    DBGrid1->columnsChanged();
    // Filled only while empty, so a year typed by the operator survives when the form is activated
    // again.
    if (service && Edit6->text().isEmpty())
        Edit6->setText(QString::number(m_shell.scope().godina));
    // The form is 627 high with the contract panel and 516 without it; the width the operator
    // chose is kept.
    resize(width(), service ? 627 : 516);
}

void Tf_obvrski::FormClose()
{
    // Both copies are emptied together, so current() gives nullptr until otvori reads the list
    // again. The name, kind and order settings stay.
    Mobvrski.emptyTable();
    m_list.clear();
}

} // namespace kovra::money
