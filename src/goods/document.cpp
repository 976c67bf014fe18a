/*
 * Builds the text keys of a goods document and works out what a line moves, in free functions that
 * keep no state. headerKeys combines the small key builders into the texts stored with a header.
 * lineMovement multiplies the quantity by the kind's flags, then prices the results.
 */
#include "goods/document.h"

#include "core/text.h"

namespace kovra::goods {

using core::Currency;

QString cg2(int godina)
{
    return u'-' + core::nulinapred(godina % 100, 2);
}

QString dokbroj1(const QString& kcg, const QString& mag, const QString& dok, qint64 broj)
{
    return kcg + u'#' + mag + u'#' + dok + u'#' + QString::number(broj);
}

QString cbroj(qint64 broj, const QString& cg2, const QString& znak)
{
    return core::nulinapred(broj, 5) + cg2 + znak;
}

QString magdok(const QString& mag, const QString& dok)
{
    return mag + u'#' + dok;
}

QString cmag(int knig, int client, const QString& mag)
{
    return QString::number(knig) + u'#' + QString::number(client) + u'#' + mag;
}

HeaderKeys headerKeys(const NumberedHeader& h)
{
    HeaderKeys k;
    k.dokbroj1 = dokbroj1(h.kcg, h.mag, h.dok, h.broj);
    k.cbroj = cbroj(h.broj, cg2(h.godina), h.znak);
    k.opis = h.dokOpis + u' ' + QString::number(h.broj);
    if (h.dok == u"otkb" && h.magVid == u"M") {
        k.hasFaktura = true;
        // Year 2025, number 17 and an empty sign give 2025000017.
        k.faktura = core::nulinapred(h.godina, 4) + core::nulinapred(h.broj, 6) + h.znak;
    }
    return k;
}

LineMovement lineMovement(const KindFlags& kind, const QString& mag2, Currency kol0, Currency cena_m1, Currency cena_m2)
{
    LineMovement m;
    // Flags act as factors: kol0 5 with mat 1 and dol -1 gives -5, and mat 0 moves nothing.
    auto times = [&kol0](int a, int b) { return kol0 * Currency::fromUnits(qint64(a) * b); };
    m.kol_vl = times(kind.mat, kind.dol);
    m.kol_iz = times(kind.mat, kind.pob);
    // Otherwise the second pair stays zero, and so do its values.
    if (kind.vid == Issues && !mag2.trimmed().isEmpty()) {
        m.kol_vl2 = times(kind.mat, kind.dol2);
        m.kol_iz2 = times(kind.mat, kind.pob2);
    }
    m.dolguva_m1 = m.kol_vl * cena_m1;
    m.pobaruva_m1 = m.kol_iz * cena_m1;
    m.dolguva_m2 = m.kol_vl2 * cena_m2;
    m.pobaruva_m2 = m.kol_iz2 * cena_m2;
    return m;
}

} // namespace kovra::goods
