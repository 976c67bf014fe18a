#pragma once
// "Кадровска евиденција" (Tf_kadrovska, f_kadrovska): the HR records of the
// current client. "1 вработен": the current employee's master data and
// archived documents (per kind and in date order); "Сите вработени": the
// overview of the active employees against the HR kinds; "Импортирај":
// linking scanned files from the workstation's scan folder; "Поставености":
// the HR kinds and the folders; "Образци" / "Годишен одмор": the year's
// annual-leave list and the leave parts of a group; "Активности": the
// employee's HR decisions. One employee search serves every tab. Writes go
// through the archive and leave services; the window reopens its lists
// afterwards.

#include "hr_assets/annualleave.h"
#include "data/query.h"
#include "hr_assets/hrarchive.h"
#include "hr_assets/hrdecisions.h"
#include "hr_assets/hrforms.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>

#include <array>
#include <functional>
#include <optional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::hr_assets {

class Dm2Hr;

class Tf_kadrovska : public ui::Form {
    Q_OBJECT
public:
    Tf_kadrovska(shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll, Dm2Hr& hr, QWidget* parent = nullptr);
    ~Tf_kadrovska() override;

    QTabWidget* PageControl1;
    QStatusBar* StatusBar1;
    QLineEdit* EditBaraj;            // the employee search, shared by every tab
    ui::DBGrid* DBGridBaraj;         // its results
    QCheckBox* CheckFilter;          // "Филтер"
    ui::DBGrid* DBGridFilter;        // the filterable employee list
    QComboBox* ComboFilter;          // a column's values
    QPushButton* ButtonExcel;        // "Во Excel"
    QLabel* LabelEmployee;           // the current employee

    // ---- "1 вработен"
    QTabWidget* PageEmployee;        // the master data's four sub-tabs
    QTabWidget* PageDocuments;       // "По видови на документи", "Хронолошки"
    ui::DBGrid* DBGridKinds;         // kinds of the employee's documents
    ui::DBGrid* DBGridDocs;          // documents of the kind
    QLabel* LabelPath;               // "Физичка адреса на фајлот"
    ui::DBGrid* DBGridChrono;        // all documents by date
    QPushButton* ButtonOpenDoc;      // "Отвори документ"
    QPushButton* ButtonFolder;       // "folder"
    QPushButton* ButtonRepoint;      // "Пребарувај !!!"
    QPushButton* ButtonNov;          // "нов": a new employee, the personal number first

    // ---- "Сите вработени"
    QLineEdit* EditOd;
    QLineEdit* EditDo;
    QLineEdit* EditRef;              // reference date of the validity
    QPushButton* ButtonPeriod;       // "Период"
    QPushButton* ButtonOsvezi;       // "Освежи"
    ui::DBGrid* DBGridMatrix;        // Mkadro
    ui::DBGrid* DBGridMatrixKinds;   // the HR kinds
    QCheckBox* CheckPoVid;           // "Филтер по вид"
    ui::DBGrid* DBGridMatrixDocs;    // documents of the employee and kind

    // ---- "Импортирај"
    QListWidget* ListScan;           // the scan folder's files
    QLabel* ImagePreview;
    QLineEdit* EditSource;           // the chosen file, relative to the scan folder
    ui::DBGrid* DBGridImportKinds;   // the HR kinds ("Вид на докумет")
    QLineEdit* EditOpis;
    QLineEdit* EditDatum;            // the document's date
    QLineEdit* EditNameText;         // "Текст во името на фајлот"
    QPushButton* ButtonRefresh;      // "Рефреш"
    QPushButton* ButtonClear;        // "Очисти фолдер"
    QPushButton* ButtonOpenScan;     // "Отвори фајл"
    QPushButton* ButtonToday;        // "Дата на документот"
    QPushButton* ButtonLinkOne;      // "Изврши 1 поврзување "
    QCheckBox* CheckLinkAll;
    QPushButton* ButtonLinkAll;      // "Поврзи ги сите скенирани документи 1..n pdf"
    QPushButton* ButtonAddEmpty;     // "Додај без поврзување на фајл"
    QListWidget* ListLinked;         // names linked since last cleared

    // ---- "Поставености"
    ui::DBGrid* DBGridVid;           // "Дефинирање на видови на документи"
    QPushButton* ButtonTemplates;    // "Земи предефинирани"
    QLineEdit* EditScanFolder;       // "Локален фолдер за превземање на скенирани документи"
    QLineEdit* EditArchiveFolder;    // "Мрежен фолдер за сместување на архивските документи"

