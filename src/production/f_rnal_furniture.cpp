/*
 * Builds a tabbed page that shows one production order, takes barcode scans against its operations
 * and tabulates the progress of many orders. The constructor wires queries and in-memory tables to
 * grids; showOrder then sets the current order that the operation buttons work on. A scan goes
 * from the key filter through scanCode to Checkin, and an accepted one becomes a row of MRbar1,
 * whose before-post hook fills the split columns. The analysis fills MRNA1, and moving through its
 * rows reopens the time cards in QRNreal1. Database work beyond the queries here goes through a
 * Checkin built for each action.
 */
#include "production/f_rnal_furniture.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "production/orderprints.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/namedwidgets.h"
#include "ui/layout.h"

#include <QKeyEvent>

namespace kovra::production {

using data::FieldType;

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

template <class T> T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Turns a flat index into a pair name, with i / 2 choosing the pair and i % 2 its half: 0 gives
// op11, 1 gives op12, 2 gives op21 and 15 gives op82. The table definition, the grid columns and
// the analysis fill all use it, so their names agree.
QString cellName(int i) { return QStringLiteral("op%1%2").arg(i / 2 + 1).arg(i % 2 + 1); }

} // namespace

// Sets up datasets first, then the widgets bound to them, then the layout and signals. None of the
// queries is opened here: Qrn_oper2 waits for showOrder, QRNreal1 for a row of MRNA1 and Qnajrnal2
// for a search.
RnalFurniture::RnalFurniture(Context context, QWidget* parent) : QWidget(parent), m_ctx(std::move(context))
{
    data::Connection& conn = data::Connection::main();
    for (data::Query* q : {&Qrn_oper2, &QRNreal1, &Qnajrnal2}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qrn_oper2.setObjectName(QStringLiteral("Qrn_oper2"));
    // The description comes from a subquery with limit 1 instead of a join, so a catalogue holding
    // the same operation twice cannot double the order's rows. An operation absent from the
    // catalogue still appears, with an empty description.
    Qrn_oper2.setSql(QStringList{
        "select r.red, r.operacija, coalesce((select o.opis from rn_operacii o where (o.knig=r.knig)",
        " and (o.client=r.client) and (o.operacija=r.operacija) order by o.idrn_operacii limit 1), '') as opis",
        "from rn_oper2 r where r.corderno=:corderno order by r.red, r.idrn_oper2"});
    QRNreal1.setObjectName(QStringLiteral("QRNreal1"));
    QRNreal1.setSql(QStringList{
        "select k.orderno, k.operacija, coalesce((select o.opis from rn_operacii o where (o.knig=k.knig)",
        " and (o.client=k.client) and (o.operacija=k.operacija) order by o.idrn_operacii limit 1), '') as opis,",
        "k.bala, k.tvreme from tex_kartoni k where (k.knig=:knig) and (k.client=:client) and (k.orderno=:orderno)",
        "order by k.operacija, k.bala, k.idtex_kartoni"});

    Qnajrnal2.setObjectName(QStringLiteral("Qnajrnal2"));
    // The pattern is matched against one string joined from order code, '#', customer search text
    // and object, so a single box searches all three. The left join keeps orders without a
    // customer, and coalesce stops their missing search text from turning the whole string into
    // null.
    Qnajrnal2.setSql(QStringList{
        "select n.corderno, n.orderno, n.data_start, n.data_kraj, n.aktiven, f.fir_ime, n.objekt, f.fir_tel1,",
        "f.fir_mesto from rn_nalog n left join firmi f on (f.cfirma=n.cfirma)",
        "where (n.knig=:knig) and (n.client=:client)",
        "and (concat(n.orderno, '#', coalesce(f.zbirno, ''), n.objekt) like :pattern) order by n.data_start"});

    MRbar1.setObjectName(QStringLiteral("MRbar1"));
    MRbar1.addFieldDef(QStringLiteral("barkod"), FieldType::String, 25);
    MRbar1.addFieldDef(QStringLiteral("vreme"), FieldType::DateTime);
    MRbar1.addFieldDef(QStringLiteral("dobar"), FieldType::String, 5);
    MRbar1.addFieldDef(QStringLiteral("orderno"), FieldType::String, 15);
    MRbar1.addFieldDef(QStringLiteral("operacija"), FieldType::Integer);
    MRbar1.addFieldDef(QStringLiteral("pocetok"), FieldType::String, 5);
    MRbar1.addFieldDef(QStringLiteral("kraj"), FieldType::String, 5);
    MRbar1.addFieldDef(QStringLiteral("bala"), FieldType::Integer);
    MRbar1.createTable();
    // Runs at each post of the scan log, so the columns derived from barkod are filled by the
    // table itself and scanCode need not set them.
    MRbar1.beforePost = [this](data::Dataset& ds) { MRbar1BeforePost(ds); };

    MRNA1.setObjectName(QStringLiteral("MRNA1"));
    MRNA1.addFieldDef(QStringLiteral("corderno"), FieldType::String, 45);
    MRNA1.addFieldDef(QStringLiteral("orderno"), FieldType::String, 12);
    MRNA1.addFieldDef(QStringLiteral("data"), FieldType::Date);
    MRNA1.addFieldDef(QStringLiteral("opis"), FieldType::String, 35);
    // Sixteen text cells, two for each of the eight operation columns of the analysis.
    for (int i = 0; i < 16; ++i)
        MRNA1.addFieldDef(cellName(i), FieldType::String, 5);
    MRNA1.createTable();
    // Makes DBGrid4 follow the row selected in DBGrid3. The session is asked again on each move,
    // so the cards are looked up under the book and client in force at that moment. An empty table
    // has no row to take an order code from, hence the early return.
    MRNA1.afterScroll = [this](data::Dataset& ds) {
        if (ds.isEmpty())
            return;
        data::reopen(QRNreal1, {{"knig", m_ctx.session().knig},
                                {"client", m_ctx.session().client},
                                {"orderno", ds.fieldByName(QStringLiteral("orderno"))->asString()}});
    };

    PageControl = named(new QTabWidget(this), "PageControl");
    TabNalog = named(new QWidget, "TabNalog");
    TabOperacii = named(new QWidget, "TabOperacii");
    TabCekiranje = named(new QWidget, "TabCekiranje");
    TabAnaliza = named(new QWidget, "TabAnaliza");
    LabelNalog = named(new QLabel(this), "LabelNalog");
    LabelNalog->setTextFormat(Qt::PlainText);
    LabelNalog->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    DBGrid1 = named(new ui::DBGrid(this), "DBGrid1");
    DBGrid1->setDataSource(&DQrn_oper2);
    DBGrid1->addColumns({{"operacija", QStringLiteral("Операција"), 70}, {"opis", QStringLiteral("Опис на операцијата"), 320}});
    Button1 = button(this, "Button1", QStringLiteral("Активирај ги сите операции"));
    Button2 = button(this, "Button2", QStringLiteral("Печати листа за чекирање"));
    EditBarkod = named(new QLineEdit(this), "EditBarkod");
    // Lets eventFilter see the box's keys before the box does, which is how Enter ends a scan.
    EditBarkod->installEventFilter(this);
    ButtonReset = button(this, "ButtonReset", QStringLiteral("ресет"));
    DBGrid2 = named(new ui::DBGrid(this), "DBGrid2");
    DBGrid2->setDataSource(&DMRbar1);
    DBGrid2->addColumns({{"barkod", QStringLiteral("Баркод"), 150},
                         {"vreme", QStringLiteral("Време"), 140, true, QStringLiteral("dd-MM-yyyy HH:mm:ss")},
                         {"dobar", QStringLiteral("Добар"), 50},
                         {"orderno", QStringLiteral("Налог"), 90},
                         {"operacija", QStringLiteral("Операција"), 70},
                         {"pocetok", QStringLiteral("Почеток"), 60},
                         {"kraj", QStringLiteral("Крај"), 60},
                         {"bala", QStringLiteral("1/2"), 40}});
    DBGrid2->setReadOnly(true);
    RadioAktivni = named(new QRadioButton(QStringLiteral("Активни"), this), "RadioAktivni");
    RadioZavrseni = named(new QRadioButton(QStringLiteral("Завршени"), this), "RadioZavrseni");
    RadioAktivni->setChecked(true);
    EditOd = named(new QLineEdit(this), "EditOd");
    EditDo = named(new QLineEdit(this), "EditDo");
    ButtonOd = button(this, "ButtonOd", QStringLiteral("Од"));
    ButtonOsvezi = button(this, "ButtonOsvezi", QStringLiteral("Освежи"));
    DBGrid3 = named(new ui::DBGrid(this), "DBGrid3");
    DBGrid3->setDataSource(&DMRNA1);
    DBGrid3->addColumns({{"orderno", QStringLiteral("Налог"), 80},
                         {"data", QStringLiteral("Почеток"), 80, true, QStringLiteral("dd-MM-yyyy")},
                         {"opis", QStringLiteral("Купувач"), 200}});
    // These follow the three columns above, so cell i stands at grid column 3 + i.
    // ButtonOsveziClick computes its title positions from that; a column added before them must
    // change the sum there too.
    for (int i = 0; i < 16; ++i)
        DBGrid3->addColumn(cellName(i), QString(), 48);
    DBGrid3->setReadOnly(true);
    DBGrid4 = named(new ui::DBGrid(this), "DBGrid4");
    DBGrid4->setDataSource(&DQRNreal1);
    DBGrid4->addColumns({{"orderno", QStringLiteral("Р.налог"), 80},
                         {"operacija", QStringLiteral("#"), 50},
                         {"opis", QStringLiteral("Операција"), 220},
                         {"bala", QStringLiteral("1/2"), 40},
                         {"tvreme", QStringLiteral("Време"), 140, true, QStringLiteral("dd-MM-yyyy HH:mm:ss")}});
    DBGrid4->setReadOnly(true);
    EditBaraj = named(new QLineEdit(this), "EditBaraj");
    EditBaraj->setPlaceholderText(QStringLiteral("Барај налог"));
    // Enter and leaving the box both start the search. EditBarajExit empties the box first, so
    // losing the focus after Enter finds no text and does not search twice.
    ui::onExit(EditBaraj, [this] { EditBarajExit(); });
    connect(EditBaraj, &QLineEdit::returnPressed, this, [this] { EditBarajExit(); });
    DBGrid5 = named(new ui::DBGrid(this), "DBGrid5");
    DBGrid5->setDataSource(&DQnajrnal2);
    DBGrid5->setReadOnly(true);
    DBGrid5->addColumns({{"orderno", QStringLiteral("Работен налог"), 90},
                         {"data_start", QStringLiteral("Почеток"), 80, true, QStringLiteral("dd-MM-yyyy")},
                         {"data_kraj", QStringLiteral("Крај"), 80, true, QStringLiteral("dd-MM-yyyy")},
                         {"aktiven", QStringLiteral("Акт."), 35},
                         {"fir_ime", QStringLiteral("Клиент"), 180},
                         {"objekt", QStringLiteral("За производство на"), 160},
                         {"fir_tel1", QStringLiteral("Тел"), 90},
                         {"fir_mesto", QStringLiteral("Место"), 100}});
    DBGrid5->hide();
    DBGrid5->onTitleClick = [this](int) { DBGrid5->hide(); };
    // The order code is copied out before the callback runs, so the later locate does not depend
    // on where Qnajrnal2 stands by then. The locate takes the analysis to the same order if it is
    // listed there.
    DBGrid5->onCellClick = [this](int) {
        DBGrid5->hide();
        const QString corderno = Qnajrnal2.fieldByName(QStringLiteral("corderno"))->asString();
        if (m_ctx.chooseOrder)
            m_ctx.chooseOrder(corderno);
        MRNA1.locate(QStringLiteral("corderno"), corderno);
    };

    ui::Box page = ui::Box::vertical(this);
    page.add(ui::namedTitle(this, "LabelNaslov", QStringLiteral("Производство на мебел")));
    page.add(PageControl, 1);
    ui::Box::page(PageControl, TabNalog, QStringLiteral("Работен налог")).add(LabelNalog, 1);
    ui::Box oper = ui::Box::page(PageControl, TabOperacii, QStringLiteral("Операции"));
    oper.add(new QLabel(QStringLiteral(" Операциона листа"), this));
    oper.add(DBGrid1, 1);
    oper.row().add(Button1).add(Button2).stretch();
    ui::Box cek = ui::Box::page(PageControl, TabCekiranje, QStringLiteral("Чекирање"));
    cek.row().labelled(QStringLiteral("Отчитај баркод"), EditBarkod, 1).add(ButtonReset);
    cek.add(DBGrid2, 1);
    ui::Box an = ui::Box::page(PageControl, TabAnaliza, QStringLiteral("Анализа 1"));
    an.row().add(RadioAktivni).add(RadioZavrseni).add(ButtonOd).labelled(QStringLiteral("од"), EditOd)
        .labelled(QStringLiteral("до"), EditDo).add(ButtonOsvezi).stretch().add(EditBaraj);
    // The search results share the tab with the analysis and sit above it; they stay hidden until
    // a search finds something, and a click on a title or a cell hides them again.
    an.add(DBGrid5, 2);
    an.add(DBGrid3, 2);
    an.add(DBGrid4, 1);

    connect(Button1, &QPushButton::clicked, this, &RnalFurniture::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &RnalFurniture::Button2Click);
    connect(ButtonReset, &QPushButton::clicked, this, &RnalFurniture::ButtonResetClick);
    connect(ButtonOd, &QPushButton::clicked, this, &RnalFurniture::ButtonOdClick);
    connect(ButtonOsvezi, &QPushButton::clicked, this, &RnalFurniture::ButtonOsveziClick);
    // A barcode reader that types like a keyboard needs the focus in the box, so opening the tab
    // puts it there.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == TabCekiranje)
            EditBarkod->setFocus();
    });
    connect(DBGrid3, &QAbstractItemView::doubleClicked, this, [this] {
        if (!MRNA1.isEmpty() && m_ctx.chooseOrder)
            m_ctx.chooseOrder(MRNA1.fieldByName(QStringLiteral("corderno"))->asString());
    });
}

