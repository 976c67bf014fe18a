#pragma once
// The device kinds of a workstation's fiscal register (comp.vidfisk): which
// receiver takes a kind's receipts, which tax-group letters and second texts
// its lines carry, and whether its item lines begin with a sequence
// character.

#include <QString>

#include <optional>

namespace kovra::devices {

// The kinds the system drives, in the order the administration lists them.
QStringList knownKinds();
bool isKnownKind(const QString& kind);
// The first letter of the code: 'S', 'D' or 'V'; 0 for an empty code.
QChar family(const QString& kind);
// "S" and "S5": the register is driven through the fiscal library (our line
// driver); every other known kind hands its receipt over as a file.
bool drivenByLibrary(const QString& kind);
// Item lines of the kind's files begin with the character 49 + i.
bool hasSequenceCharacter(const QString& kind);
// The most item lines one receipt of the kind may carry: 201, and for the
// kinds with a sequence character as many as keep it (and the void file's
// trailing line) within printable ASCII.
int maxRegularLines(const QString& kind);
int maxVoidLines(const QString& kind);

// The tax code of a line: `tariff` is the item's VAT tariff (1 = 18 %,
// 2 = 5 %, 3 = 10 %, other 0 %), `mk` its "МК" flag (nullopt: no item),
// `outsideVat` the client pays no VAT.
qint32 taxCode(const QString& kind, int tariff, std::optional<int> mk, bool outsideVat);
// The line's second text for the kind.
QString secondText(const QString& kind, std::optional<int> mk);

// The single character of a tax code in Windows-1251 (192 А .. 195 Г, 65 A ..
// 68 D, 86 V).
QString taxCharacter(qint32 code);

} // namespace kovra::devices