    // ---- "Образци" / "Годишен одмор"
    QLineEdit* EditPresmetka;        // "Дата на пресметка"
    QLineEdit* EditUnit;
    QLineEdit* EditCodeFrom;
    QLineEdit* EditCodeTo;
    QRadioButton* RadioOne;          // "1 вработен"
    QRadioButton* RadioUnit;         // "1 работна единица"
    QRadioButton* RadioAll;          // "Сите"
    QLineEdit* EditStart;            // "Почнува"
    QLineEdit* EditDays;             // "Денови"
    QLineEdit* EditEnd;              // "Завршува"
    QLineEdit* EditBack;             // "На работа"
    QCheckBox* CheckRemainder;       // "Спроведи остаток"
    QCheckBox* CheckSaboti;          // "Работни саботи" (clients.saboti)
    QPushButton* ButtonRefreshList;  // "Освежи годишна листа"
    QPushButton* ButtonCarryOut;     // "Спроведи годишни одмори"
    QPushButton* ButtonDeleteParts;  // "Бриши Г.О."
    QPushButton* ButtonClearList;    // "Избриши листа"
    QPushButton* ButtonRecompute;    // "*"
    QPushButton* ButtonPrintList;    // "Печати листа"
    QPushButton* ButtonCriteria;     // "Критериуми": the boxes editable or not
    QPushButton* ButtonCriteriaReset;   // "*" beside them: 1, 5, 10, 15, 20, 25 years and 1 to 6 days
    std::array<QLineEdit*, 6> EditKrit; // years of service
    std::array<QLineEdit*, 6> EditDn;   // extra days
    QLineEdit* EditLeaveNumber;      // the first archive number of the decisions
    QPushButton* ButtonLeaveNext;    // "?": the next free number of kind 0402-011
    QPushButton* ButtonPrintDecisions;   // "Печати решенија"
    QPushButton* ButtonNumberLeave;  // "Спроведи архивски број почнувајки од"
    QPushButton* ButtonFileLeave;    // "Спроведи во архива 0402-011"
    // ---- "Образци" / "Вработување": the contract and its annexes
    QLineEdit* EditAnnexDate;        // "од": the annex date of printing, numbering and filing
    QLineEdit* EditAnnexMonths;      // a new annex's months, "3"
    QLineEdit* EditAnnexFrom;
    QLineEdit* EditAnnexTo;
    QLineEdit* EditNetPay;           // "Нето плата", "0"
    QPlainTextEdit* MemoHours;       // the working hours
    QLineEdit* EditAnnexNumber;      // the first archive number of the annexes
    ui::DBGrid* DBGridAnnexes;       // payroll's Qpl_vrabanex2
    QPushButton* ButtonContract;     // "Договор за вработување"
    QPushButton* ButtonAddAnnex;     // "Додај анекс"
    QPushButton* ButtonPayAnnex;     // "+ Анекс"
    QPushButton* ButtonNetPay;       // "Нето плата"
    QPushButton* ButtonShifts;       // "Работно време"
    QPushButton* ButtonPrintAnnexes; // "Печати Анекс договор"
    QPushButton* ButtonAnnexNext;    // "?"
    QPushButton* ButtonNumberAnnexes;   // "Спроведи архивски број почнувајки од"
    QPushButton* ButtonFileAnnexes;  // "Спроведи во архива 0402-017"
    // ---- "Образци" / "Останати образци"
    QLineEdit* EditCovidFrom;        // "Почеток"
    QLineEdit* EditCovidTo;          // "Завршува"
    QLineEdit* EditPercent;          // "70"
    QPushButton* ButtonMobbing;      // "Мобинг"
    QPushButton* ButtonCovid;        // "Kovid 19"
    QPushButton* ButtonConsent;      // "Изјава за согласност за обработка на податоци"

    ui::DBGrid* DBGridLeave;         // the year's list
    ui::DBGrid* DBGridParts;         // the parts of its row

    // ---- "Активности"
    ui::DBGrid* DBGridActivities;

    // The whole-document permission of the main window.
    std::function<bool()> wholeDocument = [] { return false; };

    // The module button: the lists reopened, the criteria made, the period
    // and the document date set, the bulk flag lowered, the window shown.
    void otvori();
    // The search on the text of the search box.
    void baraj(const QString& text);
    void pickSearchResult();
    void refreshScanFolder();
    void selectScanFile(const QString& name);
    void linkOne();
    void linkAll();
    void addEmpty();
    void clearFolder();
    void repoint();
    // Ctrl+Delete in a document list: the row goes once confirmed.
    void deleteDocumentRow(data::Dataset& list);
    void newEmployee();
    void refreshOverview();
    void matrixCellClick(int col);
    void refreshLeaveList();
    void carryOut();
    // The leave decisions of the parts starting on "Почнува".
    void printDecisions();
    void numberDocuments(HrDocument doc, QLineEdit* numberBox, QLineEdit* dateBox);
    // "Додај анекс" (an extension) or "+ Анекс" (a pay annex) for the current
    // employee on the year's list.
    void addAnnex(bool pay);
    void printAnnexes();
    void printForm(HrForm form);
    void fillNetPay();
    void reopenAnnexes();
    void fileDocuments(HrDocument doc, QLineEdit* dateBox);
    void deleteParts();
    void startChanged();
    void saturdaysChanged();
    void copyTemplates();
    void showCriteria(const LeaveCriteria& k);
    void saveCriteria();
    void exportList(const QString& path);
    // A column filter of the employee list: `field` from the fixed list.
    void setColumnFilter(const QString& field, const QString& value);

    bool bulkLinking() const { return m_bulk; }
    int currentEmployee() const;
    static const QStringList& filterColumns();

protected:
    void FormActivate() override;
    void FormClose() override;
    QString helpLocation() const override;

private:
    data::Session session() const;
    QString scanFolder() const;
    std::optional<QDate> dateOf(QLineEdit* box);
    Selection selection() const;
    void locateEmployee(int sifra);
    void afterEmployeeMove();
    void setStatus(const QString& text);
    void reopenDocuments();
    void openDocument(data::Dataset& ds, bool folder);
    void drawExpired(data::Dataset& ds, int row, ui::CellStyle& style, const QDate& reference);
    void reopenFilterList();
    void kindFilter();

    shell::Dm1Shell& m_shell;
    payroll::Dm2Payroll& m_payroll;
    Dm2Hr& m_hr;
    data::Query m_filterList;       // Qpl_rab4
    data::DataSource m_filterSource{&m_filterList};
    QHash<QString, QString> m_filters;
    bool m_bulk = false;
    data::Dataset::Event m_previousScroll;
};

extern Tf_kadrovska* f_kadrovska;

} // namespace kovra::hr_assets
