#pragma once
// The fixed-asset register and its movements: the one writer of osn_maticna,
// osn_promet, osn_grupi and osn_mesto. Every window and dataset of the
// register calls it; every write passes the write guard with the fixed-asset
// right (f04) in a transaction of the runner.
//
// An asset (osn_maticna, key knig + client + kod) carries its totals:
// nabavna (cost), ispravka (accumulated depreciation), knvrednost (book
// value), kol_otp and kol_ott (pieces written off and disposed of) and
// nazaliha (pieces on hand), recomputed from its movements (osn_promet) in
// the same transaction as every change of them. The movements are kinds NAB
// (acquisition), AMO (depreciation), REV (revaluation), OTP (write-off),
// OTT (disposal) and ABT (depreciation of the written-off part).
//
// Amounts are whole denars, rates and coefficients percent with four
// decimals (core::Currency); every computed charge and base is worked out
// exactly and rounded once, a half to the even neighbour.

#include "core/currency.h"
#include "core/errors.h"
#include "data/guard.h"
#include "data/session.h"
#include "ledger/journal/posting.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::data {
class Connection;
class ResultSet;
}

namespace kovra::hr_assets {

// A refused operation or bad input; text() is the operator's message.
class AssetError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

struct Asset {
    qint64 id = 0;
    QString kod;
    int nkod = 0;
    QString grupa;
    int aktivno = 1;
    QString inv_broj;
    QString os_opis;
    QString opis1, opis2, opis3, opis4;
    QString zbirno;
    QString nabaven;
    QDate data_nab;
    int kolicina = 1;
    int kol_otp = 0;
    int kol_ott = 0;
    int nazaliha = 0;
    core::Currency nabavna;
    core::Currency ispravka;
    core::Currency knvrednost;
    core::Currency stapka;
    core::Currency rezidualna;
    QString zabeleska;
};

struct Movement {
    qint64 id = 0;
    QString kod;
    QDate data;
    QString dok = QStringLiteral("NAB");
    QString mesto1;
    int kol1 = 0;
    QString mesto2;
    int kol2 = 0;
    core::Currency nabavna;
    core::Currency ispravka;
    core::Currency osnovica;
    core::Currency procent;
    QString nalog;
    QString broj;
    QString opis;
};

// A movement read from its columns in the order idosn_promet, kod, data,
// dok, mesto1, kol1, mesto2, kol2, nabavna, ispravka, osnovica, procent,
// nalog, broj, opis, the first of them at column `first`.
Movement movementFrom(const data::ResultSet& rs, int first = 0);

struct Group {
    QString grupa;
    QString grupa_opis;
    core::Currency stapka;
    QString konto;      // credited with the depreciation
    QString konto_d;    // debited with the depreciation
    QString kontonab;   // cost account
};

// What a bulk run did, for the status bar and the tests.
struct BulkResult {
    int assets = 0;     // assets run
    int skipped = 0;    // assets the skip rules left out
    int rows = 0;       // rows written
};

// The status text of an asset in work: group code, blank, asset code.
using Progress = std::function<void(const QString&)>;

class FixedAssets {
public:
    FixedAssets(data::Connection& conn, data::Session session);

    // ---- input of the windows
    // A typed date ("dd-MM-yyyy"); "Невалиден датум !" otherwise.
    static QDate runDate(const QString& text);
    // A typed rate or coefficient, four decimals; refused when it does not
    // read as a number.
    static core::Currency rate(const QString& text);

    // ---- codes and search keys
    // Transliterated to Latin capitals and trimmed.
    static QString normalisedCode(const QString& kod);
    // The leading digits of the code, at most eight; 0 when it does not
    // begin with a digit.
    static int nkod(const QString& kod);
    static QString zbirno(const Asset& a);

    // ---- the register
    // The asset of `kod` in the session's client.
    std::optional<Asset> asset(const QString& kod);
    std::vector<Movement> movements(const QString& kod);
    // The defaults of a new asset of group `grupa` (its rate). Refused
    // silently (nullopt) unless the window's "Може нов" is ticked.
    std::optional<Asset> newAsset(const QString& grupa, bool mayAddNew);
    // Saves the card (a new one when id is 0): code normalised, nkod and
    // zbirno built; the derived totals are never taken from `a`. Returns the
    // row's id. A code already used in the client is refused.
    qint64 saveAsset(Asset a);
    // The highest nkod of the client, for numbering a new asset.
    int lastNumber();
    // The defaults of a new movement of the asset; "Нема код на основното
    // средство" when the asset has no code.
    Movement newMovement(const QString& kod);
    // Saves a movement (a new one when id is 0) with the default place "000"
    // where a quantity has no place, and recomputes the asset's totals.
    qint64 saveMovement(Movement m);
    void deleteMovement(qint64 id);
    // Deletes the asset with its movements. Needs the whole-document
    // permission: without it "Потребна е дозвола за бришење на цел документ"
    // and nothing is deleted.
    void deleteAsset(const QString& kod, bool wholeDocument);
    // The totals of the asset from its movements (inside a unit of the caller).
    void recomputeTotals(data::Connection& c, const QString& kod);

    // ---- groups and places
    // A group of the session's tenant, new or changed (by its code).
    void saveGroup(Group g);
    // A place of the session's client, new or renamed (by its code).
    void savePlace(const QString& mesto, const QString& ime_mesto);
    // Copies the template tenant's groups the tenant lacks (code, name, rate).
    int copyPredefinedGroups();
    // "Смени стапки за сите средства од групата": the group's rate to every
    // active asset of the group.
    int applyGroupRate(const QString& grupa);
    // "Спроведи стапки на амортизција од групата за средства кои немаат
    // стапка": every active asset without a rate takes its group's.
    int fillMissingRates(const Progress& progress = {});

