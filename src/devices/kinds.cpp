/*
 * Answers, from a kind's code alone, how its receipts travel, how many lines fit and which tax
 * code and second text a line carries. Codes are compared exactly, and an unknown one is not
 * rejected but falls through to the defaults, so isKnownKind must be asked separately. A new kind
 * needs an entry in knownKinds and a look at each function that singles kinds out.
 */
#include "devices/kinds.h"

#include "core/codepage.h"

#include <QStringList>

namespace kovra::devices {

namespace {

bool isVS_VI(const QString& kind)
{
    return kind == u"VS" || kind == u"VI";
}

qint32 byTariff(int tariff, qint32 t1, qint32 t2, qint32 t3, qint32 other)
{
    switch (tariff) {
    case 1: return t1;
    case 2: return t2;
    case 3: return t3;
    default: return other;
    }
}

} // namespace

QStringList knownKinds()
{
    return {QStringLiteral("S"),   QStringLiteral("S5"),   QStringLiteral("S6"),  QStringLiteral("S7"),
            QStringLiteral("SY"),  QStringLiteral("SY55"), QStringLiteral("D12"), QStringLiteral("DS"),
            QStringLiteral("VD"),  QStringLiteral("VS"),   QStringLiteral("VI")};
}

bool isKnownKind(const QString& kind)
{
    return knownKinds().contains(kind);
}

QChar family(const QString& kind)
{
    return kind.isEmpty() ? QChar() : kind.at(0);
}

bool drivenByLibrary(const QString& kind)
{
    return kind == u"S" || kind == u"S5";
}

bool hasSequenceCharacter(const QString& kind)
{
    return kind == u"S6" || kind == u"S7" || kind == u"SY" || kind == u"SY55" || kind == u"D12" || kind == u"DS";
}

int maxRegularLines(const QString& kind)
{
    // 49 + 77 = '~', the last printable character.
    return hasSequenceCharacter(kind) ? 78 : 201;
}

// With 77 items the last one has index 76 and begins with '}' (125), which leaves '~' (126) for
// the closing line.
int maxVoidLines(const QString& kind)
{
    // The void file of S6, S7 and SY begins its closing line with the
    // sequence character of the line after the last item.
    if (kind == u"S6" || kind == u"S7" || kind == u"SY")
        return 77;
    return maxRegularLines(kind);
}

// The tests run in order and a later match overwrites an earlier one. For D12 at tariff 2, mk 1
// gives 193 and no mk gives 66. A kind that matches nothing keeps 0, which taxCharacter turns into
// empty text.
qint32 taxCode(const QString& kind, int tariff, std::optional<int> mk, bool outsideVat)
{
    const int m = mk.value_or(0);
    const QChar fam = family(kind);
    qint32 code = 0;
    if (fam == u'S')
        code = outsideVat ? 195 : byTariff(tariff, 192, 193, 194, 195);
    if (fam == u'D')
        code = m == 1 ? (outsideVat ? 195 : byTariff(tariff, 192, 193, 194, 195))
                      : (outsideVat ? 68 : byTariff(tariff, 65, 66, 67, 68));
    if (kind == u"VD")
        code = byTariff(tariff, 65, 66, 67, 86);
    if (isVS_VI(kind))
        code = m != 0 ? (outsideVat ? 195 : byTariff(tariff, 192, 193, 194, 195))
                      : (outsideVat ? 68 : byTariff(tariff, 65, 66, 67, 86));
    // Must stay after the 'S' family test, which has already set a letter code for this kind. Here
    // the code is a small number: tariff 0 becomes 3, other tariffs pass unchanged.
    if (kind == u"SY55")
        code = outsideVat ? 4 : (tariff == 0 ? 3 : tariff);
    return code;
}

QString secondText(const QString& kind, std::optional<int> mk)
{
    const int m = mk.value_or(0);
    // Comes before the family test, which would otherwise reduce the flag to "@" or nothing.
    if (kind == u"SY55")
        return mk ? QString::number(*mk) : QString();
    if (family(kind) == u'S')
        return m == 1 && kind != u"S" ? QStringLiteral("@") : QString();
    if (kind == u"VD" || isVS_VI(kind))
        return m == 1 ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

QString taxCharacter(qint32 code)
{
    if (code < 1 || code > 255)
        return {};
    return core::fromCodepage(QByteArray(1, char(code)), core::Codepage::Cp1251, true);
}

} // namespace kovra::devices
