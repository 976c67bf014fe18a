#pragma once
// Trial balances and the synthetic cumulative of the ledger window, without
// widgets: the report context every ledger report starts from, the report
// datasets (DM1's Qknbb, Qknbbs, Qknbbf, Qknsin, QDEVknsin, Qknbb2, Qkonta3,
// Qstandardi), the walk that fills Mpregled2 and the class summary.

#include "core/currency.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <array>
#include <utility>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::ledger {

// The voucher that holds a year's opening balances.
inline constexpr const char* OpeningVoucher = "00-0001";

// What datavomemo settles: the year, the period and the scope key read.
struct ReportContext {
    int i_godina = 0;
    QDate i_oddata;
    QDate i_dodata;
    QString i_kcg;
};

// The window's inputs the reports filter on.
struct ReportFilter {
    QString odkonto = QStringLiteral("0");
    QString dokonto = QStringLiteral("99999999");
    int mes1 = 1;
    int mes2 = 12;
    QString edin;   // unit, only when the client keeps books by units
    QString reon;   // partner region, likewise
};

// A VAT-month box: text that is not a whole number counts as 0.
int monthBoxValue(const QString& text);

// The filter every period report of the journal starts its conditions with:
// client-year, account range, period and months, then two lines left empty
// for the unit and the region (partner reports only).
QStringList periodFilterLines();
// Fills the unit and region lines at `unitAt` from the filter and binds the
// filter's values; `partners` says whether the region applies.
void bindPeriodFilter(data::Query& q, int unitAt, const ReportContext& ctx, const ReportFilter& filter,
                      bool partners);

// The context of the report inputs. `shownYear` is the year label: when it
// differs from the session year the whole of that year is read
// (knig#client#year) and the period boxes are ignored. Otherwise the period
// boxes must hold dates: ReportInputError says which does not.
struct ReportInputError {
    QString message;
};
ReportContext reportContext(const data::Session& session, int shownYear, const QString& me1, const QString& me2);

// The header row's period line of that context.
QString periodLine(const data::Session& session, int shownYear, const QString& me1, const QString& me2,
                   const QString& edit4, const QString& edit5);

// Whether the journal's balances (gkniga_saldo) answer a report of that
// period and filter: the period is of whole months (from a month's first day
// to a month's last) and no unit is asked for. The partners' trial balance
// reads the lines always.
bool balancesServe(const ReportContext& ctx, const ReportFilter& filter);

// Which trial balance.
enum class TrialBalanceKind { Accounts, Synthetic, Partners };

// The class summary of "ББ": whole denars, 64-bit.
struct ClassSummary {
    std::array<qint64, 9> izn{};   // izn[1]..izn[8]
};

// The programme reports, in the order of the panel's buttons.
enum class ProgrammeReportKind {
    ProgrammeLines, ProgrammeAccounts, ProgrammeSynthetic, AllProgrammes,
    SubprogrammeLines, SubprogrammeAccounts, SubprogrammeSynthetic, AllSubprogrammes
};

// What a programme report prints: its dataset, standards key, layout and title.
struct ProgrammeReport {
    data::Query* dataset = nullptr;
    int kluc = 0;
    QString layout;
    QString title;
};

class Dm1Reports {
public:
    explicit Dm1Reports(data::Connection& conn);
    Dm1Reports(const Dm1Reports&) = delete;
    Dm1Reports& operator=(const Dm1Reports&) = delete;

    data::Query Qknbb;       // per account: opening and period sums
    data::Query Qknbbs;      // per synthetic account
    data::Query Qknbbf;      // per account and partner
    data::MemTable Qknsin;   // cumulative per synthetic account, folded from QDEVknsin
    data::Query QDEVknsin;   // the same per currency
    data::Query Qknbb2;      // year totals per account, no filters
    data::Query Qkonta3;     // chart names of an account range
    data::Query Qstandardi;  // the client's document standards
    data::Query Qnalogsint;  // a voucher's sums per synthetic account
    // Every line of a client-year that belongs to a voucher header (knig,
    // kcg), with account and partner names, the voucher date and the
    // subgroup's description, by voucher, order number and line.
    data::Query Qfinsite;
    // The cumulatives (cumulative.cpp).
    data::Query Qpoopisi;    // a voucher summed by description
    data::DataSource DQpoopisi{&Qpoopisi};
    data::Query Qpozabel;    // a voucher summed by remark
    data::DataSource DQpozabel{&Qpozabel};
    data::Query Qnalogk;     // the short voucher: partner lines, other lines per account
    data::Query Qknkumf;     // one partner's totals per account and currency
    data::Query Qknkartsin;  // per synthetic account the totals of each voucher
    data::Query Qprihtros;   // expenses or revenues at every account level
    // Goods documents of one warehouse and kind by posting voucher, with
    // their count, and the documents of the voucher at hand (detail).
    data::Query Qknizdok1;
    data::DataSource DQknizdok1{&Qknizdok1};
    data::Query Qknizdok2;
    data::DataSource DQknizdok2{&Qknizdok2};
    data::MemTable Mmes;     // the month (quarter) picker: mes, cmes
    data::DataSource Dmmes{&Mmes};
    // The programme reports (programmes.cpp): the lines of one programme
    // (Qjpan), its sums per account (Qjpkon) and synthetic account (Qjpsin),
    // the same for one subprogramme (Qjppan, Qjppkon, Qjppsin), and the sums
    // per programme (QJPprog) and per programme and subprogramme (Qprpod).
    data::Query Qjpan, Qjpkon, Qjpsin, QJPprog, Qjppan, Qjppkon, Qjppsin, Qprpod;

