/*
 * Builds and runs the HR window: one employee's data and documents, the overview of employees, the
 * import of scanned files, the settings, the printed forms and the activities. The payroll
 * module's Qpl_rab is the shared cursor: searches and grid clicks move it, and its afterScroll
 * hook makes the other lists follow. The handlers read their boxes, check dates and rights, pass
 * the connection and session to the document and leave functions, and then reopen the queries so
 * that the grids show the result. The constructor builds and wires the controls; otvori() opens
 * the queries, fills the boxes and shows the window.
 */
#include "hr_assets/f_kadrovska.h"

#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "hr_assets/dm2_hr.h"
#include "hr_assets/leavelist.h"
#include "ledger/reports/reps.h"
#include "office/desktop.h"
#include "office/workbook.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>

namespace kovra::hr_assets {

// Neither the constructor nor the destructor touches this pointer, so creating or destroying a
// window does not change it by itself.
Tf_kadrovska* f_kadrovska = nullptr;

using data::F;

namespace {

// Dashes are also what dateOf() and the annex boxes turn dots into before parsing, so a new
// separator here has to be matched there.
const QString DateFormat = QStringLiteral("dd-MM-yyyy");
// Background of a document row whose validity has run out; drawExpired() applies it in the three
// document grids.
const QColor SkyBlue(0xa6, 0xca, 0xf0);

// An invalid date gives empty text, so a missing database date leaves its box blank. 5 March 2024
// gives 05-03-2024.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(DateFormat) : QString(); }

// Lets the window repaint in the middle of a long run. User input stays queued until the run is
// over, so a click cannot start a second handler while the first is still working on the same
// queries.
void keepAlive() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The master data's sub-tabs: caption and the employee's fields.
struct MasterTab {
    // UTF-8 bytes, to be read with QString::fromUtf8(); QLatin1String would garble the Cyrillic.
    const char* caption;
    // Field name of Qpl_rab first, its caption second. The names are plain ASCII and go through
    // QLatin1String, also as part of the edit's object name; the captions are UTF-8.
    std::vector<std::pair<const char*, const char*>> fields;
};
// The order here is the order of the sub-tabs. The first entry has to keep mbroj, because
// newEmployee() switches to sub-tab 0 and puts the focus in the edit named DBEdit_mbroj.
const std::vector<MasterTab>& masterTabs()
{
    // Built on the first call and kept for the life of the program. The pointers stay valid
    // because they point at string literals.
    static const std::vector<MasterTab> tabs{
        {"Матични податоци",
         {{"mbroj", "Матичен број"}, {"ime", "Име"}, {"prezime", "Презиме"}, {"imetatko", "Име на татко"},
          {"prezimerg", "Презиме при раѓање"}, {"mestorg", "Место на раѓање"}, {"datarg", "Дата на раѓање"},
          {"nacionalnost", "Националност"}, {"broj_lk", "Број на л.к."}, {"izdadena_lk", "Издадена од"},
          {"adresa", "Адреса"}, {"opstina", "Општина"}, {"mesto", "Место"}, {"tel1", "Телефон 1"},
          {"tel2", "Телефон 2"}, {"tel3", "Телефон 3"}, {"pol", "Пол"}, {"email", "e-mail"}}},
        {"Дополнителни податоци",
         {{"stepensp", "Степен на стручна подготовка"}, {"zanimanje", "Занимање"}, {"nasoka", "Насока"},
          {"bracna_sos", "Брачна состојба"}, {"clenovi_sem", "Членови на семејство"},
          {"clenovi_osig", "Осигурени членови"}, {"krvna_grupa", "Крвна група"},
          {"stanbena_sostojba", "Станбена состојба"}, {"stranski_jazici", "Странски јазици"}}},
        {"Податоци за вработување",
         {{"status_vrab", "Статус"}, {"edin", "Работна единица"}, {"rabotno_mesto", "Работно место"},
          {"skolo_primen", "Школо примен"}, {"datumvofirma", "Дата во фирмата"}, {"data_prvo", "Прво вработување"},
          {"datapoc", "Дата за стаж"}, {"godini", "Години"}, {"meseci", "Месеци"}, {"transakciona", "Трансакциона"},
          {"benstaz", "Бенефициран стаж"}, {"casned", "Часови неделно"}, {"bod", "Бодови"},
          {"podogovor", "По договор"}}},
        {"Статистика", {{"st_obraz", "Образование (1 - Без образование .. 9 - Докторат)"}, {"pol", "Пол"}}},
    };
    return tabs;
}

} // namespace

// One list feeds four places: the select of m_filterList, the columns of DBGridFilter, the check
// in setColumnFilter() and the header row of the export. The position matters, since a clicked
// title is turned back into a field by its column number. The names are put into SQL text as they
// stand, so an entry must be a plain column of pl_rab.
const QStringList& Tf_kadrovska::filterColumns()
{
    static const QStringList columns{
        "sifra", "mbroj", "ime", "prezime", "imetatko", "prezimerg", "mestorg", "datarg", "nacionalnost",
        "broj_lk", "izdadena_lk", "adresa", "mesto", "opstina", "pol", "tel1", "tel2", "tel3", "stepensp",
        "zanimanje", "nasoka", "bracna_sos", "clenovi_sem", "clenovi_osig", "invalid", "krvna_grupa", "krvodaritel",
        "odvoen_zivot", "stanbena_sostojba", "stranski_jazici", "status_vrab", "edin", "rabotno_mesto",
        "skolo_primen", "bod", "datumvofirma", "data_prvo", "datapoc", "godini", "meseci", "benstaz",
        "transakciona", "casned", "zabeleska", "email"};
    return columns;
}

// Creates the controls and connects them without opening a query. The grids are bound to data
// sources of the payroll and HR modules, which have to outlive the window: the handlers keep
// references to both, and the destructor still writes to Qpl_rab. The afterScroll hook is set near
// the end, when the label and grids that it uses exist.
Tf_kadrovska::Tf_kadrovska(shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll, Dm2Hr& hr, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_payroll(payroll), m_hr(hr)
{
    setObjectName(QStringLiteral("f_kadrovska"));
    setCaption(QStringLiteral("Кадровска евиденција"));

    PageControl1 = create<QTabWidget>("PageControl1");
    StatusBar1 = create<QStatusBar>("StatusBar1");
    EditBaraj = create<QLineEdit>("EditBaraj");
    EditBaraj->setPlaceholderText(QStringLiteral("шифра, матичен број, трансакциона или име"));
    EditBaraj->setMaximumWidth(280);
    LabelEmployee = create<QLabel>("LabelEmployee");
    LabelEmployee->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11pt"));
    CheckFilter = create<QCheckBox>("CheckFilter", QStringLiteral("Филтер"));
    ButtonExcel = create<QPushButton>("ButtonExcel", QStringLiteral("Во Excel"));
    auto* nav = create<ui::DBNavigator>("DBNavigator1");
    nav->setDataSource(&payroll.DQpl_rab);
    nav->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                            ui::DBNavigator::Last});

    DBGridBaraj = create<ui::DBGrid>("DBGridBaraj");
    DBGridBaraj->setDataSource(&payroll.DQbaraj);
    DBGridBaraj->setReadOnly(true);
    DBGridBaraj->addColumn(QStringLiteral("sifra"), QStringLiteral("Шифра"), 60);
    DBGridBaraj->addColumn(QStringLiteral("ime"), QStringLiteral("Име"), 120);
    DBGridBaraj->addColumn(QStringLiteral("prezime"), QStringLiteral("Презиме"), 140);
    DBGridBaraj->addColumn(QStringLiteral("mbroj"), QStringLiteral("Матичен број"), 110);
    DBGridBaraj->onCellClick = [this](int) { ui::guard([this] { pickSearchResult(); }); };
    // A click on a column title puts the hit list away without choosing anyone.
    DBGridBaraj->onTitleClick = [this](int) { DBGridBaraj->hide(); };
    DBGridBaraj->hide();

    // The employee list with its column filters.
    m_filterList.setObjectName(QStringLiteral("Qpl_rab4"));
    // Limited to the active employees of one client. The kn_cli parameter has no value yet;
    // reopenFilterList() sets it before opening, so the query should be opened through that method
    // and not directly.
    m_filterList.setSql(QStringList{QStringLiteral("select ") + filterColumns().join(u',') + QStringLiteral(" from pl_rab"),
                                    QStringLiteral("where (kn_cli=:kn_cli) and (aktiven=1)"),
                                    QStringLiteral("order by sifra")});
    m_filterList.setReadOnly(true);
    DBGridFilter = create<ui::DBGrid>("DBGridFilter");
    DBGridFilter->setDataSource(&m_filterSource);
    DBGridFilter->setReadOnly(true);
    for (const QString& c : filterColumns())
        DBGridFilter->addColumn(c, c, 90);
    DBGridFilter->hide();
    ComboFilter = create<QComboBox>("ComboFilter");
    ComboFilter->hide();
    // Offers the distinct values of the clicked column as filter choices. QStringList::value()
    // returns an empty string for a column number outside the list, and the handler then stops
    // before any SQL is built.
    DBGridFilter->onTitleClick = [this](int col) {
        ui::guard([this, col] {
            const QString field = filterColumns().value(col);
            if (field.isEmpty())
                return;
            ComboFilter->clear();
            // The empty entry is the way to drop the filter of one column, as setColumnFilter()
            // takes an empty value to mean remove.
            ComboFilter->addItem(QString());
            // The column comes from the fixed list above, never from typing.
            data::ResultSet rs = m_hr.connection().query(data::Sql(
                QStringLiteral("select distinct %1 from pl_rab where (kn_cli=?) and (aktiven=1) order by %1").arg(field),
                {session().kn_cli()}));
            while (rs.next())
                ComboFilter->addItem(rs.text(0));
            // One combo box serves all the columns, so it carries the name of the field it was
            // last filled for; the textActivated handler reads it back from here.
            ComboFilter->setProperty("field", field);
            ComboFilter->show();
            ComboFilter->showPopup();
        });
    };
    // textActivated fires on the operator's choice and not when the code above clears and refills
    // the box, so filling the list sets no filter.
    connect(ComboFilter, &QComboBox::textActivated, this, [this](const QString& value) {
        ui::guard([this, value] {
            setColumnFilter(ComboFilter->property("field").toString(), value);
            ComboFilter->hide();
        });
    });
    // A double click drops the filters of all columns at once. The dataset stays open and merely
    // stops filtering.
    DBGridFilter->onDblClick = [this] {
        m_filters.clear();
        m_filterList.setFiltered(false);
    };
    DBGridFilter->onCellClick = [this](int) {
        ui::guard([this] {
            if (data::hasRows(m_filterList))
                locateEmployee(F(m_filterList, "sifra")->asInteger());
        });
    };
    // Ticking reloads the list from the database, and reopenFilterList() also forgets the column
    // filters set earlier. Unticking just hides the grid: the dataset stays open with its filters,
    // and exportList() will use them.
    ui::onClick(CheckFilter, [this] {
        ui::guard([this] {
            if (CheckFilter->isChecked())
                reopenFilterList();
            DBGridFilter->setVisible(CheckFilter->isChecked());
        });
    });
    ui::onClick(ButtonExcel, [this] {
        ui::guard([this] {
            const QString path = ui::dialogs().saveFile(QStringLiteral("Во Excel"), QStringLiteral("vraboteni.xlsx"),
                                                        QStringLiteral("Табели (*.xlsx)"));
            // An empty path means that the operator cancelled the dialog.
            if (!path.isEmpty())
                exportList(path);
        });
    });
    // Leaving the box and pressing Enter both run the search, so one text may be searched twice in
    // a row. baraj() therefore has to stay harmless when repeated.
    ui::onExit(EditBaraj, [this] { ui::guard([this] { baraj(EditBaraj->text()); }); });
    connect(EditBaraj, &QLineEdit::returnPressed, this, [this] { ui::guard([this] { baraj(EditBaraj->text()); }); });

