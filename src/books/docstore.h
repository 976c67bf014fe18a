#pragma once
// The document store: whole files kept on the store server, attached to a
// record of the program (a partner, an item, a voucher or one of its lines,
// a goods document ...) or waiting unattached in their origin family. The
// store is reached on its own connection (settings docstore.*); every
// statement names the installation's server channel, tenant and client.
//
// A record is named by its link: the origin code and family, the record's
// key and group key, the partner and three description lines, filled by the
// window that shows the record (books/doclink.h names the codes in use).

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::books {

// Where the store server is: docstore.host (default `channelBackupHost`, the
// backup address of the server channel), docstore.port (3320), docstore.name
// (doc_store), docstore.user, docstore.password, docstore.tls and
// docstore.tls_ca. Nothing of it is built in.
data::ConnectionParams docStoreParams(const QString& channelBackupHost);

// Creates the store's database on the store server when missing and applies
// the store's schema files (schema/docstore, never the main schema): what
// `kovra-admin docstore` does, and the tests on a second database. Returns
// the files applied now.
QStringList applyDocStoreSchema(const data::ConnectionParams& admin, const QString& database);

// The part of the store an installation sees.
struct StoreScope {
    int server = 0;   // server channel, 0..5
    int knig = 0;
    int client = 0;
};

// The record the store works on (the main window's link context).
struct DocLink {
    QString poteklo;    // origin code (FIN, FIN2, MAT1 ...)
    QString poteklo2;   // origin family (FIN, MT1 ...)
    QString vrska;      // the record's key
    QString grupa;      // the record's group key
    int firma = 0;      // partner number, 0 when none
    QString opis1, opis2, opis3;
    bool isSet() const { return !poteklo.isEmpty() && !vrska.isEmpty(); }
};

// One stored file without its bytes.
struct StoredFile {
    int id = 0;
    QString imefajl;
    QString opis;
    QString mopis;
    QString poteklo;
    int firma = 0;
    QDateTime datavnes;
    int size = 0;
    QString arhbroj;
};

// The rule of the store's writes (data/guard.h), run on the store's own
// connection: the session's own checks (the live server, not view-only). No
// right of a module: the store keeps the files of every area's records, and
// attaching, detaching and deleting need the whole-document permission. No
// year: the store's database holds no client-year rows.
data::WriteRule docStoreWriteRule(const data::Session& session);

class DocStore {
public:
    // Files above this many thousand bytes are refused.
    static constexpr int kMaxThousands = 5000;
    // Size in thousands of bytes, rounded (halves to even).
    static qint64 thousands(qint64 bytes);

    // `session`: the operator's, whose writes the store's rule checks.
    DocStore(data::Connection& conn, StoreScope scope, data::Session session);

    enum class View { Single, Group };
    // The attached files of the record (Single: origin code and key) or of
    // its group (Group: family and group key), oldest first.
    std::vector<StoredFile> attached(const DocLink& link, View view = View::Single);
    // The unattached files of a family, oldest first.
    std::vector<StoredFile> unattached(const QString& family);

    struct UploadResult {
        int uploaded = 0;
        QStringList tooLarge;     // file names refused for their size
        QStringList skipped;      // names the list held already
    };
    // Uploads files (full paths) in order: to the record (attached) or, with
    // `unattachedOnly`, into the family's unattached files. A file above
    // 5,000 thousand bytes is refused; a name the target list holds already
    // is skipped. Each file is stored in its own transaction, the name check
    // made there under a lock. `progress` hears each file name before it is
    // stored.
    UploadResult upload(const QStringList& paths, const DocLink& link, bool unattachedOnly,
                        const QDateTime& now, const std::function<void(const QString&)>& progress = {});

    // Attach the unattached files `ids` to the record, detach attached ones
    // into `family`, delete files: each needs the whole-document permission
    // (false: nothing done). One transaction each.
    bool attach(const QList<int>& ids, const DocLink& link, bool wholeDocument);
    bool detach(const QList<int>& ids, const QString& family, bool wholeDocument);
    bool remove(const QList<int>& ids, bool wholeDocument);

    // 0 no attached file, 1 one, 2 more.
    int mark(const DocLink& link);

    // Per origin code, the number of attached or unattached files.
    std::vector<std::pair<QString, int>> counts(bool attachedFiles);
    // The files of one origin code in that state, without their bytes.
    std::vector<StoredFile> filesOf(const QString& poteklo, bool attachedFiles);

    // The stored name and bytes of one file (read only here).
    struct Content {
        QString imefajl;
        QByteArray bytes;
        bool found = false;
    };
    Content content(int id);
    // Saves a file into `folder` (created when missing) under its stored name
    // made safe, inside that folder; replaces a file of that name. Returns
    // the path written. Throws core::FileError.
    QString saveTo(int id, const QString& folder);

    const StoreScope& scope() const { return m_scope; }
    data::Connection& connection() { return m_conn; }

private:
    std::vector<StoredFile> list(const data::Sql& sql);
    bool withPermission(bool wholeDocument, const std::function<void(data::Connection&)>& work);

    data::Connection& m_conn;
    StoreScope m_scope;
    data::Session m_session;
};

// The record's archive mark (arh2) written after the store changed its
// files: one update of that column alone on the record's row, only when it
// differs, in its own transaction behind the write guard (any year, no
// voucher lock: the mark follows the store). FIN (voucher, gkniga2 by kcgpn)
// and FIN2 (voucher line, gkniga by "kcgpn#idgkniga") need the finance right
// f01 and the family FIN; MAT1 to MAT3 (goods document headers, dok1 by
// dokbroj1) need a session that may write. Other origin codes keep no mark.
// True when a row was changed; a refused mark is false.
bool writeArchiveMark(data::Connection& conn, const data::Session& session, const DocLink& link, int mark);

// Whether a file of this name may be handed to the desktop to open: a
// document or picture type. Anything else is only shown in its folder.
bool opensDirectly(const QString& fileName);

} // namespace kovra::books
