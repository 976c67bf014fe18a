#pragma once
// The corrections of a shop's booked prices, values and stock, formed from
// the shop's own movements as ordinary goods documents: price corrections
// (krcen) for sales at prices other than the booked ones, per day or for a
// period, and for the discounts of its dispatch notes; a financial
// correction (fink) bringing each item's booked value to its quantity at the
// shop's price-group price; and dispatch notes to retail (isMP) from a
// source warehouse filling the shop's negative stock or replacing what it
// sold. The incoming documents are written through goods::Documents by the
// incoming line rules (goods/prices/documentpass.h); the dispatch notes are
// made on the outgoing tab's chain ("Нов", the line rules, "ПЛТ"). Each
// document, with the removal of the earlier correction it replaces, is one
// unit of the transaction runner: a refusal or a database error leaves none
// of it.

#include "core/currency.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::data { class Connection; }
namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
} // namespace kovra::goods
namespace kovra::sales { class Dm1Sales; }

namespace kovra::retail {

class Dm1Retail;

// What the operator chose on the page "Прегледи".
struct CorrectionChoice {
    QString shop;            // the shop's code (Qprodav.mag)
    QString cgrupa;          // its price group (Qprodav.cgrupa)
    QDate d1, d2;            // the period boxes
    QString source;          // the source warehouse as typed (Edit31)
    bool replace = false;    // "замени ги старите корекции"
    bool withoutStock = false;   // "Земи количина иако нема на залиха"
};

// How a run ended: the message for the operator (empty when none is due)
// and the keys (dokbroj1) of the documents formed, in order.
struct CorrectionOutcome {
    QString message;
    QStringList formed;
};

// The references that identify a price correction: "D.P." + the day, and
// "d.p." + both dates of the period.
QString dayReference(const QDate& day);
QString periodReference(const QDate& d1, const QDate& d2);
// The text of a financial-correction line: quantity " x " price " = "
// expected "  - " booked " = " difference, as plain decimals.
QString balancingText(core::Currency quantity, core::Currency price, core::Currency expected, core::Currency booked,
                      core::Currency difference);
// The source warehouse typed in the box as its code: the search-key form,
// so Cyrillic and Latin letters of either case name the same warehouse.
QString sourceWarehouse(const QString& typed);

class RetailCorrections {
public:
    RetailCorrections(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods,
                      goods::Dm1GoodsReports& reports, sales::Dm1Sales& sales, Dm1Retail& retail);

    // The day and item being worked on, for the status bar.
    std::function<void(const QString&)> progress;

    // "Спроведи Корекција на цена ... ПОЕДИНЕЧНО по дата" (perDay) or
    // "... ВКУПНО за период": a price correction per day, or one dated D2
    // for the period with the sold prices to 0.01. An earlier correction of
    // the same date and reference stays, unless it is unposted and
    // `replace` is ticked: then it is removed and formed again, together.
    CorrectionOutcome priceCorrections(const CorrectionChoice& c, bool perDay);
    // "Нивелација за испратници со рабат": one price correction dated D2
    // for the discounted lines of the shop's dispatch notes; never again
    // for the same D2 and reference.
    CorrectionOutcome levelDispatchNotes(const CorrectionChoice& c);
    // "Финансиско порамнување до Дата2": one financial correction dated D2.
    CorrectionOutcome financialBalancing(const CorrectionChoice& c);
    // "Дополни минусни количини од Магацин до Дата 2": one dispatch note to
    // retail from the source warehouse for the shop's negative stock.
    CorrectionOutcome fillNegativeStock(const CorrectionChoice& c);
    // "Дополни со продадени производи D1-D2": one dispatch note to retail
    // from the source warehouse for what the shop sold.
    CorrectionOutcome fillSold(const CorrectionChoice& c);

    static inline const QString kNoPriceKind =
        QStringLiteral("Не постои документ Корекција на цена, треба да се дефинира!");
    static inline const QString kNothing = QStringLiteral("Нема ништо за пренос");
    static inline const QString kNoWarehouse = QStringLiteral("Нема магацин ");
    static inline const QString kNoFinanceKind =
        QStringLiteral("Нема дефинирано документ Финансиска корекција за продавница ");
    static inline const QString kNoIssueKind = QStringLiteral("Нема дефинирано документ Испратница МП за магацин ");
    static inline const QString kIssueNotEmpty = QStringLiteral("Има проблем во формирањето на Испратницата");

private:
    struct Movement;
    // Per item of the shop over d1..d2, the sums of Qvlezizlez.
    std::vector<Movement> movements(const QString& shop, const QDate& d1, const QDate& d2);
    // The stock of an item in the source warehouse from 1 January to d2 (Qmkart).
    core::Currency sourceStock(const QString& source, const QString& itemno, const QDate& d2);
    // The goods part's working table Mvlezizlez: emptied at the start of a
    // run, a row per item found (itemno, ksaldo, cena, saldo, opis_item).
    void emptyWorkTable();
    void addWorkRow(const QString& itemno, core::Currency ksaldo, core::Currency cena, core::Currency saldo,
                    const QString& opis_item = {});
    // One price correction of a date and reference; false when a refused
    // removal of the earlier one ends the run (`out` has the reason).
    bool priceCorrection(const CorrectionChoice& c, const QDate& from, const QDate& to, const QDate& dated,
                         const QString& reference, bool toCents, CorrectionOutcome& out);
    // The dispatch note of the working table's rows: on the outgoing chain
    // of the source warehouse, mag2 the shop, each line as typed (kol0 =
    // ksaldo and iznos02 = saldo when `byAmount`, else kol0 alone), then
    // its receipt-sheet number.
    CorrectionOutcome formIssue(const CorrectionChoice& c, const QString& source, bool byAmount);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    goods::Dm1Goods& m_goods;
    goods::Dm1GoodsReports& m_reports;
    sales::Dm1Sales& m_sales;
    Dm1Retail& m_retail;
};

} // namespace kovra::retail
