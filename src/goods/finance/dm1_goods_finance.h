#pragma once
// DM1's part for partner accounts kept outside the ledger: the financial
// debit and credit of goods documents, the deferred retail bills and the
// direct entries ("fin" regular, "fi2n" cash, warehouse "mf"), per partner.
// The card and its balance, settling the balance and one card row with a
// direct entry, the receivables and payables overviews (into Misp3), the
// unpaid documents with the payments spent on the oldest first and the
// regular-and-cash totals (into MFtemp), and the sales workbooks. No window:
// page 5 of the material-records window calls these.

#include "core/currency.h"
#include "data/query.h"

#include <QDate>
#include <QList>

#include <functional>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::ledger {
class Dm1Findok;
class Dm1OpenItems;
} // namespace kovra::ledger

namespace kovra::goods {

class Dm1Goods;
class Dm1GoodsReports;

// The class of a document's kind (dok.blwh): regular or cash.
enum class FinanceClass { Regular = 0, Cash = 1 };
// The direct entries' kind of a class: "fin" or "fi2n".
QString directKind(FinanceClass c);

// One row of a partner's card as the open items read it.
struct CardRow {
    QDate data;
    QString opis;
    core::Currency debit;
    core::Currency credit;
};
struct OpenItem {
    QDate data;
    QString opis;
    core::Currency remainder;
};
// The open items of a partner's rows: for receivables every row's debit
// over credit is an item, for payables its credit over debit; then every
// row's opposite amount pays the items off in their order, the oldest
// first whatever the payment's own date. The items left with a remainder.
QList<OpenItem> openItems(const QList<CardRow>& rows, bool receivables);

class Dm1GoodsFinance {
public:
    Dm1GoodsFinance(data::Connection& conn, shell::Dm1Shell& shell, ledger::Dm1Findok& findok,
                    ledger::Dm1OpenItems& openitems, Dm1Goods& goods, Dm1GoodsReports& reports);
    Dm1GoodsFinance(const Dm1GoodsFinance&) = delete;
    Dm1GoodsFinance& operator=(const Dm1GoodsFinance&) = delete;

    // The partner's card: documents of the class and, for the regular
    // class, his deferred retail bills (kcg, firma, blwh).
    data::Query Qfinkart;
    data::DataSource DQfinkart{&Qfinkart};
    // Per partner totals of the same up to a date (kcg, kn_fgr, blwh, data).
    data::Query Qfinpreg;
    data::DataSource DQfinpreg{&Qfinpreg};
    // One partner's rows up to a date per kind and description (kcg, firma, blwh, data).
    data::Query Qfinkart2;
    // Per partner regular and cash totals and all his retail bills (kcg, kn_fgr).
    data::Query Qfinpreg3;

    // ---- the card
    struct CardTotals {
        core::Currency debit;
        core::Currency credit;
        core::Currency balance() const { return debit - credit; }
    };
    // The partner's direct entries of the class's kind (Qfindir) and card
    // (Qfinkart): with `withoutZeros` the rows without amounts are left out.
    // The card's totals.
    CardTotals refresh(int firma, FinanceClass c, bool withoutZeros = true);
    CardTotals cardTotals() const;
    bool withoutZeros() const { return m_withoutZeros; }

    enum class Entry { Written, NothingToPay, Refused };
    // "Состојба:": the card read again, then one entry "Плаќање" dated today
    // that brings the whole balance to zero (a debit for a negative balance,
    // a credit for a positive one); the card is refreshed after it.
    Entry settleBalance(int firma, FinanceClass c);
    // A double click on the card row `row`: an entry "Плаќање на " + its
    // description for the difference of its whole debit and credit.
    Entry payCardRow(int row);

    // ---- overviews at a date
    // "Преглед на побарувања" / "Преглед на обврски": Misp3 emptied, one row
    // per partner with a whole balance above zero (receivables) or below
    // (payables, stored as its negation). The number of rows.
    int balanceOverview(FinanceClass c, const QDate& at, bool receivables);
    // "Неплатени побарувања" / "Неплатени обврски": MFtemp emptied, one row
    // per open item of every partner with a balance (receivables: at least
    // 1, payables: below 0). `progress` gets the partner's number and name.
    int unpaidDocuments(FinanceClass c, const QDate& at, bool receivables,
                        const std::function<void(const QString&)>& progress = {});
    // "Р+Г": MFtemp emptied, one row per partner with his whole regular and
    // cash debit, credit and balance, grouped by his place.
    int regularAndCash();

    // ---- materials
    struct MaterialTotals {
        core::Currency withVat;      // Σ iznos02
        core::Currency withoutVat;   // Σ iznos01
        core::Currency quantity;     // Σ kol0
    };
    // The partner's documents of the class (1 incoming, 2 outgoing) in the
    // period, for one business unit (documents without one count for every
    // unit) into Qmat_vi; the totals of the listed lines.
    MaterialTotals openMaterials(const QString& cfirma, int vid, const QDate& d1, const QDate& d2,
                                 const QString& firdel);
    // The per-unit workbook: one row per business unit of the partner with
    // its quantity and amounts; Qmat_vi is left on the last unit. The path
    // of the saved file.
    QString unitsWorkbook(const QString& cfirma, int vid, const QDate& d1, const QDate& d2);
    // "Реализација во Excel": the issues of the period with their lines and
    // the collections of the period on a second sheet. The path.
    QString salesWorkbook(const QDate& d1, const QDate& d2, bool withoutVat);

private:
    void openCard(int firma, FinanceClass c);
    Entry writeEntry(const QString& opis, core::Currency debit, core::Currency credit);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    ledger::Dm1Findok& m_findok;
    ledger::Dm1OpenItems& m_openitems;
    Dm1Goods& m_goods;
    Dm1GoodsReports& m_reports;
    bool m_withoutZeros = true;
};

} // namespace kovra::goods