    // ---- "1 вработен"
    auto* tab1 = new QWidget;
    PageEmployee = create<QTabWidget>("PageEmployee");
    for (const MasterTab& t : masterTabs()) {
        // Three label-box pairs a row keep the documents in sight.
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        int i = 0;
        for (const auto& [field, caption] : t.fields) {
            auto* edit = new ui::DBEdit(page);
            edit->setObjectName(QStringLiteral("DBEdit_") + QLatin1String(field));
            edit->setDataSource(&payroll.DQpl_rab);
            edit->setDataField(QLatin1String(field));
            // Field number i goes to row i / 3, and each pair takes two grid columns. For i = 4
            // that is row 1, the label in column 2 and the edit in column 3.
            grid->addWidget(new QLabel(QString::fromUtf8(caption), page), i / 3, (i % 3) * 2);
            grid->addWidget(edit, i / 3, (i % 3) * 2 + 1);
            ++i;
        }
        // An empty row below the last one takes the spare height, which keeps the edits together
        // at the top. With 18 fields i ends at 18, the last row in use is 5 and row 7 stretches.
        grid->setRowStretch(i / 3 + 1, 1);
        PageEmployee->addTab(page, QString::fromUtf8(t.caption));
    }
    // Switching the sub-tabs saves what was typed.
    connect(PageEmployee, &QTabWidget::currentChanged, this, [this](int) {
        ui::guard([this] {
            // The signal is connected after the loop that adds the pages, because adding the first
            // page already changes the current index. Without a pending edit a switch of sub-tabs
            // writes nothing.
            if (data::editing(m_payroll.Qpl_rab))
                m_payroll.saveEmployee();
        });
    });

