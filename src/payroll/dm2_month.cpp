// Commands of the first-generation payroll window over a month: saving it,
// the plata5 rows in step with the pay rows, the automatic instalments
// undone, the refresh of one row and of the whole month, the employee
// search of the month, and a new month made from an earlier one or a month
// deleted.

#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include "office/sheet_reader.h"
#include "office/workbook_template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

namespace kovra::payroll {

using data::Dataset;
using data::F;
using data::hasRows;
using data::Query;

namespace {

// One row of a read, by column name.
class Row {
public:
    // Copies each column as text under its lower-case name, so a row stays usable after the result
    // set has moved on. Names passed to the accessors must be lower case. If two columns share a
    // name, the later one wins.
    Row(const data::ResultSet& rs)
    {
        for (int i = 0; i < rs.columnCount(); ++i)
            m_values.insert(rs.columns()[size_t(i)].name.toLower(), rs.text(i));
    }
    QString text(const char* name) const { return m_values.value(QLatin1String(name)); }
    // A column that is absent, empty or not a whole number reads as 0.
    int number(const char* name) const { return text(name).toInt(); }
    Currency amount(const char* name) const { return Currency::fromString(text(name)); }

private:
    QHash<QString, QString> m_values;
};

// Reads the result to its end before returning, so callers can run further statements on the same
// connection while they loop over the rows.
std::vector<Row> rowsOf(data::Connection& c, const data::Sql& sql)
{
    std::vector<Row> rows;
    data::ResultSet rs = c.query(sql);
    while (rs.next())
        rows.emplace_back(rs);
    return rows;
}

// Amounts are bound as decimal text, which keeps them out of floating point.
QVariant money(Currency v) { return v.toString(); }

// Leavers (a day of leaving other than zeros) are dropped from regular and
// "B" payrolls.
bool carried(const QString& targetKroz, const QString& prest)
{
    // For other values of kroz everybody is carried, leavers included.
    if (!targetKroz.isEmpty() && targetKroz != u"B")
        return true;
    // "00" and an empty value leave nothing once the zeros are gone, so the employee is carried;
    // "15" or "10" leave a digit, and he is dropped.
    return prest.trimmed().remove(u'0').isEmpty();
}

// Used by deleteMonth, which filters each of these tables by vrska, so a table added here must
// have that column. Deduction and allowance lines come before their heads.
const char* const MonthTables[] = {"pl_mat1", "pl_odbitok2", "pl_odbitok1", "pl_dodatok2",
                                   "pl_dodatok1", "plata1",      "plata2",      "plata5"};

} // namespace

// ---------------------------------------------------------------- saving

void Dm2Payroll::snimi_plata()
{
    // An edit still open is posted first, since otherwise its values would not be among the
    // changes that applyMonth writes.
    for (Query* q : {&Qplata2, &Qplata5, &Qpl_odbitok2}) {
        if (data::editing(*q))
            q->post();
        applyMonth(*q);
    }
}

void Dm2Payroll::SrediPlata25()
{
    // Runs only on an open month, for a client not paid by points, with both tables open and no
    // filter on the pay rows.
    if (!hasRows(Qplata1) || F(Qplata1, "zakl")->asInteger() != 0 || clientOptions().paysByPoints()
        || Qplata2.filtered() || !Qplata2.isActive() || !Qplata5.isActive())
        return;
    Qplata5.disableControls();
    // Controls come back on however the method is left, exceptions included.
    const auto restore = qScopeGuard([this] { Qplata5.enableControls(); });
    data::eachRow(Qplata2, [this](Dataset& row) {
        const int id = F(row, "idplata2")->asInteger();
        // A pay row without a positive id has nothing yet for plata5 to refer to; it is left for a
        // later call.
        if (id <= 0)
            return;
        const QString vrska2 = F(row, "vrska2")->asString();
        // The match goes by id first. Failing that, a row with the same vrska2 but no id yet is
        // adopted by giving it the id; a row already tied to another id is not taken over, and a
        // new one is appended instead.
        if (!Qplata5.locate(QStringLiteral("idplata2"), id)) {
            if (Qplata5.locate(QStringLiteral("vrska2"), vrska2) && F(Qplata5, "idplata2")->asInteger() <= 0) {
                if (!data::put(Qplata5, "idplata2", id))
                    return;
            } else {
                Qplata5.append();
                if (Qplata5.lastOperationAborted())
                    return;
                F(Qplata5, "sifra")->setAsInteger(F(row, "sifra")->asInteger());
                F(Qplata5, "brpri")->setAsString(F(row, "brpri")->asString());
                F(Qplata5, "idplata2")->setAsInteger(id);
            }
        }
        if (!data::startEdit(Qplata5))
            return;
        // The fields are compared before they are set, so a row already in step is not marked as
        // changed by equal values.
        if (F(Qplata5, "sifra")->asInteger() != F(row, "sifra")->asInteger())
            F(Qplata5, "sifra")->setAsInteger(F(row, "sifra")->asInteger());
        if (F(Qplata5, "brpri")->asString() != F(row, "brpri")->asString())
            F(Qplata5, "brpri")->setAsString(F(row, "brpri")->asString());
        if (F(Qplata5, "vrska2")->asString() != vrska2)
            F(Qplata5, "vrska2")->setAsString(vrska2);
        // The unit is copied only into an empty field; one already entered in plata5 is kept even
        // if the pay row's differs.
        if (F(Qplata5, "edin")->asString().isEmpty())
            F(Qplata5, "edin")->setAsString(F(row, "edin")->asString());
        Qplata5.post();
        // A refused row loses its edit and the walk goes on with the next one.
        if (Qplata5.lastOperationAborted())
            Qplata5.cancel();
    });
    applyMonth(Qplata5);
}

void Dm2Payroll::ponisti_krediti()
{
    if (!hasRows(Qplata1))
        return;
    const QString vrska = F(Qplata1, "vrska")->asString();
    // Pending deduction edits are written first and the query is closed, so the rows deleted below
    // on the server do not linger in an open dataset.
    applyMonth(Qpl_odbitok2);
    Qpl_odbitok2.close();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        lockForWrite(c, vrska);
        // Deletes the lines of kinds computed by a fixed amount or a percentage: fiks 0 with
        // proc_neto 2 qualifies, 0 with 0 does not. Hand-entered kinds keep their lines.
        c.exec(data::Sql("delete b from pl_odbitok2 b join pl_odbitok1 a on a.vrska2=b.vrska2"
                         " where a.vrska=? and a.fiks+a.proc_neto>0",
                         {vrska}));
        // The totals of the same kinds go to zero in the same transaction, as their lines are
        // gone.
        c.exec(data::Sql("update pl_odbitok1 set vkiznos=0 where vrska=? and fiks+proc_neto>0", {vrska}));
    });
    // With changes still pending in the kinds the refresh is skipped, so the dataset keeps them
    // and shows its older totals.
    if (Qpl_odbitok1.isActive() && !Qpl_odbitok1.updatesPending())
        Qpl_odbitok1.refresh();
    // Opened whether or not it was open before the call.
    Qpl_odbitok2.open();
}

