/*
 * Carries out the tab's commands on the data module's current header (Qepdd1) and its lines
 * (Qepdd2), which all commands share. The fills from a payroll, a paste or a copy down check their
 * input first and then hand a loop of line writes to batch(), which runs it in one transaction,
 * recomputes the totals and commits. While such a loop runs, the module's lineEntry flag decides
 * whether a net counts as typed and is converted, or stands as stored. Copying goes through the
 * key list in Mpdd: copyLines() fills it, paste() reads it, and copyIntoNew() calls both around
 * newCalculation().
 */
#include "statutory/epddtab.h"

#include "core/errors.h"
#include "core/text.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/posting/epddrules.h"
#include "ledger/journal/posting.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QScopeGuard>

namespace kovra::statutory {

using core::Currency;
using data::Dataset;
using data::F;
using data::Sql;

namespace {

const QString PostedText = QStringLiteral("Има книговодствен налог");

// A batch stopped by a refusal that has said why already.
class Stopped : public core::KovraError {
public:
    // The empty text is the signal: batch() still undoes the work but shows no second message.
    Stopped() : core::KovraError(QString()) {}
};

// The columns a pasted line takes from the copied one, in the order they
// are set: the payee's and the codes first (their rules fill the line from
// the partner or employee), the stored data after them.
constexpr const char* PastedColumns[] = {"firma", "srab", "isddv", "ddv", "opstina", "prihod_kodc", "podprih_kodc", "neto",
                                         "odbitoci", "pdd", "bruto", "embg", "ime", "prezime", "transakciona", "opis"};

// paste() asks this both when reading and when setting a column. The two must agree, because an
// amount travels as a Currency inside the variant and any other column as the plain database
// value.
bool isAmount(const QString& column)
{
    static const QStringList amounts{"ddv", "neto", "odbitoci", "pdd", "bruto"};
    return amounts.contains(column);
}

} // namespace

EpddTab::EpddTab(data::Connection& conn, Dm6Statutory& dm, shell::Dm1Shell& shell) : m_conn(conn), m_dm(dm), m_shell(shell)
{
}

int EpddTab::newCalculation()
{
    data::Query& h = m_dm.Qepdd1;
    if (!h.isActive())
        h.open();
    // The guard turns the controls back on even when append or post throws.
    h.disableControls();
    const auto enable = qScopeGuard([&h] { h.enableControls(); });
    // No field is set between append and post: the number, date and account come from the module's
    // own rules for a new header.
    h.append();
    h.post();
    // The lines still belong to the previous header until they are reopened.
    m_dm.reopenLines();
    return m_dm.currentNumber();
}

// ---------------------------------------------------------------- payee search

EpddTab::Found EpddTab::search()
{
    Dataset& line = m_dm.Qepdd2;
    // The text is taken before the field is emptied below; the search works on this copy alone.
    const QString text = core::mb_en2(F(line, "baraj")->asString());
    if (!data::startEdit(line))
        return Found::Nothing;
    F(line, "baraj")->setAsString(QString());
    // Every word binds one value: the text typed changes no statement.
    const QStringList words = text.split(u' ');
    // Both halves of the union must give the same columns in the same order. A partner row has rab
    // 0 and an employee row has firma 0, so taking over both keys later sets one and clears the
    // other. The fr column sorts partners before employees.
    QStringList partners{QStringLiteral("select 1 as fr, 0 as rab, firma, fir_ime as ime, fir_edb as edb,"
                                        " fir_smetka1 as smetka1, opstina from firmi"),
                         QStringLiteral("where (kn_fgr=:kn_fgr) and (activ=1) and (plice=1) and (fir_edb>'')"
                                        " and (fir_smetka1>'')")};
    QStringList employees{QStringLiteral("union all select 2 as fr, sifra as rab, 0 as firma, concat(ime,' ',prezime) as ime,"
                                         " mbroj as edb, transakciona as smetka1, cast(opstina as signed) as opstina"
                                         " from pl_rab"),
                          QStringLiteral("where (kn_cli=:kn_cli) and (aktiven=1)")};
    // Each word narrows both halves, so a payee must match all of them: two words give :p0 and :p1
    // for partners, :e0 and :e1 for employees. An empty text or a double blank yields an empty
    // word, which still gets its condition and its value.
    for (qsizetype i = 0; i < words.size(); ++i) {
        partners << QStringLiteral("and (zbirno like :p%1)").arg(i);
        employees << QStringLiteral("and (zbirno like :e%1)").arg(i);
    }
    data::Query& found = m_dm.Qnajfirrab;
    found.close();
    found.setSql(partners + employees + QStringList{QStringLiteral("order by fr, ime")});
    const data::Session s = m_dm.session();
    found.setParam(QStringLiteral("kn_fgr"), s.kn_fgr());
    found.setParam(QStringLiteral("kn_cli"), s.kn_cli());
    // The same count as in the loop above, so that every placeholder in the statement gets a
    // value.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString pattern = data::containsPattern(words[i]);
        found.setParam(QStringLiteral("p%1").arg(i), pattern);
        found.setParam(QStringLiteral("e%1").arg(i), pattern);
    }
    found.open();
    if (found.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Нема избор"));
        return Found::Nothing;
    }
    // The line is left in edit with its payee unchanged; pickPayee() later reads the choice from
    // the same query.
    if (found.recordCount() > 1)
        return Found::Many;
    F(line, "firma")->setAsInteger(data::number(found, "firma"));
    F(line, "srab")->setAsInteger(data::number(found, "rab"));
    return Found::One;
}

