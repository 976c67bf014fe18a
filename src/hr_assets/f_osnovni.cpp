/*
 * Runs the window for a client's fixed assets. One asset is open at a time: m_kod holds its code
 * and m_movementId the movement picked in it, with an empty code or 0 meaning none. A code that is
 * typed, clicked or found by search leads to showCard, which fills the boxes; leaving a box leads
 * to OsnUpdate, which saves what differs. Calculations and writes go to a FixedAssets object and
 * reports to AssetReports, and after a change reopenAsset reads the asset again. otvori has to run
 * before the form is used, since it opens the lists and sets the dates.
 */
#include "hr_assets/f_osnovni.h"

#include "core/formats.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/schema.h"
#include "data/sql.h"
#include "hr_assets/dm3_assets.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/reports/reps.h"
#include "office/desktop.h"
#include "report/layout.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QApplication>
#include <QDir>
#include <QUrl>

namespace kovra::hr_assets {

// The destructor resets this pointer when it still refers to the form being destroyed, so test it
// for null before use.
Tf_osnovni* f_osnovni = nullptr;

using core::Currency;
using data::F;
using data::FieldType;

namespace {

// Whole units with no decimals: a label or grid cell in this format can hide a fraction that the
// amount itself still has.
const QString Money = QStringLiteral("#,##0");
// In Qt the month is capital MM; lower-case mm would print minutes.
const QString DateFormat = QStringLiteral("dd-MM-yyyy");

// A null date gives an empty text instead of a made-up day. OsnUpdate relies on this, as it turns
// an empty purchase date box back into a null date.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(DateFormat) : QString(); }

// Display form for labels and boxes; the rounding to whole units is in the text alone, the
// Currency passed in is unchanged.
QString amountText(Currency c) { return core::formatFloat(Money, c); }

// Reads a box as an amount. FixedAssets::rate does the parsing for money as well as for
// percentages, and an empty box counts as zero without reaching it.
Currency amountOf(const QLineEdit* box)
{
    // Trimmed first, so a box holding nothing but spaces is also zero.
    const QString t = box->text().trimmed();
    return t.isEmpty() ? Currency() : FixedAssets::rate(t);
}

// toInt gives 0 for a text that is not a whole number: "12" becomes 12, while "2.5", "abc" and an
// empty box become 0.
int piecesOf(const QLineEdit* box) { return box->text().trimmed().toInt(); }

// The status bar keeps up while a bulk run works.
void keepAlive() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace

// Works in stages: the in-memory tables, the controls tab by tab, the layout and then the click
// handlers, each stage using objects made by the one before. The grids point at data sources
// inside dm and schemes, so both have to outlive the form.
Tf_osnovni::Tf_osnovni(shell::Dm1Shell& shell, Dm3Assets& dm, ledger::Dm1Schemes& schemes, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_dm(dm), m_schemes(schemes)
{
    setObjectName(QStringLiteral("f_osnovni"));
    setCaption(QStringLiteral("Основни средства"));

    // Rows for the place distribution under the movements, filled by osn_raspredelba. The first
    // entry spells out std::tuple to give the list its element type, and the others convert to it.
    // The last number is the text width, 0 for types that have none.
    for (const auto& [name, type, size] : {std::tuple{"mesto", FieldType::String, 5}, {"kol", FieldType::Integer, 0},
                                           {"ime_mesto", FieldType::String, 20}, {"kod", FieldType::String, 15},
                                           {"inv_broj", FieldType::String, 15}, {"os_opis", FieldType::String, 45},
                                           {"grupa", FieldType::String, 5}, {"grupa_opis", FieldType::String, 80}})
        Mos_mesto.addFieldDef(QLatin1String(name), type, size);
    Mos_mesto.createTable();
    // Holds the hits of a search while the user picks one. baraj_osn writes these fields by name
    // and DBGrid5 shows them by name, so a renamed field has to change in all three places.
    for (const auto& [name, type, size] : {std::tuple{"grupa", FieldType::String, 5}, {"os_opis", FieldType::String, 45},
                                           {"knvrednost", FieldType::Currency, 0}, {"inv_broj", FieldType::String, 15},
                                           {"opis1", FieldType::String, 45}, {"kod", FieldType::String, 15},
                                           {"aktivno", FieldType::Integer, 0}})
        Mnaj_osn.addFieldDef(QLatin1String(name), type, size);
    Mnaj_osn.createTable();

    Label1 = create<QLabel>("Label1");
    Label1->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11pt"));
    PageControl1 = create<QTabWidget>("PageControl1");
    TabPromet = create<QWidget>("TabPromet");
    TabPregledi = create<QWidget>("TabPregledi");
    TabAmort = create<QWidget>("TabAmort");
    TabTabeli = create<QWidget>("TabTabeli");
    StatusBar1 = create<QStatusBar>("StatusBar1");
    Timer1 = create<QTimer>("Timer1");
    Timer1->setSingleShot(true);
    // Starting a running timer begins its wait again, so a burst of changes ends in one refresh:
    // starts at 0 and 150 ms give a single run of Timer1Timer at 350 ms.
    Timer1->setInterval(200);

    // ---- "Промет"
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm.DQosn_grupi);
    // The grids on this form are read-only. Changes go through the boxes and buttons, where codes
    // and amounts are converted before they are saved.
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("grupa"), QStringLiteral("Код"), 45);
    DBGrid1->addColumn(QStringLiteral("grupa_opis"), QStringLiteral("Групи на основни средства"), 170);
    DBGrid1->addColumn(QStringLiteral("kolku"), QStringLiteral("#"), 35);
    DBGrid1->addColumn(QStringLiteral("stapka"), QStringLiteral("%"), 45).setFormat(QStringLiteral("0.00"));
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DQosn_lista);
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("os_opis"), QStringLiteral("Основно средство"), 190);
    DBGrid2->addColumn(QStringLiteral("kod"), QStringLiteral("Код"), 60);
    DBGrid2->addColumn(QStringLiteral("stapka"), QStringLiteral("%"), 45).setFormat(QStringLiteral("0.00"));
    // Assets written down to nothing stand out in light grey.
    DBGrid2->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        // Values are read by row number because painting covers rows other than the dataset's
        // current one, and moving the cursor here would change the selection. A negative book
        // value is greyed like a zero one.
        const data::Dataset& l = m_dm.Qosn_lista;
        if (l.currencyAt(row, F(l, "knvrednost")->index()) <= Currency())
            style.background = QColor(0xe8, 0xe8, 0xe8);
    };
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setMaximumWidth(110);
    ButtonNov = create<QPushButton>("ButtonNov", QStringLiteral("Нов"));
    CheckMozeNov = create<QCheckBox>("CheckMozeNov", QStringLiteral("Може нов"));
    EditBaraj = create<QLineEdit>("EditBaraj");
    EditBaraj->setPlaceholderText(QStringLiteral("барај"));
    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&DMnaj_osn);
    DBGrid5->setReadOnly(true);
    DBGrid5->addColumn(QStringLiteral("grupa"), QStringLiteral("Група"), 45);
    DBGrid5->addColumn(QStringLiteral("os_opis"), QStringLiteral("Основно средство"), 200);
    DBGrid5->addColumn(QStringLiteral("knvrednost"), QStringLiteral("Книг. вредност"), 90).setFormat(Money);
    DBGrid5->addColumn(QStringLiteral("inv_broj"), QStringLiteral("Инв. број"), 70);
    DBGrid5->addColumn(QStringLiteral("opis1"), QStringLiteral("Опис"), 150);
    DBGrid5->addColumn(QStringLiteral("kod"), QStringLiteral("Код"), 60);
    DBGrid5->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        // Grey here means inactive, not written down as in DBGrid2. The flag has no column of its
        // own, so the colour is its sole sign in the hit list.
        if (Mnaj_osn.valueAt(row, F(Mnaj_osn, "aktivno")->index()).toInt() != 1)
            style.background = QColor(0xe8, 0xe8, 0xe8);
    };
    DBGrid5->setFixedHeight(580);
    // Stays hidden until a search finds more than one asset. A hidden widget takes no room in a Qt
    // layout, so the card below moves up when the list closes.
    DBGrid5->hide();

    // Makes a card box and gives it the shared exit handler. The box comes in as a reference to
    // the member pointer, so the member itself is set. OsnUpdate compares the whole card, which is
    // why one handler serves every box made here.
    const auto edit = [this](QLineEdit*& box, const char* name) {
        box = create<QLineEdit>(name);
        ui::onExit(box, [this] { ui::guard([this] { OsnUpdate(); }); });
    };
    edit(EdName, "EdName");
    edit(EdOpis1, "EdOpis1");
    edit(EdOpis2, "EdOpis2");
    edit(EdOpis3, "EdOpis3");
    edit(EdNabaven, "EdNabaven");
    edit(EdDataNab, "EdDataNab");
    edit(EdKolicina, "EdKolicina");
    edit(EdInvBroj, "EdInvBroj");
    edit(EdGrupa, "EdGrupa");
    edit(EdZabeleska, "EdZabeleska");
    edit(EdStapka, "EdStapka");
    edit(EdRezidualna, "EdRezidualna");
    // A tick box has no exit handler of this kind; its click calls OsnUpdate directly, so a change
    // of activity is saved at once.
    CheckAktivno = create<QCheckBox>("CheckAktivno", QStringLiteral("Активно"));

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&dm.DQosn_promet);
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80);
    DBGrid3->addColumn(QStringLiteral("opis_dok"), QStringLiteral("Вид"), 110);
    DBGrid3->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 65);
    DBGrid3->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 130);
    DBGrid3->addColumn(QStringLiteral("nabavna"), QStringLiteral("Набавна"), 85).setFormat(Money);
    DBGrid3->addColumn(QStringLiteral("ispravka"), QStringLiteral("Исправка"), 85).setFormat(Money);
    DBGrid3->addColumn(QStringLiteral("imemesto1"), QStringLiteral("Влез во место"), 95);
    DBGrid3->addColumn(QStringLiteral("kol1"), QStringLiteral("Кол."), 40);
    DBGrid3->addColumn(QStringLiteral("imemesto2"), QStringLiteral("Излез од место"), 95);
    DBGrid3->addColumn(QStringLiteral("kol2"), QStringLiteral("Кол."), 40);
    MvData = create<QLineEdit>("MvData");
    MvDok = create<QComboBox>("MvDok");
    MvMesto1 = create<QLineEdit>("MvMesto1");
    MvKol1 = create<QLineEdit>("MvKol1");
    MvMesto2 = create<QLineEdit>("MvMesto2");
    MvKol2 = create<QLineEdit>("MvKol2");
    MvNabavna = create<QLineEdit>("MvNabavna");
    MvIspravka = create<QLineEdit>("MvIspravka");
    MvNalog = create<QLineEdit>("MvNalog");
    MvOpis = create<QLineEdit>("MvOpis");
    for (QLineEdit* small : {MvMesto1, MvKol1, MvMesto2, MvKol2})
        small->setMaximumWidth(55);
    MvData->setMinimumWidth(90);
    MvOpis->setMinimumWidth(120);
    ButtonMvNov = create<QPushButton>("ButtonMvNov", QStringLiteral("Нов промет"));
    ButtonMvSave = create<QPushButton>("ButtonMvSave", QStringLiteral("Зачувај промет"));
    ButtonMvDelete = create<QPushButton>("ButtonMvDelete", QStringLiteral("Бриши промет"));
    LabelNabavna = create<QLabel>("LabelNabavna");
    LabelIspravka = create<QLabel>("LabelIspravka");
    LabelVrednost = create<QLabel>("LabelVrednost");
    TotalsShift = create<QWidget>("TotalsShift");
    // An empty spacer, shown together with the place and quantity columns; while visible it pushes
    // the totals 264 pixels to the right.
    TotalsShift->setFixedWidth(264);
    LabelRaspredelba = create<QLabel>("LabelRaspredelba", QStringLiteral("Распределба на основното средство"));
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    // The data behind this grid is an in-memory copy for the open asset, not a live query, so it
    // changes only when osn_raspredelba runs.
    DBGrid4->setDataSource(&DMos_mesto);
    DBGrid4->setReadOnly(true);
    DBGrid4->addColumn(QStringLiteral("mesto"), QStringLiteral("Место"), 50);
    DBGrid4->addColumn(QStringLiteral("ime_mesto"), QStringLiteral("Место - Лице"), 150);
    DBGrid4->addColumn(QStringLiteral("kol"), QStringLiteral("Кол."), 45);
    CheckKolicini = create<QCheckBox>("CheckKolicini", QStringLiteral("Колони за количини"));
    EditDataEden = create<QLineEdit>("EditDataEden");
    EditDataEden->setMaximumWidth(100);
    ButtonAmoEden = create<QPushButton>("ButtonAmoEden", QStringLiteral("Спроведи амортизација за дата"));
    ButtonRevEden = create<QPushButton>("ButtonRevEden", QStringLiteral("Ревалоризација за дата"));
    ButtonOtpDnevno = create<QPushButton>("ButtonOtpDnevno", QStringLiteral("Амортизација+Отпис/Оттуѓување"));
    ButtonOtpAmo = create<QPushButton>("ButtonOtpAmo", QStringLiteral("Амортизација+"));
    ButtonOtpMesecno =
        create<QPushButton>("ButtonOtpMesecno", QStringLiteral("Рекалкулирај Амортизација+Отпис/Оттуѓување"));
    ButtonKartica = create<QPushButton>("ButtonKartica", QStringLiteral("Картица"));
    ButtonArh = create<QPushButton>("ButtonArh", QStringLiteral("Документи"));
    ButtonArh->setToolTip(QStringLiteral("Поврзани документи со основното средство"));
    ButtonUjp = create<QPushButton>("ButtonUjp", QStringLiteral("Номенкалтура УЈП"));

    // ---- "Прегледи"
    ME1 = create<QLineEdit>("ME1");
    ME2 = create<QLineEdit>("ME2");
    ComboDok = create<QComboBox>("ComboDok");
    CheckAktivni = create<QCheckBox>("CheckAktivni", QStringLiteral("Активни"));
    CheckNeaktivni = create<QCheckBox>("CheckNeaktivni", QStringLiteral("Неактивни"));
    // With both boxes ticked the filter from activity() passes active and inactive assets alike to
    // the reports.
    CheckAktivni->setChecked(true);
    CheckNeaktivni->setChecked(true);
    CheckPoGrupi = create<QCheckBox>("CheckPoGrupi", QStringLiteral("По групи"));
    CheckKolVoObzir = create<QCheckBox>("CheckKolVoObzir", QStringLiteral("Количина во обзир"));
    CheckExcel = create<QCheckBox>("CheckExcel", QStringLiteral("Во Excel"));
    CheckDescription = create<QCheckBox>("CheckDescription", QStringLiteral("Description"));
    CheckKolPoz = create<QCheckBox>("CheckKolPoz", QStringLiteral("Количина>0"));
    CheckKolNula = create<QCheckBox>("CheckKolNula", QStringLiteral("Количина=0"));
    CheckKolPoz->setChecked(true);
    CheckKolNula->setChecked(true);
    CheckSoKol = create<QCheckBox>("CheckSoKol", QStringLiteral("Со количини"));
    // Ticking this box brings up the depreciation tab; the tab is shown or hidden by Timer1Timer,
    // a moment after the click.
    CheckAmort = create<QCheckBox>("CheckAmort", QStringLiteral("Пресметка на амортизација"));
    CheckAmort->setToolTip(QStringLiteral("Потребни се администраторски права и дозвола за цел документ"));
    // The client's options are set in the client register; here they show.
    CheckPoIme = create<QCheckBox>("CheckPoIme", QStringLiteral("Подреди по име"));
    CheckPoIme->setEnabled(false);
    ButtonSiteKartici = create<QPushButton>("ButtonSiteKartici", QStringLiteral("Сите картици"));
    ButtonKnizenja = create<QPushButton>("ButtonKnizenja", QStringLiteral("Поединечни книжења (d1-d2)"));
    ButtonPopis = create<QPushButton>("ButtonPopis", QStringLiteral("Пописна листа по места (d2)"));
    ButtonKnigovodstvena = create<QPushButton>("ButtonKnigovodstvena", QStringLiteral("Книговодствена состојба (d2)"));
    ButtonUrnek = create<QPushButton>("ButtonUrnek", QStringLiteral("ДЗР: Urnek_OS.xslx"));

    // ---- "Амортизација"
    EditZaData = create<QLineEdit>("EditZaData");
    EditNalog = create<QLineEdit>("EditNalog");
    CheckMesecna = create<QCheckBox>("CheckMesecna", QStringLiteral("Месечна амортизација"));
    // Mirrors the client's ammd column, loaded in FormActivate. The runs do not look at this box:
    // the single-asset run asks the service for clientMethod().
    CheckMesecna->setEnabled(false);
    EditOpisKnizenje = create<QLineEdit>("EditOpisKnizenje", QStringLiteral("Амортизација"));
    // Journal number for the transfer, kept apart from EditNalog, which numbers the depreciation
    // and revaluation runs. ButtonKontirajClick fills it when it is empty.
    EditNalogPreview = create<QLineEdit>("EditNalogPreview");
    ButtonAmoSite = create<QPushButton>("ButtonAmoSite", QStringLiteral("Спроведи амортизација"));
    ButtonAmoBrisi = create<QPushButton>("ButtonAmoBrisi", QStringLiteral("Бриши амортизација"));
    ButtonRevSite = create<QPushButton>("ButtonRevSite", QStringLiteral("Спроведи ревалоризација"));
    ButtonRevBrisi = create<QPushButton>("ButtonRevBrisi", QStringLiteral("Бриши ревалоризација"));
    ButtonKontiraj = create<QPushButton>("ButtonKontiraj", QStringLiteral("Контирај"));
    ButtonSprovedi = create<QPushButton>("ButtonSprovedi", QStringLiteral("Спроведи"));
    DBGridPreview = create<ui::DBGrid>("DBGridPreview");
    // These rows belong to the posting module and are filled by its showPreview. The transfer uses
    // m_preview, so the grid is a picture of the entries and not their source.
    DBGridPreview->setDataSource(&schemes.DMknizi);
    DBGridPreview->setReadOnly(true);
    DBGridPreview->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 70);
    DBGridPreview->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80);
    DBGridPreview->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 60);
    DBGridPreview->addColumn(QStringLiteral("konto_ime"), QStringLiteral("Име на конто"), 170);
    DBGridPreview->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 150);
    DBGridPreview->addColumn(QStringLiteral("dolguva"), QStringLiteral("Должи"), 90).setFormat(Money);
    DBGridPreview->addColumn(QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 90).setFormat(Money);

    // ---- "Табели"
    DBGridGrupi = create<ui::DBGrid>("DBGridGrupi");
    // Shares its data source with DBGrid1, so both grids have one current group: a row chosen here
    // is also the current one on the first tab, and the button that applies a group's rate uses
    // it.
    DBGridGrupi->setDataSource(&dm.DQosn_grupi);
    DBGridGrupi->setReadOnly(true);
    DBGridGrupi->addColumn(QStringLiteral("grupa"), QStringLiteral("Група"), 45);
    DBGridGrupi->addColumn(QStringLiteral("grupa_opis"), QStringLiteral("Име на групата"), 200);
    DBGridGrupi->addColumn(QStringLiteral("stapka"), QStringLiteral("% амортизација"), 80).setFormat(QStringLiteral("0.00"));
    DBGridGrupi->addColumn(QStringLiteral("konto_d"), QStringLiteral("Конто долг."), 70);
    DBGridGrupi->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 70);
    DBGridGrupi->addColumn(QStringLiteral("kontonab"), QStringLiteral("Конто наб"), 70);
    DBGridMesta = create<ui::DBGrid>("DBGridMesta");
    DBGridMesta->setDataSource(&dm.DQosn_mesto);
    DBGridMesta->setReadOnly(true);
    DBGridMesta->addColumn(QStringLiteral("mesto"), QStringLiteral("Код"), 50);
    DBGridMesta->addColumn(QStringLiteral("ime_mesto"), QStringLiteral("Место - Лице"), 170);
    DBGridReval = create<ui::DBGrid>("DBGridReval");
    DBGridReval->setDataSource(&dm.DQosn_reval);
    DBGridReval->setReadOnly(true);
    DBGridReval->addColumn(QStringLiteral("mesec"), QStringLiteral("Месец"), 50);
    DBGridReval->addColumn(QStringLiteral("procent"), QStringLiteral("%"), 70);
    ButtonPredefinirani = create<QPushButton>("ButtonPredefinirani", QStringLiteral("Активирај предефинирани групи"));
    ButtonStapkiGrupa =
        create<QPushButton>("ButtonStapkiGrupa", QStringLiteral("Смени стапки за сите средства од групата"));
    ButtonStapkiPrazni = create<QPushButton>(
        "ButtonStapkiPrazni", QStringLiteral("Спроведи стапки на амортизција од групата за средства кои немаат стапка"));
    // ButtonGrupaSaveClick reads these six boxes together. Clicking a group in the grid does not
    // fill them, so a whole group has to be typed before it is saved.
    TGrupa = create<QLineEdit>("TGrupa");
    TGrupaOpis = create<QLineEdit>("TGrupaOpis");
    TGrupaStapka = create<QLineEdit>("TGrupaStapka");
    TGrupaKontoD = create<QLineEdit>("TGrupaKontoD");
    TGrupaKonto = create<QLineEdit>("TGrupaKonto");
    TGrupaKontoNab = create<QLineEdit>("TGrupaKontoNab");
    ButtonGrupaSave = create<QPushButton>("ButtonGrupaSave", QStringLiteral("Зачувај група"));
    TMesto = create<QLineEdit>("TMesto");
    TMestoIme = create<QLineEdit>("TMestoIme");
    ButtonMestoSave = create<QPushButton>("ButtonMestoSave", QStringLiteral("Зачувај место"));

    // ---- layout
    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(PageControl1, 1);
    form.add(StatusBar1);

    ui::Box promet = ui::Box::page(PageControl1, TabPromet, QStringLiteral("Промет"), Qt::Horizontal);
    ui::Box lists = promet.column(2);
    lists.add(DBGrid1, 1).add(DBGrid2, 2);
    ui::Box card = promet.column(5);
    ui::Box codes = card.row();
    codes.labelled(QStringLiteral("Код"), Edit1).add(ButtonNov).add(CheckMozeNov).add(EditBaraj, 1).add(ButtonKartica);
    codes.add(ButtonArh).add(ButtonUjp);
    // The hit list sits between the code row and the card fields and opens in place there.
    card.add(DBGrid5);
    ui::Box cardRows = card.row();
    ui::Fields left = cardRows.fields(1);
    left.add(QStringLiteral("Име"), EdName);
    left.add(QStringLiteral("Опис 1"), EdOpis1);
    left.add(QStringLiteral("Опис 2"), EdOpis2);
    left.add(QStringLiteral("Опис 3"), EdOpis3);
    left.add(QStringLiteral("Од фирма"), EdNabaven);
    left.add(QStringLiteral("Забелешка"), EdZabeleska);
    ui::Fields right = cardRows.fields(1);
    right.add(QStringLiteral("Набавено на"), EdDataNab);
    right.add(QStringLiteral("Количина"), EdKolicina);
    right.add(QStringLiteral("Инв. број"), EdInvBroj);
    right.add(QStringLiteral("Група"), EdGrupa);
    right.add(QStringLiteral("Стапка %"), EdStapka);
    right.add(QStringLiteral("Резидуална вр."), EdRezidualna);
    right.add(QString(), CheckAktivno);
    card.add(DBGrid3, 1);
    ui::Box mv = card.row();
    mv.labelled(QStringLiteral("Дата"), MvData).add(MvDok).labelled(QStringLiteral("Влез"), MvMesto1).add(MvKol1);
    mv.labelled(QStringLiteral("Излез"), MvMesto2).add(MvKol2);
    mv.labelled(QStringLiteral("Набавна"), MvNabavna).labelled(QStringLiteral("Исправка"), MvIspravka);
    mv.labelled(QStringLiteral("Налог"), MvNalog).labelled(QStringLiteral("Опис"), MvOpis, 1);
    card.row().add(ButtonMvNov).add(ButtonMvSave).add(ButtonMvDelete).stretch().add(ButtonOtpDnevno).add(ButtonOtpAmo)
        .add(ButtonOtpMesecno);
    ui::Box totals = card.row();
    totals.add(TotalsShift).add(LabelNabavna).add(LabelIspravka).add(LabelVrednost).stretch();
    ui::Box under = card.row();
    under.add(CheckKolicini).labelled(QStringLiteral("Дата"), EditDataEden).add(ButtonAmoEden).add(ButtonRevEden)
        .stretch();
    card.add(LabelRaspredelba).add(DBGrid4);
    DBGrid4->setMaximumHeight(140);

    ui::Box pregledi = ui::Box::page(PageControl1, TabPregledi, QStringLiteral("Прегледи"));
    pregledi.row().labelled(QStringLiteral("Од"), ME1).labelled(QStringLiteral("До"), ME2)
        .labelled(QStringLiteral("Вид на книжење"), ComboDok).stretch();
    pregledi.row().add(CheckAktivni).add(CheckNeaktivni).add(CheckPoGrupi).add(CheckKolVoObzir).add(CheckExcel)
        .add(CheckDescription).stretch();
    pregledi.row().add(CheckKolPoz).add(CheckKolNula).add(CheckSoKol).add(CheckAmort).add(CheckPoIme).stretch();
    for (QPushButton* b : {ButtonSiteKartici, ButtonKnizenja, ButtonPopis, ButtonKnigovodstvena, ButtonUrnek})
        pregledi.row().add(b).stretch();
    pregledi.stretch();

    ui::Box amort = ui::Box::page(PageControl1, TabAmort, QStringLiteral("Амортизација"));
    amort.row().labelled(QStringLiteral("За дата"), EditZaData).labelled(QStringLiteral("Налог"), EditNalog).add(CheckMesecna).stretch();
    amort.row().add(ButtonAmoSite).add(ButtonAmoBrisi).add(ButtonRevSite).add(ButtonRevBrisi).stretch();
    amort.row().labelled(QStringLiteral("Опис"), EditOpisKnizenje).add(ButtonKontiraj)
        .labelled(QStringLiteral("Налог"), EditNalogPreview).add(ButtonSprovedi).stretch();
    amort.add(DBGridPreview, 1);

    ui::Box tabeli = ui::Box::page(PageControl1, TabTabeli, QStringLiteral("Табели"), Qt::Horizontal);
    ui::Box groups = tabeli.column(3);
    groups.add(DBGridGrupi, 1);
    groups.row().add(TGrupa).add(TGrupaOpis, 1).add(TGrupaStapka).add(TGrupaKontoD).add(TGrupaKonto)
        .add(TGrupaKontoNab).add(ButtonGrupaSave);
    groups.row().add(ButtonPredefinirani).add(ButtonStapkiGrupa).stretch();
    groups.add(ButtonStapkiPrazni);
    ui::Box places = tabeli.column(2);
    places.add(DBGridMesta, 1);
    places.row().add(TMesto).add(TMestoIme, 1).add(ButtonMestoSave);
    tabeli.column(1).add(DBGridReval, 1);

    // ---- handlers
    ui::onExit(Edit1, [this] { ui::guard([this] { Edit1Exit(); }); });
    ui::onExit(EditBaraj, [this] { ui::guard([this] { EditBarajExit(); }); });
    ui::onClick(ButtonNov, [this] { ButtonNovClick(); });
    // The tick is applied in Timer1Timer and not here, so the rules for what is enabled or visible
    // stay in one method.
    ui::onClick(CheckMozeNov, [this] { Timer1->start(); });
    ui::onClick(CheckAmort, [this] { Timer1->start(); });
    // Stores 1 or 0 under f_osnkol, the name that Timer1Timer and osn_raspredelba read from Qcomp.
    // The columns are not touched here.
    ui::onClick(CheckKolicini, [this] { m_shell.setSessionValue("f_osnkol", CheckKolicini->isChecked() ? 1 : 0); });
    ui::onClick(CheckAktivno, [this] { OsnUpdate(); });
    ui::onClick(CheckPoGrupi, [this] { osn_raspredelba(); });
    DBGrid1->onCellClick = [this](int) { ui::guard([this] { DBGrid1CellClick(); }); };
    DBGrid2->onCellClick = [this](int) { ui::guard([this] { DBGrid2CellClick(); }); };
    DBGrid3->onCellClick = [this](int) { ui::guard([this] { DBGrid3CellClick(); }); };
    DBGrid5->onCellClick = [this](int) { ui::guard([this] { DBGrid5CellClick(); }); };
    ui::onClick(ButtonMvNov, [this] { ButtonMvNovClick(); });
    ui::onClick(ButtonMvSave, [this] { ButtonMvSaveClick(); });
    ui::onClick(ButtonMvDelete, [this] { ButtonMvDeleteClick(); });
    ui::onClick(ButtonAmoEden, [this] { ButtonAmoEdenClick(); });
    ui::onClick(ButtonRevEden, [this] { ButtonRevEdenClick(); });
    ui::onClick(ButtonOtpDnevno, [this] { writeOff(0); });
    ui::onClick(ButtonOtpAmo, [this] { writeOff(1); });
    ui::onClick(ButtonOtpMesecno, [this] { writeOff(2); });
    ui::onClick(ButtonKartica, [this] { ButtonKarticaClick(); });
    ui::onClick(ButtonArh, [this] { ButtonArhClick(); });
    ui::onClick(ButtonUjp, [this] { ButtonUjpClick(); });
    ui::onClick(ButtonSiteKartici, [this] { ButtonSiteKarticiClick(); });
    ui::onClick(ButtonKnizenja, [this] { ButtonKnizenjaClick(); });
    ui::onClick(ButtonPopis, [this] { ButtonPopisClick(); });
    ui::onClick(ButtonKnigovodstvena, [this] { ButtonKnigovodstvenaClick(); });
    ui::onClick(ButtonUrnek, [this] { ButtonUrnekClick(); });
    ui::onClick(ButtonAmoSite, [this] { ButtonAmoSiteClick(); });
    ui::onClick(ButtonAmoBrisi, [this] { ButtonAmoBrisiClick(); });
    ui::onClick(ButtonRevSite, [this] { ButtonRevSiteClick(); });
    ui::onClick(ButtonRevBrisi, [this] { ButtonRevBrisiClick(); });
    ui::onClick(ButtonKontiraj, [this] { ButtonKontirajClick(); });
    ui::onClick(ButtonSprovedi, [this] { ButtonSprovediClick(); });
    ui::onClick(ButtonGrupaSave, [this] { ButtonGrupaSaveClick(); });
    ui::onClick(ButtonMestoSave, [this] { ButtonMestoSaveClick(); });
    // The same copying that otvori does by itself when the client has no groups; here the user
    // asks for it, and the lists are reread to show the result.
    ui::onClick(ButtonPredefinirani, [this] {
        service().copyPredefinedGroups();
        refreshLists();
    });
    ui::onClick(ButtonStapkiGrupa, [this] {
        // Works on the group that is current in the shared grid cursor. The open card is then read
        // again, as its own rate may be among those changed.
        service().applyGroupRate(data::text(m_dm.Qosn_grupi, "grupa"));
        reopenAsset();
    });
    ui::onClick(ButtonStapkiPrazni, [this] {
        // The callback shows the progress text and lets the window repaint during the run.
        service().fillMissingRates([this](const QString& t) { progress(t); });
        reopenAsset();
    });
    // Passing this as context makes Qt drop the connection when the form is destroyed, so a late
    // timeout cannot reach a dead object.
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guard([this] { Timer1Timer(); }); });
    // The subscription merely starts the timer, so several notices close together lead to one
    // redraw of the columns.
    shell.osnkolChanged.subscribe([this] { Timer1->start(); });

    // Trimmed so that a setting of blanks counts as not set; ButtonUjpClick then does nothing.
    regulationUrl = core::Settings::instance().value(QStringLiteral("hr_assets.regulation_url")).trimmed();
    // Called directly so that columns, tabs and buttons are right from the first display, without
    // the 200 ms wait.
    Timer1Timer();
    resize(1280, 800);
}

