#pragma once
// DM1's part of the stock reviews: the stock list of a warehouse and its
// groups, the price list, the items of a product group in every warehouse
// and the financial in/out listing of a warehouse, with the work the review
// tab's commands do on them. The group selection table is the goods
// reports' Qmgrupi, filled here for one warehouse.

#include "core/currency.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"
#include "stockreports/cardexports.h"
#include "stockreports/checks.h"
#include "stockreports/coloursizes.h"
#include "stockreports/dm1_analyses.h"
#include "stockreports/doclists.h"
#include "stockreports/finelists.h"
#include "stockreports/tenders.h"

#include <QDate>
#include <QStringList>

#include <functional>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
} // namespace kovra::goods

namespace kovra::stockreports {

// The price of the price list: the column of the price-group box when its
// text names one of "123456", else cena1 (six and any other text included).
QString priceListColumn(const QString& edit26);

class Dm1StockReports {
public:
    Dm1StockReports(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods,
                    goods::Dm1GoodsReports& reports);
    Dm1StockReports(const Dm1StockReports&) = delete;
    Dm1StockReports& operator=(const Dm1StockReports&) = delete;

    // The warehouse's cached stock, items with a quantity other than 0, by
    // group and code: itemno, kolicina, iznos, rezerv, opis_item, em, grp,
    // cena1..cena5, grupa_opis (kcgm).
    data::Query Qnazaliha;
    data::DataSource DQnazaliha{&Qnazaliha};
    // Its groups: grp, kolku (items with stock), grupa_opis (kcgm).
    data::Query Qmgrupi0;
    // The price list's items: active items of the product group (kn_pgr),
    // by grp, zbirno.
    data::Query Qcenovnik;
    // The items of a product group (cgrp) with their rows in every
    // warehouse of the client-year and the warehouse's name (kcg, cgrp).
    data::Query Qambalaza;
    // Per document of a warehouse (own and second warehouse) its values in
    // a period, by date and class (kcg, mag, d1, d2).
    data::Query Qvlezizlez_fin;
    // The listing's rows with their running balance (saldo): what the
    // financial card prints and writes.
    data::MemTable Mvlezizlez_fin;
    data::DataSource DMvlezizlez_fin{&Mvlezizlez_fin};

    // The stock list of warehouse `mag` reopened and positioned on `itemno`
    // (the first row when it is not there), and the group selection
    // rebuilt from its groups with nothing selected.
    void postavi_lager(const QString& mag, const QString& itemno);
    // A click on the group table: the stock list on the group's first item;
    // on the selection column the row's mark toggled.
    void groupClicked(bool toggle);
    // The title click: all marked when none is, else none.
    void toggleAllGroups();

    // The price list into `Mvlezizlez`: items of the marked groups (all
    // when none is marked) with a price above 0 in `priceGroup`'s column.
    int fillPriceList(data::MemTable& Mvlezizlez, const QString& priceGroup);

    // The items of the product group of `grp` in every warehouse, written to
    // a workbook in the temp folder ("Kovra_ZalihaPoMagacini.xlsx",
    // opened by the desktop). The file's path.
    QString groupStockWorkbook(const QString& grp, bool open = true);

    // The financial listing of warehouse `mag` in d1..d2 into
    // Mvlezizlez_fin.
    void fillFinancialListing(const QString& mag, const QDate& d1, const QDate& d2);
    // Written to "Kovra_Magacinska_finansiska_kartica.xlsx" in the temp
    // folder instead of printed; `title` is the warehouse's code and name.
    QString financialListingWorkbook(const QString& title, const QString& period,
                                     const std::function<QString(const QString&)>& translate, bool open = true);

    // Every warehouse of the operator's list rebuilt whole, one after the
    // other, each announced on `status` ("Залихи за " + code); stops at the
    // first that fails (WarehouseRebuildError). Leaves the list on its end.
    void rebuildAllWarehouses(const data::Session& writer, const QDate& today,
                              const std::function<void(const QString&)>& status);

private:
    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    goods::Dm1Goods& m_goods;
    goods::Dm1GoodsReports& m_reports;

public:
    // The analysis tab's datasets (import, realisation, turnover,
    // purchases in every warehouse, the top list's view).
    Dm1Analyses analyses;
    DocumentLists docs;
    // The colour/size lists; the lists by serial number and by lot.
    ColourSizeLists colours;
    FineLists fine;
    // The tender overview (Qdok_tender1, Qpriisp_tender, Mpro2), the
    // consistency checks (Qfalicni_sb, Qfal_sb2, QtestParts, QtestFirmi) and
    // the detailed card (Qzaliha2a).
    TenderOverview tenders;
    ConsistencyChecks checks;
    DetailedCard detailed;
};

} // namespace kovra::stockreports