    DBGridKinds = create<ui::DBGrid>("DBGridKinds");
    DBGridKinds->setDataSource(&hr.DQkadrovska1);
    DBGridKinds->setReadOnly(true);
    DBGridKinds->addColumn(QStringLiteral("opis_doks"), QStringLiteral("Вид на документи"), 200);
    DBGridKinds->addColumn(QStringLiteral("kolku"), QStringLiteral("#"), 35);
    DBGridKinds->setFixedWidth(280);
    DBGridDocs = create<ui::DBGrid>("DBGridDocs");
    DBGridDocs->setDataSource(&hr.DQkadrovska3);
    DBGridDocs->setReadOnly(true);
    DBGridDocs->addColumn(QStringLiteral("kod_doks"), QStringLiteral("Архив.група"), 75);
    DBGridDocs->addColumn(QStringLiteral("arhivskibroj"), QStringLiteral("бр."), 40);
    DBGridDocs->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 200);
    DBGridDocs->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80);
    DBGridDocs->addColumn(QStringLiteral("imedok"), QStringLiteral("Име на фајлот"), 260);
    // For one employee the validity is measured against today. The grid in the overview tab shows
    // the same query but measures against the date in EditRef, so a document can be coloured in
    // one tab and plain in the other.
    DBGridDocs->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        drawExpired(m_hr.Qkadrovska3, row, style, QDate::currentDate());
    };
    // The path shown changes on a click in this grid and not when the record moves for another
    // reason, so it can still belong to the document clicked before. LabelPath is created below;
    // the handler reads the member at click time.
    DBGridDocs->onCellClick = [this](int) {
        LabelPath->setText(data::hasRows(m_hr.Qkadrovska3) ? F(m_hr.Qkadrovska3, "folderdok")->asString() : QString());
    };
    DBGridDocs->onDblClick = [this] { ui::guard([this] { openDocument(m_hr.Qkadrovska3, false); }); };
    LabelPath = create<QLabel>("LabelPath");
    LabelPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DBGridChrono = create<ui::DBGrid>("DBGridChrono");
    DBGridChrono->setDataSource(&hr.DQkadrovska4);
    DBGridChrono->setReadOnly(true);
    DBGridChrono->addColumn(QStringLiteral("kod_doks"), QStringLiteral("Арх. група"), 70);
    DBGridChrono->addColumn(QStringLiteral("arhivskibroj"), QStringLiteral("број"), 45);
    DBGridChrono->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80);
    DBGridChrono->addColumn(QStringLiteral("rok"), QStringLiteral("Рок"), 40);
    DBGridChrono->addColumn(QStringLiteral("opis_doks"), QStringLiteral("Вид на документ"), 180);
    DBGridChrono->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 180);
    DBGridChrono->addColumn(QStringLiteral("imedok"), QStringLiteral("Фајл"), 220);
    DBGridChrono->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        drawExpired(m_hr.Qkadrovska4, row, style, QDate::currentDate());
    };
    DBGridChrono->onDblClick = [this] { ui::guard([this] { openDocument(m_hr.Qkadrovska4, false); }); };
    // Wires both document grids alike, each to its own dataset. The dataset pointer is captured by
    // value because the loop variable is gone by the time a key is pressed.
    for (auto [grid, list] : {std::pair{DBGridDocs, &m_hr.Qkadrovska3}, std::pair{DBGridChrono, &m_hr.Qkadrovska4}})
        grid->onKeyDown = [this, list](QKeyEvent* e) {
            // The modifiers must be exactly Ctrl, so Ctrl+Shift+Delete is not taken as a delete.
            // True is returned even when the operator declines the question, since the key has
            // then been dealt with.
            if (e->key() != Qt::Key_Delete || e->modifiers() != Qt::ControlModifier)
                return false;
            ui::guard([this, list] { deleteDocumentRow(*list); });
            return true;
        };
    ButtonNov = create<QPushButton>("ButtonNov", QStringLiteral("нов"));
    ButtonNov->setToolTip(QStringLiteral("Нов вработен"));
    ui::onClick(ButtonNov, [this] { ui::guard([this] { newEmployee(); }); });
    PageEmployee->setCornerWidget(ButtonNov);
    ButtonOpenDoc = create<QPushButton>("ButtonOpenDoc", QStringLiteral("Отвори документ"));
    ButtonFolder = create<QPushButton>("ButtonFolder", QStringLiteral("folder"));
    ButtonRepoint = create<QPushButton>("ButtonRepoint", QStringLiteral("Пребарувај !!!"));
    // These buttons work on the current row of Qkadrovska3, the list by kind beside them, and not
    // on the chronological list, which opens its files by double click.
    ui::onClick(ButtonOpenDoc, [this] { ui::guard([this] { openDocument(m_hr.Qkadrovska3, false); }); });
    ui::onClick(ButtonFolder, [this] { ui::guard([this] { openDocument(m_hr.Qkadrovska3, true); }); });
    ui::onClick(ButtonRepoint, [this] { ui::guard([this] { repoint(); }); });

    PageDocuments = create<QTabWidget>("PageDocuments");
    {
        auto* byKind = new QWidget;
        auto* g = new QGridLayout(byKind);
        g->addWidget(DBGridKinds, 0, 0, 3, 1);
        g->addWidget(DBGridDocs, 0, 1, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Физичка адреса на фајлот")), 1, 1);
        g->addWidget(LabelPath, 1, 2, 1, 2);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(ButtonOpenDoc);
        buttons->addWidget(ButtonFolder);
        buttons->addWidget(ButtonRepoint);
        buttons->addStretch();
        g->addLayout(buttons, 2, 1, 1, 3);
        g->setColumnStretch(2, 1);
        PageDocuments->addTab(byKind, QStringLiteral("По видови на документи"));
        auto* chrono = new QWidget;
        auto* v = new QVBoxLayout(chrono);
        v->addWidget(DBGridChrono);
        PageDocuments->addTab(chrono, QStringLiteral("Хронолошки"));
    }
    {
        auto* v = new QVBoxLayout(tab1);
        v->addWidget(PageEmployee, 2);
        v->addWidget(PageDocuments, 3);
    }
    PageControl1->addTab(tab1, QStringLiteral("1 вработен"));

    // ---- "Сите вработени"
    auto* tab2 = new QWidget;
    EditOd = create<QLineEdit>("EditOd");
    EditDo = create<QLineEdit>("EditDo");
    EditRef = create<QLineEdit>("EditRef");
    ButtonPeriod = create<QPushButton>("ButtonPeriod", QStringLiteral("Период"));
    ButtonOsvezi = create<QPushButton>("ButtonOsvezi", QStringLiteral("Освежи"));
    CheckPoVid = create<QCheckBox>("CheckPoVid", QStringLiteral("Филтер по вид"));
    DBGridMatrix = create<ui::DBGrid>("DBGridMatrix");
    DBGridMatrix->setDataSource(&hr.DMkadro);
    DBGridMatrix->setReadOnly(true);
    DBGridMatrix->addColumn(QStringLiteral("sifra"), QStringLiteral("#"), 40);
    DBGridMatrix->addColumn(QStringLiteral("ime"), QStringLiteral("Име"), 90);
    DBGridMatrix->addColumn(QStringLiteral("prezime"), QStringLiteral("Презиме"), 100);
    DBGridMatrix->addColumn(QStringLiteral("edin"), QStringLiteral("дел."), 35);
    // Field names take three digits and titles two: k = 7 gives the field k007 under the title 07.
    // The kind columns have to follow the four employee columns without a gap, because the draw
    // and click handlers compute the kind from the column number.
    for (int k = 1; k <= kOverviewKinds; ++k)
        DBGridMatrix->addColumn(QStringLiteral("k") + core::nulinapred(k, 3), core::nulinapred(k, 2), 24);
    // Counts above 0 on white, the rest on the columns' grey; 0 blank.
    DBGridMatrix->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        if (col < 4)
            return;
        // Columns 0 to 3 hold the employee, so column 6 reads the field two places after k001,
        // which is k003. This needs the k fields to lie next to each other in Mkadro in the same
        // order as in the grid.
        const int value = m_hr.Mkadro.valueAt(row, F(m_hr.Mkadro, "k001")->index() + col - 4).toInt();
        style.background = value > 0 ? QColor(Qt::white) : QColor(0xe0, 0xe0, 0xe0);
        // Text in the colour of its background makes the zero invisible; the cell itself still
        // holds 0.
        if (value == 0)
            style.foreground = style.background;
    };
    DBGridMatrix->onCellClick = [this](int col) { ui::guard([this, col] { matrixCellClick(col); }); };
    DBGridMatrixKinds = create<ui::DBGrid>("DBGridMatrixKinds");
    DBGridMatrixDocs = create<ui::DBGrid>("DBGridMatrixDocs");
    // Shares its data source with DBGridDocs on the first tab, so the two grids show the same
    // documents and move together.
    DBGridMatrixDocs->setDataSource(&hr.DQkadrovska3);
    DBGridMatrixDocs->setReadOnly(true);
    DBGridMatrixDocs->addColumn(QStringLiteral("kod_doks"), QStringLiteral("Вид"), 70);
    DBGridMatrixDocs->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 200);
    DBGridMatrixDocs->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80);
    DBGridMatrixDocs->addColumn(QStringLiteral("imedok"), QStringLiteral("Фајл"), 220);
    DBGridMatrixDocs->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        // Parsed here without dateOf(), which would open a message box while the grid is being
        // painted. A box that cannot be read counts as today.
        const QDate ref = core::parseDate(EditRef->text().trimmed());
        drawExpired(m_hr.Qkadrovska3, row, style, ref.isValid() ? ref : QDate::currentDate());
    };
    DBGridMatrixDocs->onDblClick = [this] { ui::guard([this] { openDocument(m_hr.Qkadrovska3, false); }); };
    // Sets the period from 1 January of the session's year up to today, with today as the
    // reference date. otvori() clicks this button to get the same starting values. The overview
    // itself is not filled until it is refreshed.
    ui::onClick(ButtonPeriod, [this] {
        EditOd->setText(dateText(QDate(session().godina, 1, 1)));
        EditDo->setText(dateText(QDate::currentDate()));
        EditRef->setText(dateText(QDate::currentDate()));
    });
    ui::onClick(ButtonOsvezi, [this] { ui::guard([this] { refreshOverview(); }); });
    ui::onClick(CheckPoVid, [this] { ui::guard([this] { kindFilter(); }); });
    {
        auto* g = new QGridLayout(tab2);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("Од")));
        top->addWidget(EditOd);
        top->addWidget(new QLabel(QStringLiteral("До")));
        top->addWidget(EditDo);
        top->addWidget(new QLabel(QStringLiteral("Важи на")));
        top->addWidget(EditRef);
        top->addWidget(ButtonPeriod);
        top->addWidget(ButtonOsvezi);
        top->addWidget(CheckPoVid);
        top->addStretch();
        g->addLayout(top, 0, 0, 1, 2);
        g->addWidget(DBGridMatrix, 1, 0, 1, 2);
        g->addWidget(DBGridMatrixKinds, 2, 0);
        g->addWidget(DBGridMatrixDocs, 2, 1);
        g->setRowStretch(1, 3);
        g->setRowStretch(2, 1);
    }
    PageControl1->addTab(tab2, QStringLiteral("Сите вработени"));

    // ---- "Импортирај"
    auto* tab3 = new QWidget;
    ListScan = create<QListWidget>("ListScan");
    ImagePreview = create<QLabel>("ImagePreview");
    // selectScanFile() scales a picture to the size of this label. The fixed size gives it a
    // stable target and keeps a large scan from pushing the layout apart.
    ImagePreview->setFixedSize(260, 300);
    ImagePreview->setScaledContents(false);
    ImagePreview->hide();
    EditSource = create<QLineEdit>("EditSource");
    EditOpis = create<QLineEdit>("EditOpis");
    EditDatum = create<QLineEdit>("EditDatum");
    EditDatum->setMaximumWidth(100);
    EditNameText = create<QLineEdit>("EditNameText");
    DBGridImportKinds = create<ui::DBGrid>("DBGridImportKinds");
    DBGridImportKinds->setReadOnly(true);
    ButtonRefresh = create<QPushButton>("ButtonRefresh", QStringLiteral("Рефреш"));
    ButtonClear = create<QPushButton>("ButtonClear", QStringLiteral("Очисти фолдер"));
    ButtonOpenScan = create<QPushButton>("ButtonOpenScan", QStringLiteral("Отвори фајл"));
    ButtonToday = create<QPushButton>("ButtonToday", QStringLiteral("Дата на документот"));
    ButtonLinkOne = create<QPushButton>("ButtonLinkOne", QStringLiteral("Изврши 1 поврзување "));
    CheckLinkAll = create<QCheckBox>("CheckLinkAll");
    ButtonLinkAll = create<QPushButton>("ButtonLinkAll", QStringLiteral("Поврзи ги сите скенирани документи 1..n pdf"));
    // Works as a catch on the bulk run: the button follows the check box beside it, and linkAll()
    // unticks the box when it is done, so another run has to be enabled again.
    ButtonLinkAll->setEnabled(false);
    ButtonAddEmpty = create<QPushButton>("ButtonAddEmpty", QStringLiteral("Додај без поврзување на фајл"));
    ListLinked = create<QListWidget>("ListLinked");
    // The signal also reports an empty name when the list loses its current item; selectScanFile()
    // then empties the source box and hides the preview.
    connect(ListScan, &QListWidget::currentTextChanged, this, [this](const QString& name) { selectScanFile(name); });
    connect(CheckLinkAll, &QCheckBox::toggled, ButtonLinkAll, &QPushButton::setEnabled);
    ui::onClick(ButtonRefresh, [this] { ui::guard([this] { refreshScanFolder(); }); });
    ui::onClick(ButtonClear, [this] { ui::guard([this] { clearFolder(); }); });
    ui::onClick(ButtonOpenScan, [this] {
        ui::guard([this] {
            // With no name the path would come down to the scan folder itself, so nothing is
            // opened.
            if (!EditSource->text().isEmpty())
                office::Desktop::instance().openFile(QDir(scanFolder()).filePath(EditSource->text()));
        });
    });
    ui::onClick(ButtonToday, [this] { EditDatum->setText(dateText(QDate::currentDate())); });
    ui::onClick(ButtonLinkOne, [this] { ui::guard([this] { linkOne(); }); });
    ui::onClick(ButtonLinkAll, [this] { ui::guard([this] { linkAll(); }); });
    ui::onClick(ButtonAddEmpty, [this] { ui::guard([this] { addEmpty(); }); });
    {
        auto* g = new QGridLayout(tab3);
        auto* left = new QVBoxLayout;
        auto* scanButtons = new QHBoxLayout;
        scanButtons->addWidget(ButtonRefresh);
        scanButtons->addWidget(ButtonClear);
        scanButtons->addWidget(ButtonOpenScan);
        left->addLayout(scanButtons);
        left->addWidget(ListScan, 1);
        left->addWidget(ImagePreview);
        g->addLayout(left, 0, 0, 2, 1);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Вид на докумет"), DBGridImportKinds);
        form->addRow(QStringLiteral("Изворен фајл"), EditSource);
        form->addRow(QStringLiteral("Опис"), EditOpis);
        auto* dateRow = new QHBoxLayout;
        dateRow->addWidget(EditDatum);
        dateRow->addWidget(ButtonToday);
        dateRow->addStretch();
        form->addRow(QStringLiteral("Дата"), dateRow);
        form->addRow(QStringLiteral("Текст во името на фајлот"), EditNameText);
        g->addLayout(form, 0, 1);
        auto* actions = new QVBoxLayout;
        actions->addWidget(ButtonLinkOne);
        auto* allRow = new QHBoxLayout;
        allRow->addWidget(CheckLinkAll);
        allRow->addWidget(ButtonLinkAll, 1);
        actions->addLayout(allRow);
        actions->addWidget(ButtonAddEmpty);
        actions->addWidget(ListLinked, 1);
        g->addLayout(actions, 1, 1);
        g->setColumnStretch(1, 1);
    }
    PageControl1->addTab(tab3, QStringLiteral("Импортирај"));

    // ---- "Поставености"
    auto* tab4 = new QWidget;
    DBGridVid = create<ui::DBGrid>("DBGridVid");
    ButtonTemplates = create<QPushButton>("ButtonTemplates", QStringLiteral("Земи предефинирани"));
    EditScanFolder = create<QLineEdit>("EditScanFolder");
    EditArchiveFolder = create<QLineEdit>("EditArchiveFolder");
    EditArchiveFolder->setReadOnly(true);
    ui::onClick(ButtonTemplates, [this] { ui::guard([this] { copyTemplates(); }); });
    ui::onExit(EditScanFolder, [this] {
        ui::guard([this] {
            // The folder is stored before the list is read again, because refreshScanFolder() asks
            // scanFolder(), which takes the value from the shell's Qcomp and not from this box.
            m_shell.setSessionValue("scanfolder", EditScanFolder->text().trimmed());
            refreshScanFolder();
        });
    });
    {
        auto* v = new QVBoxLayout(tab4);
        v->addWidget(new QLabel(QStringLiteral("Дефинирање на видови на документи")));
        v->addWidget(DBGridVid, 1);
        v->addWidget(ButtonTemplates, 0, Qt::AlignLeft);
        v->addWidget(new QLabel(QStringLiteral("Локален фолдер за превземање на скенирани документи")));
        v->addWidget(EditScanFolder);
        v->addWidget(new QLabel(QStringLiteral("Мрежен фолдер за сместување на архивските документи")));
        v->addWidget(EditArchiveFolder);
    }
    PageControl1->addTab(tab4, QStringLiteral("Поставености"));

    // The HR kinds in three grids: the import's, the overview's and the settings'.
    for (ui::DBGrid* g : {DBGridImportKinds, DBGridMatrixKinds, DBGridVid}) {
        // The three grids look at one query and so at one current row. A kind chosen in any of
        // them is the kind that linking, adding without a file and the overview filter will use.
        // DBGridVid is the one left editable, for defining the kinds.
        g->setDataSource(new data::DataSource(&payroll.Qvid_doks, g));
        g->addColumn(QStringLiteral("kod_doks"), QStringLiteral("Код"), 70);
        g->addColumn(QStringLiteral("opis_doks"), QStringLiteral("Опис на документите"), 220);
    }
    DBGridVid->addColumn(QStringLiteral("ime_doks"), QStringLiteral("Именување на докуметот во фолдерот"), 200);
    DBGridVid->addColumn(QStringLiteral("rok"), QStringLiteral("Рок (години)"), 80);
    DBGridImportKinds->setReadOnly(true);
    DBGridMatrixKinds->setReadOnly(true);
    // Offers the name of the kind as the description, replacing what was typed there. ListLinked
    // starts afresh, so it shows what has been linked since the last click on a kind or the start
    // of a bulk run.
    DBGridImportKinds->onCellClick = [this](int) {
        if (data::hasRows(m_payroll.Qvid_doks))
            EditOpis->setText(F(m_payroll.Qvid_doks, "opis_doks")->asString());
        ListLinked->clear();
    };
    DBGridMatrixKinds->onCellClick = [this](int) {
        ui::guard([this] {
            // Puts the list of kinds in use on the code clicked here and then applies the column
            // filter again, as kindFilter() reads the current row of Qvid_doks, which this click
            // may have changed.
            if (!data::hasRows(m_payroll.Qvid_doks) || !m_hr.Qkadrovska1.isActive())
                return;
            m_hr.Qkadrovska1.locate(QStringLiteral("kod_doks"), F(m_payroll.Qvid_doks, "kod_doks")->asString());
            kindFilter();
        });
    };

    // ---- "Образци" / "Годишен одмор"
    auto* tab5 = new QWidget;
    auto* forms = create<QTabWidget>("PageObrazci");
    auto* leavePage = new QWidget;
    EditPresmetka = create<QLineEdit>("EditPresmetka");
    EditUnit = create<QLineEdit>("EditUnit");
    EditUnit->setText(QStringLiteral("000"));
    EditCodeFrom = create<QLineEdit>("EditCodeFrom");
    EditCodeFrom->setText(QStringLiteral("1"));
    EditCodeTo = create<QLineEdit>("EditCodeTo");
    EditCodeTo->setText(QStringLiteral("100000"));
    RadioOne = create<QRadioButton>("RadioOne", QStringLiteral("1 вработен"));
    RadioUnit = create<QRadioButton>("RadioUnit", QStringLiteral("1 работна единица"));
    RadioAll = create<QRadioButton>("RadioAll", QStringLiteral("Сите"));
    // One employee is the starting choice, so printing, numbering or deleting with the selection
    // untouched concerns the current employee and not the whole firm.
    RadioOne->setChecked(true);
    EditStart = create<QLineEdit>("EditStart");
    EditDays = create<QLineEdit>("EditDays");
    EditDays->setText(QStringLiteral("0"));
    EditEnd = create<QLineEdit>("EditEnd");
    EditBack = create<QLineEdit>("EditBack");
    CheckRemainder = create<QCheckBox>("CheckRemainder", QStringLiteral("Спроведи остаток"));
    CheckSaboti = create<QCheckBox>("CheckSaboti", QStringLiteral("Работни саботи"));
    ui::onClick(CheckSaboti, [this] { ui::guard([this] { saturdaysChanged(); }); });
    ButtonRefreshList = create<QPushButton>("ButtonRefreshList", QStringLiteral("Освежи годишна листа"));
    ButtonCarryOut = create<QPushButton>("ButtonCarryOut", QStringLiteral("Спроведи годишни одмори"));
    ButtonDeleteParts = create<QPushButton>("ButtonDeleteParts", QStringLiteral("Бриши Г.О."));
    ButtonClearList = create<QPushButton>("ButtonClearList", QStringLiteral("Избриши листа"));
    ButtonRecompute = create<QPushButton>("ButtonRecompute", QStringLiteral("*"));
    ButtonPrintList = create<QPushButton>("ButtonPrintList", QStringLiteral("Печати листа"));
    // The criteria are read back through leaveCriteria(), so the list is printed with the saved
    // values and not with text still being typed in the boxes.
    ui::onClick(ButtonPrintList, [this] {
        ui::guard([this] {
            ledger::f_reps->showPreview(
                prepareLeaveList(m_hr.connection(), session(), leaveCriteria(m_hr.connection(), session())),
                QStringLiteral("frxRQpl_odmor1"));
        });
    });
    EditLeaveNumber = create<QLineEdit>("EditLeaveNumber");
    EditLeaveNumber->setMaximumWidth(70);
    ButtonLeaveNext = create<QPushButton>("ButtonLeaveNext", QStringLiteral("?"));
    ButtonPrintDecisions = create<QPushButton>("ButtonPrintDecisions", QStringLiteral("Печати решенија"));
    ButtonNumberLeave = create<QPushButton>("ButtonNumberLeave", QStringLiteral("Спроведи архивски број почнувајки од"));
    ButtonFileLeave = create<QPushButton>("ButtonFileLeave", QStringLiteral("Спроведи во архива 0402-011"));
    // Just proposes a number in the box. Nothing is written to the documents until
    // ButtonNumberLeave is pressed, and the number can be changed before that.
    ui::onClick(ButtonLeaveNext, [this] {
        ui::guard([this] {
            EditLeaveNumber->setText(
                QString::number(proposeArchiveNumber(m_hr.connection(), session(), HrDocument::Leave)));
        });
    });
    ui::onClick(ButtonPrintDecisions, [this] { ui::guard([this] { printDecisions(); }); });
    // Leave decisions are found by the start date in EditStart; the annexes use the same two
    // methods with EditAnnexDate.
    ui::onClick(ButtonNumberLeave,
                [this] { ui::guard([this] { numberDocuments(HrDocument::Leave, EditLeaveNumber, EditStart); }); });
    ui::onClick(ButtonFileLeave, [this] { ui::guard([this] { fileDocuments(HrDocument::Leave, EditStart); }); });
    ButtonCriteria = create<QPushButton>("ButtonCriteria", QStringLiteral("Критериуми"));
    ButtonCriteriaReset = create<QPushButton>("ButtonCriteriaReset", QStringLiteral("*"));
    for (int i = 0; i < 6; ++i) {
        EditKrit[size_t(i)] = create<QLineEdit>(QStringLiteral("EditKrit%1").arg(i + 1).toLatin1().constData());
        EditDn[size_t(i)] = create<QLineEdit>(QStringLiteral("EditDn%1").arg(i + 1).toLatin1().constData());
        // Each of the twelve boxes starts locked, and leaving one of them calls saveCriteria(),
        // which stores the six pairs together.
        for (QLineEdit* box : {EditKrit[size_t(i)], EditDn[size_t(i)]}) {
            box->setMaximumWidth(40);
            box->setReadOnly(true);
            ui::onExit(box, [this] { ui::guard([this] { saveCriteria(); }); });
        }
    }
    ui::onClick(ButtonCriteria, [this] {
        // The first box stands for all twelve. If it is locked they are all unlocked and lose the
        // grey; if it is open they are all locked and turn grey. The boxes must therefore change
        // state together.
        const bool editable = EditKrit[0]->isReadOnly();
        for (int i = 0; i < 6; ++i)
            for (QLineEdit* box : {EditKrit[size_t(i)], EditDn[size_t(i)]}) {
                box->setReadOnly(!editable);
                box->setStyleSheet(editable ? QString() : QStringLiteral("background: #e0e0e0"));
            }
    });
    ui::onClick(ButtonCriteriaReset, [this] {
        ui::guard([this] {
            // Writes a default LeaveCriteria to the database and shows the same values, whether or
            // not the boxes are unlocked.
            saveLeaveCriteria(m_hr.connection(), session(), LeaveCriteria{});
            showCriteria(LeaveCriteria{});
        });
    });
    DBGridLeave = create<ui::DBGrid>("DBGridLeave");
    DBGridLeave->setDataSource(&hr.DQpl_odmor1);
    DBGridLeave->setReadOnly(true);
    // Naming std::tuple in the first entry lets the entries in plain braces after it be read as
    // the same type. The titles go through fromUtf8() because they hold Cyrillic.
    for (const auto& [field, title, width] :
         {std::tuple{"edin", "един", 40}, {"sifra", "Код", 45}, {"ime", "Име", 90}, {"prezime", "Презиме", 110},
          {"den0", "Осн", 35}, {"den1", ">=Г1", 38}, {"den2", ">=Г2", 38}, {"den3", ">=Г3", 38}, {"den4", ">=Г4", 38},
          {"den5", ">=Г5", 38}, {"den6", ">=Г6", 38}, {"slozenost", "слож", 38}, {"uslovi", "усл.", 38},
          {"zdrav", "здрав", 40}, {"vkup_odmor", "вкуп", 40}, {"isk_odmor", "иск.", 40}, {"ost", "ост.", 40}})
        DBGridLeave->addColumn(QLatin1String(field), QString::fromUtf8(title), width);
    // A click on the list changes the current employee for the whole window, not just on this
    // page.
    DBGridLeave->onCellClick = [this](int) {
        ui::guard([this] {
            if (data::hasRows(m_hr.Qpl_odmor1))
                locateEmployee(F(m_hr.Qpl_odmor1, "sifra")->asInteger());
        });
    };
    DBGridParts = create<ui::DBGrid>("DBGridParts");
    DBGridParts->setDataSource(&hr.DQpl_odmor2);
    DBGridParts->setReadOnly(true);
    for (const auto& [field, title, width] :
         {std::tuple{"nobr", "#", 30}, {"data1", "Почнува", 80}, {"denovi", "Денови", 50}, {"data2", "Завршува", 80},
          {"data3", "На работа", 80}, {"zabeleska", "Архивски број", 110}})
        DBGridParts->addColumn(QLatin1String(field), QString::fromUtf8(title), width);
    DBGridParts->onCellClick = [this](int) {
        const data::Dataset& p = m_hr.Qpl_odmor2;
        if (!data::hasRows(p))
            return;
        // Copies the stored part as it is. Setting the text from here does not run startChanged(),
        // so the end date is not computed again and EditPresmetka keeps its date. EditStart is
        // what printing, numbering, filing and deleting use to find the part.
        EditStart->setText(dateText(F(p, "data1")->asDate()));
        EditEnd->setText(dateText(F(p, "data2")->asDate()));
        EditBack->setText(dateText(F(p, "data3")->asDate()));
        EditDays->setText(QString::number(F(p, "denovi")->asInteger()));
    };
    ui::onExit(EditStart, [this] { ui::guard([this] { startChanged(); }); });
    ui::onExit(EditDays, [this] { ui::guard([this] { startChanged(); }); });
    // A typed end date moves just the return to work; the start and the number of days stay as
    // they are, even if they no longer agree with it. Leaving EditStart or EditDays later computes
    // the end anew and replaces the typed one.
    ui::onExit(EditEnd, [this] {
        ui::guard([this] {
            if (const auto end = dateOf(EditEnd))
                EditBack->setText(dateText(AnnualLeave(m_hr.connection(), session()).sledenden(1, *end)));
        });
    });
    ui::onClick(ButtonRefreshList, [this] { ui::guard([this] { refreshLeaveList(); }); });
    ui::onClick(ButtonCarryOut, [this] { ui::guard([this] { carryOut(); }); });
    ui::onClick(ButtonDeleteParts, [this] { ui::guard([this] { deleteParts(); }); });
    ui::onClick(ButtonClearList, [this] {
        ui::guard([this] {
            // The right is tested here because clearList() is given no selection: the radio
            // buttons and the code range do not narrow what it clears.
            if (!wholeDocument()) {
                setStatus(QStringLiteral("Потребна е дозвола за манипулација на цел документ"));
                return;
            }
            AnnualLeave(m_hr.connection(), session()).clearList();
            m_hr.reopenLeave();
        });
    });
    ui::onClick(ButtonRecompute, [this] {
        ui::guard([this] {
            // The totals are recomputed in the database, so the leave queries have to be reopened
            // before the grids show them.
            AnnualLeave(m_hr.connection(), session()).recomputeUsed();
            m_hr.reopenLeave();
        });
    });
    {
        auto* g = new QGridLayout(leavePage);
        auto* sel = new QHBoxLayout;
        sel->addWidget(new QLabel(QStringLiteral("Дата на пресметка")));
        sel->addWidget(EditPresmetka);
        sel->addWidget(RadioOne);
        sel->addWidget(RadioUnit);
        sel->addWidget(EditUnit);
        sel->addWidget(RadioAll);
        sel->addWidget(new QLabel(QStringLiteral("Од шифра")));
        sel->addWidget(EditCodeFrom);
        sel->addWidget(new QLabel(QStringLiteral("до")));
        sel->addWidget(EditCodeTo);
        sel->addStretch();
        g->addLayout(sel, 0, 0, 1, 2);
        auto* dates = new QHBoxLayout;
        for (const auto& [caption, box] : {std::pair{"Почнува", EditStart}, {"Денови", EditDays}, {"Завршува", EditEnd},
                                           {"На работа", EditBack}}) {
            dates->addWidget(new QLabel(QString::fromUtf8(caption)));
            dates->addWidget(box);
        }
        dates->addWidget(CheckRemainder);
        dates->addWidget(CheckSaboti);
        dates->addStretch();
        g->addLayout(dates, 1, 0, 1, 2);
        auto* buttons = new QHBoxLayout;
        for (QPushButton* b :
             {ButtonRefreshList, ButtonCarryOut, ButtonDeleteParts, ButtonClearList, ButtonRecompute, ButtonPrintList})
            buttons->addWidget(b);
        buttons->addStretch();
        g->addLayout(buttons, 2, 0, 1, 2);
        auto* decisions = new QHBoxLayout;
        decisions->addWidget(ButtonPrintDecisions);
        decisions->addWidget(ButtonNumberLeave);
        decisions->addWidget(EditLeaveNumber);
        decisions->addWidget(ButtonLeaveNext);
        decisions->addWidget(ButtonFileLeave);
        decisions->addStretch();
        g->addLayout(decisions, 3, 0, 1, 2);
        auto* criteria = new QHBoxLayout;
        criteria->addWidget(ButtonCriteria);
        for (int i = 0; i < 6; ++i) {
            criteria->addWidget(new QLabel(QStringLiteral(">=Г%1").arg(i + 1)));
            criteria->addWidget(EditKrit[size_t(i)]);
            criteria->addWidget(EditDn[size_t(i)]);
        }
        criteria->addWidget(ButtonCriteriaReset);
        criteria->addStretch();
        g->addLayout(criteria, 4, 0, 1, 2);
        g->addWidget(DBGridLeave, 5, 0);
        g->addWidget(DBGridParts, 5, 1);
        g->setColumnStretch(0, 3);
        g->setColumnStretch(1, 2);
    }
    forms->addTab(leavePage, QStringLiteral("Годишен одмор"));

    // ---- "Образци" / "Вработување"
    auto* employmentPage = new QWidget;
    EditAnnexDate = create<QLineEdit>("EditAnnexDate");
    EditAnnexMonths = create<QLineEdit>("EditAnnexMonths");
    EditAnnexMonths->setText(QStringLiteral("3"));
    EditAnnexFrom = create<QLineEdit>("EditAnnexFrom");
    EditAnnexTo = create<QLineEdit>("EditAnnexTo");
    EditNetPay = create<QLineEdit>("EditNetPay");
    EditNetPay->setText(QStringLiteral("0"));
    MemoHours = create<QPlainTextEdit>("MemoHours");
    // A starting text that can be edited. It goes into the annex made by addAnnex(false) and into
    // the forms printed by printForm().
    MemoHours->setPlainText(kWorkingHours);
    MemoHours->setMaximumHeight(90);
    EditAnnexNumber = create<QLineEdit>("EditAnnexNumber");
    EditAnnexNumber->setMaximumWidth(70);
    ButtonContract = create<QPushButton>("ButtonContract", QStringLiteral("Договор за вработување"));
    ButtonAddAnnex = create<QPushButton>("ButtonAddAnnex", QStringLiteral("Додај анекс"));
    ButtonPayAnnex = create<QPushButton>("ButtonPayAnnex", QStringLiteral("+ Анекс"));
    ButtonNetPay = create<QPushButton>("ButtonNetPay", QStringLiteral("Нето плата"));
    ButtonShifts = create<QPushButton>("ButtonShifts", QStringLiteral("Работно време"));
    ButtonPrintAnnexes = create<QPushButton>("ButtonPrintAnnexes", QStringLiteral("Печати Анекс договор"));
    ButtonAnnexNext = create<QPushButton>("ButtonAnnexNext", QStringLiteral("?"));
    ButtonNumberAnnexes =
        create<QPushButton>("ButtonNumberAnnexes", QStringLiteral("Спроведи архивски број почнувајки од"));
    ButtonFileAnnexes = create<QPushButton>("ButtonFileAnnexes", QStringLiteral("Спроведи во архива 0402-017"));
    DBGridAnnexes = create<ui::DBGrid>("DBGridAnnexes");
    DBGridAnnexes->setDataSource(new data::DataSource(&payroll.Qpl_vrabanex2, DBGridAnnexes));
    DBGridAnnexes->setReadOnly(true);
    DBGridAnnexes->addColumns({{"nobr", "#", 30}, {"denovi", "Месеци", 55}, {"data1", "Од", 85}, {"data2", "До", 85},
                               {"netoplata", "Нето плата", 90, false, "#,##0"}, {"zabeleska", "Архивски број", 110}});
    // The date copied here is what printing, numbering and filing of annexes look up. The date in
    // EditPresmetka stays, since the day-before rule runs on leaving a box and not on setting its
    // text.
    DBGridAnnexes->onCellClick = [this](int) {
        const data::Dataset& a = m_payroll.Qpl_vrabanex2;
        if (data::hasRows(a))
            EditAnnexDate->setText(dateText(F(a, "data1")->asDate()));
    };
    // Leaving the from box or the annex date: the document is dated the day before.
    auto dayBefore = [this](const QDate& d) { EditPresmetka->setText(dateText(d.addDays(-1))); };
    ui::onExit(EditAnnexFrom, [this, dayBefore] {
        // Dots are accepted as separators. An empty or unreadable box is passed over without a
        // message and leaves the other dates alone. From 01.03.2024 the annex date becomes
        // 01-03-2024 and EditPresmetka 29-02-2024.
        const QDate d = core::parseDate(EditAnnexFrom->text().trimmed().replace(u'.', u'-'));
        if (d.isValid()) {
            EditAnnexDate->setText(dateText(d));
            dayBefore(d);
        }
    });
    ui::onExit(EditAnnexDate, [this, dayBefore] {
        const QDate d = core::parseDate(EditAnnexDate->text().trimmed().replace(u'.', u'-'));
        if (d.isValid())
            dayBefore(d);
    });
    ui::onClick(ButtonContract, [this] { ui::guard([this] { printForm(HrForm::Contract); }); });
    ui::onClick(ButtonAddAnnex, [this] { ui::guard([this] { addAnnex(false); }); });
    ui::onClick(ButtonPayAnnex, [this] { ui::guard([this] { addAnnex(true); }); });
    ui::onClick(ButtonNetPay, [this] { ui::guard([this] { fillNetPay(); }); });
    // Replaces the whole text, so changes typed into the box are lost.
    ui::onClick(ButtonShifts, [this] { MemoHours->setPlainText(twoShiftHours()); });
    ui::onClick(ButtonPrintAnnexes, [this] { ui::guard([this] { printAnnexes(); }); });
    ui::onClick(ButtonAnnexNext, [this] {
        ui::guard([this] {
            EditAnnexNumber->setText(
                QString::number(proposeArchiveNumber(m_hr.connection(), session(), HrDocument::Annex)));
        });
    });
    ui::onClick(ButtonNumberAnnexes, [this] {
        ui::guard([this] { numberDocuments(HrDocument::Annex, EditAnnexNumber, EditAnnexDate); });
    });
    ui::onClick(ButtonFileAnnexes, [this] { ui::guard([this] { fileDocuments(HrDocument::Annex, EditAnnexDate); }); });
    {
        auto* g = new QGridLayout(employmentPage);
        auto* master = new QHBoxLayout;
        for (const auto& [field, caption] : {std::pair{"podogovor", "Договор број"}, {"datumvofirma", "Дата на вработување"}}) {
            auto* edit = new ui::DBEdit(employmentPage);
            // These two fields also have an edit among the master data. The different prefix keeps
            // the object names apart, so a lookup of a DBEdit_ name finds the one on the first
            // tab.
            edit->setObjectName(QStringLiteral("DBEditForm_") + QLatin1String(field));
            edit->setDataSource(&payroll.DQpl_rab);
            edit->setDataField(QLatin1String(field));
            master->addWidget(new QLabel(QString::fromUtf8(caption)));
            master->addWidget(edit);
        }
        master->addWidget(ButtonContract);
        master->addStretch();
        g->addLayout(master, 0, 0, 1, 2);
        auto* annex = new QHBoxLayout;
        for (const auto& [caption, box] : {std::pair{"Месеци", EditAnnexMonths}, {"Од", EditAnnexFrom}, {"До", EditAnnexTo}}) {
            annex->addWidget(new QLabel(QString::fromUtf8(caption)));
            annex->addWidget(box);
        }
        annex->addWidget(ButtonAddAnnex);
        annex->addWidget(new QLabel(QStringLiteral("Нето плата")));
        annex->addWidget(EditNetPay);
        annex->addWidget(ButtonNetPay);
        annex->addWidget(ButtonPayAnnex);
        annex->addStretch();
        g->addLayout(annex, 1, 0, 1, 2);
        auto* hours = new QHBoxLayout;
        hours->addWidget(MemoHours, 1);
        hours->addWidget(ButtonShifts);
        g->addLayout(hours, 2, 0, 1, 2);
        auto* print = new QHBoxLayout;
        print->addWidget(new QLabel(QStringLiteral("од")));
        print->addWidget(EditAnnexDate);
        print->addWidget(ButtonPrintAnnexes);
        print->addWidget(ButtonNumberAnnexes);
        print->addWidget(EditAnnexNumber);
        print->addWidget(ButtonAnnexNext);
        print->addWidget(ButtonFileAnnexes);
        print->addStretch();
        g->addLayout(print, 3, 0, 1, 2);
        g->addWidget(DBGridAnnexes, 4, 0, 1, 2);
    }
    forms->addTab(employmentPage, QStringLiteral("Вработување"));

    // ---- "Образци" / "Останати образци"
    auto* otherPage = new QWidget;
    EditCovidFrom = create<QLineEdit>("EditCovidFrom");
    EditCovidTo = create<QLineEdit>("EditCovidTo");
    EditPercent = create<QLineEdit>("EditPercent");
    EditPercent->setText(QStringLiteral("70"));
    ButtonMobbing = create<QPushButton>("ButtonMobbing", QStringLiteral("Мобинг"));
    ButtonCovid = create<QPushButton>("ButtonCovid", QStringLiteral("Kovid 19"));
    ButtonConsent =
        create<QPushButton>("ButtonConsent", QStringLiteral("Изјава за согласност за обработка на податоци"));
    ui::onClick(ButtonMobbing, [this] { ui::guard([this] { printForm(HrForm::Mobbing); }); });
    ui::onClick(ButtonCovid, [this] { ui::guard([this] { printForm(HrForm::Covid); }); });
    ui::onClick(ButtonConsent, [this] { ui::guard([this] { printForm(HrForm::Consent); }); });
    {
        auto* v = new QVBoxLayout(otherPage);
        auto* covid = new QHBoxLayout;
        for (const auto& [caption, box] : {std::pair{"Почеток", EditCovidFrom}, {"Завршува", EditCovidTo}, {"%", EditPercent}}) {
            covid->addWidget(new QLabel(QString::fromUtf8(caption)));
            covid->addWidget(box);
        }
        covid->addWidget(ButtonCovid);
        covid->addStretch();
        v->addLayout(covid);
        auto* others = new QHBoxLayout;
        others->addWidget(ButtonMobbing);
        others->addWidget(ButtonConsent);
        others->addStretch();
        v->addLayout(others);
        v->addStretch();
    }
    forms->addTab(otherPage, QStringLiteral("Останати образци"));
    connect(forms, &QTabWidget::currentChanged, this, [this, forms, employmentPage](int) {
        // The annexes are read when their page comes to the front, as afterEmployeeMove() leaves
        // them alone while the grid is hidden.
        if (forms->currentWidget() == employmentPage)
            ui::guard([this] { reopenAnnexes(); });
    });
    (new QVBoxLayout(tab5))->addWidget(forms);
    PageControl1->addTab(tab5, QStringLiteral("Образци"));

    // ---- "Активности"
    auto* tab6 = new QWidget;
    DBGridActivities = create<ui::DBGrid>("DBGridActivities");
    DBGridActivities->setDataSource(new data::DataSource(&payroll.Qrab_kadro, DBGridActivities));
    DBGridActivities->setReadOnly(true);
    for (const auto& [field, title, width] :
         {std::tuple{"data_dok", "Дата", 80}, {"kod_doks", "Код", 70}, {"data1", "Од", 80}, {"data2", "До", 80},
          {"denovi", "Денови", 50}, {"zabeleska", "Забелешка", 160}, {"netoplata", "Плата", 80}})
        DBGridActivities->addColumn(QLatin1String(field), QString::fromUtf8(title), width);
    (new QVBoxLayout(tab6))->addWidget(DBGridActivities);
    PageControl1->addTab(tab6, QStringLiteral("Активности"));

    // The whole window.
    auto* root = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(LabelEmployee, 1);
    head->addWidget(nav);
    head->addWidget(EditBaraj);
    head->addWidget(CheckFilter);
    head->addWidget(ButtonExcel);
    root->addLayout(head);
    // The hit list, the filter choices and the filter grid sit in the layout although they start
    // hidden. A hidden widget takes no room, so they open between the header and the tabs and push
    // the tabs down.
    root->addWidget(DBGridBaraj);
    root->addWidget(ComboFilter);
    root->addWidget(DBGridFilter);
    root->addWidget(PageControl1, 1);
    root->addWidget(StatusBar1);

    // Every tab follows the current employee.
    m_previousScroll = payroll.Qpl_rab.afterScroll;
    // The handler found on the query is kept and called first, so whoever followed the employee
    // before this window still does. The destructor puts it back.
    payroll.Qpl_rab.afterScroll = [this](data::Dataset& ds) {
        if (m_previousScroll)
            m_previousScroll(ds);
        afterEmployeeMove();
    };
    // These boxes start with today so that they hold a readable date before anything is chosen.
    for (QLineEdit* box : {EditPresmetka, EditStart, EditEnd, EditBack})
        box->setText(dateText(QDate::currentDate()));
    resize(1180, 760);
}

