/*
 * Compiles a layout into bands with parsed expressions, then walks the bound datasets and places
 * filled bands on pages. Report keeps the layout, sources and variables, and builds a fresh Engine
 * for prepare() and layOut(). The Engine's constructor resolves the names; run() then makes one
 * pass, or two when a page count or page total is needed before it is known. In a pass,
 * currentRow_ is the shared state: the printing methods move it, and expressions call back into
 * the Engine to read fields, variables and aggregates for it. Finished pages go to a sink or
 * gather in a PreparedReport, whose text lookups close the code.
 */
#include "report/report.h"

#include "report/barcode.h"
#include "report/expression.h"
#include "report/render.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kovra::report {

// Reports run to thousands of pages; keep an item small (docs/performance.md).
static_assert(sizeof(PreparedItem) <= 40);

// Lets ItemStyle be a QHash key, found through the namespace of ItemStyle. Styles that compare
// equal must hash alike, so a field that the comparison ignores must not be added here.
static size_t qHash(const ItemStyle& s, size_t seed = 0)
{
    return qHashMulti(seed, s.font, s.flags, s.frame, s.pen, s.color, s.background, s.numberFormat);
}

namespace {

// Built-in names get negative slots because slots from 0 up index variableValues_. variable(int)
// must handle each value listed here.
constexpr int kVarPage = -1;
constexpr int kVarTotalPages = -2;
constexpr int kVarDate = -3;
constexpr int kVarTime = -4;
constexpr int kVarLine = -5;

// The role of the band that holds an expression decides the default range of its aggregates, and
// whether it prints at the top of a page.
enum class Role {
    Title, PageHeader, ColumnHeader, SectionBand, GroupHeader, GroupFooter, SectionFooter,
    DetailBand, DetailHeader, DetailFooter, Summary, PageFooter
};

// An object of the layout with its expressions parsed. The raw pointers refer into the Layout,
// which must outlive the Engine. boldFont is entered in the font table at compile time, so a bold
// highlight needs no new font while pages are being made.
struct CObject {
    const ReportObject* o = nullptr;
    QString name;
    TextTemplate text;
    Expression hide;
    Expression field;
    std::vector<std::pair<Expression, const Highlight*>> highlights;
    int font = 0;
    int boldFont = 0;
};

// section, level and detail are indices into sections_, its groups and its details, with -1 where
// one does not apply. Child bands carry the same role and indices as their parent.
struct CBand {
    const Band* b = nullptr;
    Role role = Role::Title;
    int section = -1;
    int level = -1;
    int detail = -1;
    Expression hide;
    std::vector<CObject> objects;
    std::vector<CBand> children;
};

struct CGroup {
    const Group* g = nullptr;
    Expression condition;
    std::unique_ptr<CBand> header;
    std::unique_ptr<CBand> footer;
};

struct CDetail {
    const DetailSection* d = nullptr;
    int source = -1;
    int masterKey = -1;
    int detailKey = -1;
    std::unique_ptr<CBand> header;
    CBand band;
    std::unique_ptr<CBand> footer;
    // Keys are compared as text, so a master key 5 stored as a number finds detail rows whose key
    // is the string "5".
    QHash<QString, std::vector<int>> index; // master key text -> detail rows
};

struct CSection {
    const DataSection* s = nullptr;
    int source = -1;
    std::vector<CGroup> groups;
    CBand band;
    std::vector<CDetail> details;
    std::unique_ptr<CBand> footer;
    // Dataset row numbers. Other code speaks of positions in this vector, which differ from row
    // numbers once a row is hidden: with row 1 of 0..2 hidden, position 1 is row 2.
    std::vector<int> rows;                 // rows that print, in order
    std::vector<std::vector<char>> starts; // [level][position]: a group starts here
    // Set by prepareRows, so a second pass reuses the same rows and group starts.
    bool rowsReady = false;
};

// Page and Running add up while rows print. The other modes are worked out on request by walking
// the rows again, so they can include rows that have not printed yet.
enum class AggMode { Report, Group, Page, Running, DetailOfMaster };

struct Agg {
    AggregateKind kind = AggregateKind::Sum;
    const Node* argument = nullptr;
    int section = -1;
    int detail = -1;
    AggMode mode = AggMode::Report;
    int level = -1;          // Group: the level; Running: reset at this level's start (-1 never)
    // Accumulated state (Page, Running)
    double sum = 0, min = 0, max = 0;
    qint64 count = 0;
    void reset() { sum = min = max = 0; count = 0; }
    // COUNT takes null values too, while the other kinds skip them: for 10, null and 20 the
    // average is 30 / 2 = 15. The first value taken seeds min and max, so the zeros left by
    // reset() cannot win.
    void add(const QVariant& v)
    {
        if (kind != AggregateKind::Count && (!v.isValid() || v.isNull()))
            return;
        const double d = v.toDouble();
        if (count == 0) min = max = d;
        min = std::min(min, d);
        max = std::max(max, d);
        sum += d;
        ++count;
    }
    QVariant result() const
    {
        // With no values, Sum and Avg give 0, whereas Min and Max give an invalid QVariant because
        // no number would be true.
        switch (kind) {
        case AggregateKind::Sum: return sum;
        case AggregateKind::Count: return double(count);
        case AggregateKind::Min: return count ? QVariant(min) : QVariant();
        case AggregateKind::Max: return count ? QVariant(max) : QVariant();
        case AggregateKind::Avg: return count ? QVariant(sum / double(count)) : QVariant(0.0);
        }
        return {};
    }
};

// One object filled for the current row, before it is placed on a page.
struct Filled {
    const CObject* co = nullptr;
    QRectF rect;
    QString text;
    bool hasNumber = false;
    double number = 0;
    int font = 0;
    QColor color;
    QColor background;
    QImage image;
};

// Resolver is the side used while expressions are parsed: it turns names into indices. Evaluator
// is the side used while bands are filled: it turns those indices into values for the current
// rows.
class Engine : public Resolver, public Evaluator {
public:
    Engine(const Layout& layout, const QHash<QString, const ReportDataSource*>& sources,
           const QHash<QString, QVariant>& variables, const Translator& translator)
        : layout_(layout), translator_(translator)
    {
        // Names and sources are appended together, so one index serves sourceNames_, sourceList_
        // and currentRow_.
        for (auto it = sources.begin(); it != sources.end(); ++it) {
            sourceNames_.append(it.key());
            sourceList_.push_back(it.value());
        }
        for (auto it = variables.begin(); it != variables.end(); ++it) {
            variableNames_.append(it.key());
            variableValues_.append(it.value());
        }
        currentRow_.assign(sourceList_.size(), 0);
        // Comes last because parsing looks names up in the lists filled above. Unknown names throw
        // ReportError out of the constructor.
        compile();
    }