// ---------------------------------------------------------------- refreshes

namespace {

// Posts the current row again (its rules run); a refused post is dropped.
void repost(Dataset& ds)
{
    if (!data::startEdit(ds))
        return;
    ds.post();
    if (ds.lastOperationAborted())
        ds.cancel();
}

} // namespace

// Recalculates the current pay row in a fixed order: deductions written, the row posted in full,
// deductions written again, then the row posted once more with samozadrski on. The second post
// needs the deductions that the first one gave rise to.
void Dm2Payroll::refreshRow()
{
    if (!hasRows(Qplata2))
        return;
    // Must be off for the first pass; the last pass below turns it on for its own block.
    samozadrski = false;
    applyTogether({&Qpl_odbitok1, &Qpl_odbitok2});
    const QString vrska2 = F(Qplata2, "vrska2")->asString();
    const QString csifra = F(Qplata2, "csifra")->asString();
    const QString brpri = F(Qplata2, "brpri")->asString();
    // Opens the sums of this row, among them Qpl_dod2, which the points branch reads further down.
    openRowSums(csifra, brpri, F(Qplata2, "vrska")->asString());
    const Employee e = employee(csifra);
    // Both are needed: a client that pays by points and an employee with points of his own. Anyone
    // else goes through the plain reposts.
    if (clientOptions().paysByPoints() && e.bod > Currency()) {
        if (Qplata5.isActive() && Qplata5.locate(QStringLiteral("vrska2"), vrska2)) {
            if (Qpl_mat1.isActive())
                data::eachRow(Qpl_mat1, [this](Dataset& ds) {
                    // Entries not marked pobod keep the amount they have.
                    if (F(ds, "pobod")->asInteger() != 1 || !data::startEdit(ds))
                        return;
                    // Takes no argument and works on the current entry, so it has to run inside
                    // the walk, between the start of the edit and the post.
                    pointEntryAmount();
                    ds.post();
                });
            // Comes after the entries are posted, so the amount for hours is worked out on their
            // new values.
            if (data::startEdit(Qplata5)) {
                Qplata5iznosodcas(QStringLiteral("0"));
                Qplata5.post();
            }
        }
        if (data::startEdit(Qplata2)) {
            // The allowance sum has to be in the row before soberi_bod_staz_plus runs in the same
            // edit.
            data::putChanged(Qplata2, "plata_plus", data::amount(Qpl_dod2, "vkiznos"));
            soberi_bod_staz_plus();
            Qplata2.post();
        }
    } else {
        repost(Qplata2);
        if (Qplata5.isActive() && Qplata5.locate(QStringLiteral("vrska2"), vrska2))
            repost(Qplata5);
    }
    applyTogether({&Qpl_odbitok1, &Qpl_odbitok2});
    {
        // Restores the earlier value at the end of the block even if the post throws, so a later
        // edit does not run with the flag left on.
        QScopedValueRollback deductionsOnly(samozadrski, true);
        repost(Qplata2);
    }
    applyPayRows();
}

