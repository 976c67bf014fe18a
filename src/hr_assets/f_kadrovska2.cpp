/*
 * Shows and edits one employee at a time from the payroll module's shared Qpl_rab, whose current
 * row drives the window. Searches, list clicks and the navigator move that row; afterEmployeeMove
 * then renews the heading and the notes, while Prikazi_slika and Promeni_MPIN renew the photo and
 * the pay history once the window is active. The month picked through chooseModel or pickMonth
 * sits in EditMonth and EditVrska, which the history and the monthly lists read. Edits are written
 * with saveEmployee on a tab change, on closing and after the button actions. otvori must run
 * first, as it opens Qpl_rab and the month list.
 */
#include "hr_assets/f_kadrovska2.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/reports/reps.h"
#include "office/filenames.h"
#include "payroll/dm2_payroll.h"
#include "payroll/personalnumber.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>

namespace kovra::hr_assets {

Tf_kadrovska2* f_kadrovska2 = nullptr;

namespace {

using data::F;

// The photos' folder under the client's archive root.
const QString PhotoFolder = QStringLiteral("sliki vraboteni");
// pl_rab.slikicka holds this many characters.
constexpr int PhotoNameWidth = 45;

// One entry of a field page. The pointers refer to string literals, so entries can be copied
// freely; check chooses a 1/0 check box instead of an edit box. The captions are Cyrillic and need
// QString::fromUtf8, while the field names are plain ASCII.
struct FieldBox {
    const char* field;
    const char* caption;
    bool check = false;
};

// The order here is the order on screen, filled row by row in threes by fieldPage, so inserting an
// entry shifts the ones after it. Each name has to be a column of Qpl_rab, because the boxes bind
// to it by name.
const std::vector<FieldBox>& personalFields()
{
    static const std::vector<FieldBox> fields{
        {"mbroj", "Матичен број"}, {"adresa", "Адреса"}, {"mesto", "Место"}, {"opstina", "Општина"},
        {"broj_lk", "Број на л.к."}, {"izdadena_lk", "Издадена од"}, {"imetatko", "Име на татко"},
        {"prezimerg", "Презиме при раѓање"}, {"mestorg", "Место на раѓање"}, {"datarg", "Дата на раѓање"},
        {"tel1", "Телефон 1"}, {"tel2", "Телефон 2"}, {"tel3", "Телефон 3"}, {"email", "e-mail"},
        {"transakciona", "Трансакциона"}, {"nacionalnost", "Националност"}, {"pol", "Пол"},
        {"krvna_grupa", "Крвна група"}, {"krvodaritel", "Крводарител"}, {"verska", "Вероисповед"},
        {"opis2", "Опис"}, {"drzavjanstvo", "Државјанство"}, {"stepensp", "Степен на стручна подготовка"},
        {"zanimanje", "Занимање"}, {"nasoka", "Насока"}, {"stranski_jazici", "Странски јазици"},
        {"clenovi_osig", "Осигурени членови"}, {"stanbena_sostojba", "Станбена состојба"},
        {"clenovi_sem", "Членови на семејство"}, {"bracna_sos", "Брачна состојба"}, {"skolo_primen", "Референца"},
        {"st_obraz", "Степен 1-9"}, {"slikicka", "Слика"}};
    return fields;
}

// Same layout rule as personalFields. Entries with a trailing true hold 1 or 0 in the record and
// become check boxes; a field with free text or a date must leave it out.
const std::vector<FieldBox>& workFields()
{
    static const std::vector<FieldBox> fields{
        {"edin", "Работна единица"}, {"aktiven", "Активен вработен", true}, {"rabotno_mesto", "Работно место"},
        {"datumvofirma", "Дата на вработување"}, {"datapoc", "Референтна дата за стаж (од ПИО)"},
        {"godini", "Стаж до референтна дата: години"}, {"meseci", "месеци"},
        {"benstaz", "Бенефициран стаж (0,1-5)"}, {"podogovor", "Договор број"},
        {"bod", "Нето бодови - основна плата за 40 часа"}, {"bodb", "Бруто бодови - основна плата за 40 часа"},
        {"pola", "Скратено работно време со часови во недела", true}, {"casned", "Часови во недела"},
        {"invalid", "Инвалидитет", true}, {"sopstvenik", "Сопственик во ТП", true},
        {"pez", "Подрачна един. здравство"}, {"sif_osl", "Шифра ослободување"},
        {"st_opredeleno", "На определено време до дата", true}, {"opdata2", "Крај на определено време"},
        {"rabvreme", "Работно време"}, {"st_sezonski", "Сезонски работник", true},
        {"st_agencija", "Практикант", true}, {"st_drzaven", "Државен службеник", true},
        {"dopolnitelno", "Дополнителна работа 123", true}, {"penzioner", "Пензионер", true},
        {"izjasnuvanje", "Забелешка за престанок"}, {"dataprest", "Датум на престанок"},
        {"data_prvo", "Датум на прво вработување"}};
    return fields;
}

// Three caption-box pairs a row.
QWidget* fieldPage(const std::vector<FieldBox>& fields, data::DataSource* source)
{
    // The page has no parent yet; PageControl1 takes ownership when addTab is called on it.
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    int i = 0;
    for (const FieldBox& f : fields) {
        // Three fields share a row and each takes two grid columns, caption and box. Field 4
        // (counting from 0) gives row 1, column 2, so its caption goes in column 2 and its edit
        // box in column 3.
        const int row = i / 3, col = (i % 3) * 2;
        if (f.check) {
            auto* box = new ui::DBCheckBox(QString::fromUtf8(f.caption), page);
            // The object name is built from the field, for example DBCheck_aktiven or
            // DBEdit_mbroj, so a field listed twice on a page would give two widgets the same
            // name.
            box->setObjectName(QStringLiteral("DBCheck_") + QLatin1String(f.field));
            box->setDataSource(source);
            box->setDataField(QLatin1String(f.field));
            box->setValues(QStringLiteral("1"), QStringLiteral("0"));
            // A check box carries its own caption, so it spans both columns of its slot and keeps
            // the following fields aligned.
            grid->addWidget(box, row, col, 1, 2);
        } else {
            auto* edit = new ui::DBEdit(page);
            edit->setObjectName(QStringLiteral("DBEdit_") + QLatin1String(f.field));
            edit->setDataSource(source);
            edit->setDataField(QLatin1String(f.field));
            grid->addWidget(new QLabel(QString::fromUtf8(f.caption), page), row, col);
            grid->addWidget(edit, row, col + 1);
        }
        ++i;
    }
    // Spare height goes to an unused row below the last field, so the boxes stay packed at the
    // top. With 28 fields the last one is in row 9 and row 10 stretches.
    grid->setRowStretch(i / 3 + 1, 1);
    return page;
}

} // namespace

// Creates the widgets, binds them to the datasets and wires the handlers, but runs no query
// itself; otvori does the loading. The payroll module has to outlive the window, since its data
// sources are bound here and its employee master is read throughout.
Tf_kadrovska2::Tf_kadrovska2(shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll, data::Connection& conn,
                             QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_payroll(payroll), m_conn(conn)
{
    setObjectName(QStringLiteral("f_kadrovska2"));
    setCaption(QStringLiteral("Кадровска евиденција 2"));

    LabelHeading = create<QLabel>("LabelHeading", QStringLiteral("    КАДРОВСКА ЕВИДЕНЦИЈА"));
    LabelHeading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13pt; color: #1f3a60"));
    EditBaraj = create<QLineEdit>("EditBaraj");
    EditBaraj->setPlaceholderText(QStringLiteral("Барај"));
    EditBaraj->setMaximumWidth(240);
    connect(EditBaraj, &QLineEdit::returnPressed, this, [this] { ui::guard([this] { baraj(EditBaraj->text()); }); });
    LabelName = create<QLabel>("LabelName");
    LabelName->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11pt"));
    ButtonList = create<QPushButton>("ButtonList", QStringLiteral("?"));
    ButtonList->setMaximumWidth(28);
    ButtonDocuments = create<QPushButton>("ButtonDocuments", QStringLiteral("Документи"));
    ButtonDocuments->setToolTip(QStringLiteral("Поврзани документи со целиот налог"));
    auto* nav = create<ui::DBNavigator>("DBNavigator1");
    // The navigator moves Qpl_rab itself, so the two field pages follow it directly through the
    // same data source. It is limited to movement buttons; inserting and deleting are not offered
    // here.
    nav->setDataSource(&payroll.DQpl_rab);
    nav->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                            ui::DBNavigator::Last});