// Refreshes m_writer from the session at each call, so an action works with the present user and
// year, not those at construction. Button2Click reads m_writer afterwards and relies on this call
// having come first.
Checkin RnalFurniture::checkin()
{
    m_writer = m_ctx.session();
    return Checkin(data::Connection::main(), m_writer);
}

// Remembers the order even when no head is found, since the buttons work from m_corderno. In that
// case the label is cleared, while the operations have already been read for the new code.
void RnalFurniture::showOrder(const QString& corderno)
{
    m_corderno = corderno;
    data::reopen(Qrn_oper2, {{"corderno", corderno}});
    auto rs = data::Connection::main().query(data::Sql(
        "select n.orderno, coalesce(f.fir_ime, ''), coalesce(f.fir_adresa, ''), coalesce(f.fir_mesto, ''),"
        " n.objekt, n.data_start, n.data_kraj, n.opis1, n.opis2, n.aktiven from rn_nalog n"
        " left join firmi f on (f.cfirma=n.cfirma) where n.corderno=?",
        {corderno}));
    if (!rs.next()) {
        LabelNalog->clear();
        return;
    }
    // A missing date prints as nothing, so the label's line keeps its shape for an order without
    // an end date.
    auto date = [&](int col) {
        const QDateTime d = rs.value(col).toDateTime();
        return d.isValid() ? core::dateText(d.date()) : QString();
    };
    // All ten values go into a single arg call, which replaces the markers in one pass. With
    // chained calls, a customer name containing %5 would itself be taken for a marker.
    LabelNalog->setText(QStringLiteral("Работен налог: %1\nКупувач: %2\nАдреса: %3\nМесто: %4\nПроизводство на: %5\n"
                                       "Почетна дата: %6    Крајна дата: %7\n%8\n%9\nАктивен: %10")
                            .arg(rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString(),
                                 rs.value(3).toString(), rs.value(4).toString(), date(5), date(6),
                                 rs.value(7).toString(), rs.value(8).toString(),
                                 rs.value(9).toInt() == 1 ? QStringLiteral("да") : QStringLiteral("не")));
}

