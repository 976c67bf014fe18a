/*
 * Keeps the other-income rows of a client and year, which are the pdd_gi rows with gioz=2, and
 * carries them between the ledger, fixed-width text files and an XML return. The read functions
 * give rows with whole-unit amounts, the build functions turn them into bytes without touching the
 * disk, and the OtherIncome commands join the two. Commands that change rows keep one order: check
 * permission, post the window's edits, write in a transaction that begins with guardWrite, then
 * reopen the datasets. The column sfirma separates rows taken from the ledger (above 0) from the
 * others (0).
 */
#include "payrollreports/otherincome.h"

#include "core/codepage.h"
#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/importedfiles.h"
#include "data/insertbatch.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "office/textfiles.h"
#include "office/xml.h"
#include "payroll/exact.h"
#include "payrollreports/dm2_otherincome.h"
#include "payrollreports/dm2_payrollreports.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace kovra::payrollreports {

using data::F;
using data::Sql;
using office::FixedField;

namespace {

const QString WholeDocumentText = QStringLiteral("Потребна е дозвола за бришење на цел документ");

FixedField text(const char* name, int width)
{
    return {QLatin1String(name), width, FixedField::Align::Left, QLatin1Char(' '), true};
}

// Amounts are right-aligned and filled with zeros: 1500 in a width of 10 becomes 0000001500.
FixedField amount(const char* name, int width)
{
    return {QLatin1String(name), width, FixedField::Align::Right, QLatin1Char('0')};
}

office::FixedWidthFormat format(std::initializer_list<FixedField> fields)
{
    office::FixedWidthFormat f;
    f.fields = fields;
    return f;
}

// An amount the files can carry, as its text.
QString amountText(const OtherIncomeRow& r)
{
    // With zeros filled in on the left, -5 would come out as 00000000-5, so a negative amount is
    // refused, naming the person it belongs to.
    if (r.bruto < 0)
        throw core::KovraError(QStringLiteral("%1 (%2): негативен износ %3 не може да се запише")
                                   .arg(r.embg, r.imeprez, QString::number(r.bruto)));
    return QString::number(r.bruto);
}

// One value on a line of its own.
QByteArray valueLine(const FixedField& field, const QString& value)
{
    // Each value gets a one-field format of its own, because the lines of the summary differ in
    // width.
    office::FixedWidthWriter w(format({field}));
    w.writeRecord({value});
    return w.bytes();
}

// Reads by position, so both selects below must keep the order embg, imeprez, adresa, kod, bruto.
OtherIncomeRow rowOf(const data::ResultSet& rs)
{
    OtherIncomeRow r;
    r.embg = rs.text(0);
    r.imeprez = rs.text(1);
    r.adresa = rs.text(2);
    r.kod = rs.text(3);
    r.bruto = rs.amount(4).roundToUnits();
    return r;
}

} // namespace

QList<OtherIncomeRow> readOtherIncomeRows(Dm2OtherIncome& dm)
{
    // Comes before the query because the select reads the table, not the dataset open in the
    // window.
    dm.postRows();
    QList<OtherIncomeRow> rows;
    data::ResultSet rs = dm.connection().query(
        Sql("select embg, imeprez, adresa, kod, bruto from pdd_gi where (kcg=?) and (gioz=2) order by idpdd_gi",
            {dm.session().kcg()}));
    while (rs.next())
        rows << rowOf(rs);
    return rows;
}

QList<OtherIncomeRow> readOtherIncomeSums(Dm2OtherIncome& dm)
{
    // The select gives one row per person and code. max() settles on one name and address where a
    // person's rows differ. Rows of zero or less are dropped before summing, not after: 500, -200
    // and 300 under one code give 800.
    dm.postRows();
    QList<OtherIncomeRow> rows;
    data::ResultSet rs = dm.connection().query(
        Sql("select embg, max(imeprez), max(adresa), kod, sum(bruto) from pdd_gi where (kcg=?) and (gioz=2) and (bruto>0)"
            " group by embg, kod order by kod, embg",
            {dm.session().kcg()}));
    while (rs.next())
        rows << rowOf(rs);
    return rows;
}

QByteArray buildGizPoed(const QList<OtherIncomeRow>& rows)
{
    // The fields take 13 + 40 + 4 + 10 = 67 characters per record.
    office::FixedWidthWriter w(format({text("embg", 13), text("imeprez", 40), text("kod", 4), amount("bruto", 10)}));
    for (const OtherIncomeRow& r : rows)
        w.writeRecord({r.embg, core::mb_en2(r.imeprez), r.kod, amountText(r)});
    return w.bytes();
}

