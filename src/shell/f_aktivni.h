#pragma once
// The window of the clients active in the session year (Tf_aktivni,
// f_aktivni, "Aktivni klienti"): activation one by one or all at once,
// carrying over from the previous year, the bookkeeper fill-down, removal of
// duplicate rows, the year lock, and the four agreements between the
// bookkeeping office and its clients.

#include "report/datasource.h"
#include "report/prepared.h"
#include "report/preview.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QPointer>

class QLineEdit;
class QPushButton;

namespace kovra::shell {

class Dm1Clients;
class Dm1Shell;
class TGlaven0;

enum class Agreement {
    ObrabotkaPodatoci,      // "Договори за обработка на податоци"
    OvlastuvanjeObrabotka,  // "Овластување и Изјава за обработка"
    SmetkovodstveniUslugi,  // "Договор за сметководствени услуги"
    OvlastuvanjeAvrm,       // "Овластување за АВРМ"
};

// The layout's name (file reports/shell/<name>.xml).
QString agreementLayout(Agreement a);
// The folder of the report layouts: setting reports.dir, else "reports"
// beside the program.
QString reportsDir();

class Tf_aktivni : public ui::DialogForm {
    Q_OBJECT
public:
    Tf_aktivni(Dm1Shell& dm, Dm1Clients& clients, QWidget* parent = nullptr);
    ~Tf_aktivni() override;
    // Its items in the main window's menus; they leave with the window.
    void installMenuItems(TGlaven0& main);

    ui::DBGrid* DBGrid1 = nullptr;       // active clients of the year
    ui::DBGrid* DBGrid2 = nullptr;       // all clients
    ui::DBNavigator* DBNavigator1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;      // "Заклучи година да нема промени": shows "зк"
    QCheckBox* CheckBox2 = nullptr;      // "1 клиент"
    QLineEdit* MaskEdit1 = nullptr;      // "Дата договор"
    QLineEdit* MaskEdit2 = nullptr;      // "Дата почеток"
    QPushButton* Button1 = nullptr;      // "Активирај клиент во тековна година"
    QPushButton* Button2 = nullptr;      // "Aktiviraj gi site aktivni klienti"
    QPushButton* Button3 = nullptr;      // "Aktiviraj gi site klienti od prethodna godina"
    QPushButton* Button4 = nullptr;      // "Пренеси книговодител"
    QPushButton* Button5 = nullptr;      // "Отстрани двојни клиенти"
    QPushButton* Button6 = nullptr;      // agreements, in the order of Agreement
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;

    // Columns of DBGrid1.
    enum Column { ColClient, ColName, ColKnigovoditel, ColKonPlus, ColZk, ColMdb, ColMesecno, ColGodisno };

    // Both date boxes := today (the main menu does it before showing).
    void setDatesToday();

    // Fills the print rows for `a` (emptied first) and the office's row,
    // and prepares the layout. No rows: nothing is prepared (empty pages).
    report::PreparedReport prepareAgreement(Agreement a);
    const report::MemorySource& printRows() const { return m_rows; }
    // The preview of the last agreement shown.
    report::PreviewWindow* preview() const { return m_preview; }

    // Handlers
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void printAgreement(Agreement a);
    void CheckBox1Click();
    void DBGrid1CellClick(int col);
    void DBGrid2DblClick();
    // "Поставености" / "Активни клиенти во тековна година".
    void openFromMenu();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void buildControls();
    void buildLayout();
    void fillRows(Agreement a);
    void fillOffice();

    Dm1Shell& m_dm;
    Dm1Clients& m_clients;
    report::MemorySource m_rows;
    report::ScratchRow m_office;
    QPointer<report::PreviewWindow> m_preview;
};

extern Tf_aktivni* f_aktivni;

} // namespace kovra::shell
