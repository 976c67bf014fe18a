/*
 * Builds a complete Layout for a plain table report in code, without an XML file. The setters only
 * store what they are given and return the builder for chaining; build() does the work and leaves
 * the builder unchanged. It fixes the column positions first, then makes the title, column header,
 * data row, groups, totals and page footer from those same positions, so that the columns line up
 * across bands. Field values and sums enter as placeholder text, to be resolved when the report is
 * prepared.
 */
#include "report/list_builder.h"

namespace kovra::report {

namespace {

QString fieldRef(const QString& dataset, const QString& field)
{
    // Gives the expression notation for a field: dataset "orders" and field "city" become
    // orders."city". Callers add the square brackets where a text template is wanted.
    return QStringLiteral("%1.\"%2\"").arg(dataset, field);
}

} // namespace

ListReportBuilder::ListReportBuilder(QString title, QString dataset) : title_(std::move(title)), dataset_(std::move(dataset)) {}

ListReportBuilder& ListReportBuilder::column(ListColumn column)
{
    // The order of the calls is the order of the columns from left to right.
    columns_.push_back(std::move(column));
    return *this;
}

ListReportBuilder& ListReportBuilder::groupBy(const QString& field, const QString& headerText, bool newPage)
{
    // The header is a text template and may mix words and placeholders; an empty one becomes the
    // field's value alone, such as [orders."city"]. The first call makes the outermost group.
    groups_.push_back({field, headerText.isEmpty() ? u'[' + fieldRef(dataset_, field) + u']' : headerText, newPage});
    return *this;
}

ListReportBuilder& ListReportBuilder::subtitle(const QString& text)
{
    subtitles_.append(text);
    return *this;
}

ListReportBuilder& ListReportBuilder::landscape(bool on)
{
    landscape_ = on;
    return *this;
}

ListReportBuilder& ListReportBuilder::pageSize(double widthMm, double heightMm)
{
    // Width and height of the upright page; landscape(true) swaps them whichever setter is called
    // first.
    pageSize_ = QSizeF(widthMm, heightMm);
    return *this;
}

ListReportBuilder& ListReportBuilder::fontSize(double points)
{
    fontSize_ = points;
    return *this;
}

ListReportBuilder& ListReportBuilder::totalLabel(const QString& text)
{
    totalLabel_ = text;
    return *this;
}

Layout ListReportBuilder::build() const
{
    // Besides giving an empty table, no columns would make columns_.size() - 1 wrap around in the
    // totals code below.
    if (columns_.empty())
        throw ReportError(QStringLiteral("list report \"%1\": no columns").arg(title_));
    Layout layout;
    layout.name = title_;
    layout.page.size = pageSize_;
    layout.page.landscape = landscape_;
    // Read only after size and orientation are set, since it depends on both.
    const double contentWidth = layout.page.contentWidth();

    double total = 0;
    for (const ListColumn& c : columns_)
        total += c.width;
    // Columns are shrunk in proportion but never widened. On a 210 mm wide page with 10 mm margins
    // there are 190 mm: widths adding up to 380 get a scale of 0.5, while widths adding up to 100
    // stay as they are and the table is narrower than the page.
    const double scale = total > contentWidth ? contentWidth / total : 1.0;
    std::vector<double> lefts, widths;
    double x = 0;
    for (const ListColumn& c : columns_) {
        lefts.push_back(x);
        widths.push_back(c.width * scale);
        x += c.width * scale;
    }
    const double tableWidth = x;
    // Millimetres from points: 9 pt gives 4.95 mm, a little more than the letters need, and 7 pt
    // would give 3.85 and is raised to 4.
    const double lineHeight = std::max(4.0, fontSize_ * 0.55);
    FontStyle font;
    font.size = fontSize_;
    FontStyle bold = font;
    bold.bold = true;

    // Callers pass a horizontal alignment only; vertical centring is added here for every text in
    // the layout.
    auto text = [&](const QString& name, double left, double top, double width, double height, const QString& content,
                    const FontStyle& f, Qt::Alignment align) {
        ReportObject o;
        o.kind = ReportObject::Kind::Text;
        o.name = name;
        o.rect = QRectF(left, top, width, height);
        o.text = content;
        o.font = f;
        o.align = align | Qt::AlignVCenter;
        return o;
    };
    // An explicit alignment wins, reduced to its horizontal part because text() sets the vertical
    // one. Otherwise columns with a total or a format go right, so that figures stand under each
    // other and above their sums.
    auto alignOf = [](const ListColumn& c) {
        if (c.align)
            return *c.align & Qt::AlignHorizontal_Mask;
        return (c.total || !c.format.isEmpty()) ? Qt::Alignment(Qt::AlignRight) : Qt::Alignment(Qt::AlignLeft);
    };

    // Title and subtitles
    layout.title = std::make_unique<Band>();
    layout.title->kind = Band::Kind::Title;
    layout.title->name = QStringLiteral("Title");
    {
        FontStyle titleFont = bold;
        titleFont.size = fontSize_ + 5;
        double y = 0;
        // Layout::heading() finds the report's heading by the name "ListTitle", so renaming it
        // here would break that lookup.
        layout.title->objects.push_back(text(QStringLiteral("ListTitle"), 0, y, tableWidth, 8, title_, titleFont, Qt::AlignHCenter));
        y += 8;
        // y moves down one line per subtitle and ends as the band height. At 9 pt with two
        // subtitles it is 8 + 2 * 4.95 = 17.9, plus 2 mm of space below.
        for (int i = 0; i < subtitles_.size(); ++i) {
            layout.title->objects.push_back(text(QStringLiteral("ListSubtitle%1").arg(i + 1), 0, y, tableWidth, lineHeight,
                                                 subtitles_[i], font, Qt::AlignHCenter));
            y += lineHeight;
        }
        layout.title->height = y + 2;
    }

    // Column titles on every page
    layout.columnHeader = std::make_unique<Band>();
    layout.columnHeader->kind = Band::Kind::ColumnHeader;
    layout.columnHeader->name = QStringLiteral("ColumnHeader");
    layout.columnHeader->height = lineHeight + 1;
    for (size_t i = 0; i < columns_.size(); ++i) {
        ReportObject o = text(QStringLiteral("ColumnTitle_%1").arg(columns_[i].field), lefts[i], 0, widths[i],
                              lineHeight + 1, columns_[i].title, bold, Qt::AlignHCenter);
        // These three work together: a long title wraps and grows its cell downwards, and the
        // stretch gives the neighbouring cells the same final height so the frames stay even.
        o.wordWrap = true;
        o.autoHeight = true;
        o.stretchToBand = true;
        o.frame = FrameAll;
        o.frameWidth = 0.2;
        o.background = QColor(0xe4, 0xe9, 0xf0);
        layout.columnHeader->objects.push_back(o);
    }

    DataSection section;
    section.name = QStringLiteral("ListData");
    section.dataset = dataset_;
    section.band.kind = Band::Kind::Data;
    section.band.name = QStringLiteral("ListRow");
    section.band.height = lineHeight;
    for (size_t i = 0; i < columns_.size(); ++i) {
        // Exactly one placeholder with nothing around it, which lets TextTemplate treat the cell
        // as a single expression and keep its raw value, for instance as a number in a
        // spreadsheet.
        ReportObject o = text(QStringLiteral("Cell_%1").arg(columns_[i].field), lefts[i], 0, widths[i], lineHeight,
                              u'[' + fieldRef(dataset_, columns_[i].field) + u']', font, alignOf(columns_[i]));
        o.format = columns_[i].format;
        o.frame = FrameAll;
        o.frameWidth = 0.1;
        o.stretchToBand = true;
        section.band.objects.push_back(o);
    }

    // Totals: the label spans the columns before the first total column.
    size_t firstTotal = columns_.size();
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].total) {
            firstTotal = i;
            break;
        }
    const bool hasTotals = firstTotal < columns_.size();
    // Shared by the group footers and the summary, and called only when hasTotals is true.
    auto totalsBand = [&](Band::Kind kind, const QString& name, const QString& label) {
        auto band = std::make_unique<Band>();
        band->kind = kind;
        band->name = name;
        band->height = lineHeight + 1;
        // With widths 30, 60 and 40 and a total on the third column, firstTotal is 2 and the label
        // gets lefts[2] = 90 mm, ending where the sum begins. The min() keeps the index within the
        // vector.
        const double labelWidth = firstTotal > 0 ? lefts[std::min(firstTotal, columns_.size() - 1)] : tableWidth;
        ReportObject l = text(name + QStringLiteral("Label"), 0, 0, hasTotals && firstTotal > 0 ? labelWidth : tableWidth,
                              lineHeight + 1, label, bold, Qt::AlignLeft);
        l.frame = FrameTop;
        band->objects.push_back(l);
        for (size_t i = firstTotal; i < columns_.size(); ++i) {
            if (!columns_[i].total)
                continue;
            // The SUM names no band or scope, so group footers and the summary carry the same
            // expression and differ only in the band that holds it. Position, alignment and format
            // repeat those of the data cells above.
            ReportObject o = text(QStringLiteral("%1_%2").arg(name, columns_[i].field), lefts[i], 0, widths[i], lineHeight + 1,
                                  QStringLiteral("[SUM(%1)]").arg(fieldRef(dataset_, columns_[i].field)), bold, alignOf(columns_[i]));
            o.format = columns_[i].format;
            o.frame = FrameTop;
            band->objects.push_back(o);
        }
        return band;
    };

    for (size_t g = 0; g < groups_.size(); ++g) {
        Group group;
        group.name = QStringLiteral("Group%1").arg(g + 1);
        // An expression, not a template, hence without the square brackets that the header text
        // has.
        group.condition = fieldRef(dataset_, groups_[g].field);
        group.newPage = groups_[g].newPage;
        group.repeatHeader = true;
        group.header = std::make_unique<Band>();
        group.header->kind = Band::Kind::GroupHeader;
        group.header->name = QStringLiteral("GroupHeader%1").arg(g + 1);
        group.header->height = lineHeight + 1;
        ReportObject h = text(QStringLiteral("GroupTitle%1").arg(g + 1), 0, 0, tableWidth, lineHeight + 1, groups_[g].header,
                              bold, Qt::AlignLeft);
        // Only the outermost group is shaded; inner ones get an invalid colour, meaning
        // transparent.
        h.background = g == 0 ? QColor(0xf2, 0xf2, 0xf2) : QColor();
        group.header->objects.push_back(h);
        // The label repeats the group's header template, so its placeholders are filled in here as
        // well: "Total" gives Total [orders."city"].
        if (hasTotals)
            group.footer = totalsBand(Band::Kind::GroupFooter, QStringLiteral("GroupFooter%1").arg(g + 1),
                                      totalLabel_ + u' ' + groups_[g].header);
        // Group owns its bands through unique_ptr and can't be copied, so it is moved, as is the
        // section below. Neither may be used afterwards.
        section.groups.push_back(std::move(group));
    }
    layout.sections.push_back(std::move(section));
    if (hasTotals)
        layout.summary = totalsBand(Band::Kind::Summary, QStringLiteral("Summary"), totalLabel_);

    layout.pageFooter = std::make_unique<Band>();
    layout.pageFooter->kind = Band::Kind::PageFooter;
    layout.pageFooter->name = QStringLiteral("PageFooter");
    layout.pageFooter->height = 6;
    FontStyle small = font;
    // One point smaller than the table text, but not below 6: 9 pt gives 8, 6.5 pt gives 6.
    small.size = std::max(6.0, fontSize_ - 1);
    ReportObject date = text(QStringLiteral("PrintDate"), 0, 1, tableWidth / 2, 5, QStringLiteral("[DATE]"), small, Qt::AlignLeft);
    date.format = QStringLiteral("dd-mm-yyyy");
    date.frame = FrameTop;
    layout.pageFooter->objects.push_back(date);
    // Takes the right half of the table width and the date the left half. Both have a top frame at
    // the same height, which together forms one line across the table.
    ReportObject pages = text(QStringLiteral("PageNumber"), tableWidth / 2, 1, tableWidth / 2, 5,
                              QStringLiteral("Страна [PAGE#] од [TOTALPAGES#]"), small, Qt::AlignRight);
    pages.frame = FrameTop;
    layout.pageFooter->objects.push_back(pages);
    return layout;
}

} // namespace kovra::report
