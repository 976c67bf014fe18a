/*
 * Fills a workbook template with one row per design of each order of a production plan. The plan
 * document's lines are loaded first into a lookup by item; then each order is opened in turn, its
 * designs and materials are read, and the materials are matched to each design through their
 * masks. Pictures and arrival dates are cached for the whole run, because the same item comes back
 * in many rows. The sheet is changed in memory and saved once, at the end.
 */
#include "production/trimsworkbook.h"

#include "data/fields.h"
#include "data/sql.h"
#include "goods/items/pictures.h"
#include "office/workbook_template.h"
#include "production/dm6_textile.h"
#include "production/rules.h"

#include <QBuffer>
#include <algorithm>
#include <QFileInfo>
#include <QHash>
#include <QImage>

namespace kovra::production {

using data::Connection;
using data::Sql;

namespace {

constexpr int kFirstRow = 3;
constexpr int kMaskBlock = 36;   // mask characters per design
constexpr int kPictureHeight = 80;
// The warehouse whose receipts count as arrivals; fill passes it to lastReceipt as mag.
const QString kMaterials = QStringLiteral("MAI");

// Columns of a design row.
enum Col {
    // Fixed by the template's layout, so a column moved there must be moved here too. Columns 20
    // to 27 are partly filled through classColumn instead.
    Opis1 = 1, Orderno = 2, Model = 3, Basic = 4, BasicPicture = 5, BasicOpis3 = 6, BasicQty = 7,
    Contrast = 8, ContrastQty = 9, BasicDate = 10, BasicOrdered = 11, ContrastDate = 12, ContrastOrdered = 13,
    BasicArrived = 18, DataKraj = 29
};
// The expected and the actual arrival columns of a class.
int classColumn(const QString& sbf)
{
    // Returns the expected column; the actual arrival goes one to its right, so "S" uses 20 and
    // 21, "B" 23 and 24, "F" 26 and 27. Case and outer spaces do not matter, and 0 means the
    // material has no such class.
    const QString c = sbf.trimmed().toUpper();
    return c == u"S" ? 20 : c == u"B" ? 23 : c == u"F" ? 26 : 0;
}

struct PlanLine {
    QString opis3;
    Currency kol_p1;
    QDate data_p1;
};

// Filled by position in fill, so the order of these fields matters: the three texts, the two
// amounts, then the three flags. The query there selects them in another order.
struct Material {
    QString itemno2, sbf, vodezeni;
    Currency kol1, rezerva;
    bool cel = false, osnoven = false, contrast = false;
};

// sizes is zero-based while the sizes are counted from 1: the pieces of size i are in sizes[i -
// 1].
struct DesignRow {
    int ndez = 0, kol0 = 0;
    QList<int> sizes;
};

// The picture of an item for the sheet, scaled to the row; none when no
// file of its address or the images folder reads as an image.
std::optional<office::WorkbookTemplate::Picture> pictureOf(const QString& url, const QString& itemno)
{
    for (const QString& file : goods::pictureFiles(url, itemno)) {
        // Web addresses are passed over, so only local files are opened; the first candidate that
        // reads as an image wins.
        if (goods::isWebAddress(file) || !QFileInfo(file).isFile())
            continue;
        const QImage image(file);
        if (image.isNull())
            continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The PNG keeps the full resolution; only the displayed size shrinks, into a box of 320 by
        // 80 with proportions kept. An image of 400 by 200 shows as 160 by 80, one of 2000 by 100
        // as 320 by 16. An image no higher than 80 keeps its size, whatever its width.
        const QSize shown = image.height() > kPictureHeight ? image.size().scaled(QSize(kPictureHeight * 4, kPictureHeight),
                                                                                   Qt::KeepAspectRatio)
                                                            : image.size();
        return office::WorkbookTemplate::Picture{png, QStringLiteral("png"), shown.width(), shown.height()};
    }
    return std::nullopt;
}

} // namespace

int piecesInDesign(const QString& vodezeni, int ndez, int nsize, int kol0, const QList<int>& sizes)
{
    if (vodezeni.isEmpty())
        return kol0;
    int pieces = 0;
    // The smallest of the three limits keeps sizes[i - 1] in range even when nsize is larger than
    // the list.
    const int n = std::min({nsize, Dm6Textile::kSizes, int(sizes.size())});
    for (int i = 1; i <= n; ++i) {
        // Zero-based place in the mask: design 2, size 3 gives 1 × 36 + 3 - 1 = 38.
        const qsizetype at = qsizetype(ndez - 1) * kMaskBlock + i - 1;
        // The test on ndez comes before the mask is read, since a design number below 1 would give
        // a negative position; such a design counts 0 pieces. The length test likewise has to
        // precede the access.
        if (ndez >= 1 && sizes[i - 1] > 0 && at < vodezeni.size() && vodezeni[at] == u'1')
            pieces += sizes[i - 1];
    }
    return pieces;
}

std::optional<QDate> lastReceipt(Connection& c, const QString& kcg, const QString& mag, const QString& itemno,
                                 const QDate& after)
{
    if (!after.isValid())
        return std::nullopt;
    // The first half finds documents with mag as their own warehouse, the second those of vid 2
    // that name it as mag2. The a.mag<>? test keeps a document with the same warehouse on both
    // sides out of the second half. The start date is excluded and the end included: after 1 March
    // 2024 the window runs through 1 March 2025. Each half needs its own full set of parameters,
    // in this order.
    const QVariant d = c.scalar(Sql(
        "select max(data) from ("
        " select a.data from dok1 a join dok b on (b.dok=a.dok) join dok2 l on (l.dokbroj1=a.dokbroj1)"
        " where (a.kcg=?) and (a.mag=?) and (b.vid in (1,2)) and (l.itemno=?) and (l.kol_vl>0)"
        " and (a.data>?) and (a.data<=?)"
        " union all"
        " select a.data from dok1 a join dok b on (b.dok=a.dok) join dok2 l on (l.dokbroj1=a.dokbroj1)"
        " where (a.kcg=?) and (a.mag2=?) and (a.mag<>?) and (b.vid=2) and (l.itemno=?) and (l.kol_vl2>0)"
        " and (a.data>?) and (a.data<=?)) r",
        {kcg, mag, itemno, after, after.addDays(365), kcg, mag, mag, itemno, after, after.addDays(365)}));
    // max over no rows is null, which is how "no receipt" arrives here.
    if (d.isNull() || !d.toDate().isValid())
        return std::nullopt;
    return d.toDate();
}

// Keeps references only, so the connection and the session must outlive this object.
TrimsWorkbook::TrimsWorkbook(Connection& conn, const data::Session& session) : m_conn(conn), m_session(session) {}

QString TrimsWorkbook::outputName(int plan_broj)
{
    return QStringLiteral("Master for Fabric Trims ") + QString::number(plan_broj) + QStringLiteral(".xlsx");
}

TrimsWorkbook::Result TrimsWorkbook::fill(const QString& dokbroj1, const QString& templatePath, const QString& outputPath,
                                          const std::function<void(const QString&)>& progress)
{
    Result out;
    // Checked before any query, so a missing template ends the run with only the refusal set.
    if (!QFileInfo(templatePath).isFile()) {
        out.refusal = QStringLiteral("Не постои модел ") + templatePath;
        return out;
    }
    const data::Session& s = m_session;
    Connection& c = m_conn;
    QString rn_vid;
    int plan_broj = 0;
    {
        auto rs = c.query(Sql("select rn_vid, plan_broj from dok1 where (dokbroj1=?) and (kcg=?)", {dokbroj1, s.kcg()}));
        if (rs.next()) {
            rn_vid = rs.text(0);
            plan_broj = rs.value(1).toInt();
        }
    }
    QHash<QString, PlanLine> plan;
    {
        // An item may stand on several lines; the one with the lowest iddok2 is kept and the later
        // ones are ignored.
        auto rs = c.query(Sql("select itemno, opis3, kol_p1, data_p1 from dok2 where dokbroj1=? order by iddok2", {dokbroj1}));
        while (rs.next())
            if (!plan.contains(rs.text(0)))
                plan.insert(rs.text(0), {rs.text(1), rs.amount(2), rs.value(3).toDate()});
    }

    office::WorkbookTemplate book = office::WorkbookTemplate::open(templatePath);
    const QString sheet = book.sheetNames().value(0);
    // An empty result is stored too, so an item without a picture is looked up once and listed in
    // noPicture at most once.
    QHash<QString, std::optional<office::WorkbookTemplate::Picture>> pictures;
    QHash<QString, std::optional<QDate>> arrivals;
    auto arrival = [&](const QString& itemno, const QDate& after) {
        // The separator keeps item code and date apart in the key. The kcg and the warehouse are
        // left out because they stay the same during a run.
        const QString key = itemno + u'\x1f' + after.toString(Qt::ISODate);
        if (!arrivals.contains(key))
            arrivals.insert(key, lastReceipt(c, s.kcg(), kMaterials, itemno, after));
        return arrivals.value(key);
    };
    // Gives a line only when its first delivery has a quantity above 0. The pointer leads into
    // plan, which must therefore not be changed once the rows are being filled.
    auto planned = [&](const QString& itemno) -> const PlanLine* {
        auto it = plan.constFind(itemno);
        return it != plan.constEnd() && it->kol_p1 > Currency() ? &it.value() : nullptr;
    };

    Dm6Textile tex(c);
    tex.openPlan(s, rn_vid, plan_broj);
    struct Order {
        QString corderno, orderno, opis1, model;
        QDate data_kraj;
    };
    // The orders are copied out first, so the walk over Qtex_preg2 is finished before openOrder is
    // called for any of them.
    QList<Order> orders;
    data::eachRow(tex.Qtex_preg2, [&](data::Dataset& o) {
        orders.append({data::text(o, "corderno"), data::text(o, "orderno"), data::text(o, "opis1"),
                       data::text(o, "model"), data::F(o, "data_kraj")->asDate()});
    });
    int r = kFirstRow;
    for (const Order& o : orders) {
        if (progress)
            progress(o.orderno);
        // Must come before Qtex_nalog and Qtex_dez2 are read, as both are used for this order's
        // data.
        tex.openOrder(o.corderno);
        const int nsize = data::number(tex.Qtex_nalog, "nsize");
        QList<DesignRow> designs;
        data::eachRow(tex.Qtex_dez2, [&](data::Dataset& d) {
            DesignRow row{data::number(d, "ndez"), data::number(d, "kol0"), {}};
            for (int i = 1; i <= Dm6Textile::kSizes; ++i)
                row.sizes.append(d.fieldByName(QStringLiteral("kol") + QString::number(i))->asInteger());
            designs.append(row);
        });
        QList<Material> materials;
        {
            // The sort decides which material wins when two of them write the same cell: the later
            // one overwrites.
            auto rs = c.query(Sql("select itemno2, kol1, rezerva, cel, osnoven, contrast, sbf, vodezeni from rn_sostav"
                                  " where corderno=? order by red, idrn_sostav",
                                  {o.corderno}));
            while (rs.next())
                materials.append({rs.text(0), rs.text(6), rs.text(7), rs.amount(1), rs.amount(2), rs.value(3).toInt() == 1,
                                  rs.value(4).toInt() == 1, rs.value(5).toInt() == 1});
        }
        for (const DesignRow& d : designs) {
            // A design without pieces leaves the order's cells unwritten, but it still takes up a
            // row and its materials are still examined.
            if (d.kol0 > 0) {
                book.setValue(sheet, r, Opis1, o.opis1);
                book.setValue(sheet, r, Orderno, o.orderno);
                book.setValue(sheet, r, Model, o.model);
                if (o.data_kraj.isValid())
                    book.setValue(sheet, r, DataKraj, o.data_kraj);
            }
            for (const Material& m : materials) {
                const int pieces = piecesInDesign(m.vodezeni, d.ndez, nsize, d.kol0, d.sizes);
                if (pieces > 0) {
                    const Currency q = coverageQuantity(Currency::fromUnits(pieces), m.kol1, m.rezerva, m.cel);
                    // The basic cells need a quantity above 0, while the contrast cells below are
                    // written for any result. A material with both flags fills both groups.
                    if (m.osnoven && q > Currency()) {
                        book.setValue(sheet, r, Basic, m.itemno2);
                        if (!pictures.contains(m.itemno2)) {
                            const QString url =
                                c.scalar(Sql("select url from parts where citemno=?", {s.citemno(m.itemno2)})).toString();
                            pictures.insert(m.itemno2, pictureOf(url.trimmed(), m.itemno2));
                            // Only an address that led to no image is reported; an item with a
                            // blank address is passed over silently.
                            if (!pictures.value(m.itemno2) && !url.trimmed().isEmpty())
                                out.noPicture << m.itemno2 + QStringLiteral(": ") + url.trimmed();
                        }
                        if (const auto& pic = pictures.value(m.itemno2)) {
                            book.addPicture(sheet, r, BasicPicture, *pic);
                            ++out.pictures;
                        }
                        // Asks the plan directly rather than through planned, so the text appears
                        // even when no first delivery is scheduled.
                        if (plan.contains(m.itemno2))
                            book.setValue(sheet, r, BasicOpis3, plan.value(m.itemno2).opis3);
                        if (const PlanLine* l = planned(m.itemno2)) {
                            if (l->data_p1.isValid())
                                book.setValue(sheet, r, BasicDate, l->data_p1);
                            book.setValue(sheet, r, BasicOrdered, l->kol_p1.toDouble());
                            // Without a valid delivery date there is no start for the search, so
                            // lastReceipt returns none and the cell stays unwritten.
                            if (const auto when = arrival(m.itemno2, l->data_p1))
                                book.setValue(sheet, r, BasicArrived, *when);
                        }
                        book.setValue(sheet, r, BasicQty, q.toDouble());
                    }
                    if (m.contrast) {
                        book.setValue(sheet, r, Contrast, m.itemno2);
                        book.setValue(sheet, r, ContrastQty, q.toDouble());
                        if (const PlanLine* l = planned(m.itemno2)) {
                            if (l->data_p1.isValid())
                                book.setValue(sheet, r, ContrastDate, l->data_p1);
                            book.setValue(sheet, r, ContrastOrdered, l->kol_p1.toDouble());
                        }
                    }
                }
            }
            // Materials of a class: their ordered delivery and their arrival;
            // a later material of the class takes the cells over.
            for (const Material& m : materials) {
                // The mask is not consulted here, so the class dates are the same on each design
                // row of the order.
                const int col = classColumn(m.sbf);
                if (!col)
                    continue;
                const PlanLine* l = planned(m.itemno2);
                if (!l)
                    continue;
                if (l->data_p1.isValid())
                    book.setValue(sheet, r, col, l->data_p1);
                if (const auto when = arrival(m.itemno2, l->data_p1))
                    book.setValue(sheet, r, col + 1, *when);
            }
            // Advances for each design and is not reset between orders, so the orders follow one
            // another without gaps.
            ++r;
            ++out.rows;
        }
    }
    // Nothing is written to outputPath before this call, and path is set only once it has
    // returned.
    book.saveAs(outputPath);
    out.path = outputPath;
    return out;
}

} // namespace kovra::production
