/*
 * Prints, numbers and files the annual-leave decisions and contract annexes of chosen employees.
 * decisionRows gathers at most one row per employee, mgoSource turns the rows into report data,
 * and prepareDocuments binds them to a layout. Numbering writes "kind/number" into the note of the
 * stored row and filing reads the number back from there, so numbering comes first and a row
 * without such a note is passed over. Filing makes one PDF per document and swaps it into the
 * archive folder inside the transaction that writes its arhiva row; if that transaction fails
 * after the swap, the files are swapped back.
 */
#include "hr_assets/hrdecisions.h"

#include "books/archive.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "hr_assets/hrarchive.h"
#include "ledger/journal/journallines.h"
#include "ledger/reports/reps.h"
#include "office/filenames.h"
#include "payroll/hr_rows.h"
#include "report/exports.h"
#include "report/report.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace kovra::hr_assets {

namespace {

// An invalid date becomes an empty variant, so the report gets no value instead of an invalid
// date.
QVariant dateValue(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

// The number a note carries after "kind/": 0 when it is not a number.
int noteNumber(const QString& note, const QString& kind)
{
    // For kind "0402-005" the note "0402-005/17" gives 17. A note without the prefix gives -1,
    // which fileDocuments takes as not numbered, while a prefix followed by something other than a
    // number gives 0.
    const QString prefix = kind + u'/';
    if (!note.startsWith(prefix))
        return -1;
    bool ok = false;
    const int n = note.mid(prefix.size()).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// A refusal of the filing that names the entry in the way.
class NumberTaken : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

} // namespace

// The kind selects the rows of pl_obrazec2, starts the note, names the archive folder and
// separates the archive numbers, so leave and annexes are counted apart.
QString documentKind(HrDocument doc) { return doc == HrDocument::Leave ? kLeaveKind : kAnnexKind; }

// Adds the seven odm values to the three allowances: odm 20 and 3 with the rest 0, slozenost 2,
// uslovi 1 and zdrav 0 make 26.
int DecisionRow::vkup() const
{
    int n = slozenost + uslovi + zdrav;
    for (int d : odm)
        n += d;
    return n;
}

// The note "0402-005/17" with a start in 2024 prints as "0402-005/17-24". An empty note stays
// empty, which mgoSource uses to set arhbroj to 0.
QString printedNote(const QString& note, const QDate& start)
{
    if (note.trimmed().isEmpty())
        return {};
    return note.trimmed() + u'-' + (start.isValid() ? start.toString(QStringLiteral("yy")) : QString());
}

// Parts 1 to 10 have their own wording; any other number takes the general phrase, which also
// keeps the index inside the table.
QString partPhrase(int nobr)
{
    static const char* const names[] = {"Првиот дел",   "Вториот дел", "Третиот дел",   "Четвртиот дел",
                                        "Петиот дел",   "Шестиот дел", "Седмиот дел",   "Осмиот дел",
                                        "Деветтиот дел", "Десеттиот дел"};
    return nobr >= 1 && nobr <= 10 ? QString::fromUtf8(names[nobr - 1]) : QStringLiteral("Повеќекористениот");
}

// The shorter form, used for filing, knows six parts; the seventh and later ones take the general
// word.
QString partOrdinal(int nobr)
{
    static const char* const names[] = {"Првиот", "Вториот", "Третиот", "Четвртиот", "Петиот", "Шестиот"};
    return nobr >= 1 && nobr <= 6 ? QString::fromUtf8(names[nobr - 1]) : QStringLiteral("Повеќекористениот");
}

QList<DecisionRow> decisionRows(data::Connection& conn, const data::Session& session, HrDocument doc,
                                const QList<int>& codes, const QDate& date, bool remainder, bool filing)
{
    const QString kind = documentKind(doc);
    QList<DecisionRow> rows;
    for (int sifra : codes) {
        // Both joins are inner, so an employee without a pl_obrazec1 row for the session's year,
        // or without a pl_rab row, yields no document. If several parts start on the date, the one
        // with the lowest nobr is taken.
        data::ResultSet rs = conn.query(data::Sql(
            "select p.idpl_obrazec2, p.nobr, p.data1, p.data2, p.data3, p.denovi, p.zabeleska, p.netoplata, p.rabvreme,"
            " r.ime, r.prezime, r.mbroj, r.edin, r.podogovor, r.datumvofirma, r.broj_lk, r.izdadena_lk,"
            " o.den0, o.den1, o.den2, o.den3, o.den4, o.den5, o.den6, o.slozenost, o.uslovi, o.zdrav"
            " from pl_obrazec2 p"
            " join pl_obrazec1 o on (o.knig=p.knig) and (o.client=p.client) and (o.godina=?) and (o.sifra=p.sifra)"
            " join pl_rab r on (r.knig=p.knig) and (r.client=p.client) and (r.sifra=p.sifra)"
            " where (p.knig=?) and (p.client=?) and (p.godina=?) and (p.sifra=?) and (p.kod_doks=?) and (p.data1=?)"
            " order by p.nobr limit 1",
            {session.godina, session.knig, session.client, session.godina, sifra, kind, date}));
        // An employee with nothing on this date is passed over, so the result can be shorter than
        // the list of codes.
        if (!rs.next())
            continue;
        DecisionRow r;
        r.rowId = rs.value(0).toInt();
        r.sifra = sifra;
        r.nobr = rs.value(1).toInt();
        r.pocetok1 = rs.value(2).toDate();
        r.kraj1 = rs.value(3).toDate();
        r.denovi1 = rs.value(5).toInt();
        r.note = rs.value(6).toString().trimmed();
        r.zabeleska = printedNote(r.note, r.pocetok1);
        r.imeprez = (rs.value(9).toString().trimmed() + u' ' + rs.value(10).toString().trimmed()).left(30);
        r.mb = rs.value(11).toString();
        r.edin = rs.value(12).toString();
        // The columns are read by position: den0 to den6 are 17 to 23 and the allowances follow at
        // 24 to 26. A column added to the select in front of them shifts these indexes.
        for (int i = 0; i < 7; ++i)
            r.odm[size_t(i)] = rs.value(17 + i).toInt();
        r.slozenost = rs.value(24).toInt();
        r.uslovi = rs.value(25).toInt();
        r.zdrav = rs.value(26).toInt();
        if (doc == HrDocument::Leave) {
            r.javuva1 = rs.value(4).toDate();
            // Filing names the part by its ordinal even when remainder is set; otherwise remainder
            // replaces the phrase for the part.
            r.delGo = filing ? partOrdinal(r.nobr) : (remainder ? QStringLiteral("Остатокот") : partPhrase(r.nobr));
            r.opis2 = remainder ? QStringLiteral("ОСТАТОК") : QStringLiteral("ПРАВО");
        } else {
            // The annex reuses fields under other names: rabvreme goes into golemopis, and broj_lk
            // and izdadena_lk into pole1 and pole2.
            r.netoplata = rs.value(7).toInt();
            r.golemopis = rs.value(8).toString();
            r.podogovor = rs.value(13).toString();
            r.datadog = rs.value(14).toDate();
            r.pole1 = rs.value(15).toString();
            r.pole2 = rs.value(16).toString();
        }
        // Runs the result to its end before the next query goes out on the same connection.
        while (rs.next()) {
        }
        if (doc == HrDocument::Leave) {
            // The employee's earlier parts, for the record of used days.
            const int limit = filing ? 6 : 10;
            // Only parts with a lower nobr count as earlier. The limit also bounds the index
            // below: i stays under 10, the number of slots mgoSource reads.
            data::ResultSet parts = conn.query(data::Sql(
                "select denovi, data1 from pl_obrazec2 where (knig=?) and (client=?) and (godina=?) and (sifra=?)"
                " and (kod_doks=?) and (nobr<?) order by nobr limit ?",
                {session.knig, session.client, session.godina, sifra, kind, r.nobr, limit}));
            for (size_t i = 0; parts.next(); ++i) {
                r.den[i] = parts.value(0).toInt();
                r.dat[i] = parts.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy"));
            }
        }
        rows << r;
    }
    return rows;
}

std::shared_ptr<report::MemorySource> mgoSource(const QList<DecisionRow>& rows)
{
    // Names and values are matched by position, so this list and the value list below must change
    // together: 23 single fields, then odm0 to odm6, then den and dat in turn for 1 to 10, 50 in
    // all.
    QStringList fields{"sifra",    "imeprez",   "mb",        "edin",     "pocetok1", "kraj1",   "javuva1",
                       "denovi1",  "slozenost", "uslovi",    "zdrav",    "vkup",     "del_go",  "opis2",
                       "zabeleska", "nobr",     "podogovor", "datadog",  "pole1",    "pole2",   "netoplata",
                       "golemopis", "arhbroj"};
    for (int i = 0; i <= 6; ++i)
        fields << QStringLiteral("odm%1").arg(i);
    for (int i = 1; i <= 10; ++i)
        fields << QStringLiteral("den%1").arg(i) << QStringLiteral("dat%1").arg(i);
    auto source = std::make_shared<report::MemorySource>(fields);
    for (const DecisionRow& r : rows) {
        // The last of the single values, arhbroj, is a flag and not the number: 1 when there is a
        // note to print, otherwise 0.
        QVariantList v{r.sifra,     r.imeprez, r.mb,        r.edin,       dateValue(r.pocetok1), dateValue(r.kraj1),
                       dateValue(r.javuva1), r.denovi1, r.slozenost, r.uslovi, r.zdrav, r.vkup(), r.delGo, r.opis2,
                       r.zabeleska, r.nobr,   r.podogovor, dateValue(r.datadog), r.pole1, r.pole2, r.netoplata,
                       r.golemopis, r.zabeleska.isEmpty() ? 0 : 1};
        for (int d : r.odm)
            v << d;
        for (size_t i = 0; i < 10; ++i)
            v << r.den[i] << r.dat[i];
        source->appendRow(v);
    }
    return source;
}

// For annexes the last row picks the layout for the whole print: a denovi1 below 1 gives frxANEX3.
// Filing passes one row at a time, so there each document picks its own.
QString layoutName(HrDocument doc, const QList<DecisionRow>& rows)
{
    if (doc == HrDocument::Leave)
        return QStringLiteral("frxRMGO");
    return !rows.isEmpty() && rows.last().denovi1 < 1 ? QStringLiteral("frxANEX3") : QStringLiteral("frxANEX2");
}

report::PreparedReport prepareDocuments(data::Connection& conn, ledger::Tf_reps& reps, const data::Session& session,
                                        HrDocument doc, const QList<DecisionRow>& rows, const QString& calculation)
{
    const QString name = layoutName(doc, rows);
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("hr_assets/") + name + QStringLiteral(".xml")));
    // The header row is created, given the calculation text and posted before reps.prepare is
    // called, so the text is already in the row by then.
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis2")->setAsString(calculation);
    reps.Mtemp.post();
    ledger::ReportTitle title;
    title.klient = session.clientName;
    title.godina = session.godina;
    reps.prepare(rep, name, title);