    DBGridBaraj = create<ui::DBGrid>("DBGridBaraj");
    DBGridBaraj->setDataSource(&payroll.DQbaraj);
    DBGridBaraj->setReadOnly(true);
    DBGridBaraj->addColumns({{"sifra", "Шифра", 60}, {"ime", "Име", 110}, {"prezime", "Презиме", 130},
                             {"mbroj", "Матичен број", 110}, {"transakciona", "Трансакциона", 130},
                             {"edin", "Единица", 60}});
    // The hits come from Qbaraj, a separate dataset, so a click has to be carried over to Qpl_rab
    // by pickSearchResult. A click on a column title just closes the list.
    DBGridBaraj->onCellClick = [this](int) { ui::guard([this] { pickSearchResult(); }); };
    DBGridBaraj->onTitleClick = [this](int) { DBGridBaraj->hide(); };
    DBGridBaraj->hide();

    DBGridRab = create<ui::DBGrid>("DBGridRab");
    DBGridRab->setDataSource(&payroll.DQpl_rab);
    DBGridRab->setReadOnly(true);
    DBGridRab->addColumns({{"sifra", "Шифра", 60}, {"ime", "Име", 110}, {"prezime", "Презиме", 130},
                           {"mbroj", "Матичен број", 110}, {"edin", "Единица", 60},
                           {"rabotno_mesto", "Работно место", 150}, {"aktiven", "акт", 35}});
    // This grid shows Qpl_rab directly, so no locate is needed after a click, unlike in the search
    // results; closing the list and renewing the heading and notes is enough.
    DBGridRab->onCellClick = [this](int) {
        DBGridRab->hide();
        afterEmployeeMove();
    };
    DBGridRab->onTitleClick = [this](int) { DBGridRab->hide(); };
    DBGridRab->hide();
    ui::onClick(ButtonList, [this] { DBGridRab->setVisible(!DBGridRab->isVisible()); });

