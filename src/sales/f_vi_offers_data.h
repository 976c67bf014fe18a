#pragma once
// The data work of the offers tab "Порачки-понуди " beyond the chain of
// Dm1Offers: the document search "барај проф.", the previous prices and the
// buyer's orders of the sub-tabs, the totals check on leaving the lines
// grid, moving a document to another number, the copy and paste of a
// document's lines, and the take-over of a web-shop order into an order.

#include "core/currency.h"
#include "data/connection.h"
#include "data/query.h"
#include "sales/webshop.h"

#include <QDate>
#include <QString>

#include <vector>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

class Dm1Offers;
class Dm1Sales;

struct WebTakeOver {
    bool created = false;          // false: the order was taken over before (nothing added)
    qint64 broj = 0;               // the order's number
    QString dokbroj1;
    int firma = 0;
    bool partnerCreated = false;
};

class OffersTabData {
public:
    OffersTabData(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods, Dm1Offers& offers,
                  Dm1Sales& sales);

    data::Query Qnajprof;   // "барај проф.": documents of the kind matching a text
    data::DataSource DQnajprof{&Qnajprof};
    data::Query Qpon1;      // "Претходни": prices of the kind's lines to the partner
    data::DataSource DQpon1{&Qpon1};
    data::Query Qporf;      // "Порачки купувач": the partner's buyer's orders (pork)
    data::DataSource DQporf{&Qporf};
    data::Query Qtestprof;  // the header's vkup3 and its lines' sum of iznos2
    data::Query Qnajservis; // service jobs of the workstation's shop matching a text
    data::DataSource DQnajservis{&Qnajservis};

    // The client-year's documents of the current kind whose number, work
    // order, reference and partner's search text contain `text` (its search
    // key); a service job's only in the workstation's shop. How many.
    int searchOffers(const QString& text);
    // The client-year's documents of the current kind in the workstation's
    // shop whose reference mzr # device datafak contain `text`'s search
    // key. How many.
    int searchServices(const QString& text);
    void refreshPreviousPrices();
    void refreshBuyerOrders(int firma);

    // The header's total against its lines' sum: the lines, totals and header
    // written again up to four times while they differ by more than 1; the
    // message when they still differ by more than 2, else empty.
    QString checkTotals();

    // "Трансфер во број".
    enum class Renumber { Done, BadParameters, Exists };
    Renumber renumber(const QString& typed, bool mozeNov);

    // "Copy документ": the key on the live server, the lines themselves on
    // the backup server. "Paste документ": the copied lines appended to the
    // current document with cena0 0, in one transaction, then the copy is
    // dropped. How many lines were added.
    QString kopidokbroj1;
    void copyDocument();
    int pasteDocument();

    // A web-shop order taken over into a new order of the current kind: the
    // partner of the buyer's name (created when missing), the header and its
    // lines priced from the quantity and the price with VAT, with the
    // header's totals, in one transaction. An order whose id a document of
    // the kind already carries is not taken again.
    WebTakeOver takeOverWebOrder(const WebOrder& order, const std::vector<WebOrderItem>& items);

    // ---- Service jobs (sales/f_vi_offers_data_service.cpp)
    // "Завршена услуга": an open job (fl4 0) finished now: dfak, fl4 and
    // fl5 1, the header written; a finished one keeps its date. Whether
    // the job was finished now.
    bool finishServiceJob();
    // "Завршен" double-clicked: the finished date cleared and written.
    bool clearServiceFinished();
    // ---- end of Service jobs

private:
    int partnerFor(const WebOrder& order, bool& created);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    goods::Dm1Goods& m_goods;
    Dm1Offers& m_offers;
    Dm1Sales& m_sales;
};

} // namespace kovra::sales
