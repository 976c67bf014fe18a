/*
 * Turns the account balances that predkalk2 leaves in Qkum15 into MFtemp rows. The query is read
 * by row number in one forward pass, where each run of equal firma and svaluta becomes at most one
 * appended row. A partner therefore gets a single row per currency only if its query rows stand
 * next to each other.
 */
#include "ledger/openitems/balancefold.h"

#include "core/currency.h"
#include "core/text.h"
#include "data/fields.h"
#include "ledger/openitems/dm1_openitems.h"

#include <QScopeGuard>

namespace kovra::ledger {

using core::Currency;
using data::F;

int foldBalances(Dm1OpenItems& dm, const data::Session& session, const OpenItemsSettings& s,
                 const BalanceFold& fold, const std::function<void(const QString&)>& status)
{
    if (status)
        status(QStringLiteral("Салда по фирми ..."));
    OpenItems engine(dm, session);
    engine.predkalk2(s);

    data::Query& q = dm.Qkum15;
    data::MemTable& t = dm.MFtemp;
    t.disableControls();
    // The guard re-enables the controls and closes Qkum15 on every way out, an exception included.
    const auto done = qScopeGuard([&] {
        t.enableControls();
        q.close();
    });
    const int cValuta = F(q, "svaluta")->index(), cFirma = F(q, "firma")->index(), cKonto = F(q, "konto")->index(),
              cSaldo = F(q, s.currencyPart ? "saldo2" : "saldo")->index();
    const int rows = q.rowCount();
    int written = 0;
    int row = 0;
    while (row < rows) {
        const QString valuta = q.valueAt(row, cValuta).toString();
        const int firma = q.valueAt(row, cFirma).toInt();
        const int start = row;
        Currency s120, s220;
        for (; row < rows && q.valueAt(row, cFirma).toInt() == firma && q.valueAt(row, cValuta).toString() == valuta;
             ++row) {
            const QString konto = q.valueAt(row, cKonto).toString();
            const Currency saldo = q.currencyAt(row, cSaldo);
            // Balances of 500 on 1200 and -300 on 2200 give s120 = 500 and s220 = 300; accounts of
            // other classes add to neither.
            if (konto.startsWith(u'1'))
                s120 += saldo;
            else if (konto.startsWith(u'2'))
                s220 -= saldo;
        }
        // Sides are tested separately, so 500 against 500 still gets a row. The inner loop has
        // already moved row on, so skipping cannot repeat the run.
        if (!fold.keepZero && s120 == Currency() && s220 == Currency())
            continue;
        // Partner data comes from start, the run's first row, because row already points past the
        // run.
        auto text = [&](const char* f) {
            const QString v = q.valueAt(start, F(q, f)->index()).toString();
            return fold.latinNames ? core::mb_en2(v) : v;
        };
        t.append();
        F(t, "firma")->setAsInteger(firma);
        for (const char* f : {"fir_ime", "fir_mesto", "fir_adresa", "vid", "reon"})
            F(t, f)->setAsString(text(f));
        F(t, "zbirno")->setAsString(q.valueAt(start, F(q, "zbirno")->index()).toString());
        F(t, "smetka1")->setValue(q.valueAt(start, F(q, "fir_smetka1")->index()));
        F(t, "smetka2")->setValue(q.valueAt(start, F(q, "fir_dep1")->index()));
        F(t, "smetka3")->setValue(q.valueAt(start, F(q, "fir_smetka2")->index()));
        F(t, "smetka4")->setValue(q.valueAt(start, F(q, "fir_dep2")->index()));
        F(t, "saldo120")->setAsCurrency(s120);
        F(t, "saldo220")->setAsCurrency(s220);
        F(t, "svaluta")->setAsString(s.currencyPart ? valuta : fold.denarCurrency);
        if (fold.data2.isValid())
            F(t, "data2")->setAsDate(fold.data2);
        t.post();
        ++written;
    }
    if (status)
        status(QString());
    return written;
}

} // namespace kovra::ledger
