/*
 * Tells from imported_files whether a file's content was taken in before, and records it.
 * yearImport builds the key that both calls use.
 */
#include "data/importedfiles.h"

#include "data/connection.h"
#include "data/session.h"
#include "data/sql.h"

#include <QCryptographicHash>

namespace kovra::data {

bool wasImported(Connection& c, const ImportedFile& f)
{
    return c.query(Sql("select 1 from imported_files where (knig=?) and (client=?) and (kind=?) and (hash=?)",
                       {f.knig, f.client, f.kind, f.hash}))
        .next();
}

bool recordImported(Connection& c, const ImportedFile& f)
{
    // A row whose key exists already is ignored, so zero affected rows means a duplicate. The name
    // is cut to 255 characters and plays no part in wasImported.
    return c.exec(Sql("insert ignore into imported_files (knig, client, kind, hash, name, imported)"
                      " values (?,?,?,?,?,now())",
                      {f.knig, f.client, f.kind, f.hash, f.name.left(255)}))
           > 0;
}

ImportedFile yearImport(const Session& s, const QString& import, const QByteArray& bytes, const QString& name)
{
    // The year is part of the kind: goods.plt1 in 2024 becomes goods.plt1:2024, so the same
    // content counts as new in 2025.
    return {s.knig, s.client, import + u':' + QString::number(s.godina),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()), name};
}

QString alreadyImported(const QString& name)
{
    return QStringLiteral("%1: датотеката е веќе увезена во оваа година").arg(name);
}

} // namespace kovra::data