// Recalculates the whole open month in three passes, which the status text numbers 1, 2 and 3. A
// locked month (zakl other than 0) skips the recalculation and goes straight to applyPayRows.
void Dm2Payroll::refreshPayroll(const std::function<void(const QString&)>& status)
{
    if (!hasRows(Qplata1))
        return;
    const auto tell = [&](const char* pass, const Dataset& ds) {
        if (status)
            status(QLatin1String(pass) + u' ' + F(ds, "sifra")->asString());
    };
    if (F(Qplata1, "zakl")->asInteger() == 0) {
        // Points mode is decided once, on the employee current at the start.
        const Employee current = hasRows(Qpl_rab) ? employee(F(Qpl_rab, "csifra")->asString()) : Employee();
        const bool points = paidByPoints(clientOptions(), current);
        // Automatic deductions are cleared before the passes, so that the posts start without the
        // old instalments rather than on top of them.
        ponisti_krediti();
        std::vector<Query*> lists;
        // Only the lists found open are closed and remembered; the same ones are opened again
        // after the passes, which spares requerying them for each row.
        for (Query* q : {&Qpl_odb1, &Qpl_odb3, &Qpl_odb4})
            if (q->isActive()) {
                lists.push_back(q);
                q->close();
            }
        samozadrski = false;
        applyTogether({&Qpl_odbitok1, &Qpl_odbitok2});
        const QString vrska = F(Qplata1, "vrska")->asString();
        if (points) {
            // By points the order is reversed: plata5 goes first, because the amounts earned there
            // are gathered into the pay row by the second pass. In the other branch the pay row
            // leads and plata5 follows.
            data::eachRow(Qplata5, [&](Dataset& p5) {
                tell("1", p5);
                // Work entries are recalculated just for rows with ucinok set to 1, and before the
                // row itself is posted.
                if (F(p5, "ucinok")->asInteger() == 1 && Qpl_mat1.isActive())
                    data::eachRow(Qpl_mat1, [this](Dataset& ds) {
                        if (F(ds, "pobod")->asInteger() != 1 || !data::startEdit(ds))
                            return;
                        pointEntryAmount();
                        ds.post();
                    });
                repost(p5);
            });
            data::eachRow(Qplata2, [&](Dataset& row) {
                // Brings plata5 to the row of the same vrska2 before the pay row is worked on,
                // since soberi_bod_staz_plus is given no key.
                if (Qplata5.isActive())
                    Qplata5.locate(QStringLiteral("vrska2"), F(row, "vrska2")->asString());
                tell("2", row);
                const QString brpri = F(row, "brpri")->asString();
                Currency plus;
                // The allowance sum belongs to the employee's row 1. A row with brpri 2 keeps plus
                // at zero, and so has an old plata_plus cleared instead of counting the allowances
                // twice.
                if (brpri == u"1") {
                    openRowSums(F(row, "csifra")->asString(), brpri, vrska);
                    plus = data::amount(Qpl_dod2, "vkiznos");
                }
                if (!data::startEdit(row))
                    return;
                data::putChanged(row, "plata_plus", plus);
                row.post();
                // The first post stores plata_plus and runs the row's rules; the summing then
                // needs a fresh edit. A refused post leaves this row without the second step.
                if (row.lastOperationAborted() || !data::startEdit(row))
                    return;
                soberi_bod_staz_plus();
                row.post();
            });
        } else {
            data::eachRow(Qplata2, [&](Dataset& row) {
                tell("1", row);
                repost(row);
            });
            data::eachRow(Qplata5, [&](Dataset& p5) {
                tell("2", p5);
                repost(p5);
            });
        }
        // The deductions must be written before the third pass, which reposts the pay rows with
        // samozadrski on.
        applyTogether({&Qpl_odbitok1, &Qpl_odbitok2});
        {
            QScopedValueRollback deductionsOnly(samozadrski, true);
            data::eachRow(Qplata2, [&](Dataset& row) {
                tell("3", row);
                repost(row);
            });
        }
        for (Query* q : lists)
            q->open();
    }
    // Also runs for a locked month, where no pass was made.
    applyPayRows();
}

// ---------------------------------------------------------------- search

void Dm2Payroll::searchMonthRows(const QString& rowsTable, const QString& vrska, const QString& text)
{
    // Finds the month's employees for whom each typed word occurs somewhere in name, mbroj or
    // transakciona. Two words give two conditions, :w0 and :w1, joined by "and", so their order
    // does not matter. Text without words lists everyone in the month.
    const QStringList words = core::mb_en2(text).toUpper().split(u' ', Qt::SkipEmptyParts);
    QStringList lines{QStringLiteral("select a.sifra, a.ime, a.prezime, a.mbroj, a.zbirno, a.transakciona, a.edin"),
                      QStringLiteral("from pl_rab a join %1 b on (b.vrska=:vrska) and (b.csifra=a.csifra)").arg(rowsTable),
                      QStringLiteral("where (a.kn_cli=:kn_cli)")};
    for (int i = 0; i < words.size(); ++i)
        lines << QStringLiteral("and (concat(a.zbirno,'#',a.mbroj,'#',a.transakciona) like :w%1)").arg(i);
    lines << QStringLiteral("order by a.zbirno");
    Qbaraj.close();
    Qbaraj.setSql(lines);
    Qbaraj.setParam(QStringLiteral("vrska"), vrska);
    Qbaraj.setParam(QStringLiteral("kn_cli"), m_shell.scope().kn_cli());
    for (int i = 0; i < words.size(); ++i)
        Qbaraj.setParam(QStringLiteral("w%1").arg(i), data::containsPattern(words.at(i)));
    Qbaraj.open();
}

void Dm2Payroll::barajime2(const QString& text)
{
    // Returns without opening Qbaraj for empty text, a lone blank or a missing month;
    // payrollSearch recognises this by the query being closed.
    if (text.isEmpty() || text <= QLatin1String(" ") || !hasRows(Qplata1))
        return;
    searchMonthRows(QStringLiteral("plata2"), F(Qplata1, "vrska")->asString(), text);
}

Dm2Payroll::CodeBox Dm2Payroll::payrollSearch(const QString& text, bool thisMonth)
{
    // Digits are gathered from anywhere in the text, so "12-3" is tried as employee 123. The limit
    // of eight keeps the number within an int, and a longer one such as an mbroj goes to the text
    // search.
    QString digits;
    for (QChar ch : text)
        if (ch.isDigit())
            digits += ch;
    if (!digits.isEmpty() && digits.size() <= 8 && hasRows(Qplata2)
        && Qplata2.locate(QStringLiteral("sifra"), digits.toInt()))
        return CodeBox::Moved;
    // Closed first, so that an active query after the search proves that this call opened it and
    // not an earlier one.
    Qbaraj.close();
    if (thisMonth)
        barajime2(text);
    else
        barajime(text, 1);
    if (text.isEmpty() || !Qbaraj.isActive())
        return CodeBox::Blank;
    return Qbaraj.isEmpty() ? CodeBox::NothingFound : CodeBox::Listed;
}

void Dm2Payroll::pickEmployee(int sifra)
{
    pickRow(Qplata2, sifra);
}

void Dm2Payroll::pickRow(Query& rows, int sifra)
{
    if (!rows.isActive())
        return;
    // A row begun without an employee is filled in first, before any search for the number.
    // Otherwise the existing row is made current, and a new one is added only when there is none.
    if (hasRows(rows) && F(rows, "sifra")->asInteger() == 0) {
        // Here the post is left to putPosted; the append further down posts and cancels by itself.
        data::putPosted(rows, "sifra", sifra);
        return;
    }
    if (hasRows(rows) && rows.locate(QStringLiteral("sifra"), sifra))
        return;
    rows.append();
    if (rows.lastOperationAborted())
        return;
    F(rows, "sifra")->setAsInteger(sifra);
    rows.post();
    if (rows.lastOperationAborted())
        rows.cancel();
}