    Image1 = create<QLabel>("Image1");
    Image1->setFixedSize(105, 150);
    Image1->setScaledContents(false);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::Box);
    ButtonPhoto = create<QPushButton>("ButtonPhoto", QStringLiteral("Фајл за слика"));
    ButtonPhoto->setToolTip(
        QStringLiteral("Избор на слика 3.5x5 од фолдер за слики, фолдерот се дефинира во кадровско 1"));
    ButtonClearDatapoc = create<QPushButton>("ButtonClearDatapoc", QStringLiteral("X"));
    ButtonBirthDates = create<QPushButton>("ButtonBirthDates", QStringLiteral("Дата раѓање"));
    ButtonBirthDates->setToolTip(QStringLiteral("Ги рекалкулира датите од матичните броеви"));
    ButtonEmptyForm = create<QPushButton>("ButtonEmptyForm", QStringLiteral("Печати празен образец"));
    ButtonFilledForm = create<QPushButton>("ButtonFilledForm", QStringLiteral("Печати пополнет образец"));
    ui::onClick(ButtonPhoto, [this] { ui::guard([this] { choosePhoto(); }); });
    ui::onClick(ButtonClearDatapoc, [this] { ui::guard([this] { clearDatapoc(); }); });
    ui::onClick(ButtonBirthDates, [this] {
        ui::guard([this] { StatusBar1->showMessage(QStringLiteral("Пресметани датуми: %1").arg(birthDates())); });
    });
    ui::onClick(ButtonEmptyForm, [this] { ui::guard([this] { printRecord(false); }); });
    ui::onClick(ButtonFilledForm, [this] { ui::guard([this] { printRecord(true); }); });

    PageControl1 = create<QTabWidget>("PageControl1");
    StatusBar1 = create<QStatusBar>("StatusBar1");

    // "Лични податоци", "Работни податоци"
    auto* personal = fieldPage(personalFields(), &payroll.DQpl_rab);
    auto* work = fieldPage(workFields(), &payroll.DQpl_rab);
    PageControl1->addTab(personal, QStringLiteral("Лични податоци"));
    PageControl1->addTab(work, QStringLiteral("Работни податоци"));

    // "Промени - МПИН"
    Qmeseci.setObjectName(QStringLiteral("Qmeseci"));
    Qmeseci.setReadOnly(true);
    Qprosek.setObjectName(QStringLiteral("Qprosek"));
    Qprosek.setReadOnly(true);
    // One row per payroll run of the employee: plata2 holds the employee's figures, plata1 the
    // run, joined on vrska. The lower bound compares godmes alone, while the upper one compares
    // godmes and kroz joined together, matching the text that chooseModel and pickMonth put in
    // EditMonth. cas_drug is selected a second time under an alias so that two grid columns can
    // show it.
    Qprosek.setSql(QStringList{
        QStringLiteral("select b.godmes, b.kroz, b.obvrska, a.st_den, a.cas_r, a.cas_pr, a.cas_ne, a.plataef1,"
                       " a.nad_cas, a.nad_proc, a.cas_drug, a.plata_bod, a.plata_staz, a.dodstaz, a.plata_vkup,"
                       " a.sif_drug, a.cas_drug as cas_drug2, a.osn_drug, a.pocet, a.prest, a.sif_prom, a.vk_odbit,"
                       " a.zaisplata from plata2 a join plata1 b on (b.vrska=a.vrska)"),
        QStringLiteral("where (b.knig=:knig) and (b.client=:client) and (b.aktiven=1) and (b.godmes>=:od)"
                       " and (concat(b.godmes,b.kroz)<=:do) and (a.csifra=:csifra) and (b.vid_pl=:vid_pl)"),
        QStringLiteral("order by b.godmes, b.obvrska, b.kroz")});
    RadioMpin = create<QRadioButton>("RadioMpin", QStringLiteral("МПИН"));
    RadioEpdd = create<QRadioButton>("RadioEpdd", QStringLiteral("ЕПДД"));
    RadioMpin->setChecked(true);
    // Qt makes radio buttons with the same parent exclude one another. The two explicit groups
    // keep the payroll model and the output choice independent; without them, choosing ЕПДД would
    // also clear the print preview choice.
    auto* model = new QButtonGroup(this);
    model->addButton(RadioMpin);
    model->addButton(RadioEpdd);
    EditMonth = create<QLineEdit>("EditMonth");
    EditMonth->setReadOnly(true);
    EditVrska = create<QLineEdit>("EditVrska");
    EditVrska->setReadOnly(true);
    EditMonths = create<QLineEdit>("EditMonths");
    // The starting length of the history; Promeni_MPIN falls back to the same 12 when the text is
    // not a whole number.
    EditMonths->setText(QStringLiteral("12"));
    EditMonths->setMaximumWidth(50);
    ButtonMonths = create<QPushButton>("ButtonMonths", QStringLiteral("?"));
    ButtonMonths->setMaximumWidth(28);
    DBGridMonths = create<ui::DBGrid>("DBGridMonths");
    DBGridMonths->setDataSource(&DQmeseci);
    DBGridMonths->setReadOnly(true);
    DBGridMonths->addColumns({{"godmes", "год-мес", 70}, {"kroz", "кроз", 40}, {"obvrska", "обврска", 60},
                              {"vrska", "врска", 120}});
    DBGridMonths->onCellClick = [this](int) { ui::guard([this] { pickMonth(); }); };
    DBGridMonths->hide();
    // The months are read again before the list drops down, so runs added since chooseModel opened
    // the query can be picked.
    ui::onClick(ButtonMonths, [this] {
        ui::guard([this] {
            Qmeseci.refresh();
            DBGridMonths->show();
            DBGridMonths->raise();
        });
    });
    // A change of model changes the table the months come from, so the month list is rebuilt and
    // its last month picked again.
    for (QRadioButton* r : {RadioMpin, RadioEpdd})
        ui::onClick(r, [this] { ui::guard([this] { chooseModel(); }); });
    // The history is queried again on leaving the box, not on each keystroke.
    ui::onExit(EditMonths, [this] { ui::guard([this] { Promeni_MPIN(); }); });
    DBGridHistory = create<ui::DBGrid>("DBGridHistory");
    DBGridHistory->setDataSource(&DQprosek);
    DBGridHistory->setReadOnly(true);
    DBGridHistory->addColumns({{"godmes", "год-мес", 65}, {"st_den", "ден", 35}, {"cas_r", "час", 45},
                               {"cas_pr", "прек", 45}, {"cas_ne", "непл", 45}, {"plataef1", "Ефективна", 80},
                               {"nad_cas", "час", 40}, {"nad_proc", "%", 40}, {"cas_drug", "Боледув.", 55},
                               {"plata_bod", "Пл. бод", 70}, {"plata_staz", "Стаж", 60}, {"dodstaz", "Додаток", 60},
                               {"plata_vkup", "Бруто плата", 85}, {"sif_drug", "шиф.", 40},
                               {"cas_drug2", "час", 40}, {"osn_drug", "Основица", 75}, {"pocet", "поч", 35},
                               {"prest", "прес", 35}, {"sif_prom", "шиф", 35}, {"vk_odbit", "Одбитоци", 70},
                               {"zaisplata", "За исплата", 85}});
    m_mpinTab = new QWidget;
    {
        auto* v = new QVBoxLayout(m_mpinTab);
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(QStringLiteral("Месеци")));
        h->addWidget(EditMonths);
        h->addStretch();
        v->addLayout(h);
        v->addWidget(DBGridHistory, 1);
    }
    // The order of the addTab calls matters: the documents button tells the tabs apart by index, 0
    // personal, 1 work, 2 МПИН, 3 ЕПДД, 4 notes. Hiding a tab with setTabVisible does not renumber
    // the others.
    PageControl1->addTab(m_mpinTab, QStringLiteral("Промени - МПИН"));
    m_epddTab = new QWidget;
    PageControl1->addTab(m_epddTab, QStringLiteral("Промени - ЕПДД"));

    // "Боледувања и забелешки"
    Qreminder5.setObjectName(QStringLiteral("Qreminder5"));
    Qreminder5.setReadOnly(true);
    // denovi counts from the date passed as denes to the end date: an end on 10 June seen on 7
    // June gives 3, and one on 5 June gives -2. The date comes from the module's clock through
    // reopenNotes, not from the database server.
    Qreminder5.setSql(QStringList{
        QStringLiteral("select idreminder, data_poc, data_kraj, zavrsen, opis, godmes, bolfirproc, fondsifra,"
                       " datediff(data_kraj, :denes) as denovi from reminder"),
        QStringLiteral("where (knig=:knig) and (client=:client) and (csifra=:csifra) order by data_poc")});
    DBGridNotes = create<ui::DBGrid>("DBGridNotes");
    DBGridNotes->setDataSource(&DQreminder5);
    DBGridNotes->setReadOnly(true);
    DBGridNotes->addColumns({{"data_poc", "Активирно", 85}, {"data_kraj", "Крајна дата", 85},
                             {"denovi", "денови", 50}, {"opis", "Опис", 300}, {"bolfirproc", "бол.%", 50},
                             {"fondsifra", "код фонд", 60}, {"zavrsen", "завршен", 55}});
    ButtonNewNote = create<QPushButton>("ButtonNewNote", QStringLiteral("Ново"));
    ui::onClick(ButtonNewNote, [this] { ui::guard([this] { newNote(); }); });
    auto* notes = new QWidget;
    {
        auto* v = new QVBoxLayout(notes);
        auto* h = new QHBoxLayout;
        h->addWidget(ButtonNewNote);
        h->addStretch();
        v->addLayout(h);
        v->addWidget(DBGridNotes, 1);
    }
    PageControl1->addTab(notes, QStringLiteral("Боледувања и забелешки"));
    // Connected after the tabs are added, so building the window does not trigger it. A pending
    // edit is saved before going on, because the field pages share one record; Promeni_MPIN
    // returns at once unless the МПИН tab is now the open one.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        ui::guard([this] {
            if (data::editing(m_payroll.Qpl_rab))
                m_payroll.saveEmployee();
            Promeni_MPIN();
        });
    });

    // Monthly lists
    RadioPreview = create<QRadioButton>("RadioPreview", QStringLiteral("Print preview"));
    RadioInteractive = create<QRadioButton>("RadioInteractive", QStringLiteral("Интерактивно"));
    RadioPreview->setChecked(true);
    auto* output = new QButtonGroup(this);
    output->addButton(RadioPreview);
    output->addButton(RadioInteractive);
    Qkadro2.setObjectName(QStringLiteral("Qkadro2"));
    Qkadro2.setReadOnly(true);
    DBGridList = create<ui::DBGrid>("DBGridList");
    DBGridList->setDataSource(&DQkadro2);
    DBGridList->setReadOnly(true);
    DBGridList->addColumns({{"edin", "Един.", 50}, {"sifra", "Шифра", 55}, {"ime", "Име", 110},
                            {"prezime", "Презиме", 130}, {"rabotno_mesto", "Работно место", 150},
                            {"vozrast", "Возраст", 55}});
    DBGridList->setFixedHeight(220);
    // Qkadro2 is a read-only list, so the click is carried over to Qpl_rab by code. The heading
    // and notes are renewed only when that employee is found there.
    DBGridList->onCellClick = [this](int) {
        if (data::hasRows(Qkadro2) && m_payroll.Qpl_rab.locate(QStringLiteral("sifra"), F(Qkadro2, "sifra")->asInteger()))
            afterEmployeeMove();
    };
    DBGridList->onDblClick = [this] { DBGridList->hide(); };
    DBGridList->onTitleClick = [this](int) { DBGridList->hide(); };
    DBGridList->hide();
    auto* lists = new QHBoxLayout;
    // Builds one button per monthly list from caption and enum pairs, each named after its report
    // layout.
    for (const auto& [caption, list] :
         {std::pair{"На определено време", MonthlyList::FixedTerm}, {"Примени во месецот", MonthlyList::Started},
          {"Одјавени во месецот", MonthlyList::Left}, {"Боледувања", MonthlyList::SickLeave}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QStringLiteral("ButtonList_") + monthlyLayout(list));
        // The init-capture copies the structured binding, which C++17 does not allow to be
        // captured by name, and keeps the value for clicks that come after the loop has ended.
        ui::onClick(b, [this, list = list] { ui::guard([this, list] { monthlyList(list); }); });
        lists->addWidget(b);
    }
    // The payroll model and month the history and the lists read.
    auto* month = new QHBoxLayout;
    month->addWidget(RadioMpin);
    month->addWidget(RadioEpdd);
    month->addWidget(new QLabel(QStringLiteral("Месец")));
    month->addWidget(EditMonth);
    month->addWidget(ButtonMonths);
    month->addWidget(EditVrska);
    month->addStretch();
    lists->addWidget(RadioPreview);
    lists->addWidget(RadioInteractive);
    lists->addStretch();

    // The whole window.
    auto* root = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(LabelHeading);
    head->addWidget(LabelName, 1);
    head->addWidget(ButtonList);
    head->addWidget(nav);
    head->addWidget(new QLabel(QStringLiteral("Барај")));
    head->addWidget(EditBaraj);
    head->addWidget(ButtonDocuments);
    root->addLayout(head);
    root->addWidget(DBGridBaraj);
    root->addWidget(DBGridRab);
    root->addWidget(DBGridList);
    auto* body = new QHBoxLayout;
    body->addWidget(PageControl1, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(Image1);
    for (QPushButton* b : {ButtonPhoto, ButtonClearDatapoc, ButtonBirthDates, ButtonEmptyForm, ButtonFilledForm})
        side->addWidget(b);
    side->addStretch();
    body->addLayout(side);
    root->addLayout(body, 1);
    root->addLayout(month);
    root->addWidget(DBGridMonths);
    root->addLayout(lists);
    root->addWidget(StatusBar1);

    ui::onClick(ButtonDocuments, [this] {
        ui::guard([this] {
            // showDocuments is a callback that may be unset; without it, or with no current
            // employee, the button does nothing.
            if (!showDocuments || currentEmployee() < 1)
                return;
            // The open tab's picture, or the window's.
            const int tab = PageControl1->currentIndex();
            // Three tabs have a picture code of their own; the two pay history tabs, 2 and 3, fall
            // to the general RAB1 with false as the last argument. Moving or inserting a tab means
            // changing these numbers too.
            if (tab == 0)
                showDocuments(QStringLiteral("KAD1"), QStringLiteral("Kadrovska: Licni podatoci"), true);
            else if (tab == 1)
                showDocuments(QStringLiteral("KAD2"), QStringLiteral("Kadrovska: Rabotni podatoci"), true);
            else if (tab == 4)
                showDocuments(QStringLiteral("KAD3"), QStringLiteral("Kadrovska: Boleduvanja"), true);
            else
                showDocuments(QStringLiteral("RAB1"), QStringLiteral("Kadrovska: Vraboteni"), false);
        });
    });

    // The employee master's announcements: the photo and the pay history
    // follow the current employee while this window is the active one.
    QPointer<Tf_kadrovska2> self(this);
    // A bulk pass over the employees (controls disabled) is not followed.
    payroll.employeeShown.subscribe([self, &payroll] {
        // The subscription belongs to the payroll module and can outlive the window, so the
        // handler holds a QPointer, which turns null when the window is destroyed. The photo and
        // history calls return by themselves when the window is inactive; the heading is renewed
        // regardless, and the notes while it is visible.
        if (self && !payroll.Qpl_rab.controlsDisabled()) {
            self->Prikazi_slika();
            self->Promeni_MPIN();
            self->afterEmployeeMove();
        }
    });
    payroll.photoChanged.subscribe([self] {
        if (self)
            self->Prikazi_slika();
    });
    resize(1180, 720);
}

