#pragma once
#include <QByteArray>
#include <QString>

namespace kovra::core {

// Code pages of the files and devices the program exchanges data with.
enum class Codepage { Utf8, Cp1251, Cp866 };

// Converts text for a file or device. A character the code page cannot carry
// throws EncodingError naming it, unless `lossy` allows writing '?' instead.
QByteArray toCodepage(const QString& text, Codepage codepage, bool lossy = false);

// Reads bytes in the given code page. Bytes that are not valid in it throw
// EncodingError, unless `lossy` allows U+FFFD in their place.
QString fromCodepage(const QByteArray& bytes, Codepage codepage, bool lossy = false);

QString codepageName(Codepage codepage); // "UTF-8", "CP1251", "CP866"

} // namespace kovra::core