    // Lays the report out: each page goes to the sink and is dropped, or
    // without a sink into result(). False when the sink stopped it.
    bool run(const PageSink* sink)
    {
        // Taken once, so that both passes and all pages show the same date and time.
        const QDateTime now = QDateTime::currentDateTime();
        today_ = now.date();
        nowTime_ = now.time();
        sink_ = sink;
        // The flags were set during compilation. The first pass stores no pages; it only finds the
        // page count and the page totals that the second pass prints.
        if (usesTotalPages_ || usesPageTotals_) {
            pass(false);
            totalPages_ = pageNo_;
        }
        try {
            pass(true);
        } catch (const Stopped&) {
            return false;
        }
        return true;
    }

    // Moves the report out, so it can be fetched once after a run.
    PreparedReport result() { return std::move(out_); }

    // Resolver
    FieldRef field(const QString& dataset, const QString& field) override
    {
        const int s = sourceIndex(dataset);
        if (s < 0)
            throw ReportError(QStringLiteral("%1: no dataset named \"%2\"").arg(where_, dataset));
        const int f = sourceList_[size_t(s)]->fieldIndex(field);
        if (f < 0)
            throw ReportError(QStringLiteral("%1: dataset \"%2\" has no field \"%3\"").arg(where_, dataset, field));
        return {s, f};
    }

    // The caller's variables are searched first, so one named DATE hides the built-in. Lookup
    // ignores case.
    int variable(const QString& name) override
    {
        for (int i = 0; i < variableNames_.size(); ++i)
            if (variableNames_[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        const QString upper = name.toUpper();
        if (upper == u"PAGE#") return kVarPage;
        // Merely naming the total in an expression switches the extra pass on, even if the band
        // that holds it is later hidden.
        if (upper == u"TOTALPAGES#") { usesTotalPages_ = true; return kVarTotalPages; }
        if (upper == u"DATE") return kVarDate;
        if (upper == u"TIME") return kVarTime;
        if (upper == u"LINE#") return kVarLine;
        throw ReportError(QStringLiteral("%1: unknown name \"%2\"").arg(where_, name));
    }

    // Chooses the rows an aggregate covers from where it stands, then lets an explicit scope
    // override that. The returned id is an index into aggs_, and the parsed expression passes it
    // back to aggregate(int).
    int aggregate(AggregateKind kind, const Node* argument, int argumentSource, const QString& bandName,
                  const QString& scope) override
    {
        Agg a;
        a.kind = kind;
        a.argument = argument;
        findTarget(argumentSource, bandName, a.section, a.detail);
        const CBand& host = *host_;
        const bool sameSection = host.section == a.section;
        const bool hostInData = host.role == Role::SectionBand || host.role == Role::DetailBand
                                || host.role == Role::DetailHeader || host.role == Role::DetailFooter;
        // By default a SUM over the section's data covers the page in a page header or footer,
        // runs on in the section's own band, covers the group in a group header or footer, and
        // covers all rows in a summary. A total of detail rows in the master's band covers that
        // master's details.
        if (host.role == Role::PageHeader || host.role == Role::PageFooter) {
            a.mode = AggMode::Page;
        } else if (sameSection && a.detail < 0 && hostInData) {
            a.mode = AggMode::Running;
        } else if (sameSection && a.detail >= 0 && host.role == Role::DetailBand && host.detail == a.detail) {
            a.mode = AggMode::Running;
        } else if (sameSection && a.detail >= 0 && (hostInData || host.role == Role::SectionBand)) {
            a.mode = AggMode::DetailOfMaster;
        } else if (sameSection && (host.role == Role::GroupHeader || host.role == Role::GroupFooter)) {
            a.mode = AggMode::Group;
            a.level = host.level;
        } else {
            a.mode = AggMode::Report;
        }
        if (scope == u"report") {
            a.mode = AggMode::Report;
        } else if (scope == u"page") {
            a.mode = AggMode::Page;
        } else if (scope == u"running") {
            a.mode = AggMode::Running;
            a.level = -1;
        } else if (scope == u"group" && a.mode == AggMode::Running) {
            // The innermost level is enough: when an outer group starts, the inner ones start as
            // well, so the total is reset there too. Without groups this gives -1, which means no
            // reset by group.
            a.level = int(sections_[size_t(a.section)].s->groups.size()) - 1;
        } else if (!scope.isEmpty() && scope != u"group") {
            // A running total that starts again with the named group.
            const auto& groups = sections_[size_t(a.section)].s->groups;
            const auto named = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
                return g.name.compare(scope, Qt::CaseInsensitive) == 0;
            });
            // A group's name is accepted only for totals that run, that is, in a data band of the
            // aggregate's own section.
            if (a.mode != AggMode::Running || named == groups.end())
                throw ReportError(
                    QStringLiteral("%1: aggregate scope must be report, page, running, group or a group's name")
                        .arg(where_));
            a.level = int(named - groups.begin());
        }
        // Such a band prints before the page's rows have been added up, so its value has to come
        // from a first pass.
        if (a.mode == AggMode::Page && printsAtPageTop(host))
            usesPageTotals_ = true;
        aggs_.push_back(a);
        return int(aggs_.size()) - 1;
    }

    // Evaluator
    QVariant fieldValue(int source, int field) override
    {
        // Expressions see whatever row currentRow_ holds, so callers set it before evaluating and
        // put it back after a detour.
        return sourceList_[size_t(source)]->value(currentRow_[size_t(source)], field);
    }

    QVariant variable(int slot) override
    {
        switch (slot) {
        case kVarPage: return pageNo_;
        case kVarTotalPages: return totalPages_;
        case kVarDate: return today_;
        case kVarTime: return nowTime_.toString(QStringLiteral("H:mm:ss"));
        case kVarLine: return line_;
        default: return variableValues_[slot];
        }
    }

