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

// Receives the pages of a report as they are laid out (Report::layOut).
// `tables` holds what the page's items index: fonts, styles and the images
// of this page (its `pages` stay empty). The page lives only during the
// call. pageNo counts from 1; pageCount is the number of pages when a
// counting pass found it first, else 0. Returning false stops the layout.
using PageSink = std::function<bool(const PreparedReport& tables, const PreparedPage& page, int pageNo, int pageCount)>;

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
    // The same pages handed one by one to `sink` and dropped, so memory does
    // not grow with the pages; a counting pass that keeps no page content
    // comes first where the layout needs the page count or page totals.
    // Returns false when the sink stopped it.
    bool layOut(const PageSink& sink) const;

private:
    Layout layout_;
    QHash<QString, const ReportDataSource*> sources_;
    std::vector<std::shared_ptr<const ReportDataSource>> owned_;
    QHash<QString, QVariant> variables_;
    Translator translator_;
};

} // namespace kovra::report
