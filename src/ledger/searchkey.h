#pragma once
// The search-key form in which codes and search texts are stored and
// compared: Cyrillic letters to Latin ones by position, ASCII upper-cased,
// trimmed (Шишко and sisko both give SISKO).

#include <QString>

namespace kovra::ledger {

QString mbEn2(const QString& text);

} // namespace kovra::ledger
