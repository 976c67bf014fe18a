#pragma once
// The bills-of-materials service: every write of bill heads (sostav1) and
// lines (sostav2) of the session's product group goes through it, each in
// one transaction of the runner that first passes the write guard with the
// materials right (f02). A bill may be changed only on the live server and
// while the window's "Може промени" is ticked; a refused change writes
// nothing and says nothing. Besides single changes: copying a bill,
// flattening every bill by one level, the unit price of one or all bills
// from warehouse prices, the where-used list, and the two workbooks.

#include "core/currency.h"
#include "core/errors.h"
#include "data/connection.h"
#include "data/session.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kovra::production {

using core::Currency;

struct BomSwitches {
    bool mozePromeni = false;     // "Може промени" of the bill-of-materials window
    bool wholeDocument = false;   // the main form's whole-document permission
};

struct BomHead {
    qint64 id = 0;
    QString itemno1;
    QString verz;
    Currency kol1 = Currency::fromUnits(1);
    Currency cena;
    QString opis_item, em;
};

struct BomLine {
    qint64 id = 0;
    QString itemno2;
    Currency kol2 = Currency::fromUnits(1);
    Currency rezerva;
    bool cel = false;
    QString mag = QStringLiteral("M1");
    QString opis_item, em;
};

// A bill that contains a component (the where-used list).
struct BomUse {
    QString itemno1, verz, opis_item;
    Currency kol2;
    QString em, mag;
};

// A refused or impossible bill operation: the status-bar or message text
// (empty: refused without a word).
class BomRefused : public core::KovraError {
public:
    explicit BomRefused(const QString& message);
};

// Progress of a run over every bill: the product being done, how many done
// of how many.
using BomProgress = std::function<void(const QString& itemno1, int done, int total)>;

class Boms {
public:
    Boms(data::Connection& conn, const data::Session& session, const BomSwitches& switches);

    // Heads of the product group by code and version; lines of one head by row.
    QList<BomHead> heads();
    QList<BomLine> lines(qint64 headId);
    std::optional<BomHead> head(qint64 headId);
    std::optional<BomHead> findHead(const QString& itemno1, const QString& verz = {});

    // A head for a product (its code normalised; an unknown item is refused
    // with "Таков артикал не постои " + code). Returns its id.
    qint64 addHead(const QString& itemno1, const QString& verz = {}, Currency kol1 = Currency::fromUnits(1));
    void updateHead(const BomHead& head);
    // Deletes the head's lines first, then the head.
    void removeHead(qint64 headId);
    // A line of the head: an unknown component is refused as above. Id 0 adds.
    qint64 saveLine(qint64 headId, const BomLine& line);
    void removeLine(qint64 lineId);

    // Copies the lines of the bill of `itemno1` version `verz` into the head;
    // "Составницата не е празна !" when the head already has lines.
    int copyInto(qint64 headId, const QString& itemno1, const QString& verz);

    // Replaces, in every bill, each component that has a bill of its own by
    // that bill's components (the first head of that code in code and
    // version order, whatever its version), one level per run; the lines of
    // a component are grouped first (one warehouse, whole-units flag and
    // reserve for the summed quantity). One transaction per bill. Refused
    // on a locked year or a view-only session ("Годината е заклучена !") and
    // without the whole-document permission. A bill whose own batch or one
    // of whose sub-bills' batch is 0 is left as it is; its product comes
    // back in `skipped`.
    void flattenAll(const BomProgress& progress = {}, QStringList* skipped = nullptr);

    // The unit price of the bill from warehouse prices (the average
    // purchase price where the warehouse price is 0): sum of norm × price
    // over the lines, divided by the batch, written to the head. A batch of
    // 0 is refused naming the product.
    Currency unitPrice(qint64 headId, const QDate& day = QDate::currentDate());
    // The same for every head; products with a batch of 0 are left and
    // come back in `skipped`.
    void unitPriceAll(const BomProgress& progress = {}, QStringList* skipped = nullptr,
                      const QDate& day = QDate::currentDate());

    // The bills that contain the item `itemno`.
    QList<BomUse> whereUsed(const QString& itemno);

    // The workbook of one bill and of every bill; return the saved file.
    QString exportOne(qint64 headId, bool open = true);
    QString exportAll(bool open = true);

    static QString zeroBatchMessage(const QString& itemno1);

private:
    struct Grouped {
        QString itemno2, mag;
        bool cel = false;
        Currency rezerva, kol2;
    };
    void guard(data::Connection& c);
    // The product key and version of a head of the group, its row locked.
    std::optional<std::pair<QString, QString>> lockHead(data::Connection& c, qint64 headId);
    QList<Grouped> grouped(data::Connection& c, const QString& citemno1, const QString& verz, bool lock);
    void insertLine(data::Connection& c, const QString& citemno1, const QString& verz, const Grouped& g);
    Currency warehousePrice(const QString& mag, const QString& itemno, const QDate& day, bool fallBack);
    // Prices the bill and writes its unit price; `prices` keeps the
    // warehouse prices met (by warehouse and component) for the next bills.
    Currency priceBill(const BomHead& h, const QDate& day, QHash<QString, Currency>* prices);
    BomHead readHead(data::ResultSet& rs);
    QString itemCode(data::Connection& c, const QString& typed);

    data::Connection& m_conn;
    const data::Session& m_session;
    const BomSwitches& m_switches;
};

} // namespace kovra::production
