#pragma once
// DM1's item part: the product groups and their item lists, the current
// item's OEM numbers, colour/size barcodes and suppliers, the last items,
// the rules of these datasets and of the current item (Dm1Goods::Qparts),
// and the shared item search barajPart with its result lists. The item
// form's switches and code box are kept here, since the rules read them.

#include "data/query.h"
#include "goods/items/items.h"

#include <functional>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods {

class Dm1Goods;

// What barajPart found (the result codes every caller tests).
enum ItemSearchResult {
    NothingFound = 0,
    ExactCode = 1,
    ItemBarcode = 2,
    SeveralByWords = 3,
    SerialNumber = 4,
    OneItem = 5,
    SeveralByOem = 6,
    ColourSizeBarcode = 7,
    ColourSizeBarcodeWithSize = 8,
};

class Dm1Items {
public:
    Dm1Items(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
             Dm1Goods& goods);
    Dm1Items(const Dm1Items&) = delete;
    Dm1Items& operator=(const Dm1Items&) = delete;

    // The colour/size barcodes show the colour's name from the client's
    // colour register; declared once, before the barcodes are first opened.
    void lookUpColourNames(data::Dataset& colours);

    data::Query Qgrupaproizv;   // product groups of the item group, with kolku
    data::DataSource DQgrupaproizv{&Qgrupaproizv};
    data::Query Qkolkupg;       // items per group at or above the activity threshold
    data::Query Qparts_gr;      // items of one group (cgrp, act)
    data::DataSource DQparts_gr{&Qparts_gr};
    data::Query Qoem;           // OEM numbers of the current item
    data::DataSource DQoem{&Qoem};
    data::Query Qbarcod_cs;     // colour/size barcodes of the current item
    data::DataSource DQbarcod_cs{&Qbarcod_cs};
    data::Query Qsupply;        // suppliers of the current item
    data::DataSource DQsupply{&Qsupply};
    data::Query QpartLast;      // the ten items with the highest numitem
    data::DataSource DQpartLast{&QpartLast};
    data::Query Qsizes1;        // size groups
    data::DataSource DQsizes1{&Qsizes1};
    data::Query Qsizes2;        // sizes of the current size group
    data::DataSource DQsizes2{&Qsizes2};
    // Search results.
    data::Query Qnajpart;       // word search, at most 200
    data::DataSource DQnajpart{&Qnajpart};
    data::Query Qoemdrugi;      // items of one OEM number, at most 100
    data::DataSource DQoemdrugi{&Qoemdrugi};
    data::Query Qnajbarkod;
    data::Query Qnajbarcod_cs;
    data::Query Qbaraj_sb;      // movements of one serial number
    data::DataSource DQbaraj_sb{&Qbaraj_sb};
    // Qbaraj_sb reopened on serial number `sbroj` (its search key) in the
    // session's client-year; whether it has movements.
    bool serialMovements(const QString& sbroj);

    ItemSwitches switches;      // the item form's "Може корекција", "Може нов"
    QString codeBox;            // the item form's code box
    // Colour, size and size column (1..16) of the last colour/size barcode found.
    QString nicolor;
    QString nisize;
    int nidx = 0;
    // Where a refusal's status text goes (the item form's status bar).
    std::function<void(const QString&)> itemStatus;

    // The item search: mag's stock in the lists, the typed text, the lowest
    // activity of the word search, and an optional price group "0".."5".
    int barajPart(const QString& mag, const QString& sto, int activ, const QString& vid);
    // The current item's pick counter (when Qparts holds exactly it).
    void Qpsr_inc(const QString& citemno);
    // The same for the current partner (DM1's Qfirmi).
    void Qfsr_inc(const QString& cfirma);

    // Opens the current item on a code of the item group.
    void openItem(const QString& itemno);
    // Reopens the group list (cgrp of the current group; act kept) and
    // stands on the current item.
    void refreshGroupList();
    void setListActivity(int act) { m_act = act; }
    int listActivity() const { return m_act; }
    // Group counts and groups, reopened on the current group.
    void refreshGroups();
    // The items window's opening from the main menu: the groups and counts
    // reopened, the first group's items, and its last item current.
    void openFirstGroupLastItem();
    // The group code of the current group row ("" when none).
    QString currentGroup() const;

    // Leaving the code box: the item of that code, created when "Може нов"
    // allows. Returns the code now held.
    QString openOrCreate(const QString& typed);
    // "+1": the next free code (created when "Може нов"); "" when none.
    QString nextCode();
    // "Бриши артикал !!!": true when deleted; refusals are shown.
    bool deleteItem();
    // A double click on a colour: a barcode row for every size of the size
    // group that the item does not have yet.
    int addColourSizes(const QString& icolor);

    // The register in the session the item datasets write in (the session
    // hub's).
    ItemRegister reg() const;
    // Shows a refusal as its rule says; false when there was one.
    bool allowed(const std::optional<ItemRefusal>& r);

private:
    void setUpItemRules();
    void setUpDetails();
    void setUpSearches();
    void guardDetail(data::Query& q);
    void openPartsKey(const QString& citemno);
    QString current(const char* field) const;
    QString secondStockKey();

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    Dm1Goods& m_goods;
    int m_act = 1;
};

} // namespace kovra::goods
