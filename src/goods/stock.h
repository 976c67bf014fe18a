#pragma once
// Stock of an item in a warehouse, worked out from the documents, and the
// stock cache (`zaliha`, `zaliha_cs`) with its queue of (warehouse, item)
// pairs waiting to be rebuilt. Writers of document lines queue the pairs they
// touch and rebuild at the end of their batch; readers of stock read the
// cache.

#include "core/currency.h"
#include "core/errors.h"
#include "core/signal.h"
#include "data/connection.h"
#include "data/memtable.h"
#include "data/session.h"

#include <QDate>
#include <QHash>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::goods {

// The date of an item that never moved.
QDate zeroDate();

struct StockFigure {
    core::Currency kolicina;
    core::Currency iznos;
    QDate data;   // latest movement, zeroDate() when none
};

struct StockPair {
    QString mag;
    QString itemno;
    // How the answers below are keyed: "MAG#ITEM" in capitals.
    QString key() const;
};

// The stock rule: over the year's receipts and issues whose warehouse is
// `mag`, what their lines moved in and out of it; plus, over issues whose
// second warehouse is `mag`, what they moved into that one. For many pairs
// of one client-year in one statement; a pair that never moved is not in
// the answer.
QHash<QString, StockFigure> stockOfPairs(data::Connection& conn, const QString& kcg, const QList<StockPair>& pairs);
StockFigure stockOf(data::Connection& conn, const QString& kcg, const QString& mag, const QString& itemno);

// Quantity reserved by the year's documents of the warehouse (a reserving
// header or kind) whose due date is `today` or later; pairs with nothing
// reserved are not in the answer.
QHash<QString, core::Currency> reservedOfPairs(data::Connection& conn, const QString& kcg, const QList<StockPair>& pairs,
                                               const QDate& today);

// The item's stock per storage position pair (poz1, poz2) of the warehouse
// in the client-year: the lines of receipts and issues that name a
// position, with the transfers received into it at their positions; a pair
// whose balance lies within 0.001 of zero is left out. By poz1, poz2.
struct PositionStock {
    QString poz1;
    QString poz2;
    core::Currency kol;
};
std::vector<PositionStock> positionStock(data::Connection& conn, const QString& kcg, const QString& mag,
                                         const QString& itemno);
// A position table (itemno, poz1, poz2, kol: DM1's Mitpoz12) defined, and
// refilled with the item's positions as above.
void definePositionTable(data::MemTable& table);
void fillPositionTable(data::MemTable& table, const std::vector<PositionStock>& positions);

// A warehouse whose cache could not be rebuilt, named in the message.
class WarehouseRebuildError : public core::KovraError {
public:
    WarehouseRebuildError(const QString& mag, const QString& reason);
    QString mag() const { return m_mag; }

private:
    QString m_mag;
};

// The queue and the rebuild. Each queued pair keeps the client-year it was
// queued under and is rebuilt for that one, whatever the session is by then.
class StockCache {
public:
    explicit StockCache(data::Connection& conn);
    StockCache(const StockCache&) = delete;
    StockCache& operator=(const StockCache&) = delete;

    // The queue: one row per client-year, warehouse and item.
    data::MemTable Mnesred;

    // Queues a pair of `session`'s client-year; nothing for an empty
    // warehouse or item, or a warehouse without quick stock (`dali` not 1).
    // The item is kept as its search key.
    void dodaj_nesred(const data::Session& session, const QString& mag, const QString& itemno, int dali);
    // Rebuilds the cache rows of every queued pair, a pair's rows always in
    // one transaction (a few hundred pairs of a client-year share one), and
    // empties the queue. Each transaction passes the write guard for
    // `writer` with the goods documents' rights (f02, or r02 with r10, who
    // write issues): the cache follows the stored documents whatever the
    // year's lock, rebuilding it changes no book. A failure or refusal
    // leaves the queue as it was (pairs done already are simply done again
    // next time). `status` gets the progress text and, at the end, an
    // empty one.
    void sredi_nesred(const data::Session& writer, const QDate& today,
                      const std::function<void(const QString&)>& status = {});

    // Rebuilds the cache of warehouse `mag` of `writer`'s client-year whole,
    // in one transaction under the same write guard as sredi_nesred: the
    // stock and reservation rules above over the whole warehouse (services
    // left out), a row inserted only for an item whose quantity or value is
    // not 0 (with every key), a row written only when it changed; a row
    // whose item has no stock any more reads 0, 0, keeps its date and its
    // reservation. A failure leaves the warehouse as it was and throws
    // WarehouseRebuildError naming it.
    void rebuildWarehouse(const data::Session& writer, const QString& mag, const QDate& today);
    // Every cache row of warehouse `mag` of `writer`'s client-year deleted
    // (zaliha), or every colour/size row (zaliha_cs); same guard.
    void deleteWarehouse(const data::Session& writer, const QString& mag);
    void deleteWarehouseColourSizes(const data::Session& writer, const QString& mag);

    // Announced after the pairs are rebuilt, while the queue still holds
    // them (what the web shop is sent).
    core::Signal<const data::MemTable&> queueRebuilt;

    data::Connection& connection() const { return m_conn; }

private:
    struct Pair;
    // Pairs of one client-year, rebuilt in one transaction.
    void rebuildPairs(data::Connection& c, const std::vector<Pair>& pairs, size_t from, size_t to, const QDate& today);
    void rebuildColourSizes(data::Connection& c, const Pair& p);
    // The client's `colorsize`, read once for the lines dodaj_nesred
    // queues: kept for one client while this program writes nothing of
    // `clients`.
    bool colourSizes(const data::Session& s);
    struct KeptColourSizes {
        int knig = 0, client = 0;
        quint64 stamp = 0;
        bool on = false;
    };
    std::optional<KeptColourSizes> m_colourSizes;

    data::Connection& m_conn;
};

} // namespace kovra::goods