QByteArray buildGizSumar(const ReturnClient& client, const QList<OtherIncomeRow>& rows)
{
    qint64 total = 0;
    for (const OtherIncomeRow& r : rows) {
        // Called only for its exception; the text is dropped. It keeps negative amounts out of the
        // total, under the same rule as the detail file.
        amountText(r);
        total += r.bruto;
    }
    QByteArray out;
    // The tax number without its "MK": as stored it may be 15 characters, and
    // cut to the field's 13 it would name another payer.
    out += valueLine(text("cl_edb", 13), taxNumber(client.cl_edb));
    out += valueLine(text("cl_ime", 60), core::mb_en2(client.cl_ime));
    out += valueLine(text("godina", 4), QString::number(client.godina));
    // Counts the rows given, so it must get the same list as buildGizPoed for the two files to
    // agree; writeFiles sees to that.
    out += valueLine(amount("broj", 4), QString::number(rows.size()));
    out += valueLine(amount("vkupno", 15), QString::number(total));
    return out;
}

QByteArray buildOtherIncomeXml(const ReturnClient& client, const QList<OtherIncomeRow>& sums, const QDateTime& now)
{
    const auto [kontaktIme, kontaktPrezime] = splitAtLastBlank(client.kontakt);
    const auto [upravitelIme, upravitelPrezime] = splitAtLastBlank(client.upravitel);
    // Added up from the grouped sums passed in, so vkupno_iznos equals the sum of the iznos
    // elements below. vkupno_isplati likewise counts the groups, not the single payments.
    qint64 total = 0;
    for (const OtherIncomeRow& r : sums)
        total += r.bruto;

    office::XmlDocument doc(office::XmlEncoding::Utf8);
    QDomElement root = doc.createRoot(QStringLiteral("pdd_gi_ozp"));
    const auto add = [&root](const char* name, const QString& value) { office::appendElement(root, QLatin1String(name), value); };
    add("ujp_prijava_broj", QString());
    add("embg", taxNumber(client.cl_edb));
    add("naziv_adresa_sediste", client.cl_ime + u' ' + client.cl_adresa + u' ' + client.cl_mesto);
    add("telefon", client.cl_tel1);
    add("email", client.email);
    add("godina", QString::number(client.godina));
    add("vkupno_isplati", QString::number(sums.size()));
    add("vkupno_iznos", QString::number(total));
    int n = 0;
    for (const OtherIncomeRow& r : sums) {
        QDomElement row = office::appendElement(root, QStringLiteral("pdd_gi_ozp_dynamic"));
        // id and br count from 1, rowname from 0: the first row has id 1, br 1 and rowname 0.
        row.setAttribute(QStringLiteral("id"), n + 1);
        const auto child = [&row, n](const char* name, const char* col, const QString& value) {
            QDomElement e = office::appendElement(row, QLatin1String(name), value);
            e.setAttribute(QStringLiteral("rowname"), n);
            e.setAttribute(QStringLiteral("colname"), QLatin1String(col));
        };
        child("br", "I1", QString::number(n + 1));
        child("embg", "I2", r.embg);
        child("ime", "I3", r.imeprez);
        child("adresa", "I4", r.adresa);
        child("sifra", "I5", r.kod);
        child("iznos", "I6", QString::number(r.bruto));
        ++n;
    }
    add("sostavuvac_ime", kontaktIme);
    add("sostavuvac_prezime", kontaktPrezime);
    add("sostavuvac_edb", client.embg1);
    add("popolnuvac_svojstvo", QStringLiteral("сметководител"));
    add("datumpopolnuvanje", core::dateTimeText(now));
    add("odgovoren_ime", upravitelIme);
    add("odgovoren_prezime", upravitelPrezime);
    add("odgovoren_edb", client.embg2);
    add("odgovoren_svojstvo", QStringLiteral("управител"));
    add("datumpriem", returnDate(now.date()));
    add("pecat", QStringLiteral("!--elektronski potpisana--"));
    add("zabeleska", QStringLiteral("!--nema--"));
    return doc.toBytes(2);
}

