#pragma once
// The material-finance comparison of DM1: for one warehouse, the values the
// goods documents carry against the ledger lines on the warehouse's
// accounts, per voucher and date, down to the documents and ledger
// descriptions; and the material lines posted to one voucher. The rows are
// gathered in the ledger's open-items table MFtemp (its faktura120, data1
// and the four amount columns), which the per-voucher views read.

#include "data/memtable.h"
#include "data/query.h"

#include <QDate>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::ledger { class Dm1OpenItems; }

namespace kovra::goods {

class Dm1MatFin {
public:
    Dm1MatFin(data::Connection& conn, shell::Dm1Shell& shell, ledger::Dm1OpenItems& openItems);
    Dm1MatFin(const Dm1MatFin&) = delete;
    Dm1MatFin& operator=(const Dm1MatFin&) = delete;

    data::Query Qmagsost;      // material side per voucher and date
    data::Query Qfinsost;      // ledger side per voucher and date
    data::MemQuery QMftemp2;   // per voucher: both sides and the differences
    data::DataSource DQMftemp2{&QMftemp2};
    data::MemQuery QMftemp3;   // totals
    data::DataSource DQMftemp3{&QMftemp3};
    data::MemQuery QMftemp4;   // one voucher per date
    data::DataSource DQMftemp4{&QMftemp4};
    data::Query Qmagpoed;      // material documents of a voucher and date
    data::DataSource DQmagpoed{&Qmagpoed};
    data::Query Qfinpoed;      // ledger descriptions of a voucher and date
    data::DataSource DQfinpoed{&Qfinpoed};
    data::Query Qpartsodnal;   // material lines posted to one voucher
    data::DataSource DQpartsodnal{&Qpartsodnal};

    // A warehouse row (mag, fkonto0..2, firma): MFtemp refilled from both
    // sides, the per-voucher view and the totals opened.
    void compareWarehouse(const data::Dataset& warehouse);
    // The compared warehouse's voucher per date ("" the rows without one).
    void voucherDates(const QString& nalog);
    // Its documents and ledger descriptions of one voucher and date.
    void voucherDetail(const QString& nalog, const QDate& data);
    // Every material line of the session's client-year posted to `nalog`.
    void openVoucherLines(const QString& nalog);

private:
    void bindSide(data::Query& q);

    shell::Dm1Shell& m_shell;
    ledger::Dm1OpenItems& m_items;
    QString m_mag;
    QString m_accounts[3];
    int m_firma = 0;
};

} // namespace kovra::goods