Tf_osnovni::~Tf_osnovni()
{
    // The test keeps the global intact when it already points to another instance.
    if (f_osnovni == this)
        f_osnovni = nullptr;
}

// ---------------------------------------------------------------- helpers

FixedAssets Tf_osnovni::service() const { return FixedAssets(data::Connection::main(), m_shell.session()); }

// Built anew for each call from the shell's scope(), so a report follows the client and year in
// force at that moment. service() is made from session() instead.
AssetReports Tf_osnovni::reports() const { return AssetReports(data::Connection::main(), m_shell.scope()); }

// Read from the tick boxes at the time of the report; the filter is not stored anywhere.
ActivityFilter Tf_osnovni::activity() const { return {CheckAktivni->isChecked(), CheckNeaktivni->isChecked()}; }

// Reads a date or tells the user it is invalid. The message is shown here, so callers just return
// on an empty result; a second message from them would repeat it.
std::optional<QDate> Tf_osnovni::dateOf(QLineEdit* box)
{
    const QDate d = core::parseDate(box->text().trimmed());
    if (!d.isValid()) {
        ui::dialogs().message(QStringLiteral("Невалиден датум !"));
        return std::nullopt;
    }
    return d;
}

void Tf_osnovni::progress(const QString& text)
{
    // The text is set before events are handled, otherwise the status bar would still paint the
    // previous step.
    StatusBar1->showMessage(text);
    // A long run works in the GUI thread, so the window repaints only through this call. Clicks
    // and keys stay queued until the run is over, which keeps a second run from starting inside
    // the first; timers still fire.
    keepAlive();
}

