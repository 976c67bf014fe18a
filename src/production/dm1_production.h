#pragma once
// The production part of the main data module: the bills of materials of
// the session's product group (heads Qsostav1 with the product's name and
// unit, the current head's lines Qsostav2, the bills that contain one
// component Qsostav21) and two code tables, the work-order kinds
// (Qrn_vidovi) and the work units (Qrn_edinici).
//
// The bill datasets are edited in their grids: a new row takes its scope
// from the session and a line its head's key; typed codes are stored as
// their search keys with the item's key beside them; insert, edit and
// delete are refused silently unless the session is on the live server and
// the window's "Може промени" is ticked (`mozePromeni`); a product or
// component that names no item is refused ("Таков артикал не постои " and
// the code); every write passes the write guard with the materials right. Whole-bill work (deleting a
// head with its lines, copying, flattening, prices) is the bill service's
// (production/boms.h).

#include "data/datamodule.h"
#include "data/query.h"
#include "production/boms.h"

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::production {

class Dm1Production {
public:
    Dm1Production(data::Connection& conn, shell::Dm1Shell& shell);
    Dm1Production(const Dm1Production&) = delete;
    Dm1Production& operator=(const Dm1Production&) = delete;

    data::Query Qsostav1;    // heads of :kn_pgr by itemno1, verz
    data::DataSource DQsostav1{&Qsostav1};
    data::Query Qsostav2;    // lines of the current head (:citemno1, :verz)
    data::DataSource DQsostav2{&Qsostav2};
    data::Query Qsostav21;   // the bills containing :citemno2
    data::DataSource DQsostav21{&Qsostav21};
    data::Query Qrn_vidovi;  // work-order kinds of :knig, :client by presmetka, rn_vid
    data::DataSource DQrn_vidovi{&Qrn_vidovi};
    data::Query Qrn_edinici; // work units of :knig, :client
    data::DataSource DQrn_edinici{&Qrn_edinici};

    // The bill window's switches, read by the bill rules as they run.
    BomSwitches switches;
    // Where a refused row's reason goes (the window shows it); the row is
    // not written.
    std::function<void(const QString&)> refusal;
    // The bill service on the session as it stands.
    Boms boms();

    // Opens both bill datasets afresh on the session.
    void openBills();
    void closeBills();
    // Opens the where-used list of an item code; whether it has rows.
    bool whereUsed(const QString& itemno);

    shell::Dm1Shell& shell() const { return m_shell; }

private:
    bool mayChangeBills() const;
    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    data::Session m_bomSession;
};

} // namespace kovra::production