    auto client = std::make_shared<report::ScratchRow>();
    {
        data::ResultSet rs = conn.query(data::Sql(
            "select cl_ime, cl_mesto, cl_adresa, cl_mb, cl_edb, upravitel, dataprint from clients where (knig=?) and (client=?)",
            {session.knig, session.client}));
        // The names stand in the order of the select's columns, as the loop pairs them by index.
        const QStringList names{"cl_ime", "cl_mesto", "cl_adresa", "cl_mb", "cl_edb", "upravitel", "dataprint"};
        // Without a client row every name is still set, with an empty value, so the bound row has
        // all its fields.
        const bool found = rs.next();
        for (int i = 0; i < names.size(); ++i)
            client->set(names[i], found ? rs.value(i) : QVariant());
        while (rs.next()) {
        }
    }
    rep.bind(QStringLiteral("clients"), client);
    if (doc == HrDocument::Leave) {
        // The service criteria the decision's table names; a line whose
        // criterion is 0 is hidden.
        const LeaveCriteria k = leaveCriteria(conn, session);
        // The six pairs are numbered from 0 in the criteria and from 1 in the layout: krit[0]
        // becomes krit1 and dn[0] becomes dn1.
        auto krit = std::make_shared<report::ScratchRow>();
        for (int i = 0; i < 6; ++i) {
            krit->set(QStringLiteral("krit%1").arg(i + 1), k.krit[size_t(i)]);
            krit->set(QStringLiteral("dn%1").arg(i + 1), k.dn[size_t(i)]);
        }
        rep.bind(QStringLiteral("Krit"), krit);
    }
    rep.bind(QStringLiteral("MGO"), mgoSource(rows));
    return rep.prepare();
}

