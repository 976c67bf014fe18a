#pragma once
// The client workbooks that payroll reports fill: found in the template
// folder (setting folders.templates), saved back in place.

#include <QString>

namespace kovra::office {
class WorkbookTemplate;
}

namespace kovra::payrollreports {

// The folder of a client's own templates: the template folder + client
// number + `box` (a window's box such as "b", one folder-name component
// after the file-name sanitiser; empty: none), kept inside the template
// folder.
QString clientTemplateFolder(int client, const QString& box = {});

// `name` + ".xlsx" in `folder`; when it is missing the operator is told
// (an ".xls" there: to save it as ".xlsx"; else "Ne postoi fajl " + path)
// and the result is empty.
QString templateFile(const QString& folder, const QString& name);

// The filled workbook written over the template it was opened from: into a
// file beside it first, then put in its place, so a failed save leaves the
// template as it was.
void saveInPlace(office::WorkbookTemplate& book, const QString& path);

} // namespace kovra::payrollreports