// ---------------------------------------------------------------- months

Dm2Payroll::NewMonthResult Dm2Payroll::createMonth(const NewMonth& m, const std::function<void(const QString&)>& status)
{
    // Saves the open month before reading from the server, because the source rows below come from
    // the tables and not from the datasets. The method then checks, inserts everything in one
    // transaction, and at the end opens and recalculates the new month.
    snimi_plata();
    const data::Session s = m_shell.scope();
    const QString kn_cli = s.kn_cli();
    const QString mes = core::mb_en2(m.mes);
    const QString kroz = core::mb_en2(m.kroz);
    const auto yearKnown = [&](int year) {
        return m_conn.scalar(data::Sql("select count(*) from pl_mpar where godina=?", {year})).toInt() > 0;
    };
    // The key every row of the new month carries: kcg, "#", month and kroz without a separator.
    // The pay rows and the kinds extend it with further "#" parts.
    const QString target = s.kcgOf(m.year) + u'#' + mes + kroz;
    // Stands for "no source": it is not in the form of a month key, so the reads below find no
    // rows and need no separate branch.
    QString source = QStringLiteral("###");
    // An earlier month serves as the source only if its year is known and it has a header. A
    // missing source is not an error; the new month is then made without carried rows.
    if (yearKnown(m.sourceYear)) {
        const QString key = s.kcgOf(m.sourceYear) + u'#' + core::mb_en2(m.sourceMes) + core::mb_en2(m.sourceKroz);
        if (m_conn.scalar(data::Sql("select count(*) from plata1 where vrska=?", {key})).toInt() > 0)
            source = key;
    }
    if (!yearKnown(m.year))
        return NewMonthResult::NoYear;
    // Used twice: without a lock as an early answer, and with "for update" inside the transaction,
    // where another workstation may have made the month in between.
    const auto exists = [&](data::Connection& c, bool lock) {
        return c.scalar(data::Sql(lock ? "select count(*) from plata1 where vrska=? for update"
                                       : "select count(*) from plata1 where vrska=?",
                                  {target}))
                   .toInt()
               > 0;
    };
    // Without m.calculation no header or pay row is made and allowances or deductions go under the
    // target key, so an existing target is allowed.
    if (m.calculation && exists(m_conn, false))
        return NewMonthResult::Exists;

    // The target month's parameters: the gross of each row comes from them.
    Query par;
    par.setConnection(&m_conn);
    par.setSql(QStringList{QStringLiteral("select * from pl_mpar where godmes=:godmes")});
    // The parameters are found by year and month, for example 2024-03; kroz plays no part.
    par.setParam(QStringLiteral("godmes"), QString::number(m.year) + u'-' + mes);
    par.open();
    const std::optional<MonthParams> params = monthParamsOf(par);
    // Checked before the transaction, so a month without usable parameters stops with nothing of
    // the new payroll written and the source still unlocked.
    if (!params || !params->usable())
        throw PayrollError(QStringLiteral("Нема месечни параметри за пресметка на платата за %1-%2")
                               .arg(m.year)
                               .arg(mes));
    const ClientOptions client = clientOptions();
    const QString godmes = QString::number(m.year) + u'-' + mes;
    const QDate today = m_shell.clock().date();

    data::runTransaction(m_conn, [&](data::Connection& c) {
        lockForWrite(c, QString());
        // Throws rather than returns, which undoes the transaction.
        if (m.calculation && exists(c, true))
            throw PayrollError(QStringLiteral("Пресметка за овој месец веке постои !"));
        const std::vector<Row> head = rowsOf(c, data::Sql("select * from plata1 where vrska=? for update", {source}));
        // The source month is closed in each mode, also when the new month stays empty or takes
        // over deductions alone. Its header was locked by the read above.
        if (!head.empty())
            c.exec(data::Sql("update plata1 set zakl=1 where vrska=?", {source}));
        if (m.calculation) {
            // Without a source the point value starts at 0, but the coefficient at 1.
            const Currency cenabod = head.empty() ? Currency() : head.front().amount("cenabod");
            const Currency koef = head.empty() ? Currency::fromUnits(1) : head.front().amount("koeficient");
            // The first match wins: obvrska 201 gives 08 even for a client with pl_invalid set.
            const QString vid_pl = m.obvrska == u"201" ? QStringLiteral("08")
                                   : client.pl_invalid ? QStringLiteral("1b")
                                                       : QStringLiteral("01");
            // bezodbit is the reverse of m.deductions: 0 when deductions are carried, 1 when they
            // are not. The one reading of the clock fills the three dates, so they cannot differ
            // around midnight.
            c.exec(data::Sql("insert into plata1 (knig, client, godina, kcg, kn_cli, user_id, mes, godmes, kroz, vrska,"
                             " obvrska, vid_pl, cenabod, koeficient, datapresm, dataispl, dataizvod, bezodbit, aktiven)"
                             " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1)",
                             {s.knig, s.client, m.year, s.kcgOf(m.year), kn_cli, s.userId, mes, godmes, kroz, target,
                              m.obvrska, vid_pl, money(cenabod), money(koef), today, today, today,
                              m.deductions ? 0 : 1}));
        }
        // An empty month ends with its header, if one was asked for.
        if (m.empty)
            return;
        // Read once and used twice: for the new pay rows and, further down, for the net turned
        // into a deduction.
        const std::vector<Row> rows =
            rowsOf(c, data::Sql("select * from plata2 where vrska=? and sifra>0 order by sifra, brpri", {source}));
        const auto chosen = [&](int sifra) { return !m.chosenOnly || m.chosen.contains(sifra); };
        if (m.calculation) {
            // A header held in memory for the gross calculation; it repeats the values inserted
            // above, so the two must be changed together.
            Header header;
            header.godina = m.year;
            header.mes = mes;
            header.obvrska = m.obvrska;
            header.cenabod = head.empty() ? Currency() : head.front().amount("cenabod");
            for (const Row& r : rows) {
                const int sifra = r.number("sifra");
                if (!chosen(sifra) || !carried(kroz, r.text("prest")))
                    continue;
                if (status)
                    status(QString::number(sifra));
                const QString csifra = kn_cli + u'#' + QString::number(sifra);
                // Older rows without a brpri count as row 1, which keeps the key complete: target,
                // then for instance #12#1.
                const QString brpri = r.text("brpri").isEmpty() ? QStringLiteral("1") : r.text("brpri");
                const QString vrska2 = target + u'#' + QString::number(sifra) + u'#' + brpri;
                PayContext ctx;
                ctx.month = *params;
                ctx.client = client;
                ctx.employee = employee(csifra);
                ctx.header = header;
                Currency cas_r = params->casovi;
                // Part-time staff get their share of a 40-hour week: 176 monthly hours at 20 a
                // week give 176 * 20 / 40 = 88. The product is kept exact and rounded once.
                if (ctx.employee.pola && ctx.employee.casned > Currency())
                    cas_r = rounded(Exact(params->casovi) * Exact(ctx.employee.casned) / Exact(40));
                QString sif_staz = r.text("sif_staz");
                // These four codes are not taken into the new month; another code, such as 0010,
                // is carried as it stands.
                if (QStringLiteral("0047#0041#3333#0050").contains(sif_staz) && !sif_staz.isEmpty())
                    sif_staz.clear();
                QString sif_drug;
                Currency cas_drug, osn_drug;
                // A comparison of text: empty and "0" both mean that there is no other code, and
                // the three fields stay blank.
                if (r.text("sif_drug") > QLatin1String("0")) {
                    sif_drug = r.text("sif_drug");
                    // Code 128 leaves the regular hours alone and adds the same number as
                    // cas_drug, if the source row had such hours. Other codes move the hours: with
                    // 176, cas_drug becomes 176 and cas_r 0.
                    if (sif_drug == u"128") {
                        if (r.amount("cas_drug") > Currency())
                            cas_drug = cas_r;
                    } else {
                        cas_drug = cas_r;
                        cas_r = Currency();
                    }
                    osn_drug = r.amount("osn_drug");
                }
                const Currency net = r.amount("plataef1");
                Currency gross;
                // A net below 1 gives no gross. For obvrska 399 and 393 the net is taken as the
                // gross; otherwise it is worked back from the net with the new month's parameters.
                // The cas_r passed is the one left after the step above, so it may be 0.
                if (net >= Currency::fromUnits(1))
                    gross = (m.obvrska == u"399" || m.obvrska == u"393")
                                ? net
                                : GrossNet(ctx, r.text("sif_oslpd")).netovobruto(net, cas_r, {}, {}, {}, {});
                c.exec(data::Sql("insert into plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2,"
                                 " edin, st_den, cas_r, cas_drug, sif_drug, osn_drug, sif_oslpd, sif_staz, plata_vkup, fp)"
                                 " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                 {s.knig, s.client, m.year, target, godmes, sifra, csifra, brpri, vrska2,
                                  ctx.employee.edin, params->denovi, money(cas_r), money(cas_drug), sif_drug,
                                  money(osn_drug), r.text("sif_oslpd"), sif_staz, money(gross), r.number("fp")}));
                // Has to be read before the next insert on this connection, as the plata5 row
                // refers to this pay row by it.
                const qint64 id = qint64(c.lastInsertId());
                // By default plata5 gets the regular hours in cas0 and nothing more.
                QStringList hours{QStringLiteral("cas0")};
                QVariantList values{money(cas_r)};
                if (m.extraHours) {
                    const std::vector<Row> extra =
                        rowsOf(c, data::Sql("select * from plata5 where vrska=? and sifra=? and brpri=?",
                                            {source, sifra, brpri}));
                    // With extra hours wanted and a source row present, the default is replaced by
                    // the ten columns cas0 to cas9 of that row, so cas0 then holds the old month's
                    // hours, not cas_r. Without a source row the default stands.
                    if (!extra.empty()) {
                        hours.clear();
                        values.clear();
                        for (int i = 0; i <= 9; ++i) {
                            hours << QStringLiteral("cas%1").arg(i);
                            values << money(extra.front().amount(QStringLiteral("cas%1").arg(i).toLatin1().constData()));
                        }
                    }
                }
                // Names and values are two parallel lists, twelve fixed entries and then the
                // hours; a column added to one needs its value at the same place in the other.
                QStringList columns{QStringLiteral("knig"),  QStringLiteral("client"), QStringLiteral("godina"),
                                    QStringLiteral("mes"),   QStringLiteral("kroz"),   QStringLiteral("vrska"),
                                    QStringLiteral("sifra"), QStringLiteral("csifra"), QStringLiteral("brpri"),
                                    QStringLiteral("vrska2"), QStringLiteral("idplata2"), QStringLiteral("edin")};
                QVariantList row{s.knig, s.client, m.year, mes, kroz, target, sifra, csifra, brpri, vrska2, id,
                                 ctx.employee.edin};
                c.exec(data::insertRow(QStringLiteral("plata5"), columns + hours, row + values));
            }
        }
        // The source's lines for a pair of tables, given by their common stem: pl_dodatok reads
        // pl_dodatok2 joined to pl_dodatok1. Lines of brpri 1 alone are carried, and the kind's
        // broj comes along so they can be matched to it.
        const auto firstLines = [&](const char* table, const char* extra) {
            return rowsOf(c, data::Sql(QStringLiteral("select a.broj, b.* from %1 b join %2 a on a.vrska2=b.vrska2"
                                                      " where a.vrska=? and b.brpri='1' and b.sifra>0 %3"
                                                      " order by a.broj, b.sifra")
                                           .arg(QString::fromLatin1(table) + u'2', QString::fromLatin1(table) + u'1',
                                                QLatin1String(extra)),
                                       {source}));
        };
        const auto kindsOf = [&](const char* table) {
            return rowsOf(c, data::Sql(QStringLiteral("select * from %1 where vrska=? order by broj")
                                           .arg(QString::fromLatin1(table) + u'1'),
                                       {source}));
        };
        // A transfer of chosen employees takes no allowances; it continues with the paid net
        // further down.
        if (m.allowances && !m.chosenOnly) {
            const std::vector<Row> amounts = firstLines("pl_dodatok", "and b.iznos<>0");
            for (const Row& kind : kindsOf("pl_dodatok")) {
                const int broj = kind.number("broj");
                const QString key = target + u'#' + QString::number(broj);
                bool any = false;
                for (const Row& a : amounts) {
                    if (a.number("broj") != broj)
                        continue;
                    // The kind is inserted together with its first line, so a kind whose lines are
                    // all zero in the source does not appear in the new month.
                    if (!any)
                        c.exec(data::Sql("insert into pl_dodatok1 (knig, client, godina, mes, kroz, vrska, broj, vrska2,"
                                         " opis, f1, vostaz) values (?,?,?,?,?,?,?,?,?,?,?)",
                                         {s.knig, s.client, m.year, mes, kroz, target, broj, key, kind.text("opis"),
                                          kind.number("f1"), kind.number("vostaz")}));
                    any = true;
                    if (status)
                        status(QStringLiteral("Dodatok %1 %2").arg(broj).arg(a.number("sifra")));
                    c.exec(data::Sql("insert into pl_dodatok2 (knig, client, godina, mes, kroz, vrska2, vrska, sifra,"
                                     " csifra, brpri, cas, cena, procent, iznos, ime, prezime)"
                                     " values (?,?,?,?,?,?,?,?,?,'1',?,?,?,?,?,?)",
                                     {s.knig, s.client, m.year, mes, kroz, key, target, a.number("sifra"),
                                      kn_cli + u'#' + a.text("sifra"), money(a.amount("cas")), money(a.amount("cena")),
                                      money(a.amount("procent")), money(a.amount("iznos")), a.text("ime"),
                                      a.text("prezime")}));
                }
                // The total is summed from the lines just inserted, not copied, because zero lines
                // and other brpri rows were left behind.
                if (any)
                    c.exec(data::Sql("update pl_dodatok1 set vkupno=(select coalesce(sum(iznos),0) from pl_dodatok2"
                                     " where vrska2=?) where vrska2=?",
                                     {key, key}));
            }
        }
        int lastKind = 0;
        // Inserts a deduction kind under the target key, copied from a source kind or, when from
        // is null, a bare one with no creditor, no rate and zbiren 1. Returns its vrska2 and kcbf,
        // which its lines need.
        const auto newKind = [&](int broj, const Row* from, const QString& opis) {
            const QString key = target + u'#' + QString::number(broj);
            const int firma = from ? from->number("firma") : 0;
            // Formed from client, broj and firma, so kind 8 without a creditor ends in #8#0.
            const QString kcbf = s.kn_cli() + u'#' + QString::number(broj) + u'#' + QString::number(firma);
            c.exec(data::Sql("insert into pl_odbitok1 (knig, client, godina, mes, kroz, vrska, broj, vrska2, opis, firma,"
                             " cfirma, kcbf, fiks, proc_neto, znak, narati, zbiren, sind, konto, fir_ime, fir_smetka1,"
                             " fir_smetka2) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             {s.knig, s.client, m.year, mes, kroz, target, broj, key, opis, firma,
                              from ? from->text("cfirma") : QString(), kcbf,
                              money(from ? from->amount("fiks") : Currency()),
                              money(from ? from->amount("proc_neto") : Currency()),
                              from ? from->text("znak") : QString(), from ? from->number("narati") : 0,
                              from ? from->number("zbiren") : 1, from ? from->number("sind") : 0,
                              from ? from->text("konto") : QString(), from ? from->text("fir_ime") : QString(),
                              from ? from->text("fir_smetka1") : QString(),
                              from ? from->text("fir_smetka2") : QString()}));
            lastKind = std::max(lastKind, broj);
            return std::make_pair(key, kcbf);
        };
        // The line is always written as brpri 1. The amount is a parameter because it may differ
        // from the one in the source row.
        const auto deduction = [&](const QString& key, const QString& kcbf, const Row& a, Currency iznos) {
            c.exec(data::Sql("insert into pl_odbitok2 (knig, client, godina, mes, kroz, vrska, vrska2, sifra, csifra,"
                             " brpri, kcbf, partija, opis, iznos, ime, prezime) values (?,?,?,?,?,?,?,?,?,'1',?,?,?,?,?,?)",
                             {s.knig, s.client, m.year, mes, kroz, target, key, a.number("sifra"),
                              kn_cli + u'#' + a.text("sifra"), kcbf, a.text("partija"), a.text("opis"), money(iznos),
                              a.text("ime"), a.text("prezime")}));
        };
        // Called once the lines of a kind are in; until then its vkiznos is not set.
        const auto kindTotal = [&](const QString& key) {
            c.exec(data::Sql("update pl_odbitok1 set vkiznos=(select coalesce(sum(iznos),0) from pl_odbitok2"
                             " where vrska2=?) where vrska2=?",
                             {key, key}));
        };
        const std::vector<Row> kinds = kindsOf("pl_odbitok");
        // Counts the source's kinds even if none of them is carried, so the number given to the
        // paid net does not repeat one of theirs.
        for (const Row& kind : kinds)
            lastKind = std::max(lastKind, kind.number("broj"));
        if (m.deductions && !m.chosenOnly) {
            // Lines with a zero amount are let in for instalment kinds (narati 1), since their
            // amount is worked out again below; other kinds need an amount above zero.
            const std::vector<Row> amounts = firstLines("pl_odbitok", "and a.aktiven=1 and (b.iznos>0 or a.narati=1)");
            for (const Row& kind : kinds) {
                const int broj = kind.number("broj");
                std::optional<std::pair<QString, QString>> made;
                for (const Row& a : amounts) {
                    if (a.number("broj") != broj)
                        continue;
                    const bool instalments = kind.number("narati") == 1;
                    // An ordinary deduction under 1, say 0.50, is not carried.
                    if (a.amount("iznos") < Currency::fromUnits(1) && !instalments)
                        continue;
                    if (!made)
                        made = newKind(broj, &kind, kind.text("opis"));
                    if (status)
                        status(QStringLiteral("Odbitok %1 %2").arg(broj).arg(a.number("sifra")));
                    Currency iznos = a.amount("iznos");
                    if (instalments) {
                        // The instalment: the smaller of the loan's open balance and its rate.
                        const QVariantList loan{a.text("kcbf"), a.number("sifra"), a.text("partija")};
                        // The open balance is what is owed less what was deducted, over the
                        // unfinished lines (zav 0) of this loan. The having clause returns no row
                        // for a loan paid off, which the test below relies on.
                        const std::vector<Row> open = rowsOf(
                            c, data::Sql("select sum(b.obvrska-b.iznos) as ostatok from pl_odbitok2 b join pl_odbitok1 a"
                                         " on (a.vrska2=b.vrska2) and (a.narati=1) where b.kcbf=? and b.sifra=?"
                                         " and b.zav=0 and b.partija=? having sum(b.obvrska-b.iznos)>0",
                                         loan));
                        // The rate is taken from one line that states both a debt and a rate, as
                        // the lines written by deduction carry neither.
                        const std::vector<Row> rate = rowsOf(
                            c, data::Sql("select b.rata from pl_odbitok2 b join pl_odbitok1 a on (a.vrska2=b.vrska2)"
                                         " and (a.narati=1) where b.kcbf=? and b.sifra=? and b.zav=0 and b.partija=?"
                                         " and b.obvrska>0 and b.rata>0 limit 1",
                                         loan));
                        // With 3000 open and a rate of 2000 the line becomes 2000; with 1500 open
                        // it becomes 1500. If either value is not found, the amount of the source
                        // line stays.
                        if (!open.empty() && !rate.empty())
                            iznos = std::max(Currency(), std::min(open.front().amount("ostatok"),
                                                                  rate.front().amount("rata")));
                    }
                    // A line with neither a new nor an old amount is skipped. Its kind has already
                    // been made by then, so a kind may end with a total of 0.
                    if (iznos == Currency() && a.amount("iznos") == Currency())
                        continue;
                    deduction(made->first, made->second, a, iznos);
                }
                if (made)
                    kindTotal(made->first);
            }
        }
        // Enters what was already paid out in the source month as a deduction of the new one,
        // under a single kind numbered after the highest: 8 if the last was 7.
        if (m.chosenOnly || m.netAsDeduction) {
            const auto [key, kcbf] = newKind(lastKind + 1, nullptr, QStringLiteral("Исплатено нето"));
            // Goes through the source rows again, not the new ones, so an employee with rows 1 and
            // 2 gets two lines. The amount is plata_ef plus nad_iznos.
            for (const Row& r : rows)
                if (chosen(r.number("sifra")))
                    deduction(key, kcbf, r, r.amount("plata_ef") + r.amount("nad_iznos"));
            kindTotal(key);
        }
    });

    // The new month becomes the open one, in step and refreshed.
    if (hasRows(Qpl_god) && F(Qpl_god, "godina")->asInteger() != m.year)
        Qpl_god.locate(QStringLiteral("godina"), m.year);
    if (Qplata1.isActive())
        Qplata1.refresh();
    else
        Qplata1.open();
    // The header must be current before the dependent tables are refreshed below, so that they are
    // read for the new month.
    Qplata1.locate(QStringLiteral("vrska"), target);
    for (Query* q : {&Qplata2, &Qplata5, &Qpl_odbitok1, &Qpl_odbitok2, &Qpl_dodatok1})
        if (q->isActive())
            q->refresh();
    // The rows were inserted directly in SQL, so the datasets' rules have not run on them yet. The
    // two tables are brought into step first, and refreshPayroll then posts each row to calculate
    // it.
    SrediPlata25();
    SrediPlata52();
    refreshPayroll(status);
    return NewMonthResult::Created;
}

