#pragma once
// The annual accounts as workbooks from the templates the office keeps in
// the statutory folder: the form set's workbook (450, 550, 540, 510), the
// notes workbook and the tax balance DB; the formula list as a new
// workbook; and the notes' texts read back from the notes workbook.
//
// A template row that holds an AOP position carries 1 in the sheet's
// marker column and the position's number in its number column.

#include "core/errors.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::statutory {

// A template that is missing, a template cell that does not read, a notes
// cell of the wrong kind: the message says which.
class WorkbookError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// The client's and the year's texts of the headers.
struct WorkbookClient {
    int client = 0;
    QString ime, adresa, mesto, tel1, edb, mb, kontakt, upravitel, knigovoditel;
};

struct WorkbookValue {
    int aop = 0;
    QString isp;
    QString vid;
    qint64 tekovna3 = 0;
    qint64 minata3 = 0;
};

struct WorkbookActivity {
    QString opis;
    qint64 prihod = 0;
};

struct AnnualWorkbookInput {
    WorkbookClient client;
    int godina = 0;
    QString periodFrom, periodTo;    // the texts of the period boxes
    QDate data;                       // the filing date
    std::vector<WorkbookValue> values;
    WorkbookActivity activities[4];
};

struct NoteAmounts {
    int grp = 0;
    QString vid;
    int xclr = 0;
    qint64 iznos[5] = {};
};

struct NotesWorkbookInput {
    WorkbookClient client;
    int godina = 0;
    QHash<QString, QVariant> texts;   // forma .. rizik6
    QString activity;                 // the description of the main activity
    std::vector<NoteAmounts> rows;
    QDate today;
};

struct DbWorkbookRow {
    QString kod;
    int xclr = 0;
    qint64 iznos = 0;
};

// The template `name` (".xlsx") in `dir`: WorkbookError "Симнете го фајлот
// ..." naming the expected path when missing, or asking for ".xlsx" when
// only the ".xls" is there.
QString templatePath(const QString& dir, const QString& name);

// Fills the template of the form set into `target`; another set writes
// nothing and gives false. `status` gets the stage marks.
bool annualAccountsWorkbook(int obrazec, const AnnualWorkbookInput& in, const QString& templateFile, const QString& target,
                            const std::function<void(const QString&)>& status = {});
void notesWorkbook(const NotesWorkbookInput& in, const QString& templateFile, const QString& target);
void dbWorkbook(const WorkbookClient& client, int godina, const QDate& data, const std::vector<DbWorkbookRow>& rows,
                const QString& templateFile, const QString& target);

// The notes' texts of the notes workbook, by field: only the cells that
// are not empty; WorkbookError naming a cell of the wrong kind (a date, a
// truth value, a text longer than its field) before anything is taken.
QHash<QString, QString> notesFromWorkbook(const QString& file);

} // namespace kovra::statutory
