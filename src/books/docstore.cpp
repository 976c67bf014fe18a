/*
 * Keeps whole files as rows of the table dokumenti and moves them between two states held in
 * obraboten: 0 for waiting in a family, 1 for attached to a record. Uploads create rows in either
 * state, attach and detach switch it, and the listing methods share one reader that leaves the
 * bytes out; only content() fetches them, for saveTo(). Writes run in a transaction that passes
 * the write guard first. The archive mark is a separate step on the program's own tables: after a
 * change here a caller takes the number from mark() and hands it to writeArchiveMark().
 */
#include "books/docstore.h"

#include "core/errors.h"
#include "core/settings.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "office/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kovra::books {

namespace {

// Turns row ids into the variants bindList takes. Its callers return early on an empty list, so
// the "in (:ids)" clauses are not run without ids.
QVariantList ids(const QList<int>& list)
{
    QVariantList v;
    for (int id : list)
        v.append(id);
    return v;
}

// Joins the three description lines with line breaks, keeping empty ones, so line two is the
// second line of mopis even when the first is blank. Uploading to a record ends the text with one
// more break and attaching does not, so the same link gives two slightly different texts.
QString mopisOf(const DocLink& link, bool finalBreak)
{
    QString text = link.opis1 + u'\n' + link.opis2 + u'\n' + link.opis3;
    if (finalBreak)
        text += u'\n';
    return text;
}

// The order matters: list() reads these columns by position, 0 for iddokumenti up to 8 for
// arhbroj. A column added or moved here must be changed there too. celdokument is left out so that
// a listing does not carry the file contents.
constexpr const char* kFileColumns = "iddokumenti, imefajl, opis, mopis, poteklo, firma, datavnes, size, arhbroj";

} // namespace

// Reads the connection from the settings, with defaults only for host, port and database name.
// Values are trimmed except the password, where a leading or trailing space may belong to it.
data::ConnectionParams docStoreParams(const QString& channelBackupHost)
{
    const auto& s = core::Settings::instance();
    data::ConnectionParams p;
    p.host = s.value(QStringLiteral("docstore.host"), channelBackupHost).trimmed();
    bool ok = false;
    const int port = s.value(QStringLiteral("docstore.port"), QStringLiteral("3320")).toInt(&ok);
    // Text that is no number, zero and negative values fall back to 3320, so "abc" and "0" both
    // give the default port.
    p.port = ok && port > 0 ? port : 3320;
    p.socket = s.value(QStringLiteral("docstore.socket")).trimmed();
    p.database = s.value(QStringLiteral("docstore.name"), QStringLiteral("doc_store")).trimmed();
    p.user = s.value(QStringLiteral("docstore.user")).trimmed();
    p.password = s.value(QStringLiteral("docstore.password"));
    // Only 1, true and yes, in either case, switch TLS on; any other text, also "on", leaves it
    // off.
    const QString tls = s.value(QStringLiteral("docstore.tls")).trimmed().toLower();
    p.tls = tls == QLatin1String("1") || tls == QLatin1String("true") || tls == QLatin1String("yes");
    p.tlsCa = s.value(QStringLiteral("docstore.tls_ca")).trimmed();
    // Two seconds, in milliseconds.
    p.connectTimeoutMs = 2000;
    p.compress = true;
    return p;
}

QStringList applyDocStoreSchema(const data::ConnectionParams& admin, const QString& database)
{
    return data::applySchemaDatabase(admin, database, QStringLiteral("docstore"), QStringLiteral("docstore.name"));
}

// Splits off the remainder and rounds up above 500, or at exactly 500 when the quotient is odd:
// 2500 gives 2, 3500 gives 4. For the upload limit this means 5,000,500 bytes still count as 5000
// and pass, while 5,000,501 count as 5001 and are refused.
qint64 DocStore::thousands(qint64 bytes)
{
    qint64 q = bytes / 1000;
    const qint64 r = bytes % 1000;
    if (r > 500 || (r == 500 && (q % 2) == 1))
        ++q;
    return q;
}

data::WriteRule docStoreWriteRule(const data::Session& session)
{
    return data::WriteRule(session, data::Right::none(), data::WriteScope::Any);
}