    // Opens programme report `kind` over the context's client-year and
    // period for programme `jgr` and subprogramme `jpgr` (where the report
    // takes them), makes its standards row current and says what to print.
    ProgrammeReport openProgrammeReport(ProgrammeReportKind kind, const data::Session& session,
                                        const ReportContext& ctx, const QString& jgr, const QString& jpgr);

    // Session language for the printable names (konto_ime2).
    int lng = 0;
    // "ББ", "С", "Синтетики" and the expenses and revenues by account level
    // read the balances where balancesServe says they may; false reads the
    // lines always (what the balances are checked against).
    bool readBalances = true;

    // Opens the trial-balance dataset of `kind` on the context and filter.
    data::Query& openTrialBalance(TrialBalanceKind kind, const data::Session& session, const ReportContext& ctx,
                                  const ReportFilter& filter);
    // Opens QDEVknsin and fills Qknsin from it (one read of the lines for
    // both), with the chart names of the range.
    void openSynthetic(const data::Session& session, const ReportContext& ctx, const ReportFilter& filter);
    void openKonta3(const data::Session& session, const QString& k1, const QString& k2);
    // Makes the standards row of `kluc` current; without one the current
    // row stays. Opens the list on the session's client when it is closed.
    // The session client's standards, read afresh.
    void openStandards(const data::Session& session);
    // Their rules: a new row takes tenant and client from the session
    // record; every change is the administrator's (f00).
    void bindStandards(shell::Dm1Shell& shell);
    void locateStandard(const data::Session& session, int kluc);
    QString standardText(const char* field) const;

    // The client-year's bookkeeper, printed under every ledger report.
    QString bookkeeper(const data::Session& session);
    // Fills Mmes with the twelve months, or with the four quarters.
    void fillMonths(const QStringList& monthNames);
    void fillQuarters();

    // The cumulatives' datasets opened on their parameters.
    void openVoucherSums(data::Query& q, const QString& kcgpn);
    void openPartnerTotals(const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
                           int firma);
    void openSyntheticCards(const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
                            const QString& k1, const QString& k2);
    // "Расходи 4" (class '4') and "Приходи 7" (class '7') over the session year's period.
    void openClassLevels(const data::Session& session, QChar klasa, const QDate& d1, const QDate& d2);
    // The vouchers of a warehouse's document kind in the session year, and
    // with them the documents of the first voucher.
    void openDocumentVouchers(const data::Session& session, const QString& mag, const QString& dok);

    // Whether any row of Qknsin carries a currency amount.
    bool syntheticHasCurrency();

    // Fills konto_ime2 from konto_ime and konto_descr in the language `lng`.
    void printableName(data::Dataset& ds);

private:
    void bindCommon(data::Query& q, const data::Session& session, const ReportContext& ctx,
                    const ReportFilter& filter, bool partners);
    void setUpCumulatives(data::Connection& conn);
    void setUpProgrammeReports(data::Connection& conn);
    void setUpSynthetic();
    void foldSynthetic();
    data::Connection& m_conn;
    QHash<const data::Query*, int> m_unitLine;
    // The statements of the reports that read the balances: on the lines, on
    // the balances.
    QHash<const data::Query*, std::pair<QStringList, QStringList>> m_balanceSql;
    QString m_standardsClient;   // first optional condition line
};

// Fills Mpregled2 from an open trial-balance dataset: one row per account
// (per synthetic account, per account and partner). Returns the class
// summary ("ББ" only; zero otherwise). Partner names are transliterated when
// `lng` > 1.
ClassSummary fillTrialBalance(data::Query& q, TrialBalanceKind kind, data::MemTable& Mpregled2, int lng);

// The class summary of one closing debit and credit (each rounded to whole
// denars, halves to even) of an account of class `gr`.
void addToClassSummary(ClassSummary& s, QChar gr, core::Currency dol3, core::Currency pob3);

} // namespace kovra::ledger
