#pragma once
#include "report/datasource.h"
#include "report/layout.h"
#include "report/prepared.h"

#include <QHash>
#include <QVariant>
#include <functional>
#include <memory>

namespace kovra::report {

// Gives the text of a text object in the session language, from the
// object's name and its layout text.
using Translator = std::function<QString(const QString& objectName, const QString& text)>;

// A layout bound to its datasets and variables. prepare() fills it into
// pages; a layout that shows [TOTALPAGES#] is laid out twice.
class Report {
public:
    explicit Report(Layout layout);
    ~Report();
    Report(Report&&) noexcept;
    Report& operator=(Report&&) noexcept;

    static Report fromFile(const QString& path);

    const Layout& layout() const { return layout_; }
    Layout& layout() { return layout_; }

    // Datasets are found by name, case-insensitively; the caller keeps them
    // alive until prepare() returns. A shared source is kept by the report.
    void bind(const QString& name, const ReportDataSource* source);
    void bind(const QString& name, std::shared_ptr<const ReportDataSource> source);
    void setVariable(const QString& name, const QVariant& value);
    void setTranslator(Translator translator) { translator_ = std::move(translator); }

    // Throws ReportError for unknown datasets, fields, variables or bad expressions.
    PreparedReport prepare() const;

private:
    Layout layout_;
    QHash<QString, const ReportDataSource*> sources_;
    std::vector<std::shared_ptr<const ReportDataSource>> owned_;
    QHash<QString, QVariant> variables_;
    Translator translator_;
};

} // namespace kovra::report