QString Tf_osnovni::helpLocation() const
{
    // With no card open the code and the name are empty and the prefix is left alone.
    return QStringLiteral("Osnovni: ") + m_kod + u' ' + EdName->text();
}

// ---------------------------------------------------------------- opening

void Tf_osnovni::otvori()
{
    // One copy of the scope is used for the whole method, so the dates, the title and the group
    // check speak of the same client and year.
    const data::Session s = m_shell.scope();
    const QString year = QString::number(s.godina);
    // Each opening sets the dates again from the working year: for 2024 the report range becomes
    // 01-01-2024 to 31-12-2024 and the runs get 31-12-2024. Dates typed earlier are replaced.
    ME1->setText(dateText(QDate(s.godina, 1, 1)));
    ME2->setText(dateText(QDate(s.godina, 12, 31)));
    EditZaData->setText(dateText(QDate(s.godina, 12, 31)));
    EditDataEden->setText(dateText(QDate(s.godina, 12, 31)));
    // The year as text is the default journal number, for runs and for new movements alike.
    EditNalog->setText(year);
    MvNalog->setText(year);
    Label1->setText(s.clientName);
    // A client without groups gets the predefined ones. This has to come before refreshLists, or
    // the new groups would not show until the next refresh.
    const int groups = data::Connection::main()
                           .scalar(data::Sql("SELECT COUNT(*) FROM osn_grupi WHERE knig=?", {s.knig}))
                           .toInt();
    if (groups == 0)
        service().copyPredefinedGroups();
    refreshLists();
    // Called after refreshLists because it fills the kind lists from Qosn_dok, which that method
    // has just opened.
    FormActivate();
    Timer1->start();
    showNormal();
    raise();
    activateWindow();
}

