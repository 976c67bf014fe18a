/*
 * Locates the .xlsx templates of payroll reports and writes a filled workbook back over its
 * template. Callers get the folder, then the file, and must stop when the path is empty, as the
 * operator has been told by then.
 */
#include "payrollreports/templatefile.h"

#include "core/errors.h"
#include "data/schema.h"
#include "office/filenames.h"
#include "office/workbook_template.h"
#include "ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kovra::payrollreports {

QString clientTemplateFolder(int client, const QString& box)
{
    // Client 12 with box "b" gets folder "12b"; a blank box gives "12".
    const QString suffix = box.trimmed().isEmpty() ? QString() : office::safeFileName(box.trimmed());
    return office::pathUnder(data::templatesDir(), QString::number(client) + suffix);
}

QString templateFile(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QString path = dir.filePath(name + QStringLiteral(".xlsx"));
    if (QFileInfo::exists(path))
        return path;
    const QString xls = dir.filePath(name + QStringLiteral(".xls"));
    if (QFileInfo::exists(xls))
        ui::dialogs().message(QStringLiteral("Образецот ") + xls + QStringLiteral(" е во стариот формат: зачувајте го како „")
                              + name + QStringLiteral(".xlsx“ во истата папка."));
    else
        ui::dialogs().message(QStringLiteral("Ne postoi fajl ") + path);
    return {};
}

void saveInPlace(office::WorkbookTemplate& book, const QString& path)
{
    const QFileInfo info(path);
    // The new file lies in the template's own folder because rename works only within one file
    // system; "a.xlsx" is first written as ".a.xlsx.new".
    const QString fresh = info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".new"));
    QFile::remove(fresh);
    book.saveAs(fresh);
    // rename(2) replaces the template in one step.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
        // The template is still the old one here, so only the new copy is dropped.
        QFile::remove(fresh);
        throw core::FileError(QStringLiteral("Не може да се запише %1").arg(path));
    }
}

} // namespace kovra::payrollreports