// Finishes a search that found several payees. Unlike the single hit in search(), which leaves the
// line in edit, the choice is posted at once.
void EpddTab::pickPayee()
{
    Dataset& line = m_dm.Qepdd2;
    if (!data::hasRows(m_dm.Qnajfirrab) || !data::startEdit(line))
        return;
    F(line, "firma")->setAsInteger(data::number(m_dm.Qnajfirrab, "firma"));
    F(line, "srab")->setAsInteger(data::number(m_dm.Qnajfirrab, "rab"));
    line.post();
}

// ---------------------------------------------------------------- batch fills

bool EpddTab::batch(const std::function<void()>& work)
{
    // Runs the work between setting and clearing batchRunning, and reports only after the
    // transaction has ended. Callers make their own checks first, since a true result means only
    // that the work ran and was committed.
    data::Query& lines = m_dm.Qepdd2;
    QString failure;
    bool done = false;
    m_dm.batchRunning = true;
    try {
        data::Transaction tx(m_conn);
        // Taken before the work starts, so the totals go to the calculation that was current at
        // the call.
        const QVariant id = m_dm.currentId();
        work();
        // The write rule is tested after the lines are written but before the commit, so a refusal
        // here still discards all of them. The totals follow in the same transaction and cannot be
        // committed apart from their lines.
        data::guardWrite(m_conn, m_dm.lineWriteRule());
        ledger::writeEpddTotals(m_conn, id);
        tx.commit();
        done = true;
    } catch (const core::KovraError& e) {
        // Only kept here; the dialog opens further down, once the transaction is over and the
        // lines have been read again.
        failure = e.text();
    }
    m_dm.batchRunning = false;
    if (progress)
        progress(QString());
    if (done) {
        // The totals were written directly to the database, so the header has to be read again to
        // show them.
        m_dm.Qepdd1.refresh();
        return true;
    }
    // A refusal can leave a line half filled. It is dropped before the refresh, which then brings
    // back the stored rows.
    if (data::editing(lines))
        lines.cancel();
    lines.refresh();
    m_dm.Qepdd1.refresh();
    if (!failure.isEmpty())
        ui::dialogs().message(failure);
    return false;
}

void EpddTab::setAmount(const char* field, qint64 units)
{
    F(m_dm.Qepdd2, field)->setAsCurrency(Currency::fromUnits(units));
}