Dm2Payroll::DeleteResult Dm2Payroll::deleteMonth(int godina, const QString& mes, const QString& kroz)
{
    const data::Session s = m_shell.scope();
    const QString vrska = s.kcgOf(godina) + u'#' + core::mb_en2(mes) + core::mb_en2(kroz);
    // The same key is built as in createMonth; an unknown year and a missing header give the same
    // answer.
    if (m_conn.scalar(data::Sql("select count(*) from pl_mpar where godina=?", {godina})).toInt() == 0
        || m_conn.scalar(data::Sql("select count(*) from plata1 where vrska=?", {vrska})).toInt() == 0)
        return DeleteResult::NotFound;
    if (!m_shell.wholeDocument())
        return DeleteResult::NoPermission;
    // An early answer without a lock. The deciding check is repeated inside the transaction.
    if (m_conn.scalar(data::Sql("select zakl from plata1 where vrska=?", {vrska})).toInt() == 1)
        return DeleteResult::Locked;
    // If the open month is the one being deleted, its unsaved changes are discarded first, or they
    // could later be applied to rows that no longer exist.
    const bool current = hasRows(Qplata1) && F(Qplata1, "vrska")->asString() == vrska;
    if (current)
        for (Query* q : {&Qpl_mat1, &Qplata2, &Qplata5, &Qpl_odbitok2, &Qpl_odbitok1, &Qpl_dodatok2, &Qpl_dodatok1})
            if (q->isActive())
                q->cancelUpdates();
    const bool deleted = data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, payrollRule());
        // Read again under a row lock, since another workstation may have closed or deleted the
        // month after the first check. Both cases end as Locked with nothing deleted.
        const QVariant zakl = c.scalar(data::Sql("select zakl from plata1 where vrska=? for update", {vrska}));
        if (!zakl.isValid() || zakl.toInt() == 1)
            return false;
        for (const char* table : MonthTables)
            c.exec(data::Sql(QStringLiteral("delete from %1 where vrska=?").arg(QLatin1String(table)), {vrska}));
        return true;
    });
    if (!deleted)
        return DeleteResult::Locked;
    // Logged after the transaction, so a refused deletion leaves no entry.
    m_shell.log.Log_insert(QStringLiteral("Brisenje na plata"), mes + kroz);
    if (Qplata1.isActive()) {
        Qplata1.refresh();
        Qplata1.last();
    }
    return DeleteResult::Deleted;
}

