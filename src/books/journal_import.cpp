/*
 * Brings a transfer file into the journal: the file is parsed completely, checked against the
 * imports already recorded, and then written voucher by voucher in a single transaction. Within it
 * the lock rows come first, then the year, then the import record, and only then the vouchers,
 * each guarded before its header or lines change. The helpers that guard, read and extend a
 * voucher rely on the caller's transaction and open none themselves.
 */
#include "books/journal_import.h"

#include "books/journal_transfer.h"
#include "core/errors.h"
#include "core/paths.h"
#include "data/guard.h"
#include "data/importedfiles.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/journal/journallines.h"
#include "ledger/journal/vouchernumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kovra::books {

namespace {

const QString TransferName = QStringLiteral("Nalozi.txt");

// The voucher key is built from the session's group and subgroup, so each voucher gets a copy
// carrying its own; the caller's session stays unchanged.
data::Session voucherSession(const data::Session& s, const TransferVoucher& v)
{
    data::Session out = s;
    out.grupa_kn = v.grupa;
    out.podgrupa_kn = v.podgrupa;
    return out;
}

} // namespace

QString importFolder()
{
    return core::paths::importDir();
}

QString transferFilePath(const QString& folder)
{
    const QDir dir(folder);
    // The path is built from the name found on disk, not from the constant, so it also opens where
    // file names are case-sensitive.
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(TransferName, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

QString subgroupLock(int knig, const QString& podgrupa)
{
    return QStringLiteral("gkniga3:") + QString::number(knig) + u'#' + podgrupa;
}

void addSubgroup(data::Connection& c, int knig, int grupa, const QString& podgrupa)
{
    if (!c.scalar(data::Sql("select idgkniga3 from gkniga3 where knig=? and grupa_kn=? and podgrupa_kn=? limit 1",
                            {knig, grupa, podgrupa}))
             .isValid())
        c.exec(data::Sql("insert into gkniga3 (knig, grupa_kn, podgrupa_kn) values (?,?,?)", {knig, grupa, podgrupa}));
}

void guardVoucher(data::Connection& c, const data::Session& session, const QString& kcgpn)
{
    try {
        data::guardWrite(c, ledger::JournalLines::writeRule(session, kcgpn, true));
    } catch (const data::Refused& e) {
        // Turns the general refusal into the journal's own error, so callers handle one kind of
        // refusal whether the guard or the line rules raised it.
        throw ledger::JournalLines::refusedBy(e);
    }
}

ledger::VoucherHead voucherHead(data::Connection& c, const QString& kcgpn)
{
    auto h = c.query(data::Sql("select nalog, podgrupa_kn, data_kn, kn_kgr, kn_fgr from gkniga2 where kcgpn=?", {kcgpn}));
    if (!h.next())
        throw core::KovraError(QStringLiteral("Налогот не постои: ") + kcgpn);
    ledger::VoucherHead head{h.text(0), h.text(1), kcgpn, h.text(3), h.text(4), h.value(2).toDate()};
    // Only the first row is used; the loop reads the result to its end before the function
    // returns.
    while (h.next()) {
    }
    return head;
}

void appendToVoucher(data::Connection& c, ledger::JournalLines& rules, const ledger::VoucherHead& head,
                     const std::vector<ledger::PreviewLine>& lines)
{
    // A set, so an account used on several lines is locked once. Lines without an account need no
    // lock, and the locks are taken before any line is appended.
    QSet<QString> accounts;
    for (const ledger::PreviewLine& l : lines)
        if (!l.konto.isEmpty())
            accounts.insert(head.kn_kgr + u'#' + l.konto);
    rules.lockAccounts(accounts);
    rules.appendLines(head, lines);
    // A voucher whose lines carry currency amounts is a currency voucher.
    const bool currency =
        c.scalar(data::Sql("select count(*) from gkniga where kcgpn=? and (doleur<>0 or pobeur<>0)", {head.kcgpn}))
            .toInt()
        > 0;
    // The count above covers the whole voucher, so currency amounts on lines that were there
    // before the append also mark it.
    rules.updateHeaderTotals(head.kcgpn, currency);
}

TransferImport::TransferImport(data::Connection& conn, const data::Session& session)
    : m_conn(conn), m_session(session)
{
}

TransferImportResult TransferImport::run(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("Датотеката не може да се прочита"), path);
    const QByteArray bytes = f.readAll();
    f.close();
    const QString name = QFileInfo(path).fileName();
    const TransferFile file = readTransfer(bytes, name);

    const data::Session& s = m_session;
    // This first check spares a repeated file the transaction. It does not settle a race between
    // two workstations; recordImported inside the transaction does.
    const data::ImportedFile seen = data::yearImport(s, QStringLiteral("books.nalozi"), bytes, name);
    const QString already = data::alreadyImported(name);
    if (data::wasImported(m_conn, seen))
        throw core::FileError(already);

    TransferImportResult result = data::runTransaction(m_conn, [&](data::Connection& c) {
        // The result is local to the body, so counts start from zero if the body is run again.
        TransferImportResult r;
        // Every subgroup's and series' lock row first, in one order for all
        // writers; then the year and each voucher under the write guard.
        QStringList locks;
        for (const TransferVoucher& v : file.vouchers)
            locks << subgroupLock(s.knig, v.podgrupa) << ledger::voucherSeries(voucherSession(s, v).kcgp());
        data::lockRows(c, locks);
        ledger::JournalLines(c, s).lockYear();
        if (!data::recordImported(c, seen))
            throw core::FileError(already);

        for (const TransferVoucher& v : file.vouchers) {
            const data::Session vs = voucherSession(s, v);
            ledger::JournalLines rules(c, vs);
            const QString kcgpn = vs.kcgp() + u'#' + v.nalog();
            guardVoucher(c, vs, kcgpn);
            addSubgroup(c, s.knig, v.grupa, v.podgrupa);
            // The header must exist before voucherHead reads it below. A new voucher without a
            // date in the file gets today's, while an existing one keeps the date it has.
            if (!c.scalar(data::Sql("select idgkniga2 from gkniga2 where kcgpn=?", {kcgpn})).isValid()) {
                rules.insertHeader(v.nnalog, v.dataKn.value_or(QDate::currentDate()));
                r.created << v.nalog();
            } else if (v.dataKn) {
                c.exec(data::Sql("update gkniga2 set data_kn=? where kcgpn=?",
                                 {ledger::dateInYear(*v.dataKn, s.godina), kcgpn}));
            }
            if (v.fDevizi)
                c.exec(data::Sql("update gkniga2 set f_devizi=? where kcgpn=?", {*v.fDevizi, kcgpn}));
            // A voucher named without lines may still be created or have its header changed, but
            // it is not counted and reports no progress.
            if (v.lines.empty())
                continue;

            // The head is read after the updates above, so the lines are appended under the new
            // voucher date.
            appendToVoucher(c, rules, voucherHead(c, kcgpn), v.lines);
            ++r.vouchers;
            r.lines += int(v.lines.size());
            // Reported before the commit: a later voucher that is refused still undoes the lines
            // announced here.
            if (progress)
                progress(v.nalog(), v.lastFileLine);
        }
        return r;
    });
    // Deleting waits for the commit, so a failed import keeps its file. If the deletion itself
    // fails, the import stands, and its record stops the same file from being written twice.
    result.fileRemoved = QFile::remove(path);
    return result;
}

} // namespace kovra::books
