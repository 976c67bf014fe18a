/*
 * Finds partners and accounts from typed text and leaves the result in the shared ledger data
 * module. The text becomes a search key and is split into words and a number; a number alone opens
 * the record directly, other text fills a hit list by query. The returned outcome tells only which
 * way was taken and any message, so partnerHit reads the current partner or the hit list back from
 * the module and must run before another search replaces them. pickPartnerHit then turns that hit
 * into a callback or a message. Smaller helpers guard, convert and read datasets for the windows.
 */
#include "ledger/masters/lookups.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/masters/firmi.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

namespace kovra::ledger {

namespace {
// Punctuation that belongs to a partner's name rather than to a number.
const QString kTextPunctuation = QStringLiteral(" -._&$@<>{}[]");

// Compares by string order, so an empty key and a single blank both count as nothing to search.
bool isBlankKey(const QString& key)
{
    return key.compare(QStringLiteral(" ")) <= 0;
}
} // namespace

PartnerKeyParts splitPartnerKey(const QString& key)
{
    PartnerKeyParts parts;
    for (QChar c : key) {
        // Characters above '9' are text, which covers the letters; digits and lower signs outside
        // the punctuation list, such as '/', go to the number. "ana-12" gives text "ana-" and
        // number "12".
        if (c > u'9' || kTextPunctuation.contains(c))
            parts.text.append(c);
        else
            parts.number.append(c);
    }
    // Tax and registration numbers are searched as words.
    if (parts.number.size() > 8) {
        // Nine or more characters move to the text, so "ab123456789" becomes "ab 123456789" with
        // an empty number, and the caller runs a text search with two words. The added blank is
        // what keeps the two apart.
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
    // Stricter than the partner split: only the digits 0 to 9 form the number, so "12 dob" gives
    // number "12" and text "dob".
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

QStringList searchWords(const QString& text)
{
    return text.split(u' ', Qt::KeepEmptyParts);
}

QString vodeckinuli(const QString& text)
{
    if (text.size() >= 4)
        return text;
    // Takes just the missing zeros: "12" gives "0012", and an empty text gives "0000".
    return QStringLiteral("0000").left(4 - text.size()) + text;
}

Lookups::Lookups(data::Connection& conn, const data::Session& session, Dm1Ledger& dm1)
    : m_conn(conn), m_session(session), m_dm1(dm1)
{
}

SearchOutcome Lookups::barajFirma(const QString& text, int activ, int /*rab*/)
{
    SearchOutcome out;
    const QString key = core::mb_en2(text);
    if (isBlankKey(key))
        return out;
    const PartnerKeyParts parts = splitPartnerKey(key);
    if (parts.text.isEmpty() && !parts.number.isEmpty()) {
        out.kind = SearchKind::Number;
        m_dm1.openQfirmi(m_session.kn_fgr() + u'#' + parts.number);
        bool ok = false;
        // At most 8 characters arrive here, so plain digits fit an int. Something like "12/3" does
        // not convert and is compared as 0.
        int wanted = parts.number.toInt(&ok);
        if (!ok)
            wanted = 0;
        if (m_dm1.currentFirma() != wanted)
            out.message = QStringLiteral("Ne postoi takva firma !");
        return out;
    }
    out.kind = SearchKind::List;
    // Every value is a parameter of the query: one per word.
    QStringList lines{
        QStringLiteral("select firma,fir_ime,fir_mesto,substring(zbirno,1,25) as zbirno, rab, fir_edb,fir_adresa from firmi"),
        QStringLiteral("where (kn_fgr=:kn_fgr) and (activ>=:activ)")};
    // The words are numbered w0, w1 and so on, and the loop that sets the parameters below must
    // run over the same list, or names and values no longer match.
    const QStringList words = searchWords(parts.text);
    for (int i = 0; i < words.size(); ++i)
        lines << QStringLiteral("and   (zbirno like :w%1)").arg(i);
    lines << QStringLiteral("order BY rab,searchrate DESC,zbirno") << QStringLiteral("limit 200");
    data::Query& q = m_dm1.Qnajfir;
    q.close();
    q.setSql(lines);
    q.setParam(QStringLiteral("kn_fgr"), m_session.kn_fgr());
    q.setParam(QStringLiteral("activ"), activ);
    for (int i = 0; i < words.size(); ++i)
        q.setParam(QStringLiteral("w%1").arg(i), data::containsPattern(words.at(i)));
    q.open();
    // A single hit becomes the current partner at once, as if picked from the list. Account
    // searches have no such step.
    if (q.recordCount() == 1)
        pickPartner(q.fieldByName(QStringLiteral("firma"))->asInteger());
    return out;
}

SearchOutcome Lookups::barajkonto(const QString& text)
{
    SearchOutcome out;
    const QString key = core::mb_en2(text);
    if (isBlankKey(key))
        return out;
    const AccountKeyParts parts = splitAccountKey(key);
    // Four digits or more are taken as a full account code: "1200" is opened directly, while "120"
    // lists the accounts that begin with it.
    if (parts.text.isEmpty() && parts.number.size() > 3) {
        out.kind = SearchKind::Number;
        m_dm1.openQkonta(m_session.kn_kgr() + u'#' + parts.number);
        if (m_dm1.currentKonto() != parts.number)
            out.message = QStringLiteral("Ne postoi takvo konto !");
        return out;
    }
    out.kind = SearchKind::List;
    QStringList lines{QStringLiteral("select konto,konto_ime,konto_vid,ckonto from konta"),
                      QStringLiteral("where (kn_kgr=:kn_kgr) and (konto_vid in ('A','S'))")};
    // Splitting an empty text would still give one empty word, so a search by prefix alone skips
    // the word conditions altogether.
    const QStringList words = parts.text.isEmpty() ? QStringList{} : searchWords(parts.text);
    for (int i = 0; i < words.size(); ++i)
        lines << QStringLiteral("and   (zbirno like :w%1)").arg(i);
    if (!parts.number.isEmpty())
        lines << QStringLiteral("   and (SUBSTRING(konto,1,:n)=:prefix)");
    lines << QStringLiteral("order BY konto") << QStringLiteral("limit 100");
    data::Query& q = m_dm1.Qnajkon;
    q.close();
    q.setSql(lines);
    q.setParam(QStringLiteral("kn_kgr"), m_session.kn_kgr());
    for (int i = 0; i < words.size(); ++i)
        q.setParam(QStringLiteral("w%1").arg(i), data::containsPattern(words.at(i)));
    if (!parts.number.isEmpty()) {
        q.setParam(QStringLiteral("n"), int(parts.number.size()));
        q.setParam(QStringLiteral("prefix"), parts.number);
    }
    q.open();
    return out;
}

QString Lookups::postavi_firma(int firma)
{
    m_dm1.openQfirmi(m_session.kn_fgr() + u'#' + QString::number(firma));
    return m_dm1.Qfirmi.isEmpty() ? QString() : QString::number(m_dm1.currentFirma());
}

QString Lookups::postavi_konto(const QString& konto)
{
    m_dm1.openQkonta(m_session.kn_kgr() + u'#' + konto);
    return m_dm1.currentKonto();
}

// The counter is raised only after the partner was found, so an unknown number changes nothing
// there.
void Lookups::pickPartner(int firma)
{
    m_dm1.openQfirmi(m_session.cfirma(firma));
    if (!m_dm1.Qfirmi.isEmpty())
        PartnerRegister(m_conn, m_session).raiseSearchRate(firma);
}

void guardChanges(data::Dataset& ds, const std::function<bool()>& allowed)
{
    // Holds its own copy of the condition and asks it again at each event, so a permission that
    // changes later takes effect. Whatever the condition captures by reference must outlive the
    // dataset's use of these handlers, which replace earlier ones on the three events.
    auto guard = [allowed](data::Dataset& d) {
        if (!allowed())
            d.abortSilently();
    };
    ds.beforeInsert = guard;
    ds.beforeEdit = guard;
    ds.beforeDelete = guard;
}

bool convertToCyrillic(data::Dataset& ds, std::initializer_list<const char*> columns)
{
    // Order matters: the edit is started only when there is a row.
    if (!data::hasRows(ds) || !data::startEdit(ds))
        return false;
    for (const char* c : columns) {
        data::Field* f = data::F(ds, c);
        f->setAsString(core::en_mb(f->asString()));
    }
    ds.post();
    return true;
}

QVariant yearListValue(const shell::Dm1Shell* shell, const QString& column)
{
    if (!shell)
        return {};
    const data::Query& Qgod = shell->Qgod;
    if (!Qgod.isActive() || Qgod.isEmpty())
        return {};
    const data::Field* f = Qgod.findField(column);
    return f ? f->value() : QVariant();
}

SearchOutcome searchPartner(const shell::Dm1Shell& shell, Dm1Ledger& ledger, const QString& typed)
{
    // Without a year list the value is invalid and converts to 0, so the search then asks for
    // activ >= 0.
    const int activ = yearListValue(&shell, QStringLiteral("activ")).toInt();
    return Lookups(ledger.Qfirmi.connection(), shell.scope(), ledger).barajFirma(typed, activ, 0);
}

PartnerHit partnerHit(const SearchOutcome& out, const Dm1Ledger& ledger, OneHit oneHit)
{
    PartnerHit hit;
    switch (out.kind) {
    case SearchKind::Nothing:
        return hit;
    case SearchKind::Number:
        hit.byNumber = true;
        if (!out.message.isEmpty()) {
            hit.kind = PartnerHit::None;
            hit.message = out.message;
        } else {
            hit.kind = PartnerHit::Taken;
            hit.firma = ledger.currentFirma();
        }
        return hit;
    case SearchKind::List:
        break;
    }
    const data::Query& hits = ledger.Qnajfir;
    // A list that is not open counts as no hits.
    const int count = hits.isActive() ? hits.recordCount() : 0;
    if (count == 0) {
        hit.kind = PartnerHit::None;
        hit.message = QStringLiteral("Не постои избор");
    } else if (count == 1 && oneHit == OneHit::Taken) {
        // Only the number of the single hit is reported here; with OneHit::Listed the same hit
        // falls through to Choice.
        hit.kind = PartnerHit::Taken;
        hit.firma = hits.fieldByName(QStringLiteral("firma"))->asInteger();
    } else {
        hit.kind = PartnerHit::Choice;
    }
    return hit;
}

PartnerHit pickPartnerHit(const SearchOutcome& out, const Dm1Ledger& ledger, const std::function<void(int)>& take,
                          const std::function<void()>& choose, OneHit oneHit, NumberMiss numberMiss)
{
    // Only the callback that fits the hit is called, and it must be set, since calling an empty
    // std::function throws.
    const PartnerHit hit = partnerHit(out, ledger, oneHit);
    switch (hit.kind) {
    case PartnerHit::Blank:
        break;
    case PartnerHit::Taken:
        take(hit.firma);
        break;
    case PartnerHit::Choice:
        choose();
        break;
    case PartnerHit::None:
        ui::dialogs().message(hit.byNumber && numberMiss == NumberMiss::NoChoice ? QStringLiteral("Не постои избор")
                                                                                 : hit.message);
        break;
    }
    return hit;
}

} // namespace kovra::ledger
