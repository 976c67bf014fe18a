/*
 * Keeps partner accounts from goods documents, deferred retail bills and direct entries, and
 * builds overviews and workbooks from them. refresh opens a partner's direct entries and card
 * together; settleBalance and payCardRow read that card, post through writeEntry into Qfindir and
 * refresh again, so a card must be open before a row can be paid. The overviews run the
 * per-partner totals and copy the rows that pass into in-memory tables owned by the open-items
 * part, where each run replaces the previous result. unpaidDocuments also feeds one partner's rows
 * at a time through openItems. The workbook methods read queries of the goods and report parts.
 */
#include "data/fields.h"
#include "goods/finance/dm1_goods_finance.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/journal/findok.h"
#include "office/workbook.h"
#include "shell/dm1shell.h"

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::Query;
using data::F;

namespace {

// The direct entries are goods documents of the year: the goods right.
data::Right entryRight()
{
    return data::Right("f02");
}

// The card: documents of the partner whose kind has the class, and for the
// regular class (0 = blwh) his deferred retail bills. Lines 3 and 7 leave
// out the rows without amounts ("Без нули").
QStringList cardStatement(bool withoutZeros)
{
    // Both halves list nine columns in the same order, because union all matches them by position
    // and takes the names from the first half. A retail bill therefore supplies 'DP' as its kind
    // and 0 as its dval. The test 0=:blwh empties the second half for the cash class without
    // needing another statement.
    return {QStringLiteral("select a.iddok1, a.dok, a.broj, a.mag, a.data, a.dval, a.opis, a.dolguva_f, a.pobaruva_f"),
            QStringLiteral("from dok1 a join dok b on (b.dok=a.dok)"),
            QStringLiteral("where (a.kcg=:kcg) and (a.firma=:firma) and (a.firma>0) and (b.blwh=:blwh)"),
            withoutZeros ? QStringLiteral("and ((a.dolguva_f<>0) or (a.pobaruva_f<>0))") : QString(),
            QStringLiteral("union all"),
            QStringLiteral("select d.iddok3, 'DP', d.pblok, d.mag, d.data, 0, d.opis, d.vkupno2, d.platil from dok3 d"),
            QStringLiteral("where (d.kcg=:kcg) and (d.firma=:firma) and (d.firma>0) and (d.odlozeno=1) and (0=:blwh)"),
            withoutZeros ? QStringLiteral("and (d.vkupno2<>0)") : QString(),
            QStringLiteral("order by data, iddok1")};
}

// Drops the fraction but stays a Currency, so that later subtractions work on the same whole
// amounts that are stored.
Currency whole(Currency c)
{
    return Currency::fromUnits(c.roundToUnits());
}

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("dd-MM-yyyy"));
}

} // namespace

QString directKind(FinanceClass c)
{
    return c == FinanceClass::Regular ? QStringLiteral("fin") : QStringLiteral("fi2n");
}

// Works in two passes, first collecting what is owed and then spending the payments on it. For
// receivables, debits of 100 and 50 and a credit of 120 give items of 100 and 50; the payment
// clears the first, takes 20 from the second, and one item of 30 is returned. The rows must arrive
// sorted by date, since nothing is sorted here.
QList<OpenItem> openItems(const QList<CardRow>& rows, bool receivables)
{
    QList<OpenItem> items;
    for (const CardRow& r : rows) {
        // A row with both amounts counts by its difference: debit 80 and credit 30 is an item of
        // 50. A negative debit turns the sign and is picked up as a payment by the second pass.
        const Currency amount = receivables ? r.debit - r.credit : r.credit - r.debit;
        if (amount > Currency())
            items.append({r.data, r.opis, amount});
    }
    // Runs after all items are known, so a payment can also settle an item that stands later in
    // the list.
    for (const CardRow& r : rows) {
        Currency payment = receivables ? r.credit - r.debit : r.debit - r.credit;
        if (payment <= Currency())
            continue;
        // Each payment starts again at the first item and passes over those already cleared. What
        // is left of a payment after the last item is dropped, so an overpaid partner yields an
        // empty list, not a negative item.
        for (OpenItem& item : items) {
            if (payment <= Currency())
                break;
            if (item.remainder <= Currency())
                continue;
            // Taking the smaller of the two keeps both the remainder and the payment from going
            // below zero.
            const Currency spent = std::min(payment, item.remainder);
            item.remainder -= spent;
            payment -= spent;
        }
    }
    // Copied in the original order, so the result stays sorted the way the rows were.
    QList<OpenItem> open;
    for (const OpenItem& item : items)
        if (item.remainder > Currency())
            open.append(item);
    return open;
}

