#pragma once
// The client's periodic activities (Tf_notes, f_notes, "Активности за
// клиент"): the tree of groups and activities, all of them or only the due
// ones, the current activity's deadline and history with "+1", and the setup
// page with the period kinds, the predefined activities, the client's own
// activities and the two ways to start a client's tree. Opened by the main
// window's "Notes" (open()).

#include "ui/commandlabel.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace kovra::shell {

class Dm1Shell;
class Dm7Notes;

class Tf_notes : public ui::Form {
    Q_OBJECT
public:
    Tf_notes(Dm1Shell& shell, Dm7Notes& notes, QWidget* parent = nullptr);
    ~Tf_notes() override;

    Dm7Notes& notes() const { return m_notes; }

    // Columns of the history grid.
    enum HistoryColumn { ColData, ColPrip, ColKraj, ColZabeleska, ColOperator };

    QLabel* Label1;              // "ПЕРИОДИЧНИ АКТИВНОСТИ ЗА КЛИЕНТ" and the client's name
    QRadioButton* RadioSite;     // "Сите"
    QRadioButton* RadioDospeani; // "Доспеани"
    QTreeWidget* TreeView1;      // groups and activities
    QTabWidget* PageControl1;    // "Активности", "Поставености"
    // page "Активности"
    QLabel* LabelAktivnost;      // the current activity's name
    QLabel* LabelDospeva;        // "Доспева"
    QLabel* LabelPosledna;       // "Последна"
    QLabel* LabelNadminat;       // "Терминот е надминат"
    QPushButton* Button1;        // "+1"
    ui::DBGrid* DBGrid3;         // the history
    // The linked documents of the current execution and of the client;
    // hidden until the document store installs them.
    QLabel* Image1;              // "Поврзани документи со овоаа активностч"
    QLabel* Image2;              // "Поврзани документи со овој клиент"
    ui::ClickLabel* LabelInfo1;  // " i " of the page "Активности"
    ui::ClickLabel* LabelHelp1;  // its usage text
    // page "Поставености"
    QListWidget* ListBox1;       // "Период": the period kinds
    QListWidget* ListBox2;       // "Поединечна активност": the predefined activities
    ui::DBGrid* DBGrid1;         // the groups
    ui::DBGrid* DBGrid2;         // the current group's activities
    QPushButton* Button2;        // "Активирај иницијални"
    QPushButton* Button3;        // "Превземи од клиент"
    QLineEdit* Edit1;            // the client to copy from
    ui::ClickLabel* LabelInfo2;  // " i " of the setup page
    ui::ClickLabel* LabelHelp2;  // its usage text

    // The main window's "Notes": the lists reopened, the deadlines worked
    // out, the tree built, the window shown.
    void open();
    void recalc_termini();
    void treerefresh();
    // The node chosen in the tree: its group, and for an activity the
    // activity, become current.
    void TreeView1Click(QTreeWidgetItem* item);
    void RadioClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ListBox1Click(int row);
    void ListBox1DblClick(int row);
    void ListBox2DblClick(int row);
    void DBGrid3CellClick(int col);

    QString helpLocation() const override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void showActivity();

    Dm1Shell& m_shell;
    Dm7Notes& m_notes;
};

extern Tf_notes* f_notes;

} // namespace kovra::shell