void RnalFurniture::MRbar1BeforePost(data::Dataset& ds)
{
    const CheckinCode c = splitCheckinCode(ds.fieldByName(QStringLiteral("barkod"))->asString());
    // The operation is written when it is nonzero or when an order came with it. A code that
    // yields neither leaves the column untouched instead of showing 0.
    if (c.operacija != 0 || !c.orderno.isEmpty())
        ds.fieldByName(QStringLiteral("operacija"))->setAsInteger(c.operacija);
    // Without an order code the row gets at most its operation; order, 1/2 mark, start and end are
    // left as they were.
    if (c.orderno.isEmpty())
        return;
    ds.fieldByName(QStringLiteral("orderno"))->setAsString(c.orderno);
    ds.fieldByName(QStringLiteral("bala"))->setAsInteger(c.bala);
    // Only the mark present in the code is written, so an empty start or end does not overwrite
    // the column.
    if (!c.pocetok.isEmpty())
        ds.fieldByName(QStringLiteral("pocetok"))->setAsString(c.pocetok);
    if (!c.kraj.isEmpty())
        ds.fieldByName(QStringLiteral("kraj"))->setAsString(c.kraj);
}

// Checkin handles the code before anything is logged. A refusal raised as KovraError goes to the
// status callback, if one is set, and adds no row to the log.
void RnalFurniture::scanCode(const QString& text, const QDateTime& when)
{
    if (text.isEmpty())
        return;
    CheckinScan scan;
    try {
        scan = checkin().scan(text, when);
    } catch (const core::KovraError& e) {
        if (m_ctx.status)
            m_ctx.status(e.text());
        return;
    }
    MRbar1.append();
    MRbar1.fieldByName(QStringLiteral("barkod"))->setAsString(scan.barkod);
    MRbar1.fieldByName(QStringLiteral("vreme"))->setAsDateTime(when);
    // This first post makes the hook split the code. The second post, after dobar is set, runs the
    // hook again on the same barkod, so the split must give the same result when repeated.
    MRbar1.post();
    MRbar1.edit();
    MRbar1.fieldByName(QStringLiteral("dobar"))->setAsString(scan.dobar);
    MRbar1.post();
}

