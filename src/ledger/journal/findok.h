#pragma once
// Financial documents: direct charges and credits of partners kept in dok1
// under the kinds of classes 8 and 9, entered by date or on a partner's
// card, with the VAT split of their totals; and the partners' delivery
// points. The main data module's part for them.

#include "data/datamodule.h"
#include "data/query.h"
#include "ledger/journal/posting.h"

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::ledger {

// Base and VAT of a total that includes VAT at `ddvp` percent: the base
// rounded to whole units (halves to even), the VAT the rest of the rounded
// total.
struct VatSplit {
    qint64 osn = 0;
    qint64 ddv = 0;
};
VatSplit splitVat(core::Currency vkup, core::Currency ddvp);

class Dm1Findok {
public:
    Dm1Findok();
    // On the program's connection, following the shell's activations.
    explicit Dm1Findok(shell::Dm1Shell& shell);
    virtual ~Dm1Findok() = default;
    Dm1Findok(const Dm1Findok&) = delete;
    Dm1Findok& operator=(const Dm1Findok&) = delete;

    data::Query Qdok_fin;      // financial kinds (classes 8 and 9)
    data::DataSource DQdok_fin{&Qdok_fin};
    data::Query Qfin1;         // dates with documents of the chosen kind
    data::DataSource DQfin1{&Qfin1};
    data::Query Qfin2;         // documents of the chosen kind and date
    data::DataSource DQfin2{&Qfin2};
    data::Query Qfindir;       // one partner's documents of one kind
    data::DataSource DQfindir{&Qfindir};
    data::Query Qfir_del;      // delivery points of a partner
    data::DataSource DQfir_del{&Qfir_del};

    // Session values the rules read; the shell sets them with the scope.
    PostingScope scope;
    bool liveServer = true;    // not on a backup server
    QString dok_fin;           // the chosen financial kind (session record)

    // Carried date and description of the last stored or clicked document.
    QDate prendata2;
    QString prenopis2;

    void setUpFindok(data::Connection& conn);
    // Reopens the date list for the session's scope and chosen kind.
    void openFin1();
    // Opens a partner's documents of one kind.
    void openFindir(int firma, const QString& dokument);
    // True when the partner has delivery points (the document's delivery
    // point box is shown only then).
    bool hasDeliveryPoints(const QString& cfirma);

    // ---- rules
    void Qfin2NewRecord(data::Dataset& ds);
    void Qfin2AfterPost(data::Dataset& ds);
    void Qfin2AfterDelete(data::Dataset& ds);
    void QfindirNewRecord(data::Dataset& ds);
    void firmaChange(data::Field& f);
    void cfirmaChange(data::Field& f);
    void vkup1Change(data::Field& f);
    void vkup2Change(data::Field& f);
    void Qfir_delfirdelChange(data::Field& f);

private:
    void splitTotal(data::Field& f, int tariff, const char* osn, const char* ddv);
    void followDate(const QDate& date);
    void fillCommon(data::Dataset& ds, const QString& mag);
    data::Connection* m_conn = nullptr;
    QDate m_lastDate;
};

} // namespace kovra::ledger