namespace {

// Shared by the writer and the reader, so the two cannot drift apart. A record takes 13 + 40 + 4 +
// 10 + 40 = 107 characters. The address stands last, after the amount, and both sides rely on that
// order.
office::FixedWidthFormat transferFormat()
{
    return format({text("embg", 13), text("imeprez", 40), text("kod", 4), amount("bruto", 10), text("adresa", 40)});
}

} // namespace

QByteArray buildTransferFile(const QList<OtherIncomeRow>& rows)
{
    // Names go out as stored, without the mb_en2 step of buildGizPoed, since readTransferFile
    // brings them back as table data.
    office::FixedWidthWriter w(transferFormat());
    for (const OtherIncomeRow& r : rows)
        w.writeRecord({r.embg, r.imeprez, r.kod, amountText(r), r.adresa});
    return w.bytes();
}

QList<OtherIncomeRow> readTransferFile(const QByteArray& bytes, const QString& sourceName)
{
    office::FixedWidthFormat f = transferFormat();
    int lineNo = 0;
    QList<int> kept;
    f.skipLine = [&](const QString& line) {
        ++lineNo;
        const bool skip = line.trimmed().isEmpty();
        if (!skip)
            kept << lineNo;
        return skip;
    };
    const QList<QStringList> records = office::readFixedWidth(bytes, f, sourceName);
    QList<OtherIncomeRow> rows;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QStringList& v = records.at(i);
        OtherIncomeRow r;
        r.embg = v.at(0);
        r.imeprez = v.at(1);
        r.kod = v.at(2);
        bool ok = false;
        // Leading zeros are no obstacle: 0000001500 reads as 1500. An empty field or one with
        // letters leaves ok false, and the whole file is refused.
        r.bruto = v.at(3).toLongLong(&ok);
        if (!ok)
            throw core::FileError(QStringLiteral("%1: ред %2: износот \"%3\" не е цел број")
                                      .arg(sourceName)
                                      .arg(kept.value(int(i)))
                                      .arg(v.at(3)));
        // Index 4 although the address is third in the selects: the file puts the code and the
        // amount before it.
        r.adresa = v.at(4);
        rows << r;
    }
    return rows;
}

QString transferFilePath()
{
    const QString dir = core::paths::importDir();
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("giz_poed.txt"));
}

// ---------------------------------------------------------------- the commands

OtherIncome::OtherIncome(Dm2OtherIncome& dm, Dm2PayrollReports& reports) : m_dm(dm), m_reports(reports) {}

bool OtherIncome::allowed() const { return m_dm.mayChange(); }

