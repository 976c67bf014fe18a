#pragma once
// DM1's read-mostly datasets that report layouts and overview grids of
// several windows print: the retail books of a shop (Qdp_test, Qetm, Qetu),
// cumulative invoices (Qfak2a, Qfak2b, Qfak2c, Qfak2d, Qnfakt5), sales for the workbook
// exports (Qmat_i2, Qmat_i2a, Qmat_i3), the ageing summary (Qmisp3), the
// stock card (Qmkart), the farm buy-off per item (Qotkup_items with
// Qotkup_otkb), the exempt issue invoices (Qizlpo32) and the receipts under
// the moved tax (Qvlpo32). Callers set the
// parameters and open them; the calculated fields are worked out here.

#include "data/memtable.h"
#include "data/query.h"
#include "goods/reports/detailruns.h"

#include <QDate>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::ledger { class Dm1OpenItems; }

namespace kovra::goods {

// VAT contained in a gross amount at `rate` percent: the whole gross amount
// times rate / (100 + rate), rounded half to even to whole units.
qint64 containedVat(core::Currency gross, int rate);

// The retail record book's description of a row (Qetm.dok_opis2).
QString etmDescription(const QString& dok, const QString& opis, const QString& broj, const QString& cbroj,
                       int kasa2);

// The exemption article of an issue invoice (Qizlpo32.clen).
QString exemptionArticle(int fl2, int fl3, int fl6, const QString& poclen);

// Issue kinds whose invoices print in English: export, transport abroad,
// credit and debit notes.
bool isForeignIssueKind(const QString& dok);
// The printed text of an invoice line (Qfak2a.opis2), at most 221
// characters. Foreign kinds: the item's English description, else its name
// in the Latin keyboard layout, then the line text and the lot. Other kinds:
// the item's name and the line text, then "  [lot]" when there is a lot.
QString invoiceLineText(const QString& dok, const QString& opisItem, const QString& descrItem, const QString& opis,
                        const QString& lot);
// The printed unit (Qfak2a.em2): foreign kinds the English unit when set,
// else the unit in the Latin keyboard layout; other kinds none.
QString invoiceLineUnit(const QString& dok, const QString& em, const QString& unt);
// The margin in percent of the warehouse value: difference / value x 100,
// 0 without a warehouse value above 0.
core::Currency marginPercent(core::Currency difference, core::Currency warehouseValue);

class Dm1GoodsReports {
public:
    Dm1GoodsReports(data::Connection& conn, shell::Dm1Shell& shell, ledger::Dm1OpenItems& openitems);
    Dm1GoodsReports(const Dm1GoodsReports&) = delete;
    Dm1GoodsReports& operator=(const Dm1GoodsReports&) = delete;

