#pragma once
#include <QString>

namespace kovra::office {

// A file name built from data (a voucher number, a partner's name) becomes
// one plain name: no folder separators, no "..", no control or reserved
// characters, no trailing dots or blanks. Throws KovraError when nothing
// usable is left.
QString safeFileName(const QString& name);

// dir + "/" + safeFileName(name), checked to stay inside dir.
QString pathUnder(const QString& dir, const QString& name);

} // namespace kovra::office