data::Session Tf_kadrovska2::session() const { return m_shell.session(); }

QString Tf_kadrovska2::helpLocation() const { return QStringLiteral("Kadrovska2:"); }

// Returns 0 when there is no current row, so callers test for less than 1 before touching the
// record.
int Tf_kadrovska2::currentEmployee() const
{
    return data::hasRows(m_payroll.Qpl_rab) ? F(m_payroll.Qpl_rab, "sifra")->asInteger() : 0;
}

// Reads the folder from the client's row on each call, so a changed setting takes effect without
// reopening the window. An empty result means no archive folder is set, and callers stop there.
QString Tf_kadrovska2::archiveRoot() const
{
    const data::Session s = session();
    return m_conn.scalar(data::Sql("select folderkadro from clients where (knig=?) and (client=?)", {s.knig, s.client}))
        .toString()
        .trimmed();
}

// Builds root, photo folder and stored name into a path, and returns it only when a file exists
// there. A missing root, employee, name or file all come back as an empty path, which
// Prikazi_slika shows as no photo.
QString Tf_kadrovska2::photoPath() const
{
    const QString root = archiveRoot();
    if (root.isEmpty() || !data::hasRows(m_payroll.Qpl_rab))
        return {};
    const QString name = F(m_payroll.Qpl_rab, "slikicka")->asString().trimmed();
    if (name.isEmpty())
        return {};
    const QString path = office::pathUnder(office::pathUnder(root, PhotoFolder), name);
    return QFileInfo(path).isFile() ? path : QString();
}