// Sums the ledger's dolguva by income code and partner, then updates the matching row or adds a
// new one, so a repeated run does not duplicate rows. Returns the number of sums, including those
// whose row needed no change. A row whose sum has vanished from the ledger is left as it is.
int OtherIncome::takeFromLedger()
{
    if (!allowed())
        return 0;
    m_dm.postRows();
    const data::Session s = m_dm.session();
    struct Sum {
        QString kod;
        int firma = 0;
        qint64 bruto = 0;
        QString embg, imeprez, adresa;
    };
    int taken = 0;
    data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        data::guardWrite(c, m_dm.writeRule());
        // Entries without a partner, with a zero amount or with a blank code are left out. The
        // left join keeps a sum even when its partner is not found in firmi. The block lets the
        // result set go before the next query.
        QList<Sum> sums;
        {
            // Summed first, then each sum's partner looked up once.
            data::ResultSet rs = c.query(Sql(
                "select a.cozp, a.firma, a.dolguva, b.fir_edb, b.fir_ime, b.fir_adresa, b.fir_mesto from"
                " (select cozp, firma, sum(dolguva) as dolguva from gkniga"
                " where (kcg=?) and (firma>0) and (dolguva<>0) and (cozp>' ') group by cozp, firma) a"
                " left outer join firmi b on (b.kn_fgr=?) and (b.firma=a.firma) order by a.cozp, b.zbirno",
                {s.kcg(), s.kn_fgr()}));
            while (rs.next()) {
                Sum sum;
                sum.kod = rs.text(0);
                sum.firma = rs.value(1).toInt();
                // The sum is rounded once, after adding: 100.40 + 100.40 = 200.80 becomes 201,
                // where rounding each entry first would give 200.
                sum.bruto = payroll::Exact(rs.amount(2)).round();
                // Cut to the same lengths that readTransfer uses: 18 for the number, 40 for the
                // name, and 40 for the address and town together.
                sum.embg = rs.text(3).left(18);
                sum.imeprez = rs.text(4).left(40);
                sum.adresa = (rs.text(5) + u' ' + rs.text(6)).left(40);
                sums << sum;
            }
        }
        // The first row of each code and partner, with its amount.
        struct Row {
            qint64 id = 0;
            core::Currency bruto;
        };
        // The rows are read "for update", which locks them until the transaction ends, so the
        // amounts compared below cannot be changed by another user in between.
        QHash<QString, Row> rows;
        {
            data::ResultSet rs = c.query(Sql(
                "select idpdd_gi, kod, sfirma, bruto from pdd_gi where (kcg=?) and (gioz=2) and (sfirma>0) order by idpdd_gi for update",
                {s.kcg()}));
            while (rs.next()) {
                // The # keeps the two parts apart: code 1 with partner 12 gives 1#12, code 11 with
                // partner 2 gives 11#2. Without it both would be 112.
                const QString key = rs.text(1) + u'#' + rs.text(2);
                // Rows come by ascending id, so among duplicates the oldest is kept and later ones
                // are neither compared nor updated.
                if (!rows.contains(key))
                    rows.insert(key, Row{rs.value(0).toLongLong(), rs.amount(3)});
            }
        }
        // New rows are collected here and inserted together after the loop. The values of each
        // must follow the column list given to insertRows.
        std::vector<QVariantList> fresh;
        int done = 0;
        for (const Sum& sum : sums) {
            const auto row = rows.constFind(sum.kod + u'#' + QString::number(sum.firma));
            if (row != rows.cend()) {
                // Writes only when the amount differs, and then only the amount, so a name or
                // address corrected by hand survives. A stored 200.80 differs from 201 and is
                // replaced.
                if (row->bruto != core::Currency::fromUnits(sum.bruto))
                    c.exec(Sql("update pdd_gi set bruto=? where idpdd_gi=?", {qlonglong(sum.bruto), row->id}));
            } else
                fresh.push_back({s.knig, s.client, s.godina, s.kcg(), 2, sum.kod, sum.firma, sum.embg, sum.imeprez,
                                 sum.adresa, qlonglong(sum.bruto)});
            // done advances only when a progress function is set; it is then called at 500, 1000
            // and so on.
            if (progress && ++done % 500 == 0)
                progress(done, int(sums.size()));
        }
        data::insertRows(c, QStringLiteral("pdd_gi"),
                         {"knig", "client", "godina", "kcg", "gioz", "kod", "sfirma", "embg", "imeprez", "adresa", "bruto"},
                         fresh);
        taken = int(sums.size());
    });
    // The closing call comes after the transaction and brings the count to the full number. With
    // no sums it is called with 0 of 0, which the receiver has to cope with.
    if (progress)
        progress(taken, taken);
    // The changes went by SQL past the open datasets, so these are opened again to show them.
    m_dm.reopenAll();
    return taken;
}

// Puts the current row's code on all rows of the client and year, including those from the ledger,
// which takeFromLedger looks up by this code. Returns 0 when changes are not allowed or there is
// no row to copy from.
int OtherIncome::codeToAll()
{
    data::Query& q = m_dm.Qpdd_giozp;
    if (!allowed() || !data::hasRows(q))
        return 0;
    // Posted before the code is read, so that an edit still open in the row is settled first.
    m_dm.postRows();
    const QString kod = data::text(q, "kod");
    const data::Session s = m_dm.session();
    int n = 0;
    data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        data::guardWrite(c, m_dm.writeRule());
        n = int(c.exec(Sql("update pdd_gi set kod=? where (kcg=?) and (gioz=2)", {kod, s.kcg()})));
    });
    m_dm.reopenAll();
    return n;
}

// Needs the right to change, the right to delete a whole document and a confirmed question, in
// that order. False means nothing was deleted; true says the delete ran, even if it matched no
// rows.
bool OtherIncome::deleteRows(bool fromLedger)
{
    if (!allowed())
        return false;
    if (!m_dm.shell().wholeDocument()) {
        ui::dialogs().message(WholeDocumentText);
        return false;
    }
    const QString question = fromLedger ? QStringLiteral("Да се избришат сите ставки превземени од финансии?")
                                        : QStringLiteral("Да се избришат сите рачно внесени ставки (фирма=0)?");
    if (!ui::dialogs().confirm(question))
        return false;
    m_dm.postRows();
    const data::Session s = m_dm.session();
    data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        data::guardWrite(c, m_dm.writeRule());
        // Rows read from a transfer file carry sfirma 0, so they go together with those entered by
        // hand.
        c.exec(fromLedger ? Sql("delete from pdd_gi where (kcg=?) and (gioz=2) and (sfirma>0)", {s.kcg()})
                          : Sql("delete from pdd_gi where (kcg=?) and (gioz=2) and (sfirma=0)", {s.kcg()}));
    });
    m_dm.reopenAll();
    return true;
}

