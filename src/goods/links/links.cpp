/*
 * Ties detail rows to the goods header they belong to and runs file commands on the rows that hold
 * links. setUpDocumentRows wires a query's events once; after that a post, a delete, a close or a
 * header move leads to writeRows, which applies the cached changes in one transaction.
 * DocumentLinks works on a query wired this way, so what it posts takes the same path, and it
 * hands a path to the desktop only after checkLinkedFile has found a regular file.
 */
#include "goods/links/links.h"

#include "core/errors.h"
#include "data/fields.h"
#include "data/query.h"
#include "data/transaction.h"
#include "goods/guards.h"
#include "office/desktop.h"
#include "ui/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::goods {

using data::Dataset;
using data::F;
using data::Query;

namespace {

// The width of dok_link.link.
constexpr int kLinkWidth = 250;

// Writes what the rows hold pending under the document's rule; a refusal
// puts them back as last stored.
void writeRows(Query& rows, const DocumentRows& owner)
{
    if (!rows.isActive() || !rows.updatesPending())
        return;
    // The key comes from the rows' own parameter, not from owner.document(), which reads whatever
    // record the header stands on now.
    const QString dokbroj1 = rows.paramByName(QStringLiteral("dokbroj1")).value().toString();
    try {
        // The guard runs inside the transaction and before applyUpdates, so a refusal it throws
        // leaves nothing written.
        data::runTransaction(*owner.conn, [&](data::Connection& c) {
            guardDocumentWrite(c, owner.rule(dokbroj1), dokbroj1);
            rows.applyUpdates();
        });
    } catch (const core::KovraError& e) {
        rows.cancelUpdates();
        if (owner.refused)
            owner.refused(e.text());
    }
}

} // namespace

void setUpDocumentRows(Query& rows, const char* table, data::DataSource& header, DocumentRows owner)
{
    const QString name = QLatin1String(table);
    rows.setConnection(owner.conn);
    rows.setSql(QStringList{QStringLiteral("select * from ") + name, QStringLiteral("where dokbroj1=:dokbroj1")});
    rows.setUpdatingTable(name);
    // The key field is named after the table: "dok_link" gives "iddok_link", so a table passed
    // here must follow that pattern.
    rows.setKeyFields(QStringLiteral("id") + name);
    rows.setCachedUpdates(true);
    rows.setMasterSource(&header);
    // The key is read when the rule is asked for, so the rule follows the rows from document to
    // document.
    rows.setWriteRule([&rows, rule = owner.rule] {
        return rule(rows.paramByName(QStringLiteral("dokbroj1")).value().toString());
    });
    rows.onNewRecord = [document = owner.document](Dataset& ds) { F(ds, "dokbroj1")->setAsString(document()); };
    rows.beforeInsert = [owner](Dataset& ds) {
        if (owner.document().isEmpty() || owner.mayNotChange())
            ds.abortSilently();
    };
    for (Dataset::Event* e : {&rows.beforeEdit, &rows.beforeDelete})
        *e = [guard = owner.mayNotChange](Dataset& ds) {
            if (guard())
                ds.abortSilently();
        };
    rows.afterPost = [&rows, owner](Dataset&) { writeRows(rows, owner); };
    rows.afterDelete = [&rows, owner](Dataset&) { writeRows(rows, owner); };
    rows.beforeClose = [&rows, owner](Dataset&) { writeRows(rows, owner); };
    // Changes still pending are written before the header moves, while the rows belong to the
    // document they were made for.
    rows.applyBeforeMasterMove = [owner](Query& q) { writeRows(q, owner); };
}

LinkedFile checkLinkedFile(const QString& link)
{
    const QString path = link.trimmed();
    if (path.isEmpty())
        return LinkedFile::NoLink;
    const QFileInfo f(path);
    // A relative path counts as Missing even if it would resolve from the working directory; an
    // existing folder passes here and becomes NotAFile below.
    if (!f.isAbsolute() || !f.exists())
        return LinkedFile::Missing;
    return f.isFile() ? LinkedFile::Ready : LinkedFile::NotAFile;
}

QString linkedFileMessage(LinkedFile state, const QString& link)
{
    switch (state) {
    case LinkedFile::NoLink:
        return QStringLiteral("Нема линк до фајл");
    case LinkedFile::Missing:
        return QStringLiteral("Фајлот не постои: ") + link.trimmed();
    case LinkedFile::NotAFile:
        return QStringLiteral("Линкот не е фајл: ") + link.trimmed();
    case LinkedFile::Ready:
        break;
    }
    return {};
}

bool DocumentLinks::linkFile(bool newLink)
{
    if (!m_rows.isActive())
        return false;
    const QString chosen = ui::dialogs().openFile(QStringLiteral("Поврзи фајл"), data::text(m_rows, "link").trimmed());
    if (chosen.isEmpty())
        return false;
    const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    // Checked before a row is begun, so a refusal leaves no half-made record: 250 characters pass,
    // 251 do not.
    if (path.size() > kLinkWidth) {
        ui::dialogs().message(QStringLiteral("Патеката на фајлот е подолга од %1 знаци").arg(kLinkWidth));
        return false;
    }
    if (newLink) {
        m_rows.append();
        // beforeInsert can cancel the append without an exception; this flag is what shows it, and
        // without the test the path would be set with no new row to take it.
        if (m_rows.lastOperationAborted())
            return false;
    } else if (!data::startEdit(m_rows)) {
        return false;
    }
    F(m_rows, "link")->setAsString(path);
    m_rows.post();
    return !m_rows.lastOperationAborted();
}

QString DocumentLinks::readyLink()
{
    const QString link = data::text(m_rows, "link");
    const LinkedFile state = checkLinkedFile(link);
    if (state == LinkedFile::Ready)
        return QFileInfo(link.trimmed()).absoluteFilePath();
    ui::dialogs().message(linkedFileMessage(state, link));
    return {};
}

bool DocumentLinks::showFolder()
{
    const QString path = readyLink();
    return !path.isEmpty() && office::Desktop::instance().showInFolder(path);
}

bool DocumentLinks::openFile()
{
    const QString path = readyLink();
    return !path.isEmpty() && office::Desktop::instance().openFile(path);
}

} // namespace kovra::goods