void Tf_osnovni::FormActivate()
{
    // Emptied first, because the method runs again on later openings and would add each kind a
    // second time.
    ComboDok->clear();
    MvDok->clear();
    const data::Dataset& kinds = m_dm.Qosn_dok;
    // The form may be activated before otvori has opened the query; the lists then stay empty.
    if (kinds.isActive())
        for (int row = 0; row < kinds.rowCount(); ++row) {
            const QString dok = kinds.valueAt(row, F(kinds, "dok")->index()).toString();
            const QString opis = kinds.valueAt(row, F(kinds, "opis_dok")->index()).toString();
            // The visible text joins code and description, while the code alone is kept as item
            // data. Reports and movements use the data, so the wording can change without touching
            // them.
            ComboDok->addItem(dok + QStringLiteral(" - ") + opis, dok);
            MvDok->addItem(dok + QStringLiteral(" - ") + opis, dok);
        }
    // findData gives -1 when there is no AMO kind; std::max turns that into 0 and the first kind
    // is chosen.
    ComboDok->setCurrentIndex(std::max(0, ComboDok->findData(QStringLiteral("AMO"))));
    CheckKolicini->setChecked(data::number(m_shell.Qcomp, "f_osnkol") == 1);
    const data::Session s = m_shell.scope();
    // Reads one yes/no column of the client. A ? in SQL can stand for a value but not for a column
    // name, so the name is joined into the text; the two calls below pass literals. A value other
    // than 1 reads as off.
    const auto option = [&s](const char* column) {
        return data::Connection::main()
                   .scalar(data::Sql(QByteArray("SELECT ") + column + " FROM clients WHERE knig=? AND client=?",
                                     {s.knig, s.client}))
                   .toInt()
               == 1;
    };
    CheckPoIme->setChecked(option("rediabc"));
    CheckMesecna->setChecked(option("ammd"));
    // Rereads the list beside the card. The card itself stays as it is, with any text still being
    // typed.
    m_dm.Qosn_lista.close();
    m_dm.Qosn_lista.open();
}