// Sums all rows, zero and negative ones included, unlike readOtherIncomeSums, and rounds once at
// the end, so it can differ from the total of the XML. coalesce gives 0 when there are no rows.
qint64 OtherIncome::total()
{
    m_dm.postRows();
    data::ResultSet rs = m_dm.connection().query(
        Sql("select coalesce(sum(bruto),0) from pdd_gi where (kcg=?) and (gioz=2)", {m_dm.session().kcg()}));
    return rs.next() ? rs.amount(0).roundToUnits() : 0;
}

QString OtherIncome::folder()
{
    const QString dir = returnFolder(readReturnClient(m_reports));
    if (!QDir().mkpath(dir))
        throw core::FileError(QStringLiteral("Папката не може да се создаде"), dir);
    return dir;
}

QString OtherIncome::writeFiles()
{
    const QList<OtherIncomeRow> rows = readOtherIncomeRows(m_dm);
    // Both files are built before the folder is made or anything is saved, so a negative amount
    // stops the command with neither file written. One list of rows feeds both.
    const QByteArray poed = buildGizPoed(rows);
    const QByteArray sumar = buildGizSumar(readReturnClient(m_reports), rows);
    const QDir dir(folder());
    const QString path = dir.filePath(QStringLiteral("GIZ_POED.TXT"));
    office::saveBytes(path, poed);
    office::saveBytes(dir.filePath(QStringLiteral("GIZ_SUMAR.TXT")), sumar);
    // Only the detail file's path is returned; the summary lies beside it.
    return path;
}

QString OtherIncome::writeXml(const QDateTime& now)
{
    const QByteArray xml = buildOtherIncomeXml(readReturnClient(m_reports), readOtherIncomeSums(m_dm), now);
    const QString path = QDir(folder()).filePath(QStringLiteral("pddgiozp.xml"));
    office::saveBytes(path, xml);
    return path;
}

QString OtherIncome::writeTransferFile(const QString& path)
{
    office::saveBytes(path, buildTransferFile(readOtherIncomeRows(m_dm)));
    return path;
}

int OtherIncome::readTransfer(const QString& path)
{
    if (!allowed())
        return 0;
    QFile f(path);
    // Tested apart from opening, so that a missing file and an unreadable one give different
    // messages.
    if (!f.exists())
        throw core::KovraError(QStringLiteral("Не постои фајл ") + path);
    if (!f.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("Фајлот не може да се прочита"), path);
    const QByteArray bytes = f.readAll();
    // The whole file is parsed before the transaction starts, so one bad line stops the import
    // with no row added.
    const QList<OtherIncomeRow> lines = readTransferFile(bytes, path);
    m_dm.postRows();
    const data::Session s = m_dm.session();
    const data::ImportedFile seen =
        data::yearImport(s, QStringLiteral("payrollreports.giz_poed"), bytes, QFileInfo(path).fileName());
    data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        data::guardWrite(c, m_dm.writeRule());
        // Recorded in the same transaction as the rows, so the mark and the rows belong together.
        // A false result means this import is already known, and it is refused before any insert.
        if (!data::recordImported(c, seen))
            throw core::FileError(data::alreadyImported(seen.name));
        std::vector<QVariantList> rows;
        // The 0 after the code is sfirma: it keeps these rows out of the matching in
        // takeFromLedger, which reads only rows with sfirma above 0.
        for (const OtherIncomeRow& r : lines)
            rows.push_back({s.knig, s.client, s.godina, s.kcg(), 2, r.kod, 0, r.embg.left(18), r.imeprez.left(40),
                            r.adresa.left(40), qlonglong(r.bruto)});
        data::insertRows(c, QStringLiteral("pdd_gi"),
                         {"knig", "client", "godina", "kcg", "gioz", "kod", "sfirma", "embg", "imeprez", "adresa", "bruto"},
                         rows);
    });
    m_dm.reopenAll();
    return int(lines.size());
}

} // namespace kovra::payrollreports
