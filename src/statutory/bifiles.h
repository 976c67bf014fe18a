#pragma once
// The source files of the outside analysis reports ("Power Bi" tab of the
// tax-office forms window): semicolon-separated CP1251 text with CR LF line
// ends, one header line of titles, dates "MM-dd-yyyy", plain numbers with
// the workstation's decimal separator; in Latin mode (session language
// above 1) the lines that may be shown abroad are transliterated. Every
// file is written while its rows are read once from the server, in
// constant memory, and takes the place of the old one only when complete.
//
// The folders lie under the setting `folders.analysis` ("Analiza" under the
// working folder): "Source" for the ledger and shop files (kind 'M'),
// "Source2" for the payroll and HR files (kind 'P'). A preparation empties
// its folder of files (sub-folders stay) and writes the stamp "Id2.csv"
// first.

#include "core/currency.h"
#include "data/session.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::data {
class Connection;
class Dataset;
}
namespace kovra::payroll {
class Dm7Payroll;
}

namespace kovra::statutory {

// Field n (from 1) of a ";"-separated line: n of 1 or less the first field,
// a field the line does not have the empty text. The last field comes back
// with or without a ";" after it.
QString delim(const QString& line, int n);

// "За колку години": a text that is no whole number counts 1.
int biYears(const QString& text);
// The rate box, "61.5" or "61,5", kept with four decimals. 0 or a text that
// is no number is refused (KovraError) before anything is touched.
core::Currency biRate(const QString& text);

// The root of the analysis folders and the folder of a kind ('M' "Source",
// 'P' "Source2"); another kind is refused with "Problem so patekata".
QString biRoot();
QString biFolder(QChar kind);

struct BiOptions {
    int years = 3;                 // N: the session year and the N-1 before it
    bool currency = false;         // "Валута": ledger amounts divided by the rate
    QString currencyCode = QStringLiteral("EUR");
    core::Currency rate = core::Currency::fromUnits(1);
};

class BiFiles {
public:
    BiFiles(data::Connection& conn, data::Session session, BiOptions options);

    // The file being written ("Експорт na Finansii.csv", "Ok"), also repeated
    // while a long file is written so the window stays alive.
    std::function<void(const QString&)> status;
    // Today's date (the stamp's); tests set another.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // "Vraboteni.csv" carries nationality, blood group, disability and
    // marital status only when this is on (setting analysis.sensitive_columns "1").
    bool sensitiveColumns = false;
    // Only analytic accounts in "Konta.csv" and "Sub_Konta.csv" (the chart
    // window's "Прикажи само аналитики").
    bool analyticOnly = false;

    // The folder of the kind made, emptied of its files and stamped.
    void ProveriFolder(QChar kind);
    // "Finansii.csv", "Konta.csv", "Sub_Konta.csv", "Calendar.csv", "Godini.csv".
    void export_fin_csv();
    // "PromProd.csv", "users.csv", "mag.csv", "Calendar.csv", "Godini.csv".
    void export_mat_csv();
    // "Firmi.csv", "Opstini.csv".
    void export_firmi_csv();
    // "Plati.csv", "Godini.csv" into "Source2".
    void export_plati_csv(payroll::Dm7Payroll& payroll);
    // "Vraboteni.csv", "Opstini.csv", "Edinici.csv" into "Source2".
    void export_vraboteni_csv(payroll::Dm7Payroll& payroll);

    // ---- the older window "Power Bi" (Tf_pwbi): one year, no factor, no
    // Latin mode, its stamp "id.csv"
    // "Source" made and stamped; emptied only when the stamp is missing or
    // names another tenant, client or year. Whether it was emptied.
    bool ProveriFolderId();
    // "Firmi.csv" and "Opstini.csv" (code and name) of the partner window's
    // list as it stands: kind 0 the active partners, kind 1 those with a
    // line in the session year's ledger.
    void exportPartners(data::Dataset& partners, int kind);
    // "Finansii.csv" of the session year's lines as stored (11 columns),
    // "Konta.csv", "Sub_Konta.csv", "Kalendar.csv".
    void exportLedger();
    // "Firmi.xlsx" (a row per partner of the list, left empty for an
    // inactive one) and "Opstini.xlsx" in "Source".
    void export_firmi_xlsx(data::Dataset& partners);

    // The account's English name of the chart group in the session language,
    // else the name transliterated; on one line, trimmed.
    QString anglisko_konto(const QString& konto, const QString& name);

    // y(0) .. y(N-1): the session year first.
    QList<int> years() const;
    bool latin() const { return m_session.lng > 1; }

private:
    class File;
    void writeCalendar(const QString& folder);
    void writeYears(const QString& folder);
    // `older`: accounts with any line this year, names never translated.
    void writeAccounts(const QString& folder, bool older = false);
    void writeOpstini(const QString& folder, bool coordinates, bool latinLines);
    void say(const QString& text);
    void readEnglish();
    QString clientText(bool town);
    qint64 converted(core::Currency amount) const;

    data::Connection& m_conn;
    data::Session m_session;
    BiOptions m_options;
    QHash<QString, QString> m_english;
    bool m_englishRead = false;
};

} // namespace kovra::statutory
