/*
 * Makes the journal entry that closes a VAT return and posts it. Ddv04Posting::build reads the
 * return and the tenant's formula rows, then lets EntryBuilder collect lines in a fixed order: the
 * VAT accounts turned to their opposite side, the balance of position 31, the other positions, and
 * the extra rows beginning with "x". It also works out whether the entry balances.
 * Ddv04Posting::post hands the finished preview to the posting service and records the voucher in
 * the return within the same transaction.
 */
#include "statutory/ddv04post.h"

#include "core/text.h"
#include "data/connection.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "statutory/ddv04.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace kovra::statutory {

QStringList ddvClosedPositions()
{
    // These are the addends of positions 20 (02 to 19) and 29 (22 to 28). Build closes the
    // accounts in their formulas instead of posting their stored amounts.
    return {"02", "04", "06", "13", "15", "17", "19", "22", "24", "26", "28"};
}

QString ddvPostingText(const QDate& data1, const QDate& data2)
{
    const QString m1 = data1.toString(QStringLiteral("MM"));
    const QString year = data1.toString(QStringLiteral("yyyy"));
    // January 2024 gives "ДДВ 01м/2024", January to March "ДДВ 01-03м/2024"; the year is that of
    // the first date.
    if (data1.year() == data2.year() && data1.month() == data2.month())
        return QStringLiteral("ДДВ %1м/%2").arg(m1, year);
    return QStringLiteral("ДДВ %1-%2м/%3").arg(m1, data2.toString(QStringLiteral("MM")), year);
}

QString ddvDocumentKey(const QString& kcg, int no)
{
    // Client-year 1#25#2024 and return 3 give "1#25#2024#DDV-04 3".
    return kcg + u'#' + QLatin1String(Ddv04Form) + u' ' + QString::number(no);
}

Ddv04Posting::Ddv04Posting(data::Connection& conn, std::function<data::WriteRule()> returnRule,
                           std::function<data::WriteRule()> formulaRule)
    : m_conn(conn), m_returnRule(std::move(returnRule)), m_formulaRule(std::move(formulaRule))
{
}

namespace {

struct FormulaRow {
    QString kod, formula, kontoDolguva, kontoPobaruva;
};

struct ReturnData {
    int knig = 0, client = 0, godina = 0, no = 0;
    QString nalog;
    QDate data1, data2;
    QHash<QString, qint64> fields;   // pole01 .. pole32, polep1 .. polep7
    QString kcg() const { return QStringLiteral("%1#%2#%3").arg(knig).arg(client).arg(godina); }
};

ReturnData readReturn(data::Connection& c, int id)
{
    data::ResultSet rs = c.query(data::Sql("select * from obrazcik0 where idobrazcik0=?", {id}));
    if (!rs.next())
        throw DdvError(QStringLiteral("Пријавата не постои"));
    ReturnData r;
    const auto col = [&rs](const char* name) { return rs.columnIndex(QLatin1String(name)); };
    r.knig = rs.value(col("knig")).toInt();
    r.client = rs.value(col("client")).toInt();
    r.godina = rs.value(col("godina")).toInt();
    r.no = rs.value(col("no")).toInt();
    r.nalog = rs.text(col("nalog"));
    r.data1 = rs.date(col("data1"));
    r.data2 = rs.date(col("data2"));
    // The column names come from ddvField, so the map holds every position under the same key that
    // build looks up later.
    for (const QString& kod : ddvCodes()) {
        const QString f = ddvField(kod);
        r.fields.insert(f, rs.value(rs.columnIndex(f)).toLongLong());
    }
    while (rs.next()) {
    }
    return r;
}

// Builds the preview lines of one return.
class EntryBuilder {
public:
    // Both arguments are kept as references and must outlive the builder. The text and key are the
    // same on every line, so they are made once.
    EntryBuilder(const ReturnData& r, const PeriodTurnover& t) : m_return(r), m_turnover(t)
    {
        m_opis = ddvPostingText(r.data1, r.data2);
        m_key = ddvDocumentKey(r.kcg(), r.no);
    }

