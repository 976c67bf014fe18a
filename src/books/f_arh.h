#pragma once
// "Складирање на документи на сервер": the document store form. It shows
// the files of the record named by its link (filled from the main window's
// link context by whoever opens it), uploads, attaches, detaches, deletes
// and downloads them, and writes the record's archive mark. It works on its
// own connection to the store server, opened when it is activated and
// closed when it closes.

#include "books/docstore.h"
#include "data/query.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ui {
class DBGrid;
}

namespace kovra::books {

class Tf_arh : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_arh(shell::Dm1Shell& shell, QWidget* parent = nullptr);
    ~Tf_arh() override;

    // ---- what the opener sets
    DocLink link;               // the record (the main window's link context)
    int serverno = 0;           // the installation's server channel
    // Where the store is; the module reads the settings (docStoreParams).
    std::function<data::ConnectionParams()> storeParams;
    // Told the record's mark after the form wrote it (the windows' store
    // buttons show it).
    std::function<void(const DocLink& link, int mark)> markWritten;

    QLabel* Label1;             // heading
    QLabel* Label2;             // description lines of the record
    QTabWidget* PageControl1;
    QWidget* TabSheet1;         // "Поврзани документи"
    QWidget* TabSheet2;         // "Неповрзани документи"
    QWidget* TabSheet3;         // "Прегледи"
    QWidget* TabSheet4;         // "Импорт на документи"

    data::Query Qpovrzani;      // attached files (no bytes)
    data::DataSource DQpovrzani{&Qpovrzani};
    data::Query Qnepovrzani;    // unattached files of the family
    data::DataSource DQnepovrzani{&Qnepovrzani};
    data::Query Qnep2;          // files per origin code
    data::DataSource DQnep2{&Qnep2};
    data::Query Qnep3;          // files of one origin code
    data::DataSource DQnep3{&Qnep3};

    ui::DBGrid* DBGrid1;        // attached
    QRadioButton* RadioButton1; // "Поединечно"
    QRadioButton* RadioButton2; // "За група"
    QPushButton* Button1;       // "Врати во Неповрзани"
    QPushButton* Button2;       // "Download на диск"
    QRadioButton* RadioButton3; // "Temp"
    QRadioButton* RadioButton4; // "Downloads"
    QLabel* Label3;             // help text of the attached list

    ui::DBGrid* DBGrid2;        // unattached
    QPushButton* Button3;       // "Поврзи"
    QPushButton* Button4;       // "Download на диск"
    QRadioButton* RadioButton5; // "Temp"
    QRadioButton* RadioButton6; // "Downloads"

    QRadioButton* RadioButton7; // "Неповрзани"
    QRadioButton* RadioButton8; // "Поврзани"
    ui::DBGrid* DBGrid3;        // per origin code
    ui::DBGrid* DBGrid4;        // the code's files
    QPlainTextEdit* Memo1;      // the description lines of the current file
    QPushButton* Button5;       // "Download на диск"

    QLineEdit* Edit1;           // scan folder
    QPushButton* Button6;       // "?"
    QPushButton* Button7;       // "Downloads"
    QPushButton* Button8;       // "Desktop"
    QPushButton* Button9;       // "Documents"
    QPushButton* Button10;      // "Pictures"
    QPushButton* Button11;      // "Temp"
    QPushButton* Button12;      // "Folder"
    QComboBox* ComboBox1;       // file masks
    QListWidget* FileListBox1;  // the folder's files
    QCheckBox* CheckBox1;       // "Во неповрзани"
    QPushButton* Button13;      // "Uploadiraj"
    QLabel* StatusBar1;

    // ---- operations
    void otvori_fajl(const QString& path);
    void Upload();                       // "Uploadiraj"
    void Button1Click();                 // detach
    void Button3Click();                 // attach
    void DownloadSelected(ui::DBGrid* grid, bool downloads);
    void OpenCurrent(ui::DBGrid* grid);  // double click
    void SetGroupMode(bool group);
    void RefreshFiles();                 // the import list
    void SetScanFolder(const QString& folder);
    void RefreshLists();
    void RefreshOverview();
    void RefreshOverviewFiles();
    // Shows the link's description lines, opens the store connection, the
    // lists and the import list, and goes to the first page (each time the
    // form is shown, and when it is asked for another record while open).
    void reload();
    // The open store connection (null while closed).
    data::Connection* store() const { return m_conn.get(); }

    QString helpLocation() const override { return QStringLiteral("Arh dokumenti:"); }

protected:
    void FormShow() override;
    void FormClose() override;

private:
    DocStore storeService();
    QList<int> selectedIds(ui::DBGrid* grid);
    void updateMark();
    QString targetFolder(bool downloads);
    void openStore();
    void closeStore();
    void status(const QString& text);

    shell::Dm1Shell& m_shell;
    std::unique_ptr<data::Connection> m_conn;
    bool m_group = false;
};

extern Tf_arh* f_arh;

} // namespace kovra::books
