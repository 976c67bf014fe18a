#pragma once
// Documents formed from the current offer or order (the offers tab's
// Qprof1 with its lines Qprof2): an invoice or dispatch note, a supplier
// receipt, an issue in the outgoing kind set on the outgoing tab (a shop
// order's transfer), the transfer of the confirmed quantities. Each is
// created through the ordinary outgoing or incoming chain, so its header and
// line rules apply, and each runs in one unit of the transaction runner: the
// formed header with its number (and invoice number), its lines and the
// order's link (ECD, nfakt, rezerv, rec_p1, fl4, fl5) are stored together or
// not at all. A refusal changes nothing and says why.
//
// Also the list of the undelivered shop orders of the operator's warehouse.

#include "core/currency.h"
#include "data/connection.h"
#include "data/query.h"

#include <QString>

#include <vector>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

class Dm1Offers;
class Dm1Sales;

// The transfer kind from the class letters of the two warehouses ("M" a
// warehouse, "P" a shop): M→M preMM, M→P isMP, P→P prePP and, where
// `shopToWarehouse` allows it, P→M pprm2; empty for any other pair.
QString transferKind(const QString& mag, const QString& mag2, bool shopToWarehouse);

// The note of a formed header: "По " + the order kind's description +
// " број " + the order's printed number + " од " + its date as dd-MM-yyyy.
QString formedNote(const QString& kindDescription, const QString& cbroj, const QDate& data);

class OrderForming {
public:
    OrderForming(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods, Dm1Sales& sales,
                 Dm1Offers& offers, bool& autoizlez);

    // The invoice's kind by the operator's choice (an offer in currency,
    // poen or prinv, always forms an export invoice izvoz).
    enum class Invoice { Dispatch, Cash, Advance };   // isk, is2k, avf

    struct Formed {
        QString refusal;    // the message of a refused request; empty when formed or nothing to do
        QString dok;        // the formed kind, empty when nothing was formed
        qint64 broj = 0;    // its number
        QString link() const { return dok.isEmpty() ? QString() : dok + u'#' + QString::number(broj); }
    };

    // "Испратница купувач Фактура" / "Готовинска фактура" / "Авансна
    // фактура": the order's lines with their ten priced columns into a new
    // issue of its warehouse (as typed into the quantity and the amount with
    // VAT, cut to stock without dialogs where the warehouse refuses issues
    // beyond stock), the invoice or advance invoice number given; the
    // order's nfakt, ECD and rezerv 0.
    Formed formInvoice(Invoice kind);
    // "Приемница од добавувач": an order pord (prd) or poren (uvoz) into a
    // receipt of its warehouse, the lines with item, text and quantity
    // only; nothing for any other kind.
    Formed formReceipt();
    // An issue in the kind set on the outgoing tab, or for a shop order
    // pormp the transfer kind of its two warehouses, with the receiving
    // warehouse mag2 and each line at the receiving warehouse's price
    // (sales/receiving_price.h).
    Formed formIssue();
    // The order's confirmed lines not yet taken (kol0 > 0, conf_p1 1,
    // rec_p1 0) into a transfer between its two warehouses; the lines marked
    // taken and the order ready and confirmed (fl4, fl5). A pair of
    // warehouses without a transfer kind forms nothing, silently.
    Formed formConfirmedTransfer();

    // "Листа на неиспорачани нарачки": the client-year's shop orders pormp
    // of the operator's warehouse group (users.grm2) not yet ready (fl4 0),
    // by number. How many.
    data::Query Qprof_neisp;
    data::DataSource DQprof_neisp{&Qprof_neisp};
    int refreshUndelivered();

private:
    struct OrderLine {
        qint64 iddok2 = 0;
        QString itemno, opis;
        core::Currency kol0, cena0, rabatp, cena01, iznos01, rabatp2, cena02, iznos02;
        int conf_p1 = 0, rec_p1 = 0;
    };
    struct Order {
        QString dok, dokOpis, mag, mag2, cbroj, kmc_id, ecd, orderno;
        QDate data;
        int firma = 0, plan_broj = 0;
        QString rn_vid;
        core::Currency grabat;
        qint64 nfakt = 0;
        std::vector<OrderLine> lines;
    };
    // The current order with its pending changes written first; empty
    // without one.
    std::optional<Order> currentOrder();
    // The common refusals: no warehouse, formed already.
    QString refusal(const Order& o, bool needsSecondWarehouse) const;
    // The outgoing lists on warehouse `mag` and, when it is allowed there,
    // kind `dok` (empty: the selected kind stays); false when the warehouse
    // cannot be selected.
    bool selectOutgoing(const QString& mag, const QString& dok);
    // Inside the unit: a new issue of the selected warehouse and kind (the
    // operator's empty last issue when there is one), its header filled.
    void createIssue(const Order& o, bool withNote, bool withSecondWarehouse);
    enum class Typed { None, QuantityAndAmount, AmountOnly };
    void appendIssueLine(const OrderLine& l, Typed typed);
    void copyColourRows(qint64 fromIddok2);
    // Inside the unit: the order's header given `set` and written.
    void writeOrderLink(const std::function<void(data::Dataset&)>& set);
    // The unit, with the chains put back as stored when it fails.
    Formed run(const std::function<Formed()>& unit);
    void restoreChains();
    QString orderKindDescription(const QString& dok);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    goods::Dm1Goods& m_goods;
    Dm1Sales& m_sales;
    Dm1Offers& m_offers;
    bool& m_autoizlez;
};

} // namespace kovra::sales