// Puts the visible and enabled state in line with f_osnkol and two tick boxes. It works from their
// present values and keeps no memory of the last run, so it can be called at any time and
// repeatedly.
void Tf_osnovni::Timer1Timer()
{
    const bool kol = data::number(m_shell.Qcomp, "f_osnkol") == 1;
    CheckKolicini->setChecked(kol);
    // Columns are found by field name and not by position, so adding or moving columns of DBGrid3
    // needs no change here.
    for (const char* f : {"imemesto1", "kol1", "imemesto2", "kol2"})
        for (int c = 0; c < DBGrid3->columnCountDefined(); ++c)
            if (DBGrid3->column(c).field == QLatin1String(f))
                DBGrid3->column(c).setVisible(kol);
    // The grid is told once, after the last column is set, instead of after each one.
    DBGrid3->columnsChanged();
    LabelRaspredelba->setVisible(kol);
    DBGrid4->setVisible(kol);
    TotalsShift->setVisible(kol);
    // The button follows the tick with a delay of up to 200 ms, which is why ButtonNovClick tests
    // the box again.
    ButtonNov->setEnabled(CheckMozeNov->isChecked());
    // The index is looked up from the page itself, so the tabs can be reordered without changing
    // this line.
    PageControl1->setTabVisible(PageControl1->indexOf(TabAmort), CheckAmort->isChecked());
}

// Rereads the lookup lists and keeps the user on the same group. The asset list keeps no position;
// callers that need one call positionOn afterwards.
void Tf_osnovni::refreshLists()
{
    // Read before the queries close, since closing loses the current row.
    const QString grupa = data::text(m_dm.Qosn_grupi, "grupa");
    for (data::Query* q : {&m_dm.Qkolkuosn, &m_dm.Qosn_grupi, &m_dm.Qosn_mesto, &m_dm.Qosn_dok, &m_dm.Qosn_reval}) {
        q->close();
        q->open();
    }
    if (!grupa.isEmpty())
        m_dm.Qosn_grupi.locate(QStringLiteral("grupa"), grupa);
    // Reopened last, once the group cursor is back in place, because the asset list goes with the
    // current group.
    m_dm.Qosn_lista.close();
    m_dm.Qosn_lista.open();
}

// Brings both grids to an asset: first its group, then the list for that group, then the asset in
// the list. In another order the code would be searched among the assets of the previous group.
void Tf_osnovni::positionOn(const QString& grupa, const QString& kod)
{
    if (m_dm.Qosn_grupi.isActive())
        m_dm.Qosn_grupi.locate(QStringLiteral("grupa"), grupa);
    m_dm.Qosn_lista.close();
    m_dm.Qosn_lista.open();
    m_dm.Qosn_lista.locate(QStringLiteral("kod"), kod);
}

// ---------------------------------------------------------------- the card

void Tf_osnovni::showCard(const std::optional<Asset>& a)
{
    // While this is set OsnUpdate returns at once, so a card that is half filled with the new
    // asset cannot be saved.
    m_loading = true;
    // With no asset passed the code becomes empty, which the other methods read as "nothing open",
    // and the boxes below are cleared along with it.
    m_kod = a ? a->kod : QString();
    Edit1->setText(m_kod);
    EdName->setText(a ? a->os_opis : QString());
    EdOpis1->setText(a ? a->opis1 : QString());
    EdOpis2->setText(a ? a->opis2 : QString());
    EdOpis3->setText(a ? a->opis3 : QString());
    EdNabaven->setText(a ? a->nabaven : QString());
    EdDataNab->setText(a ? dateText(a->data_nab) : QString());
    EdKolicina->setText(a ? QString::number(a->kolicina) : QString());
    EdInvBroj->setText(a ? a->inv_broj : QString());
    EdGrupa->setText(a ? a->grupa : QString());
    EdZabeleska->setText(a ? a->zabeleska : QString());
    EdStapka->setText(a ? a->stapka.toString(2) : QString());
    EdRezidualna->setText(a ? amountText(a->rezidualna) : QString());
    CheckAktivno->setChecked(a && a->aktivno == 1);
    LabelNabavna->setText(QStringLiteral("Набавна: ") + (a ? amountText(a->nabavna) : QString()));
    LabelIspravka->setText(QStringLiteral("Исправка: ") + (a ? amountText(a->ispravka) : QString()));
    LabelVrednost->setText(QStringLiteral("Сметководствена вредност: ") + (a ? amountText(a->knvrednost) : QString()));
    // The movements grid reads from the data module and not from the asset passed in, so the
    // module is switched to the same code, the empty one included.
    m_dm.openAsset(m_kod);
    m_loading = false;
    // Clears the movement boxes and sets m_movementId to 0. Without this, a delete or write-off
    // pressed after changing assets would act on a movement of the previous one.
    ButtonMvNovClick();
    osn_raspredelba();
}

