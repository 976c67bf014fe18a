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
#include "production/orderdocuments.h"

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

// The datasets the production pages of the material-records window print
// and show for one work order: read only, opened with the order's code
// (`orderno` of the goods-document header) and client-years.
//
// - Needs: Qproizv66, the order's requisition lines (trbp) of client-year
//   :kcg summed per product itemno2, version, material itemno and warehouse
//   (trebuvano); Qproizv6, the order's intake lines (prp) of :kcg with a
//   quantity joined to the bills of their product and version (heads with a
//   batch, lines with a norm), per bill-line warehouse mag, product itemno,
//   material itemno2 and version: kol0, kol1, kol2, rezerva, cel, opis_art,
//   opis_part; calculated kol5 (the need, sales::materialNeeded: whole
//   units where cel), trebuvano (the matching Qproizv66 row, 0 without one)
//   and razlika = kol5 − trebuvano.
// - Production calculation (:kcg, :kcg2, :orderno, :dok): Qproizv3 the
//   order's headers of the kind; Qproizv3a their lines grouped by item,
//   version and model2 with the item's weight, unit and name; Qproizv3b the
//   headers with all their lines; Qproizv_isp the lines of the current
//   document of the order's list (goods' Qdok_pro); Qproizv22 the lines of
//   the order's documents of a second kind (:kind) whose itemno2 and version
//   are its master's itemno and verz, with the calculated norm (the line's
//   kol0 per piece of the current intake group of Qproizv3a, 0 when another
//   dataset is its master or the group has no quantity).
// - The work-order materials of the current requisition: Qvi_treb (:kcg,
//   :orderno) the order's lines of kinds trbp and ii with a quantity, per
//   product itemno2, version, material itemno and warehouse (kol,
//   pobaruva_m1); Qvi_rn1 (:corderno, :mag, :kcgm) the order's material
//   lines of one warehouse with nazaliha, the stock cache's quantity there;
//   calculated trebov (kol of the first Qvi_treb row of the material),
//   need = kol − trebov and moze = the smaller of nazaliha and need, both
//   at least 0.
class Dm1ProductionReports {
public:
    explicit Dm1ProductionReports(data::Connection& conn, data::Query& orderList);
    Dm1ProductionReports(const Dm1ProductionReports&) = delete;
    Dm1ProductionReports& operator=(const Dm1ProductionReports&) = delete;

    data::Query Qproizv66;
    data::Query Qproizv6;
    data::DataSource DQproizv6{&Qproizv6};

    data::Query Qproizv3;
    data::DataSource DQproizv3{&Qproizv3};
    data::Query Qproizv3a;
    data::DataSource DQproizv3a{&Qproizv3a};
    data::Query Qproizv3b;
    data::Query Qproizv_isp;
    data::Query Qproizv22;

    data::Query Qvi_treb;
    data::Query Qvi_rn1;
    data::DataSource DQvi_rn1{&Qvi_rn1};

    // Qproizv66 and Qproizv6 of client-year `kcg` and order `orderno`.
    void openNeeds(const QString& kcg, const QString& orderno);
    // Qproizv3, Qproizv3a and Qproizv3b of the order's documents of kind `dok`.
    void openCalculation(const OrderScope& o, const QString& dok);
    // Qproizv_isp afresh on the order list's current document.
    void openListLines();
    // Qproizv22 for the order's documents of kind `kind`, following `master`
    // (its itemno and verz).
    void openInputs(data::DataSource* master, const OrderScope& o, const QString& kind);
    // Qproizv22 closed and let go of its master (it reads nothing as the master moves).
    void closeInputs();
    // Qvi_treb and Qvi_rn1 of the order `orderno` of client-year `kcg`, for warehouse `mag`.
    void openMaterials(const QString& kcg, const QString& orderno, const QString& mag);

private:
    data::DataSource m_orderList;
};

} // namespace kovra::production