Dm1GoodsFinance::Dm1GoodsFinance(data::Connection& conn, shell::Dm1Shell& shell, ledger::Dm1Findok& findok,
                                 ledger::Dm1OpenItems& openitems, Dm1Goods& goods, Dm1GoodsReports& reports)
    : m_conn(conn), m_shell(shell), m_findok(findok), m_openitems(openitems), m_goods(goods), m_reports(reports)
{
    // All four are for reading; new entries go through Qfindir of the ledger part instead.
    for (Query* q : {&Qfinkart, &Qfinpreg, &Qfinkart2, &Qfinpreg3}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qfinkart.setObjectName(QStringLiteral("Qfinkart"));
    // True matches the initial value of m_withoutZeros; openCard sets the text again at every
    // opening.
    Qfinkart.setSql(cardStatement(true));

    // Both sources of a partner's rows up to a date, as (firma, dolguva_f, pobaruva_f).
    const QString upToDate = QStringLiteral(
        "select a.firma, a.dolguva_f, a.pobaruva_f from dok1 a join dok b on (b.dok=a.dok)"
        " where (a.kcg=:kcg) and (a.firma>0) and (b.blwh=:blwh) and (a.data<=:data)"
        " union all"
        " select d.firma, d.vkupno2, d.platil from dok3 d"
        " where (d.kcg=:kcg) and (d.firma>0) and (d.odlozeno=1) and (0=:blwh) and (d.data<=:data)");
    // The partner's data is joined with :kn_fgr in the join condition rather than in a where, so a
    // partner with no matching firmi row still appears, with empty names. The having clause drops
    // partners whose two sums are both zero; those whose sums merely cancel out are left to the
    // callers' balance test.
    Qfinpreg.setObjectName(QStringLiteral("Qfinpreg"));
    Qfinpreg.setSql(QStringList{
        QStringLiteral("select x.firma, f.zbirno, f.fir_ime, f.fir_mesto, f.fir_tel1,"
                       " sum(x.dolguva_f) as dolguva_f, sum(x.pobaruva_f) as pobaruva_f"),
        QStringLiteral("from (") + upToDate + u')' + QStringLiteral(" x"),
        QStringLiteral("left outer join firmi f on (f.kn_fgr=:kn_fgr) and (f.firma=x.firma)"),
        QStringLiteral("group by x.firma, f.zbirno, f.fir_ime, f.fir_mesto, f.fir_tel1"),
        QStringLiteral("having (sum(x.dolguva_f)<>0) or (sum(x.pobaruva_f)<>0)"),
        QStringLiteral("order by f.zbirno, x.firma")});

    // Documents are summed per kind and description and take their earliest date, so a debit and a
    // credit with the same description are netted before openItems sees them. Retail bills stay
    // one row each. The order by data is what makes openItems spend payments on the oldest item
    // first.
    Qfinkart2.setObjectName(QStringLiteral("Qfinkart2"));
    Qfinkart2.setSql(QStringList{
        QStringLiteral("select a.dok, a.opis, min(a.data) as data, sum(a.dolguva_f) as dolguva_f,"
                       " sum(a.pobaruva_f) as pobaruva_f"),
        QStringLiteral("from dok1 a join dok b on (b.dok=a.dok)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.firma=:firma) and (b.blwh=:blwh) and (a.data<=:data)"),
        QStringLiteral("group by a.dok, a.opis"),
        QStringLiteral("union all"),
        QStringLiteral("select 'DP', d.opis, d.data, d.vkupno2, d.platil from dok3 d"),
        QStringLiteral("where (d.kcg=:kcg) and (d.firma=:firma) and (d.odlozeno=1) and (0=:blwh) and (d.data<=:data)"),
        QStringLiteral("order by data")});

    // The if() calls spread one amount over two pairs of columns: a cash document with debit 500
    // gives dolguva_f 0 and dolguva_g 500. Retail bills go into the regular pair, here without the
    // odlozeno test that the other statements have, and no date limit applies.
    Qfinpreg3.setObjectName(QStringLiteral("Qfinpreg3"));
    Qfinpreg3.setSql(QStringList{
        QStringLiteral("select x.firma, f.fir_ime, f.fir_mesto, f.zbirno, sum(x.dolguva_f) as dolguva_f,"
                       " sum(x.pobaruva_f) as pobaruva_f, sum(x.dolguva_g) as dolguva_g, sum(x.pobaruva_g) as pobaruva_g"),
        QStringLiteral("from (select a.firma, if(b.blwh=0,a.dolguva_f,0) as dolguva_f,"
                       " if(b.blwh=0,a.pobaruva_f,0) as pobaruva_f, if(b.blwh=1,a.dolguva_f,0) as dolguva_g,"
                       " if(b.blwh=1,a.pobaruva_f,0) as pobaruva_g"
                       " from dok1 a join dok b on (b.dok=a.dok) where (a.kcg=:kcg) and (a.firma>0)"
                       " union all"
                       " select d.firma, d.vkupno2, d.platil, 0, 0 from dok3 d where (d.kcg=:kcg) and (d.firma>0)) x"),
        QStringLiteral("left outer join firmi f on (f.kn_fgr=:kn_fgr) and (f.firma=x.firma)"),
        QStringLiteral("group by x.firma, f.fir_ime, f.fir_mesto, f.zbirno"),
        QStringLiteral("order by f.fir_mesto, f.zbirno, x.firma")});
}

// The statement is rebuilt each time because the choice to hide empty rows changes its text and is
// not a parameter. The parameters are bound after the new text is in place.
void Dm1GoodsFinance::openCard(int firma, FinanceClass c)
{
    Qfinkart.close();
    Qfinkart.setSql(cardStatement(m_withoutZeros));
    Qfinkart.setParam(QStringLiteral("kcg"), m_shell.scope().kcg());
    Qfinkart.setParam(QStringLiteral("firma"), firma);
    Qfinkart.setParam(QStringLiteral("blwh"), int(c));
    Qfinkart.open();
}

Dm1GoodsFinance::CardTotals Dm1GoodsFinance::refresh(int firma, FinanceClass c, bool withoutZeros)
{
    // Stored before openCard, which reads the member to choose the statement; settleBalance and
    // payCardRow later pass it back to keep the user's choice.
    m_withoutZeros = withoutZeros;
    // Qfindir must belong to the same partner and class as the card, because writeEntry appends to
    // whatever it currently holds.
    m_findok.openFindir(firma, directKind(c));
    openCard(firma, c);
    return cardTotals();
}

// Adds up the exact amounts without rounding and returns zeros when no card is open. Rows are read
// by number instead of stepping with first and next, which lets the method stay const.
Dm1GoodsFinance::CardTotals Dm1GoodsFinance::cardTotals() const
{
    CardTotals t;
    if (!Qfinkart.isActive())
        return t;
    const int d = F(Qfinkart, "dolguva_f")->index();
    const int p = F(Qfinkart, "pobaruva_f")->index();
    for (int row = 0; row < Qfinkart.rowCount(); ++row) {
        t.debit += Qfinkart.currencyAt(row, d);
        t.credit += Qfinkart.currencyAt(row, p);
    }
    return t;
}

// Adds one row to Qfindir and reports a refusal by its return value, while real errors travel on
// as exceptions. The caller passes the amount on one side and an empty Currency on the other.
Dm1GoodsFinance::Entry Dm1GoodsFinance::writeEntry(const QString& opis, Currency debit, Currency credit)
{
    // payCardRow makes no check of its own and depends on this one; for settleBalance it repeats
    // the test made at its start.
    if (!data::mayWrite(m_shell.activation.current(), entryRight(), data::WriteScope::Year))
        return Entry::Refused;
    // Qfindir is opened by refresh, so before the first refresh every entry is refused.
    Query& q = m_findok.Qfindir;
    if (!q.isActive())
        return Entry::Refused;
    q.append();
    // Leaves before any field is set, as there is no new row to hold the values.
    if (q.lastOperationAborted())
        return Entry::Refused;
    try {
        F(q, "opis")->setAsString(opis);
        F(q, "dolguva_f")->setAsCurrency(debit);
        F(q, "pobaruva_f")->setAsCurrency(credit);
        q.post();
    } catch (...) {
        // Discards the half-filled row and passes the error on, so that runTransaction in
        // settleBalance learns of the failure.
        q.cancel();
        throw;
    }
    // A post can also be turned down without an exception; the pending row is then cancelled so
    // that it does not linger in Qfindir.
    if (q.lastOperationAborted()) {
        q.cancel();
        return Entry::Refused;
    }
    return Entry::Written;
}

Dm1GoodsFinance::Entry Dm1GoodsFinance::settleBalance(int firma, FinanceClass c)
{
    // A partner number of 0 means that none is chosen. The right is tested here to refuse early,
    // and guardWrite tests again inside the transaction.
    if (firma == 0 || !data::mayWrite(m_shell.activation.current(), entryRight(), data::WriteScope::Year))
        return Entry::Refused;
    // The partner's row is the lock two workstations settling one partner
    // meet at: the card is read after it, in the transaction that writes
    // the payment, so the second sees the first one's payment.
    Entry e = Entry::NothingToPay;
    data::runTransaction(m_conn, [&](data::Connection& conn) {
        // The year first (the lock order of every write), then the partner.
        data::guardWrite(conn, data::WriteRule(m_shell.activation.current(), entryRight(), data::WriteScope::Year));
        // The selected value is not used; the statement is run for its row lock, which lasts until
        // the transaction ends.
        conn.scalar(data::Sql("select firma from firmi where (cfirma=?) for update", {m_shell.scope().cfirma(firma)}));
        // Reopens Qfindir as well as the card, so the payment is appended to a list read under the
        // lock.
        refresh(firma, c, m_withoutZeros);
        const int d = F(Qfinkart, "dolguva_f")->index();
        const int p = F(Qfinkart, "pobaruva_f")->index();
        // Each row's difference is rounded before it is added: two rows of 10.40 give 20, whereas
        // rounding their sum of 20.80 would give 21.
        qint64 balance = 0;
        for (int row = 0; row < Qfinkart.rowCount(); ++row)
            balance += (Qfinkart.currencyAt(row, d) - Qfinkart.currencyAt(row, p)).roundToUnits();
        // Leaving the lambda normally ends the transaction with nothing written, and e carries the
        // outcome to the caller.
        if (balance == 0) {
            e = Entry::NothingToPay;
            return;
        }
        const Currency b = Currency::fromUnits(balance);
        // The entry goes on the side opposite to the balance: -250 writes a debit of 250, and 250
        // writes a credit of 250.
        e = balance < 0 ? writeEntry(QStringLiteral("Плаќање"), -b, {}) : writeEntry(QStringLiteral("Плаќање"), {}, b);
    });
    // The card read inside the transaction predates the payment, so it is read once more to show
    // it.
    if (e == Entry::Written)
        refresh(firma, c, m_withoutZeros);
    return e;
}

// Works on the card as it is currently displayed, without reading it again first, and refreshes it
// when the entry is written.
Dm1GoodsFinance::Entry Dm1GoodsFinance::payCardRow(int row)
{
    if (!Qfinkart.isActive() || row < 0 || row >= Qfinkart.rowCount())
        return Entry::NothingToPay;
    // Debit and credit are rounded separately here, so a row with 100.40 and 99.60 counts as 100
    // against 100 and has nothing to pay.
    const qint64 d = Qfinkart.currencyAt(row, F(Qfinkart, "dolguva_f")->index()).roundToUnits();
    const qint64 c = Qfinkart.currencyAt(row, F(Qfinkart, "pobaruva_f")->index()).roundToUnits();
    if (d == c)
        return Entry::NothingToPay;
    const QString opis =
        QStringLiteral("Плаќање на ") + Qfinkart.valueAt(row, F(Qfinkart, "opis")->index()).toString();
    // Equal amounts have already returned, so for whole numbers a difference below 1 means that
    // the credit is larger. A row with credit 300 and no debit is paid by a debit of 300.
    const Entry e = d - c < 1 ? writeEntry(opis, Currency::fromUnits(c - d), {})
                              : writeEntry(opis, {}, Currency::fromUnits(d - c));
    if (e == Entry::Written) {
        // Partner and class are taken from the parameters of the open card, so the same card comes
        // back. They are copied out before refresh closes the query.
        const int firma = Qfinkart.paramByName(QStringLiteral("firma")).asInteger();
        const auto cls = FinanceClass(Qfinkart.paramByName(QStringLiteral("blwh")).asInteger());
        refresh(firma, cls, m_withoutZeros);
    }
    return e;
}

// Filters the rounded totals of Qfinpreg into Misp3 and leaves the table on its first row.
int Dm1GoodsFinance::balanceOverview(FinanceClass c, const QDate& at, bool receivables)
{
    data::MemTable& misp3 = m_openitems.Misp3;
    misp3.emptyTable();
    const data::Session s = m_shell.scope();
    data::reopen(Qfinpreg, {{"kcg", s.kcg()}, {"kn_fgr", s.kn_fgr()}, {"blwh", int(c)}, {"data", at}});
    int n = 0;
    for (Qfinpreg.first(); !Qfinpreg.eof(); Qfinpreg.next()) {
        const qint64 balance =
            (F(Qfinpreg, "dolguva_f")->asCurrency() - F(Qfinpreg, "pobaruva_f")->asCurrency()).roundToUnits();
        // The balance is debit less credit in both modes, and a partner at zero is left out of
        // both.
        if (receivables ? balance <= 0 : balance >= 0)
            continue;
        misp3.append();
        F(misp3, "firma")->setAsInteger(F(Qfinpreg, "firma")->asInteger());
        F(misp3, "imefirma")->setAsString(F(Qfinpreg, "fir_ime")->asString());
        F(misp3, "mestofirma")->setAsString(F(Qfinpreg, "fir_mesto")->asString());
        F(misp3, "fir_tel1")->setAsString(F(Qfinpreg, "fir_tel1")->asString());
        // Payables are stored as positive amounts: a balance of -300 becomes 300.
        F(misp3, "iznosfak")->setAsCurrency(Currency::fromUnits(receivables ? balance : -balance));
        misp3.post();
        ++n;
    }
    misp3.first();
    return n;
}

int Dm1GoodsFinance::unpaidDocuments(FinanceClass c, const QDate& at, bool receivables,
                                     const std::function<void(const QString&)>& progress)
{
    // regularAndCash fills this same table, so the two results cannot be kept side by side.
    data::MemTable& mf = m_openitems.MFtemp;
    mf.emptyTable();
    const data::Session s = m_shell.scope();
    data::reopen(Qfinpreg, {{"kcg", s.kcg()}, {"kn_fgr", s.kn_fgr()}, {"blwh", int(c)}, {"data", at}});
    int n = 0;
    for (Qfinpreg.first(); !Qfinpreg.eof(); Qfinpreg.next()) {
        const int firma = F(Qfinpreg, "firma")->asInteger();
        if (progress)
            progress(QString::number(firma) + u' ' + F(Qfinpreg, "fir_ime")->asString());
        // The partner is tested on his whole balance first, which saves the second query for those
        // who owe nothing. With less than one unit owed after rounding, he is skipped even if
        // single items are open.
        const qint64 balance =
            (F(Qfinpreg, "dolguva_f")->asCurrency() - F(Qfinpreg, "pobaruva_f")->asCurrency()).roundToUnits();
        if (receivables ? balance < 1 : balance >= 0)
            continue;
        // Uses the same class and date as the totals, so that the items and the balance describe
        // the same rows.
        data::reopen(Qfinkart2, {{"kcg", s.kcg()}, {"firma", firma}, {"blwh", int(c)}, {"data", at}});
        QList<CardRow> rows;
        for (Qfinkart2.first(); !Qfinkart2.eof(); Qfinkart2.next())
            rows.append({F(Qfinkart2, "data")->asDate(), F(Qfinkart2, "opis")->asString(),
                         F(Qfinkart2, "dolguva_f")->asCurrency(), F(Qfinkart2, "pobaruva_f")->asCurrency()});
        for (const OpenItem& item : openItems(rows, receivables)) {
            mf.append();
            F(mf, "data1")->setAsDate(item.data);
            F(mf, "firma")->setAsInteger(firma);
            F(mf, "fir_ime")->setAsString(F(Qfinpreg, "fir_ime")->asString());
            F(mf, "fir_mesto")->setAsString(F(Qfinpreg, "fir_mesto")->asString());
            F(mf, "fir_tel1")->setAsString(F(Qfinpreg, "fir_tel1")->asString());
            F(mf, "faktura120")->setAsString(item.opis);
            // The item's remainder keeps its fraction, while saldo120 is the partner's rounded
            // balance and repeats on each of his rows. Adding up saldo120 over the table would
            // count a partner once per open item.
            F(mf, "dolzi120")->setAsCurrency(item.remainder);
            F(mf, "saldo120")->setAsCurrency(Currency::fromUnits(receivables ? balance : -balance));
            if (!receivables)
                F(mf, "zbirno")->setAsString(F(Qfinpreg, "zbirno")->asString());
            mf.post();
            ++n;
        }
    }
    // Closed because it would otherwise keep the rows of the last partner examined.
    Qfinkart2.close();
    mf.first();
    return n;
}

int Dm1GoodsFinance::regularAndCash()
{
    data::MemTable& mf = m_openitems.MFtemp;
    mf.emptyTable();
    const data::Session s = m_shell.scope();
    data::reopen(Qfinpreg3, {{"kcg", s.kcg()}, {"kn_fgr", s.kn_fgr()}});
    int n = 0;
    for (Qfinpreg3.first(); !Qfinpreg3.eof(); Qfinpreg3.next()) {
        // The four totals are rounded before the balances are formed, so each stored balance
        // equals the difference of the stored amounts: 10.40 and 9.60 become 10 and 10 with a
        // balance of 0.
        const Currency d = whole(F(Qfinpreg3, "dolguva_f")->asCurrency());
        const Currency p = whole(F(Qfinpreg3, "pobaruva_f")->asCurrency());
        const Currency dg = whole(F(Qfinpreg3, "dolguva_g")->asCurrency());
        const Currency pg = whole(F(Qfinpreg3, "pobaruva_g")->asCurrency());
        // A partner is dropped when all four amounts round to zero, not when his balances do;
        // debit 100 against credit 100 stays in the list.
        if (d == Currency() && p == Currency() && dg == Currency() && pg == Currency())
            continue;
        mf.append();
        F(mf, "firma")->setAsInteger(F(Qfinpreg3, "firma")->asInteger());
        F(mf, "fir_ime")->setAsString(F(Qfinpreg3, "fir_ime")->asString());
        F(mf, "fir_mesto")->setAsString(F(Qfinpreg3, "fir_mesto")->asString());
        // Holds the place in its search-key form, while fir_mesto keeps the spelling for display.
        F(mf, "faktura120")->setAsString(core::mb_en2(F(Qfinpreg3, "fir_mesto")->asString()));
        F(mf, "dolzi120")->setAsCurrency(d);
        F(mf, "poba120")->setAsCurrency(p);
        F(mf, "saldo120")->setAsCurrency(d - p);
        F(mf, "dolzi220")->setAsCurrency(dg);
        F(mf, "poba220")->setAsCurrency(pg);
        F(mf, "saldo220")->setAsCurrency(dg - pg);
        mf.post();
        ++n;
    }
    mf.first();
    return n;
}

// Leaves Qmat_vi open on the requested unit for the caller to show and adds up its rows by number,
// without stepping through the query.
Dm1GoodsFinance::MaterialTotals Dm1GoodsFinance::openMaterials(const QString& cfirma, int vid, const QDate& d1,
                                                               const QDate& d2, const QString& firdel)
{
    Query& q = m_goods.Qmat_vi;
    data::reopen(q, {{"kcg", m_shell.scope().kcg()}, {"cfirma", cfirma}, {"vid", vid}, {"od", d1}, {"do", d2},
                       {"fir_del", firdel}});
    MaterialTotals t;
    const int i2 = F(q, "iznos02")->index();
    const int i1 = F(q, "iznos01")->index();
    const int k = F(q, "kol0")->index();
    for (int row = 0; row < q.rowCount(); ++row) {
        t.withVat += q.currencyAt(row, i2);
        t.withoutVat += q.currencyAt(row, i1);
        t.quantity += q.currencyAt(row, k);
    }
    return t;
}

QString Dm1GoodsFinance::unitsWorkbook(const QString& cfirma, int vid, const QDate& d1, const QDate& d2)
{
    QList<std::pair<QString, QString>> units;
    {
        // The units are copied into a list and the block ends the result set before openMaterials
        // starts running its own query for each of them.
        auto rs = m_conn.query(
            data::Sql("select firdel, firdel_opis from fir_del where cfirma=? order by firdel", {cfirma}));
        while (rs.next())
            units.append({rs.text(0), rs.text(1)});
    }
    office::Workbook wb;
    office::Sheet& sh = wb.sheet(1);
    // The first unit goes to row 2 and each further one a row lower. A partner without units still
    // gets a saved file, with no data rows.
    int r = 2;
    for (const auto& [code, name] : units) {
        // Each call replaces the contents of Qmat_vi, and the workbook costs one query per unit.
        const MaterialTotals t = openMaterials(cfirma, vid, d1, d2, code);
        sh.setValue(r, 2, code);
        sh.setValue(r, 3, name);
        sh.setValue(r, 4, t.quantity.toDouble());
        sh.setValue(r, 5, t.withoutVat.toDouble());
        sh.setValue(r, 6, t.withVat.toDouble());
        ++r;
    }
    return wb.saveToTemp(QStringLiteral("Kovra_Realizacija kumulativno.xlsx"));
}

// Fills two sheets from three report queries, each closed again once it has been read.
QString Dm1GoodsFinance::salesWorkbook(const QDate& d1, const QDate& d2, bool withoutVat)
{
    const QString kcg = m_shell.scope().kcg();
    const QString period = dateText(d1) + u' ' + dateText(d2);
    office::Workbook wb;

    office::Sheet& sales = wb.sheet(1);
    const std::pair<int, double> salesWidths[] = {{1, 10}, {2, 25}, {3, 15}, {4, 8}, {5, 35}, {6, 12}, {7, 12},
                                                  {8, 12}, {11, 6}, {12, 15}};
    for (const auto& [col, width] : salesWidths)
        sales.setColumnWidth(col, width);
    sales.cell(1, 1).setValue(QStringLiteral("Реализација за период")).setBold();
    sales.setValue(2, 1, period);
    // The position in the list gives the column, so the empty text must stay: it holds column 10,
    // which receives user_ime without a heading, and keeps the last two headings above their data.
    const QStringList heads{QStringLiteral("Дата"),     QStringLiteral("Коминтент"),
                            QStringLiteral("Место"),    QStringLiteral("Фактура"),
                            QStringLiteral("Артикал"),  QStringLiteral("Количина"),
                            withoutVat ? QStringLiteral("Цена без ддв") : QStringLiteral("Цена со ддв"),
                            QStringLiteral("Износ"),    QStringLiteral("f/a"),
                            QString(),                  QStringLiteral("д.ед"),
                            QStringLiteral("Деловна единица")};
    for (int i = 0; i < heads.size(); ++i)
        if (!heads[i].isEmpty())
            sales.cell(4, i + 1).setValue(heads[i]).setBold();

    Query& q = m_reports.Qmat_i2;
    data::reopen(q, {{"kcg", kcg}, {"vid", 2}, {"d1", d1}, {"d2", d2}});
    int r = 5;
    // Remembers the document whose header was written last. A document with two lines takes row 5
    // for the header and rows 6 and 7 for the lines, and the next header goes to row 8.
    QString document;
    for (q.first(); !q.eof(); q.next()) {
        const QString key = F(q, "dokbroj1")->asString();
        // The empty test makes sure the first row gets a header even if its key is empty. The rows
        // of one document must be adjacent, or it would get a second header.
        if (key != document || document.isEmpty()) {
            document = key;
            sales.cell(r, 1).setValue(F(q, "data")->asDate()).setBold();
            const std::pair<int, const char*> texts[] = {{2, "fir_ime"}, {3, "fir_mesto"}, {4, "faktura"},
                                                         {10, "user_ime"}, {11, "firdel"}, {12, "firdel_opis"}};
            for (const auto& [col, field] : texts)
                sales.cell(r, col).setValue(F(q, field)->asString()).setBold();
            sales.cell(r, 8).setValue(F(q, "dolguva_f")->asCurrency().toDouble()).setBold();
            // Column 8 holds both document totals and line amounts; the mark "f" or "a" tells them
            // apart, so a sum over the column needs a filter on it.
            sales.cell(r, 9).setValue(QStringLiteral("f")).setBold();
            ++r;
        }
        // A document without lines comes as one row with a null iddok2 and shows just its header.
        if (F(q, "iddok2")->isNull())
            continue;
        sales.setValue(r, 5, F(q, "opis3")->asString());
        sales.setValue(r, 6, F(q, "kol0")->asCurrency().toDouble());
        sales.setValue(r, 7, F(q, withoutVat ? "cena1" : "cena2")->asCurrency().toDouble());
        sales.setValue(r, 8, F(q, withoutVat ? "iznos1" : "iznos2")->asCurrency().toDouble());
        sales.setValue(r, 9, QStringLiteral("a"));
        ++r;
    }
    q.close();

    office::Sheet& paid = wb.addSheet(QStringLiteral("Наплатено за период"));
    const std::pair<int, double> paidWidths[] = {{1, 10}, {2, 35}, {3, 15}, {4, 20}, {5, 12}};
    for (const auto& [col, width] : paidWidths)
        paid.setColumnWidth(col, width);
    paid.cell(1, 1).setValue(QStringLiteral("Наплатено за период")).setBold();
    paid.setValue(2, 1, period);
    const QStringList paidHeads{QStringLiteral("Дата"), QStringLiteral("Коминтент"), QStringLiteral("Место"),
                                QStringLiteral("Забелешка"), QStringLiteral("Износ")};
    for (int i = 0; i < paidHeads.size(); ++i)
        paid.cell(4, i + 1).setValue(paidHeads[i]).setBold();
    // Starts again below the headings of the second sheet. The lambda captures r by reference, so
    // the second collection continues under the first.
    r = 5;
    auto collection = [&](Query& src, const QString& prefix, const char* opis) {
        src.close();
        src.setParam(QStringLiteral("kcg"), kcg);
        src.setParam(QStringLiteral("d1"), d1);
        src.setParam(QStringLiteral("d2"), d2);
        // The two source queries share this code, and vid is bound just where the statement has
        // such a parameter.
        if (src.findParam(QStringLiteral("vid")))
            src.setParam(QStringLiteral("vid"), 2);
        src.open();
        for (src.first(); !src.eof(); src.next()) {
            paid.setValue(r, 1, F(src, "data")->asDate());
            paid.setValue(r, 2, F(src, "fir_ime")->asString());
            paid.setValue(r, 3, F(src, "fir_mesto")->asString());
            paid.setValue(r, 4, prefix + F(src, opis)->asString());
            paid.setValue(r, 5, F(src, "pobaruva_f")->asCurrency().toDouble());
            paid.setValue(r, 6, F(src, "user_ime")->asString());
            paid.setValue(r, 11, F(src, "firdel")->asString());
            paid.setValue(r, 12, F(src, "firdel_opis")->asString());
            ++r;
        }
        src.close();
    };
    // The prefix marks the rows of the second query as paid in cash, followed by the invoice; the
    // first query shows its own description unchanged.
    collection(m_reports.Qmat_i3, {}, "opis");
    collection(m_reports.Qmat_i2a, QStringLiteral("Платена во готово "), "faktura");
    return wb.saveToTemp(QStringLiteral("Kovra_Realizacija.xlsx"));
}

} // namespace kovra::goods