// Shows what is stored now, after a run or a save. Unsaved text in the boxes is replaced, and if
// the service no longer finds the asset the card is cleared.
void Tf_osnovni::reopenAsset()
{
    showCard(m_kod.isEmpty() ? std::nullopt : service().asset(m_kod));
}

// Saves the card by comparison: the stored asset is read, a copy takes the values of the boxes,
// and the copy is written only if something differs. It is called on leaving a box as well as on a
// click, so most of its work is deciding whether to write.
void Tf_osnovni::OsnUpdate()
{
    if (m_loading || m_kod.isEmpty())
        return;
    FixedAssets fa = service();
    std::optional<Asset> a = fa.asset(m_kod);
    if (!a)
        return;
    // Starting from the stored asset keeps what the card has no box for, such as the purchase
    // value and the accumulated correction.
    Asset changed = *a;
    changed.os_opis = EdName->text().trimmed();
    changed.opis1 = EdOpis1->text().trimmed();
    changed.opis2 = EdOpis2->text().trimmed();
    changed.opis3 = EdOpis3->text().trimmed();
    changed.nabaven = EdNabaven->text().trimmed();
    // An emptied box means no purchase date. It is handled apart so that runDate gets a text to
    // work on.
    changed.data_nab = EdDataNab->text().trimmed().isEmpty() ? QDate() : FixedAssets::runDate(EdDataNab->text());
    changed.kolicina = piecesOf(EdKolicina);
    changed.inv_broj = EdInvBroj->text().trimmed();
    // Group codes are normalised before the comparison, so a different way of typing the same code
    // is not taken for a change of group.
    changed.grupa = FixedAssets::normalisedCode(EdGrupa->text());
    changed.zabeleska = EdZabeleska->text().trimmed();
    changed.stapka = amountOf(EdStapka);
    changed.rezidualna = amountOf(EdRezidualna);
    changed.aktivno = CheckAktivno->isChecked() ? 1 : 0;
    // Passing through a box without editing writes nothing. A field added to the card has to be
    // added here too, or a change in that field alone would be dropped.
    const bool same = changed.os_opis == a->os_opis && changed.opis1 == a->opis1 && changed.opis2 == a->opis2
                      && changed.opis3 == a->opis3 && changed.nabaven == a->nabaven && changed.data_nab == a->data_nab
                      && changed.kolicina == a->kolicina && changed.inv_broj == a->inv_broj
                      && changed.grupa == a->grupa && changed.zabeleska == a->zabeleska
                      && changed.stapka == a->stapka && changed.rezidualna == a->rezidualna
                      && changed.aktivno == a->aktivno;
    if (same)
        return;
    fa.saveAsset(changed);
    // These three changes reread the lists. An asset moved from group 1 to group 2 is then found
    // again in group 2, because positionOn gets the changed group and not the old one.
    if (changed.os_opis != a->os_opis || changed.grupa != a->grupa || changed.aktivno != a->aktivno) {
        refreshLists();
        positionOn(changed.grupa, changed.kod);
    }
}

// Opens the asset with the typed code, or creates it when the code is free and newAsset agrees. If
// nothing can be opened, the box goes back to the code of the open card, so box and card never
// disagree.
void Tf_osnovni::openCode(const QString& typed)
{
    const QString kod = FixedAssets::normalisedCode(typed);
    // A box holding nothing or 0 opens nothing.
    if (kod.isEmpty() || kod <= QStringLiteral("0")) {
        // The test above compares texts, not numbers: "0" and "-5" are turned away, as the minus
        // sign sorts before the digit 0, while "7" and "A1" go on.
        Edit1->setText(m_kod);
        return;
    }
    FixedAssets fa = service();
    std::optional<Asset> a = fa.asset(kod);
    if (!a) {
        // The new asset is made for the group that is current in the grid. The tick is passed
        // along so that the service can refuse; without an asset in return nothing is saved.
        std::optional<Asset> fresh = fa.newAsset(data::text(m_dm.Qosn_grupi, "grupa"), CheckMozeNov->isChecked());
        if (!fresh) {
            Edit1->setText(m_kod);
            return;
        }
        // The typed code replaces the one prepared by newAsset.
        fresh->kod = kod;
        fa.saveAsset(*fresh);
        // Read back after saving, so the card shows the asset as stored.
        a = fa.asset(kod);
    }
    // Comes before positionOn, because a new asset has to be in the lists before it can be found
    // there.
    refreshLists();
    positionOn(a->grupa, a->kod);
    showCard(a);
}

// Leaving the box with the same code does nothing, so the open card is not reloaded. A cleared box
// differs from m_kod and goes to openCode, which puts the old code back.
void Tf_osnovni::Edit1Exit()
{
    if (FixedAssets::normalisedCode(Edit1->text()) != m_kod)
        openCode(Edit1->text());
}

void Tf_osnovni::ButtonNovClick()
{
    // Needed although the button is disabled without the tick: for up to 200 ms after the tick is
    // removed the button can still be pressed.
    if (!CheckMozeNov->isChecked())
        return;
    // If the last number is 57, code 58 goes to openCode, which finds no such asset and takes the
    // path that creates one.
    openCode(QString::number(service().lastNumber() + 1));
}

// Loads the assets of the clicked group and opens the one the list stands on after reopening. A
// group with no assets clears the card, so no asset of another group stays on it.
void Tf_osnovni::DBGrid1CellClick()
{
    m_dm.Qosn_lista.close();
    m_dm.Qosn_lista.open();
    const QString kod = data::text(m_dm.Qosn_lista, "kod");
    showCard(kod.isEmpty() ? std::nullopt : service().asset(kod));
}

// A click in an empty list leaves the open card alone, where a click on an empty group clears it.
void Tf_osnovni::DBGrid2CellClick()
{
    const QString kod = data::text(m_dm.Qosn_lista, "kod");
    if (!kod.isEmpty())
        showCard(service().asset(kod));
}

// ---------------------------------------------------------------- search

void Tf_osnovni::baraj_osn(const QString& text)
{
    // Leaving an empty search box must not bring up the "no choice" message. The normalised text
    // serves for this test only; the search gets the text as typed.
    if (FixedAssets::normalisedCode(text).isEmpty())
        return;
    const std::vector<SearchHit> hits = reports().search(text);
    if (hits.empty()) {
        ui::dialogs().message(QStringLiteral("Нема избор !"));
        return;
    }
    // A single hit is opened directly, without the list.
    if (hits.size() == 1) {
        positionOn(hits.front().grupa, hits.front().kod);
        showCard(service().asset(hits.front().kod));
        return;
    }
    // Rows of the previous search are removed first, or they would be mixed with the new hits.
    Mnaj_osn.emptyTable();
    for (const SearchHit& h : hits) {
        Mnaj_osn.append();
        F(Mnaj_osn, "grupa")->setAsString(h.grupa);
        F(Mnaj_osn, "os_opis")->setAsString(h.os_opis);
        F(Mnaj_osn, "knvrednost")->setAsCurrency(h.knvrednost);
        F(Mnaj_osn, "inv_broj")->setAsString(h.inv_broj);
        F(Mnaj_osn, "opis1")->setAsString(h.opis1);
        F(Mnaj_osn, "kod")->setAsString(h.kod);
        F(Mnaj_osn, "aktivno")->setAsInteger(h.aktivno);
        Mnaj_osn.post();
    }
    // After the appends the cursor is on the last row; this returns it to the first hit.
    Mnaj_osn.first();
    DBGrid5->show();
    DBGrid5->raise();
}

void Tf_osnovni::EditBarajExit() { baraj_osn(EditBaraj->text()); }

void Tf_osnovni::DBGrid5CellClick()
{
    // The picked code is read while the list is still shown. The list closes even when the code is
    // empty or the asset cannot be found.
    const QString kod = data::text(Mnaj_osn, "kod");
    DBGrid5->hide();
    if (kod.isEmpty())
        return;
    // The asset is read again instead of being built from the hit, which carries just a few of its
    // fields.
    std::optional<Asset> a = service().asset(kod);
    if (!a)
        return;
    positionOn(a->grupa, a->kod);
    showCard(a);
}

// ---------------------------------------------------------------- movements and places