// The hook captures this window, so leaving it in place would have the next move of Qpl_rab call
// into a destroyed object. The restore overwrites whatever is there, so a handler added later by
// someone else must be removed before this window goes.
Tf_kadrovska::~Tf_kadrovska() { m_payroll.Qpl_rab.afterScroll = m_previousScroll; }

// Narrows the overview to employees with at least one document of the current kind. With the box
// unticked or no kind defined, the filter is switched off and every row shows again.
void Tf_kadrovska::kindFilter()
{
    if (!CheckPoVid->isChecked() || !data::hasRows(m_payroll.Qvid_doks)) {
        m_hr.Mkadro.setFiltered(false);
        return;
    }
    // Characters 6..8 of the kind code name its column.
    const int k = F(m_payroll.Qvid_doks, "kod_doks")->asString().mid(5, 3).toInt();
    const QString column = QStringLiteral("k") + core::nulinapred(k, 3);
    // A kind beyond the columns of the overview has no field to test. The method then leaves the
    // filter as it was, so the rows do not change.
    if (!m_hr.Mkadro.fieldByName(column))
        return;
    m_hr.Mkadro.setFilter([column](const data::Dataset& ds) { return ds.fieldByName(column)->asInteger() > 0; });
    m_hr.Mkadro.setFiltered(true);
}