    // ---- repair tools (active assets of every group)
    // Every movement saved again: place defaults and totals.
    int resaveMovements(const Progress& progress = {});
    // Write-offs and disposals with a positive cost become acquisitions.
    int writeOffsToAcquisitions();
    // Acquisitions without a place take "000", without a quantity 1.
    int acquisitionPlaces();

    // ---- depreciation
    enum class Method { Daily, Monthly };
    // The client's method (clients.ammd).
    Method clientMethod();
    // One asset to date `d`, the AMO rows of that date replaced; rows written.
    int depreciate(const QString& kod, const QDate& d, const QString& nalog, Method method);
    // Every active asset of every group, each in its own transaction.
    BulkResult depreciateAll(const QDate& d, const QString& nalog, const Progress& progress = {});
    // Removes the AMO rows of date `d` of every active asset.
    int removeDepreciation(const QDate& d, const Progress& progress = {});

    // ---- write-off and disposal (the current movement: `movementId`)
    // "Амортизација+Отпис/Оттуѓување": ABT rows and the departing cost and
    // depreciation; `nalog` is the depreciation tab's voucher box.
    void writeOffDaily(qint64 movementId, const QString& nalog);
    // "Амортизација+": the daily run to the write-off's date scaled to the
    // departing part.
    void writeOffDepreciation(qint64 movementId, const QString& nalog);
    // "Рекалкулирај Амортизација+Отпис/Оттуѓување": the monthly
    // recalculation of the movement itself.
    void writeOffMonthly(qint64 movementId);

    // ---- revaluation
    int revalue(const QString& kod, const QDate& d, const QString& nalog);
    BulkResult revalueAll(const QDate& d, const QString& nalog, const Progress& progress = {});
    int removeRevaluation(const QDate& d, const Progress& progress = {});

    // ---- posting the depreciation of a date and voucher ("Контирај")
    ledger::Preview postingPreview(const QDate& d, const QString& nalog,
                                   const QString& opis = QStringLiteral("Амортизација"));
    // The preview's voucher box: every line takes `nalog`.
    static void setPreviewVoucher(ledger::Preview& preview, const QString& nalog);
    // "Спроведи": the preview into voucher `nalog` (the preview's voucher
    // box, which every line takes), created with date `d` when absent; the
    // lines of an earlier transfer of the same depreciation are replaced,
    // other lines of the voucher stay. Throws ledger::PostingError.
    ledger::PostingResult transfer(ledger::Preview preview, const QString& nalog, const QDate& d);

    data::WriteRule writeRule() const;
    const data::Session& session() const { return m_session; }

private:
    struct Listed {
        QString grupa;
        QString kod;
    };
    // The active assets, group by group, in the group list's order.
    std::vector<Listed> activeAssets();
    struct LockedAsset {
        Asset asset;
        std::vector<Movement> moves;   // in order (data, dok)
    };
    // Takes the asset row for the unit and reads its movements in the same
    // statement; nullopt when the asset is gone.
    std::optional<LockedAsset> lockAssetWithMovements(data::Connection& c, const QString& kod);
    // Movements of the asset in order (data, dok), read inside the unit.
    std::vector<Movement> readMovements(data::Connection& c, const QString& kod);
    std::optional<Asset> readAsset(data::Connection& c, const QString& kod, bool forUpdate);
    // Takes the asset row for the unit; nullopt when it is gone.
    std::optional<Asset> lockAsset(data::Connection& c, const QString& kod);
    // The write guard (with voucher `nalog`), then the asset of movement
    // `movementId` taken for the unit; nullopt when either is gone.
    std::optional<Asset> lockAssetOfMovement(data::Connection& c, qint64 movementId, const QString& nalog);
    void guard(data::Connection& c, const QString& nalog = {}) const;
    qint64 insertMovement(data::Connection& c, const Movement& m);
    // Several rows in one statement; with `keepIds` a row whose id is set
    // rewrites that row.
    void insertMovements(data::Connection& c, const std::vector<Movement>& rows, bool keepIds = false);
    // The rows of kind `dok` and date `d` among the asset's `moves` replaced
    // by `rows`.
    void replaceKindOfDate(data::Connection& c, const std::vector<Movement>& moves, const QString& dok,
                           const QDate& d, std::vector<Movement> rows);
    // The AMO rows of date `d` of the locked asset replaced; rows written.
    int rewriteDepreciation(data::Connection& c, const LockedAsset& l, const QDate& d, const QString& nalog,
                            Method method);
    void updateMovement(data::Connection& c, const Movement& m);
    int deleteKindOfDate(data::Connection& c, const QString& kod, const QString& dok, const QDate& d);
    int removeKindOfDate(const QString& dok, const QDate& d, const char* activity, const Progress& progress);
    std::vector<Movement> depreciationRows(const Asset& a, const std::vector<Movement>& moves, const QDate& d,
                                           const QString& nalog, Method method) const;
    std::vector<core::Currency> coefficients(data::Connection& c);
    // Each active asset's movements through `change`: the changed ones
    // saved (place defaults), the totals recomputed, one asset a unit.
    int repairAll(const std::function<bool(Movement&, const Asset&)>& change, const Progress& progress);

    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::hr_assets
