/*
 * Turns a report layout written in XML into the Layout model and stops with a ReportError when the
 * XML breaks a rule. Layout::load reads the file and passes the bytes and path to Layout::fromXml,
 * which parses them into a DOM tree and lets a Reader walk it: page setup, then the single bands,
 * then the data sections with their groups and details. Reader keeps no state but the file name,
 * which its error messages need. Conditions, fields and placeholders are stored as plain text
 * here; nothing in them is parsed or resolved. The remaining methods locate a layout file and find
 * a layout's fixed heading.
 */
#include "report/layout.h"

#include "core/settings.h"
#include "report/reports_dir.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace kovra::report {

namespace {

// Literal text of rich objects becomes markup; placeholders stay as written
// (their values are escaped when filled).
QString escapeOutsidePlaceholders(const QString& text)
{
    // Copies the text in one pass, for example "R&D [IIF(a<b, ']', 'x')]" becomes "R&amp;D
    // [IIF(a<b, ']', 'x')]". The "<" inside the brackets must stay raw, since that part is later
    // read as an expression. State starts fresh on each call, so a placeholder has to lie within
    // one text node.
    QString out;
    // 0 outside a placeholder, 1 inside. It never goes higher, because a "[" inside a placeholder
    // is copied like any other character.
    int depth = 0;
    // The quote character that opened a string inside the placeholder, null when no string is
    // open. While it is set, a "]" belongs to the string and doesn't end the placeholder.
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (depth == 0) {
            // A doubled bracket is a literal "[" in TextTemplate, so both characters are kept and
            // no placeholder starts. The extra increment stops the second one from being taken for
            // an opening bracket.
            if (c == u'[' && i + 1 < text.size() && text[i + 1] == u'[') {
                out += QStringLiteral("[[");
                ++i;
            } else if (c == u'[') {
                out += c;
                depth = 1;
            } else {
                out += QString(c).toHtmlEscaped();
            }
            continue;
        }
        out += c;
        if (!quote.isNull()) {
            // Only the same kind of quote closes the string, so an apostrophe within a
            // double-quoted field name is ordinary text.
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u']') {
            depth = 0;
        }
    }
    return out;
}

// Converts DOM elements to model values. An attribute value that can't be understood is reported
// with its file and line instead of being replaced by the default, so a typing error in a layout
// shows up at load time.
struct Reader {
    QString fileName;

    // Does not return, so value-returning methods can end in a call to it and the lines after a
    // failed check may rely on that check.
    [[noreturn]] void fail(const QDomNode& node, const QString& what) const
    {
        throw ReportError(QStringLiteral("%1:%2: %3")
                              .arg(fileName.isEmpty() ? QStringLiteral("layout") : fileName)
                              .arg(node.lineNumber())
                              .arg(what));
    }

