/*
 * Writes journal lines for the card tests directly into gkniga, past the ledger's own entry code.
 * A test lists CardLine values, and putCardLines() turns each into one row, deriving the stored
 * keys and the month from it.
 */
#pragma once
// Journal lines of the card tests, written straight into gkniga.

#include "core/currency.h"
#include "data/connection.h"
#include "data/sql.h"

#include <QDate>
#include <QList>

namespace kovra::test {

// One journal line as stored.
struct CardLine {
    const char* nalog;
    const char* konto;
    QDate data;
    const char* dolguva = "0";
    const char* pobaruva = "0";
    int firma = 0;
    const char* opis = "";
    const char* vvrska = "";
    const char* doleur = "0";
    const char* pobeur = "0";
    const char* edin = "";
    const char* zabeleska = "";
    // Not derived from data: a 2024 line needs both its date and this field, or its keys would
    // point to 2025.
    int godina = 2025;
};

// Binds the amount as a Currency, not as text.
inline QVariant cardMoney(const char* t)
{
    return QVariant::fromValue(core::Currency::fromString(QLatin1String(t)));
}

inline void putCardLines(data::Connection& db, const QList<CardLine>& lines)
{
    for (const CardLine& l : lines) {
        // Starts the voucher key as well: 2025 and voucher 10-0001 give "1#1#2025#10#10-0001".
        const QString kcg = QStringLiteral("1#1#%1").arg(l.godina);
        db.exec(data::Sql(
            "insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, ckonto, firma, cfirma, data, mes,"
            " opis, vvrska, zabeleska, edin, dolguva, pobaruva, svaluta, doleur, pobeur, podgrupa_kn)"
            " values (1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'EUR', ?, ?, '10')",
            {l.godina, kcg, kcg + QStringLiteral("#10#") + QLatin1String(l.nalog), QLatin1String(l.nalog),
             QLatin1String(l.konto), QStringLiteral("1#000#") + QLatin1String(l.konto), l.firma,
             l.firma ? QStringLiteral("1#1#%1").arg(l.firma) : QString(), l.data, l.data.month(),
             QString::fromUtf8(l.opis), QString::fromUtf8(l.vvrska), QString::fromUtf8(l.zabeleska),
             QString::fromUtf8(l.edin), cardMoney(l.dolguva), cardMoney(l.pobaruva), cardMoney(l.doleur),
             cardMoney(l.pobeur)}));
    }
}

} // namespace kovra::test
