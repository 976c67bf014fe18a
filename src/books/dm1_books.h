#pragma once
// The books' part of the main data module DM1: the previous year's balances
// per account, partner and currency (Qknanfir) that the year-end transfer
// carries into the opening voucher, and the open-items part whose one-partner
// walk it runs; and the VAT invoice book's grid layout by the session's book
// kind (kvif_setcol), with the session record's kind-change handler.

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/query.h"

#include <QString>

#include <functional>
#include <optional>

namespace kovra::ledger {
class Dm1OpenItems;
}
namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::books {

class Dm1Books {
public:
    Dm1Books(data::Connection& conn, ledger::Dm1OpenItems& openitems);
    // The program's part: also the VAT book's layout over the session record
    // (its `vid_knig` change handler is installed here).
    Dm1Books(data::Connection& conn, ledger::Dm1OpenItems& openitems, shell::Dm1Shell& shell);
    Dm1Books(const Dm1Books&) = delete;
    Dm1Books& operator=(const Dm1Books&) = delete;

    // Balances of one account of a client-year up to a date (parameters
    // kcg, konto, d2): a group is kept while its denar or its currency
    // balance is not zero.
    data::Query Qknanfir;

    // One of the two fixed groupings: by business unit too, or not. The
    // query keeps the one set last.
    void groupByUnits(bool on);
    bool groupedByUnits() const { return m_byUnits; }

    // ---- the opening stock

    // A client-year's stock of one warehouse per item, lot and expiry code
    // (parameters kcg, mag): receipts and issues of the warehouse, and what
    // issues moved into it as their second warehouse; services left out.
    // grp, zbirno, itemno, lot, ec, usluga, data (last movement), kol, saldo.
    data::Query Qzaliha2;
    data::DataSource DQzaliha2{&Qzaliha2};
    // The order of Qzaliha2's rows: by item group and collective name too
    // (the client's rediabc), or by item group alone.
    void setStockOrder(bool rediabc);
    // The same stock valued per warehouse (parameter kcg): mag, saldo.
    data::Query Qzaliha2_mag;
    // The stocktakes of one date per warehouse (kcg, data): mag, saldo, kolku.
    data::Query Qpopis2;
    // A client-year's stock of one warehouse up to a date (kcg, mag, data),
    // services included, in item, lot and date order.
    data::Query Qzaliha2a;

    // ---- claims, obligations and cash carried

    // Per partner of one family of financial kinds (parameters kcg, blwh):
    // firma, fir_ime, dolguva_f, pobaruva_f of the goods financial
    // documents; for family 0 also the deferred retail bills (vkupno2 as
    // the claim, platil as paid). In partner order.
    data::Query Qfinpreg;
    // A client-year's cash book per currency, partner and cost kind
    // (knig, client, godina): dev, firma, fir_ime, zbirno, vid_tros, saldo.
    data::Query Qbl_kum2;

    // ---- balance checks and the parallel accounts

    // The tenant's vouchers whose lines do not balance (parameter knig):
    // godina, client, cl_ime, nalog, dolguva, pobaruva, saldo = debit -
    // credit, by year, client and voucher.
    data::Query Qgktest5;
    data::DataSource DQgktest5{&Qgktest5};
    // Opens Qgktest5 for one year, or for every year without `godina`.
    void openGeneralTest(int knig, std::optional<int> godina);
    // The client's parallel accounts (knig, client): konto1, konto2 by
    // konto1; the journal imports map accounts through them.
    data::Query Qkonta_paralel;
    data::DataSource DQkonta_paralel{&Qkonta_paralel};
    void openParallelAccounts(int knig, int client);

    // ---- the time-barred items and the bulk dunning
    // Misp4 summed per partner (firma, imefirma): iznosfak and dosp1..dosp5,
    // each times koef (payables negative), by name.
    data::MemQuery QMMisp4;
    data::DataSource DQMMisp4{&QMMisp4};
    // A carried item's bookings in an earlier year (kcg, konto, firma,
    // vvrska): a debit on a 12.. account or a credit on a 22.. account, by
    // date. Qfir_stkor matches the link's first 10 characters (vvrska10).
    data::Query Qgk_firstara;
    data::Query Qfir_stkor;
    // The compensations posted in a period (kcg, d1, d2): the client-year's
    // lines whose description begins, upper-cased, with "KOMPENZ" or
    // "КОМПЕНЗ", with account and partner names, by account, date and line.
    data::Query Qfin_komp;
    data::DataSource DQfin_komp{&Qfin_komp};

    // The partner numbers a bulk dunning run mails (itemno).
    data::MemTable Mitpoz12;

    // ---- the VAT invoice book's layout

    // "Класичен" (cols) or "Проширен" (cols2); the book window sets it.
    bool kvifClassic = true;
    // The session kind's column flags for the chosen layout (empty when the
    // kind is unknown).
    QString kvifFlags() const;
    // Lays the book grid out for the session kind: the kind list positioned
    // on it and the flags handed to kvifLayout.
    void kvif_setcol();
    // The session record's kind changed: the grid laid out again and the
    // book told to read the new kind.
    void Qcompvid_knigChange();
    // Set by the book window: apply the flags (character i + 1 shows column i).
    std::function<void(const QString& flags)> kvifLayout;
    // Set by the book window: read the book of the new kind.
    std::function<void()> kvifKindChanged;

    data::Connection& connection() const { return m_conn; }
    ledger::Dm1OpenItems& openitems() const { return m_openitems; }

private:
    data::Connection& m_conn;
    ledger::Dm1OpenItems& m_openitems;
    shell::Dm1Shell* m_shell = nullptr;
    bool m_byUnits = false;
    QString m_stockItems;   // Qzaliha2 without its order line
};

} // namespace kovra::books