    // Answers page and running totals from their accumulators, and the other modes by walking a
    // range of positions with currentRow_ moved along.
    QVariant aggregate(int id) override
    {
        Agg& a = aggs_[size_t(id)];
        // The top of a page prints before its rows: it shows the page's
        // totals as the first pass found them.
        if (a.mode == AggMode::Page && atPageTop_ && size_t(pageNo_) <= pageTotals_.size())
            return pageTotals_[size_t(pageNo_ - 1)][size_t(id)];
        if (a.mode == AggMode::Page || a.mode == AggMode::Running)
            return a.result();
        CSection& s = sections_[size_t(a.section)];
        int from = 0, to = int(s.rows.size());
        if (a.mode == AggMode::Group) {
            from = groupRange_[size_t(a.section)][size_t(a.level)].first;
            to = groupRange_[size_t(a.section)][size_t(a.level)].second;
        } else if (a.mode == AggMode::DetailOfMaster) {
            from = masterPos_[size_t(a.section)];
            to = from + 1;
        }
        // The copy keeps the kind and argument but starts from zero; the entry in aggs_ stays
        // unchanged.
        Agg result = a;
        result.reset();
        const int masterSource = s.source;
        // The row must come back afterwards, because the band being filled still reads its other
        // fields from it.
        const int savedMaster = currentRow_[size_t(masterSource)];
        for (int pos = from; pos < to; ++pos) {
            currentRow_[size_t(masterSource)] = s.rows[size_t(pos)];
            if (a.detail < 0) {
                result.add(a.argument ? Expression::evaluateNode(a.argument, *this) : QVariant(1));
                continue;
            }
            CDetail& d = s.details[size_t(a.detail)];
            const int savedDetail = currentRow_[size_t(d.source)];
            // For a detail total in a group footer, the outer loop visits the group's masters and
            // this one the printing details of each. Masters with 2 and 3 such rows give a COUNT
            // of 5.
            for (int row : detailRows(d, s.source)) {
                currentRow_[size_t(d.source)] = row;
                result.add(a.argument ? Expression::evaluateNode(a.argument, *this) : QVariant(1));
            }
            currentRow_[size_t(d.source)] = savedDetail;
        }
        currentRow_[size_t(masterSource)] = savedMaster;
        return result.result();
    }

private:
    const Layout& layout_;
    const Translator& translator_;
    QStringList sourceNames_;
    std::vector<const ReportDataSource*> sourceList_;
    QStringList variableNames_;
    QVariantList variableValues_;
    // The current row of each dataset, by source index.
    std::vector<int> currentRow_;

    std::unique_ptr<CBand> title_, pageHeader_, columnHeader_, summary_, pageFooter_;
    std::vector<CSection> sections_;
    std::vector<Agg> aggs_;
    std::vector<FontStyle> fonts_;
    bool usesTotalPages_ = false;
    bool usesPageTotals_ = false; // a page aggregate prints at the top of a page
    // Names the place being compiled, for error messages.
    QString where_;
    // The band being compiled, used to pick default ranges for aggregates; null once compile() has
    // finished.
    const CBand* host_ = nullptr;
    QHash<QString, QImage> pictures_;

    // Printing state
    struct Stopped {};
    const PageSink* sink_ = nullptr;
    // False in the first pass: heights and page breaks are worked out but no items are kept.
    bool store_ = true;
    PreparedReport out_;
    QHash<ItemStyle, quint32> styleIndex_;
    QHash<qint64, quint32> imageIndex_;
    PreparedPage page_;
    int pageNo_ = 0;
    int totalPages_ = 0;
    bool atPageTop_ = false;
    std::vector<QVariantList> pageTotals_; // [page][aggregate], from the first pass
    int line_ = 0;
    double y_ = 0;
    double xOffset_ = 0; // the column a row of a section with columns prints in
    // True once a body band has printed on this page. Page breaks are made only then, so a band
    // taller than a page cannot cause one empty page after another.
    bool pageHasBody_ = false;
    int activeSection_ = -1;
    // How many group levels, counted from the outermost, may repeat their header on a new page.
    int openLevels_ = 0;
    // By [section][level]: the open group as a half-open range of positions in CSection::rows. {3,
    // 7} covers positions 3 to 6.
    std::vector<std::vector<std::pair<int, int>>> groupRange_;
    // The position, not the dataset row, of each section's current row.
    std::vector<int> masterPos_;
    QDate today_;
    QTime nowTime_;

