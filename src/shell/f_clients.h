#pragma once
// The client register window (Tf_clients, f_clients, "Clients"): the list
// of the tenant's clients over DM1.Qclients, the edit page with the firm's
// data, group keys and option flags, the authorised persons, the new-client
// command, the search-name rebuild, the card colour, the logo and the CSV
// export. Changes need the box "Може промени".

#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QHash>
#include <QIcon>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kovra::shell {

class Dm1Clients;
class Dm1Shell;
class TGlaven0;

// Pictures of the grids' 0/1 columns: [0] off, [1] on.
QList<QIcon> activeIcons();
QList<QIcon> lockIcons();

// One option column of the settings box.
struct ClientOption {
    QString section;
    QString column;
    QString caption;
    QString hint;
};
// The option columns in the order and sections the window shows them.
const std::vector<ClientOption>& clientOptions();

class Tf_clients : public ui::DialogForm {
    Q_OBJECT
public:
    // Works on `clients` (DM1's client part when null).
    Tf_clients(Dm1Shell& dm, Dm1Clients& clients, QWidget* parent = nullptr);
    ~Tf_clients() override;
    // Its items in the main window's menus; they leave with the window.
    void installMenuItems(TGlaven0& main);

    QLabel* Label1 = nullptr;          // title "Клиенти": shows the number box
    QLineEdit* Edit1 = nullptr;        // number of the next new client
    QCheckBox* CheckBox1 = nullptr;    // "Може промени"
    ui::DBGrid* DBGrid1 = nullptr;     // the clients
    QTabWidget* PageControl1 = nullptr;
    ui::DBGrid* DBGrid2 = nullptr;     // authorised persons
    ui::DBNavigator* DBNavigator2 = nullptr;
    QPushButton* Button1 = nullptr;    // "нов"
    QPushButton* Button2 = nullptr;    // "En>Mak"
    QPushButton* Button3 = nullptr;    // "*"
    QPushButton* Button4 = nullptr;    // "Основна боја"
    QPushButton* Button5 = nullptr;    // "Смени боја"
    QPushButton* Button6 = nullptr;    // "415х90"
    QPushButton* Button7 = nullptr;    // "Export csv"
    QPushButton* Button8 = nullptr;    // "Податоци за Извозна фактура"
    QFrame* Shape1 = nullptr;          // the card colour

    // The edit box and check box of a column (null when the window has none).
    ui::DBEdit* edit(const QString& column) const { return m_edits.value(column); }
    ui::DBCheckBox* option(const QString& column) const { return m_options.value(column); }

    // The export-invoice data window belongs to the goods part; the button
    // shows only once that part sets this.
    void setExportInvoiceWindow(std::function<void()> show);

    // Where "Export csv" writes (the temp folder's Clienti.csv).
    static QString exportPath();

    // Handlers
    void Label1Click();
    void CheckBox1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void DBGrid1CellClick(int col);
    // Leaving a box of the client's data saves the row when changes are allowed.
    void saveRow();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void buildControls();
    void buildLayout();
    ui::DBEdit* addEdit(const QString& column);
    void showColour();
    void setColour(int colour);

    Dm1Shell& m_dm;
    Dm1Clients& m_clients;
    QHash<QString, ui::DBEdit*> m_edits;
    QHash<QString, ui::DBCheckBox*> m_options;
    std::vector<ui::DBCheckBox*> m_optionBoxes;
    std::function<void()> m_exportInvoice;
};

// The program's instance.
extern Tf_clients* f_clients;

} // namespace kovra::shell