void Tf_osnovni::osn_raspredelba()
{
    // Emptied before the test, so with the option off or no card open the places of the previous
    // asset do not remain.
    Mos_mesto.emptyTable();
    if (data::number(m_shell.Qcomp, "f_osnkol") != 1 || m_kod.isEmpty())
        return;
    for (const PlaceQuantity& p : reports().distribution(m_kod)) {
        Mos_mesto.append();
        F(Mos_mesto, "mesto")->setAsString(p.mesto);
        F(Mos_mesto, "ime_mesto")->setAsString(p.ime_mesto);
        F(Mos_mesto, "kol")->setAsInteger(p.kol);
        F(Mos_mesto, "kod")->setAsString(m_kod);
        Mos_mesto.post();
    }
    Mos_mesto.first();
}

// Puts a movement, stored or new, into the edit boxes and makes its id the one that save, delete
// and write-off use. Zero quantities and amounts are shown as empty boxes; piecesOf and amountOf
// read those back as zero.
void Tf_osnovni::loadMovement(const Movement& m)
{
    m_movementId = m.id;
    MvData->setText(dateText(m.data));
    // A kind that is not in the list falls back to the first one, since findData then gives -1.
    MvDok->setCurrentIndex(std::max(0, MvDok->findData(m.dok)));
    MvMesto1->setText(m.mesto1);
    MvKol1->setText(m.kol1 ? QString::number(m.kol1) : QString());
    MvMesto2->setText(m.mesto2);
    MvKol2->setText(m.kol2 ? QString::number(m.kol2) : QString());
    MvNabavna->setText(m.nabavna == Currency() ? QString() : m.nabavna.toString(0));
    MvIspravka->setText(m.ispravka == Currency() ? QString() : m.ispravka.toString(0));
    // A stored movement shows its own journal number, even an empty one. A new one without a
    // number leaves the box as it was, so the last number is at hand for the next entry.
    if (m.id != 0 || !m.nalog.isEmpty())
        MvNalog->setText(m.nalog);
    MvOpis->setText(m.opis);
}

// The grid row supplies only the id; the movement itself is taken from the service, so the boxes
// do not depend on which columns the grid has. If the id is not found the boxes stay as they are.
void Tf_osnovni::DBGrid3CellClick()
{
    const qint64 id = data::number(m_dm.Qosn_promet, "idosn_promet");
    for (const Movement& m : service().movements(m_kod))
        if (m.id == id)
            loadMovement(m);
}

// Prepares an empty entry and saves nothing. The date is the last day of the working year and the
// journal number is carried over from the box, which suits entering several movements in a row.
void Tf_osnovni::ButtonMvNovClick()
{
    Movement m;
    m.data = QDate(m_shell.scope().godina, 12, 31);
    m.nalog = MvNalog->text();
    loadMovement(m);
    // 0 marks a movement that is not stored yet; delete and write-off do nothing with it.
    m_movementId = 0;
}

void Tf_osnovni::ButtonMvSaveClick()
{
    FixedAssets fa = service();
    // Begins with what the service prepares for this asset and then takes over the boxes, so
    // fields without a box keep the prepared values.
    Movement m = fa.newMovement(m_kod);
    // The id decides which movement is meant: 0 for a new entry, otherwise the one loaded from the
    // grid.
    m.id = m_movementId;
    m.data = FixedAssets::runDate(MvData->text());
    m.dok = MvDok->currentData().toString();
    m.mesto1 = FixedAssets::normalisedCode(MvMesto1->text());
    m.kol1 = piecesOf(MvKol1);
    m.mesto2 = FixedAssets::normalisedCode(MvMesto2->text());
    m.kol2 = piecesOf(MvKol2);
    m.nabavna = amountOf(MvNabavna);
    m.ispravka = amountOf(MvIspravka);
    m.nalog = MvNalog->text().trimmed();
    m.opis = MvOpis->text().trimmed();
    // The returned id is kept because a new movement has none before it is saved.
    m_movementId = fa.saveMovement(m);
    const qint64 kept = m_movementId;
    reopenAsset();
    // reopenAsset ends in ButtonMvNovClick, which sets the id to 0. Putting it back lets a
    // write-off or delete pressed next act on the movement just saved.
    m_movementId = kept;
    m_dm.Qosn_promet.locate(QStringLiteral("idosn_promet"), kept);
}

void Tf_osnovni::ButtonMvDeleteClick()
{
    if (m_movementId == 0)
        return;
    service().deleteMovement(m_movementId);
    // Rereads the card for its totals and sets m_movementId to 0, so the deleted id is not used
    // again.
    reopenAsset();
}

void Tf_osnovni::ButtonAmoEdenClick()
{
    if (m_kod.isEmpty())
        return;
    const std::optional<QDate> d = dateOf(EditDataEden);
    if (!d)
        return;
    FixedAssets fa = service();
    // The date comes from the box on this tab, but the journal number from EditNalog on the
    // depreciation tab. clientMethod() chooses how the client depreciates.
    fa.depreciate(m_kod, *d, EditNalog->text().trimmed(), fa.clientMethod());
    reopenAsset();
}

void Tf_osnovni::ButtonRevEdenClick()
{
    if (m_kod.isEmpty())
        return;
    const std::optional<QDate> d = dateOf(EditDataEden);
    if (!d)
        return;
    // Takes its date and journal number from the same two boxes as the single depreciation, but
    // has no method to choose.
    service().revalue(m_kod, *d, EditNalog->text().trimmed());
    reopenAsset();
}

// 0: by days with the write-off's own rows, 1: the daily run to the
// write-off, 2: the monthly recalculation.
void Tf_osnovni::writeOff(int how)
{
    if (m_movementId == 0)
        return;
    // A movement of the open asset has to be picked in the grid or just saved; its id is what the
    // service works from. The monthly variant is the one that takes no journal number.
    const qint64 id = m_movementId;
    FixedAssets fa = service();
    if (how == 0)
        fa.writeOffDaily(id, EditNalog->text().trimmed());
    else if (how == 1)
        fa.writeOffDepreciation(id, EditNalog->text().trimmed());
    else
        fa.writeOffMonthly(id);
    // After this no movement is picked, so another write-off needs a new click in the grid.
    reopenAsset();
}

// ---------------------------------------------------------------- reports

void Tf_osnovni::showLayout(const QString& name, const QString& dataset, std::shared_ptr<report::MemorySource> rows,
                            const QString& opis1)
{
    // The shared report form has to exist before a report is asked for, as its header table and
    // preview are used here.
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.newHeaderRow();
    // The extra title line, such as the period or the date, travels in the header row and has to
    // be posted before the layout is prepared.
    F(reps.Mtemp, "opis1")->setAsString(opis1);
    reps.Mtemp.post();
    report::Report rep = report::Report::fromFile(
        report::Layout::filePath(QStringLiteral("hr_assets/") + name + QStringLiteral(".xml")));
    const data::Session s = m_shell.scope();
    ledger::ReportTitle title;
    title.klient = s.clientName;
    title.godina = s.godina;
    reps.prepare(rep, name, title);
    // The dataset name must be the one the layout file uses for its rows. The rows are moved into
    // the report, and binding comes before rep.prepare(), which needs them.
    rep.bind(dataset, std::move(rows));
    reps.showPreview(rep.prepare(), name);
    // m_workbook is the path of the last exported workbook; a preview replaces that result, so the
    // path is dropped.
    m_workbook.clear();
}

void Tf_osnovni::ButtonKarticaClick()
{
    if (m_kod.isEmpty())
        return;
    // The same code is passed as start and end, so the range covers one asset. The active and
    // inactive tick boxes are not read: the open asset is asked for by its code.
    showLayout(QStringLiteral("frxRQosn_kartica"), QStringLiteral("Qosn_kartica"),
               AssetReports::cardTable(reports().card(m_kod, m_kod, {}, CheckDescription->isChecked())));
}

void Tf_osnovni::ButtonSiteKarticiClick()
{
    progress(QStringLiteral("Картици на основни средства ..."));
    // Uses the layout of the single card over a range of codes, from the empty text up to "zzzz",
    // here with the activity filter and with progress.
    showLayout(QStringLiteral("frxRQosn_kartica"), QStringLiteral("Qosn_kartica"),
               AssetReports::cardTable(reports().card(QString(), QStringLiteral("zzzz"), activity(),
                                                      CheckDescription->isChecked(),
                                                      [this](const QString& t) { progress(t); })));
    StatusBar1->clearMessage();
}

