/*
 * Keeps the register of archived documents in the table arhiva, together with the folder tree
 * their files lie in. Database changes run in transactions that pass data::guardWrite before they
 * change anything; where an entry or a kind may exist only once, a lock row is taken before the
 * lookup, so lookup and insert act as one step. moveScanIntoArchive joins the two sides: it reads
 * the entry, gets the client's root from ensureArchiveRoot, builds the path with kindFolder and
 * archiveFileName, copies the file and then records the path.
 */
#include "books/archive.h"

#include "core/errors.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "ledger/journal/journallines.h"
#include "office/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovra::books {

namespace {

// A path with '/' separators, also for a Windows path kept in the register,
// and no trailing one (a root such as "C:\" or "/" keeps it).
QString normalised(const QString& path)
{
    // "C:\Arhiva\" gives "C:/Arhiva". Cutting "C:/" to "C:" would name the drive's current folder
    // on Windows, and cutting "/" would leave nothing. A blank path gives an empty one, which
    // migrateArchiveRoot takes as nothing to do.
    QString p = path.trimmed();
    p.replace(u'\\', u'/');
    while (p.size() > 1 && p.endsWith(u'/') && !p.endsWith(QLatin1String(":/")))
        p.chop(1);
    return p;
}

} // namespace

data::WriteRule archiveEntryRule(const data::Session& session, int year)
{
    // The entries' own client-year: its lock is the one read.
    data::Session s = session;
    // Only the local copy gets the entries' year; the caller's session keeps its own.
    s.godina = year;
    return data::WriteRule(s, data::Right("f08"), data::WriteScope::Year);
}

QString archiveReference(const QString& kind, int number, int year)
{
    // The year is cut as text, so 2005 gives "05"; a remainder by 100 would lose the zero.
    return kind + u'-' + QString::number(number) + u'/' + QString::number(year).right(2);
}

// Padding does not count: "02" followed by two blanks is still two characters and no archive kind.
bool isArchiveKind(const QString& kind) { return kind.trimmed().size() >= 4; }

QString defaultArchiveRoot(int client, const QString& clientName)
{
    QString base = core::Settings::instance().value(QStringLiteral("folders.archive"), QStringLiteral("Arhiva")).trimmed();
    // A setting that holds only blanks is trimmed to nothing and falls back to the same folder.
    if (base.isEmpty())
        base = QStringLiteral("Arhiva");
    if (QDir::isRelativePath(base))
        base = QDir(core::paths::workDir()).filePath(base);
    // The name is trimmed after the cut: when the fifteenth character is a blank, the folder name
    // would otherwise end in one, which Windows drops from names.
    const QString name = core::nulinapred(client, 3) + u' ' + core::mb_en2(clientName).left(15).trimmed();
    return office::pathUnder(normalised(base), name);
}

QString kindFolder(const QString& root, int year, const QString& kind)
{
    // The year's folder comes first and the kind's lies inside it. Only the path is built here;
    // moveScanIntoArchive creates the folders.
    return office::pathUnder(office::pathUnder(normalised(root), QString::number(year)), kind.trimmed());
}

QString archiveFileName(const QString& kind, int number, const QString& ending)
{
    // The kind is trimmed as in kindFolder, so the folder and the file carry the same code.
    return kind.trimmed() + u' ' + core::nulinapred(number, 4) + ending;
}

QString scanEnding(const QString& name, bool* incomplete)
{
    // The last dot decides: "scan.2024.pdf" gives ".pdf", and the ten characters include the dot.
    // Without a dot the start of the name serves as the ending, so "scan0001" filed as kind 0203,
    // number 17 becomes "0203 0017scan0001"; the flag reaches the caller as
    // MoveResult::incompleteName.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (incomplete)
        *incomplete = dot < 0;
    if (dot < 0)
        return name.left(10);
    return name.mid(dot).left(10).trimmed();
}

