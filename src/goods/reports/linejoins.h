#pragma once
// The lines of the goods documents a statement chooses, as the trade books,
// the shop reviews and the invoice lists read them: `a` the header, `b` its
// kind, `c` the line, `p` the line's item (and `d` the line's bill). The
// headers come first and their lines are read by the header's key, whatever
// the table statistics say (`straight_join`, `force index`): a year just
// filled may still carry the statistics of empty tables, and the server then
// read every line and, for each one, every header of the kind.

#include <QString>

namespace kovra::goods {

inline const QString kDocumentLines = QStringLiteral(
    "from dok1 a join dok b on (b.dok=a.dok) straight_join dok2 c force index (dok2_doc) on (c.dokbroj1=a.dokbroj1)"
    " left outer join parts p on (p.citemno=c.citemno)");
// The same lines with the bill each belongs to, found by the line's bill key.
inline const QString kBillLines
    = kDocumentLines + QStringLiteral(" straight_join dok3 d on (d.dokbroj1=a.dokbroj1) and (d.dokbroj2=c.dokbroj2)");

} // namespace kovra::goods