// Keeps a reference to the connection, which must outlive the store, but its own session, used to
// build the write rule anew for each write.
DocStore::DocStore(data::Connection& conn, StoreScope scope, data::Session session)
    : m_conn(conn), m_scope(scope), m_session(std::move(session))
{
}

// Shared reader of the listings. The statement must select exactly kFileColumns, since the fields
// are taken by index.
std::vector<StoredFile> DocStore::list(const data::Sql& sql)
{
    std::vector<StoredFile> out;
    data::ResultSet rs = m_conn.query(sql);
    while (rs.next()) {
        StoredFile f;
        f.id = rs.value(0).toInt();
        f.imefajl = rs.text(1);
        f.opis = rs.text(2);
        f.mopis = rs.text(3);
        f.poteklo = rs.text(4);
        f.firma = rs.value(5).toInt();
        f.datavnes = rs.value(6).toDateTime();
        f.size = rs.value(7).toInt();
        f.arhbroj = rs.text(8);
        out.push_back(std::move(f));
    }
    return out;
}

// Single looks for the record's own origin code and key, Group for the family and group key, so
// Group also finds files of other records that share the group. iddokumenti settles the order of
// equal times, which are normal: one upload call gives all its files the same datavnes.
std::vector<StoredFile> DocStore::attached(const DocLink& link, View view)
{
    const QByteArray cols(kFileColumns);
    if (view == View::Single)
        return list(data::Sql("select " + cols
                                  + " from dokumenti where (server=?) and (knig=?) and (client=?) and (poteklo=?) and "
                                    "(vrska=?) and (obraboten=1) order by datavnes, iddokumenti",
                              {m_scope.server, m_scope.knig, m_scope.client, link.poteklo, link.vrska}));
    return list(data::Sql("select " + cols
                              + " from dokumenti where (server=?) and (knig=?) and (client=?) and (poteklo2=?) and "
                                "(grupa=?) and (obraboten=1) order by datavnes, iddokumenti",
                          {m_scope.server, m_scope.knig, m_scope.client, link.poteklo2, link.grupa}));
}

// Compares poteklo with the family, which works because uploading unattached and detaching both
// write the family into poteklo as well as poteklo2.
std::vector<StoredFile> DocStore::unattached(const QString& family)
{
    return list(data::Sql("select " + QByteArray(kFileColumns)
                              + " from dokumenti where (server=?) and (knig=?) and (client=?) and (poteklo=?) and "
                                "(obraboten=0) order by datavnes, iddokumenti",
                          {m_scope.server, m_scope.knig, m_scope.client, family}));
}