// Loads in a fixed order: Qpl_rab first, because the rest reads its current row, then the months,
// then the window itself. afterEmployeeMove comes after show because it skips the notes while the
// window is hidden.
void Tf_kadrovska2::otvori()
{
    m_payroll.rabMozePromeni = true;
    if (m_payroll.Qpl_rab.isActive())
        m_payroll.Qpl_rab.refresh();
    else
        m_payroll.Qpl_rab.open();
    chooseModel();
    PageControl1->setCurrentIndex(0);
    show();
    raise();
    activateWindow();
    afterEmployeeMove();
}

// Catches up on what was skipped while the window was inactive: employeeShown may have moved to
// another employee, and both calls below return early without the active window.
void Tf_kadrovska2::FormActivate()
{
    m_payroll.rabMozePromeni = true;
    Prikazi_slika();
    Promeni_MPIN();
}

// A pending edit is written rather than dropped. Closing Qreminder5 releases the notes; the next
// otvori opens them again through afterEmployeeMove.
void Tf_kadrovska2::FormClose()
{
    if (data::editing(m_payroll.Qpl_rab))
        m_payroll.saveEmployee();
    Qreminder5.close();
}

// The payroll month list of the chosen model, its last month picked.
void Tf_kadrovska2::chooseModel()
{
    // The choice decides two things together: which history tab is visible, and whether the months
    // come from plata1 or platan1. The SQL is set again on each call because the table name cannot
    // be a bound parameter.
    const bool mpin = RadioMpin->isChecked();
    PageControl1->setTabVisible(PageControl1->indexOf(m_mpinTab), mpin);
    PageControl1->setTabVisible(PageControl1->indexOf(m_epddTab), !mpin);
    const data::Session s = session();
    Qmeseci.close();
    Qmeseci.setSql(QStringList{
        QStringLiteral("select godmes, kroz, obvrska, vrska, godina, mes, vid_pl from ")
            + (mpin ? QStringLiteral("plata1") : QStringLiteral("platan1")),
        QStringLiteral("where (knig=:knig) and (client=:client) and (godina between :g1 and :g2)"
                       " order by godmes, obvrska, kroz")});
    // Loads the runs of the session's year and the one before it; for 2024 that is 2023 and 2024.
    // The ascending order is what makes last() below land on the newest run.
    data::reopen(Qmeseci, {{"knig", s.knig}, {"client", s.client}, {"g1", s.godina - 1}, {"g2", s.godina}});
    if (data::hasRows(Qmeseci)) {
        Qmeseci.last();
        EditMonth->setText(F(Qmeseci, "godmes")->asString() + F(Qmeseci, "kroz")->asString());
        EditVrska->setText(F(Qmeseci, "vrska")->asString());
    }
    Promeni_MPIN();
}

