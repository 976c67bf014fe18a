#pragma once
#include <QString>

namespace kovra::shell {

// Search-key form of a text (mb_en2): Macedonian Cyrillic letters to their
// Latin search letters, ASCII letters upper-cased, trimmed. Passwords, codes
// and search words are compared in this form, so the keyboard layout and the
// letter case do not matter ("Шишко" and "sisko" both give "SISKO").
QString searchKey(const QString& text);

} // namespace kovra::shell