bool EpddTab::fromPayroll(const QString& amountText, data::Query& plata12, const QString& vrska)
{
    // This compares texts, not numbers: an empty text, "0" and "-500" all end here without a
    // message, while "abc" sorts after "0" and is refused by the number check below.
    if (!(amountText > QStringLiteral("0")))
        return false;
    if (vrska.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Избери месец за плата од кој се превзема"));
        return false;
    }
    bool ok = false;
    // Accepts whole numbers only, so "1500.50" gets the message.
    const qint64 amount = amountText.trimmed().toLongLong(&ok);
    if (!ok) {
        ui::dialogs().message(QStringLiteral("Износот \"%1\" не е број").arg(amountText));
        return false;
    }
    if (!data::hasRows(m_dm.Qepdd1))
        return false;
    if (m_dm.posted()) {
        ui::dialogs().message(PostedText);
        return false;
    }
    data::reopen(plata12, {{"vrska", vrska}});
    // The positions are looked up once; the loop then reads the payroll by row and position.
    const int sifra = plata12.fieldByName(QStringLiteral("sifra"))->index();
    const int pola = plata12.fieldByName(QStringLiteral("pola"))->index();
    const int casned = plata12.fieldByName(QStringLiteral("casned"))->index();
    const int brpri = plata12.fieldByName(QStringLiteral("brpri"))->index();

    data::Query& lines = m_dm.Qepdd2;
    // Makes each net count as typed, so that the module converts it to the gross; the selection
    // names neto as the field being typed. Both end with this method, whichever way it is left.
    m_dm.lineEntry = true;
    const auto entryEnds = qScopeGuard([this] { m_dm.lineEntry = false; });
    data::FieldSelection typed(lines, QStringLiteral("neto"));
    return batch([&] {
        for (int row = 0; row < plata12.rowCount(); ++row) {
            if (plata12.valueAt(row, brpri).toString().trimmed() != QLatin1String("1"))
                continue;
            // Part-time work: pro rata of a 40-hour week, whole denars down.
            const Currency hours = plata12.currencyAt(row, casned);
            // With 20 hours and an amount of 10000 the line gets 20 * 10000 / 40 = 5000; with 15
            // hours and 1001 the result 375.375 becomes 375. The scale in the divisor cancels the
            // one in raw(), and the 128-bit product keeps the multiplication from overflowing.
            // Part-time rows without hours get the full amount.
            const qint64 net = plata12.valueAt(row, pola).toInt() == 1 && hours > Currency()
                                   ? qint64(__int128(hours.raw()) * amount / (40 * Currency::Scale))
                                   : amount;
            if (progress && row % 100 == 0)
                progress(QStringLiteral("од плата %1 / %2").arg(row).arg(plata12.rowCount()));
            lines.append();
            if (lines.lastOperationAborted())
                throw Stopped();
            // The net comes last, after the payee and the codes, so that it is converted with
            // those already on the line.
            F(lines, "srab")->setAsInteger(plata12.valueAt(row, sifra).toInt());
            F(lines, "prihod_kodc")->setAsString(QStringLiteral("T1"));
            F(lines, "podprih_kodc")->setAsString(QStringLiteral("S1.7."));
            setAmount("neto", net);
            lines.post();
        }
    });
}

// Replaces the earlier list and keeps only keys. The data is read at the paste, so a line changed
// in between is pasted as changed.
void EpddTab::copyLines(const QList<int>& idepdd2)
{
    data::MemTable& m = m_dm.Mpdd;
    m.emptyTable();
    for (const int id : idepdd2) {
        m.append();
        F(m, "idepdd2")->setAsInteger(id);
        m.post();
    }
}

bool EpddTab::hasCopiedLines() const
{
    return m_dm.Mpdd.isActive() && !m_dm.Mpdd.isEmpty();
}