QString ensureArchiveRoot(data::Connection& conn, const data::Session& session)
{
    // The select locks the client's row. Of two workstations that find the root empty, the second
    // waits and then reads the root the first one set.
    return data::runTransaction(conn, [&](data::Connection& c) {
        QString root, name;
        {
            data::ResultSet rs = c.query(data::Sql(
                "select folderkadro, cl_ime from clients where (knig=?) and (client=?) for update",
                {session.knig, session.client}));
            if (!rs.next())
                throw core::KovraError(QStringLiteral("Клиентот не постои"));
            root = rs.text(0).trimmed();
            name = rs.text(1);
            // Only the first row supplies the root and the name; further rows are read and
            // dropped.
            while (rs.next()) {
            }
        }
        // Returned before the guard, so a session without the archive right still gets a root that
        // is already set. Only setting one needs f08.
        if (!root.isEmpty())
            return root;
        // The client's root outlives the years: the archive right alone.
        data::guardWrite(c, data::WriteRule(session, data::Right("f08"), data::WriteScope::Any));
        // Stored and returned with native separators and one at the end; kindFolder normalises it
        // again before building on it.
        const QString made = QDir::toNativeSeparators(defaultArchiveRoot(session.client, name)) + QDir::separator();
        c.exec(data::Sql("update clients set folderkadro=? where (knig=?) and (client=?)",
                         {made, session.knig, session.client}));
        return made;
    });
}

NewEntry addArchiveEntry(data::Connection& conn, const data::Session& session, int year, const QString& kind,
                         const QDate& today, const QDate& data2)
{
    // The number is drawn and the entry inserted in one transaction, so they stand or fall
    // together. An invalid data2 is stored as null.
    return data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, archiveEntryRule(session, year));
        NewEntry e;
        e.number = ledger::nextArchiveNumber(c, session.knig, session.client, year, kind);
        c.exec(data::Sql("insert into arhiva (knig,client,godina,kod_doks,arhivskibroj,datapriem,data,data2) "
                         "values (?,?,?,?,?,?,?,?)",
                         {session.knig, session.client, year, kind, e.number, QDateTime(today, QTime(0, 0)), today,
                          data2.isValid() ? QVariant(data2) : QVariant()}));
        // Read directly after the insert on the same connection, before another insert can replace
        // the value.
        e.id = int(c.lastInsertId());
        return e;
    });
}

EntryStatus registerDocument(data::Connection& conn, const data::Session& session, const DocumentEntry& entry)
{
    const data::WriteRule rule = archiveEntryRule(session, entry.year);
    // A missing right is an ordinary result here, returned before any transaction opens. Whether
    // the year may be written is left to guardWrite.
    if (!rule.right().heldBy(session.rights))
        return EntryStatus::NoRight;
    return data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        // The entry's key is looked for under the lock row of the kind's
        // archive numbers (the one numbering takes too), so two workstations
        // printing the same number write one entry and no number is given
        // beside it.
        data::lockRow(c, ledger::archiveSeries(c, session.knig, session.client, entry.year, entry.kind));
        const bool exists = c.scalar(data::Sql("select count(*) from arhiva where (knig=?) and (client=?) and (godina=?) and "
                                               "(kod_doks=?) and (arhivskibroj=?)",
                                               {session.knig, session.client, entry.year, entry.kind, entry.number}))
                                .toInt()
                            > 0;
        if (exists)
            return EntryStatus::Exists;
        // A document without a valid date gets null in both data and datapriem.
        const QVariant day = entry.data.isValid() ? QVariant(entry.data) : QVariant();
        c.exec(data::Sql("insert into arhiva (knig,client,godina,kod_doks,arhivskibroj,datapriem,data,opis,firma,cfirma,"
                         "folderdok) values (?,?,?,?,?,?,?,?,?,?,?)",
                         {session.knig, session.client, entry.year, entry.kind, entry.number,
                          entry.data.isValid() ? QVariant(QDateTime(entry.data, QTime(0, 0))) : QVariant(), day,
                          entry.opis.left(120), entry.firma, session.cfirma(entry.firma), entry.folderdok.left(250)}));
        return EntryStatus::Added;
    });
}

