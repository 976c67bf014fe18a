/*
 * Copies scanned personnel papers into the client's archive tree and keeps their rows in arhiva. A
 * link runs in two stages: prepareLink checks the right and reads what is the same for a whole
 * run, then linkPrepared copies one file, compares it, registers it in a transaction and deletes
 * the scan last. A single link and a folder run share both stages, the folder run taking the
 * employee from each file name. The remaining functions add, repoint or delete register rows
 * without touching archived files, or list and empty the scan folder.
 */
#include "hr_assets/hrarchive.h"

#include "books/archive.h"
#include "core/errors.h"
#include "core/text.h"
#include "data/transaction.h"
#include "ledger/journal/journallines.h"
#include "office/filenames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <climits>

namespace kovra::hr_assets {

namespace {

// The start of most failure messages; the folder, the length limit or the file name is appended
// where one explains the failure.
const QString kFailed = QStringLiteral("Неуспешно доделување !");

// The register's columns hold these many characters.
constexpr int kPathWidth = 250;
constexpr int kNameWidth = 45;

// The word belongs to the tenant (knig), not to the client. When a kind is entered more than once,
// the row with the lowest idvid_doks decides.
QString fileWord(data::Connection& conn, int knig, const QString& kind)
{
    return conn.scalar(data::Sql("select ime_doks from vid_doks where (knig=?) and (kod_doks=?) order by idvid_doks limit 1",
                                 {knig, kind}))
        .toString()
        .trimmed();
}

// Both files hold the same bytes.
bool sameContent(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    // Sizes are compared first, so files of different length are told apart without reading them,
    // and the loop below can rely on both ending together.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        // Reads in blocks of 1 MiB, so a large scan is never held in memory whole.
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

// The copy may already be read-only, and Windows refuses to delete such a file, so it is made
// writable first.
void removeCopy(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(path);
}

} // namespace

// Each transaction in this file is guarded by this rule. prepareLink names the same right and
// scope itself for its early check, so a change here must be made there too.
data::WriteRule hrArchiveRule(const data::Session& session)
{
    return data::WriteRule(session, data::Right("f07"), data::WriteScope::Any);
}

// The filing of decisions in hrdecisions.cpp builds its folder here as well, so a change moves
// both kinds of document. Employee 42 gets the folder "00042".
QString employeeFolder(const QString& root, int year, const QString& kind, int sifra)
{
    return office::pathUnder(books::kindFolder(root, year, kind), core::nulinapred(sifra, 5));
}

// An invalid date never counts as expired. The days are multiplied in 64 bits, so a large rok does
// not overflow. One year from 01-03-2023 is 365 days and ends on 29-02-2024, because of the leap
// day; a rok of 0 is expired on the document's own date.
bool validityExpired(const QDate& data, int rok, const QDate& reference)
{
    // Compared with the moment of the day: the last day of the validity
    // already counts as past once it has begun.
    return data.isValid() && reference >= data.addDays(qint64(rok) * 365);
}

std::optional<int> scanCode(const QString& fileName, bool* tooLong)
{
    if (tooLong)
        *tooLong = false;
    // Only the last dot ends the base: "0042.v2.pdf" leaves "0042.v2", whose digits join to 00422
    // and give the code 422.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    QString digits;
    for (QChar c : base)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // Leading zeros go before the length is tested, so that only significant digits count. One
    // digit is kept: "000" becomes "0", a code of 0 that linkScanFolder then skips.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return std::nullopt;
    // INT_MAX has ten digits, so longer text is too large without converting it, and ten digits
    // fit a qint64. The value one above INT_MAX sends the long case into the same refusal as
    // 2147483648.
    const qint64 value = digits.size() <= 10 ? digits.toLongLong() : qint64(INT_MAX) + 1;
    if (value > INT_MAX) {
        if (tooLong)
            *tooLong = true;
        return std::nullopt;
    }
    return int(value);
}

// Kind "0402-005", word "Uverenie", a blank text, 05-03-2024 and counter 2 give "0402-005 Uverenie
// 05-03-2024 002.pdf"; with counter 1 the number is left out.
QString documentFileName(const QString& kind, const QString& word, const QString& text, const QDate& data, int counter,
                         const QString& ending)
{
    QString name = kind.trimmed() + u' ' + word + u' ';
    if (!text.trimmed().isEmpty())
        name += text.trimmed() + u' ';
    name += data.toString(QStringLiteral("dd-MM-yyyy"));
    if (counter > 1)
        name += u' ' + core::nulinapred(counter, 3);
    return name + ending;
}

namespace {

// What every link of one run shares: the client's root and the kind's word.
struct LinkContext {
    QString root;
    QString word;
};

// The context of a run, or a refusal in `r`.
std::optional<LinkContext> prepareLink(data::Connection& conn, const data::Session& session, const QString& kind,
                                       LinkResult& r)
{
    // Asked before the archive root is touched. The guard inside the transaction asks again, since
    // that is the check that covers the write itself.
    if (const auto refusal = data::writeRefusal(session, data::Right("f07"), data::WriteScope::Any)) {
        r.status = LinkStatus::NoRight;
        r.message = data::Refused::messageFor(*refusal);
        return std::nullopt;
    }
    LinkContext ctx;
    try {
        // The root can be refused on its own account; reporting that as NoRight lets
        // linkScanFolder stop the run instead of failing at every file.
        ctx.root = books::ensureArchiveRoot(conn, session);
    } catch (const data::Refused& e) {
        r.status = LinkStatus::NoRight;
        r.message = e.text();
        return std::nullopt;
    }
    ctx.word = fileWord(conn, session.knig, kind);
    return ctx;
}

LinkResult linkPrepared(data::Connection& conn, const data::Session& session, const LinkContext& ctx,
                        const LinkRequest& request)
{
    // The status starts as CopyFailed, so the early returns below only have to set a message.
    LinkResult r;
    const QString source = QDir(request.scanFolder).filePath(request.source);
    if (request.source.trimmed().isEmpty() || !QFileInfo(source).isFile() || !request.data.isValid()
        || request.sifra <= 0 || request.kind.trimmed().isEmpty()) {
        r.message = kFailed;
        return r;
    }
    const QString ending = books::scanEnding(QFileInfo(request.source).fileName(), &r.incompleteName);
    const QString folder = employeeFolder(ctx.root, session.godina, request.kind, request.sifra);
    if (!QDir().mkpath(folder)) {
        r.message = kFailed + u' ' + folder;
        return r;
    }
    // The highest number is taken over all dates and years of the employee and kind, since the
    // condition names neither. With 4 as the highest, the first name tried ends in " 005".
    int red = conn.scalar(data::Sql("select coalesce(max(red),0) from arhiva where (knig=?) and (client=?) and (sifra=?)"
                                    " and (kod_doks=?)",
                                    {session.knig, session.client, request.sifra, request.kind}))
                  .toInt();
    // A file can lie in the folder without a row, for instance after deleteDocument, so the number
    // moves on until the name is free. The row stores the same number as the name.
    do {
        ++red;
        r.target = office::pathUnder(folder,
                                     documentFileName(request.kind, ctx.word, request.nameText, request.data, red, ending));
    } while (QFileInfo::exists(r.target));
    // Converted before the length test, because this form of the path is the one stored in
    // folderdok.
    r.target = QDir::toNativeSeparators(r.target);
    if (r.target.size() > kPathWidth) {
        r.message = kFailed + QStringLiteral(" (патеката е подолга од 250 знаци)");
        return r;
    }

    // The copy is read back and compared because the scan is deleted later and the copy is then
    // what remains.
    if (!QFile::copy(source, r.target) || !sameContent(source, r.target)) {
        removeCopy(r.target);
        r.message = kFailed + u' ' + request.source;
        return r;
    }
    QFile::setPermissions(r.target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    try {
        // The archive number is drawn inside the transaction that inserts the row, after the guard
        // has passed.
        r.id = data::runTransaction(conn, [&](data::Connection& c) {
            data::guardWrite(c, hrArchiveRule(session));
            const int number = ledger::nextArchiveNumber(c, session.knig, session.client, session.godina, request.kind);
            c.exec(data::Sql(
                "insert into arhiva (knig,client,godina,sifra,csifra,kod_doks,red,arhivskibroj,opis,data,datapriem,"
                "imedok,folderdok,izvornoime) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                {session.knig, session.client, session.godina, request.sifra,
                 session.kn_cli() + u'#' + QString::number(request.sifra), request.kind, red, number,
                 request.opis.left(120), request.data, QDateTime::currentDateTime(),
                 QFileInfo(r.target).fileName().left(kNameWidth), r.target, request.source.left(120)}));
            return int(c.lastInsertId());
        });
    } catch (const data::Refused& e) {
        // The scan is still in its folder at this point, so after the copy is removed the same
        // link can be tried again.
        removeCopy(r.target);
        r.status = LinkStatus::NoRight;
        r.message = e.text();
        return r;
    } catch (...) {
        removeCopy(r.target);
        throw;
    }
    // The scan goes only once the register holds its copy.
    QFile::remove(source);
    r.status = LinkStatus::Linked;
    return r;
}

} // namespace

LinkResult linkFile(data::Connection& conn, const data::Session& session, const LinkRequest& request)
{
    LinkResult r;
    const std::optional<LinkContext> ctx = prepareLink(conn, session, request.kind, r);
    return ctx ? linkPrepared(conn, session, *ctx, request) : r;
}

FolderRun linkScanFolder(data::Connection& conn, const data::Session& session, const LinkRequest& common,
                         const std::function<void(int, int, const QString&)>& progress)
{
    FolderRun run;
    LinkResult refusal;
    // The right, the root and the kind's word are settled once for the run, before the folder is
    // listed.
    const std::optional<LinkContext> ctx = prepareLink(conn, session, common.kind, refusal);
    if (!ctx) {
        run.refused = true;
        run.failed << refusal.message;
        return run;
    }
    QSet<int> known;
    {
        // One query reads every employee code of the client, so the loop needs no query per file
        // to recognise a code. The block closes the result before the loop uses the connection.
        data::ResultSet rs = conn.query(data::Sql("select sifra from pl_rab where (kn_cli=?)", {session.kn_cli()}));
        while (rs.next())
            known.insert(rs.value(0).toInt());
    }
    // The names are listed before the loop starts, because each linked scan leaves the folder.
    const QStringList files = scanFiles(common.scanFolder);
    for (int i = 0; i < files.size(); ++i) {
        const QString& name = files.at(i);
        if (progress)
            progress(i, int(files.size()), name);
        bool tooLong = false;
        const std::optional<int> code = scanCode(name, &tooLong);
        if (!code || *code <= 0) {
            run.skipped << name + (tooLong ? QStringLiteral(": бројот е предолг за шифра") : QStringLiteral(": нема шифра"));
            continue;
        }
        if (!known.contains(*code)) {
            run.skipped << name + QStringLiteral(": нема вработен ") + QString::number(*code);
            continue;
        }
        LinkRequest one = common;
        one.source = name;
        one.sifra = *code;
        const LinkResult r = linkPrepared(conn, session, *ctx, one);
        // A refused right would meet the next files as well, so the run stops; files linked before
        // it stay linked.
        if (r.status == LinkStatus::NoRight) {
            run.refused = true;
            run.failed << name + QStringLiteral(": ") + r.message;
            break;
        }
        if (r.status == LinkStatus::Linked)
            run.linked << name;
        else
            run.failed << name + QStringLiteral(": ") + r.message;
    }
    // A last call with done equal to total and an empty name tells the window that the run is
    // over, also after a break.
    if (progress)
        progress(int(files.size()), int(files.size()), QString());
    return run;
}

// The row takes its archive number from the same series as linked files. No red, file name or path
// is given, and an invalid date is stored as null.
int addWithoutFile(data::Connection& conn, const data::Session& session, int sifra, const QString& kind,
                   const QString& opis, const QDate& data)
{
    return data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, hrArchiveRule(session));
        const int number = ledger::nextArchiveNumber(c, session.knig, session.client, session.godina, kind);
        c.exec(data::Sql("insert into arhiva (knig,client,godina,sifra,csifra,kod_doks,arhivskibroj,opis,data,datapriem)"
                         " values (?,?,?,?,?,?,?,?,?,?)",
                         {session.knig, session.client, session.godina, sifra,
                          session.kn_cli() + u'#' + QString::number(sifra), kind, number, opis.left(120),
                          data.isValid() ? QVariant(data) : QVariant(), QDateTime::currentDateTime()}));
        return int(c.lastInsertId());
    });
}