    // Retail day reports of a shop joined to their bills, per till, fiscal
    // and receipt-book flag and date (kcg, mag, d1, d2).
    data::Query Qdp_test;
    data::DataSource DQdp_test{&Qdp_test};
    // The retail trade record book of a shop (kcg, mag, d1, d2, dalifisk).
    data::Query Qetm;
    data::DataSource DQetm{&Qetm};
    // The record book of trade services of a shop (kcg, mag, d1, d2,
    // dalifisk): promet and izn_ddv of each service line or report.
    data::Query Qetu;
    data::DataSource DQetu{&Qetu};
    // Every line of one partner's issues of one kind carrying one invoice
    // text, with the item's names and units and the document's number, date,
    // warehouse (mag5), discount, advance invoice and business unit; the
    // calculated opis2, em2 and the margin razlikaizn, razlikaproc
    // (kcg, cfirma, faktura, dok).
    data::Query Qfak2a;
    data::DataSource DQfak2a{&Qfak2a};
    // The sums of those documents' headers: the bases, VAT and totals per
    // rate, osn03 (all bases), ddv3 (all VAT), dolguva_f, prenddv, the
    // warehouse value pobaruva_m1, kolku (how many documents) and the
    // calculated margin razlikaizn (kcg, cfirma, faktura, dok).
    data::Query Qfak2b;
    data::DataSource DQfak2b{&Qfak2b};
    // One partner's issue lines carrying one invoice text, of every outgoing
    // kind, summed per item (Qfak2c) or per business unit and item (Qfak2d)
    // (kcg, cfirma, faktura).
    data::Query Qfak2c;
    data::DataSource DQfak2c{&Qfak2c};
    data::Query Qfak2d;
    data::DataSource DQfak2d{&Qfak2d};
    // A partner's documents of one kind and business unit with the given
    // invoice number, none or zero (kcg, cfirma, dok, firdel, nfakt); editable.
    // Without the unit condition (setNfakt5AllUnits) every unit's documents
    // and no firdel parameter.
    data::Query Qnfakt5;
    data::DataSource DQnfakt5{&Qnfakt5};
    // The list's unit condition dropped (the client option fl20) or put back;
    // the list closes when it changes.
    void setNfakt5AllUnits(bool all);
    // Documents of a class (vid) of every partner in a period with their
    // lines (Qmat_i2); the payments entered directly (Qmat_i3) and the
    // issues paid in cash (Qmat_i2a) of that period (kcg, vid, d1, d2).
    data::Query Qmat_i2;
    data::DataSource DQmat_i2{&Qmat_i2};
    data::Query Qmat_i2a;
    data::Query Qmat_i3;
    // The ageing table summed per account side and partner.
    data::MemQuery Qmisp3;
    data::DataSource DQmisp3{&Qmisp3};
    // The stock card of an item in a warehouse (kcg, mag, itemno, d1, d2).
    data::Query Qmkart;
    data::DataSource DQmkart{&Qmkart};
    // Buy-off documents per item and farmer, and their numbers (kcg, d1,
    // d2, ne, da: the cash flags taken).
    data::Query Qotkup_otkb;
    data::Query Qotkup_items;
    data::DataSource DQotkup_items{&Qotkup_items};
    bool poPriemBroj = true;   // list the receipt numbers, else the buy-off note numbers
    // Issue invoices with an exemption flag (kcg, d1, d2, nalog1, nalog2,
    // mag1, mag2, b1, b2, fl2, fl3, fl6).
    data::Query Qizlpo32;
    data::DataSource DQizlpo32{&Qizlpo32};
    // Receipt invoices with the tax moved to the recipient (kcg, d1, d2):
    // kinds prd, povd, uvoz, Usl1 flagged fl2 = 1, one row per kind, partner
    // and invoice whose credit is not 0, in the kinds' order.
    data::Query Qvlpo32;

    // ---- stock movements (goods/reports/dm1_goods_stockmoves.cpp)
    // Per item, what a period's receipts and issues of a warehouse moved in
    // and out of it, with what issues carrying goods into it as their second
    // warehouse moved (kcg, mag, d1, d2; kn_pgr the items'): kol_vl and kol_iz
    // with the values they booked (dolguva, pobaruva), with the item's
    // opis_item, em, cena0..cena5, barkod, vozilo, grp and zbirno; one row
    // per item, in group and code order (setVlezizlezOrder).
    data::Query Qvlezizlez;
    // Group, summary name and code order instead of group and code; the
    // query closes when it changes.
    void setVlezizlezOrder(bool bySummaryName);

    // The product groups of the session's item group with the selection
    // flag `dane` (grp, grupa_opis, dane), ticked on the stock reviews; an
    // analysis takes only the marked groups when any is marked.
    data::MemTable Qmgrupi;
    data::DataSource DQmgrupi{&Qmgrupi};
    // Qmgrupi emptied and filled with the groups, none marked.
    void fillProductGroups();
    // The marked groups; empty when none is marked.
    QStringList markedGroups();

private:
    void setUpRetailBooks();
    void setUpInvoices();
    void setUpSales();
    void setUpStockCard();
    void setUpBuyOff();
    void setUpStockMoves();

    shell::Dm1Shell& m_shell;
    DetailRuns m_otkupDocs{Qotkup_otkb, {QStringLiteral("itemno"), QStringLiteral("firma")}, QStringLiteral("broj")};
    DetailRuns m_otkupNotes{Qotkup_otkb, {QStringLiteral("itemno"), QStringLiteral("firma")}, QStringLiteral("datafak")};
};

} // namespace kovra::goods