bool EpddTab::paste()
{
    if (!hasCopiedLines() || !data::hasRows(m_dm.Qepdd1))
        return false;
    if (m_dm.posted()) {
        ui::dialogs().message(PostedText);
        return false;
    }
    // The copied lines as stored, every one read before anything is written.
    QStringList columns;
    for (const char* c : PastedColumns)
        columns << QLatin1String(c);
    std::vector<QVariantList> copied;
    const data::MemTable& m = m_dm.Mpdd;
    const int idField = m.fieldByName(QStringLiteral("idepdd2"))->index();
    for (int row = 0; row < m.rowCount(); ++row) {
        // Read from the table by key, so the copied lines may belong to a calculation other than
        // the current one. One that has been deleted stops the whole paste while nothing is
        // written yet.
        auto rs = m_conn.query(Sql(QStringLiteral("select %1 from epdd2 where idepdd2=? and knig=?").arg(columns.join(u',')),
                                   {m.valueAt(row, idField), m_dm.session().knig}));
        if (!rs.next()) {
            ui::dialogs().message(QStringLiteral("Копираната ставка %1 веќе не постои").arg(m.valueAt(row, idField).toInt()));
            return false;
        }
        QVariantList values;
        for (int i = 0; i < columns.size(); ++i)
            values << (isAmount(columns[i]) ? QVariant::fromValue(rs.amount(i)) : rs.value(i));
        copied.push_back(values);
    }
    data::Query& lines = m_dm.Qepdd2;
    // Pasted, not typed: the stored amounts stand.
    const bool entry = m_dm.lineEntry;
    // With line entry on, setting a net would convert it again and replace the copied gross. The
    // earlier state is put back afterwards, because a paste can come while the user is entering
    // lines.
    m_dm.lineEntry = false;
    const auto restore = qScopeGuard([this, entry] { m_dm.lineEntry = entry; });
    return batch([&] {
        for (const QVariantList& values : copied) {
            lines.append();
            if (lines.lastOperationAborted())
                throw Stopped();
            // Uses the column list the select was built from, so position i is the same column in
            // both.
            for (int i = 0; i < columns.size(); ++i) {
                data::Field* f = lines.fieldByName(columns[i]);
                if (isAmount(columns[i]))
                    f->setAsCurrency(values[i].value<Currency>());
                else
                    f->setValue(values[i]);
            }
            lines.post();
        }
    });
}

int EpddTab::copyIntoNew()
{
    if (!data::hasRows(m_dm.Qepdd1))
        return 0;
    // The account, the note and the line keys are all read before newCalculation(), which makes
    // another header current and reopens the lines.
    const QString smetka = data::text(m_dm.Qepdd1, "smetka");
    const QString zabeleska = data::text(m_dm.Qepdd1, "zabeleska");
    QList<int> ids;
    const data::Query& lines = m_dm.Qepdd2;
    if (lines.isActive()) {
        const int idField = lines.fieldByName(QStringLiteral("idepdd2"))->index();
        for (int row = 0; row < lines.rowCount(); ++row)
            ids << lines.valueAt(row, idField).toInt();
    }
    // This overwrites whatever the user had copied before.
    copyLines(ids);
    const int broj = newCalculation();
    data::Query& h = m_dm.Qepdd1;
    // The new header is already posted with its defaults; this second edit replaces its account
    // and note.
    if (data::startEdit(h)) {
        F(h, "smetka")->setAsString(smetka);
        F(h, "zabeleska")->setAsString(zabeleska);
        h.post();
    }
    if (!ids.isEmpty())
        paste();
    return broj;
}

bool EpddTab::copyDown()
{
    data::Query& lines = m_dm.Qepdd2;
    if (!data::hasRows(lines))
        return false;
    if (m_dm.posted()) {
        ui::dialogs().message(PostedText);
        return false;
    }
    // The values are read before the loop, which moves the current row away from the source line.
    const Currency neto = F(lines, "neto")->asCurrency();
    const QString kod = F(lines, "prihod_kodc")->asString();
    const QString podkod = F(lines, "podprih_kodc")->asString();
    const int from = lines.currentRow();
    m_dm.lineEntry = true;
    const auto entryEnds = qScopeGuard([this] { m_dm.lineEntry = false; });
    data::FieldSelection typed(lines, QStringLiteral("neto"));
    return batch([&] {
        // From row 2 of 6 (counted from 0) this writes rows 3, 4 and 5. On the last row nothing is
        // written and the batch still succeeds.
        for (int row = from + 1; row < lines.rowCount(); ++row) {
            lines.setCurrentRow(row);
            lines.edit();
            if (lines.lastOperationAborted())
                throw Stopped();
            // The codes go first, so that the net is converted under the new codes and not the
            // line's old ones.
            F(lines, "prihod_kodc")->setAsString(kod);
            F(lines, "podprih_kodc")->setAsString(podkod);
            F(lines, "neto")->setAsCurrency(neto);
            lines.post();
        }
    });
}