// Asked of the shell on each call and not kept here, so a change of client or year takes effect in
// the next operation.
data::Session Tf_kadrovska::session() const { return m_shell.session(); }

QString Tf_kadrovska::helpLocation() const { return QStringLiteral("Kadrovska:"); }

// 0 stands for no employee. Callers test for a value above 0 before they locate a row or add a
// record.
int Tf_kadrovska::currentEmployee() const
{
    return data::hasRows(m_payroll.Qpl_rab) ? F(m_payroll.Qpl_rab, "sifra")->asInteger() : 0;
}

// An empty result means that Qcomp is closed, has no row or holds no folder. Changes made in
// EditScanFolder reach this value through the shell's setSessionValue().
QString Tf_kadrovska::scanFolder() const
{
    return m_shell.Qcomp.isActive() && data::hasRows(m_shell.Qcomp) ? F(m_shell.Qcomp, "scanfolder")->asString().trimmed()
                                                                    : QString();
}

// The bar is repainted at once, which is what makes progress visible when a callback reports from
// inside a long run.
void Tf_kadrovska::setStatus(const QString& text)
{
    StatusBar1->showMessage(text);
    keepAlive();
}

// Slashes and dots count as dashes, so 5/3/2024 and 5.3.2024 are both parsed as 5-3-2024. A bad
// date is reported here and comes back as nullopt, so callers simply return without a message of
// their own. Those with several dates read them one at a time, which keeps it to one message.
std::optional<QDate> Tf_kadrovska::dateOf(QLineEdit* box)
{
    QString text = box->text().trimmed();
    text.replace(u'/', u'-').replace(u'.', u'-');
    const QDate d = core::parseDate(text);
    if (!d.isValid()) {
        ui::dialogs().message(QStringLiteral("Невалиден датум !"));
        return std::nullopt;
    }
    return d;
}

