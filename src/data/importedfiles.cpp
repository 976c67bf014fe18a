#include "data/importedfiles.h"

#include "data/connection.h"
#include "data/sql.h"

namespace kovra::data {

bool wasImported(Connection& c, const ImportedFile& f)
{
    return c.query(Sql("select 1 from imported_files where (knig=?) and (client=?) and (kind=?) and (hash=?)",
                       {f.knig, f.client, f.kind, f.hash}))
        .next();
}

bool recordImported(Connection& c, const ImportedFile& f)
{
    return c.exec(Sql("insert ignore into imported_files (knig, client, kind, hash, name, imported)"
                      " values (?,?,?,?,?,now())",
                      {f.knig, f.client, f.kind, f.hash, f.name.left(255)}))
           > 0;
}

} // namespace kovra::data
