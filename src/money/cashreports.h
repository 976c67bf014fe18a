#pragma once
// The cash book's reports, filled from the data module's datasets: the
// journal of the current sheet (two layouts), the receipt or payment slip of
// the current entry (three to a page), and the lists by person and by kind.

#include "report/prepared.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::money {

class Dm3Money;

class CashReports {
public:
    // The per-object translator of a layout, by the layout's name.
    using ObjectTranslator = std::function<QString(const QString& objectName, const QString& text)>;
    using Translators = std::function<ObjectTranslator(const QString& reportName)>;

    // `translators` give the journal's texts in the session language (none:
    // as written).
    CashReports(Dm3Money& dm, QString clientName, int godina, Translators translators = {});

    // The current sheet's journal; `extraColumns` adds the person and the kind.
    report::PreparedReport journal(bool extraColumns);
    // The current entry's receipt slip when it received, else its payment
    // slip; nothing (no pages) for an entry without an amount.
    report::PreparedReport slip();
    // "Картица за лице": the current partner's entries of the year (Qbl_police open).
    report::PreparedReport personCard(const QString& partnerName);
    // "Состојба по лица" (Qbl_kum2 open).
    report::PreparedReport balancesByPerson();
    // "Преглед по видови на трансакции" and "Кумулатив по видови на
    // трансакции" (Qbl_povid, Qbl_vidkum open) for the period text.
    report::PreparedReport kindOverview(const QString& period);
    report::PreparedReport kindTotals(const QString& period);

private:
    Dm3Money& m_dm;
    QString m_clientName;
    int m_godina;
    Translators m_translators;
};

} // namespace kovra::money