    double number(const QDomElement& e, const char* name, double fallback) const
    {
        const QString text = e.attribute(QLatin1String(name));
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok)
            fail(e, QStringLiteral("attribute %1 is not a number: \"%2\"").arg(QLatin1String(name), text));
        return value;
    }

    bool flag(const QDomElement& e, const char* name, bool fallback) const
    {
        // Case and surrounding blanks don't matter: " Yes " gives true. Empty gives the fallback,
        // and words outside the two lists are errors, not false.
        const QString text = e.attribute(QLatin1String(name)).trimmed().toLower();
        if (text.isEmpty())
            return fallback;
        if (text == u"1" || text == u"true" || text == u"yes")
            return true;
        if (text == u"0" || text == u"false" || text == u"no")
            return false;
        fail(e, QStringLiteral("attribute %1 is not a yes/no value: \"%2\"").arg(QLatin1String(name), text));
    }

    QColor color(const QDomElement& e, const char* name, const QColor& fallback) const
    {
        // The fallback may itself be an invalid QColor, which stands for transparent in a
        // background. Written text must name a valid colour, so that state is reached only by
        // leaving the attribute out or empty.
        const QString text = e.attribute(QLatin1String(name));
        if (text.isEmpty())
            return fallback;
        const QColor c = QColor::fromString(text);
        if (!c.isValid())
            fail(e, QStringLiteral("attribute %1 is not a colour: \"%2\"").arg(QLatin1String(name), text));
        return c;
    }

    // Plain text of an element, or for rich text its inner markup with the
    // allowed tags kept and everything else escaped.
    QString content(const QDomElement& e, bool rich) const
    {
        QString out;
        // Walks the direct children in document order. XML comments match neither branch and so
        // leave no trace in the text.
        for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.isText() || n.isCDATASection()) {
                // nodeValue() has the XML entities already decoded, so for rich text "&lt;"
                // arrives as "<" and must be escaped again before it joins the markup.
                out += rich ? escapeOutsidePlaceholders(n.nodeValue()) : n.nodeValue();
            } else if (n.isElement()) {
                const QDomElement child = n.toElement();
                const QString tag = child.tagName();
                // Highlights sit inside the object element next to its text; object() reads them
                // in its own loop, so they must not count as unexpected markup here.
                if (tag == u"highlight")
                    continue;
                static const QStringList richTags {"b", "i", "u", "sub", "sup", "br"};
                // Plain text accepts no other element at all. Dropping one silently would lose the
                // words inside it.
                if (!rich || !richTags.contains(tag))
                    fail(child, QStringLiteral("unexpected element <%1> in text").arg(tag));
                // Tags are rebuilt from the name alone, so attributes on them are dropped. The
                // recursion passes true because only rich text gets this far, and it keeps nested
                // tags such as <b><i>x</i></b>.
                if (tag == u"br")
                    out += QStringLiteral("<br/>");
                else
                    out += u'<' + tag + u'>' + content(child, true) + QStringLiteral("</") + tag + u'>';
            }
        }
        return out;
    }

    Qt::Alignment alignment(const QDomElement& e) const
    {
        // Combines one horizontal and one vertical flag. The defaults apply only when the
        // attribute is absent: align="" matches no branch and is an error, unlike an empty number
        // or flag.
        Qt::Alignment a;
        const QString h = e.attribute("align", "left");
        if (h == u"left") a |= Qt::AlignLeft;
        else if (h == u"right") a |= Qt::AlignRight;
        else if (h == u"center") a |= Qt::AlignHCenter;
        else if (h == u"justify") a |= Qt::AlignJustify;
        else fail(e, QStringLiteral("align must be left, right, center or justify"));
        const QString v = e.attribute("valign", "top");
        if (v == u"top") a |= Qt::AlignTop;
        else if (v == u"center") a |= Qt::AlignVCenter;
        else if (v == u"bottom") a |= Qt::AlignBottom;
        else fail(e, QStringLiteral("valign must be top, center or bottom"));
        return a;
    }

    unsigned frame(const QDomElement& e) const
    {
        // Sides are or-ed together, so "left, bottom" gives 1 | 8 = 9 and repeating a side changes
        // nothing. "none" adds no bit, and a missing attribute yields an empty list and thus 0.
        unsigned bits = 0;
        for (const QString& part : e.attribute("frame").split(u',', Qt::SkipEmptyParts)) {
            const QString side = part.trimmed();
            if (side == u"all") bits |= FrameAll;
            else if (side == u"left") bits |= FrameLeft;
            else if (side == u"top") bits |= FrameTop;
            else if (side == u"right") bits |= FrameRight;
            else if (side == u"bottom") bits |= FrameBottom;
            else if (side != u"none") fail(e, QStringLiteral("unknown frame side \"%1\"").arg(side));
        }
        return bits;
    }

    ReportObject object(const QDomElement& e) const
    {
        // Attributes are read the same way for all kinds, so a malformed number on a <line> is
        // reported even if the attribute means nothing for a line. Defaults for the font come from
        // FontStyle through the fresh object.
        ReportObject o;
        const QString tag = e.tagName();
        if (tag == u"text") o.kind = ReportObject::Kind::Text;
        else if (tag == u"line") o.kind = ReportObject::Kind::Line;
        else if (tag == u"rect") o.kind = ReportObject::Kind::Rect;
        else if (tag == u"picture") o.kind = ReportObject::Kind::Picture;
        else if (tag == u"barcode") o.kind = ReportObject::Kind::Barcode;
        else fail(e, QStringLiteral("unknown object <%1>").arg(tag));

        o.name = e.attribute("name");
        o.rect = QRectF(number(e, "left", 0), number(e, "top", 0), number(e, "width", 0), number(e, "height", 0));
        o.hideIf = e.attribute("hide");
        o.visible = flag(e, "visible", true);
        o.font.family = e.attribute("font", o.font.family);
        o.font.size = number(e, "size", o.font.size);
        o.font.bold = flag(e, "bold", false);
        o.font.italic = flag(e, "italic", false);
        o.font.underline = flag(e, "underline", false);
        o.align = alignment(e);
        o.wordWrap = flag(e, "wrap", false);
        o.autoHeight = flag(e, "autoHeight", false);
        o.stretchToBand = flag(e, "stretch", false);
        o.rich = flag(e, "rich", false);
        o.format = e.attribute("format");
        o.frame = frame(e);
        o.frameWidth = number(e, "pen", 0.2);
        o.color = color(e, "color", Qt::black);
        // The invalid default means transparent, as opposed to white, which would cover what lies
        // beneath.
        o.background = color(e, "background", QColor());
        o.file = e.attribute("file");
        o.field = e.attribute("field");
        o.keepAspect = flag(e, "keepAspect", true);
        // Lower-cased before the check against the known list further down, so "EAN13" is accepted
        // and stored as "ean13".
        o.symbology = e.attribute("type").toLower();
        o.showText = flag(e, "showText", true);
        // Must follow the reading of o.rich, which decides whether child tags are kept as markup
        // or rejected. The other kinds never have their inner text looked at.
        if (o.kind == ReportObject::Kind::Text || o.kind == ReportObject::Kind::Barcode)
            o.text = content(e, o.rich);
        if (o.kind == ReportObject::Kind::Barcode) {
            static const QStringList known {"code128", "code128b", "code93", "ean13", "gs1-128"};
            if (!known.contains(o.symbology))
                fail(e, QStringLiteral("barcode type must be one of %1").arg(known.join(u", ")));
        }
        if (o.kind == ReportObject::Kind::Picture && o.file.isEmpty() && o.field.isEmpty())
            fail(e, QStringLiteral("a picture needs file or field"));
        // Document order is kept because the first matching highlight wins; sorting or regrouping
        // them would change which one applies.
        for (QDomElement h = e.firstChildElement("highlight"); !h.isNull(); h = h.nextSiblingElement("highlight")) {
            Highlight hl;
            hl.condition = h.attribute("condition");
            if (hl.condition.isEmpty())
                fail(h, QStringLiteral("a highlight needs a condition"));
            // Colours left out stay invalid, which keeps them distinguishable from a colour the
            // layout asked for.
            hl.color = color(h, "color", QColor());
            hl.background = color(h, "background", QColor());
            hl.bold = flag(h, "bold", false);
            o.highlights.push_back(hl);
        }
        return o;
    }

    Band band(const QDomElement& e, Band::Kind kind) const
    {
        // The caller passes the kind, since the tag name alone doesn't settle it: a <header> or
        // <band> means different things depending on its parent.
        Band b;
        b.kind = kind;
        b.name = e.attribute("name");
        b.height = number(e, "height", 5);
        b.hideIf = e.attribute("hide");
        b.visible = flag(e, "visible", true);
        b.keepTogether = flag(e, "keepTogether", false);
        b.printOnFirstPage = flag(e, "printOnFirstPage", true);
        // Objects and child bands go to separate lists, each in document order, so where a <child>
        // stands among the objects has no effect. Child bands may hold further ones through the
        // recursion. Any tag other than <child> goes to object(), which rejects those it doesn't
        // know.
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == u"child")
                b.children.push_back(band(c, Band::Kind::Child));
            else
                b.objects.push_back(object(c));
        }
        return b;
    }

    std::unique_ptr<Band> optionalBand(const QDomElement& parent, const char* tag, Band::Kind kind) const
    {
        // Takes the first direct child with that tag. A null result means the layout has no such
        // band, which differs from an existing band with visible set to false.
        const QDomElement e = parent.firstChildElement(QLatin1String(tag));
        if (e.isNull())
            return nullptr;
        return std::make_unique<Band>(band(e, kind));
    }

    QString required(const QDomElement& e, const char* name) const
    {
        // Empty counts as missing, so callers can rely on a non-empty string.
        const QString v = e.attribute(QLatin1String(name));
        if (v.isEmpty())
            fail(e, QStringLiteral("<%1> needs %2").arg(e.tagName(), QLatin1String(name)));
        return v;
    }

    DataSection section(const QDomElement& e) const
    {
        DataSection s;
        s.name = e.attribute("name");
        s.dataset = required(e, "dataset");
        s.newPage = flag(e, "newPage", false);
        const double columns = number(e, "columns", 1);
        // The value is read as a double so that a fraction can be noticed: "2.5" becomes int 2,
        // and 2.0 != 2.5 fails instead of being cut to 2 columns.
        if (columns < 1 || columns != double(int(columns)))
            fail(e, QStringLiteral("columns must be a whole number of 1 or more"));
        s.columns = int(columns);
        s.columnWidth = number(e, "columnWidth", 0);
        if (s.columnWidth < 0)
            fail(e, QStringLiteral("columnWidth must not be negative"));
        bool haveBand = false;
        // Children may come in any order, but groups and details keep their document order, and
        // for groups that order is the nesting, outermost first.
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString tag = c.tagName();
            if (tag == u"group") {
                Group g;
                g.name = c.attribute("name");
                g.condition = required(c, "condition");
                g.newPage = flag(c, "newPage", false);
                g.keepTogether = flag(c, "keepTogether", false);
                g.repeatHeader = flag(c, "repeatHeader", false);
                g.header = optionalBand(c, "header", Band::Kind::GroupHeader);
                g.footer = optionalBand(c, "footer", Band::Kind::GroupFooter);
                s.groups.push_back(std::move(g));
            } else if (tag == u"band") {
                s.band = band(c, Band::Kind::Data);
                // Remembered separately because s.band is a plain member: a missing <band> would
                // otherwise pass as an empty 5 mm band.
                haveBand = true;
            } else if (tag == u"detail") {
                DetailSection d;
                d.dataset = required(c, "dataset");
                d.masterKey = required(c, "masterKey");
                d.detailKey = required(c, "detailKey");
                const QDomElement db = c.firstChildElement("band");
                if (db.isNull())
                    fail(c, QStringLiteral("<detail> needs a <band>"));
                // The same <band> tag as above, but marked Detail so it can be told from the
                // master row's band.
                d.band = band(db, Band::Kind::Detail);
                d.header = optionalBand(c, "header", Band::Kind::GroupHeader);
                d.footer = optionalBand(c, "footer", Band::Kind::DataFooter);
                s.details.push_back(std::move(d));
            } else if (tag == u"footer") {
                s.footer = std::make_unique<Band>(band(c, Band::Kind::DataFooter));
            } else {
                fail(c, QStringLiteral("unexpected <%1> in <data>").arg(tag));
            }
        }
        if (!haveBand)
            fail(e, QStringLiteral("<data> needs a <band>"));
        // Can only be checked after the loop, once groups, details and child bands have all been
        // collected.
        if (s.columns > 1 && (!s.groups.empty() || !s.details.empty() || !s.band.children.empty()))
            fail(e, QStringLiteral("a <data> with columns takes no groups, details or child bands"));
        return s;
    }

    PageSetup page(const QDomElement& e) const
    {
        PageSetup p;
        // fromXml passes a null element when there is no <page>; the result is then PageSetup's
        // defaults, A4 portrait with 10 mm margins.
        if (e.isNull())
            return p;
        const QString size = e.attribute("size", "A4");
        // Sizes are stored upright. The landscape flag stays separate and PageSetup::pageSize()
        // swaps the sides, so A5 landscape is 210 x 148. A custom size is swapped the same way.
        if (size == u"A4") p.size = {210, 297};
        else if (size == u"A5") p.size = {148, 210};
        else if (size == u"A3") p.size = {297, 420};
        else if (size == u"custom") p.size = {number(e, "width", 210), number(e, "height", 297)};
        else fail(e, QStringLiteral("page size must be A4, A5, A3 or custom"));
        const QString orientation = e.attribute("orientation", "portrait");
        if (orientation != u"portrait" && orientation != u"landscape")
            fail(e, QStringLiteral("orientation must be portrait or landscape"));
        p.landscape = orientation == u"landscape";
        const QString margins = e.attribute("margins");
        if (!margins.isEmpty()) {
            const QStringList parts = margins.split(u',');
            // All four margins or none: a wrong count or a bad number clears ok and ends the loop,
            // and p is touched only after the check. As the comma separates the parts, decimals
            // need a point, as in "7.5,10,7.5,10".
            bool ok = parts.size() == 4;
            double m[4] = {};
            for (int i = 0; ok && i < 4; ++i)
                m[i] = parts[i].trimmed().toDouble(&ok);
            if (!ok)
                fail(e, QStringLiteral("margins must be four numbers: left,top,right,bottom"));
            p.marginLeft = m[0];
            p.marginTop = m[1];
            p.marginRight = m[2];
            p.marginBottom = m[3];
        }
        return p;
    }
};

} // namespace