// Gathers the radio buttons and boxes that the leave, annex and form actions share. A code that is
// not a number becomes 0 through toInt(), and current is 0 when no employee is there. If neither
// the all nor the unit button is checked, the mode is one employee.
Selection Tf_kadrovska::selection() const
{
    Selection s;
    s.current = currentEmployee();
    s.codeFrom = EditCodeFrom->text().trimmed().toInt();
    s.codeTo = EditCodeTo->text().trimmed().toInt();
    s.unit = EditUnit->text().trimmed();
    s.mode = RadioAll->isChecked() ? Selection::Mode::All
                                   : RadioUnit->isChecked() ? Selection::Mode::Unit : Selection::Mode::One;
    return s;
}

// Prepares the window each time it is opened from outside. The queries come first, then the boxes
// filled from them, and showNormal() last, so the window appears with its data in place.
void Tf_kadrovska::otvori()
{
    m_payroll.rabMozePromeni = true;
    // Both queries belong to the payroll module and may already be open; they are refreshed in
    // that case, so the window starts from current rows.
    for (data::Query* q : {&m_payroll.Qvid_doks, &m_payroll.Qpl_rab}) {
        if (q->isActive())
            q->refresh();
        else
            q->open();
    }
    if (!m_payroll.Qrab_kadro.isActive())
        m_payroll.Qrab_kadro.open();
    reopenDocuments();
    showCriteria(leaveCriteria(m_hr.connection(), session()));
    CheckSaboti->setChecked(AnnualLeave(m_hr.connection(), session()).workingSaturdays());
    m_hr.reopenLeave();
    // Runs the button's own handler, so the starting period and the button cannot drift apart.
    ButtonPeriod->click();
    EditDatum->setText(dateText(QDate::currentDate()));
    m_bulk = false;
    EditScanFolder->setText(scanFolder());
    // The archive folder is kept with the client, found by both knig and client. The box is
    // read-only and also serves repoint() as a starting folder.
    EditArchiveFolder->setText(
        m_hr.connection()
            .scalar(data::Sql("select folderkadro from clients where (knig=?) and (client=?)",
                              {session().knig, session().client}))
            .toString());
    // Called directly because opening or refreshing need not have moved the cursor after the last
    // of these lists was opened; the header and the other lists still have to match the employee.
    afterEmployeeMove();
    showNormal();
}

// The folder is read again on each activation, so files scanned while another window was in front
// show up without pressing the refresh button.
void Tf_kadrovska::FormActivate() { refreshScanFolder(); }

// Called after a document is linked, added, filed, deleted or given a new path. The document list
// is opened here if it is still closed after the module's own reopening, since the path label, the
// open buttons and the overview grid work on it.
void Tf_kadrovska::reopenDocuments()
{
    m_hr.reopenDocuments();
    if (!m_hr.Qkadrovska3.isActive())
        m_hr.Qkadrovska3.open();
}

// Brings the header, the overview, the leave list and the annexes to the current employee. It runs
// from the afterScroll hook and also directly. It positions the other lists and does not locate in
// Qpl_rab, which would set off the hook again. The isActive() tests matter because FormClose()
// closes the leave list while Qpl_rab can go on moving.
void Tf_kadrovska::afterEmployeeMove()
{
    const data::Dataset& r = m_payroll.Qpl_rab;
    LabelEmployee->setText(data::hasRows(r) ? QStringLiteral("%1  %2 %3")
                                                  .arg(F(r, "sifra")->asInteger())
                                                  .arg(F(r, "ime")->asString(), F(r, "prezime")->asString())
                                            : QString());
    const int sifra = currentEmployee();
    if (m_hr.Mkadro.isActive() && sifra > 0)
        m_hr.Mkadro.locate(QStringLiteral("sifra"), sifra);
    if (m_hr.Qpl_odmor1.isActive() && sifra > 0)
        m_hr.Qpl_odmor1.locate(QStringLiteral("sifra"), sifra);
    // Reads from the database, so it is skipped while the grid is out of sight; otherwise each
    // step through the employees would cost one more query.
    if (DBGridAnnexes->isVisible())
        reopenAnnexes();
}

// Common end of the clicks in the search, filter, overview and leave grids. The follow-up is
// called even after locate(), because choosing the employee who is already current, or one not
// found, need not cause a scroll.
void Tf_kadrovska::locateEmployee(int sifra)
{
    if (m_payroll.Qpl_rab.isActive())
        m_payroll.Qpl_rab.locate(QStringLiteral("sifra"), sifra);
    afterEmployeeMove();
}

// One box for two searches. A single digit in the text makes it a search by number, with the other
// characters dropped, so 12-3 looks for 123; text without digits is a search by name and opens the
// hit list. In both cases the tabs are aligned with the current employee at the end.
void Tf_kadrovska::baraj(const QString& text)
{
    QString digits;
    for (QChar c : text)
        if (c.isDigit())
            digits += c;
    if (digits.isEmpty()) {
        DBGridBaraj->hide();
        m_payroll.barajime(text, 0);
        // An empty box gives neither a hit list nor a message, so merely leaving the box empty
        // does not disturb the operator.
        if (!text.trimmed().isEmpty() && m_payroll.Qbaraj.isActive()) {
            if (m_payroll.Qbaraj.isEmpty()) {
                ui::dialogs().message(QStringLiteral("Нема избор ! "));
            } else {
                // 18 pixels a row and 23 for the header, at most 501. Three hits give 77; from 27
                // hits on, where the sum would be 509, the height stays at 501 and the grid has to
                // scroll.
                DBGridBaraj->setFixedHeight(std::min(18 * m_payroll.Qbaraj.recordCount() + 23, 501));
                DBGridBaraj->show();
                DBGridBaraj->raise();
            }
        }
    } else {
        data::Query& r = m_payroll.Qpl_rab;
        // Tried in this order: code, personal number, transaction account, and the first match
        // wins, so a short number goes to the employee with that code. The limit of nine digits
        // keeps toInt() within range, as 999999999 still fits an int; longer numbers skip the
        // code.
        const bool found = r.isActive()
            && ((digits.size() <= 9 && r.locate(QStringLiteral("sifra"), digits.toInt()))
                || r.locate(QStringLiteral("mbroj"), digits) || r.locate(QStringLiteral("transakciona"), digits));
        if (!found)
            ui::dialogs().message(QStringLiteral("Нема избор по шифра, матичен број или трансакциона! "));
    }
    afterEmployeeMove();
}

// Goes to the chosen employee and also puts them on the annual leave list as of the date in
// EditPresmetka. If that date cannot be read, the employee has been changed all the same and just
// the leave list is left alone.
void Tf_kadrovska::pickSearchResult()
{
    DBGridBaraj->hide();
    if (!data::hasRows(m_payroll.Qbaraj))
        return;
    const int sifra = F(m_payroll.Qbaraj, "sifra")->asInteger();
    locateEmployee(sifra);
    if (const auto calc = dateOf(EditPresmetka)) {
        if (AnnualLeave(m_hr.connection(), session()).addToList(sifra, *calc))
            m_hr.reopenLeave();
    }
    // Reopening the leave list may have lost its row, so it is positioned on the employee once
    // more.
    afterEmployeeMove();
}

// The query is closed first so that the new kn_cli is used when it opens; the client may have
// changed since the last time. The remembered filters are dropped together with the dataset's,
// otherwise the next choice would bring old conditions back.
void Tf_kadrovska::reopenFilterList()
{
    m_filterList.close();
    m_filterList.setParam(QStringLiteral("kn_cli"), session().kn_cli());
    m_filterList.open();
    m_filters.clear();
    m_filterList.setFiltered(false);
}

// Keeps one wanted value per column and shows the rows that match them all. A second choice for
// the same column replaces the first, and with mesto and edin both set a row has to match both.
// The comparison is on the exact text, case included.
void Tf_kadrovska::setColumnFilter(const QString& field, const QString& value)
{
    // A name outside the list is refused before it reaches the filter, where fieldByName() is used
    // without a test for null.
    if (!filterColumns().contains(field))
        return;
    if (value.isEmpty())
        m_filters.remove(field);
    else
        m_filters.insert(field, value);
    // The filter gets its own copy of the conditions, so later changes to m_filters have no effect
    // until the filter is set again.
    const QHash<QString, QString> filters = m_filters;
    m_filterList.setFilter([filters](const data::Dataset& ds) {
        for (auto it = filters.begin(); it != filters.end(); ++it)
            if (ds.fieldByName(it.key())->asString() != it.value())
                return false;
        return true;
    });
    m_filterList.setFiltered(!filters.isEmpty());
}

// Writes the filter list as it stands, so column filters in force also limit the export. An open
// list is refreshed and not reopened, because reopenFilterList() would clear those filters. A list
// that was not open yet starts without filters.
void Tf_kadrovska::exportList(const QString& path)
{
    if (!m_filterList.isActive())
        reopenFilterList();
    else
        m_filterList.refresh();
    office::Workbook book;
    office::Sheet& sheet = book.sheet();
    const QStringList& columns = filterColumns();
    for (int c = 0; c < columns.size(); ++c)
        sheet.setValue(1, c + 1, columns.at(c));
    // Rows and columns of the sheet count from 1, and row 1 holds the field names. The values are
    // passed as text, so codes and dates arrive as the strings the dataset gives. The loop leaves
    // the list standing at its end.
    int row = 2;
    for (m_filterList.first(); !m_filterList.eof(); m_filterList.next(), ++row)
        for (int c = 0; c < columns.size(); ++c)
            sheet.setValue(row, c + 1, m_filterList.fieldByName(columns.at(c))->asString());
    book.saveAs(path);
}

// ---------------------------------------------------------------- documents

void Tf_kadrovska::drawExpired(data::Dataset& ds, int row, ui::CellStyle& style, const QDate& reference)
{
    // Read by row number and not through the current record, since the grid paints rows other than
    // the current one and painting must not move the cursor.
    const QDate data = ds.valueAt(row, F(ds, "data")->index()).toDate();
    const int rok = ds.valueAt(row, F(ds, "rok")->index()).toInt();
    if (validityExpired(data, rok, reference))
        style.background = SkyBlue;
}