// Asks for the number with the same client, year and kind that filing uses to look up entries in
// arhiva.
int proposeArchiveNumber(data::Connection& conn, const data::Session& session, HrDocument doc)
{
    return ledger::nextArchiveNumber(conn, session.knig, session.client, session.godina, documentKind(doc));
}

NumberingResult numberDocuments(data::Connection& conn, const data::Session& session, HrDocument doc,
                                const Selection& selection, const QDate& date, const QString& startText,
                                bool wholeDocument)
{
    NumberingResult result;
    // Checked first, so without the whole-document permission no note is read or changed.
    if (!wholeDocument) {
        result.message = kNoWholeDocument;
        return result;
    }
    const QString text = startText.trimmed();
    // Starts as true because an empty text is allowed: it means that the notes are to be cleared,
    // not that the input is bad.
    bool ok = true;
    int n = text.isEmpty() ? 0 : text.toInt(&ok);
    if (!ok || n < 0) {
        result.message = QStringLiteral("Почетниот архивски број мора да биде цел број: ") + text;
        return result;
    }
    const QString kind = documentKind(doc);
    // The order of this list is the order of the numbers.
    const QList<int> codes = selectedEmployees(conn, session, selection);
    result.changed = data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, payroll::hrRowRule(session));
        int changed = 0;
        // The counter is set inside the body, so every run of the body starts again from the typed
        // number.
        int next = n;
        for (int sifra : codes) {
            // The same choice as in decisionRows, lowest nobr on the date, so the numbered row is
            // the one that is printed. The row is locked until the transaction ends.
            const QVariant id = c.scalar(data::Sql(
                "select p.idpl_obrazec2 from pl_obrazec2 p join pl_obrazec1 o on (o.knig=p.knig) and (o.client=p.client)"
                " and (o.godina=p.godina) and (o.sifra=p.sifra) where (p.knig=?) and (p.client=?) and (p.godina=?)"
                " and (p.sifra=?) and (p.kod_doks=?) and (p.data1=?) order by p.nobr limit 1 for update",
                {session.knig, session.client, session.godina, sifra, kind, date}));
            // An employee without a document uses up no number: from 17, with the second of three
            // employees having none, the first gets 17 and the third 18.
            if (!id.isValid())
                continue;
            // With an empty start text the note is written empty, which takes the document out of
            // later filing until it is numbered again.
            const QString note = text.isEmpty() ? QString() : kind + u'/' + QString::number(next++);
            c.exec(data::Sql("update pl_obrazec2 set zabeleska=? where idpl_obrazec2=?", {note, id}));
            ++changed;
        }
        return changed;
    });
    return result;
}