    void line(const QString& konto, qint64 debit, qint64 credit)
    {
        // A missing account or a zero amount gives no line, so callers pass both sides of a
        // position without testing them.
        if (konto.isEmpty() || (debit == 0 && credit == 0))
            return;
        ledger::PreviewLine l;
        l.nalog = m_return.nalog;
        l.data = m_return.data2;
        l.konto = konto;
        l.opis = m_opis;
        l.dolguva = core::Currency::fromUnits(debit);
        l.pobaruva = core::Currency::fromUnits(credit);
        l.dokbroj1 = m_key;
        l.zabeleska = m_kod;
        l.cl = 1;
        m_preview.push_back(l);
    }

    // The posting counterpart of one operand.
    void operand(const QString& sto)
    {
        // A point or comma marks a number such as 0.18, which has no account to close.
        if (sto.isEmpty() || sto.contains(u'.') || sto.contains(u','))
            return;
        const QChar letter = sto.back();
        const QString account = sto.chopped(1);
        // The sides are swapped to clear the account: "2300P" with a credit of 500 gives a debit
        // of 500 on 2300. An operand ending in none of the four letters gives no line.
        if (letter == u'D' || letter == u'P') {
            const Turnover t = m_turnover.account(account);
            if (letter == u'D')
                line(account, 0, t.dolguva.roundToUnits());
            else
                line(account, t.pobaruva.roundToUnits(), 0);
        } else if (letter == u'd' || letter == u'p') {
            // A prefix is posted account by account, since the journal needs the real accounts:
            // "230p" may give one line for 2300 and another for 2301.
            for (const QString& konto : m_turnover.accountsWithPrefix(account)) {
                const Turnover t = m_turnover.account(konto);
                if (letter == u'd')
                    line(konto, 0, t.dolguva.roundToUnits());
                else
                    line(konto, t.pobaruva.roundToUnits(), 0);
            }
        }
    }

    void setKod(const QString& kod) { m_kod = kod; }
    // Moves the lines out, so it is called once, after the last line.
    ledger::Preview take() { return std::move(m_preview); }

private:
    const ReturnData& m_return;
    const PeriodTurnover& m_turnover;
    QString m_opis;
    QString m_key;
    QString m_kod;
    ledger::Preview m_preview;
};

} // namespace