// Opens the file of the current row or shows it in its folder. A record without a stored path is
// passed over silently, as is an empty list.
void Tf_kadrovska::openDocument(data::Dataset& ds, bool folder)
{
    if (!data::hasRows(ds))
        return;
    const QString path = F(ds, "folderdok")->asString();
    if (path.isEmpty())
        return;
    if (folder)
        office::Desktop::instance().showInFolder(path);
    else
        office::Desktop::instance().openFile(path);
}

// Works on the list that had the focus, which can be the one by kind or the chronological one; the
// record is identified by idarhiva in either. The question comes before anything is changed.
void Tf_kadrovska::deleteDocumentRow(data::Dataset& list)
{
    if (!data::hasRows(list) || !ui::dialogs().confirm(QStringLiteral("Да се избрише записот?")))
        return;
    deleteDocument(m_hr.connection(), session(), F(list, "idarhiva")->asInteger());
    reopenDocuments();
}

void Tf_kadrovska::newEmployee()
{
    m_payroll.rabMozePromeni = true;
    m_payroll.Qpl_rab.append();
    // If the append was aborted there is no new row to fill, so the window stays on the page where
    // the operator was.
    if (m_payroll.Qpl_rab.lastOperationAborted())
        return;
    PageControl1->setCurrentIndex(0);
    PageEmployee->setCurrentIndex(0);
    if (auto* mbroj = findChild<ui::DBEdit*>(QStringLiteral("DBEdit_mbroj")))
        mbroj->setFocus();
}

void Tf_kadrovska::FormClose()
{
    // The document, leave and annex queries are closed, while the employees, the kinds and the
    // activities stay open in the payroll module. The next otvori() opens the closed ones again,
    // except the annexes, which are read when their page needs them.
    for (data::Query* q : {&m_hr.Qkadrovska1, &m_hr.Qkadrovska3, &m_hr.Qkadrovska4, &m_hr.Qpl_odmor1,
                           &m_hr.Qpl_odmor2, &m_payroll.Qpl_vrabanex2})
        q->close();
    // An operator who may change employees leaves no change unsaved.
    const data::Session s = session();
    const data::Query& r = m_payroll.Qpl_rab;
    // One of the three rights is enough. Without any of them a pending edit is neither saved nor
    // cancelled here.
    if ((s.rights.has(QStringLiteral("f07")) || s.rights.has(QStringLiteral("f03"))
         || s.rights.has(QStringLiteral("tex_kart")))
        && data::editing(r)) {
        m_payroll.rabMozePromeni = true;
        m_payroll.saveEmployee();
    }
}

// Gives a document record another file. The dialog starts at the stored path, or at the archive
// folder when the record has none, and cancelling leaves the record as it is.
void Tf_kadrovska::repoint()
{
    data::Dataset& d = m_hr.Qkadrovska3;
    if (!data::hasRows(d))
        return;
    QString start = F(d, "folderdok")->asString();
    if (start.isEmpty())
        start = EditArchiveFolder->text();
    const QString chosen = ui::dialogs().openFile(QStringLiteral("Пребарувај !!!"), start);
    if (chosen.isEmpty())
        return;
    repointDocument(m_hr.connection(), session(), F(d, "idarhiva")->asInteger(), chosen);
    reopenDocuments();
}

// ---------------------------------------------------------------- import

void Tf_kadrovska::refreshScanFolder()
{
    // Remembered before the list is cleared, because clearing can change the current item and so
    // empty this box through selectScanFile().
    const QString current = EditSource->text();
    ListScan->clear();
    ListScan->addItems(scanFiles(scanFolder()));
    const auto found = ListScan->findItems(current, Qt::MatchExactly);
    // Selecting the file again also restores the source box and the preview. If the file has gone
    // from the folder, nothing is selected.
    if (!found.isEmpty())
        ListScan->setCurrentItem(found.first());
}

