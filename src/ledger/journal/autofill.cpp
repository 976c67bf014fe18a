/*
 * Proposes and writes the debit side of a supplier invoice by looking at how that supplier's
 * recent invoices were booked. autofillAccounts walks the invoices and matches each one's lines by
 * account prefix and amount, and Aktiviraj_autofill2 writes the accounts found as lines of the
 * open voucher. The writing goes through the journal's own line dataset, so its field and post
 * handlers run for each line.
 */
#include "ledger/journal/autofill.h"

#include "data/fields.h"
#include "ledger/journal/dm1_journal.h"

#include <cstdlib>

namespace kovra::ledger {

using data::Dataset;

namespace {

using data::F;
qint64 whole(const data::Field* f) { return f->asCurrency().roundToUnits(); }

} // namespace

QString AutofillAccounts::statusText() const
{
    return QStringLiteral("130->") + V + QStringLiteral(" 4->") + X + QStringLiteral("  40->") + N;
}

qint64 vatOfGross(qint64 gross)
{
    using core::Currency;
    // Multiplies before dividing, so the quotient is rounded to whole units only at the end: 1180
    // gives 180, and 1000 gives 152.54, which becomes 153.
    return (Currency::fromUnits(gross) * Currency::fromUnits(18) / Currency::fromUnits(118)).roundToUnits();
}

AutofillAccounts autofillAccounts(Dm1Journal& dm, const QString& konto220, const QString& cfirma)
{
    AutofillAccounts a;
    data::Query& inv = dm.Qknfirgod;
    inv.close();
    inv.setParam(QStringLiteral("knig"), dm.compInt("knig"));
    inv.setParam(QStringLiteral("cfirma"), cfirma);
    inv.setParam(QStringLiteral("konto"), konto220);
    inv.setParam(QStringLiteral("client"), dm.compInt("client"));
    inv.open();
    const QDate today = dm.clock().date();
    for (inv.first(); !inv.eof(); inv.next()) {
        const QDate d = F(inv, "data")->asDate();
        const qint64 G = whole(F(inv, "pobaruva"));
        if (!d.isValid() || std::abs(d.daysTo(today)) >= 150 || G <= 0)
            continue;
        const qint64 T = vatOfGross(G);
        data::Query& m = dm.Qgknaf;
        m.close();
        m.setParam(QStringLiteral("kcgpn"), F(inv, "kcgpn")->asString());
        m.setParam(QStringLiteral("opis"), F(inv, "opis")->asString());
        m.open();
        QString v, x, s, n, p1, p2;
        for (m.first(); !m.eof(); m.next()) {
            const qint64 dd = whole(F(m, "dolguva"));
            const qint64 c = whole(F(m, "pobaruva"));
            const QString k = F(m, "konto")->asString();
            // Booked amounts may differ from the computed ones by up to 4 units. With G 1180 and T
            // 180, a debit of 180 on 13x is taken as v, and a debit of 1000 on 4xx as x because
            // 1000 + 180 meets G.
            auto near = [](qint64 a, qint64 b) { return std::llabs(a - b) < 5; };
            if (dd >= 1) {
                if (k.startsWith(QLatin1String("13")) && near(dd, T))
                    v = k;
                if (k.startsWith(u'4') && near(dd + T, G))
                    x = k;
                if ((k.startsWith(u'3') || k.startsWith(u'6')) && near(dd + T, G))
                    s = k;
                if (k.startsWith(u'4') && near(dd, G))
                    n = k;
                if (k.startsWith(u'9') && near(dd + T, G))
                    p1 = k;
            }
            if (c > 0 && k.startsWith(u'9') && near(c + T, G))
                p2 = k;
        }
        const bool vx = !v.isEmpty() && !x.isEmpty();
        const bool vs = !v.isEmpty() && !s.isEmpty();
        if (vx || vs) {
            a.V = v;
            (vx ? a.X : a.S) = vx ? x : s;
            // A class-9 account found here replaces the earlier pair as a whole; an invoice
            // without one leaves it alone.
            if (!p1.isEmpty() || !p2.isEmpty()) {
                a.P1 = p1;
                a.P2 = p2;
            }
        } else if (v.isEmpty() && x.isEmpty() && !n.isEmpty()) {
            a.N = n;
        }
    }
    return a;
}

AutofillAccounts Aktiviraj_autofill2(Dm1Journal& dm, qint64 izn220, int vid, const QString& konto220,
                                     const QString& prencfirma, const QString& prenopis)
{
    data::Query& q = dm.Qgkniga;
    // Read before anything is posted or appended, because both move the dataset off the line these
    // values come from.
    const QDate D = F(q, "data")->asDate();
    const QString Z = F(q, "zabeleska")->asString();
    const QString E = F(q, "edin")->asString();
    // The complete payable line is stored first; an empty new line is filled.
    if (vid == 1 && q.state() != data::DatasetState::Browse)
        q.post();
    const AutofillAccounts a = autofillAccounts(dm, konto220, prencfirma);

    auto write = [&](bool first, const QString& konto, const char* side, qint64 amount) {
        if (first && vid == 0) {
            if (!data::startEdit(q))
                return false;
        } else {
            q.append();
            if (q.lastOperationAborted())
                return false;
        }
        if (D.isValid())
            F(q, "data")->setAsDate(D);
        F(q, "opis")->setAsString(prenopis);
        F(q, "zabeleska")->setAsString(Z);
        F(q, "edin")->setAsString(E);
        // The account goes in before the amount: the amount's change handler checks the account
        // and sets the amount back to zero when that check refuses it.
        F(q, "konto")->setAsString(konto);
        F(q, side)->setAsCurrency(core::Currency::fromUnits(amount));
        q.post();
        return true;
    };
    if (!a.V.isEmpty() && (!a.X.isEmpty() || !a.S.isEmpty())) {
        const qint64 vat = vatOfGross(izn220);
        // The rest is a subtraction, not a second rounding, so both debits add up to izn220: 1000
        // splits into 153 and 847.
        const qint64 R = izn220 - vat;
        // When the first line cannot be opened, nothing more is written; the accounts found are
        // still returned.
        if (!write(true, a.V, "dolguva", vat))
            return a;
        if (!a.X.isEmpty())
            write(false, a.X, "dolguva", R);
        if (!a.S.isEmpty())
            write(false, a.S, "dolguva", R);
        if (!a.P1.isEmpty() && !a.P2.isEmpty()) {
            write(false, a.P1, "dolguva", R);
            write(false, a.P2, "pobaruva", R);
        }
        q.append();
    } else if (!a.N.isEmpty()) {
        if (write(true, a.N, "dolguva", izn220))
            q.append();
    }
    return a;
}

} // namespace kovra::ledger