// ---------------------------------------------------------------- transfer workbook

QString Dm2Payroll::transferWorkbook()
{
    const QDir dir(QDir(core::paths::importDir()).filePath(QStringLiteral("Plata")));
    const QString xlsx = dir.filePath(QStringLiteral("prenos.xlsx"));
    // The .xlsx is preferred; without it the .xls path is returned unchecked, and a missing file
    // shows up when it is opened.
    return QFileInfo::exists(xlsx) ? xlsx : dir.filePath(QStringLiteral("prenos.xls"));
}

Dm2Payroll::Transfer Dm2Payroll::importTransfer(const QString& path)
{
    if (!hasRows(Qplata1) || !Qplata2.isActive())
        return {};
    // The import appends a row per line and does not look for existing ones, so it insists on a
    // month without pay rows.
    if (!Qplata2.isEmpty())
        throw PayrollError(QStringLiteral("Потребна е празна пресметка"));
    struct Line {
        int row = 0;
        int sifra = 0;
        Currency net, cas_r, cas_pr, cas_drug, osn_drug;
        QString sif_drug;
    };
    office::SheetReader r = office::SheetReader::open(path);
    // With no sheet of this name the reader stays on the one it opened with.
    if (r.sheetNames().contains(QStringLiteral("Sheet1")))
        r.selectSheet(QStringLiteral("Sheet1"));
    const auto number = [&](int row, int column) {
        // A decimal comma is accepted: "12,5" reads as 12.5. An empty cell is zero, while other
        // text stops the import and names the row and column.
        const QString t = r.text(row, column).trimmed().replace(u',', u'.');
        if (t.isEmpty())
            return Currency();
        bool ok = false;
        const Currency v = Currency::fromString(t, &ok);
        if (!ok)
            throw PayrollError(QStringLiteral("Ред %1, колона %2: \"%3\" не е број").arg(row).arg(column).arg(t));
        return v;
    };
    // The whole sheet first: nothing is written from a file with a bad cell.
    std::vector<Line> lines;
    for (int row = 3; row <= 300; ++row) {
        const QString mbroj = r.text(row, 3).trimmed();
        // A blank mbroj skips the row but does not end the reading, so gaps are allowed up to row
        // 300.
        if (mbroj.isEmpty())
            continue;
        Line l;
        l.row = row;
        l.net = number(row, 4);
        l.cas_r = number(row, 5);
        l.cas_pr = number(row, 6);
        l.sif_drug = r.text(row, 8).trimmed();
        // Columns 7 and 9 matter only beside a code in column 8; without one they are not even
        // parsed, so text there does no harm.
        if (!l.sif_drug.isEmpty()) {
            l.cas_drug = number(row, 7);
            l.osn_drug = number(row, 9);
        }
        l.sifra = Qpl_rab.lookup(QStringLiteral("mbroj"), mbroj, QStringLiteral("sifra")).toInt();
        // An mbroj not found among the employees is left out without a message, and its row gets
        // no mark. Its cells were parsed all the same, so a bad number there still stops the
        // import.
        if (l.sifra > 0)
            lines.push_back(l);
    }
    Transfer done;
    for (const Line& l : lines) {
        if (payrollStatus)
            payrollStatus(QString::number(l.sifra));
        Qplata2.append();
        if (Qplata2.lastOperationAborted())
            return done;
        F(Qplata2, "sifra")->setAsInteger(l.sifra);
        F(Qplata2, "cas_r")->setAsCurrency(l.cas_r);
        F(Qplata2, "cas_pr")->setAsCurrency(l.cas_pr);
        if (!l.sif_drug.isEmpty()) {
            F(Qplata2, "sif_drug")->setAsString(l.sif_drug);
            F(Qplata2, "cas_drug")->setAsCurrency(l.cas_drug);
            F(Qplata2, "osn_drug")->setAsCurrency(l.osn_drug);
        }
        F(Qplata2, "predlog")->setAsCurrency(l.net);
        Qplata2.post();
        ++done.rows;
    }
    applyPayRows();
    // Marks go only into an .xlsx, and only if at least one line was taken; for an .xls
    // marksWritten stays false.
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) && !lines.empty()) {
        office::WorkbookTemplate book = office::WorkbookTemplate::open(path);
        // The sheet is chosen by the same name as for reading, so the remembered row numbers point
        // at the same lines.
        const QString sheet = book.sheetNames().contains(QStringLiteral("Sheet1")) ? QStringLiteral("Sheet1")
                                                                                  : book.sheetNames().value(0);
        for (const Line& l : lines)
            book.setValue(sheet, l.row, 12, 1);
        // Written beside the workbook, then put in its place.
        const QFileInfo file(path);
        // prenos.xlsx is first saved as ~prenos.xlsx in the same folder, so a failed save leaves
        // the original whole.
        const QString marked = file.dir().filePath(u'~' + file.fileName());
        book.saveAs(marked);
        // QFile::rename does not overwrite, so the old file has to go first. The pay rows are
        // applied by this point; an error here concerns the marks, not the import.
        if (!QFile::remove(path) || !QFile::rename(marked, path))
            throw core::FileError(QStringLiteral("Ознаките не се запишани"), path);
        done.marksWritten = true;
    }
    return done;
}

} // namespace kovra::payroll
