#pragma once
// Text helpers of the statement readers, also used by the importers of
// ";"-separated files.

#include <QString>

namespace kovra::money {

// Field n (from 1) of a text cut by a one-character separator. A field
// counts only when a separator follows it: the last field of a line without
// a closing separator reads as empty text. Not trimmed.
QString delodstring(const QString& text, QChar separator, int n);
// The same, except that the field after the last separator is the rest of
// the text; trimmed.
QString del_od_string(const QString& text, QChar separator, int n);
// Every digit of the text, in order, read as one number; 0 when there is
// none or the number does not fit an int.
int stringvoint(const QString& text);
// The text without every character that is not a digit, ',' or '.'.
QString stringvonumstring(const QString& text);

} // namespace kovra::money