namespace {

// Holds references to the caller's connection, reports and session, so it must not outlive the
// call of fileDocuments that builds it. The date is both the start date searched for and the date
// written to the register.
struct FilingContext {
    data::Connection& conn;
    ledger::Tf_reps& reps;
    const data::Session& session;
    HrDocument doc;
    QString kind;
    QString root;
    QString calculation;
    QDate date;
};

// The register row's description of a filed document.
QString registerText(HrDocument doc, const DecisionRow& r)
{
    if (doc == HrDocument::Leave)
        return r.delGo + QStringLiteral(" годишен одмор ") + QString::number(r.denovi1) + QStringLiteral(" дена");
    return QStringLiteral("Анекс договор ") + QString::number(r.nobr) + u' ' + QString::number(r.denovi1)
        + QStringLiteral(" месеци");
}

// Part 2 of a leave with number 17 is named "Godisen odmor 2 0017.pdf". The name depends only on
// kind, part and number, so filing the same document again meets its own earlier file.
QString filedName(HrDocument doc, const DecisionRow& r, int number)
{
    const QString word = doc == HrDocument::Leave ? QStringLiteral("Godisen odmor ") : QStringLiteral("Aneks dogovor ");
    return office::safeFileName(word + QString::number(r.nobr) + u' ' + core::nulinapred(number, 4)
                                + QStringLiteral(".pdf"));
}

// Files one document; throws NumberTaken, data::Refused or a database or
// file error, leaving neither the PDF nor the row.
QString fileOne(FilingContext& ctx, const DecisionRow& r, int number)
{
    const QString folder = employeeFolder(ctx.root, ctx.session.godina, ctx.kind, r.sifra);
    if (!QDir().mkpath(folder))
        throw core::KovraError(QStringLiteral("Фолдерот не може да се создаде: ") + folder);
    const QString target = office::pathUnder(folder, filedName(ctx.doc, r, number));
    // The PDF is first written beside the target, so a failed export leaves an already filed
    // document untouched. The same folder lets the later swap be a plain rename.
    const QString fresh = target + QStringLiteral(".new");
    const QString kept = target + QStringLiteral(".old");
    // Clears what an interrupted earlier run may have left under this name.
    QFile::remove(fresh);
    if (!report::exportPdf(prepareDocuments(ctx.conn, ctx.reps, ctx.session, ctx.doc, {r}, ctx.calculation), fresh))
        throw core::KovraError(QStringLiteral("PDF фајлот не може да се запише: ") + target);

    bool swapped = false, hadOld = false;
    // Undoes a finished swap: the new PDF is deleted and the earlier one, if there was one, gets
    // its name back. The .new file is removed in either case.
    auto restore = [&] {
        if (swapped) {
            QFile::remove(target);
            if (hadOld)
                QFile::rename(kept, target);
        }
        QFile::remove(fresh);
    };
    const QString folderdok = QDir::toNativeSeparators(target);
    try {
        data::runTransaction(ctx.conn, [&](data::Connection& c) {
            data::guardWrite(c, books::archiveEntryRule(ctx.session, ctx.session.godina));
            // Locking the series of this client, year and kind makes filings that take the same
            // lock wait for each other, so no other one can enter this number between the lookup
            // below and the insert.
            data::lockRow(c, ledger::archiveSeries(c, ctx.session.knig, ctx.session.client, ctx.session.godina, ctx.kind));
            struct Entry {
                int id, sifra;
                QDate data;
                QString opis;
            };
            std::vector<Entry> entries;
            {
                data::ResultSet rs = c.query(data::Sql(
                    "select idarhiva, sifra, data, opis from arhiva where (knig=?) and (client=?) and (godina=?)"
                    " and (kod_doks=?) and (arhivskibroj=?) order by idarhiva for update",
                    {ctx.session.knig, ctx.session.client, ctx.session.godina, ctx.kind, number}));
                while (rs.next())
                    entries.push_back({rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toDate(),
                                       rs.value(3).toString().trimmed()});
            }
            int id = 0;
            for (const Entry& e : entries) {
                // A number may be used again only for the same employee and date. If 17 is filed
                // for employee 12, filing 12 again on that date updates the row, while employee 13
                // gets NumberTaken, and so does 12 with another date.
                if (e.sifra != r.sifra || e.data != ctx.date) {
                    // Entries without an employee code are named by their description instead.
                    const QString owner = e.sifra > 0 ? QStringLiteral("вработен %1").arg(e.sifra) : e.opis;
                    throw NumberTaken(QStringLiteral("Архивскиот број %1/%2 е веќе заведен за %3")
                                          .arg(ctx.kind)
                                          .arg(number)
                                          .arg(owner));
                }
                // If several rows match, the one with the lowest id is updated; the others are
                // still checked for a conflict.
                if (id == 0)
                    id = e.id;
            }
            // The file first, so that a failure of the row takes it back.
            if (!swapped) {
                // The earlier file is set aside under .old, not deleted, because restore needs it
                // if the row cannot be written.
                if (QFileInfo::exists(target)) {
                    QFile::remove(kept);
                    // An archived file can be read-only, and on Windows that would block its later
                    // removal.
                    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
                    if (!QFile::rename(target, kept))
                        throw core::KovraError(QStringLiteral("Постојниот фајл не може да се замени: ") + target);
                    hadOld = true;
                }
                if (!QFile::rename(fresh, target))
                    throw core::KovraError(QStringLiteral("PDF фајлот не може да се запише: ") + target);
                // Set only after the new file has its final name; restore relies on it, and a
                // second run of the body does not swap again.
                swapped = true;
            }
            const QString csifra = ctx.session.kn_cli() + u'#' + QString::number(r.sifra);
            const QString opis = registerText(ctx.doc, r).left(120);
            // Filing again rewrites the existing row, so its id stays the same. Year, kind and
            // number are not set, because the row was found by them.
            if (id > 0) {
                c.exec(data::Sql("update arhiva set data=?, datapriem=?, opis=?, sifra=?, csifra=?, folderdok=?,"
                                 " imedok=? where idarhiva=?",
                                 {ctx.date, QDateTime(ctx.date, QTime(0, 0)), opis, r.sifra, csifra, folderdok,
                                  QFileInfo(target).fileName().left(45), id}));
            } else {
                c.exec(data::Sql("insert into arhiva (knig,client,godina,kod_doks,arhivskibroj,data,datapriem,opis,sifra,"
                                 "csifra,folderdok,imedok) values (?,?,?,?,?,?,?,?,?,?,?,?)",
                                 {ctx.session.knig, ctx.session.client, ctx.session.godina, ctx.kind, number, ctx.date,
                                  QDateTime(ctx.date, QTime(0, 0)), opis, r.sifra, csifra, folderdok,
                                  QFileInfo(target).fileName().left(45)}));
            }
        });
    } catch (...) {
        // Runs for every kind of error before it is passed on, so fileDocuments can list the
        // document or stop without tidying any files.
        restore();
        throw;
    }
    // The earlier PDF is deleted only after the transaction has returned, as it is the way back
    // until then.
    if (hadOld)
        QFile::remove(kept);
    return target;
}

} // namespace