// Takes Enter from the main keys or the keypad when the box holds text, and returns true so the
// key goes no further. Other keys, and Enter in an empty box, pass to the base class.
bool RnalFurniture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditBarkod && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !EditBarkod->text().isEmpty()) {
            const QString text = EditBarkod->text();
            // The text is copied and the box emptied before the scan is handled, so the next code
            // starts clean even if this one is refused.
            EditBarkod->clear();
            scanCode(text, QDateTime::currentDateTime());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RnalFurniture::Button1Click()
{
    if (m_corderno.isEmpty())
        return;
    try {
        checkin().addAllOperations(m_corderno, m_ctx.switches());
    } catch (const core::KovraError& e) {
        if (m_ctx.status)
            m_ctx.status(e.text());
    }
    // Read again after a refusal as well, so the grid shows what the table holds now, whatever
    // part of the work was done.
    data::reopen(Qrn_oper2, {{"corderno", m_corderno}});
}

void RnalFurniture::Button2Click()
{
    if (m_corderno.isEmpty())
        return;
    // Must precede showReport: checkin() is what fills the m_writer passed there.
    report::Report rep = checkin().sheetReport(m_corderno);
    showReport(m_writer, rep, QStringLiteral("frxRMoper2"));
}

void RnalFurniture::ButtonResetClick()
{
    // Empties just the log in memory; time cards in the database are not touched.
    MRbar1.emptyTable();
    EditBarkod->setFocus();
}

// Proposes the whole working year of the session, so a godina of 2024 gives 1 January to 31
// December 2024. The analysis is not run until ButtonOsvezi is pressed.
void RnalFurniture::ButtonOdClick()
{
    const int year = m_ctx.session().godina;
    EditOd->setText(core::dateText(QDate(year, 1, 1)));
    EditDo->setText(core::dateText(QDate(year, 12, 31)));
}

void RnalFurniture::ButtonOsveziClick()
{
    const QDate from = core::parseDate(EditOd->text());
    const QDate to = core::parseDate(EditDo->text());
    // Both ends are required; an empty or unreadable date stops here with the old analysis still
    // on the screen.
    if (!from.isValid() || !to.isValid()) {
        ui::Dialogs::instance().message(QStringLiteral("Невалиден датум !"));
        return;
    }
    Checkin c = checkin();
    const QStringList titles = c.analysisTitles();
    // Each title heads the first column of its pair: k = 0 goes to column 3, k = 1 to column 5 and
    // k = 7 to column 17. The list must therefore hold at least eight titles.
    for (int k = 0; k < 8; ++k)
        DBGrid3->column(3 + 2 * k).title = titles[k];
    DBGrid3->columnsChanged();
    // The rows are fetched before MRNA1 is emptied, so an exception from the analysis leaves the
    // previous rows in place.
    const QList<CheckinAnalysisRow> rows = c.analysis(m_ctx.kind(), RadioAktivni->isChecked(), from, to);
    // Holds back the bound grid while the table is emptied and refilled row by row; enableControls
    // below must match it.
    MRNA1.disableControls();
    MRNA1.emptyTable();
    for (const CheckinAnalysisRow& r : rows) {
        MRNA1.append();
        MRNA1.fieldByName(QStringLiteral("corderno"))->setAsString(r.corderno);
        MRNA1.fieldByName(QStringLiteral("orderno"))->setAsString(r.orderno);
        MRNA1.fieldByName(QStringLiteral("data"))->setAsDate(r.data);
        MRNA1.fieldByName(QStringLiteral("opis"))->setAsString(r.opis);
        for (int i = 0; i < 16; ++i)
            MRNA1.fieldByName(cellName(i))->setAsString(r.cells[std::size_t(i)]);
        MRNA1.post();
    }
    // Appending leaves the cursor on the last row, so it is taken back to the top.
    MRNA1.first();
    MRNA1.enableControls();
}

void RnalFurniture::EditBarajExit()
{
    const QString text = core::mb_en2(EditBaraj->text()).trimmed();
    // Emptied before the search and its message box, because the focus lost to that box would
    // otherwise start the same search again.
    EditBaraj->clear();
    if (text.isEmpty())
        return;
    const data::Session s = m_ctx.session();
    data::reopen(Qnajrnal2, {{"knig", s.knig}, {"client", s.client}, {"pattern", data::containsPattern(text)}});
    if (Qnajrnal2.isEmpty()) {
        ui::Dialogs::instance().message(QStringLiteral("Не постои избор"));
        return;
    }
    // A fixed height overrides the layout's stretch share, so the results take the same space
    // however many orders are found.
    DBGrid5->setFixedHeight(575);
    DBGrid5->show();
    DBGrid5->raise();
}

} // namespace kovra::production