    int sourceIndex(const QString& name) const
    {
        for (int i = 0; i < sourceNames_.size(); ++i)
            if (sourceNames_[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Equal fonts share one entry. Indices stay valid because the table only grows.
    int fontIndex(const FontStyle& style)
    {
        for (size_t i = 0; i < fonts_.size(); ++i)
            if (fonts_[i] == style)
                return int(i);
        fonts_.push_back(style);
        return int(fonts_.size()) - 1;
    }

    // Finds the section and detail an aggregate reads. A band name decides if given; otherwise the
    // argument's dataset does, and a COUNT without either takes the host's own data. A detail of
    // -1 means the section's own rows.
    void findTarget(int argumentSource, const QString& bandName, int& section, int& detail)
    {
        for (size_t si = 0; si < sections_.size(); ++si) {
            const CSection& s = sections_[si];
            if (!bandName.isEmpty()) {
                if (s.s->band.name.compare(bandName, Qt::CaseInsensitive) == 0) {
                    section = int(si);
                    detail = -1;
                    return;
                }
                for (size_t di = 0; di < s.details.size(); ++di)
                    if (s.details[di].d->band.name.compare(bandName, Qt::CaseInsensitive) == 0) {
                        section = int(si);
                        detail = int(di);
                        return;
                    }
            }
        }
        if (!bandName.isEmpty())
            throw ReportError(QStringLiteral("%1: no data band named \"%2\"").arg(where_, bandName));
        if (argumentSource < 0) {
            if (host_->section >= 0) {
                section = host_->section;
                detail = host_->role == Role::DetailBand || host_->role == Role::DetailFooter ? host_->detail : -1;
                return;
            }
            if (sections_.empty())
                throw ReportError(QStringLiteral("%1: COUNT without a data band").arg(where_));
            // Outside any section a bare COUNT counts the first section's rows.
            section = 0;
            detail = -1;
            return;
        }
        // Prefer the host's own section when it reads the same dataset.
        auto match = [&](size_t si) {
            // The section's own dataset is tried before those of its details, so a dataset used
            // for both resolves to the master rows.
            const CSection& s = sections_[si];
            if (s.source == argumentSource) {
                section = int(si);
                detail = -1;
                return true;
            }
            for (size_t di = 0; di < s.details.size(); ++di)
                if (s.details[di].source == argumentSource) {
                    section = int(si);
                    detail = int(di);
                    return true;
                }
            return false;
        };
        if (host_->section >= 0 && match(size_t(host_->section)))
            return;
        for (size_t si = 0; si < sections_.size(); ++si)
            if (match(si))
                return;
        throw ReportError(QStringLiteral("%1: aggregate over dataset \"%2\", which no data band prints")
                              .arg(where_, sourceNames_[argumentSource]));
    }

    // Bands printed before the rows of their page.
    bool printsAtPageTop(const CBand& band) const
    {
        switch (band.role) {
        case Role::Title:
        case Role::PageHeader:
        case Role::ColumnHeader:
            return true;
        case Role::GroupHeader:
            // A group header prints at the top of a page only if it repeats there.
            return sections_[size_t(band.section)].groups[size_t(band.level)].g->repeatHeader;
        default:
            return false;
        }
    }

    void compileBand(CBand& cb, const Band& band, Role role, int section, int level, int detail)
    {
        cb.b = &band;
        cb.role = role;
        cb.section = section;
        cb.level = level;
        cb.detail = detail;
        // Must be set before any parsing below, as aggregate() reads the host's role and indices
        // while the expression is parsed.
        host_ = &cb;
        where_ = QStringLiteral("band %1").arg(band.name.isEmpty() ? QStringLiteral("(unnamed)") : band.name);
        cb.hide = Expression::parse(band.hideIf, *this);
        for (const ReportObject& o : band.objects) {
            CObject co;
            co.o = &o;
            where_ = QStringLiteral("object %1").arg(o.name.isEmpty() ? QStringLiteral("(unnamed)") : o.name);
            QString text = o.text;
            // Only named text objects are translated, since the name is the key passed to the
            // translator.
            if (translator_ && o.kind == ReportObject::Kind::Text && !o.name.isEmpty())
                text = translator_(o.name, text);
            // A picture's file name is parsed as a template too, so it can contain expressions
            // that change from row to row.
            if (o.kind == ReportObject::Kind::Picture)
                text = o.file;
            co.text = TextTemplate::parse(text, *this);
            co.hide = Expression::parse(o.hideIf, *this);
            co.field = Expression::parse(o.field, *this);
            for (const Highlight& h : o.highlights)
                co.highlights.emplace_back(Expression::parse(h.condition, *this), &h);
            co.font = fontIndex(o.font);
            FontStyle bold = o.font;
            bold.bold = true;
            co.boldFont = fontIndex(bold);
            cb.objects.push_back(std::move(co));
        }
        // Sized before the recursion, so the addresses held in host_ do not move while the
        // children are compiled.
        cb.children.resize(band.children.size());
        for (size_t i = 0; i < band.children.size(); ++i)
            compileBand(cb.children[i], band.children[i], role, section, level, detail);
    }

    std::unique_ptr<CBand> compileOptional(const std::unique_ptr<Band>& band, Role role, int section = -1,
                                           int level = -1, int detail = -1)
    {
        if (!band)
            return nullptr;
        auto cb = std::make_unique<CBand>();
        compileBand(*cb, *band, role, section, level, detail);
        return cb;
    }

    // Resolves datasets and keys of all sections first, then parses the bands, and finally indexes
    // the detail rows. Errors in names therefore appear before any page is made.
    void compile()
    {
        // Sections first, so that aggregates anywhere can find their data band.
        sections_.resize(layout_.sections.size());
        for (size_t si = 0; si < layout_.sections.size(); ++si) {
            const DataSection& ds = layout_.sections[si];
            CSection& s = sections_[si];
            s.s = &ds;
            where_ = QStringLiteral("data %1").arg(ds.name.isEmpty() ? ds.dataset : ds.name);
            s.source = sourceIndex(ds.dataset);
            if (s.source < 0)
                throw ReportError(QStringLiteral("%1: no dataset named \"%2\"").arg(where_, ds.dataset));
            s.details.resize(ds.details.size());
            for (size_t di = 0; di < ds.details.size(); ++di) {
                CDetail& d = s.details[di];
                d.d = &ds.details[di];
                d.source = sourceIndex(d.d->dataset);
                if (d.source < 0)
                    throw ReportError(QStringLiteral("%1: no dataset named \"%2\"").arg(where_, d.d->dataset));
                // field() resolves the key names here just as it does for expressions, and throws
                // if the dataset does not have them.
                d.masterKey = field(ds.dataset, d.d->masterKey).field;
                d.detailKey = field(d.d->dataset, d.d->detailKey).field;
            }
        }
        title_ = compileOptional(layout_.title, Role::Title);
        pageHeader_ = compileOptional(layout_.pageHeader, Role::PageHeader);
        columnHeader_ = compileOptional(layout_.columnHeader, Role::ColumnHeader);
        for (size_t si = 0; si < layout_.sections.size(); ++si) {
            const DataSection& ds = layout_.sections[si];
            CSection& s = sections_[si];
            const int sec = int(si);
            s.groups.resize(ds.groups.size());
            for (size_t gi = 0; gi < ds.groups.size(); ++gi) {
                CGroup& g = s.groups[gi];
                g.g = &ds.groups[gi];
                where_ = QStringLiteral("group %1").arg(g.g->name);
                // A condition belongs to no band, so a temporary host stands for the section's row
                // band while it is parsed.
                CBand conditionHost;
                conditionHost.section = sec;
                conditionHost.role = Role::SectionBand;
                host_ = &conditionHost;
                g.condition = Expression::parse(g.g->condition, *this);
                g.header = compileOptional(g.g->header, Role::GroupHeader, sec, int(gi));
                g.footer = compileOptional(g.g->footer, Role::GroupFooter, sec, int(gi));
            }
            compileBand(s.band, ds.band, Role::SectionBand, sec, -1, -1);
            for (size_t di = 0; di < ds.details.size(); ++di) {
                CDetail& d = s.details[di];
                d.header = compileOptional(d.d->header, Role::DetailHeader, sec, -1, int(di));
                compileBand(d.band, d.d->band, Role::DetailBand, sec, -1, int(di));
                d.footer = compileOptional(d.d->footer, Role::DetailFooter, sec, -1, int(di));
            }
            s.footer = compileOptional(ds.footer, Role::SectionFooter, sec);
        }
        summary_ = compileOptional(layout_.summary, Role::Summary);
        pageFooter_ = compileOptional(layout_.pageFooter, Role::PageFooter);
        host_ = nullptr;
        for (CSection& s : sections_)
            for (CDetail& d : s.details) {
                const ReportDataSource* src = sourceList_[size_t(d.source)];
                // Reading each detail dataset once here spares a full scan for each master row.
                // Within a key, rows keep their dataset order.
                for (int r = 0; r < src->rowCount(); ++r)
                    d.index[src->value(r, d.detailKey).toString()].push_back(r);
            }
    }

    // ---- filling ----

    bool bandHidden(const CBand& cb)
    {
        return !cb.b->visible || (!cb.hide.isNull() && truthy(cb.hide.evaluate(*this)));
    }

    // Images are cached by the path as written, and a file that fails to load is cached as a null
    // image, so it is tried only once. Relative paths start from the layout's base directory if it
    // has one.
    const QImage& picture(const QString& path)
    {
        auto it = pictures_.find(path);
        if (it != pictures_.end())
            return *it;
        const QString full = QDir::isRelativePath(path) && !layout_.baseDir.isEmpty()
                                 ? QDir(layout_.baseDir).filePath(path)
                                 : path;
        return *pictures_.insert(path, QImage(full));
    }

    // Fills the band's objects for the current row; returns the band height.
    double fill(const CBand& cb, std::vector<Filled>& out, bool full)
    {
        out.clear();
        double height = cb.b->height;
        for (const CObject& co : cb.objects) {
            const ReportObject& o = *co.o;
            if (!o.visible || (!co.hide.isNull() && truthy(co.hide.evaluate(*this))))
                continue;
            const bool measure = o.kind == ReportObject::Kind::Text && o.autoHeight;
            Filled f;
            f.co = &co;
            f.rect = o.rect;
            if (full || measure) {
                f.font = co.font;
                f.color = o.color;
                f.background = o.background;
                // The first condition that holds wins. Highlights are checked when measuring too,
                // because bold text is wider and may need another line.
                for (const auto& [condition, h] : co.highlights) {
                    if (!truthy(condition.evaluate(*this)))
                        continue;
                    if (h->color.isValid()) f.color = h->color;
                    if (h->background.isValid()) f.background = h->background;
                    if (h->bold) f.font = co.boldFont;
                    break;
                }
                if (o.kind == ReportObject::Kind::Text || o.kind == ReportObject::Kind::Barcode) {
                    // A text made of one expression keeps its numeric value beside the formatted
                    // text. Mixed text such as a label followed by an amount, and rich text, carry
                    // no number.
                    if (const Expression* single = co.text.singleExpression(); single && !o.rich) {
                        const QVariant v = single->evaluate(*this);
                        const auto type = v.typeId();
                        f.hasNumber = type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
                                      || type == QMetaType::Float || type == QMetaType::UInt;
                        f.number = f.hasNumber ? v.toDouble() : 0;
                        f.text = displayText(v, o.format);
                    } else {
                        f.text = co.text.evaluate(*this, o.format, o.rich);
                    }
                }
            }
            if (measure) {
                const int flags = int(o.align) | (o.wordWrap ? Qt::TextWordWrap : 0);
                const double needed = textHeight(f.text, fonts_[size_t(f.font)], o.rect.width(), flags, o.rich);
                // The text may grow beyond its designed height but never shrinks below it.
                f.rect.setHeight(std::max(o.rect.height(), needed));
            }
            if (full && o.kind == ReportObject::Kind::Picture) {
                if (!co.field.isNull()) {
                    const QVariant v = co.field.evaluate(*this);
                    if (v.typeId() == QMetaType::QByteArray)
                        f.image = QImage::fromData(v.toByteArray());
                    else if (!v.toString().isEmpty())
                        f.image = picture(v.toString());
                } else {
                    const QString path = co.text.evaluate(*this, {});
                    if (!path.isEmpty())
                        f.image = picture(path);
                }
            }
            if (full && o.kind == ReportObject::Kind::Barcode) {
                QString error;
                // On failure the error message replaces the text, and place() prints it in red
                // instead of the symbol.
                f.image = renderBarcode(o.symbology, f.text, o.showText, &error);
                if (f.image.isNull())
                    f.text = error;
            }
            // In a 6 mm band, a text at 1 mm that needs 8.4 mm ends at 9.4, so the band becomes
            // 9.4 mm high.
            height = std::max(height, f.rect.bottom());
            out.push_back(std::move(f));
        }
        // A second loop, because the final height is known only after all objects have been
        // measured.
        for (Filled& f : out)
            if (f.co->o->stretchToBand)
                f.rect.setHeight(height - f.rect.top());
        return height;
    }

    // Items refer to a shared style by number, which keeps them small. The table and styleIndex_
    // must be reset together, or the numbers would point at other styles.
    quint32 styleIndex(const ItemStyle& style)
    {
        const auto it = styleIndex_.constFind(style);
        if (it != styleIndex_.constEnd())
            return *it;
        out_.styles.push_back(style);
        return *styleIndex_.insert(style, quint32(out_.styles.size() - 1));
    }

    quint32 imageIndex(const QImage& image)
    {
        // Copies of one QImage share a cache key, so a logo taken from pictures_ and printed many
        // times is stored once.
        const auto it = imageIndex_.constFind(image.cacheKey());
        if (it != imageIndex_.constEnd())
            return *it;
        out_.images.push_back(image);
        return *imageIndex_.insert(image.cacheKey(), quint32(out_.images.size() - 1));
    }

    // Turns filled objects into items in page coordinates, in layout order. It does nothing in the
    // first pass, where only the cursor matters.
    void place(const std::vector<Filled>& filled, double top)
    {
        if (!store_)
            return;
        const double left = layout_.page.marginLeft + xOffset_;
        for (const Filled& f : filled) {
            const ReportObject& o = *f.co->o;
            PreparedItem item;
            const QRectF rect = f.rect.translated(left, top);
            item.x = float(rect.x());
            item.y = float(rect.y());
            item.width = float(rect.width());
            item.height = float(rect.height());
            ItemStyle style;
            style.color = f.color.rgba();
            style.background = f.background.isValid() ? f.background.rgba() : 0;
            style.pen = o.frameWidth;
            const QString* text = nullptr;
            switch (o.kind) {
            case ReportObject::Kind::Text:
                item.kind = o.rich ? PreparedItem::Kind::RichText : PreparedItem::Kind::Text;
                text = &f.text;
                style.font = f.font;
                style.flags = int(o.align) | (o.wordWrap ? Qt::TextWordWrap : 0);
                style.frame = o.frame;
                style.numberFormat = o.format;
                item.hasNumber = f.hasNumber;
                item.number = f.number;
                break;
            case ReportObject::Kind::Line:
                item.kind = PreparedItem::Kind::Line;
                break;
            case ReportObject::Kind::Rect:
                item.kind = PreparedItem::Kind::Rect;
                break;
            case ReportObject::Kind::Picture:
                item.kind = PreparedItem::Kind::Image;
                style.flags = o.keepAspect ? ImageKeepAspect : 0;
                // An object without an image leaves no item at all; `continue` here goes on to the
                // next object.
                if (f.image.isNull())
                    continue;
                item.ref = imageIndex(f.image);
                break;
            case ReportObject::Kind::Barcode:
                if (f.image.isNull()) {
                    item.kind = PreparedItem::Kind::Text;
                    text = &f.text;
                    style.color = QColor(Qt::red).rgba();
                    style.font = f.font;
                } else {
                    item.kind = PreparedItem::Kind::Image;
                    item.ref = imageIndex(f.image);
                    style.flags = ImageSharp;
                }
                break;
            }
            if (text) {
                // The page keeps its texts in one string and an item stores offset and length. The
                // offset must be taken before appending: after a text of 12 characters, the next
                // one starts at 12.
                item.ref = quint32(page_.text.size());
                item.length = quint32(text->size());
                page_.text.append(*text);
            }
            item.style = styleIndex(style);
            page_.items.push_back(item);
        }
    }

    // The lowest y a body band may reach. The footer's height is kept free when it is visible and
    // due on this page; its hide expression is not consulted, so the limit does not depend on the
    // current row.
    double bottomLimit() const
    {
        double limit = layout_.page.pageSize().height() - layout_.page.marginBottom;
        if (pageFooter_ && pageFooter_->b->visible && (pageNo_ > 1 || pageFooter_->b->printOnFirstPage))
            limit -= pageFooter_->b->height;
        return limit;
    }

    double available() const { return bottomLimit() - y_; }

    // Prints a band and its children at the cursor. Body bands move to a new
    // page when they do not fit (unless the page has no body yet).
    bool print(const CBand& cb, bool body = true, const std::function<void()>& placed = {})
    {
        // Returning here skips the children as well, and tells printRow not to print details.
        if (bandHidden(cb))
            return false;
        std::vector<Filled> filled;
        double height = fill(cb, filled, store_);
        // The small tolerance stops rounding in the sums from pushing a band that exactly fits
        // onto the next page. Headers and footers pass body = false, which also keeps newPage()
        // from calling itself through them.
        if (body && pageHasBody_ && height > available() + 1e-6) {
            newPage();
            // Filled again because page number and page totals have changed, and with them perhaps
            // the texts and the height.
            height = fill(cb, filled, store_);
        }
        // Runs after any page change, so a row is added to the totals of the page it really lands
        // on.
        if (placed)
            placed();
        place(filled, y_);
        y_ += height;
        if (body)
            pageHasBody_ = true;
        // Each child is checked against the remaining space separately, so it may move to the next
        // page without its parent.
        for (const CBand& child : cb.children)
            print(child, body);
        return true;
    }

    // Height of a band with its children for the current row, for keep-together checks.
    double measure(const CBand& cb)
    {
        if (bandHidden(cb))
            return 0;
        std::vector<Filled> filled;
        double h = fill(cb, filled, false);
        for (const CBand& child : cb.children)
            h += measure(child);
        return h;
    }

    // Begins a page in a fixed order: title on the first page, page header, column header, then
    // repeated group headers from the outermost inwards. None of these counts as body.
    void startPage()
    {
        ++pageNo_;
        page_ = PreparedPage();
        page_.size = layout_.page.pageSize();
        y_ = layout_.page.marginTop;
        pageHasBody_ = false;
        // Cleared before the headers print, so the old page's sums cannot show in them.
        for (Agg& a : aggs_)
            if (a.mode == AggMode::Page)
                a.reset();
        atPageTop_ = true;
        if (pageNo_ == 1 && title_)
            print(*title_, false);
        if (pageHeader_ && (pageNo_ > 1 || pageHeader_->b->printOnFirstPage))
            print(*pageHeader_, false);
        if (columnHeader_)
            print(*columnHeader_, false);
        // Outside a section activeSection_ is -1 and no group header repeats.
        if (activeSection_ >= 0) {
            const CSection& s = sections_[size_t(activeSection_)];
            for (int level = 0; level < openLevels_; ++level)
                if (s.groups[size_t(level)].g->repeatHeader && s.groups[size_t(level)].header)
                    print(*s.groups[size_t(level)].header, false);
        }
        atPageTop_ = false;
    }

    // Closes the current page: notes its totals in the first pass, prints the footer, then hands
    // the page over or stores it. The footer comes last because its totals need the page's rows.
    void finishPage()
    {
        if (!store_ && usesPageTotals_) {
            QVariantList totals;
            totals.reserve(qsizetype(aggs_.size()));
            // Aggregates of other modes get an empty place, so that the list can be indexed by
            // aggregate id.
            for (const Agg& a : aggs_)
                totals.append(a.mode == AggMode::Page ? a.result() : QVariant());
            pageTotals_.push_back(std::move(totals));
        }
        if (pageFooter_ && (pageNo_ > 1 || pageFooter_->b->printOnFirstPage)) {
            // The footer has a fixed place above the bottom margin, however little of the page is
            // used.
            y_ = layout_.page.pageSize().height() - layout_.page.marginBottom - pageFooter_->b->height;
            print(*pageFooter_, false);
        }
        if (store_ && sink_) {
            // The sink gets the page together with out_ for its fonts, styles and images. A false
            // result unwinds the whole pass up to run().
            if (!(*sink_)(out_, page_, pageNo_, totalPages_))
                throw Stopped {};
            // Every page brings its own images, so the table holds one page's at most.
            out_.images.clear();
            // Cleared along with the images; a remembered number would otherwise refer to an image
            // that has been dropped.
            imageIndex_.clear();
        } else if (store_) {
            page_.text.squeeze();
            page_.items.shrink_to_fit();
            out_.pages.push_back(std::move(page_));
        }
        page_ = PreparedPage();
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    // ---- data ----

    void prepareRows(CSection& s)
    {
        const ReportDataSource* src = sourceList_[size_t(s.source)];
        s.rows.clear();
        const int n = src->rowCount();
        s.rows.reserve(size_t(n));
        for (int r = 0; r < n; ++r) {
            currentRow_[size_t(s.source)] = r;
            if (s.band.hide.isNull() || !truthy(s.band.hide.evaluate(*this)))
                s.rows.push_back(r);
        }
        s.starts.assign(s.groups.size(), std::vector<char>(s.rows.size(), 0));
        QVariantList previous;
        for (size_t pos = 0; pos < s.rows.size(); ++pos) {
            currentRow_[size_t(s.source)] = s.rows[pos];
            // Once an outer key changes, `changed` stays true for the inner levels. Rows (N, A),
            // (N, B), (S, B) give starts 1 0 1 for the outer group and 1 1 1 for the inner, though
            // B repeats in the last row.
            bool changed = pos == 0;
            for (size_t level = 0; level < s.groups.size(); ++level) {
                const QVariant key = s.groups[level].condition.evaluate(*this);
                if (!changed && keysDiffer(previous[int(level)], key))
                    changed = true;
                if (pos == 0)
                    previous.append(key);
                else
                    previous[int(level)] = key;
                s.starts[level][pos] = changed;
            }
        }
        currentRow_[size_t(s.source)] = 0;
        s.rowsReady = true;
    }

    static bool keysDiffer(const QVariant& a, const QVariant& b)
    {
        // Keys are compared by their displayed text, so values that look the same fall into one
        // group.
        return displayText(a, {}) != displayText(b, {});
    }

    // The detail rows that print for the current master row. Hide expressions are evaluated with
    // each detail row current, and the previous one is restored because aggregates call this in
    // the middle of a band.
    std::vector<int> detailRows(CDetail& d, int masterSource)
    {
        const ReportDataSource* master = sourceList_[size_t(masterSource)];
        const QString key = master->value(currentRow_[size_t(masterSource)], d.masterKey).toString();
        const auto it = d.index.constFind(key);
        if (it == d.index.constEnd())
            return {};
        std::vector<int> rows;
        const int saved = currentRow_[size_t(d.source)];
        for (int r : *it) {
            currentRow_[size_t(d.source)] = r;
            if (d.band.hide.isNull() || !truthy(d.band.hide.evaluate(*this)))
                rows.push_back(r);
        }
        currentRow_[size_t(d.source)] = saved;
        return rows;
    }

    void resetRunning(int section, int detail, int level)
    {
        // Details restart for each master whatever their level. Section totals restart only with
        // the group level they are tied to, and those with level -1 run on through the whole
        // section.
        for (Agg& a : aggs_)
            if (a.mode == AggMode::Running && a.section == section && a.detail == detail && (detail >= 0 || a.level == level))
                a.reset();
    }

    void accumulateRunning(int section, int detail)
    {
        for (Agg& a : aggs_)
            if (a.mode == AggMode::Running && a.section == section && a.detail == detail)
                a.add(a.argument ? Expression::evaluateNode(a.argument, *this) : QVariant(1));
    }

    void accumulatePage(int section, int detail)
    {
        for (Agg& a : aggs_)
            if (a.mode == AggMode::Page && a.section == section && a.detail == detail)
                a.add(a.argument ? Expression::evaluateNode(a.argument, *this) : QVariant(1));
    }

    // Prints one section: for each row it closes the groups that ended, opens those that start,
    // and prints the row. The order keeps footers on the old group's range and headers on the new
    // one.
    void printSection(int si)
    {
        CSection& s = sections_[size_t(si)];
        if (!s.rowsReady)
            prepareRows(s);
        if (s.s->newPage && pageHasBody_)
            newPage();
        activeSection_ = si;
        openLevels_ = 0;
        const int levels = int(s.groups.size());
        groupRange_[size_t(si)].assign(size_t(levels), {0, 0});
        // With columns the loop below has nothing to do, because printColumns prints the rows.
        const int n = s.s->columns > 1 ? 0 : int(s.rows.size());
        // A reference into currentRow_, so assigning it changes what expressions read.
        int& row = currentRow_[size_t(s.source)];
        if (s.s->columns > 1)
            printColumns(s, si);
        for (int pos = 0; pos < n; ++pos) {
            // Becomes the outermost level that starts at this row, or stays at `levels` if none
            // does.
            int first = levels;
            for (int level = 0; level < levels; ++level)
                if (s.starts[size_t(level)][size_t(pos)]) {
                    first = level;
                    break;
                }
            if (pos > 0 && first < levels) {
                // Footers must see the last row of the group they close, so the cursor steps back
                // for them.
                row = s.rows[size_t(pos - 1)];
                closeGroups(s, first);
            }
            row = s.rows[size_t(pos)];
            masterPos_[size_t(si)] = pos;
            for (int level = first; level < levels; ++level)
                openGroup(s, si, level, pos);
            ++line_;
            printRow(s, si);
        }
        if (n > 0)
            closeGroups(s, 0);
        // Before the footer, so that a page break there does not repeat group headers.
        activeSection_ = -1;
        if (s.footer)
            print(*s.footer);
        row = 0;
    }

    // The rows side by side, `columns` to a line: a line moves to a new page
    // when its first row does not fit, and is as tall as its tallest row.
    void printColumns(CSection& s, int si)
    {
        const int columns = s.s->columns;
        // Without a set width the columns share the page: 190 mm in 4 columns gives offsets of 0,
        // 47.5, 95 and 142.5 mm.
        const double width = s.s->columnWidth > 0 ? s.s->columnWidth : layout_.page.contentWidth() / columns;
        int& row = currentRow_[size_t(s.source)];
        int column = 0;
        double top = y_;
        double tallest = 0;
        for (size_t pos = 0; pos < s.rows.size(); ++pos) {
            row = s.rows[pos];
            masterPos_[size_t(si)] = int(pos);
            ++line_;
            accumulateRunning(si, -1);
            if (bandHidden(s.band))
                continue;
            std::vector<Filled> filled;
            double height = fill(s.band, filled, store_);
            // Only the first row of a line may change the page; the others stay beside it.
            if (column == 0) {
                if (pageHasBody_ && height > available() + 1e-6) {
                    newPage();
                    height = fill(s.band, filled, store_);
                }
                top = y_;
                tallest = 0;
            }
            accumulatePage(si, -1);
            xOffset_ = column * width;
            place(filled, top);
            // Put back at once, because headers printed by a later page break start at the left
            // margin.
            xOffset_ = 0;
            tallest = std::max(tallest, height);
            pageHasBody_ = true;
            // The cursor moves only when a line is full. The check after the loop does the same
            // for a last, shorter line.
            if (++column == columns) {
                column = 0;
                y_ = top + tallest;
            }
        }
        if (column > 0)
            y_ = top + tallest;
    }

    // Finds the end of the group, changes the page if asked, resets its totals and prints its
    // header. Page changes come first so that the header lands on the new page.
    void openGroup(CSection& s, int si, int level, int pos)
    {
        const CGroup& g = s.groups[size_t(level)];
        int end = pos + 1;
        while (end < int(s.rows.size()) && !s.starts[size_t(level)][size_t(end)])
            ++end;
        groupRange_[size_t(si)][size_t(level)] = {pos, end};
        // Limits repeated headers to the outer groups while this one is opening; its own header
        // would otherwise appear twice on a new page.
        openLevels_ = level;
        if (g.g->newPage && pos > 0 && pageHasBody_)
            newPage();
        if (g.g->keepTogether && pageHasBody_) {
            const double needed = groupHeight(s, level, pos, end);
            const double fresh = bottomLimit() - layout_.page.marginTop;
            // A group higher than a whole page would be split anyway, so it starts where it is.
            if (needed > available() && needed <= fresh)
                newPage();
        }
        resetRunning(si, -1, level);
        // LINE# starts again with each group opened, at any level, so it counts rows within the
        // innermost one.
        line_ = 0;
        if (g.header)
            print(*g.header);
        openLevels_ = level + 1;
    }

    void closeGroups(CSection& s, int downTo)
    {
        // Inner groups close first. Lowering openLevels_ before printing means a page break in a
        // footer repeats only the headers of groups that remain open.
        for (int level = int(s.groups.size()) - 1; level >= downTo; --level) {
            openLevels_ = level;
            if (s.groups[size_t(level)].footer)
                print(*s.groups[size_t(level)].footer);
        }
    }

    // Measures bands without printing, moving the section's row along because texts and hide
    // expressions depend on it. The saved row is restored before returning.
    double groupHeight(CSection& s, int level, int from, int to)
    {
        int& row = currentRow_[size_t(s.source)];
        const int saved = row;
        double h = 0;
        for (int pos = from; pos < to; ++pos) {
            row = s.rows[size_t(pos)];
            for (int l = level; l < int(s.groups.size()); ++l)
                if (s.groups[size_t(l)].header && (pos == from || s.starts[size_t(l)][size_t(pos)]))
                    h += measure(*s.groups[size_t(l)].header);
            h += measure(s.band);
        }
        row = s.rows[size_t(to - 1)];
        for (int l = int(s.groups.size()) - 1; l >= level; --l)
            if (s.groups[size_t(l)].footer)
                h += measure(*s.groups[size_t(l)].footer);
        row = saved;
        return h;
    }

    void printRow(CSection& s, int si)
    {
        // Added before the band is filled, so a running total includes the row it is printed on.
        accumulateRunning(si, -1);
        if (s.band.b->keepTogether && pageHasBody_) {
            const double needed = measure(s.band);
            if (needed > available())
                newPage();
        }
        if (!print(s.band, true, [&] { accumulatePage(si, -1); }))
            return;
        for (size_t di = 0; di < s.details.size(); ++di) {
            CDetail& d = s.details[di];
            const std::vector<int> rows = detailRows(d, s.source);
            // A master without printing details gets neither detail header nor detail footer.
            if (rows.empty())
                continue;
            int& drow = currentRow_[size_t(d.source)];
            resetRunning(si, int(di), -1);
            // The header is filled with the first detail row; after the loop the footer still sees
            // the last one.
            drow = rows.front();
            if (d.header)
                print(*d.header);
            for (int r : rows) {
                drow = r;
                accumulateRunning(si, int(di));
                print(d.band, true, [&] { accumulatePage(si, int(di)); });
            }
            if (d.footer)
                print(*d.footer);
            drow = 0;
        }
    }

    // One run over the whole report. All printing state is reset so that the second pass starts as
    // the first did; prepared rows, loaded pictures, totalPages_ and the page totals are kept for
    // it.
    void pass(bool store)
    {
        store_ = store;
        if (!store)
            pageTotals_.clear();
        out_ = PreparedReport();
        // The font table was completed by compile(), so item styles can use its indices unchanged.
        out_.fonts = fonts_;
        out_.name = layout_.name;
        if (const ReportObject* h = layout_.heading())
            out_.title = translator_ ? translator_(h->name, h->text) : h->text;
        styleIndex_.clear();
        imageIndex_.clear();
        pageNo_ = 0;
        line_ = 0;
        activeSection_ = -1;
        openLevels_ = 0;
        std::fill(currentRow_.begin(), currentRow_.end(), 0);
        for (Agg& a : aggs_)
            a.reset();
        groupRange_.assign(sections_.size(), {});
        masterPos_.assign(sections_.size(), 0);
        startPage();
        for (size_t si = 0; si < sections_.size(); ++si) {
            line_ = 0;
            printSection(int(si));
        }
        if (summary_)
            print(*summary_);
        finishPage();
    }
};

} // namespace

Report::Report(Layout layout) : layout_(std::move(layout)) {}
Report::~Report() = default;
Report::Report(Report&&) noexcept = default;
Report& Report::operator=(Report&&) noexcept = default;

Report Report::fromFile(const QString& path)
{
    return Report(Layout::load(path));
}

void Report::bind(const QString& name, const ReportDataSource* source)
{
    // QHash tells upper from lower case, so an entry spelled differently is removed first; the
    // Engine would otherwise find either of the two. The loop ends after erase() because the
    // iterator is no longer valid.
    for (auto it = sources_.begin(); it != sources_.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            sources_.erase(it);
            break;
        }
    sources_.insert(name, source);
}

// The shared pointer is kept in owned_ because the table holds only raw pointers. With the raw
// overload the caller must keep the source alive for as long as the report is used.
void Report::bind(const QString& name, std::shared_ptr<const ReportDataSource> source)
{
    bind(name, source.get());
    owned_.push_back(std::move(source));
}

// Replaces a variable of the same name in any case, as bind() does for sources.
void Report::setVariable(const QString& name, const QVariant& value)
{
    for (auto it = variables_.begin(); it != variables_.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            variables_.erase(it);
            break;
        }
    variables_.insert(name, value);
}

// Each call works on a new Engine, so changes to variables or bindings take effect in the next
// one. The result holds all pages in memory, unlike layOut().
PreparedReport Report::prepare() const
{
    Engine engine(layout_, sources_, variables_, translator_);
    engine.run(nullptr);
    return engine.result();
}

// Gives false when the sink stopped the layout; errors in names still arrive as ReportError.
bool Report::layOut(const PageSink& sink) const
{
    Engine engine(layout_, sources_, variables_, translator_);
    return engine.run(&sink);
}

// Returns one entry per text item, not per visible line: a wrapped text is a single entry. An
// empty search text makes find() return all text items.
QStringList PreparedReport::pageText(int page) const
{
    QStringList lines;
    const PreparedPage& p = pages.at(size_t(page));
    for (const PreparedItem* item : find(page, QString()))
        lines.append(p.plainText(*item));
    return lines;
}

QString PreparedPage::plainText(const PreparedItem& item) const
{
    if (item.kind != PreparedItem::Kind::RichText)
        return textOf(item).toString();
    // Strips the markup, so callers get the words a reader sees.
    return QTextDocumentFragment::fromHtml(textOf(item).toString()).toPlainText();
}

// The pointers refer into the page's items and hold only while the report is neither changed nor
// destroyed. A page number out of range throws std::out_of_range.
std::vector<const PreparedItem*> PreparedReport::find(int page, const QString& text) const
{
    std::vector<const PreparedItem*> found;
    const PreparedPage& p = pages.at(size_t(page));
    for (const PreparedItem& item : p.items)
        if (item.isText() && (text.isEmpty() || p.textOf(item).contains(text)))
            found.push_back(&item);
    std::stable_sort(found.begin(), found.end(), [](const PreparedItem* a, const PreparedItem* b) {
        if (std::abs(a->y - b->y) > 0.01f)
            return a->y < b->y;
        return a->x < b->x;
    });
    return found;
}

} // namespace kovra::report