// Works file by file: size check, read, then one transaction for the name check and the insert. A
// missing or unreadable path throws and ends the call, but files stored before it stay, as their
// transactions are already committed.
DocStore::UploadResult DocStore::upload(const QStringList& paths, const DocLink& link, bool unattachedOnly,
                                        const QDateTime& now, const std::function<void(const QString&)>& progress)
{
    UploadResult result;
    const QString family = link.poteklo2;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        // The size is judged before a byte is read, so a huge file costs nothing.
        if (!info.isFile() || thousands(info.size()) > kMaxThousands) {
            if (info.isFile())
                result.tooLarge.append(name);
            else
                throw core::FileError(QStringLiteral("Не постои фајлот"), path);
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw core::FileError(QStringLiteral("Фајлот не може да се прочита"), path);
        const QByteArray bytes = file.readAll();
        // Measured again on the bytes really read, because the file may have grown since its size
        // was asked.
        if (thousands(bytes.size()) > kMaxThousands) {
            result.tooLarge.append(name);
            continue;
        }
        // Called before the name check, so it also hears names that then end up in skipped.
        if (progress)
            progress(name);
        // The part after the last dot, cut to five characters: "a.tar.gz" gives "gz".
        const QString ext = info.suffix().left(5);
        // The result tells whether a row was inserted; false means the name was already listed. A
        // refusal by the guard is not caught here and reaches the caller.
        const bool stored = data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, docStoreWriteRule(m_session));
            // The target list's names, read under its lock row: two
            // workstations uploading one name to one list store it once,
            // also when the list is still empty.
            data::lockRow(c, unattachedOnly ? QStringLiteral("dokumenti:%1#%2#%3#%4")
                                                  .arg(m_scope.server).arg(m_scope.knig).arg(m_scope.client).arg(family)
                                            : QStringLiteral("dokumenti:%1#%2#%3#%4#%5")
                                                  .arg(m_scope.server).arg(m_scope.knig).arg(m_scope.client)
                                                  .arg(link.poteklo, link.vrska));
            // Counts the target list, chosen by the same keys as the lock: the family's waiting
            // files, or the record's attached ones.
            data::Sql same = unattachedOnly
                ? data::Sql("select count(*) from dokumenti where (server=?) and (knig=?) and (client=?) and "
                            "(poteklo=?) and (obraboten=0)",
                            {m_scope.server, m_scope.knig, m_scope.client, family})
                : data::Sql("select count(*) from dokumenti where (server=?) and (knig=?) and (client=?) and "
                            "(poteklo=?) and (vrska=?) and (obraboten=1)",
                            {m_scope.server, m_scope.knig, m_scope.client, link.poteklo, link.vrska});
            // The new row's red is this count plus one, so the fourth file of a list gets 4. The
            // count is taken under the lock, so two uploads to one list cannot both read the same
            // number.
            const int listed = c.scalar(same).toInt();
            data::Sql dup = unattachedOnly
                ? data::Sql("select count(*) from dokumenti where (server=?) and (knig=?) and (client=?) and "
                            "(poteklo=?) and (obraboten=0) and (imefajl=?)",
                            {m_scope.server, m_scope.knig, m_scope.client, family, name})
                : data::Sql("select count(*) from dokumenti where (server=?) and (knig=?) and (client=?) and "
                            "(poteklo=?) and (vrska=?) and (obraboten=1) and (imefajl=?)",
                            {m_scope.server, m_scope.knig, m_scope.client, link.poteklo, link.vrska, name});
            if (c.scalar(dup).toInt() > 0)
                return false;
            // A waiting file is written without vrska, grupa, firma and mopis, which attach()
            // fills in later. In both cases izvorenfolder takes the full path with the file name,
            // cut to 180 characters.
            if (unattachedOnly)
                c.exec(data::Sql("insert into dokumenti (server,knig,client,poteklo,poteklo2,imefajl,extenzija,"
                                 "izvorenfolder,size,datavnes,obraboten,red,celdokument) values (?,?,?,?,?,?,?,?,?,?,0,?,?)",
                                 {m_scope.server, m_scope.knig, m_scope.client, family, family, name, ext,
                                  info.absoluteFilePath().left(180), int(thousands(bytes.size())), now, listed + 1,
                                  bytes}));
            else
                c.exec(data::Sql("insert into dokumenti (server,knig,client,poteklo,poteklo2,imefajl,extenzija,"
                                 "izvorenfolder,size,datavnes,vrska,grupa,obraboten,red,firma,mopis,celdokument) "
                                 "values (?,?,?,?,?,?,?,?,?,?,?,?,1,?,?,?,?)",
                                 {m_scope.server, m_scope.knig, m_scope.client, link.poteklo, family, name, ext,
                                  info.absoluteFilePath().left(180), int(thousands(bytes.size())), now, link.vrska,
                                  link.grupa, listed + 1, link.firma, mopisOf(link, true), bytes}));
            return true;
        });
        if (stored)
            ++result.uploaded;
        else
            result.skipped.append(name);
    }
    return result;
}

// Without the permission nothing is opened or written. Otherwise the guard runs before the work in
// the same transaction, so a refusal comes before any change. True means the work was committed,
// not that a row matched.
bool DocStore::withPermission(bool wholeDocument, const std::function<void(data::Connection&)>& work)
{
    if (!wholeDocument)
        return false;
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, docStoreWriteRule(m_session));
        work(c);
    });
    return true;
}

