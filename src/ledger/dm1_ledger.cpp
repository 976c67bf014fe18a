#include "ledger/dm1_ledger.h"

namespace kovra::ledger {

Dm1Ledger::Dm1Ledger(data::Connection& conn, QObject* parent) : QObject(parent), m_conn(conn) {}

void Dm1Ledger::openQfirmi(const QString& cfirma)
{
    m_firma = partnerByKey(m_conn, cfirma);
    emit QfirmiChanged();
}

void Dm1Ledger::openQkonta(const QString& ckonto)
{
    m_konto = accountByKey(m_conn, ckonto);
    emit QkontaChanged();
}

int Dm1Ledger::currentFirma() const
{
    return m_firma ? m_firma->value(QStringLiteral("firma")).toInt() : 0;
}

QString Dm1Ledger::currentKonto() const
{
    return m_konto ? m_konto->konto : QString();
}

} // namespace kovra::ledger
