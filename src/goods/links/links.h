#pragma once
// Rows that hang on a goods document header by its key: the files linked to
// a document (dok_link) and the costs of an outgoing document (dok_tros).
// Any tab that shows a header gives its rows the header's key, its edit
// guard and its write rule (DocumentRows); the links sub-tab's commands
// ("Поврзи фајл", "Фолдер", "Отвори фајл ") work on any such link rows
// (DocumentLinks), so every tab with links shares them.
//
//     setUpDocumentRows(Qvlez_link, "dok_link", DQvlez1, owner);
//     DocumentLinks(Qvlez_link).openFile();

#include "data/guard.h"

#include <QString>

#include <functional>

namespace kovra::data {
class Connection;
class DataSource;
class Query;
} // namespace kovra::data

namespace kovra::goods {

// What the tab of a header gives the rows hanging on it.
struct DocumentRows {
    data::Connection* conn = nullptr;
    // The key (dokbroj1) of the header the tab shows; empty when none.
    std::function<QString()> document;
    // The tab's edit guard (DaliMatVlez, DaliMatIzlez, ...): true when the
    // document may NOT be changed; its reason is already in the status bar.
    std::function<bool()> mayNotChange;
    // The write rule of document `dokbroj1` (documentWriteRule of its tab).
    std::function<data::WriteRule(const QString& dokbroj1)> rule;
    // A write refused in its transaction (the document locked or posted on
    // another workstation meanwhile): its reason. The rows are back as
    // last stored.
    std::function<void(const QString& reason)> refused;
};

// `rows` as the rows of `table` (one with `dokbroj1`) of the header behind
// `header`: the header's rows, a new one taking its key; an insert, edit or
// delete is cancelled silently while the tab's guard refuses (and an insert
// while no header is shown). Every post and delete is written at once, in
// one transaction that passes the document's write rule with the header's
// locks read there (goods::guardDocumentWrite); a refusal there puts the
// rows back as last stored and tells `owner.refused`.
void setUpDocumentRows(data::Query& rows, const char* table, data::DataSource& header, DocumentRows owner);

// Whether a link names a file that can be opened or shown: an absolute path
// of an existing regular file.
enum class LinkedFile { Ready, NoLink, Missing, NotAFile };
LinkedFile checkLinkedFile(const QString& link);
// The operator's text for a link that is not Ready.
QString linkedFileMessage(LinkedFile state, const QString& link);

// The commands of a links sub-tab over link rows set up as above.
class DocumentLinks {
public:
    explicit DocumentLinks(data::Query& rows) : m_rows(rows) {}

    // "Поврзи фајл": the file chosen (the dialog opens on the current row's
    // link) becomes the link of a new row (`newLink`, "Нов линк") or of the
    // current one, which is posted. Nothing is written when no file is
    // chosen, and a path longer than the column holds is refused with a
    // message. Whether a row was posted.
    bool linkFile(bool newLink);
    // "Фолдер": the folder of the current row's file shown with the file
    // selected; "Отвори фајл ": the file opened by the desktop. Only for a
    // link to an existing regular file, else a message and nothing opened.
    bool showFolder();
    bool openFile();

private:
    // The current row's link when it names a file; otherwise empty, after
    // the message.
    QString readyLink();

    data::Query& m_rows;
};

} // namespace kovra::goods