Layout Layout::fromXml(const QByteArray& xml, const QString& fileName)
{
    QDomDocument doc;
    QString errorMessage;
    int errorLine = 0;
    // Malformed XML is reported in the same file:line form that Reader uses, here with the
    // parser's own line.
    if (!doc.setContent(xml, &errorMessage, &errorLine))
        throw ReportError(QStringLiteral("%1:%2: %3")
                              .arg(fileName.isEmpty() ? QStringLiteral("layout") : fileName)
                              .arg(errorLine)
                              .arg(errorMessage));
    Reader r {fileName};
    const QDomElement root = doc.documentElement();
    if (root.tagName() != u"report")
        r.fail(root, QStringLiteral("the root element must be <report>"));

    Layout layout;
    layout.name = root.attribute("name");
    layout.page = r.page(root.firstChildElement("page"));
    // These bands are looked up by tag, so their order in the file is irrelevant. Only the order
    // of the <data> elements matters, and the loop below keeps it.
    layout.title = r.optionalBand(root, "title", Band::Kind::Title);
    layout.pageHeader = r.optionalBand(root, "pageHeader", Band::Kind::PageHeader);
    layout.columnHeader = r.optionalBand(root, "columnHeader", Band::Kind::ColumnHeader);
    layout.summary = r.optionalBand(root, "summary", Band::Kind::Summary);
    layout.pageFooter = r.optionalBand(root, "pageFooter", Band::Kind::PageFooter);
    // Second pass over the same children: it catches misspelt tags, which the lookups above would
    // just treat as absent bands, and collects the sections.
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        static const QStringList known {"page", "title", "pageHeader", "columnHeader", "summary", "pageFooter", "data"};
        if (!known.contains(c.tagName()))
            r.fail(c, QStringLiteral("unexpected <%1> in <report>").arg(c.tagName()));
        if (c.tagName() == u"data")
            layout.sections.push_back(r.section(c));
    }
    // Made absolute so that it doesn't depend on a later change of the working directory. Layouts
    // built from memory without a name leave it empty.
    if (!fileName.isEmpty())
        layout.baseDir = QFileInfo(fileName).absolutePath();
    return layout;
}

QString Layout::filePath(const QString& relative)
{
    const QString dir = core::Settings::instance().value(QStringLiteral("reports.dir"),
                                                         QStringLiteral(KOVRA_REPORTS_DIR));
    // QDir::filePath returns an absolute argument unchanged, so the layouts folder is put in front
    // of relative names only.
    return QDir(dir).filePath(relative);
}

const ReportObject* Layout::heading() const
{
    if (!title)
        return nullptr;
    // Text containing any "[" is passed over, because it may hold a placeholder whose value isn't
    // known until the report is filled. The returned pointer refers into title->objects, so it
    // lives only as long as this layout and is invalidated by adding objects to the title band.
    for (const ReportObject& o : title->objects)
        if (o.kind == ReportObject::Kind::Text && (o.name == u"Naslov" || o.name == u"ListTitle")
            && !o.text.trimmed().isEmpty() && !o.text.contains(u'['))
            return &o;
    return nullptr;
}

Layout Layout::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("%1: cannot open layout: %2").arg(path, file.errorString()));
    // Passing the path on gives the error messages their file name and sets baseDir for relative
    // picture paths.
    return fromXml(file.readAll(), path);
}

} // namespace kovra::report
