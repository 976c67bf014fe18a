#pragma once
// The production part of the third data module: the work orders of the
// session's client and year as the windows show them, with their shown
// figures (Qrn_lista: the orders of a kind; Qrn_nalog: the current order;
// Qrn_sostav and Qrn_raka: its material and labour lines), the list of
// kinds (Qrn_vid), and the code tables edited in the production windows:
// labour codes (Qrn_kodraka), model types (Qrn_modeltip), seasons
// (Qsezoni), the operation catalogue (Qrn_operacii) and the kinds of
// carriage (Qtr_vidprev). The order datasets are read only: every change of
// an order goes through the work-order service (production/workorders.h),
// after which the window reads them again.

#include "data/datamodule.h"
#include "data/query.h"
#include "data/servicewrittenquery.h"
#include "production/workorders.h"

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::production {

class Dm3Production {
public:
    Dm3Production(data::Connection& conn, shell::Dm1Shell& shell);
    Dm3Production(const Dm3Production&) = delete;
    Dm3Production& operator=(const Dm3Production&) = delete;

    data::Query Qrn_vid;        // kinds of :knig, :client
    data::DataSource DQrn_vid{&Qrn_vid};
    data::Query Qrn_lista;      // orders of :knig, :client, :godina, :rn_vid by norderno
    data::DataSource DQrn_lista{&Qrn_lista};
    data::Query Qrn_nalog;      // the order :corderno with its product and customer
    data::DataSource DQrn_nalog{&Qrn_nalog};
    // Its material lines by red; held in memory only (the grid's "Барај"
    // text), every change is written by the work-order services.
    data::ServiceWrittenQuery Qrn_sostav;
    data::DataSource DQrn_sostav{&Qrn_sostav};
    data::Query Qrn_raka;       // its labour lines
    data::DataSource DQrn_raka{&Qrn_raka};

    data::Query Qrn_kodraka;    // labour codes of :kn_cli
    data::DataSource DQrn_kodraka{&Qrn_kodraka};
    data::Query Qrn_modeltip;
    data::DataSource DQrn_modeltip{&Qrn_modeltip};
    data::Query Qsezoni;
    data::DataSource DQsezoni{&Qsezoni};
    data::Query Qrn_operacii;   // operation catalogue of :knig, :client by operacija
    data::DataSource DQrn_operacii{&Qrn_operacii};
    data::Query Qtr_vidprev;    // kinds of carriage by vidprev
    data::DataSource DQtr_vidprev{&Qtr_vidprev};

    // The purchasing pages of the offers and orders tab: the plan numbers
    // of a kind (Qrn_planovi: :knig, :client, :godina, :rn_vid; plans above
    // 0, ascending) and the orders of a plan that use an item (Qrn_nalit:
    // orderno, data_start, gotovi = Σ vleguva, kol1, kol2 = Σ kol2, opis1,
    // by start date).
    data::Query Qrn_planovi;
    data::DataSource DQrn_planovi{&Qrn_planovi};
    data::Query Qrn_nalit;
    data::DataSource DQrn_nalit{&Qrn_nalit};
    // Qrn_nalit read again for the plan document's kind and plan and the
    // current line's item (empty: no rows).
    void osvezi_Qrn_nalit(const QString& rn_vid, int plan_broj, const QString& itemno);
    // Qrn_planovi for a kind.
    void openPlans(const QString& rn_vid);

    // The work-order window's and textile window's switches, read by the
    // work-order service as it runs.
    ChangeSwitches switches;
    WorkOrders workOrders();

    // Opens the order `corderno` with its lines.
    void openOrder(const QString& corderno);

    shell::Dm1Shell& shell() const { return m_shell; }

private:
    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    data::Session m_orderSession;
};

} // namespace kovra::production
