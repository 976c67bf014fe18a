/*
 * Builds the service page of the work-order window and turns what the user does there into changes
 * of the current order. The order and its lines are read from the open queries of m_dm3, and
 * writes go through m_ctx.run, which wraps the calls on the order desk, the materials or the
 * work-order service. showOrder fills the boxes from the order row, and the exit handlers write a
 * box back when its text differs from that row. Searches open a hidden grid whose cell click
 * completes the choice. Billing first asks whether the order already has a document, so a second
 * click does not form another.
 */
#include "production/f_rnal_service.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/items/dm1_items.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "production/dm3_production.h"
#include "production/orderprints.h"
#include "production/workorders.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"
#include "ui/namedwidgets.h"

namespace kovra::production {

namespace {

// Shared by the order search, which shows it in a dialog, and the item search, which puts it on
// the status line.
const QString NoChoice = QStringLiteral("Не постои избор");

// Returns the pointer with its own type, so a widget can be created, named and assigned to its
// member in one expression.
template <class T> T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// Copies the whole row, not just the edited columns, because lineBoxExit changes quantity and
// price in this struct and hands the complete line to saveMaterial. A column left out here would
// reach the save with its default value. With no rows the result is a default MaterialLine.
MaterialLine materialLineOf(const data::Dataset& l)
{
    MaterialLine line;
    if (!data::hasRows(l))
        return line;
    line.id = data::number(l, "idrn_sostav");
    line.itemno2 = data::text(l, "itemno2");
    line.mag = data::text(l, "mag");
    line.kol1 = data::amount(l, "kol1");
    line.rezerva = data::amount(l, "rezerva");
    // The flag is true for the text "1" and false for anything else.
    line.cel = data::text(l, "cel") == u"1";
    line.fiks = data::text(l, "fiks") == u"1";
    line.vleguva = int(data::number(l, "vleguva"));
    line.vodezeni = data::text(l, "vodezeni");
    line.kol = data::amount(l, "kol");
    line.kol2 = data::amount(l, "kol2");
    line.cena = data::amount(l, "cena");
    line.trebuvano = data::amount(l, "trebuvano");
    return line;
}

// Creates the widgets, binds the handlers and then lays the page out. The grids for lines,
// partners and items show data sources owned by dm3, ledger and items, so those three objects must
// outlive this page.
RnalService::RnalService(Context context, Dm3Production& dm3, goods::Dm1Items& items, ledger::Dm1Ledger& ledger,
                         QWidget* parent)
    : QWidget(parent), m_ctx(std::move(context)), m_dm3(dm3), m_items(items), m_ledger(ledger)
{
    data::Connection& conn = data::Connection::main();
    for (data::Query* q : {&Qporegist, &Qnajservis}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qporegist.setObjectName(QStringLiteral("Qporegist"));
    // There is no condition on godina, so the history reaches over the years. The ascending order
    // by data_start is what lets ButtonIstorijaClick find the newest job with last().
    Qporegist.setSql(QStringList{
        "select n.corderno, n.norderno, n.orderno, n.godina, n.opis1, n.opis2, n.data_start, n.vr_materijal, n.plan_broj",
        "from rn_nalog n where (n.knig=:knig) and (n.client=:client) and (n.rn_vid=:rn_vid)",
        "and (n.porackakup=:porackakup) order by n.data_start, n.idrn_nalog"});
    Qnajservis.setObjectName(QStringLiteral("Qnajservis"));
    // The search matches one joined string of order number, vehicle, registration, chassis and
    // partner text. concat_ws skips null parts, so an order without a chassis number can still be
    // found, and the left join keeps orders that have no partner row.
    Qnajservis.setSql(QStringList{
        "select n.idrn_nalog, n.corderno, n.godina, n.orderno, n.data_start, n.data_kraj, n.objekt, n.porackakup,",
        "n.opismodel, n.firma, f.fir_ime, f.fir_tel1 from rn_nalog n left join firmi f on (f.cfirma=n.cfirma)",
        "where (n.knig=:knig) and (n.client=:client) and (n.godina between :godina1 and :godina2)",
        "and (n.rn_vid=:rn_vid) and (concat_ws('#', n.orderno, n.objekt, n.porackakup, n.opismodel,",
        "coalesce(f.zbirno, '')) like :pattern) order by n.data_start, n.orderno"});

    EditBroj = named(new QLineEdit(this), "EditBroj");
    EditBroj->setMaximumWidth(80);
    ui::onExit(EditBroj, [this] { EditBrojExit(); });
    ButtonNov = ui::namedButton(this, "ButtonNov", "Нов", [this] { ButtonNovClick(); });
    EditNalozi = named(new QLineEdit(this), "EditNalozi");
    EditNalozi->setPlaceholderText(QStringLiteral("барај во налози"));
    ui::onExit(EditNalozi, [this] { EditNaloziExit(); });
    DBGridNajdeni = named(new ui::DBGrid(this), "DBGridNajdeni");
    DBGridNajdeni->setDataSource(&DQnajservis);
    DBGridNajdeni->setReadOnly(true);
    DBGridNajdeni->addColumns({{"orderno", QStringLiteral("Налог"), 80},
                               {"data_start", QStringLiteral("Прием"), 80, true, QStringLiteral("dd-MM-yyyy")},
                               {"data_kraj", QStringLiteral("Излегол"), 80, true, QStringLiteral("dd-MM-yyyy")},
                               {"objekt", QStringLiteral("Возило"), 140},
                               {"porackakup", QStringLiteral("Регистрација"), 90},
                               {"fir_ime", QStringLiteral("Клиент"), 180},
                               {"fir_tel1", QStringLiteral("Контакт"), 100},
                               {"opismodel", QStringLiteral("Шасија"), 140}});
    DBGridNajdeni->hide();
    // A click on the title closes the list without choosing. The partner and item grids follow the
    // same rule.
    DBGridNajdeni->onTitleClick = [this](int) { DBGridNajdeni->hide(); };
    DBGridNajdeni->onCellClick = [this](int) { najdeniPicked(); };

    LabelKlient = ui::asCommand(named(new ui::ClickLabel(QStringLiteral("Клиент"), this), "LabelKlient"), {},
                                [this] {
                                    // The Context callbacks may be left unset, and calling an
                                    // empty std::function throws, hence the test.
                                    if (m_ctx.partnerWindow)
                                        m_ctx.partnerWindow();
                                });
    EditKlient = named(new QLineEdit(this), "EditKlient");
    EditKlient->setPlaceholderText(QStringLiteral("Барај клиент"));
    EditKlient->setMaximumWidth(140);
    ui::onExit(EditKlient, [this] { EditKlientExit(); });
    TextKlient = named(new QLabel(this), "TextKlient");
    EditObjekt = named(new QLineEdit(this), "EditObjekt");
    EditRegistracija = named(new QLineEdit(this), "EditRegistracija");
    EditSasija = named(new QLineEdit(this), "EditSasija");
    EditKm = named(new QLineEdit(this), "EditKm");
    EditPriem = named(new QLineEdit(this), "EditPriem");
    LabelIzlez = ui::asCommand(named(new ui::ClickLabel(QStringLiteral("Дата на излез"), this), "LabelIzlez"), {},
                               [this] { LabelIzlezClick(); });
    EditIzlez = named(new QLineEdit(this), "EditIzlez");
    EditOpis1 = named(new QLineEdit(this), "EditOpis1");
    EditOpis2 = named(new QLineEdit(this), "EditOpis2");
    TextVkupno = named(new QLabel(this), "TextVkupno");
    // Each box is tied to its column of the order row. The last argument selects the date handling
    // in cardExit, here for data_start and data_kraj.
    ui::onExit(EditObjekt, [this] { cardExit(EditObjekt, "objekt", false); });
    ui::onExit(EditRegistracija, [this] { cardExit(EditRegistracija, "porackakup", false); });
    ui::onExit(EditSasija, [this] { cardExit(EditSasija, "opismodel", false); });
    ui::onExit(EditKm, [this] { cardExit(EditKm, "plan_broj", false); });
    ui::onExit(EditPriem, [this] { cardExit(EditPriem, "data_start", true); });
    ui::onExit(EditIzlez, [this] { cardExit(EditIzlez, "data_kraj", true); });
    ui::onExit(EditOpis1, [this] { cardExit(EditOpis1, "opis1", false); });
    ui::onExit(EditOpis2, [this] { cardExit(EditOpis2, "opis2", false); });

    CheckAktiven = named(new QCheckBox(QStringLiteral("Активен"), this), "CheckAktiven");
    CheckZavrsen = named(new QCheckBox(QStringLiteral("Завршен сервис"), this), "CheckZavrsen");
    CheckPredaden = named(new QCheckBox(QStringLiteral("Предаден на клиент"), this), "CheckPredaden");
    CheckInter = named(new QCheckBox(QStringLiteral("Интер/Гаран"), this), "CheckInter");
    // The signal is clicked and not toggled: setChecked in showOrder does not emit clicked, so
    // displaying an order never writes its flags back. The init captures copy box and flag,
    // because the loop's own bindings are gone when the click comes.
    for (auto [box, flag] : {std::pair{CheckAktiven, "aktiven"}, {CheckZavrsen, "spremen"}, {CheckPredaden, "pusten"},
                             {CheckInter, "fp1"}})
        connect(box, &QCheckBox::clicked, this, [this, box = box, flag = flag] { stateBoxClick(box, flag); });

    ButtonIstorija = named(new QToolButton(this), "ButtonIstorija");
    ButtonIstorija->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ButtonIstorija->setText(QStringLiteral("Претходни интервенции на возилото"));
    ButtonIstorija->setToolTip(ButtonIstorija->text());
    ButtonIstorija->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(ButtonIstorija, &QToolButton::clicked, this, [this] { ButtonIstorijaClick(); });
    DBGridIstorija = named(new ui::DBGrid(this), "DBGridIstorija");
    DBGridIstorija->setDataSource(&DQporegist);
    DBGridIstorija->setReadOnly(true);
    DBGridIstorija->addColumns({{"orderno", QStringLiteral("Налог"), 80},
                                {"opis1", QStringLiteral("Налог за работење"), 220},
                                {"opis2", QStringLiteral("Забелешка"), 220},
                                {"data_start", QStringLiteral("Прием"), 80, true, QStringLiteral("dd-MM-yyyy")},
                                {"vr_materijal", QStringLiteral("Вкупно"), 80},
                                {"plan_broj", QStringLiteral("КМ"), 70}});
    DBGridIstorija->hide();
    DBGridIstorija->onCellClick = [this](int) {
        // An earlier job can be opened only when it belongs to the session's year; a click on a
        // job of another year does nothing.
        const QString corderno = data::text(Qporegist, "corderno");
        if (!corderno.isEmpty() && data::number(Qporegist, "godina") == m_ctx.session().godina && m_ctx.chooseOrder)
            m_ctx.chooseOrder(corderno);
    };

    EditBaraj = named(new QLineEdit(this), "EditBaraj");
    EditBaraj->setPlaceholderText(QStringLiteral("Барај"));
    ui::onExit(EditBaraj, [this] { EditBarajExit(); });
    DBGridStavki = named(new ui::DBGrid(this), "DBGridStavki");
    // The grid moves the cursor of the same query that lineToBoxes and lineBoxExit read, so a cell
    // click has already chosen their row.
    DBGridStavki->setDataSource(&dm3.DQrn_sostav);
    DBGridStavki->setReadOnly(true);
    DBGridStavki->addColumns({{"baraj", QStringLiteral("Барај"), 45},
                              {"itemno2", QStringLiteral("Артикал"), 60},
                              {"opis_item", QStringLiteral("Име на услуга-делови"), 170},
                              {"opis", QStringLiteral("Дополнителен опис"), 110},
                              {"kol", QStringLiteral("Кол"), 45, true, QStringLiteral("#,##0.###")},
                              {"cena", QStringLiteral("Цена"), 70, true, QStringLiteral("#,##0.00")},
                              {"iznos", QStringLiteral("Износ"), 75, true, QStringLiteral("#,##0.00")}});
    EditKol = named(new QLineEdit(this), "EditKol");
    EditCena = named(new QLineEdit(this), "EditCena");
    // Both boxes share one handler, so leaving either of them checks quantity and price together.
    for (QLineEdit* e : {EditKol, EditCena}) {
        e->setMaximumWidth(100);
        ui::onExit(e, [this] { lineBoxExit(); });
    }
    DBGridStavki->onCellClick = [this](int) { lineToBoxes(); };

    ButtonFaktura = ui::namedButton(this, "ButtonFaktura", "Во фактура", [this] { ButtonFakturaClick(); });
    ButtonGotovinska =
        ui::namedButton(this, "ButtonGotovinska", "Во готовинска ф.", [this] { ButtonGotovinskaClick(); });
    ButtonMalo = ui::namedButton(this, "ButtonMalo", "Во малопродажба", [this] { ButtonMaloClick(); });
    ButtonKopiraj = ui::namedButton(this, "ButtonKopiraj", "Копирај во нов налог", [this] { ButtonKopirajClick(); });
    ButtonPecati = ui::namedButton(this, "ButtonPecati", "Печати налог", [this] { ButtonPecatiClick(); });

    DBGridFirmi = named(new ui::DBGrid(this), "DBGridFirmi");
    DBGridFirmi->setDataSource(&ledger.DQnajfir);
    DBGridFirmi->setReadOnly(true);
    DBGridFirmi->addColumns(
        {{"firma", QStringLiteral("Фирма"), 60}, {"fir_ime", QStringLiteral("Име на фирмата"), 260}, {"fir_mesto", QStringLiteral("Место"), 120}});
    DBGridFirmi->onCellClick = [this](int) { partnerPicked(); };
    DBGridFirmi->onTitleClick = [this](int) { DBGridFirmi->hide(); };
    DBGridFirmi->hide();
    DBGridArtikli = named(new ui::DBGrid(this), "DBGridArtikli");
    DBGridArtikli->setDataSource(&items.DQnajpart);
    DBGridArtikli->setReadOnly(true);
    DBGridArtikli->addColumns({{"itemno", QStringLiteral("Шифра"), 90}, {"opis_item", QStringLiteral("Име на артиклот"), 260}});
    DBGridArtikli->onCellClick = [this](int) { itemPicked(); };
    DBGridArtikli->onTitleClick = [this](int) { DBGridArtikli->hide(); };
    DBGridArtikli->hide();

    ui::Box page = ui::Box::vertical(this);
    page.add(ui::namedTitle(this, "LabelNaslov", QStringLiteral("Работен налог за СЕРВИС")));
    page.row().labelled(QStringLiteral("Налог број"), EditBroj).add(ButtonNov).add(EditNalozi).stretch()
        .add(ButtonIstorija);
    page.add(DBGridNajdeni);
    page.add(DBGridIstorija);
    ui::Box body = page.row(1);
    ui::Box card = body.column(1);
    card.row().add(LabelKlient).add(EditKlient).add(TextKlient, 1);
    card.fields()
        .add(QStringLiteral("Возило"), EditObjekt)
        .add(QStringLiteral("Рег. таблица"), {EditRegistracija, new QLabel(QStringLiteral("VIN шасија бр.")), EditSasija})
        .add(QStringLiteral("Бројчаник КМ"), EditKm)
        .add(QStringLiteral("Дата на прием"), {EditPriem, LabelIzlez, EditIzlez})
        .add(QStringLiteral("Налог за работење"), EditOpis1)
        .add(QStringLiteral("Забелешка за извршената активност"), EditOpis2)
        .add(QStringLiteral("Вкупно"), TextVkupno);
    card.row().add(CheckAktiven).add(CheckZavrsen).add(CheckPredaden).add(CheckInter).stretch();
    card.row().add(ButtonFaktura).add(ButtonGotovinska).add(ButtonMalo).stretch().add(ButtonKopiraj).add(ButtonPecati);
    card.add(DBGridFirmi);
    card.stretch();
    ui::Box lines = body.column(1);
    lines.row().labelled(QStringLiteral("Барај"), EditBaraj, 1).labelled(QStringLiteral("Кол"), EditKol)
        .labelled(QStringLiteral("Цена"), EditCena);
    lines.add(DBGridArtikli);
    lines.add(DBGridStavki, 1);
}

// Reads the order row at the moment of the call. After the current order changes it answers for
// the new one, so values of the old order must be copied beforehand.
QString RnalService::field(const char* name) const { return data::text(m_dm3.Qrn_nalog, name); }

void RnalService::showOrder()
{
    const data::Query& n = m_dm3.Qrn_nalog;
    // A missing row or a null date gives an empty text. cardExit builds its comparison text the
    // same way, so an untouched date box counts as unchanged.
    auto dateOf = [&](const char* name) {
        const QDateTime d = data::hasRows(n) ? data::F(n, name)->asDateTime() : QDateTime();
        return d.isValid() ? core::shortDateText(d.date()) : QString();
    };
    EditBroj->setText(field("norderno"));
    TextKlient->setText(field("fir_ime"));
    EditObjekt->setText(field("objekt"));
    EditRegistracija->setText(field("porackakup"));
    EditSasija->setText(field("opismodel"));
    EditKm->setText(field("plan_broj"));
    EditPriem->setText(dateOf("data_start"));
    EditIzlez->setText(dateOf("data_kraj"));
    EditOpis1->setText(field("opis1"));
    EditOpis2->setText(field("opis2"));
    TextVkupno->setText(data::hasRows(n) ? core::formatFloat(QStringLiteral("#,##0.00"), data::amount(n, "vr_materijal"))
                                         : QString());
    CheckAktiven->setChecked(field("aktiven") == u"1");
    CheckZavrsen->setChecked(field("spremen") == u"1");
    CheckPredaden->setChecked(field("pusten") == u"1");
    CheckInter->setChecked(field("fp1") == u"1");
    // Ties the quantity and price boxes to a line of this order; otherwise m_boxLine would still
    // name a line of the order shown before.
    lineToBoxes();
    vidi_prethodni();
}

// Reopens the history for the registration of the current order. The match is on the exact
// registration, and the current order itself is part of the result.
void RnalService::vidi_prethodni()
{
    // Saves the query while another page is in front. An unset callback counts as active.
    if (m_ctx.active && !m_ctx.active())
        return;
    const QString reg = field("porackakup").trimmed();
    // An empty registration would match the orders that have none, which are not one vehicle, so
    // the query is closed and the old history disappears.
    if (reg.isEmpty()) {
        Qporegist.close();
        return;
    }
    const data::Session s = m_ctx.session();
    data::reopen(Qporegist, {{"knig", s.knig}, {"client", s.client}, {"rn_vid", m_ctx.kind()}, {"porackakup", reg}});
}

// Puts the proposed number into the box and lets EditBrojExit handle it like a typed one. It
// reports no result, so najdeniPicked and ButtonKopirajClick compare the current order before and
// after the call to learn whether a new one was made.
void RnalService::ButtonNovClick()
{
    if (m_ctx.mayNew && !m_ctx.mayNew())
        return;
    EditBroj->setText(QString::number(m_ctx.desk().proposedNumber(m_ctx.kind())));
    EditBrojExit();
    EditObjekt->setFocus();
}

void RnalService::EditBrojExit()
{
    const QString typed = EditBroj->text();
    // An empty box or the number of the order already shown asks for nothing, so merely passing
    // through the box does not trigger the number rule.
    if (typed.trimmed().isEmpty() || typed.trimmed() == field("norderno"))
        return;
    if (m_ctx.numberBox)
        m_ctx.numberBox(typed);
}

// Searches the jobs of the session's year and the one before: with godina 2024 the range is 2023
// to 2024. The box is emptied first, so leaving it again does not repeat the search.
void RnalService::EditNaloziExit()
{
    const QString text = core::mb_en2(EditNalozi->text()).trimmed();
    EditNalozi->clear();
    if (text.isEmpty())
        return;
    const data::Session s = m_ctx.session();
    data::reopen(Qnajservis, {{"knig", s.knig},
                              {"client", s.client},
                              {"godina1", s.godina - 1},
                              {"godina2", s.godina},
                              {"rn_vid", m_ctx.kind()},
                              {"pattern", data::containsPattern(text)}});
    if (Qnajservis.isEmpty()) {
        ui::dialogs().message(NoChoice);
        return;
    }
    DBGridNajdeni->setFixedHeight(575);
    DBGridNajdeni->show();
    DBGridNajdeni->raise();
}

// A job of the session's year simply becomes current. A job of the year before cannot be opened
// here; its customer and vehicle data go into a new order instead.
void RnalService::najdeniPicked()
{
    DBGridNajdeni->hide();
    if (!data::hasRows(Qnajservis))
        return;
    const data::Session s = m_ctx.session();
    const int godina = int(data::number(Qnajservis, "godina"));
    if (godina == s.godina) {
        m_ctx.chooseOrder(data::text(Qnajservis, "corderno"));
        return;
    }
    // A vehicle of last year's book enters this year's with its data.
    const OrderDesk::Vehicle v{int(data::number(Qnajservis, "firma")), data::text(Qnajservis, "objekt"),
                               data::text(Qnajservis, "porackakup"), data::text(Qnajservis, "opismodel")};
    // Remembered so that the test below can tell a new order from an attempt that left the old one
    // current.
    const QString was = m_ctx.currentOrder();
    ButtonNovClick();
    const QString made = m_ctx.currentOrder();
    // Stops when no other order became current, or when the one that did already has a customer,
    // so that an order with data is not overwritten by the found vehicle.
    if (made.isEmpty() || made == was || field("firma").toInt() != 0)
        return;
    takeVehicle(v);
}

// Writes into whichever order is current now, so the new order must have become current before
// this call.
void RnalService::takeVehicle(const OrderDesk::Vehicle& v)
{
    const QString corderno = m_ctx.currentOrder();
    m_ctx.run([&] { m_ctx.desk().takeVehicle(corderno, v); });
}

// The search result leads to one of two callbacks: the first writes a partner straight into the
// order, the second opens the grid, where partnerPicked finishes the choice.
void RnalService::EditKlientExit()
{
    const QString text = EditKlient->text().trimmed();
    EditKlient->clear();
    if (text.isEmpty() || m_ctx.currentOrder().isEmpty())
        return;
    const ledger::SearchOutcome out = ledger::searchPartner(m_dm3.shell(), m_ledger, text);
    const ledger::PartnerHit hit = ledger::pickPartnerHit(
        out, m_ledger,
        [this](int firma) {
            const QString corderno = m_ctx.currentOrder();
            m_ctx.run([&] { m_ctx.desk().setPartner(corderno, firma); });
        },
        [this] {
            DBGridFirmi->setFixedHeight(300);
            DBGridFirmi->show();
            DBGridFirmi->raise();
        });
    (void)hit;
}

void RnalService::partnerPicked()
{
    DBGridFirmi->hide();
    const int firma = int(data::number(m_ledger.Qnajfir, "firma"));
    const QString corderno = m_ctx.currentOrder();
    // A grid without a usable row gives no positive partner number, and the order may have been
    // deselected while the list was open.
    if (firma <= 0 || corderno.isEmpty())
        return;
    m_ctx.run([&] { m_ctx.desk().setPartner(corderno, firma); });
    EditObjekt->setFocus();
}

// Works as a switch: a click on the open history closes it. Otherwise the history is read afresh
// before it is shown.
void RnalService::ButtonIstorijaClick()
{
    if (DBGridIstorija->isVisible()) {
        DBGridIstorija->hide();
        return;
    }
    if (field("porackakup").trimmed().isEmpty())
        return;
    vidi_prethodni();
    // The rows run from oldest to newest, so the last one is the latest visit, and the low grid
    // opens there.
    Qporegist.last();
    DBGridIstorija->setFixedHeight(4 * 22 + 26);
    DBGridIstorija->show();
    DBGridIstorija->raise();
}

// Writes the release moment and clears aktiven in one save, so the two change together. Typing a
// date into EditIzlez goes through cardExit instead and leaves aktiven as it is.
void RnalService::LabelIzlezClick()
{
    const QString corderno = m_ctx.currentOrder();
    if (corderno.isEmpty())
        return;
    const QDateTime now = m_ctx.now ? m_ctx.now() : QDateTime::currentDateTime();
    m_ctx.run([&] { m_ctx.desk().saveGeneral(corderno, {{"data_kraj", now}, {"aktiven", 0}}); });
}

void RnalService::stateBoxClick(QCheckBox* box, const char* flag)
{
    const QString corderno = m_ctx.currentOrder();
    if (corderno.isEmpty())
        return;
    // The box has already changed when clicked arrives, so this is the new state. It is taken
    // before the run, because reading the order again can set the box anew.
    const bool on = box->isChecked();
    m_ctx.run([&] { m_ctx.desk().setStateBox(corderno, QLatin1String(flag), on); });
}

// Compares the box with the stored value, converts the text by column and saves that single
// column. Unchanged text returns early, so moving through the card with the keyboard causes no
// writes.
void RnalService::cardExit(QLineEdit* box, const char* column, bool date)
{
    const QString corderno = m_ctx.currentOrder();
    if (corderno.isEmpty())
        return;
    const QString typed = box->text().trimmed();
    QVariant value = typed;
    if (date) {
        const QDateTime was = data::hasRows(m_dm3.Qrn_nalog) ? data::F(m_dm3.Qrn_nalog, column)->asDateTime() : QDateTime();
        // The comparison is made on the displayed date, so a stored time of day does not look like
        // a change.
        if (typed == (was.isValid() ? core::shortDateText(was.date()) : QString()))
            return;
        const QDate d = core::parseDate(typed);
        // Text that is not a date is refused and the stored date put back. An empty box passes, as
        // it means clearing the date.
        if (!typed.isEmpty() && !d.isValid()) {
            ui::dialogs().message(QStringLiteral("Невалиден датум !"));
            box->setText(was.isValid() ? core::shortDateText(was.date()) : QString());
            return;
        }
        // The stored time survives a change of day: 10 March 14:30 with 12 March typed becomes 12
        // March 14:30. Without an earlier date the time is 00:00, and an empty box saves a null.
        value = d.isValid() ? QVariant(QDateTime(d, was.isValid() ? was.time() : QTime(0, 0))) : QVariant();
    } else if (qstrcmp(column, "plan_broj") == 0) {
        if (typed == field(column))
            return;
        bool ok = false;
        // An empty odometer box is saved as 0. For empty text ok stays false, which is why the
        // test below also asks whether something was typed. "12a", or a number too large for int,
        // brings the stored text back.
        const int km = typed.isEmpty() ? 0 : typed.toInt(&ok);
        if (!typed.isEmpty() && !ok) {
            box->setText(field(column));
            return;
        }
        value = km;
    } else if (typed == field(column)) {
        return;
    } else if (qstrcmp(column, "porackakup") == 0) {
        // EditNaloziExit passes its search text through the same conversion, so a registration
        // typed here and one searched for there have the same form.
        value = core::mb_en2(typed);
    }
    m_ctx.run([&] { m_ctx.desk().saveGeneral(corderno, {{QLatin1String(column), value}}); });
}

// An exact item code or a barcode adds a line at once. Other hits open the item grid, and
// itemPicked adds the chosen one.
void RnalService::EditBarajExit()
{
    const QString text = EditBaraj->text().trimmed();
    EditBaraj->clear();
    if (text.isEmpty() || m_ctx.currentOrder().isEmpty())
        return;
    const int found = m_items.barajPart(QString(), text, 0, QString());
    if (found == goods::NothingFound) {
        m_ctx.status(NoChoice);
        return;
    }
    if (found == goods::ExactCode || found == goods::ItemBarcode) {
        // The typed text itself is passed on, for a barcode as well as for a code.
        addItem(core::mb_en2(text).trimmed());
        return;
    }
    DBGridArtikli->setFixedHeight(300);
    DBGridArtikli->show();
    DBGridArtikli->raise();
}

void RnalService::itemPicked()
{
    DBGridArtikli->hide();
    const QString code = data::text(m_items.Qnajpart, "itemno");
    if (!code.isEmpty())
        addItem(code);
}

// Adds the item to the current order and moves to the last line. The boxes are filled after that
// move, so they belong to the row the cursor then stands on, ready for quantity and price.
void RnalService::addItem(const QString& itemno)
{
    const QString corderno = m_ctx.currentOrder();
    m_ctx.run([&] { m_ctx.materials().addItem(corderno, itemno); });
    m_dm3.Qrn_sostav.last();
    lineToBoxes();
    DBGridStavki->setFocus();
}

// Fills both boxes from the row under the cursor and remembers its id in m_boxLine, which
// lineBoxExit uses to find the line again. Without a row the id is 0 and the boxes are empty.
void RnalService::lineToBoxes()
{
    const data::Query& l = m_dm3.Qrn_sostav;
    const bool has = data::hasRows(l);
    m_boxLine = has ? data::number(l, "idrn_sostav") : 0;
    EditKol->setText(has ? data::amount(l, "kol").toString(3) : QString());
    EditCena->setText(has ? data::amount(l, "cena").toString(2) : QString());
}

void RnalService::lineBoxExit()
{
    // The boxes belong to the line they were filled from, wherever the
    // grid's cursor went since.
    const QString corderno = m_ctx.currentOrder();
    data::Query& l = m_dm3.Qrn_sostav;
    // locate also moves the cursor back to the remembered line, so materialLineOf reads the right
    // row. A line that no longer exists is left alone.
    if (corderno.isEmpty() || m_boxLine == 0 || !l.locate(QStringLiteral("idrn_sostav"), m_boxLine))
        return;
    MaterialLine line = materialLineOf(l);
    bool okKol = false, okCena = false;
    const Currency kol = Currency::fromString(EditKol->text(), &okKol);
    const Currency cena = Currency::fromString(EditCena->text(), &okCena);
    // Both texts must be valid numbers and at least one value must differ. With 2 and 150.00
    // stored, 3 and 150.00 is saved, while "abc" or the same two values just refill the boxes.
    // cena can be dereferenced because materialLineOf has set it from the located row.
    if (!okKol || !okCena || (kol == line.kol && cena == *line.cena)) {
        lineToBoxes();
        return;
    }
    line.kol = kol;
    line.cena = cena;
    m_ctx.run([&] { m_dm3.workOrders().saveMaterial(corderno, line); });
    // The run reads the lists again, which can move the cursor, so the saved line is looked up
    // once more before the boxes are refilled.
    m_dm3.Qrn_sostav.locate(QStringLiteral("idrn_sostav"), line.id);
    lineToBoxes();
}

// Common path of the three billing buttons. The order is checked for an existing document, the
// target window is prepared, the document is formed, and then the order is made current again and
// an invoice printed.
void RnalService::bill(ServiceBill kind)
{
    const QString corderno = m_ctx.currentOrder();
    // Both writers are required for a retail bill too, since its call below takes the goods writer
    // and the check for a formed document comes first for each kind.
    if (corderno.isEmpty() || !billing.sales || !billing.goods)
        return;
    m_writer = m_ctx.session();
    ServiceBilling billingService(data::Connection::main(), m_writer);
    const ServiceDocument formed = billingService.formed(corderno);
    // An order that already has a document is not billed again, whichever button was pressed. The
    // message appears, and for the two invoice kinds the existing document is brought up and
    // printed.
    if (formed.formed()) {
        ui::dialogs().message(kServiceBilled);
        // The invoices are shown and printed again; a retail bill is not.
        if (kind != ServiceBill::RetailBill && billingService.showFormed(corderno, *billing.sales, *billing.goods)) {
            if (billing.showOutgoing)
                billing.showOutgoing();
            if (billing.printInvoice)
                billing.printInvoice();
        }
        return;
    }
    ServiceBilled done;
    try {
        if (kind == ServiceBill::RetailBill) {
            if (!billing.retail)
                return;
            // Must run before retailBill, as it prepares the retail page and the bill that the job
            // is written into.
            if (billing.readyRetail)
                billing.readyRetail();
            done = billingService.retailBill(corderno, *billing.retail, *billing.goods);
        } else {
            if (billing.showOutgoing)
                billing.showOutgoing();
            // The invoice is dated by the injected clock when there is one, otherwise by the
            // system clock.
            const QDate day = (m_ctx.now ? m_ctx.now() : QDateTime::currentDateTime()).date();
            done = billingService.invoice(corderno, kind, day, *billing.sales, *billing.goods);
        }
    } catch (const core::KovraError& e) {
        ui::dialogs().message(e.text());
        return;
    }
    if (!done.done()) {
        // A result that is not done may come without a reason; then the page stays silent.
        if (!done.refusal.isEmpty())
            ui::dialogs().message(done.refusal);
        return;
    }
    m_ctx.chooseOrder(corderno);
    if (kind == ServiceBill::RetailBill)
        return;
    if (billing.printInvoice)
        billing.printInvoice();
    // After a plain invoice this window comes back to the front. A cash invoice leaves the focus
    // where it is, and a retail bill has returned above.
    if (kind == ServiceBill::Invoice)
        if (QWidget* w = window()) {
            w->raise();
            w->activateWindow();
        }
}

void RnalService::ButtonFakturaClick() { bill(ServiceBill::Invoice); }

void RnalService::ButtonGotovinskaClick() { bill(ServiceBill::CashInvoice); }

void RnalService::ButtonMaloClick() { bill(ServiceBill::RetailBill); }

// Starts a new order for the same customer and vehicle. The job texts, the odometer and the
// material lines are not carried over.
void RnalService::ButtonKopirajClick()
{
    if (m_ctx.currentOrder().isEmpty())
        return;
    // Must be copied before ButtonNovClick, because field() reads the current order and would then
    // answer for the new one.
    const OrderDesk::Vehicle v{field("firma").toInt(), field("objekt"), field("porackakup"), field("opismodel")};
    const QString was = m_ctx.currentOrder();
    ButtonNovClick();
    // Without a new current order the data would be written back into the order it came from, or
    // into none.
    if (m_ctx.currentOrder().isEmpty() || m_ctx.currentOrder() == was)
        return;
    takeVehicle(v);
}

// Prints from the database and not from the boxes, so text still being edited appears only once
// its box has been saved.
void RnalService::ButtonPecatiClick()
{
    const QString corderno = m_ctx.currentOrder();
    if (corderno.isEmpty())
        return;
    report::Report rep = serviceReport(data::Connection::main(), m_ctx.session(), corderno);
    showReport(m_ctx.session(), rep, QStringLiteral("frxRrn_servis"));
}

} // namespace kovra::production
