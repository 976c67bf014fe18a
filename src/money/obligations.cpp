#include "money/obligations.h"

#include "data/fields.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/masters/lookups.h"
#include "ledger/openitems/openitems.h"

#include <QScopeGuard>

namespace kovra::money {

using core::Currency;
using data::F;

int foldPartnerBalances(ledger::Dm1OpenItems& dm, const data::Session& session, const BalanceSettings& s,
                        const std::function<void(const QString&)>& status)
{
    ledger::OpenItemsSettings settings;
    settings.currencyPart = false;
    settings.customers = s.side == PartnerSide::Customers;
    settings.suppliers = s.side == PartnerSide::Suppliers;
    settings.naturalPersons = s.naturalPersons;
    settings.stateDate = s.stateDate;
    if (status)
        status(QStringLiteral("Салда по фирми ..."));
    ledger::OpenItems engine(dm, session);
    engine.predkalk2(settings);

    data::Query& q = dm.Qkum15;
    data::MemTable& t = dm.MFtemp;
    int written = 0;
    t.disableControls();
    const auto enable = qScopeGuard([&] {
        t.enableControls();
        q.close();
    });
    const int cValuta = F(q, "svaluta")->index(), cFirma = F(q, "firma")->index(), cKonto = F(q, "konto")->index(),
              cSaldo = F(q, "saldo")->index();
    const int rows = q.rowCount();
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
            if (konto.startsWith(u'1'))
                s120 += saldo;
            else if (konto.startsWith(u'2'))
                s220 -= saldo;
        }
        if (s120 == Currency() && s220 == Currency())
            continue;
        auto text = [&](const char* f) { return q.valueAt(start, F(q, f)->index()); };
        t.append();
        F(t, "firma")->setAsInteger(firma);
        for (const char* f : {"fir_ime", "fir_mesto", "fir_adresa", "vid", "reon", "zbirno"})
            F(t, f)->setValue(text(f));
        F(t, "smetka1")->setValue(text("fir_smetka1"));
        F(t, "smetka2")->setValue(text("fir_dep1"));
        F(t, "smetka3")->setValue(text("fir_smetka2"));
        F(t, "smetka4")->setValue(text("fir_dep2"));
        F(t, "saldo120")->setAsCurrency(s120);
        F(t, "saldo220")->setAsCurrency(s220);
        F(t, "svaluta")->setAsString(QString());
        t.post();
        ++written;
    }
    dm.QMQftsum1.close();
    dm.QMQftsum1.open();
    if (status)
        status(QString());
    return written;
}

int refreshPayables(ledger::Dm1OpenItems& dm, const data::Session& session, bool naturalPersons,
                    const std::function<void(const QString&)>& status)
{
    dm.QMFtemp1.close();
    BalanceSettings s;
    s.side = PartnerSide::Suppliers;
    s.naturalPersons = naturalPersons;
    s.stateDate = QDate(session.godina, 12, 31);
    const int rows = foldPartnerBalances(dm, session, s, status);
    dm.QMFtemp1.close();
    return rows;
}

QString openPayableInvoices(ledger::Dm1OpenItems& dm, ledger::Dm1Ledger& ledger, data::Connection& conn,
                            const data::Session& session, int firma, bool naturalPersons)
{
    ledger::Lookups(conn, session, ledger).postavi_firma(firma);
    dm.QMFtemp1.close();
    ledger::OpenItemsSettings s;
    s.partner = firma;
    s.customers = false;
    s.suppliers = true;
    s.naturalPersons = naturalPersons;
    s.stateDate = QDate(session.godina, 12, 31);
    s.invoicesUpTo = s.stateDate;
    try {
        ledger::OpenItems(dm, session).kup120220(s);
    } catch (const ledger::OpenItemsError& e) {
        return e.text();
    }
    dm.QMFtemp1.open();
    return {};
}

SelectedInvoices selectedInvoices(const data::Dataset& invoices, const QList<int>& rows)
{
    SelectedInvoices out;
    const int cSaldo = F(invoices, "saldo220")->index(), cFaktura = F(invoices, "faktura220")->index();
    for (int row : rows) {
        out.sum += invoices.currencyAt(row, cSaldo);
        out.numbers += u' ' + invoices.valueAt(row, cFaktura).toString();
    }
    return out;
}

} // namespace kovra::money