// Needs a link with origin code and key. The condition obraboten=0 leaves alone a file that was
// attached elsewhere after the list was shown, so it is not pulled from its record; the call still
// returns true.
bool DocStore::attach(const QList<int>& list, const DocLink& link, bool wholeDocument)
{
    if (list.isEmpty() || !link.isSet())
        return false;
    return withPermission(wholeDocument, [&](data::Connection& c) {
        c.exec(data::Sql("update dokumenti set vrska=:vrska, grupa=:grupa, obraboten=1, poteklo=:poteklo, "
                         "poteklo2=:poteklo2, firma=:firma, mopis=:mopis where (server=:server) and (knig=:knig) and "
                         "(client=:client) and (obraboten=0) and iddokumenti in (:ids)")
                   .bind("vrska", link.vrska)
                   .bind("grupa", link.grupa)
                   .bind("poteklo", link.poteklo)
                   .bind("poteklo2", link.poteklo2)
                   .bind("firma", link.firma)
                   .bind("mopis", mopisOf(link, false))
                   .bind("server", m_scope.server)
                   .bind("knig", m_scope.knig)
                   .bind("client", m_scope.client)
                   .bindList("ids", ids(list)));
    });
}

// Clears the key and writes the family into both origin columns, which is where unattached()
// looks. grupa, firma and mopis stay on the row until the next attach() overwrites them; the Group
// view does not show it meanwhile, since it asks for obraboten=1.
bool DocStore::detach(const QList<int>& list, const QString& family, bool wholeDocument)
{
    if (list.isEmpty())
        return false;
    return withPermission(wholeDocument, [&](data::Connection& c) {
        c.exec(data::Sql("update dokumenti set vrska='', obraboten=0, poteklo=:family, poteklo2=:family "
                         "where (server=:server) and (knig=:knig) and (client=:client) and (obraboten=1) and "
                         "iddokumenti in (:ids)")
                   .bind("family", family)
                   .bind("server", m_scope.server)
                   .bind("knig", m_scope.knig)
                   .bind("client", m_scope.client)
                   .bindList("ids", ids(list)));
    });
}

// Deletes in either state, as there is no condition on obraboten.
bool DocStore::remove(const QList<int>& list, bool wholeDocument)
{
    if (list.isEmpty())
        return false;
    return withPermission(wholeDocument, [&](data::Connection& c) {
        c.exec(data::Sql("delete from dokumenti where (server=:server) and (knig=:knig) and (client=:client) and "
                         "iddokumenti in (:ids)")
                   .bind("server", m_scope.server)
                   .bind("knig", m_scope.knig)
                   .bind("client", m_scope.client)
                   .bindList("ids", ids(list)));
    });
}

// Counts as the Single view does and caps the result: 0, 1 and 2 stay, 7 becomes 2.
int DocStore::mark(const DocLink& link)
{
    const int n = m_conn
                      .scalar(data::Sql("select count(*) from dokumenti where (server=?) and (knig=?) and (client=?) "
                                        "and (poteklo=?) and (vrska=?) and (obraboten=1)",
                                        {m_scope.server, m_scope.knig, m_scope.client, link.poteklo, link.vrska}))
                      .toInt();
    return n >= 2 ? 2 : n;
}

// Origin codes without a file in the asked state have no entry, rather than a zero.
std::vector<std::pair<QString, int>> DocStore::counts(bool attachedFiles)
{
    std::vector<std::pair<QString, int>> out;
    data::ResultSet rs = m_conn.query(data::Sql(
        "select poteklo, count(*) from dokumenti where (server=?) and (knig=?) and (client=?) and (obraboten=?) "
        "group by poteklo order by poteklo",
        {m_scope.server, m_scope.knig, m_scope.client, attachedFiles ? 1 : 0}));
    while (rs.next())
        out.emplace_back(rs.text(0), rs.value(1).toInt());
    return out;
}

std::vector<StoredFile> DocStore::filesOf(const QString& poteklo, bool attachedFiles)
{
    return list(data::Sql("select " + QByteArray(kFileColumns)
                              + " from dokumenti where (server=?) and (knig=?) and (client=?) and (obraboten=?) and "
                                "(poteklo=?) order by datavnes, iddokumenti",
                          {m_scope.server, m_scope.knig, m_scope.client, attachedFiles ? 1 : 0, poteklo}));
}

// The scope is part of the condition, so an id belonging to another client comes back with found
// false, just like one that was deleted.
DocStore::Content DocStore::content(int id)
{
    Content c;
    data::ResultSet rs = m_conn.query(data::Sql("select imefajl, celdokument from dokumenti where (iddokumenti=?) and "
                                                "(server=?) and (knig=?) and (client=?)",
                                                {id, m_scope.server, m_scope.knig, m_scope.client}));
    if (rs.next()) {
        c.found = true;
        c.imefajl = rs.text(0);
        // Built with an explicit length, so zero bytes inside a file do not cut it short, and
        // copied, so the bytes outlive the result set.
        c.bytes = QByteArray(rs.rawData(1), qsizetype(rs.rawLength(1)));
    }
    return c;
}