bool EpddTab::deleteAll()
{
    // The permission is tested before the voucher number, so a user without it sees only that
    // message.
    if (!m_shell.wholeDocument()) {
        ui::dialogs().message(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
        return false;
    }
    if (m_dm.posted()) {
        ui::dialogs().message(PostedText);
        return false;
    }
    m_dm.deleteLines();
    return true;
}

void EpddTab::leaveGrid()
{
    m_dm.lineEntry = false;
    noteFromPayee();
}

void EpddTab::noteFromPayee()
{
    data::Query& h = m_dm.Qepdd1;
    const data::Query& lines = m_dm.Qepdd2;
    // An existing note is never replaced, which lets both leaveGrid() and writeXml() call this
    // repeatedly. With exactly one line, the current row read below is that line.
    if (!data::hasRows(h) || !data::text(h, "zabeleska").isEmpty() || !lines.isActive() || lines.recordCount() != 1)
        return;
    const QString payee = F(lines, "ime")->asString() + u' ' + F(lines, "prezime")->asString();
    data::putPosted(h, "zabeleska", payee.left(45));
}

EpddTab::XmlWritten EpddTab::writeXml(const DdvXmlClient& client)
{
    if (!data::hasRows(m_dm.Qepdd1))
        throw EpddXmlError(QStringLiteral("Нема избрана пресметка"));
    noteFromPayee();
    const data::Session s = m_dm.session();
    // Reads the stored rows, not the grid, so an edit that has not been posted is not in the file.
    // The note is saved before this for the same reason.
    const EpddXmlCalculation calc = readEpddXml(m_conn, s.knig, s.client, s.godina, m_dm.currentNumber());
    const office::XmlDocument doc = epddDocument(client, calc);
    return {QString::fromUtf8(doc.toBytes()), writeEpddXml(doc, client, calc)};
}

std::optional<QString> EpddTab::voucherLink()
{
    const QString nalog = data::text(m_dm.Qepdd1, "nalog").trimmed();
    if (nalog.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Пресметката нема книговодствен налог"));
        return std::nullopt;
    }
    // A number that cannot be split into its parts gets its own message, apart from the one for a
    // missing number. The link joins kcg, podgrupa_kn and nalog with "#".
    const std::optional<ledger::VoucherNumber> number = ledger::VoucherNumber::parse(nalog);
    if (!number) {
        ui::dialogs().message(QStringLiteral("Неправилен број на налог: %1").arg(nalog));
        return std::nullopt;
    }
    return m_dm.session().kcg() + u'#' + number->podgrupa_kn + u'#' + number->nalog;
}

ledger::EpddList EpddTab::postingList()
{
    ledger::EpddList list;
    const data::Query& h = m_dm.Qepdd1;
    list.broj = data::number(h, "broj");
    // Without a header row the date stays null.
    list.data = data::hasRows(h) ? F(h, "data")->asDate() : QDate();
    list.nalog = data::text(h, "nalog");
    list.zabeleska = data::text(h, "zabeleska");
    const data::Query& lines = m_dm.Qepdd2;
    if (!lines.isActive())
        return list;
    const auto idx = [&lines](const char* f) { return lines.fieldByName(QLatin1String(f))->index(); };
    // Rows are read by position, so the grid's current line does not move.
    for (int row = 0; row < lines.rowCount(); ++row) {
        ledger::EpddLine l;
        l.podprih_kod = lines.valueAt(row, idx("podprih_kod")).toInt();
        l.firma = lines.valueAt(row, idx("firma")).toInt();
        l.opis = lines.valueAt(row, idx("opis")).toString();
        for (const char* f : {"bruto", "odbitoci", "pdd", "neto", "ddv", "avans", "bezdan"})
            l.setAmount(QLatin1String(f), lines.currencyAt(row, idx(f)));
        // The isddv mark is an integer but travels among the amounts: 1 becomes 1.00.
        l.setAmount(QStringLiteral("isddv"), Currency::fromUnits(lines.valueAt(row, idx("isddv")).toInt()));
        // Must follow all the setAmount calls, as it works on the amounts set so far.
        l.calculate();
        list.lines.push_back(std::move(l));
    }
    return list;
}

} // namespace kovra::statutory