IncomingArchive archiveIncoming(data::Connection& conn, const data::Session& session, const QString& dokbroj1)
{
    IncomingArchive r;
    if (!data::Right("f08").heldBy(session.rights)) {
        r.message = QStringLiteral("nemate ovlastuvanje za Arhiva");
        return r;
    }
    // The kind is read ahead of the transaction because it names the lock row, and that row has to
    // be taken before the header's.
    QString kind, kindName;
    {
        data::ResultSet rs = conn.query(data::Sql(
            "select k.kod_doks, k.dok_opis from dok1 a join dok k on (k.dok=a.dok) where a.dokbroj1=?", {dokbroj1}));
        // An unknown document gives number 0 and no message, unlike the missing right and the
        // blank kind.
        if (!rs.next())
            return r;
        kind = rs.text(0).trimmed();
        kindName = rs.text(1).trimmed();
    }
    if (kind.isEmpty()) {
        r.message = QStringLiteral("Документот не е предвиден за архивирање");
        return r;
    }
    return data::runTransaction(conn, [&](data::Connection& c) {
        IncomingArchive out;
        goods::Documents docs(c, archiveEntryRule(session, session.godina));
        data::guardWrite(c, docs.rule());
        // The kind's register in turn, then the header: a number is given
        // once and its entry is looked for and written by one workstation
        // at a time.
        data::lockRow(c, ledger::archiveSeries(c, session.knig, session.client, session.godina, kind));
        qint64 iddok1 = 0;
        QString faktura, mag;
        QDate day;
        int firma = 0;
        {
            // The number is read only now, with the kind's register already locked. When two
            // workstations archive the same document, the second waits here or at the lock row,
            // then finds the first one's number and draws no other.
            data::ResultSet rs = c.query(data::Sql(
                "select iddok1, faktura, mag, data, firma, arhivskibroj from dok1 where dokbroj1=? for update", {dokbroj1}));
            if (!rs.next())
                return out;
            iddok1 = rs.value(0).toLongLong();
            faktura = rs.text(1).trimmed();
            mag = rs.text(2).trimmed();
            day = rs.date(3);
            firma = rs.value(4).toInt();
            out.number = rs.value(5).toInt();
        }
        // A header holding 0, with 18 next in the register, gets 18 in dok1 and then an entry 18
        // in arhiva. A header that already carries 17 keeps it, and only a missing entry is added.
        if (out.number < 1) {
            out.number = ledger::nextArchiveNumber(c, session.knig, session.client, session.godina, kind);
            docs.setArchiveNumber(iddok1, out.number);
        }
        const bool exists = c.scalar(data::Sql("select count(*) from arhiva where (knig=?) and (client=?) and (godina=?) "
                                               "and (kod_doks=?) and (arhivskibroj=?)",
                                               {session.knig, session.client, session.godina, kind, out.number}))
                                .toInt()
                            > 0;
        // The caller still gets the document's number, with entered left false.
        if (exists)
            return out;
        const QString opis = QStringLiteral("Фактура ") + faktura + u' ' + kindName + u' ' + mag;
        c.exec(data::Sql("insert into arhiva (knig,client,godina,kod_doks,arhivskibroj,datapriem,data,opis,firma,cfirma) "
                         "values (?,?,?,?,?,?,?,?,?,?)",
                         {session.knig, session.client, session.godina, kind, out.number,
                          day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant(),
                          day.isValid() ? QVariant(day) : QVariant(), opis.left(120), firma, session.cfirma(firma)}));
        out.entered = true;
        return out;
    });
}

