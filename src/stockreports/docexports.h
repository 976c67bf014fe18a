#pragma once
// The workbooks and the bulk work of the document lists of "Анализа 1": the
// operators and the documents they entered, the audit office's workbook of
// every goods line of the client-year, and the archive numbers of the
// outgoing invoices of a range.

#include "data/session.h"
#include "sales/invoicearchive.h"
#include "stockreports/analysis.h"
#include "stockreports/doclists.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::data {
class Connection;
class Dataset;
} // namespace kovra::data

namespace kovra::stockreports {

// "Users and documents.xlsx" in the temp folder from Qdok_user: the captions
// in row 4, a header a row from row 5; the kind's name (translated) and the
// partner's name in the Latin keyboard layout, the amounts whole.
QString documentUsersWorkbook(data::Dataset& Qdok_user, const Translate& tr, bool open = true);

// The audit template: "Dulm -bazi -materijalna1.xlsx" in the templates
// folder (setting folders.templates).
QString auditTemplateName();
QString auditTemplatePath();
// The filled workbook's name: year, client number, the first 15 characters
// of the client's name and the template's name, made a plain file name.
QString auditFileName(int year, int client, const QString& clientName);

// Fills the template's sheet 1 with the incoming walk and sheet 2 with the
// outgoing walk (DocumentLists::openAudit, from row 2) and saves it under
// auditFileName in the temp folder; `progress` hears the rows written.
// None, and nothing written, when the template is missing.
std::optional<QString> auditWorkbook(DocumentLists& docs, const data::Session& s, const WarehouseScope& scope,
                                     const QString& templatePath, const QString& clientName,
                                     const std::function<void(int)>& progress = {}, bool open = true);

// Archive numbers for the outgoing invoices of a range: for each group of
// Qizlezni_f with an invoice number, the first issue ("isk", "OdKns") of
// that invoice by warehouse; one with a warehouse and without an archive
// number is numbered by sales::giveArchiveNumber ("Може промени" ticked),
// in its own transaction. A refusal or a failure of one invoice is listed
// and the run goes on.
struct ArchivedInvoice {
    QString faktura;
    QString dokbroj1;
    sales::ArchiveNumbering numbering;
};
struct ArchivingRun {
    int groups = 0;
    std::vector<ArchivedInvoice> numbered;   // given a number now, or told why not
    QStringList failed;                      // "<invoice>: <reason>"
};
ArchivingRun archiveOutgoingInvoices(data::Connection& conn, const data::Session& s, data::Dataset& Qizlezni_f,
                                     const std::function<void(const QString&)>& status = {},
                                     const std::function<void(const ArchivedInvoice&)>& numbered = {});

} // namespace kovra::stockreports
