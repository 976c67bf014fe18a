// The minimum stock list on its layout.

#include "sales/minimumprint.h"

#include "data/connection.h"
#include "data/sql.h"
#include "report/dataset_source.h"
#include "report/layout.h"
#include "report/report.h"

namespace kovra::sales {

report::PreparedReport minimumStockReport(const data::Dataset& list, const data::Session& session, const QString& mag)
{
    data::Connection& conn = data::Connection::main();
    // The layout finds its data by name: the rows as minimalna, the heading texts as klient and
    // magacin, so these names must match those in the XML.
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("sales/frxRminimalna.xml")));
    report::bindDataset(rep, QStringLiteral("minimalna"), list);
    rep.setVariable(QStringLiteral("klient"),
                    conn.scalar(data::Sql("select cl_ime from clients where (knig=?) and (client=?)",
                                          {session.knig, session.client}))
                        .toString());
    // Handed over as text and filtering nothing here, so the caller must pass a list opened for
    // this same warehouse.
    rep.setVariable(QStringLiteral("magacin"), mag);
    return rep.prepare();
}

} // namespace kovra::sales
