#pragma once
#include "report/layout.h"

#include <QString>
#include <vector>

namespace kovra::report {

struct ListColumn {
    ListColumn(QString field, QString title, double width, QString format = {}, bool total = false)
        : field(std::move(field)), title(std::move(title)), width(width), format(std::move(format)), total(total) {}
    QString field;
    QString title;
    double width = 25;  // mm; all columns shrink together when they exceed the page
    QString format;     // number mask, "%2.2n" style or date format
    bool total = false; // sum in group footers and the summary
    // Numbers (a format or a total) align right unless told otherwise.
    std::optional<Qt::Alignment> align;
};

// Makes the layout of the common list report: title, optional subtitle
// lines, column titles on every page, one line per row, groups with their
// totals, a grand total and "page of pages" at the foot.
//
//   Layout layout = ListReportBuilder("Бруто биланс", "rows")
//                       .column({"konto", "Конто", 20})
//                       .column({"dolguva", "Долгува", 30, "#,##0.00", true})
//                       .groupBy("gr", "Класа [rows.\"gr\"]")
//                       .build();
class ListReportBuilder {
public:
    ListReportBuilder(QString title, QString dataset);
    ListReportBuilder& column(ListColumn column);
    // A group on a field (outermost first); the header text may use
    // placeholders and defaults to the field's value.
    ListReportBuilder& groupBy(const QString& field, const QString& headerText = {}, bool newPage = false);
    ListReportBuilder& subtitle(const QString& text);
    ListReportBuilder& landscape(bool on = true);
    ListReportBuilder& pageSize(double widthMm, double heightMm);
    ListReportBuilder& fontSize(double points);
    ListReportBuilder& totalLabel(const QString& text);
    Layout build() const;

private:
    struct GroupDef {
        QString field;
        QString header;
        bool newPage = false;
    };
    QString title_;
    QString dataset_;
    std::vector<ListColumn> columns_;
    std::vector<GroupDef> groups_;
    QStringList subtitles_;
    bool landscape_ = false;
    QSizeF pageSize_ {210, 297};
    double fontSize_ = 8;
    QString totalLabel_ = QStringLiteral("Вкупно");
};

} // namespace kovra::report
