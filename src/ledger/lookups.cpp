/*
 * Turns typed text into a partner or an account. A search normalises the text with mbEn2, splits
 * it into words and number, and then either opens one record by its number or fills the hit list
 * (Qnajfir or Qnajkon) in the shared Dm1Ledger; the outcome's kind tells the caller which of the
 * two took place. The postavi_ methods and pickPartner skip the search and open the record
 * directly, by a key made of the session's group, "#" and the number.
 */
#include "ledger/lookups.h"

#include "ledger/searchkey.h"
#include "ledger/sqlutil.h"

namespace kovra::ledger {

namespace {
// Punctuation that belongs to a partner's name rather than to a number.
const QString kTextPunctuation = QStringLiteral(" -._&$@<>{}[]");

// True for an empty key and for a single space, which do not sort after " ".
bool isBlankKey(const QString& key)
{
    return key.compare(QStringLiteral(" ")) <= 0;
}
} // namespace

// "ALFA 12" gives the text "ALFA" and the number "12". Characters above '9' are text, as is the
// listed punctuation; what remains, digits and signs such as "/", goes to the number.
PartnerKeyParts splitPartnerKey(const QString& key)
{
    PartnerKeyParts parts;
    for (QChar c : key) {
        if (c > u'9' || kTextPunctuation.contains(c))
            parts.text.append(c);
        else
            parts.number.append(c);
    }
    // Tax and registration numbers are searched as words.
    if (parts.number.size() > 8) {
        // A 13-digit number therefore ends up in the text with the number left empty, which sends
        // barajFirma to the list search.
        parts.text += u' ' + parts.number;
        parts.number.clear();
    }
    parts.text = parts.text.trimmed();
    parts.number = parts.number.trimmed();
    return parts;
}

AccountKeyParts splitAccountKey(const QString& key)
{
    AccountKeyParts parts;
    for (QChar c : key) {
        if (c >= u'0' && c <= u'9')
            parts.number.append(c);
        else
            parts.text.append(c);
    }
    parts.text = parts.text.trimmed();
    parts.number = parts.number.trimmed();
    return parts;
}

// Empty text still gives one empty word, which is why barajkonto tests for text before it loops.
QStringList searchWords(const QString& text)
{
    return text.split(u' ', Qt::KeepEmptyParts);
}

// "12" becomes "0012"; four characters or more come back unchanged.
QString vodeckinuli(const QString& text)
{
    if (text.size() >= 4)
        return text;
    return QStringLiteral("0000").left(4 - text.size()) + text;
}

Lookups::Lookups(data::Connection& conn, const LedgerSession& session, Dm1Ledger& dm1)
    : m_conn(conn), m_session(session), m_dm1(dm1)
{
}

SearchOutcome Lookups::barajFirma(const QString& text, int activ, int /*rab*/)
{
    SearchOutcome out;
    const QString key = mbEn2(text);
    if (isBlankKey(key))
        return out;
    const PartnerKeyParts parts = splitPartnerKey(key);
    if (parts.text.isEmpty() && !parts.number.isEmpty()) {
        out.kind = SearchKind::Number;
        m_dm1.openQfirmi(m_session.kn_fgr() + u'#' + parts.number);
        bool ok = false;
        int wanted = parts.number.toInt(&ok);
        // A number part that is no integer, such as "1/2", is compared as partner 0.
        if (!ok)
            wanted = 0;
        if (m_dm1.currentFirma() != wanted)
            out.message = QStringLiteral("Ne postoi takva firma !");
        return out;
    }
    out.kind = SearchKind::List;
    QByteArray sql = sql::bind(m_conn,
        "select firma,fir_ime,fir_mesto,substring(zbirno,1,25) as zbirno, rab, fir_edb,fir_adresa from firmi "
        "where (kn_fgr=?) and (activ>=?) ",
        {m_session.kn_fgr(), activ});
    // Each word adds its own condition, so a partner must match them all, in whatever order they
    // were typed.
    for (const QString& word : searchWords(parts.text))
        sql += sql::bind(m_conn, "and (zbirno like ?) ", {sql::containsPattern(word)});
    // Within each rab value the partners picked most often come first, by the counter pickPartner
    // raises.
    sql += "order by rab, searchrate desc, zbirno limit 200";
    m_dm1.Qnajfir.clear();
    auto rs = m_conn.query(sql);
    while (rs.next())
        m_dm1.Qnajfir << PartnerHit{rs.value(0).toInt(), rs.text(1), rs.text(2), rs.text(3),
                                    rs.value(4).toInt(), rs.text(5), rs.text(6)};
    // A single hit is opened at once and counted as a pick; the caller still gets the kind List.
    if (m_dm1.Qnajfir.size() == 1)
        pickPartner(m_dm1.Qnajfir.first().firma);
    return out;
}

SearchOutcome Lookups::barajkonto(const QString& text)
{
    SearchOutcome out;
    const QString key = mbEn2(text);
    if (isBlankKey(key))
        return out;
    const AccountKeyParts parts = splitAccountKey(key);
    // "2205" is opened as an account number, while "220" is too short for that and lists the
    // accounts beginning with 220.
    if (parts.text.isEmpty() && parts.number.size() > 3) {
        out.kind = SearchKind::Number;
        m_dm1.openQkonta(m_session.kn_kgr() + u'#' + parts.number);
        if (m_dm1.currentKonto() != parts.number)
            out.message = QStringLiteral("Ne postoi takvo konto !");
        return out;
    }
    out.kind = SearchKind::List;
    QByteArray sql = sql::bind(m_conn,
        "select konto,konto_ime,konto_vid,ckonto from konta where (kn_kgr=?) and (konto_vid in ('A','S')) ",
        {m_session.kn_kgr()});
    if (!parts.text.isEmpty()) {
        for (const QString& word : searchWords(parts.text))
            sql += sql::bind(m_conn, "and (zbirno like ?) ", {sql::containsPattern(word)});
    }
    if (!parts.number.isEmpty())
        sql += sql::bind(m_conn, "and (substring(konto,1,?)=?) ", {int(parts.number.size()), parts.number});
    sql += "order by konto limit 100";
    m_dm1.Qnajkon.clear();
    auto rs = m_conn.query(sql);
    while (rs.next())
        m_dm1.Qnajkon << AccountHit{rs.text(0), rs.text(1), rs.text(2), rs.text(3)};
    return out;
}

QString Lookups::postavi_firma(int firma)
{
    m_dm1.openQfirmi(m_session.kn_fgr() + u'#' + QString::number(firma));
    return m_dm1.Qfirmi() ? QString::number(m_dm1.currentFirma()) : QString();
}

QString Lookups::postavi_konto(const QString& konto)
{
    m_dm1.openQkonta(m_session.kn_kgr() + u'#' + konto);
    return m_dm1.currentKonto();
}

void Lookups::pickPartner(int firma)
{
    const QString cfirma = m_session.kn_fgr() + u'#' + QString::number(firma);
    m_dm1.openQfirmi(cfirma);
    // The counter is raised only after the partner was found, and it feeds the order of the next
    // list search.
    if (m_dm1.Qfirmi())
        m_conn.exec(sql::bind(m_conn, "update firmi set searchrate=searchrate+1 where cfirma=?", {cfirma}));
}

} // namespace kovra::ledger
