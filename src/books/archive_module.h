#pragma once
// The archive register and the document store as a module: the register
// window behind the main window's "Архива", the store form, and the store's
// button beside the records of the windows that exist (partners, items,
// employees, vouchers and their lines, incoming and outgoing documents),
// installed from here through those windows' public members.

#include "books/docstore.h"
#include "shell/subsystem.h"

#include <QAbstractButton>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QPushButton;

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}
namespace kovra::ledger {
class Dm1Ledger;
class Dm1Journal;
class Tf_finansii;
}
namespace kovra::data {
class DataSource;
class Dataset;
}
namespace kovra::goods {
class Dm1Goods;
class Tf_vi;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::books {

class Dm2Archive;

// The group key of a goods document: its key without the last "#" part.
QString documentGroup(const QString& dokbroj1);

// Fills the main window's link context.
void setLink(shell::TGlaven0& main, const DocLink& link);
// Shows the store form on the main window's link context.
void showDocumentStore(shell::TGlaven0& main);

// Puts `widget` into the layout that holds `anchor`, right after it.
bool placeBeside(QWidget* anchor, QWidget* widget);

// The document-store pictures of a record's mark arh2: picture 2 when the
// store holds no file of it, 3 for one, 4 for more.
int archivePictureIndex(int arh2);
// Pictures 2 to 4, drawn once (one image for every button that shows it).
QIcon archivePicture(int index);

// A store button showing the mark arh2 of its dataset's current row
// (sliki_vo_arhiva): again whenever the dataset opens, moves or is read
// again, and at once for a mark the store form has just written. A row is
// known by the key its link names: by default a goods header's `dokbroj1`.
class ArchiveMarkPicture : public QObject {
public:
    using RowKey = std::function<QString(const data::Dataset&)>;
    ArchiveMarkPicture(QAbstractButton* button, data::DataSource& header, RowKey key = {});
    void sliki_vo_arhiva();
    // The mark the store wrote for the row `key`: shown at once when that row
    // is current, and whenever it becomes current again until the dataset is
    // opened afresh (the row read before the store wrote keeps its old mark).
    void markWritten(const QString& key, int arh2);

private:
    QString currentKey() const;
    void show(int arh2);
    QPointer<QAbstractButton> m_button;
    data::DataSource& m_header;
    RowKey m_key;
    QHash<QString, int> m_written;
};

class ArchiveModule : public shell::Module {
public:
    // DM2 is made at its place in the creation order: `archive` and
    // `payroll` reach its parts once it exists.
    ArchiveModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                  ledger::Dm1Journal& journal, goods::Dm1Goods& goods, std::function<Dm2Archive&()> archive,
                  std::function<payroll::Dm2Payroll&()> payroll);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

    // The link of each window's current record (empty when none).
    DocLink partnerLink() const;
    DocLink itemLink() const;
    DocLink voucherLink() const;
    DocLink voucherLineLink() const;
    DocLink incomingLink() const;
    DocLink outgoingLink() const;
    DocLink employeeLink() const;
    // The open first-generation payroll month.
    DocLink payrollLink() const;
    // The client activity notes: the current execution (ACT) and the
    // session's client (CLI1).
    DocLink notesActivityLink() const;
    DocLink notesClientLink() const;

    // The incoming tab's "Архивски број" and the header's archive number
    // on the sub-tab "Документи" of `vi`.
    void installArchiveNumber(goods::Tf_vi& vi);
    // "Архивски број": the open receipt numbered and its invoice entered in
    // the register (archiveIncoming); the header read again.
    void arhivskiBrojVlez(goods::Tf_vi& vi);

    // The ledger window's store buttons, the voucher's (ButtonArh) and the
    // current line's (ButtonArh2), each showing its row's mark, and the lines
    // menu's N9, which selects the line and presses the line's button.
    void installVoucherStore(ledger::Tf_finansii& fin, shell::TGlaven0& main);
    // The mark the store form wrote for `link`, shown on the button of its record.
    void markWritten(const DocLink& link, int mark);

private:
    void installStoreButtons(shell::TGlaven0& main);
    QPushButton* storeButton(QWidget* anchor, const char* name, const QString& hint, shell::TGlaven0& main,
                             std::function<DocLink()> link);

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    ledger::Dm1Journal& m_journal;
    goods::Dm1Goods& m_goods;
    std::function<Dm2Archive&()> m_archive;
    std::function<payroll::Dm2Payroll&()> m_payroll;
    QPointer<ArchiveMarkPicture> m_incomingMark;
    QPointer<ArchiveMarkPicture> m_outgoingMark;
    QPointer<ArchiveMarkPicture> m_voucherMark;
    QPointer<ArchiveMarkPicture> m_lineMark;
};

} // namespace kovra::books
