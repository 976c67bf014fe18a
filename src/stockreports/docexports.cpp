/*
 * Turns document lists into workbooks and gives outgoing invoices their archive numbers. The
 * users' workbook is built cell by cell from a dataset the caller has opened, while the audit
 * workbook opens its own query once per side and fills a template. Both are saved in the temp
 * folder and opened when asked. The archiving run reads its list to the end first, then looks up
 * and numbers the invoices one by one, gathering the outcomes in the result it returns.
 */
#include "stockreports/docexports.h"

#include "core/errors.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/schema.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "office/workbook.h"
#include "office/workbook_template.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::stockreports {

using data::F;

namespace {

// The leading apostrophe is the spreadsheet mark for text: a code 007 is passed on as '007, so
// that it need not be read as the number 7.
QVariant asText(data::Field* f) { return QStringLiteral("'") + f->asString(); }
QVariant asDate(data::Field* f) { return f->isNull() ? QVariant() : QVariant(f->asDate()); }
QVariant asNumber(data::Field* f) { return f->asCurrency().toDouble(); }

} // namespace

QString documentUsersWorkbook(data::Dataset& Qdok_user, const Translate& tr, bool open)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    for (const auto& [col, width] : {std::pair{1, 15.0}, {2, 5.0}, {3, 20.0}, {5, 15.0}, {6, 25.0}, {9, 15.0}, {10, 20.0}})
        sheet.setColumnWidth(col, width);
    const char* const captions[] = {"User name", "Warehouse",   "Document",    "Number",      "Invoice",
                                    "Company",   "Supp. value", "Buyer value", "Date of doc", "Creation time"};
    // The captions double as keys for tr. The loop bound must match the ten of them, and c = 0
    // goes to column 1.
    for (int c = 0; c < 10; ++c)
        sheet.cell(4, c + 1).setValue(tr(QString::fromLatin1(captions[c]))).setBold();
    data::Dataset& d = Qdok_user;
    int row = 5;
    for (d.first(); !d.eof(); d.next(), ++row) {
        sheet.setValue(row, 1, asText(F(d, "user_ime")));
        sheet.setValue(row, 2, asText(F(d, "mag")));
        // Translation comes first, as tr gets the stored name as its key; the partner's name below
        // is not translated.
        sheet.setValue(row, 3, QStringLiteral("'") + core::mb_en(tr(F(d, "dok_opis")->asString())));
        sheet.setValue(row, 4, F(d, "broj")->asInteger());
        sheet.setValue(row, 5, asText(F(d, "faktura")));
        sheet.setValue(row, 6, QStringLiteral("'") + core::mb_en(F(d, "fir_ime")->asString()));
        // The captions' order, not the query's: pobaruva_f goes under Supp. value and dolguva_f
        // under Buyer value.
        sheet.setValue(row, 7, F(d, "pobaruva_f")->asCurrency().roundToUnits());
        sheet.setValue(row, 8, F(d, "dolguva_f")->asCurrency().roundToUnits());
        sheet.setValue(row, 9, asDate(F(d, "data")));
        sheet.setValue(row, 10, F(d, "vreme")->isNull() ? QVariant() : QVariant(F(d, "vreme")->asDateTime()));
    }
    // Leaves the caller's dataset on its first row, as the loop ran it to the end.
    d.first();
    return book.saveToTemp(QStringLiteral("Users and documents.xlsx"),
                           open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

QString auditTemplateName() { return QStringLiteral("Dulm -bazi -materijalna1.xlsx"); }

QString auditTemplatePath() { return QDir(data::templatesDir()).filePath(auditTemplateName()); }

// Only the client's name is cut: 2024, 7 and Sample Client Name give 2024 7 Sample Client N and
// then the template's name, before the whole is made a plain file name.
QString auditFileName(int year, int client, const QString& clientName)
{
    return office::safeFileName(QString::number(year) + u' ' + QString::number(client) + u' ' + clientName.left(15)
                                + u' ' + auditTemplateName());
}

// A missing template gives nullopt, but one with fewer than two sheets throws; both are settled
// before a query is opened.
std::optional<QString> auditWorkbook(DocumentLists& docs, const data::Session& s, const WarehouseScope& scope,
                                     const QString& templatePath, const QString& clientName,
                                     const std::function<void(int)>& progress, bool open)
{
    if (!QFileInfo(templatePath).isFile())
        return std::nullopt;
    office::WorkbookTemplate book = office::WorkbookTemplate::open(templatePath);
    const QStringList sheets = book.sheetNames();
    if (sheets.size() < 2)
        throw core::FileError(QStringLiteral("Образецот нема два листа"), templatePath);
    int written = 0;
    for (const AuditSide side : {AuditSide::Incoming, AuditSide::Outgoing}) {
        const QString& sheet = sheets.at(side == AuditSide::Incoming ? 0 : 1);
        docs.openAudit(s, side, scope);
        data::Query& q = docs.Qaudit;
        const QStringList names{"mag",  "mag_opis", "edin",   "konto",    "nalog",  "dok",  "dok_opis",
                                "broj", "data",     "faktura", "dfak",    "firma",  "fir_ime", "itemno",
                                "opis_item", "em",  "kol_vl", "kol_iz",   "cena_m1", "cena2"};
        // Looked up anew for each side, because openAudit replaces the query's text and old field
        // pointers must not be carried over. A column read below has to be in names: operator[] on
        // a missing key would insert a null pointer.
        QHash<QString, data::Field*> f;
        for (const QString& n : names)
            f.insert(n, F(q, n.toLatin1().constData()));
        int row = 2;
        for (q.first(); !q.eof(); q.next(), ++row) {
            auto set = [&](int col, const QVariant& v) { book.setValue(sheet, row, col, v); };
            // The column numbers follow the template: 6 and 19 here, and 5, 18 and 19 on the
            // outgoing sheet, are not written and stay as the template has them.
            if (side == AuditSide::Incoming) {
                set(1, f["mag"]->asString());
                set(2, f["mag_opis"]->asString());
                set(3, f["mag"]->asString());
                set(4, f["mag_opis"]->asString());
                set(5, asText(f["nalog"]));
                set(7, f["dok"]->asString());
                set(8, f["dok_opis"]->asString());
                set(9, f["broj"]->asInteger());
                set(10, asDate(f["data"]));
                set(11, asText(f["faktura"]));
                set(12, asDate(f["dfak"]));
                set(13, f["firma"]->asInteger());
                set(14, f["fir_ime"]->asString());
                set(15, f["itemno"]->asString());
                set(16, f["opis_item"]->asString());
                set(17, f["em"]->asString());
                set(18, asNumber(f["kol_vl"]));
                set(20, asNumber(f["cena_m1"]));
            } else {
                set(1, f["mag"]->asString());
                set(2, f["mag_opis"]->asString());
                set(3, f["edin"]->asString());
                set(4, asText(f["nalog"]));
                set(6, f["dok"]->asString());
                set(7, f["dok_opis"]->asString());
                set(8, f["broj"]->asInteger());
                set(9, asDate(f["data"]));
                set(10, f["firma"]->asInteger());
                set(11, f["fir_ime"]->asString());
                set(12, f["itemno"]->asString());
                set(13, f["opis_item"]->asString());
                set(14, f["em"]->asString());
                set(15, asNumber(f["kol_iz"]));
                set(16, asNumber(f["cena_m1"]));
                set(17, asNumber(f["cena2"]));
                set(20, f["konto"]->asString());
                set(21, f["data"]->isNull() ? QVariant() : QVariant(f["data"]->asDate().month()));
            }
            // The count runs on over both sheets: with 700 incoming and 600 outgoing lines the one
            // call comes at the 300th outgoing line.
            if (progress && ++written % 1000 == 0)
                progress(written);
        }
        q.close();
    }
    const QString path = office::pathUnder(core::paths::tempDir(), auditFileName(s.godina, s.client, clientName));
    QDir().mkpath(core::paths::tempDir());
    book.saveAs(path);
    if (open)
        office::Desktop::instance().openFile(path);
    return path;
}

ArchivingRun archiveOutgoingInvoices(data::Connection& conn, const data::Session& s, data::Dataset& Qizlezni_f,
                                     const std::function<void(const QString&)>& status,
                                     const std::function<void(const ArchivedInvoice&)>& numbered)
{
    // The groups read first: numbering writes the documents the list shows.
    struct Group {
        QString faktura;
        qint64 nfakt;
    };
    std::vector<Group> groups;
    for (Qizlezni_f.first(); !Qizlezni_f.eof(); Qizlezni_f.next())
        groups.push_back({F(Qizlezni_f, "faktura")->asString(), F(Qizlezni_f, "nfakt")->asLargeInt()});
    Qizlezni_f.first();
    ArchivingRun run;
    run.groups = int(groups.size());
    for (const Group& g : groups) {
        if (g.nfakt <= 0)
            continue;
        // Announced before the lookup, so an invoice may be named here and still be skipped.
        if (status)
            status(g.faktura);
        // The inner block ends the result set before giveArchiveNumber uses the same connection,
        // so the document's key is copied out.
        QString dokbroj1;
        {
            auto rs = conn.query(data::Sql("select dokbroj1, mag, arhivskibroj from dok1 where (kcg=?) and"
                                           " (dok in ('isk','OdKns')) and (nfakt=?) and (dokbroj1>'')"
                                           " order by mag, dok, broj limit 1",
                                           {s.kcg(), g.nfakt}));
            // Just the first document by warehouse is judged: when it has an archive number
            // already, the invoice is passed over without a look at its later ones. A blank
            // warehouse or no match is skipped too, and none of these cases is listed as failed.
            if (!rs.next() || rs.text(1).trimmed().isEmpty() || rs.value(2).toInt() != 0)
                continue;
            dokbroj1 = rs.text(0);
        }
        try {
            ArchivedInvoice a{g.faktura, dokbroj1, sales::giveArchiveNumber(conn, s, dokbroj1, true)};
            run.numbered.push_back(a);
            if (numbered)
                numbered(a);
        } catch (const core::KovraError& e) {
            run.failed << g.faktura + QStringLiteral(": ") + e.text();
        } catch (const data::DbError& e) {
            run.failed << g.faktura + QStringLiteral(": ") + e.text();
        }
    }
    return run;
}

} // namespace kovra::stockreports
