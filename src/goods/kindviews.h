#pragma once
// What a goods tab shows for its current document: from the kind, its
// allowed-kind flags, the warehouse, the header, the client and the
// operator, the line grid's columns and titles, the controls shown or
// enabled, captions, and the sub-tabs shown and made current. The rules
// change no data; each tab applies its view to the controls it has.

#include <QString>
#include <QWidget>

#include <map>

namespace kovra::goods {

// "Occurs within": a kind code counts when it is a part of the list text
// ("is" occurs within "isk#povK").
bool occursWithin(const QString& kind, const char* list);

struct KindView {
    std::map<int, bool> columns;          // line grid column index → shown
    std::map<int, QString> titles;        // line grid column titles
    std::map<int, int> widthFrom;         // column → the column whose width it takes
    std::map<QString, bool> visible;      // control objectName → shown
    std::map<QString, bool> enabled;
    std::map<QString, QString> captions;
    std::map<int, bool> pages;            // sub-tab index → shown
    int currentPage = -1;                 // sub-tab made current, -1 none
};

// What the rules read.
struct KindViewInputs {
    QString dok;                          // the kind list's current kind
    std::map<QString, int> flags;         // its allowed-kind flags f1..f7, f10, f_lon, f_firma
    QString warehouseVid;                 // "P" a shop
    int f_lot = 0;
    int poz = 0;
    int faktura_vid2 = 0;
    int imarabat = 0;                     // header: line discounts
    int imaopis = 0;                      // header: line texts
    QString headerDok;                    // header's own kind
    int rezerv = 0;                       // client: reservations
    int faktura_vid = 0;
    bool f_mag1 = false;                  // operator: no prices
    bool f10 = false;                     // operator: warehouse prices
    QString vidfisk;                      // workstation's fiscal device kind
    bool partnerHasUnits = false;         // the outgoing partner has business units

    int flag(const char* name) const;
};

// The sub-tabs of the outgoing tab (PageControl1) in the order the tab builds
// them; the outgoing view and the tab name them by these.
namespace outgoingpage {
constexpr int Summary = 0, Production = 1, TakeOver = 2, Costs = 3, Booking = 4, Serials = 5, Invoice = 6,
              Documents = 7, Export = 8, Forwarding = 9, Position = 10, Lot = 11, Orders = 12, Minimum = 13,
              Links = 14, Declarations = 15, ColourSize = 16, Reservations = 17, Purchases = 18, Data = 19,
              Tender = 20, Cumulative = 21;
} // namespace outgoingpage

// The incoming tab (DBGrid6, PageControl2).
KindView incomingView(const KindViewInputs& in);
// The outgoing tab (DBGrid10, PageControl1).
KindView outgoingView(const KindViewInputs& in);
// Retail bills (DBGrid30): the line text column with the header's imaopis.
KindView retailBillView(int imaopis);
// Orders and offers (DBGrid64, PageControl6); the two "Сокри кол" boxes;
// `servicePage`: the index of the sub-tab "Сервис" on the tab.
KindView ordersView(const QString& dok, bool hideKol1, bool hideKol2, int servicePage);
// Direct financial entries (DBGrid47) of a kind of class `vid`.
KindView financialEntryView(int vid);

enum class KindViewTab { Incoming, Outgoing, RetailBills, Orders, FinancialEntries };

// Applies `view` to the controls of `window` by name; the line grid and
// the sub-tab control are named. Controls that do not exist are passed over.
void applyKindView(QWidget* window, const QString& grid, const QString& pages, const KindView& view);

} // namespace kovra::goods