// The boxes, not the cursor of Qmeseci, hold the chosen month: vrska identifies the run, and the
// joined godmes and kroz form the upper bound of the history. Both must be set before Promeni_MPIN
// reads them.
void Tf_kadrovska2::pickMonth()
{
    DBGridMonths->hide();
    if (!data::hasRows(Qmeseci))
        return;
    EditMonth->setText(F(Qmeseci, "godmes")->asString() + F(Qmeseci, "kroz")->asString());
    EditVrska->setText(F(Qmeseci, "vrska")->asString());
    Promeni_MPIN();
}

// Reloads the pay history of the current employee up to the chosen month. It is called freely from
// many events and filters for itself: nothing is queried unless the window is active, the МПИН tab
// is open and there is an employee.
void Tf_kadrovska2::Promeni_MPIN()
{
    if (!isActiveWindow() || PageControl1->currentWidget() != m_mpinTab || currentEmployee() < 1)
        return;
    // The locate is more than a test: it puts Qmeseci on the chosen run, from which godmes and
    // vid_pl are read below. If the run is not in the list, the previous history stays on screen.
    if (EditVrska->text().isEmpty() || !Qmeseci.isActive()
        || !Qmeseci.locate(QStringLiteral("vrska"), EditVrska->text()))
        return;
    bool ok = false;
    const int n = EditMonths->text().trimmed().toInt(&ok);
    const data::Session s = session();
    // The month count goes to historyFrom to give the lower bound: "6" passes 6, while an empty
    // box or "6a" passes 12. vid_pl limits the history to runs of the same kind as the chosen one.
    data::reopen(Qprosek, {{"knig", s.knig},
                           {"client", s.client},
                           {"od", historyFrom(F(Qmeseci, "godmes")->asString(), ok ? n : 12)},
                           {"do", EditMonth->text()},
                           {"csifra", F(m_payroll.Qpl_rab, "csifra")->asString()},
                           {"vid_pl", F(Qmeseci, "vid_pl")->value()}});
}