void Tf_kadrovska::selectScanFile(const QString& name)
{
    EditSource->setText(name);
    // Lowering the name makes the test independent of case, so SCAN1.JPG is previewed too. Other
    // kinds of file just hide the preview.
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("png")) || lower.contains(QLatin1String("jpg"))
        || lower.contains(QLatin1String("jpeg"))) {
        const QPixmap picture(QDir(scanFolder()).filePath(name));
        // The picture is fitted into the label with its proportions kept: a scan of 2600 x 1500 in
        // the 260 x 300 label becomes 260 x 150.
        ImagePreview->setPixmap(picture.scaled(ImagePreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        ImagePreview->show();
    } else {
        ImagePreview->hide();
    }
}

// Links the file named in EditSource to the current employee under the current kind. The boxes are
// packed into one request, and linkFile() reports back through a status and a message. The
// documents are reloaded whatever the status was.
void Tf_kadrovska::linkOne()
{
    const auto date = dateOf(EditDatum);
    if (!date || !data::hasRows(m_payroll.Qvid_doks))
        return;
    LinkRequest r;
    r.scanFolder = scanFolder();
    r.source = EditSource->text().trimmed();
    r.sifra = currentEmployee();
    r.kind = F(m_payroll.Qvid_doks, "kod_doks")->asString();
    r.opis = EditOpis->text();
    r.data = *date;
    r.nameText = EditNameText->text();
    setStatus(QStringLiteral("Процесирам..."));
    const LinkResult result = linkFile(m_hr.connection(), session(), r);
    // Tested apart from the status, so this message can appear together with any outcome below.
    if (result.incompleteName)
        ui::dialogs().message(QStringLiteral("Непотполни податоци за изворниот фајл"));
    switch (result.status) {
    case LinkStatus::Linked:
        ListLinked->addItem(r.source);
        setStatus(QStringLiteral("Успешно доделување на документ"));
        break;
    case LinkStatus::NoRight:
        setStatus(result.message.isEmpty() ? QStringLiteral("Немате овластвување за промени") : result.message);
        break;
    case LinkStatus::CopyFailed:
        ui::dialogs().message(result.message);
        break;
    }
    reopenDocuments();
    // During a bulk run the folder list is left alone; linkAll() reads it again itself when the
    // run is over.
    if (!m_bulk)
        refreshScanFolder();
}

void Tf_kadrovska::linkAll()
{
    const auto date = dateOf(EditDatum);
    if (!date || !data::hasRows(m_payroll.Qvid_doks))
        return;
    // Lowered however the run ends.
    m_bulk = true;
    const auto lower = qScopeGuard([this] { m_bulk = false; });
    refreshScanFolder();
    ListLinked->clear();
    // Holds what the files of the run have in common. Source and sifra are left unset, because the
    // run covers a whole folder and not the file and employee chosen on the screen.
    LinkRequest common;
    common.scanFolder = scanFolder();
    common.kind = F(m_payroll.Qvid_doks, "kod_doks")->asString();
    common.opis = EditOpis->text();
    common.data = *date;
    common.nameText = EditNameText->text();
    const FolderRun run = linkScanFolder(m_hr.connection(), session(), common,
                                         [this](int done, int total, const QString& name) {
                                             setStatus(QStringLiteral("%1 / %2  %3").arg(done).arg(total).arg(name));
                                         });
    ListLinked->addItems(run.linked);
    reopenDocuments();
    refreshScanFolder();
    // Also disables the button through the toggled signal, so the next run has to be enabled on
    // purpose.
    CheckLinkAll->setChecked(false);
    // Skipped and failed files go into one message, a line for each note, while the status bar
    // counts the linked ones.
    QStringList notes = run.skipped + run.failed;
    setStatus(QStringLiteral("Поврзани: %1").arg(run.linked.size()));
    if (!notes.isEmpty())
        ui::dialogs().message(notes.join(u'\n'));
}

// Records a document of the current kind with no file behind it. It needs a readable date, a kind
// and a current employee; if one is missing, nothing is added.
void Tf_kadrovska::addEmpty()
{
    const auto date = dateOf(EditDatum);
    if (!date || !data::hasRows(m_payroll.Qvid_doks) || currentEmployee() <= 0)
        return;
    addWithoutFile(m_hr.connection(), session(), currentEmployee(), F(m_payroll.Qvid_doks, "kod_doks")->asString(),
                   EditOpis->text(), *date);
    reopenDocuments();
}

void Tf_kadrovska::clearFolder()
{
    // The question names the folder, so the operator can see what is about to be emptied before
    // agreeing.
    if (!ui::dialogs().confirm(QStringLiteral("Да се избришат сите фајлови од фолдерот ") + scanFolder() + u'?'))
        return;
    const QStringList kept = clearScanFolder(scanFolder());
    refreshScanFolder();
    if (!kept.isEmpty())
        ui::dialogs().message(QStringLiteral("Не се избришани: ") + kept.join(QStringLiteral(", ")));
}

void Tf_kadrovska::copyTemplates()
{
    copyHrKinds(m_hr.connection(), session());
    // The three grids of kinds share this query, so one refresh shows the copied kinds in all of
    // them.
    m_payroll.Qvid_doks.refresh();
}

// ---------------------------------------------------------------- overview

void Tf_kadrovska::refreshOverview()
{
    // The dates are read one by one before anything is changed, so a bad one leaves the old
    // overview standing and brings up a single message.
    const auto od = dateOf(EditOd);
    if (!od)
        return;
    const auto doDate = dateOf(EditDo);
    if (!doDate)
        return;
    const auto ref = dateOf(EditRef);
    if (!ref)
        return;
    CheckPoVid->setChecked(false);
    // The callback shows the code of the employee being worked on; the status line is emptied
    // afterwards.
    m_hr.fillOverview(*od, *doDate, *ref, [this](int sifra) { setStatus(QString::number(sifra)); });
    setStatus(QString());
}

// A click on a name column just changes the employee. A click on a count also picks the kind in
// the employee's list and in the list of kinds, so the documents behind the number come into view.
void Tf_kadrovska::matrixCellClick(int col)
{
    if (!data::hasRows(m_hr.Mkadro))
        return;
    locateEmployee(F(m_hr.Mkadro, "sifra")->asInteger());
    if (col < 4 || !m_hr.Qkadrovska1.isActive())
        return;
    // The first kind column is 4, so column 4 gives 0402-001 and column 14 gives 0402-011.
    const QString kind = QStringLiteral("0402-0") + core::nulinapred(col - 3, 2);
    m_hr.Qkadrovska1.locate(QStringLiteral("kod_doks"), kind);
    if (m_payroll.Qvid_doks.isActive())
        m_payroll.Qvid_doks.locate(QStringLiteral("kod_doks"), kind);
}

// ---------------------------------------------------------------- annual leave

void Tf_kadrovska::refreshLeaveList()
{
    const auto calc = dateOf(EditPresmetka);
    if (!calc)
        return;
    // Adds employees from the selection to the leave list as of the calculation date and returns
    // how many were added. The list is reopened before the count is shown.
    const int added = AnnualLeave(m_hr.connection(), session())
                          .refreshList(selection(), *calc, [this](int sifra) { setStatus(QString::number(sifra)); });
    m_hr.reopenLeave();
    setStatus(QStringLiteral("Додадени во листата: %1").arg(added));
}

// Index 0 belongs to the boxes numbered 1, so krit[0] goes to EditKrit1 and dn[0] to EditDn1.
void Tf_kadrovska::showCriteria(const LeaveCriteria& k)
{
    for (int i = 0; i < 6; ++i) {
        EditKrit[size_t(i)]->setText(QString::number(k.krit[size_t(i)]));
        EditDn[size_t(i)]->setText(QString::number(k.dn[size_t(i)]));
    }
}

void Tf_kadrovska::saveCriteria()
{
    // The exit handler also fires for a locked box, which the operator can enter and leave without
    // changing anything; nothing is to be written then.
    if (EditKrit[0]->isReadOnly())
        return;
    LeaveCriteria k;
    for (int i = 0; i < 6; ++i) {
        bool okK = false, okD = false;
        const int krit = EditKrit[size_t(i)]->text().trimmed().toInt(&okK);
        const int dn = EditDn[size_t(i)]->text().trimmed().toInt(&okD);
        // Empty text, a fraction or a negative number stops the save, while 0 is accepted. All
        // twelve boxes are read before the save, so one bad box leaves the stored criteria as they
        // were.
        if (!okK || !okD || krit < 0 || dn < 0) {
            ui::dialogs().message(QStringLiteral("Критериумите се цели броеви"));
            return;
        }
        k.krit[size_t(i)] = krit;
        k.dn[size_t(i)] = dn;
    }
    saveLeaveCriteria(m_hr.connection(), session(), k);
}

// Derives the other dates from the start and the number of days. The document is dated the day
// before the leave begins: a start on 01-07-2024 puts 30-06-2024 into EditPresmetka.
void Tf_kadrovska::startChanged()
{
    const auto start = dateOf(EditStart);
    if (!start)
        return;
    EditPresmetka->setText(dateText(start->addDays(-1)));
    const int days = EditDays->text().trimmed().toInt();
    // Zero or unreadable days count as one, so the end can be computed even with the initial 0 in
    // the box. carryOut() does not do this and passes the number as it is.
    const LeaveDates d = AnnualLeave(m_hr.connection(), session()).leaveDates(std::max(days, 1), *start);
    EditEnd->setText(dateText(d.end));
    EditBack->setText(dateText(d.back));
}

// The client's working Saturdays are saved with the client, then the end and
// back-to-work dates follow.
void Tf_kadrovska::saturdaysChanged()
{
    data::Query& cl = m_payroll.clients().Qclients;
    if (!cl.isActive())
        cl.open();
    // If the client is not found or the row cannot be edited, the method stops without a message
    // and the dates stay as they were.
    if (!cl.locate(QStringLiteral("client"), session().client) || !data::startEdit(cl))
        return;
    F(cl, "saboti")->setAsInteger(CheckSaboti->isChecked() ? 1 : 0);
    // Posted before the dates are computed, because startChanged() creates a new AnnualLeave,
    // which has to find the new setting already stored.
    cl.post();
    startChanged();
}

// Gives the leave that starts on EditStart to the whole selection, so it asks for the
// whole-document right even when one employee is selected. The right is tested before the date, so
// nobody is asked to correct a date for an action they may not carry out.
void Tf_kadrovska::carryOut()
{
    if (!wholeDocument()) {
        setStatus(QStringLiteral("Потребна е дозвола за манипулација на цел документ"));
        return;
    }
    const auto start = dateOf(EditStart);
    if (!start)
        return;
    const int added = AnnualLeave(m_hr.connection(), session())
                          .carryOut(selection(), *start, EditDays->text().trimmed().toInt(), CheckRemainder->isChecked(),
                                    [this](int sifra) { setStatus(QString::number(sifra)); });
    m_hr.reopenLeave();
    // The activities are shown on their own tab from a query that otvori() opens; a closed one is
    // left closed.
    if (m_payroll.Qrab_kadro.isActive())
        m_payroll.Qrab_kadro.refresh();
    setStatus(QStringLiteral("Спроведени одмори: %1").arg(added));
}

// Deletes by selection and start date and not by the row current in DBGridParts. A click on a part
// copies its start into EditStart, but the radio buttons still decide whose parts starting on that
// day are removed.
void Tf_kadrovska::deleteParts()
{
    if (!wholeDocument()) {
        setStatus(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
        return;
    }
    const auto start = dateOf(EditStart);
    if (!start)
        return;
    AnnualLeave(m_hr.connection(), session()).deleteParts(selection(), *start);
    m_hr.reopenLeave();
    if (m_payroll.Qrab_kadro.isActive())
        m_payroll.Qrab_kadro.refresh();
}

// Goes from the selection to the employee codes, from those to the rows starting on the given
// date, and from the rows to the report. The layout is picked from the same rows, so an empty
// result has to stop before that point.
void Tf_kadrovska::printDecisions()
{
    const auto start = dateOf(EditStart);
    if (!start)
        return;
    const QList<int> codes = selectedEmployees(m_hr.connection(), session(), selection());
    const QList<DecisionRow> rows =
        decisionRows(m_hr.connection(), session(), HrDocument::Leave, codes, *start, CheckRemainder->isChecked(), false);
    if (rows.isEmpty()) {
        setStatus(QStringLiteral("Нема одмори што почнуваат на ") + EditStart->text());
        return;
    }
    ledger::f_reps->showPreview(prepareDocuments(m_hr.connection(), *ledger::f_reps, session(), HrDocument::Leave, rows,
                                                 EditPresmetka->text().trimmed()),
                                layoutName(HrDocument::Leave, rows));
}

// Serves leave decisions and annexes, which differ in their number and date boxes. The call inside
// is qualified with hr_assets because this member hides the free function of the same name. The
// right is passed along and not tested here, and its refusal comes back as a message.
void Tf_kadrovska::numberDocuments(HrDocument doc, QLineEdit* numberBox, QLineEdit* dateBox)
{
    const auto date = dateOf(dateBox);
    if (!date)
        return;
    const NumberingResult r = hr_assets::numberDocuments(m_hr.connection(), session(), doc, selection(), *date,
                                                         numberBox->text(), wholeDocument());
    if (!r.message.isEmpty()) {
        // A missing right goes to the status bar, as in the other actions here; other messages ask
        // for the operator's attention in a dialog.
        if (r.message == kNoWholeDocument)
            setStatus(r.message);
        else
            ui::dialogs().message(r.message);
        return;
    }
    m_hr.reopenLeave();
    if (m_payroll.Qrab_kadro.isActive())
        m_payroll.Qrab_kadro.refresh();
    setStatus(QStringLiteral("Нумерирани документи: %1").arg(r.changed));
}

// Files the selected documents with the archive. The right is checked first, then the date, and
// the callback reports progress document by document. The document lists are reloaded even when
// some were refused, since others may have been filed.
void Tf_kadrovska::fileDocuments(HrDocument doc, QLineEdit* dateBox)
{
    if (!wholeDocument()) {
        setStatus(kNoWholeDocument);
        return;
    }
    const auto date = dateOf(dateBox);
    if (!date)
        return;
    const FilingResult r = hr_assets::fileDocuments(
        m_hr.connection(), *ledger::f_reps, session(), doc, selection(), *date, CheckRemainder->isChecked(),
        EditPresmetka->text().trimmed(), true,
        [this](int done, int total) { setStatus(QStringLiteral("Архивирање %1 од %2").arg(done).arg(total)); });
    // The trim removes the line break left in front when there are refusals but no general
    // message: an empty message with the refusals A and B would otherwise begin with an empty
    // line.
    if (r.message == kNoArchiveRight || !r.refused.isEmpty())
        ui::dialogs().message((QStringList{r.message} + r.refused).join(u'\n').trimmed());
    setStatus(r.message.isEmpty() ? QStringLiteral("Архивирани документи: %1").arg(r.filed) : r.message);
    reopenDocuments();
}

// Loads the annexes of the current employee for the session's year. With no employee the grid
// keeps what it showed before.
void Tf_kadrovska::reopenAnnexes()
{
    const int sifra = currentEmployee();
    if (sifra > 0)
        m_payroll.openAnnexes(sifra, session().godina);
}

// Two kinds of annex share one input. With pay set, the date comes from EditAnnexDate and the
// amount from EditNetPay; otherwise the period, the months and the working hours text are taken.
// What the chosen kind does not read keeps its default in AnnexInput. The input is checked in full
// before the database is touched.
void Tf_kadrovska::addAnnex(bool pay)
{
    AnnexInput a;
    a.sifra = currentEmployee();
    if (a.sifra < 1)
        return;
    if (pay) {
        const auto date = dateOf(EditAnnexDate);
        if (!date)
            return;
        a.from = *date;
        bool ok = false;
        a.netoplata = EditNetPay->text().trimmed().toInt(&ok);
        if (!ok) {
            ui::dialogs().message(QStringLiteral("Нето платата мора да биде цел број"));
            return;
        }
    } else {
        const auto from = dateOf(EditAnnexFrom);
        if (!from)
            return;
        const auto to = dateOf(EditAnnexTo);
        if (!to)
            return;
        bool ok = false;
        a.months = EditAnnexMonths->text().trimmed().toInt(&ok);
        if (!ok) {
            ui::dialogs().message(QStringLiteral("Месеците мора да бидат цел број"));
            return;
        }
        a.from = *from;
        a.to = *to;
        a.rabvreme = MemoHours->toPlainText();
    }
    // A second annex on the same date and an employee missing from the yearly list are reported in
    // the status bar and end the method. Just a real addition goes on to reload the annexes and
    // activities.
    switch (hr_assets::addAnnex(m_hr.connection(), session(), a)) {
    case AnnexAdded::Added:
        break;
    case AnnexAdded::SameDate:
        setStatus(QStringLiteral("Веќе постои анекс од ") + dateText(a.from));
        return;
    case AnnexAdded::NotListed:
        setStatus(QStringLiteral("Вработениот не е на годишната листа"));
        return;
    }
    reopenAnnexes();
    if (m_payroll.Qrab_kadro.isActive())
        m_payroll.Qrab_kadro.refresh();
}

// Proposes a net pay for the annex. An amount of at least 1 in bod is used, rounded to whole
// units; a smaller one, such as 0.85, falls back to the minimalna field of Qpl_mpar. If that query
// is closed or empty, the box keeps its text.
void Tf_kadrovska::fillNetPay()
{
    const data::Dataset& r = m_payroll.Qpl_rab;
    if (!data::hasRows(r))
        return;
    const core::Currency bod = F(r, "bod")->asCurrency();
    if (bod >= core::Currency::fromUnits(1)) {
        EditNetPay->setText(QString::number(bod.roundToUnits()));
    } else if (m_payroll.Qpl_mpar.isActive() && data::hasRows(m_payroll.Qpl_mpar)) {
        EditNetPay->setText(QString::number(F(m_payroll.Qpl_mpar, "minimalna")->asCurrency().roundToUnits()));
    }
}

// The counterpart of printDecisions() for annexes: the date comes from EditAnnexDate and the
// remainder check box plays no part. The layout again depends on the rows, so an empty result ends
// with a status message.
void Tf_kadrovska::printAnnexes()
{
    const auto date = dateOf(EditAnnexDate);
    if (!date)
        return;
    const QList<int> codes = selectedEmployees(m_hr.connection(), session(), selection());
    const QList<DecisionRow> rows = decisionRows(m_hr.connection(), session(), HrDocument::Annex, codes, *date, false, false);
    if (rows.isEmpty()) {
        setStatus(QStringLiteral("Нема анекси од ") + EditAnnexDate->text());
        return;
    }
    ledger::f_reps->showPreview(prepareDocuments(m_hr.connection(), *ledger::f_reps, session(), HrDocument::Annex, rows,
                                                 EditPresmetka->text().trimmed()),
                                layoutName(HrDocument::Annex, rows));
}

// Prints the contract, mobbing, consent and Covid forms for the selected employees, not just for
// the current one.
void Tf_kadrovska::printForm(HrForm form)
{
    FormInput in;
    in.calculation = EditPresmetka->text().trimmed();
    in.workingHours = MemoHours->toPlainText();
    in.percent = EditPercent->text();
    // The two dates are demanded for this form alone, so the others can be printed while these
    // boxes are empty.
    if (form == HrForm::Covid) {
        const auto from = dateOf(EditCovidFrom);
        if (!from)
            return;
        const auto to = dateOf(EditCovidTo);
        if (!to)
            return;
        in.covidFrom = *from;
        in.covidTo = *to;
    }
    const QList<int> codes = selectedEmployees(m_hr.connection(), session(), selection());
    // An empty selection ends here without a message and no preview is opened.
    if (codes.isEmpty())
        return;
    ledger::f_reps->showPreview(prepareForm(m_hr.connection(), *ledger::f_reps, session(), form, codes, in),
                                formLayout(form));
}

} // namespace kovra::hr_assets
