#pragma once
// "Кадровска евиденција 2" (Tf_kadrovska2, f_kadrovska2): the personal file
// of one employee of the current client on five tabs, editing the employee
// master (payroll's Qpl_rab, saved through saveEmployee): personal data,
// work data, the pay history over the payrolls ("Промени - МПИН"), the
// newer payroll model's tab (empty) and the notes and sick leave with their
// due dates. Beside them the photo, the search, the personal-record form,
// the four monthly lists of a payroll and the links into the document store.

#include "data/query.h"
#include "hr_assets/personalfile.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::hr_assets {

class Tf_kadrovska2 : public ui::Form {
    Q_OBJECT
public:
    Tf_kadrovska2(shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll, data::Connection& conn,
                  QWidget* parent = nullptr);

    QLabel* LabelHeading;            // "    КАДРОВСКА ЕВИДЕНЦИЈА"
    QLineEdit* EditBaraj;            // "Барај"
    ui::DBGrid* DBGridBaraj;         // the search's hits
    QPushButton* ButtonList;         // "?" beside the name: the employee list
    ui::DBGrid* DBGridRab;
    QLabel* LabelName;
    QLabel* Image1;                  // the photo
    QPushButton* ButtonPhoto;        // "Фајл за слика"
    QPushButton* ButtonClearDatapoc; // "X"
    QPushButton* ButtonBirthDates;   // "Дата раѓање"
    QPushButton* ButtonEmptyForm;    // "Печати празен образец"
    QPushButton* ButtonFilledForm;   // "Печати пополнет образец"
    QPushButton* ButtonDocuments;    // the window header's document-store picture
    QTabWidget* PageControl1;
    QStatusBar* StatusBar1;

    // "Промени - МПИН"
    QRadioButton* RadioMpin;         // "МПИН"
    QRadioButton* RadioEpdd;         // "ЕПДД"
    QLineEdit* EditMonth;            // godmes + kroz of the picked payroll
    QLineEdit* EditVrska;            // its link
    QLineEdit* EditMonths;           // N, "12"
    QPushButton* ButtonMonths;       // "?" beside the month
    ui::DBGrid* DBGridMonths;        // Qmeseci
    ui::DBGrid* DBGridHistory;       // Qprosek

    // "Боледувања и забелешки"
    ui::DBGrid* DBGridNotes;         // Qreminder5
    QPushButton* ButtonNewNote;      // "Ново"

    // Monthly lists
    QRadioButton* RadioPreview;      // "Print preview"
    QRadioButton* RadioInteractive;  // "Интерактивно"
    ui::DBGrid* DBGridList;          // the interactive result

    data::Query Qmeseci;             // the client's payroll months of this year and the last
    data::DataSource DQmeseci{&Qmeseci};
    data::Query Qprosek;             // the employee's pay history
    data::DataSource DQprosek{&Qprosek};
    data::Query Qreminder5;          // the employee's notes
    data::DataSource DQreminder5{&Qreminder5};
    data::Query Qkadro2;             // the monthly list shown interactively
    data::DataSource DQkadro2{&Qkadro2};

    // The document store opened on the employee: origin, prefix and whether
    // the group follows the employee (set by the module).
    std::function<void(const QString& poteklo, const QString& opis1, bool grupa)> showDocuments;

    // The module button "K2".
    void otvori();
    void baraj(const QString& text);
    void pickSearchResult();
    // The photo of the current employee, while this window is active.
    void Prikazi_slika();
    // The pay history of the current employee, while this window is active
    // and "Промени - МПИН" is open.
    void Promeni_MPIN();
    void choosePhoto();
    // "Дата раѓање": every employee without a birth date gets the one its
    // personal number carries. How many were set.
    int birthDates();
    void clearDatapoc();
    void newNote();
    void printRecord(bool filled);
    void monthlyList(MonthlyList list);
    void pickMonth();
    int currentEmployee() const;
    // The photo's full path ("" when there is none to show).
    QString photoPath() const;

protected:
    void FormActivate() override;
    void FormClose() override;
    QString helpLocation() const override;

private:
    data::Session session() const;
    QString archiveRoot() const;
    void afterEmployeeMove();
    void reopenNotes();
    void chooseModel();

    shell::Dm1Shell& m_shell;
    payroll::Dm2Payroll& m_payroll;
    data::Connection& m_conn;
    QWidget* m_mpinTab = nullptr;
    QWidget* m_epddTab = nullptr;
};

extern Tf_kadrovska2* f_kadrovska2;

} // namespace kovra::hr_assets