// An unreadable image is treated like a missing one: the old picture is cleared and the frame
// hidden, so one employee's photo does not stay beside another's name.
void Tf_kadrovska2::Prikazi_slika()
{
    if (!isActiveWindow())
        return;
    const QString path = photoPath();
    QPixmap pix;
    if (path.isEmpty() || !pix.load(path)) {
        Image1->clear();
        Image1->setVisible(false);
        return;
    }
    // Fits the picture into the 105 by 150 frame without distortion: 300 by 400 becomes 105 by
    // 140, the width being the tighter limit.
    Image1->setPixmap(pix.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image1->setVisible(true);
}

// Stores the photo as a name relative to the photo folder, not as a full path, so photoPath can
// find it again from the client's current root. The record is put into edit mode only after the
// file has passed the checks, so a cancelled or refused choice leaves it untouched.
void Tf_kadrovska2::choosePhoto()
{
    const QString root = archiveRoot();
    if (root.isEmpty() || currentEmployee() < 1)
        return;
    const QString folder = office::pathUnder(root, PhotoFolder);
    // Must come before canonicalPath below, which returns an empty string for a folder that does
    // not exist.
    QDir().mkpath(folder);
    const QString current = F(m_payroll.Qpl_rab, "slikicka")->asString().trimmed();
    const QString chosen = ui::dialogs().openFile(
        QStringLiteral("Фајл за слика"), office::pathUnder(folder, current.isEmpty() ? QStringLiteral("*.jpg") : current),
        QStringLiteral("Слики (*.jpg *.jpeg *.png *.bmp)"));
    if (chosen.isEmpty())
        return;
    // Only a picture inside the photo folder: another file leaves the photo
    // as it was.
    const QString base = QDir(folder).canonicalPath();
    // Canonical paths resolve links and ".." before the comparison, so the test is about where the
    // file really is. The added slash stops a neighbour such as "sliki vraboteni2" from matching
    // as a prefix.
    const QString file = QFileInfo(chosen).canonicalFilePath();
    if (file.isEmpty() || !file.startsWith(base + u'/') || QImage(file).isNull()) {
        ui::dialogs().message(QStringLiteral("Избраниот фајл не е слика од фолдерот ") + folder);
        return;
    }
    // Skips the folder and its slash. A picture in a subfolder keeps that part, so "2024/ana.jpg"
    // is stored as such and counts in full against the width.
    const QString name = file.mid(base.size() + 1);
    // A name of 45 characters is accepted and one of 46 refused; a shortened name would no longer
    // lead to the file.
    if (name.size() > PhotoNameWidth) {
        ui::dialogs().message(QStringLiteral("Името на сликата е подолго од %1 знаци: ").arg(PhotoNameWidth) + name);
        return;
    }
    if (!data::startEdit(m_payroll.Qpl_rab))
        return;
    F(m_payroll.Qpl_rab, "slikicka")->setAsString(name);
    m_payroll.saveEmployee();
    Prikazi_slika();
}

// Empties the field rather than writing a substitute date, and saves at once. If the record cannot
// be put into edit mode, nothing happens.
void Tf_kadrovska2::clearDatapoc()
{
    if (currentEmployee() < 1 || !data::startEdit(m_payroll.Qpl_rab))
        return;
    F(m_payroll.Qpl_rab, "datapoc")->clear();
    m_payroll.saveEmployee();
}

// Walks the whole of Qpl_rab, fills in missing birth dates from the personal number, saving row by
// row, and returns how many were set. Dates already present are kept, so a second run changes only
// what is still missing.
int Tf_kadrovska2::birthDates()
{
    data::Query& r = m_payroll.Qpl_rab;
    if (!r.isActive())
        return 0;
    const int sifra = currentEmployee();
    int set = 0;
    r.disableControls();
    // Runs on leaving by any path, exceptions included, so the controls cannot stay disabled. The
    // original employee is located before they are enabled, because the employeeShown handler
    // ignores moves made while they are off.
    const auto restore = qScopeGuard([&] {
        if (sifra > 0)
            r.locate(QStringLiteral("sifra"), sifra);
        r.enableControls();
    });
    for (r.first(); !r.eof(); r.next()) {
        const QDate datarg = F(r, "datarg")->asDate();
        const QString mbroj = F(r, "mbroj")->asString().trimmed();
        // A date before 1900 counts as missing: 1899-12-30 is computed again, 1900-01-01 is kept.
        // A row without a personal number has nothing to compute from and is passed over.
        if ((datarg.isValid() && datarg >= QDate(1900, 1, 1)) || mbroj.isEmpty())
            continue;
        const QDate born = payroll::birthDate(mbroj);
        if (!born.isValid() || !data::startEdit(r))
            continue;
        F(r, "datarg")->setAsDate(born);
        m_payroll.saveEmployee();
        ++set;
    }
    return set;
}

// Binds csifra, the clock's date and the session anew, since Qreminder5 does not follow Qpl_rab by
// itself. It has to be called after a move to another employee and after a new note.
void Tf_kadrovska2::reopenNotes()
{
    const data::Session s = session();
    data::reopen(Qreminder5, {{"knig", s.knig},
                              {"client", s.client},
                              {"csifra", data::hasRows(m_payroll.Qpl_rab) ? F(m_payroll.Qpl_rab, "csifra")->asString()
                                                                          : QString()},
                              {"denes", m_shell.clock().date()}});
}

// Writes through the payroll module's Qreminder, because Qreminder5 is read-only, and then reopens
// the latter so the new row shows. The text is preset to sick leave. An append that was aborted
// ends here, before any field is set.
void Tf_kadrovska2::newNote()
{
    data::Query& q = m_payroll.Qreminder;
    if (currentEmployee() < 1)
        return;
    if (!q.isActive())
        q.open();
    q.append();
    if (q.lastOperationAborted())
        return;
    F(q, "sifra")->setAsInteger(currentEmployee());
    F(q, "opis")->setAsString(QStringLiteral("Боледување"));
    q.post();
    reopenNotes();
}

// Call it after moving Qpl_rab; with no rows the heading is emptied. The two names go into one arg
// call so that a percent sign in the first name cannot be taken for the place of the surname.
void Tf_kadrovska2::afterEmployeeMove()
{
    const data::Dataset& r = m_payroll.Qpl_rab;
    LabelName->setText(data::hasRows(r) ? QStringLiteral("%1  %2 %3")
                                              .arg(F(r, "sifra")->asInteger())
                                              .arg(F(r, "ime")->asString(), F(r, "prezime")->asString())
                                        : QString());
    if (isVisible())
        reopenNotes();
}

// Any digit in the text makes it a number search, and the other characters are dropped: "12-3"
// looks for 123. Text without digits is a name search, which opens the hit directly when there is
// just one.
void Tf_kadrovska2::baraj(const QString& text)
{
    const QString t = core::mb_en2(text).trimmed();
    if (t.isEmpty())
        return;
    QString digits;
    for (QChar c : t)
        if (c.isDigit())
            digits += c;
    DBGridBaraj->hide();
    if (digits.isEmpty()) {
        m_payroll.barajime(text.trimmed(), 1);
        const int hits = m_payroll.Qbaraj.isActive() ? m_payroll.Qbaraj.recordCount() : 0;
        if (hits == 0) {
            ui::dialogs().message(QStringLiteral("Нема избор ! "));
        } else if (hits == 1) {
            pickSearchResult();
        } else {
            // Height for the rows plus the title, up to a limit: 3 hits give 77 pixels, 26 give
            // 491, and from 27 on it stays at 501.
            DBGridBaraj->setFixedHeight(std::min(18 * hits + 23, 501));
            DBGridBaraj->show();
            DBGridBaraj->raise();
        }
        return;
    }
    // The employee code is tried first, then the personal number, then the account, and the first
    // match wins. The code is tried for up to 9 digits, since a 10-digit number may exceed the int
    // that toInt returns.
    data::Query& r = m_payroll.Qpl_rab;
    const bool found = r.isActive()
        && ((digits.size() <= 9 && r.locate(QStringLiteral("sifra"), digits.toInt()))
            || r.locate(QStringLiteral("mbroj"), digits) || r.locate(QStringLiteral("transakciona"), digits));
    if (!found)
        ui::dialogs().message(QStringLiteral("Нема избор по шифра, матичен број или трансакциска ! "));
    afterEmployeeMove();
}

// The search result and the employee master are separate datasets joined by sifra; the move in
// Qpl_rab is what makes the hit the current employee for the rest of the window.
void Tf_kadrovska2::pickSearchResult()
{
    DBGridBaraj->hide();
    if (!data::hasRows(m_payroll.Qbaraj))
        return;
    if (m_payroll.Qpl_rab.isActive())
        m_payroll.Qpl_rab.locate(QStringLiteral("sifra"), F(m_payroll.Qbaraj, "sifra")->asInteger());
    afterEmployeeMove();
}

// Both buttons end here and use the same report layout; filled is handed on to
// preparePersonalRecord. The photo path may be empty, so a missing photo does not stop the
// printing.
void Tf_kadrovska2::printRecord(bool filled)
{
    if (currentEmployee() < 1)
        return;
    ledger::f_reps->showPreview(preparePersonalRecord(m_conn, *ledger::f_reps, session(),
                                                      currentEmployee(), filled, photoPath()),
                                QStringLiteral("frxRformular1"));
}

// Needs a payroll run in EditVrska and otherwise just asks for one in the status bar. The print
// preview and the interactive list pass on the same run, list kind and date; the first ends in a
// report, the second in a grid whose rows lead to the employee.
void Tf_kadrovska2::monthlyList(MonthlyList list)
{
    const QString vrska = EditVrska->text().trimmed();
    if (vrska.isEmpty()) {
        StatusBar1->showMessage(QStringLiteral("Изберете месец на плата"));
        return;
    }
    const QDate today = m_shell.clock().date();
    if (RadioPreview->isChecked()) {
        ledger::f_reps->showPreview(
            prepareMonthlyList(m_conn, *ledger::f_reps, session(), vrska, list, today),
            monthlyLayout(list));
        return;
    }
    // Column 1 of the result is taken as the employee code. The codes are joined into one text
    // such as "3,17,42", which lets find_in_set use a list of any length through a single
    // parameter; with no codes it matches nothing and the grid is empty.
    auto rows = monthlyRows(m_conn, session(), vrska, list, today);
    QList<int> codes;
    for (int i = 0; i < rows->rowCount(); ++i)
        codes << rows->value(i, 1).toInt();
    const data::Session s = session();
    QStringList ids;
    for (int c : codes)
        ids << QString::number(c);
    Qkadro2.close();
    // The age counts completed years on the given date: born on 15 June 1990, a person is 33 on 14
    // June 2024 and 34 a day later.
    Qkadro2.setSql(QStringList{
        QStringLiteral("select r.edin, r.sifra, r.ime, r.prezime, r.rabotno_mesto,"
                       " timestampdiff(year, r.datarg, :denes) as vozrast from pl_rab r"),
        QStringLiteral("where (r.knig=:knig) and (r.client=:client) and find_in_set(r.sifra, :codes)"),
        QStringLiteral("order by r.edin, r.sifra")});
    data::reopen(Qkadro2, {{"knig", s.knig}, {"client", s.client}, {"codes", ids.join(u',')}, {"denes", today}});
    DBGridList->show();
    DBGridList->raise();
    // Makes the first listed employee current straight away, so the window and the top row of the
    // list agree before the first click.
    if (data::hasRows(Qkadro2) && m_payroll.Qpl_rab.locate(QStringLiteral("sifra"), F(Qkadro2, "sifra")->asInteger()))
        afterEmployeeMove();
}

} // namespace kovra::hr_assets
