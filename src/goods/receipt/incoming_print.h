#pragma once
// The printed forms of the current receipt (layouts in reports/goods/):
// the receipt itself (A4 or A5), the price correction, the stock count per
// item group, the order form with the client's logo and stamp, and the
// lines with their colour and size quantities under their size titles.

#include "report/prepared.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kovra::data { class Connection; }
namespace kovra::report { class MemorySource; }

namespace kovra::goods {

class Dm1Goods;

// What the forms print of the client (the clients row).
struct PrintingClient {
    QString name;           // cl_ime
    QString upravitel;      // the authorised person
    QString logo;           // the logo's file
    QString logo3;          // the stamp's file
    bool rediabc = false;   // the stock count orders by the search text within a group
};

// The size titles of a document's items that have a size group, one row
// per item in line order: `itemno` and `isize1`..`isize16`, the size codes
// of the group (`sizes2`) by position. Shared by the receipt's and the
// issue's colour and size prints.
std::shared_ptr<report::MemorySource> sizeTitles(data::Connection& conn, const QString& dokbroj1);
// The document's colour rows (`sizeskol`): `iddok2`, `icolor`, `k1`..`k16`.
std::shared_ptr<report::MemorySource> colourRows(data::Connection& conn, const QString& dokbroj1);

class ReceiptPrints {
public:
    using ObjectTranslator = std::function<QString(const QString& objectName, const QString& text)>;
    using Translators = std::function<ObjectTranslator(const QString& reportName)>;

    // The receipt is the goods part's current one (Qvlez1, Qvlez2).
    ReceiptPrints(Dm1Goods& goods, PrintingClient client, Translators translators = {});

    // The layouts "Печати документ" shows for kind `dok`, in order: the
    // price correction, the stock count, or the receipt (A5 when `a5`)
    // followed, for the order kinds with a partner, by the order form.
    static QStringList layouts(const QString& dok, bool a5, bool withPartner);
    // One of them filled; `stamp`: the order form prints the stamp ("печат
    // и потпис" ticked).
    report::PreparedReport print(const QString& name, bool stamp = false);
    // "п2": the lines with their colour rows under the sizes of their
    // item's size group.
    report::PreparedReport colourSizes();

private:
    Dm1Goods& m_goods;
    PrintingClient m_client;
    Translators m_translators;
};

} // namespace kovra::goods