DdvEntry Ddv04Posting::build(int id, bool byVoucherDate)
{
    const ReturnData r = readReturn(m_conn, id);
    std::vector<FormulaRow> rows;
    {
        data::ResultSet rs = m_conn.query(
            data::Sql("select kod, formula, konto_dolguva, konto_pobaruva from obrazcik1 where knig=? and obrazec=?"
                      " order by kod",
                      {r.knig, QLatin1String(Ddv04Form)}));
        while (rs.next())
            rows.push_back({rs.text(0), rs.text(1), rs.text(2), rs.text(3)});
    }
    // A code that names no position stops the entry before anything is built.
    const QString closed = QStringLiteral("#") + ddvClosedPositions().join(u'#') + QStringLiteral("#31#");
    for (const FormulaRow& row : rows)
        if (!row.kod.startsWith(u'x') && ddvField(row.kod).isEmpty())
            throw DdvError(QStringLiteral("Кодот %1 нема позиција во пријавата").arg(row.kod));

    // The account pair of the balance: a tax debt 2309, a tax claim 1309.
    auto balanceRow = std::find_if(rows.begin(), rows.end(), [](const FormulaRow& row) { return row.kod == u"31"; });
    // Building the entry can therefore write: missing accounts of position 31 are stored in the
    // formula row under the formula rule, in a transaction of their own that stays even if the
    // entry is never posted. An account already set keeps its value, because only the empty one is
    // replaced before both are written.
    if (balanceRow != rows.end() && (balanceRow->kontoPobaruva.isEmpty() || balanceRow->kontoDolguva.isEmpty())) {
        if (balanceRow->kontoPobaruva.isEmpty())
            balanceRow->kontoPobaruva = QStringLiteral("2309");
        if (balanceRow->kontoDolguva.isEmpty())
            balanceRow->kontoDolguva = QStringLiteral("1309");
        const data::WriteRule rule = m_formulaRule();
        data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, rule);
            c.exec(data::Sql("update obrazcik1 set konto_dolguva=?, konto_pobaruva=? where knig=? and obrazec=? and kod='31'",
                             {balanceRow->kontoDolguva, balanceRow->kontoPobaruva, r.knig, QLatin1String(Ddv04Form)}));
        });
    }

    PeriodTurnover lineDates;
    // The closing lines use each line's own date whatever byVoucherDate says; that flag reaches
    // only the extra rows below.
    lineDates.load(m_conn, r.kcg(), r.data1, r.data2, false);
    EntryBuilder b(r, lineDates);

    // The VAT accounts the positions read, closed by the opposite side.
    for (const QString& kod : ddvClosedPositions()) {
        // The positions are walked in the fixed list's order, and one the tenant has no row for is
        // passed over.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const FormulaRow& f) { return f.kod == kod; });
        if (row == rows.end())
            continue;
        b.setKod(kod);
        ddvOperands(row->formula, [&b](const QString& sto) { b.operand(sto); });
    }
    if (balanceRow != rows.end()) {
        b.setKod(balanceRow->kod);
        // The sign picks the account, and the amount is posted as positive: 700 is credited to
        // kontoPobaruva, while -700 becomes a debit of 700 on kontoDolguva.
        const qint64 balance = r.fields.value(QStringLiteral("pole31"));
        if (balance > 0)
            b.line(balanceRow->kontoPobaruva, 0, balance);
        else if (balance < 0)
            b.line(balanceRow->kontoDolguva, -balance, 0);
    }
    for (const FormulaRow& row : rows) {
        // The code is wrapped in # on both sides so that only a whole code matches: "2" is not
        // found inside "#02#". Position 31 is in the list because its line was made above.
        if (row.kod.startsWith(u'x') || closed.contains(u'#' + row.kod + u'#'))
            continue;
        const qint64 a = r.fields.value(ddvField(row.kod));
        b.setKod(row.kod);
        // With both accounts set the position balances itself; with one, another line has to
        // offset it. A negative amount stays on its side with its sign.
        b.line(row.kontoDolguva, a, 0);
        b.line(row.kontoPobaruva, 0, a);
    }
    // Extra lines: the value of their formula over the return's period.
    std::optional<PeriodTurnover> voucherDates;
    for (const FormulaRow& row : rows) {
        if (!row.kod.startsWith(u'x'))
            continue;
        // The turnover by voucher date is a second ledger read, so it is loaded at the first extra
        // row and reused for the rest.
        if (byVoucherDate && !voucherDates) {
            voucherDates.emplace();
            voucherDates->load(m_conn, r.kcg(), r.data1, r.data2, true);
        }
        qint64 a = 0;
        // AopError knows nothing of the row, so it is rethrown with the code and formula that
        // stopped.
        try {
            a = ddvFormulaValue(core::decimal_formula(row.formula), voucherDates ? *voucherDates : lineDates);
        } catch (const AopError& e) {
            throw DdvError(QStringLiteral("Позиција %1 (%2): %3").arg(row.kod, row.formula, e.text()));
        }
        b.setKod(row.kod);
        b.line(row.kontoDolguva, a, 0);
        b.line(row.kontoPobaruva, 0, a);
    }

    DdvEntry entry;
    entry.preview = b.take();
    bool moved = false;
    // The difference is debits minus credits, and moved records that it left zero at some point.
    // Debit 500 and credit 500 run 500, 0: the entry balances and has moved.
    for (const ledger::PreviewLine& l : entry.preview) {
        entry.difference += l.dolguva.roundToUnits() - l.pobaruva.roundToUnits();
        moved = moved || entry.difference != 0;
    }
    // Every line carries the return's voucher number, so the first one stands for all; without a
    // hyphen in it the entry may not be posted.
    entry.mayPost = entry.difference == 0 && moved && !entry.preview.empty()
                    && entry.preview.front().nalog.contains(u'-');
    return entry;
}

ledger::PostingResult Ddv04Posting::post(int id, const DdvEntry& entry, ledger::PostingService& service)
{
    // An empty preview leaves the voucher number empty. Nothing here reads mayPost, so that test
    // belongs to the caller.
    const QString nalog = entry.preview.empty() ? QString() : entry.preview.front().nalog;
    ledger::PostingService::Options options;
    // The return remembers its voucher in the posting's transaction.
    options.beforeCommit = [this, id, &nalog, &service] {
        // The hook works on the service's own connection, so the voucher number and the journal
        // lines are committed together or not at all. It holds nalog and service by reference and
        // must therefore run before post returns.
        data::guardWrite(service.connection(), m_returnRule());
        service.connection().exec(data::Sql("update obrazcik0 set nalog=? where idobrazcik0=?", {nalog, id}));
    };
    return service.postIntoVoucher(nalog, entry.preview, options);
}

} // namespace kovra::statutory
