#pragma once
// What the fixed-asset register prints and exports: the asset card, the
// postings of one movement kind in a period, the inventory list by places,
// the book state at a date (asset by asset or group by group), the asset
// search and an asset's distribution over places, and the workbooks (the
// book state, the postings, the filled "Urnek_OS.xlsx").
//
// Every list reads the session's client and keeps assets by their activity
// (ActivityFilter); amounts are exact (core::Currency) and only the layouts'
// tables carry them as numbers for printing. Workbook headings pass through
// the session language's translation.

#include "core/currency.h"
#include "data/session.h"
#include "hr_assets/fixedassets.h"
#include "report/datasource.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kovra::data {
class Connection;
}

namespace kovra::hr_assets {

// "Активни" and "Неактивни": the assets whose aktivno is ak1 or ak2; 2
// matches no asset, so both boxes unticked keep none.
struct ActivityFilter {
    bool active = true;
    bool inactive = true;
    int ak1() const { return active ? 1 : 2; }
    int ak2() const { return inactive ? 0 : 2; }
};

// A hit of the asset search.
struct SearchHit {
    QString grupa;
    QString kod;
    QString inv_broj;
    QString os_opis;
    QString opis1;
    core::Currency knvrednost;
    int aktivno = 1;
};

// One line of the asset card: the asset (with its group) and one movement,
// with the running totals of the asset up to and including it.
struct CardLine {
    Asset asset;
    Group group;
    Movement move;
    QString opis_dok;
    core::Currency cumNabavna;
    core::Currency cumIspravka;
    core::Currency cumVrednost() const { return cumNabavna - cumIspravka; }
};

// A movement of the postings list with its asset and group.
struct PostingLine {
    Movement move;
    QString os_opis;     // the name the list shows ("Description": opis3)
    QString grupa;
    QString grupa_opis;
    QString konto;
    QString nabaven;
};

// Per voucher and group: the sums of one kind in a period.
struct GroupPosting {
    QString nalog;
    QString grupa;
    QString grupa_opis;
    QString konto;
    core::Currency nabavna;
    core::Currency ispravka;
    int kol1 = 0;
    int kol2 = 0;
};

// A row of the inventory list and of the book state.
struct ListRow {
    QString mesto;        // the place of the inventory list
    QString ime_mesto;
    int kol = 0;
    QString kod;
    QString inv_broj;
    QString os_opis;
    QString grupa;
    QString grupa_opis;
    QString konto;
    QString mesto1;       // where the asset stands
    core::Currency stapka;
    core::Currency nabavna0;    // cost
    core::Currency ispravka0;   // depreciation before the year
    core::Currency nabavna1;
    core::Currency ispravka1;   // depreciation of the year
    core::Currency nabavna01;
    core::Currency ispravka01;
    core::Currency knvrednost;
    int nazaliha = 0;
};

// A place of the asset with the pieces there.
struct PlaceQuantity {
    QString mesto;
    QString ime_mesto;
    int kol = 0;
};

struct BookStateOptions {
    ActivityFilter activity;
    bool byGroups = false;       // "По групи"
    bool positive = true;        // "Количина>0"
    bool zero = true;            // "Количина=0"
    bool quantityCounts = false; // "Количина во обзир" (by groups: only assets on hand)
    bool description = false;    // "Description": the name is opis3
};

class AssetReports {
public:
    AssetReports(data::Connection& conn, data::Session session);

    // ---- lists
    // Active and inactive assets whose code plus search key holds every
    // blank-separated word (transliterated), at most 200, by group and name.
    std::vector<SearchHit> search(const QString& text);
    // The movements of the assets with codes from kod1 to kod2, with their
    // running totals; "Сите картици" passes "" and "zzzz".
    // `progress` hears "group code asset code" of each asset as it is read.
    std::vector<CardLine> card(const QString& kod1, const QString& kod2, const ActivityFilter& activity,
                               bool description = false, const Progress& progress = {});
    std::vector<PostingLine> postings(const QString& dok, const QDate& d1, const QDate& d2,
                                      const ActivityFilter& activity, bool description = false);
    std::vector<GroupPosting> postingsByGroup(const QString& dok, const QDate& d1, const QDate& d2,
                                              const ActivityFilter& activity);
    // The pieces of each asset at each place at d2, places in code order;
    // an asset netting to 0 at a place is left out. Without `withQuantities`
    // the rows carry no quantity (the list is counted on paper).
    std::vector<ListRow> inventory(const QDate& d2, const ActivityFilter& activity, bool withQuantities,
                                   bool description = false);
    // The book state at d2 (year start: 1 January of d2's year).
    std::vector<ListRow> bookState(const QDate& d2, const BookStateOptions& options);
    // The places holding pieces of the asset, in place order, none at 0.
    std::vector<PlaceQuantity> distribution(const QString& kod);

    // ---- layouts' tables (amounts as numbers for printing)
    static std::shared_ptr<report::MemorySource> cardTable(const std::vector<CardLine>& lines);
    static std::shared_ptr<report::MemorySource> postingsTable(const std::vector<PostingLine>& lines);
    static std::shared_ptr<report::MemorySource> groupPostingsTable(const std::vector<GroupPosting>& rows);
    static std::shared_ptr<report::MemorySource> listTable(const std::vector<ListRow>& rows);

    // ---- workbooks, saved in the temp folder and opened; the path
    QString bookStateWorkbook(const std::vector<ListRow>& rows);
    QString postingsWorkbook(const std::vector<PostingLine>& lines, const QString& kindName);
    // The template "Urnek_OS.xlsx" of `templatesDir` filled with the active
    // assets; nullopt (nothing written) when the template is not there.
    std::optional<QString> urnekWorkbook(const QString& templatesDir);
    // "<year> <client> <15 characters of the client's name> Urnek_OS.xlsx".
    QString urnekFileName() const;

private:
    bool byName() const;
    QString clientName() const;

    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::hr_assets