void Tf_osnovni::ButtonKnizenjaClick()
{
    // The dates are checked one after the other, so two invalid dates bring up one message and not
    // two.
    const std::optional<QDate> d1 = dateOf(ME1);
    if (!d1)
        return;
    const std::optional<QDate> d2 = dateOf(ME2);
    if (!d2)
        return;
    const QString dok = ComboDok->currentData().toString();
    const QString period = dateText(*d1) + QStringLiteral(" - ") + dateText(*d2) + QStringLiteral("   ")
                           + ComboDok->currentText();
    // Grouping is tested before Excel: with both ticked the grouped preview is shown and no
    // workbook is made.
    if (CheckPoGrupi->isChecked()) {
        showLayout(QStringLiteral("frxRQosnpogrupi"), QStringLiteral("Qosnpogrupi"),
                   AssetReports::groupPostingsTable(reports().postingsByGroup(dok, *d1, *d2, activity())),
                   period);
        return;
    }
    const std::vector<PostingLine> lines = reports().postings(dok, *d1, *d2, activity(), CheckDescription->isChecked());
    if (CheckExcel->isChecked()) {
        StatusBar1->showMessage(QStringLiteral("Експорт во ексцел фајл"));
        // Takes what follows the first separator as the name of the kind: "AMO - X - Y" gives "X -
        // Y", so a description with a dash in it stays whole.
        const QString kind = ComboDok->currentText().section(QStringLiteral(" - "), 1);
        m_workbook = reports().postingsWorkbook(lines, kind);
        // The path replaces the export message and stays in the status bar, telling the user where
        // the workbook is.
        StatusBar1->showMessage(m_workbook);
        return;
    }
    showLayout(QStringLiteral("frxRQosn_listdok"), QStringLiteral("Qosn_listdok"), AssetReports::postingsTable(lines),
               period);
}

void Tf_osnovni::ButtonPopisClick()
{
    // The count list describes one day, so only the end date is read and ME1 may hold anything.
    const std::optional<QDate> d2 = dateOf(ME2);
    if (!d2)
        return;
    showLayout(QStringLiteral("frxRosnlager"), QStringLiteral("Mos_lista"),
               AssetReports::listTable(
                   reports().inventory(*d2, activity(), CheckSoKol->isChecked(), CheckDescription->isChecked())),
               dateText(*d2));
}

void Tf_osnovni::ButtonKnigovodstvenaClick()
{
    const std::optional<QDate> d2 = dateOf(ME2);
    if (!d2)
        return;
    // The tick boxes are gathered once, and o.byGroups later chooses the layout too, so rows and
    // layout cannot disagree about grouping.
    BookStateOptions o;
    o.activity = activity();
    o.byGroups = CheckPoGrupi->isChecked();
    o.positive = CheckKolPoz->isChecked();
    o.zero = CheckKolNula->isChecked();
    o.quantityCounts = CheckKolVoObzir->isChecked();
    o.description = CheckDescription->isChecked();
    progress(QStringLiteral("Книговодствена состојба ..."));
    const std::vector<ListRow> rows = reports().bookState(*d2, o);
    // The rows are calculated before this choice, so the workbook and the preview hold the same
    // figures.
    if (CheckExcel->isChecked()) {
        StatusBar1->showMessage(QStringLiteral("Експорт во ексцел фајл"));
        m_workbook = reports().bookStateWorkbook(rows);
        StatusBar1->showMessage(m_workbook);
        return;
    }
    StatusBar1->clearMessage();
    // Both layouts take their rows from the same dataset name; grouping changes the layout file
    // and not the binding.
    showLayout(o.byGroups ? QStringLiteral("frxRosknig2") : QStringLiteral("frxRosknig"), QStringLiteral("Mos_lista"),
               AssetReports::listTable(rows), dateText(*d2));
}

void Tf_osnovni::ButtonUrnekClick()
{
    const QString dir = data::templatesDir();
    // An empty result is reported as a missing template, with the full path where it is expected.
    const std::optional<QString> path = reports().urnekWorkbook(dir);
    if (!path) {
        ui::dialogs().message(QStringLiteral("Ne postoi fajl ") + QDir(dir).filePath(QStringLiteral("Urnek_OS.xlsx")));
        return;
    }
    m_workbook = *path;
    StatusBar1->showMessage(m_workbook);
}

// ---------------------------------------------------------------- other controls

void Tf_osnovni::ButtonArhClick()
{
    // The callback is set from outside the form, and calling an empty std::function would throw.
    if (m_kod.isEmpty() || !showDocuments)
        return;
    showDocuments(m_kod, EdName->text());
}

void Tf_osnovni::ButtonUjpClick()
{
    if (!regulationUrl.isEmpty())
        office::Desktop::instance().openUrl(QUrl(regulationUrl));
}

// ---------------------------------------------------------------- depreciation tab

void Tf_osnovni::ButtonAmoSiteClick()
{
    const std::optional<QDate> d = dateOf(EditZaData);
    if (!d)
        return;
    // The run covers the client's assets and not just the open card. Its counts go into the final
    // message: 12 assets and 40 rows replace %1 and %2 in that order.
    const BulkResult r =
        service().depreciateAll(*d, EditNalog->text().trimmed(), [this](const QString& t) { progress(t); });
    StatusBar1->showMessage(QStringLiteral("Амортизација: %1 средства, %2 ставки").arg(r.assets).arg(r.rows));
    // The open card may be one of the assets the run has changed.
    reopenAsset();
}

void Tf_osnovni::ButtonAmoBrisiClick()
{
    const std::optional<QDate> d = dateOf(EditZaData);
    if (!d)
        return;
    // Only the date is passed on; the journal number in EditNalog does not narrow what is removed.
    service().removeDepreciation(*d, [this](const QString& t) { progress(t); });
    StatusBar1->clearMessage();
    reopenAsset();
}

void Tf_osnovni::ButtonRevSiteClick()
{
    const std::optional<QDate> d = dateOf(EditZaData);
    if (!d)
        return;
    // The revaluation returns no counts for a closing message, so the progress text is cleared
    // afterwards.
    service().revalueAll(*d, EditNalog->text().trimmed(), [this](const QString& t) { progress(t); });
    StatusBar1->clearMessage();
    reopenAsset();
}

void Tf_osnovni::ButtonRevBrisiClick()
{
    const std::optional<QDate> d = dateOf(EditZaData);
    if (!d)
        return;
    // Goes by the date alone, like the removal of depreciation.
    service().removeRevaluation(*d, [this](const QString& t) { progress(t); });
    StatusBar1->clearMessage();
    reopenAsset();
}

void Tf_osnovni::ButtonKontirajClick()
{
    const std::optional<QDate> d = dateOf(EditZaData);
    if (!d)
        return;
    // First of two steps: the entries are worked out and kept in m_preview, and
    // ButtonSprovediClick transfers them later. A new preview replaces the previous one.
    m_preview = service().postingPreview(*d, EditNalog->text().trimmed(), EditOpisKnizenje->text());
    // Filled only when empty, so a number the user typed for the transfer survives another
    // preview.
    if (EditNalogPreview->text().trimmed().isEmpty())
        EditNalogPreview->setText(EditNalog->text().trimmed());
    m_schemes.showPreview(m_preview);
}

void Tf_osnovni::ButtonSprovediClick()
{
    const std::optional<QDate> d = dateOf(EditZaData);
    // Without a preview there is nothing to transfer, and the click ends quietly. An invalid date
    // has already been reported by dateOf.
    if (!d || m_preview.empty())
        return;
    const QString nalog = EditNalogPreview->text().trimmed();
    // The entries are those of the last preview, while the date and the journal number are read at
    // the moment of the click.
    service().transfer(m_preview, nalog, *d);
    StatusBar1->showMessage(QStringLiteral("Пренесено во налог ") + nalog);
}

// ---------------------------------------------------------------- tables

void Tf_osnovni::ButtonGrupaSaveClick()
{
    Group g;
    g.grupa = FixedAssets::normalisedCode(TGrupa->text());
    // The code identifies the group, so nothing is saved without one. The other boxes may be
    // empty; an empty rate is saved as zero.
    if (g.grupa.isEmpty())
        return;
    g.grupa_opis = TGrupaOpis->text().trimmed();
    g.stapka = amountOf(TGrupaStapka);
    g.konto_d = TGrupaKontoD->text().trimmed();
    g.konto = TGrupaKonto->text().trimmed();
    g.kontonab = TGrupaKontoNab->text().trimmed();
    service().saveGroup(g);
    // The grids return to the group that was current before the save, not to the one just typed.
    refreshLists();
}

void Tf_osnovni::ButtonMestoSaveClick()
{
    // The code is normalised as in ButtonMvSaveClick, so a place typed in a movement is written in
    // the same form as the one saved here.
    const QString mesto = FixedAssets::normalisedCode(TMesto->text());
    if (mesto.isEmpty())
        return;
    service().savePlace(mesto, TMestoIme->text().trimmed());
    refreshLists();
}

} // namespace kovra::hr_assets
