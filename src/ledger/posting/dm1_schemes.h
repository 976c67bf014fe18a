#pragma once
// The main data module's part for the posting schemes: the posting kinds,
// their scheme and description rows with the rules every writer gets, the
// warehouses and kinds the scheme editor binds, the posting preview and the
// scheme letters with the amounts of the current test document.

#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/query.h"
#include "ledger/journal/posting.h"
#include "ledger/posting/schemerun.h"

#include <functional>

namespace kovra::shell { class Dm1Shell; }

namespace kovra::ledger {

// The warehouses and the kinds allowed in each, as the goods part keeps them
// with their rules: the scheme editor works on the same datasets.
struct WarehouseLists {
    data::Query& Qmag;
    data::Query& Qmag_dok;
    // Reopens the allowed kinds (and the class list) on a kind class.
    std::function<void(int vid)> postavigrupa;
};

class Dm1Schemes {
public:
    // The letters live in the shell's DM1.Msema0, which every part reads.
    // Kinds and document lists follow the shell's activations, and so do the
    // scope and the live-server switch.
    Dm1Schemes(shell::Dm1Shell& shell, WarehouseLists warehouses);
    virtual ~Dm1Schemes() = default;
    Dm1Schemes(const Dm1Schemes&) = delete;
    Dm1Schemes& operator=(const Dm1Schemes&) = delete;

    // A kind is deleted with its scheme and description rows in one
    // transaction: a failed delete leaves all of them as they were.
    class KindQuery : public data::Query {
    protected:
        void writeDelete(int storeIndex) override;
    };
    KindQuery Qak0;            // posting kinds of the tenant
    data::DataSource DQak0{&Qak0};
    data::Query Qak2;          // scheme rows of the current kind
    data::DataSource DQak2{&Qak2};
    data::Query Qak3;          // description rows of the current kind
    data::DataSource DQak3{&Qak3};
    data::Query& Qmag;         // warehouses of the client
    data::DataSource DQmag{&Qmag};
    data::Query& Qmag_dok;     // kinds of one class allowed in the current warehouse
    data::DataSource DQmag_dok{&Qmag_dok};
    data::Query QList;         // documents of the current warehouse and kind
    data::DataSource DQList{&QList};
    data::MemTable Mknizi;     // the posting preview, as the grids show it
    data::DataSource DMknizi{&Mknizi};
    data::MemTable& Msema0;    // the letters with the current document's amounts
    data::DataSource DMsema0{&Msema0};

    // The session's scope and the live-server switch, as of the last
    // activation (followSession) or as a caller sets them.
    PostingScope scope;
    bool liveServer = true;
    // The scope's session, with its rights: the schemes' writes and their
    // write rule (SchemeStore::writeRule) go by it.
    data::Session writeSession() const;


    // Binds the scheme datasets to `conn` and opens the kinds, the
    // warehouses (when closed) and the letters for the scope.
    void setUpSchemes(data::Connection& conn);
    data::Connection& connection() const { return *m_conn; }

    // Kinds of class `vid` in the current warehouse; documents of the kind.
    void openKinds(int vid);
    void openDocuments();

    // The letters of sema0 (receipts and issues) without amounts.
    const VariableTable& letters() const { return m_letters; }
    // Refills Msema0 with the amounts of `doc` (nothing: all zero).
    void showVariables(const SourceDocument* doc);
    // Shows `preview` in Mknizi, with account and partner names.
    void showPreview(const Preview& preview);

    // ---- accounts of the exchange-rate differences (dm1_schemes_exchange.cpp)
    data::Query Qkr_ak2;       // the rows of kind "KR": mag2 "N" negative, "P" positive
    data::DataSource DQkr_ak2{&Qkr_ak2};
    // Opens (refreshes) Qkr_ak2 for the scope's tenant on `conn` and adds the
    // rows "N" (4710, red 1) and "P" (7710, red 2) when they are missing.
    void openExchangeAccounts(data::Connection& conn);
    // The account of row `mag2` ("N" or "P"); empty when there is none.
    QString exchangeAccount(const QString& mag2) const;
    // Writes `konto` into row `mag2`; false when the write was refused.
    bool setExchangeAccount(const QString& mag2, const QString& konto);

    // ---- rules
    void Qak0NewRecord(data::Dataset& ds);
    void Qak0BeforeDelete(data::Dataset& ds);
    void Qak0vidknChange(data::Field& f);
    void rowNewRecord(data::Dataset& ds);
    void Qak2kontoChange(data::Field& f);
    void Qak2k14Change(data::Field& f);
    void Qak2KeyboardChange(data::Field& f);

private:
    void followSession(shell::Dm1Shell& shell);
    void guardWrite(data::Dataset& ds) const;
    data::Connection* m_conn = nullptr;
    std::function<void(int)> m_postavigrupa;
    VariableTable m_letters;
    int m_rowsBefore = 0;   // rows of the scheme before the one being added
};

} // namespace kovra::ledger