FilingResult fileDocuments(data::Connection& conn, ledger::Tf_reps& reps, const data::Session& session, HrDocument doc,
                           const Selection& selection, const QDate& date, bool remainder, const QString& calculation,
                           bool wholeDocument, const std::function<void(int done, int total)>& progress)
{
    FilingResult result;
    if (!wholeDocument) {
        result.message = kNoWholeDocument;
        return result;
    }
    // Asked once before any PDF is made; fileOne guards each document again in its own
    // transaction. A lacking right gets its own archive message, other refusals the guard's
    // general one.
    if (const auto refusal = data::writeRefusal(session, data::Right("f08"), data::WriteScope::Year)) {
        result.message = *refusal == data::Refusal::NoRight ? kNoArchiveRight : data::Refused::messageFor(*refusal);
        return result;
    }
    FilingContext ctx{conn, reps, session, doc, documentKind(doc), {}, calculation, date};
    try {
        ctx.root = books::ensureArchiveRoot(conn, session);
    } catch (const data::Refused& e) {
        result.message = e.text();
        return result;
    }
    const QList<int> codes = selectedEmployees(conn, session, selection);
    // The final true asks for the filing form of the rows: the shorter part names and at most six
    // earlier parts.
    const QList<DecisionRow> rows = decisionRows(conn, session, doc, codes, date, remainder, true);
    int done = 0;
    for (const DecisionRow& r : rows) {
        // Counts rows and not filed documents, so it reaches the total even when some rows carry
        // no number.
        if (progress)
            progress(++done, int(rows.size()));
        const int number = noteNumber(r.note, ctx.kind);
        if (number < 0)
            continue;   // not numbered
        try {
            result.files << fileOne(ctx, r, number);
            ++result.filed;
        } catch (const data::Refused& e) {
            result.message = e.text();
            break;
        } catch (const std::exception& e) {
            // Any other error, such as a number held by another employee, concerns this document
            // alone: it is listed with code and name, and the run goes on.
            result.refused << QStringLiteral("%1 %2: %3").arg(r.sifra).arg(r.imeprez, QString::fromUtf8(e.what()));
        }
    }
    // Success is reported when at least one document was filed and no refusal ended the run.
    // Entries may still stand in refused, and with nothing filed the message stays empty.
    if (result.message.isEmpty() && result.filed > 0)
        result.message = QStringLiteral("Uspesno arhiviranje");
    return result;
}

} // namespace kovra::hr_assets
