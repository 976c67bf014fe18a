#pragma once
// The analytic summaries of the ledger window without widgets: DM1's
// Qknan, QDEVknan (per account) and Qknanfir, QDEVknanfir (per account and
// partner) with their grouping and order lines, the currency decision
// between the denar and the currency form, and the summaries' workbooks.

#include "data/query.h"
#include "data/session.h"
#include "ledger/reports/cards.h"
#include "ledger/reports/trialbalance.h"

#include <QString>

namespace kovra::ledger {

// The switches of a summary run.
struct AnalyticOptions {
    bool byUnit = false;      // CheckBox2: per business unit as well
    bool byNumber = false;    // the client's fl11: partners of an account by number, else by name
    bool denonly = false;     // the client's denonly: always the denar form
};

class Dm1Analytic {
public:
    Dm1Analytic(data::Connection& conn, Dm1Reports& reports);
    Dm1Analytic(const Dm1Analytic&) = delete;
    Dm1Analytic& operator=(const Dm1Analytic&) = delete;

    data::Query Qknan;          // per account, denars
    data::Query QDEVknan;       // per account and currency
    data::Query Qknanfir;       // per account and partner, denars
    data::Query QDEVknanfir;    // per account, partner and currency
    data::DataSource DQknan{&Qknan};
    data::DataSource DQDEVknan{&QDEVknan};
    data::DataSource DQknanfir{&Qknanfir};
    data::DataSource DQDEVknanfir{&QDEVknanfir};

    // "Аналитики": runs the currency test (a line of the selection with a
    // currency amount, unless `denonly`) and opens Qknan or, for the currency
    // form, QDEVknan (grouped per account and currency whatever `byUnit`
    // says); makes the form's standards row current.
    CardForm openByAccount(const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
                           const AnalyticOptions& opt);
    // "Аналит.+фирма": the same over Qknanfir and QDEVknanfir, with the
    // region filter.
    CardForm openByAccountPartner(const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
                                  const AnalyticOptions& opt);

    // The currency balances of the revaluation of exchange-rate differences:
    // QDEVknanfir per account, unit, partner and currency over accounts "1"
    // to "2999999" from `from` to `until`, the lines with currency amounts and
    // the earlier difference lines ("Курсни разлики...", and the corrections
    // marked "kr1:" and "kr4:"), ordered by account,
    // currency and partner. The lines of voucher `skipVoucher` marked "kr3:"
    // are left out (a run replaces them).
    data::Query& openRevaluation(const data::Session& session, const QDate& from, const QDate& until,
                                 const QString& skipVoucher);

private:
    void open(data::Query& q, const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
              bool partners);
    CardForm settle(data::Query& denars, data::Query& currency, const data::Session& session,
                    const ReportContext& ctx, const ReportFilter& filter, const AnalyticOptions& opt, bool partners);
    Dm1Reports& m_reports;
    data::Query m_currencyTest;   // the first line with a currency amount
};

// The summaries' workbooks "Kovra_Analitiki" and "Kovra_Analitiki_Firmi"
// from the shown dataset (`currency`: its currency form). Partner names of
// the currency form are transliterated when `lng` > 1. Returns the path.
QString exportAnalytic(data::Dataset& rows, bool currency);
QString exportAnalyticPartners(data::Dataset& rows, bool currency, int lng);

} // namespace kovra::ledger