// Only folderdok changes; imedok, red and the archive number keep their values. The path is held
// to the same 250 characters as a linked file.
void repointDocument(data::Connection& conn, const data::Session& session, int id, const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native.size() > kPathWidth)
        throw core::KovraError(QStringLiteral("Патеката е подолга од 250 знаци"));
    data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, hrArchiveRule(session));
        // The tenant and client in the condition keep the change inside the session's client: an
        // id from another client matches no row.
        c.exec(data::Sql("update arhiva set folderdok=? where (idarhiva=?) and (knig=?) and (client=?)",
                         {native, id, session.knig, session.client}));
    });
}

void deleteDocument(data::Connection& conn, const data::Session& session, int id)
{
    data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, hrArchiveRule(session));
        c.exec(data::Sql("delete from arhiva where (idarhiva=?) and (knig=?) and (client=?)",
                         {id, session.knig, session.client}));
    });
}

QStringList scanFiles(const QString& scanFolder)
{
    // An empty path makes QDir mean the current directory, and clearScanFolder would then delete
    // the files there.
    if (scanFolder.trimmed().isEmpty())
        return {};
    return QDir(scanFolder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Works from the same list as linkScanFolder, so hidden files are deleted too.
QStringList clearScanFolder(const QString& scanFolder)
{
    QStringList kept;
    const QDir dir(scanFolder);
    for (const QString& name : scanFiles(scanFolder))
        if (!QFile::remove(dir.filePath(name)))
            kept << name;
    return kept;
}

// Both limits are needed: hrOnly keeps the other kinds out, and missingOnly leaves the kinds the
// tenant already has as they are.
int copyHrKinds(data::Connection& conn, const data::Session& session)
{
    books::TemplateKinds which;
    which.hrOnly = true;
    which.missingOnly = true;
    return books::copyTemplateKinds(conn, session, which);
}

} // namespace kovra::hr_assets
