#pragma once
// "Архива": the client's register of archived documents, per business
// year: the register with its filter, adding entries and moving scanned
// files into the archive folder tree, and the kinds and folders. Other
// areas use vidi_arh_folder, Label66Click and Button2Click without showing
// it.

#include "books/dm2_archive.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}
namespace kovra::ledger {
class Dm1Ledger;
class PartnerPickGrid;
}
namespace kovra::ui {
class DBGrid;
class DBEdit;
class DBText;
}

namespace kovra::books {

class Tf_Arhiva : public ui::Form {
    Q_OBJECT
public:
    Tf_Arhiva(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, Dm2Archive& archive,
              QWidget* parent = nullptr);
    ~Tf_Arhiva() override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;          // "Преглед"
    QWidget* TabSheet2;          // "Додавање во архива"
    QWidget* TabSheet3;          // "Поставености"
    QLabel* StatusBar1;

    // ---- "Преглед"
    QPushButton* Label66;        // "Година": the session year into the box
    QLineEdit* Edit1;            // year box
    ui::DBGrid* DBGrid1;         // kinds with entries
    ui::DBGrid* DBGrid2;         // the register
    ui::DBText* DBText1;         // sl_broj
    ui::DBEdit* DBEdit1;         // folderdok "Поврзан фајл"
    QLineEdit* Edit2;            // "Архивски број"
    QLineEdit* Edit3;            // "Барај по опис"
    QPushButton* Button1;        // "Ослободи"
    QPushButton* Label9;         // "Од": the whole year
    QLineEdit* Edit4;            // from
    QLineEdit* Edit5;            // to
    QLineEdit* Edit6;            // "барај фирма (ја заменува тековната)"
    QCheckBox* CheckBox1;        // "Може промени"
    QPushButton* Button2;        // "Отвори фајл"
    QPushButton* Button3;        // "Фолдер"
    QPushButton* Button4;        // "Додај фајл"
    QPushButton* Button5;        // print the register book
    QPushButton* Button6;        // print the archive stamp

    // ---- "Додавање во архива"
    ui::DBGrid* DBGrid3;         // the tenant's kinds
    QLabel* Label20;             // "Архива група": the chosen kind
    QPushButton* Button7;        // "Нов документ"
    ui::DBEdit* DBEdit2;         // arhivskibroj
    ui::DBEdit* DBEdit3;         // datapriem
    ui::DBEdit* DBEdit4;         // data
    ui::DBEdit* DBEdit5;         // opis
    ui::DBEdit* DBEdit6;         // firma
    ui::DBEdit* DBEdit7;         // folderdok
    ui::DBText* DBText2;         // sl_broj
    QLabel* Label21;             // the partner's name
    QLineEdit* Edit7;            // partner search of the new entry
    QListWidget* FileListBox1;   // "Листа на скенирани документи"
    QPushButton* Button8;        // "Рефреш"
    QPushButton* Image1;         // the scan folder in the file manager
    QLineEdit* Edit8;            // the chosen scan, relative to the scan folder
    QPushButton* Button9;        // "Додај го фајлот во архива и смести го во архивскиот фолдер"
    QPushButton* Button10;       // "Пребарувај"
    QPushButton* Button11;       // "Folder"

    // ---- "Поставености"
    ui::DBGrid* DBGrid4;         // kinds table
    QPushButton* Button12;       // "Земи предефинирани видови"
    QLineEdit* Edit9;            // comp.scanfolder
    ui::DBEdit* DBEdit8;         // clients.folderkadro
    QPushButton* Button13;       // ">"
    QLineEdit* Edit10;           // the new root
    QPushButton* Button14;       // "Мигрирај"

    ledger::PartnerPickGrid* DBGrid7;   // partner hits

    // ---- operations other areas use
    // The client's archive root folder, made when it has none.
    QString vidi_arh_folder();
    // The year in the box (the session year when empty) as the whole range.
    void Label66Click();
    // Opens the file of an entry (the current one without an argument).
    void Button2Click();
    void otvori(const QString& folderdok);

    void Edit1Exit();
    void postavi_filter();
    void Button1Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Button14Click();
    void barajFirma(QLineEdit* box, bool fromRegister);
    void refreshScans();
    // Shows the window from the main window's "Архива".
    void showFromMainWindow();

    QString helpLocation() const override { return QStringLiteral("Arhiva:"); }

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    QString scanFolder() const;
    QString currentKind() const;
    void takePartner(int firma);
    void setStatus(const QString& text);
    void foldKinds(bool open);

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    Dm2Archive& m_dm;
    bool m_pickForRegister = false;
};

extern Tf_Arhiva* f_Arhiva;

} // namespace kovra::books
