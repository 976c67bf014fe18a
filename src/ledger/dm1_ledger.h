#pragma once
// The ledger's part of the main data module: the current partner (DM1.Qfirmi)
// and the current account (DM1.Qkonta) of the whole program, and the hit
// lists of the last searches (DM1.Qnajfir, DM1.Qnajkon).

#include "data/connection.h"
#include "ledger/firmi.h"
#include "ledger/konta.h"

#include <QList>
#include <QObject>
#include <optional>

namespace kovra::ledger {

struct PartnerHit {
    int firma = 0;
    QString fir_ime;
    QString fir_mesto;
    QString zbirno;     // first 25 characters
    int rab = 0;
    QString fir_edb;
    QString fir_adresa;
};

struct AccountHit {
    QString konto;
    QString konto_ime;
    QString konto_vid;
    QString ckonto;
};

class Dm1Ledger : public QObject {
    Q_OBJECT
public:
    explicit Dm1Ledger(data::Connection& conn, QObject* parent = nullptr);

    // Reopens the current partner on a partner key; empty when none.
    void openQfirmi(const QString& cfirma);
    void openQkonta(const QString& ckonto);
    const std::optional<Partner>& Qfirmi() const { return m_firma; }
    const std::optional<Account>& Qkonta() const { return m_konto; }
    // Number of the current partner, 0 when none (as an empty dataset reads).
    int currentFirma() const;
    QString currentKonto() const;

    QList<PartnerHit> Qnajfir;
    QList<AccountHit> Qnajkon;

signals:
    void QfirmiChanged();
    void QkontaChanged();

private:
    data::Connection& m_conn;
    std::optional<Partner> m_firma;
    std::optional<Account> m_konto;
};

} // namespace kovra::ledger
