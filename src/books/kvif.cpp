/*
 * Works out the invoice book's decisions from plain values, so the datasets and windows just ask
 * and obey. One rounding helper counts days for both the permission guard and the overdue bands,
 * and one text test tells the kinds apart. Source data becomes a row through kvifFromGoods or
 * kvifFromLedger, which return nothing when the source does not belong to the kind. The database
 * is reached in kvifNextNumber, which claims numbers under the name built by kvifSeries.
 */
#include "books/kvif.h"

#include "core/formats.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"

namespace kovra::books {

using core::Currency;

namespace {

constexpr qint64 MsPerDay = 86400000;

// num / den to the nearest whole number, halves to the even neighbour (den > 0).
qint64 roundHalfEven(qint64 num, qint64 den)
{
    qint64 q = num / den;
    qint64 r = num % den;
    // C++ division cuts toward zero, so a negative remainder is moved into 0..den-1 and q lowered
    // to the floor. For -5 / 4: q = -1, r = -1 become q = -2, r = 3; 6 > 4 then raises q to -1.
    if (r < 0) {
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        ++q;
    return q;
}

Currency whole(Currency c) { return Currency::fromUnits(c.roundToUnits()); }

bool codeIn(const QString& code, QLatin1StringView list)
{
    // contains() finds an empty text in any text, so an empty code must be refused first or it
    // would count as both incoming and outgoing.
    return !code.isEmpty() && QString(list).contains(code);
}

} // namespace

bool kvifIncoming(const QString& vid_knig) { return codeIn(vid_knig, QLatin1StringView("vfd#viu")); }
bool kvifOutgoing(const QString& vid_knig) { return codeIn(vid_knig, QLatin1StringView("ifd#iiii")); }
bool kvifVatLayout(const QString& vid_knig) { return codeIn(vid_knig, QLatin1StringView("vfd#vid")); }

int kvifDays(const QDate& from, const QDateTime& now)
{
    const QDate start = from.isValid() ? from : core::zeroDate();
    // The time of day counts: from the 1st to the 8th at 18:00 is 7.75 days, which gives 8. A date
    // after now gives a negative count.
    const qint64 ms = start.daysTo(now.date()) * MsPerDay + now.time().msecsSinceStartOfDay();
    return int(roundHalfEven(ms, MsPerDay));
}

int kvifDenval(const QDate& valuta, const QDateTime& now) { return kvifDays(valuta, now); }

data::WriteRule kvifWriteRule(const data::Session& s)
{
    return data::WriteRule(s, data::Right("f13"), data::WriteScope::Year);
}

namespace {

bool mayWriteBook(const data::Session& s)
{
    const data::WriteRule rule = kvifWriteRule(s);
    return data::mayWrite(s, rule.right(), rule.scope());
}

} // namespace

bool kvifMayInsert(const data::Session& s, const KvifBoxes& boxes)
{
    return boxes.mozeNov && mayWriteBook(s);
}

bool kvifMayChange(const data::Session& s, const KvifBoxes& boxes, const QDate& data, const QDateTime& now)
{
    if (!mayWriteBook(s))
        return false;
    // The age turns from 7 to 8 at noon of the seventh day, because 7.5 rounds to 8; from then on
    // the box for older rows decides. A row dated in the future has a negative age and falls under
    // mozePonovi.
    return kvifAge(data, now) > 7 ? boxes.mozePostari : boxes.mozePonovi;
}

KvifBand kvifBandOf(int denval)
{
    // Each test relies on the ones before it, so 14 lands in Days8to14 and 15 in Days15to30. The
    // enum's value is also the index into KvifFilter::bands, so the two orders must stay the same.
    if (denval < 1)
        return KvifBand::NotDue;
    if (denval <= 7)
        return KvifBand::Days1to7;
    if (denval <= 14)
        return KvifBand::Days8to14;
    if (denval <= 30)
        return KvifBand::Days15to30;
    if (denval <= 60)
        return KvifBand::Days31to60;
    return KvifBand::Over60;
}

bool KvifFilter::keeps(int mes, int firmaOfRow, Currency ostatok, int denval) const
{
    if (mes < mes1 || mes > mes2)
        return false;
    if (firma > 0 && firmaOfRow != firma)
        return false;
    // Paid means exactly zero: a remainder of 0.40 or an overpaid, negative one is still tested
    // against the unpaid box and its band.
    if (ostatok == Currency())
        return plateni;
    return neplateni && bands[size_t(kvifBandOf(denval))];
}

std::optional<QString> kvifReadFilterBoxes(const QString& mes1, const QString& mes2, const QString& firma,
                                           KvifFilter& f)
{
    bool ok1 = false, ok2 = false;
    const int m1 = mes1.trimmed().toInt(&ok1);
    const int m2 = mes2.trimmed().toInt(&ok2);
    if (!ok1 || !ok2)
        return QStringLiteral("Месецот мора да биде број");
    int p = 0;
    const QString partner = firma.trimmed();
    // An empty partner box leaves p at 0, while an empty month box fails in toInt and is reported.
    if (!partner.isEmpty()) {
        bool ok = false;
        p = partner.toInt(&ok);
        if (!ok || p < 0)
            return QStringLiteral("Фирмата мора да биде број");
    }
    f.mes1 = m1;
    f.mes2 = m2;
    f.firma = p;
    return std::nullopt;
}

void KvifTotals::add(Currency i, Currency d1, Currency d2, Currency p)
{
    iznos += whole(i);
    ddv1 += whole(d1);
    ddv2 += whole(d2);
    plateno += whole(p);
    // The remainder is rounded by itself, not taken from the rounded parts. With i = 10.40 and p =
    // 0.60 the totals get 10, 1 and 10, so ostatok may differ from iznos less plateno.
    ostatok += whole(i - p);
}

QString kvifSeries(int knig, int client, int godina, const QString& vid_knig)
{
    return QStringLiteral("kvif_dok:") + QString::number(knig) + u'#' + QString::number(client) + u'#'
           + QString::number(godina) + u'#' + vid_knig;
}

int kvifNextNumber(data::Connection& c, int knig, int client, int godina, const QString& vid_knig, int count)
{
    // The select's four conditions must match the four parts of the series name, or the lock would
    // guard other numbers than those read.
    return int(data::claimNumber(c, kvifSeries(knig, client, godina, vid_knig),
                                 data::Sql("select max(no) from kvif_dok where (knig=?) and (client=?) and (godina=?)"
                                           " and (vid_knig=?)",
                                           {knig, client, godina, vid_knig}),
                                 1, count));
}

QString kvifGoodsKind(const QString& vid_knig)
{
    if (vid_knig == u"ifd")
        return QStringLiteral("isk");
    if (vid_knig == u"vfd")
        return QStringLiteral("prd");
    if (vid_knig == u"iiii")
        return QStringLiteral("izvoz");
    if (vid_knig == u"viu")
        return QStringLiteral("uvoz");
    return {};
}

std::optional<KvifNewRow> kvifFromGoods(const QString& vid_knig, const KvifGoodsGroup& g)
{
    // An unknown book kind has an empty goods kind, so an empty dok has to be refused before the
    // comparison, which it would otherwise pass.
    if (g.firma <= 0 || g.faktura.isEmpty() || g.dok.isEmpty() || g.dok != kvifGoodsKind(vid_knig))
        return std::nullopt;
    const bool out = kvifOutgoing(vid_knig);
    if (out && g.nfakt <= 0)
        return std::nullopt;
    KvifNewRow r;
    if (vid_knig == u"ifd" || vid_knig == u"vfd") {
        const Currency amount = out ? g.dolguva_f : g.pobaruva_f;
        if (amount.roundToUnits() == 0)
            return std::nullopt;
        r.iznos = whole(amount);
        r.ddv1 = whole(g.ddv1);
        r.ddv2 = whole(g.ddv2);
    } else {
        // A currency amount keeps its decimals, so 0.30 makes a row here, while a home currency
        // amount that rounds to 0 does not.
        if (g.iznosdev == Currency())
            return std::nullopt;
        r.svaluta = g.svaluta;
        r.iznos = g.iznosdev;
    }
    r.data = g.data;
    r.valuta = g.valuta2.isValid() ? g.valuta2 : g.data;
    r.firma = g.firma;
    r.faktura = g.faktura;
    QString opis = g.magacin + QStringLiteral("\r\n");
    for (const QString& line : g.lines)
        opis += line + QStringLiteral("\r\n");
    // The cut comes after joining, so it can fall inside a line.
    r.opis_fakt = opis.left(KvifOpisMax);
    return r;
}

std::optional<KvifNewRow> kvifFromLedger(const QString& vid_knig, const KvifLedgerLine& l)
{
    if (l.vvrska.isEmpty() || l.firma <= 0 || l.nalog == KvifOpeningVoucher)
        return std::nullopt;
    const QString prefix = l.konto.left(3);
    Currency amount;
    // The kind and the account's first three digits must agree, and the pair picks the amount
    // column. A line on 2205 becomes a vfd row from pobaruva, but gives nothing for viu.
    if (vid_knig == u"vfd" && prefix == u"220")
        amount = l.pobaruva;
    else if (vid_knig == u"viu" && prefix == u"221")
        amount = l.pobeur;
    else if (vid_knig == u"ifd" && prefix == u"120")
        amount = l.dolguva;
    else if (vid_knig == u"iiii" && prefix == u"121")
        amount = l.doleur;
    else
        return std::nullopt;
    if (amount.roundToUnits() == 0)
        return std::nullopt;
    KvifNewRow r;
    r.data = l.data;
    r.valuta = l.data;
    r.firma = l.firma;
    r.faktura = l.vvrska;
    r.iznos = whole(amount);
    if (vid_knig == u"viu" || vid_knig == u"iiii")
        r.svaluta = l.svaluta;
    r.opis_fakt = (l.nalog + u' ' + l.zabeleska).left(KvifOpisMax);
    return r;
}

} // namespace kovra::books