QString DocStore::saveTo(int id, const QString& folder)
{
    const Content c = content(id);
    if (!c.found)
        throw core::FileError(QStringLiteral("Документот не постои во складиштето"));
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Фолдерот не може да се направи"), folder);
    // The stored name comes from whoever uploaded it: made one plain name,
    // inside the target folder.
    const QString path = office::pathUnder(folder, c.imefajl);
    // QSaveFile writes to a temporary file and replaces the target only on commit. After a short
    // write or a failed commit, a file already there under that name keeps its old contents.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(c.bytes) != c.bytes.size() || !out.commit())
        throw core::FileError(QStringLiteral("Фајлот не може да се запише"), path);
    return path;
}

namespace {

// The mark's one statement in its own transaction behind `rule`; a refusal
// writes nothing and says nothing.
bool markUnder(data::Connection& conn, const data::WriteRule& rule, const data::Sql& update)
{
    // Only the guard's refusal becomes false; a database error still goes up to the caller. False
    // also stands for an update that matched no row.
    try {
        return data::runTransaction(conn, [&](data::Connection& c) {
            data::guardWrite(c, rule);
            return c.exec(update) > 0;
        });
    } catch (const data::Refused&) {
        return false;
    }
}

} // namespace

// `conn` is the connection to the program's own tables, not the store's, so the mark cannot share
// a transaction with the change of files and has to follow it.
bool writeArchiveMark(data::Connection& conn, const data::Session& session, const DocLink& link, int mark)
{
    // The mark counts the store's files, which keep no year: it follows
    // them also on a locked voucher or year, and changes nothing else of
    // the row.
    const QString code = link.poteklo;
    if (code == QLatin1String("FIN") || code == QLatin1String("FIN2")) {
        if (link.poteklo2 != QLatin1String("FIN"))
            return false;
        const data::WriteRule finance(session, data::Right("f01"), data::WriteScope::Any);
        if (code == QLatin1String("FIN"))
            return markUnder(conn, finance,
                             data::Sql("update gkniga2 set arh2=? where (kcgpn=?) and (arh2<>?)", {mark, link.vrska, mark}));
        // Splits at the last hash, so the voucher key may itself contain one: "12#5#77" gives
        // kcgpn "12#5" and idgkniga 77. A key without a hash, or without a number after it, writes
        // nothing.
        const qsizetype hash = link.vrska.lastIndexOf(u'#');
        if (hash < 0)
            return false;
        bool ok = false;
        const int id = link.vrska.mid(hash + 1).toInt(&ok);
        if (!ok)
            return false;
        // Both halves must match, so a line id paired with another voucher's key changes nothing.
        return markUnder(conn, finance,
                         data::Sql("update gkniga set arh2=? where (idgkniga=?) and (kcgpn=?) and (arh2<>?)",
                                   {mark, id, link.vrska.left(hash), mark}));
    }
    if (code == QLatin1String("MAT1") || code == QLatin1String("MAT2") || code == QLatin1String("MAT3")) {
        // Goods documents go through their own class under a rule that asks for no module right; a
        // refusal is turned into false here too, as for vouchers.
        try {
            return goods::Documents(conn, data::WriteRule(session, data::Right::none(), data::WriteScope::Any))
                .markFiled(link.vrska, mark);
        } catch (const data::Refused&) {
            return false;
        }
    }
    return false;
}

// Judges by the last suffix alone, in lower case: "Report.PDF" opens, "report.pdf.exe" counts as
// exe and does not, and neither does a name without a suffix. The contents are not looked at.
bool opensDirectly(const QString& fileName)
{
    static const QStringList kinds{
        QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("doc"), QStringLiteral("docx"),
        QStringLiteral("odt"), QStringLiteral("rtf"), QStringLiteral("xls"), QStringLiteral("xlsx"),
        QStringLiteral("ods"), QStringLiteral("csv"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("webp")};
    return kinds.contains(QFileInfo(fileName).suffix().toLower());
}

} // namespace kovra::books