MoveResult moveScanIntoArchive(data::Connection& conn, const data::Session& session, int entryId,
                               const QString& scanPath)
{
    // The order protects the scan: the entry, its kind and the right are checked before the disk
    // is touched, the path is recorded only after a checked copy, and the scan is deleted last.
    // Each earlier return or exception leaves the scan where it was.
    MoveResult r;
    QString kind;
    int number = 0;
    {
        data::ResultSet rs = conn.query(data::Sql("select kod_doks, arhivskibroj from arhiva where (idarhiva=?) and "
                                                  "(knig=?) and (client=?)",
                                                  {entryId, session.knig, session.client}));
        if (!rs.next()) {
            r.status = MoveStatus::NoEntry;
            return r;
        }
        kind = rs.text(0).trimmed();
        number = rs.value(1).toInt();
    }
    if (!isArchiveKind(kind)) {
        r.status = MoveStatus::BadKind;
        return r;
    }
    // Nothing is copied for an entry the session may not change.
    const data::WriteRule rule = archiveEntryRule(session, session.godina);
    // Checked here to stop before any file work, and again by guardWrite in the recording
    // transaction, since the year's state can change while the file is being copied.
    if (const auto why = data::writeRefusal(session, rule.right(), rule.scope()))
        throw data::Refused(*why);
    const QString ending = scanEnding(QFileInfo(scanPath).fileName(), &r.incompleteName);
    // ensureArchiveRoot runs in a transaction of its own, so a default root it sets stays in the
    // client's row even when the copy fails afterwards.
    const QString folder = kindFolder(ensureArchiveRoot(conn, session), session.godina, kind);
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Фолдерот не може да се направи"), folder);
    r.target = office::pathUnder(folder, archiveFileName(kind, number, ending));
    // A file already under that name is not overwritten; the scan stays and folderdok is not
    // changed.
    if (QFileInfo::exists(r.target)) {
        r.status = MoveStatus::Exists;
        return r;
    }
    // The size is taken before the copy and compared with the target's, so a copy cut short, for
    // instance by a full disk, is reported as CopyFailed and not recorded.
    const qint64 size = QFileInfo(scanPath).size();
    if (!QFile::copy(scanPath, r.target) || QFileInfo(r.target).size() != size) {
        QFile::remove(r.target);
        r.status = MoveStatus::CopyFailed;
        return r;
    }
    QFile::setPermissions(r.target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // If recording fails, the copy must go too: left behind, it would make the next try for this
    // entry stop at Exists. Windows does not delete a read-only file, so the owner's write
    // permission is restored before the removal.
    try {
        data::runTransaction(conn, [&](data::Connection& c) {
            data::guardWrite(c, rule);
            c.exec(data::Sql("update arhiva set folderdok=? where (idarhiva=?)",
                             {QDir::toNativeSeparators(r.target), entryId}));
        });
    } catch (...) {
        // Not recorded: the copy goes, the scan stays.
        QFile::setPermissions(r.target, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(r.target);
        throw;
    }
    // The scan goes only once the archive holds its copy.
    QFile::remove(scanPath);
    r.status = MoveStatus::Moved;
    return r;
}

QString migrationRefusal()
{
    return QStringLiteral("Потребна е дозвола за бришење на цел документ и Администраторски права");
}

MigrationResult migrateArchiveRoot(data::Connection& conn, const data::Session& session, bool wholeDocument, int year,
                                   const QString& oldRoot, const QString& newRoot)
{
    MigrationResult result;
    const QString from = normalised(oldRoot);
    const QString to = normalised(newRoot);
    // Roots that differ only in case, separators or a trailing slash count as the same. This comes
    // before the rights check, so such a call returns an empty result for any session.
    if (from.isEmpty() || to.isEmpty() || from.compare(to, Qt::CaseInsensitive) == 0)
        return result;
    // The administrator's and the archive right together, in the entries' year.
    const data::WriteRule entries = archiveEntryRule(session, year);
    const data::WriteRule rule(entries.session(), data::Right::none().orAll({"f00", "f08"}), entries.scope());
    if (!wholeDocument || !rule.right().heldBy(session.rights))
        throw core::KovraError(migrationRefusal());
    // Taken from the root as typed, because normalised() has already turned the separators in
    // `to`. A new root written with "\" gets its paths stored with "\", any other with "/".
    const bool backslashes = newRoot.contains(u'\\');
    data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        // Starting from an empty result keeps the count and the list right should the body run
        // more than once.
        result = {};
        struct Row {
            int id;
            QString path;
        };
        // The rows are collected first, so the result set is closed before the updates use the
        // same connection.
        std::vector<Row> rows;
        {
            data::ResultSet rs = c.query(data::Sql("select idarhiva, folderdok from arhiva where (knig=?) and "
                                                   "(client=?) and (godina=?) and (folderdok>'') for update",
                                                   {session.knig, session.client, year}));
            while (rs.next())
                rows.push_back({rs.value(0).toInt(), rs.text(1)});
        }
        // A root such as "C:/" already ends in a slash; a second one would make a prefix that
        // matches no path.
        const QString prefix = from.endsWith(u'/') ? from : from + u'/';
        const QString target = to.endsWith(u'/') ? to : to + u'/';
        for (const Row& row : rows) {
            // Under the old root: the root followed by a separator, so a
            // sibling folder whose name only begins like it stays.
            const QString path = QString(row.path).replace(u'\\', u'/');
            if (!path.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            // With the old root "C:\Arhiva" and the new one "D:\Doc", the prefix "C:/Arhiva/" is
            // ten characters long. "C:\Arhiva\2024\0203\a.pdf" keeps "2024/0203/a.pdf" and becomes
            // "D:/Doc/2024/0203/a.pdf", then "D:\Doc\2024\0203\a.pdf".
            QString moved = target + path.mid(prefix.size());
            if (backslashes)
                moved.replace(u'/', u'\\');
            // Exactly 250 characters still pass. A longer path is listed in its old form and the
            // loop goes on, so one long path does not stop the others.
            if (moved.size() > 250) {
                result.tooLong.append(row.path);
                continue;
            }
            c.exec(data::Sql("update arhiva set folderdok=? where (idarhiva=?)", {moved, row.id}));
            ++result.rewritten;
        }
    });
    return result;
}

int templateTenant()
{
    // Text that is no whole number, zero and negative values all give 1001.
    bool ok = false;
    const int v = core::Settings::instance()
                      .value(QStringLiteral("ledger.template_tenant"), QStringLiteral("1001"))
                      .trimmed()
                      .toInt(&ok);
    return ok && v > 0 ? v : 1001;
}

int copyTemplateKinds(data::Connection& conn, const data::Session& session, TemplateKinds which)
{
    const int source = templateTenant();
    // The template tenant has nothing to copy from itself; this returns before any right is asked
    // for.
    if (source == session.knig)
        return 0;
    return data::runTransaction(conn, [&](data::Connection& c) {
        // The tenant's kinds outlive the years: the archive right alone.
        data::guardWrite(c, data::WriteRule(session, data::Right("f08"), data::WriteScope::Any));
        int written = 0;
        struct Kind {
            QString kod, opis, opis2, ime;
            int rab, rok;
        };
        std::vector<Kind> kinds;
        {
            data::ResultSet rs = c.query(data::Sql(
                "select kod_doks, opis_doks, opis2, ime_doks, rab, rok from vid_doks where (knig=?) order by kod_doks",
                {source}));
            while (rs.next())
                kinds.push_back(
                    {rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.value(4).toInt(), rs.value(5).toInt()});
        }
        // A kind the tenant lacks is added once: the tenant's kinds are
        // looked for under its lock row.
        data::lockRow(c, QStringLiteral("vid_doks:") + QString::number(session.knig));
        for (const Kind& k : kinds) {
            // The filter uses the template's rab, not the value the tenant may hold for the same
            // code.
            if (which.hrOnly && k.rab != 1)
                continue;
            // Should the tenant hold a code twice, the row with the lowest idvid_doks is the one
            // completed. No row gives an invalid id, which leads to the insert below.
            const QVariant id = c.scalar(data::Sql(
                "select idvid_doks from vid_doks where (knig=?) and (kod_doks=?) order by idvid_doks limit 1 for update",
                {session.knig, k.kod}));
            if (id.isValid() && which.missingOnly)
                continue;
            // A tenant's own opis_doks stays while its empty opis2 is filled from the template.
            // rab and rok have no such test: the template's values replace the tenant's.
            if (id.isValid())
                c.exec(data::Sql("update vid_doks set opis_doks=if(opis_doks='',?,opis_doks), "
                                 "opis2=if(opis2='',?,opis2), ime_doks=if(ime_doks='',?,ime_doks), rab=?, rok=? "
                                 "where (idvid_doks=?)",
                                 {k.opis, k.opis2, k.ime, k.rab, k.rok, id}));
            else
                c.exec(data::Sql("insert into vid_doks (knig,kod_doks,opis_doks,opis2,ime_doks,rab,rok) "
                                 "values (?,?,?,?,?,?,?)",
                                 {session.knig, k.kod, k.opis, k.opis2, k.ime, k.rab, k.rok}));
            // Counts inserts and updates alike, including an update that leaves the row as it was;
            // skipped kinds are not counted.
            ++written;
        }
        return written;
    });
}

RegisterFilter registerFilter(const QString& numberBox, const QString& textBox)
{
    RegisterFilter f;
    const QString number = numberBox.trimmed();
    const QString text = textBox.trimmed();
    if (number.isEmpty() && text.isEmpty())
        return f;
    // The boxes are compared as text: "17" sorts after "0" and picks number 17, whatever the text
    // box holds. "-3" sorts before "0" and leaves the choice to the text. "12a" also sorts after
    // "0" but does not convert, so no entry passes, even with a text given.
    if (QString::compare(number, QStringLiteral("0")) > 0) {
        bool ok = false;
        f.number = number.toInt(&ok);
        f.mode = ok ? RegisterFilter::Mode::Number : RegisterFilter::Mode::None;
        return f;
    }
    // Reached with "0" or a negative number alone: something was typed, so the filter matches
    // nothing instead of showing the whole register.
    if (text.isEmpty()) {
        f.mode = RegisterFilter::Mode::None;
        return f;
    }
    f.mode = RegisterFilter::Mode::Text;
    // Both forms come from the trimmed text and are upper-cased, so what they are compared with
    // has to be in capitals or compared without regard to case.
    f.text = core::mb_en2(text).toUpper();
    f.typed = text.toUpper();
    return f;
}

} // namespace kovra::books
