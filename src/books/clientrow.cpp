/*
 * Reads chosen columns of the session client's row into a one-row table for reports, and supplies
 * the list of columns a letterhead needs. A caller passes that list, or one of its own, to
 * clientRow, which puts the names into the select and binds the client's keys as parameters.
 */
#include "books/clientrow.h"

#include "data/connection.h"
#include "data/sql.h"

namespace kovra::books {

std::shared_ptr<report::ScratchRow> clientRow(data::Connection& conn, const data::Session& s, const QStringList& fields)
{
    auto row = std::make_shared<report::ScratchRow>(fields);
    QStringList columns;
    // Column names cannot be bound as parameters, so each passes through identifier() before it
    // enters the SQL text.
    for (const QString& f : fields)
        columns << QString::fromLatin1(data::Connection::identifier(f));
    data::ResultSet rs = conn.query(data::Sql(QStringLiteral("select %1 from clients where (knig=?) and (client=?)")
                                                  .arg(columns.join(QStringLiteral(", "))),
                                              {s.knig, s.client}));
    // Column i belongs to fields[i] because the select list was built in that order. Without a
    // matching client no field is set.
    if (rs.next())
        for (int i = 0; i < fields.size(); ++i)
            row->set(fields[i], rs.text(i));
    // Only the first row is used; the rest of the result is read to its end and dropped.
    while (rs.next()) {
    }
    return row;
}

QStringList letterheadFields()
{
    return {QStringLiteral("cl_ime"),     QStringLiteral("cl_mesto"),   QStringLiteral("cl_adresa"),
            QStringLiteral("cl_post"),    QStringLiteral("cl_edb"),     QStringLiteral("cl_mb"),
            QStringLiteral("cl_tel1"),    QStringLiteral("cl_tel2"),    QStringLiteral("cl_smetka1"),
            QStringLiteral("cl_smetka2"), QStringLiteral("cl_smetka3"), QStringLiteral("cl_dep1"),
            QStringLiteral("cl_dep2"),    QStringLiteral("cl_dep3"),    QStringLiteral("email"),
            QStringLiteral("web"),        QStringLiteral("ime2"),       QStringLiteral("mesto2"),
            QStringLiteral("adresa2"),    QStringLiteral("logo"),       QStringLiteral("logo3"),
            QStringLiteral("upravitel"),  QStringLiteral("bank21"),     QStringLiteral("swift"),
            QStringLiteral("iban"),       QStringLiteral("bank31"),     QStringLiteral("swift2"),
            QStringLiteral("iban2")};
}

} // namespace kovra::books
