/*
 * Carries the parsed positions into the rows of the shared dataset Qxml02. The order matters:
 * readCrm throws before the first edit, the clearing pass runs before the storing pass so that
 * positions absent from the file end at 0, and cumulatives() comes last because it works from the
 * finished rows.
 */
#include "statutory/crmimport.h"

#include "core/paths.h"
#include "data/fields.h"
#include "statutory/annual.h"
#include "statutory/dm3_statutory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace kovra::statutory {

QString crmPath() { return QDir(core::paths::importDir()).filePath(QStringLiteral("crm.txt")); }

int importPreviousYear(Dm3Statutory& dm, AnnualAccounts& accounts, const QString& path, int start,
                       const std::function<void(const QString&)>& status)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CrmFileError(QStringLiteral("Не може да се прочита %1").arg(QDir::toNativeSeparators(path)));
    const std::vector<CrmValue> values = readCrm(file.readAll(), name);

    data::Query& Q = dm.Qxml02;
    if (!Q.isActive())
        Q.open();
    int stored = 0;
    Q.disableControls();
    // Switches the controls back on at every exit, exceptions included; until then they stay off,
    // also during cumulatives().
    const auto enable = qScopeGuard([&] { Q.enableControls(); });
    for (Q.first(); !Q.eof(); Q.next())
        if (data::F(Q, "aop")->asInteger() >= start && data::F(Q, "minata3")->asLargeInt() != 0) {
            Q.edit();
            data::F(Q, "minata3")->setAsLargeInt(0);
            Q.post();
        }
    for (const CrmValue& v : values) {
        if (v.aop < start)
            continue;
        // The first row of the position: its ordinary row before a value adjustment.
        if (!Q.locate(QStringLiteral("aop"), v.aop))
            continue;
        // A position listed twice finds the same row twice: the later value stands, and both count
        // in `stored`.
        Q.edit();
        data::F(Q, "minata3")->setAsLargeInt(v.value);
        Q.post();
        ++stored;
    }
    accounts.cumulatives(status);
    return stored;
}

} // namespace kovra::statutory
