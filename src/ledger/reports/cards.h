#pragma once
// The account and partner cards without widgets: DM1's card datasets
// (Qknkartan, QDEVknkartan, Qknkartf, Qknkartanf, QDEVknkartanf, Qknfirgod,
// Qknfirgoddev) with their calculated fields, the currency test and the
// choice between the denar and the currency form of a card.

#include "core/currency.h"
#include "data/query.h"
#include "data/session.h"
#include "ledger/reports/trialbalance.h"

#include <QHash>
#include <QString>

#include <map>

namespace kovra::ledger {

enum class CardKind { Account, Partner, AccountPartner, AllYears };

// What a card run settled: the dataset shown, the standards key, the
// layout, the interactive grid and whether the currency form was taken.
struct CardForm {
    data::Query* dataset = nullptr;
    int kluc = 0;            // 0: the card prints no standards marks
    QString layout;
    QString grid;            // empty: the card has no interactive grid
    bool currency = false;
};

// The current account and partner of the voucher window and the range switch.
struct CardSelection {
    QString konto;
    int firma = 0;
    QString cfirma;
    bool range = false;      // "кк": the account range instead of the current account
};

// The month key of a card line: 0 for the opening voucher, else the month.
int cardMonth(const QString& nalog, const QDate& data);

// The invoice reference rule: `withReference` instead of `base` when the
// account's class is '1' and the line has a credit, or the class is '2',
// the line has a debit and a link.
QString invoiceReference(const QString& base, const QString& withReference, QChar klasa, core::Currency debit,
                         core::Currency credit, const QString& vvrska);

class Dm1Cards {
public:
    Dm1Cards(data::Connection& conn, Dm1Reports& reports);
    Dm1Cards(const Dm1Cards&) = delete;
    Dm1Cards& operator=(const Dm1Cards&) = delete;

    data::Query Qknkartan;       // account card, denars
    data::Query QDEVknkartan;    // account card, currency
    data::Query Qknkartf;        // partner card, both forms
    data::Query Qknkartanf;      // account and partner, denars
    data::Query QDEVknkartanf;   // account and partner, currency
    data::Query Qknfirgod;       // all years of one account and partner, denars
    data::Query Qknfirgoddev;    // the same, currency

    // Opens the card of `kind` and settles its form: the currency form when
    // a line carries a currency amount and the client's `denonly` is 0.
    // The all-years card ignores the context and the region and reads every
    // year of the session's client.
    CardForm openCard(CardKind kind, const data::Session& session, const ReportContext& ctx,
                      const ReportFilter& filter, const CardSelection& sel, bool denonly);

    // Stops at the first row with a currency debit or credit and goes back
    // to the first row.
    static bool hasCurrencyLine(data::Query& q);

    // The partner card's dataset in its denar form, without the currency
    // test and the standards row (the card sent by mail).
    data::Query& openPartnerDenars(const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
                                   const CardSelection& sel);

private:
    void bind(data::Query& q, const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
              const CardSelection& sel, CardKind kind);
    void calc(data::Dataset& ds, CardKind kind, bool currency);
    void readNames(data::Query& q, const data::Session& session);
    // The names of each card dataset's last run: konto_ime by the line's
    // chart key, konto_descr by its account, fir_ime by its partner key.
    struct CardNames {
        QHash<QString, QString> ime;
        QHash<QString, QString> descr;
        QHash<QString, QString> firmi;
    };
    data::Connection& m_conn;
    Dm1Reports& m_reports;
    std::map<const data::Dataset*, CardNames> m_names;
    QString m_k1;   // the from-account of the last account-and-partner run
};

// The rows above a card's headings: the account and its name, the partner
// and its name (each card takes what its sheet shows).
struct CardSheetTitle {
    QString konto;
    QString konto_ime;
    int firma = 0;
    QString fir_ime;
};

// A card's workbook from the dataset its run settled, with the currency
// columns when the card took its currency form; saved under the card's
// fixed name in the temp folder. Returns the path.
QString exportCard(CardKind kind, const CardForm& form, const CardSheetTitle& title);

} // namespace kovra::ledger
