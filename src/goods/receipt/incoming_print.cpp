/*
 * Fills the report layouts with the receipt that the goods part currently has open. A name
 * returned by layouts goes to print, which loads that layout, binds the header and line datasets,
 * adds the extra source the stock count or the order form needs, and prepares the report last.
 * colourSizes takes a path of its own for one fixed layout, with two sources built by free
 * functions that need just a connection and a document key. Header values are read from Qvlez1 at
 * the time of the call, so it must already stand on the wanted receipt.
 */
#include "goods/receipt/incoming_print.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"

#include "data/query.h"
#include "data/sql.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

#include <QFileInfo>

#include <set>

namespace kovra::goods {

using data::text;
using report::Report;

namespace {

Report load(const QString& name)
{
    return Report::fromFile(report::Layout::filePath(QStringLiteral("goods/") + name + QStringLiteral(".xml")));
}

// The comparison is exact and case-sensitive, so a kind spelled in other letter case matches no
// list.
bool oneOf(const QString& v, std::initializer_list<const char*> set)
{
    for (const char* s : set)
        if (v == QLatin1String(s))
            return true;
    return false;
}

// The stock count: every document of the receipt's year, warehouse, kind
// and date summed per item and stock price.
const char* const kStockCount =
    "select a.itemno, a.cena_m1, sum(a.kol0) as kol0, sum(a.kol_vl) as kol_vl, sum(a.dolguva_m1) as iznos,"
    " max(p.opis_item) as opis_item, max(p.em) as em, max(p.grp) as grp, max(p.ddvt) as ddvt,"
    " max(p.zbirno) as zbirno, max(p.cena1) as cena1, max(p.cena2) as cena2, max(p.cena3) as cena3,"
    " max(p.cena4) as cena4, max(p.cena5) as cena5"
    " from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1) left outer join parts p on (p.citemno=a.citemno)"
    " where (b.kcg=:kcg) and (b.mag=:mag) and (b.dok=:dok) and (b.data=:data)"
    " group by a.itemno, a.cena_m1";

} // namespace

// The goods part is held by reference and must outlive this object, while the client's data is a
// copy taken now.
ReceiptPrints::ReceiptPrints(Dm1Goods& goods, PrintingClient client, Translators translators)
    : m_goods(goods), m_client(std::move(client)), m_translators(std::move(translators))
{
}

// The names must stay in step with the comparisons in print, which decides by name what extra data
// a layout gets. Kinds in neither of the first two lists fall through to the receipt. For example,
// "povd" with a5 and withPartner both set gives frxRQvlez2a followed by frxRfnZad; without a
// partner it gives the first alone.
QStringList ReceiptPrints::layouts(const QString& dok, bool a5, bool withPartner)
{
    // These kinds have a single layout, so a5 and withPartner play no part.
    if (oneOf(dok, {"krcen", "kckon"}))
        return {QStringLiteral("frxRkcena")};
    if (oneOf(dok, {"popis", "tpop"}))
        return {QStringLiteral("frxRQpopis")};
    QStringList out{a5 ? QStringLiteral("frxRQvlez2a") : QStringLiteral("frxRQvlez2")};
    if (withPartner && oneOf(dok, {"fnzd", "povd", "fink"}))
        out << QStringLiteral("frxRfnZad");
    return out;
}

report::PreparedReport ReceiptPrints::print(const QString& name, bool stamp)
{
    Report rep = load(name);
    report::bindDataset(rep, QStringLiteral("vlez1"), m_goods.Qvlez1);
    report::bindDataset(rep, QStringLiteral("vlez2"), m_goods.Qvlez2);
    // The partner's name and address.
    auto partner = std::make_shared<report::ScratchRow>(
        QStringList{QStringLiteral("fir_ime"), QStringLiteral("fir_adresa"), QStringLiteral("fir_mesto")});
    {
        auto rs = m_goods.connection().query(data::Sql(
            "select fir_ime, fir_adresa, fir_mesto from firmi where cfirma=?", {text(m_goods.Qvlez1, "cfirma")}));
        // When no firm matches, the fields stay unset, but the source is still bound below, so the
        // layout finds a "partner" either way.
        if (rs.next())
            for (int i = 0; i < 3; ++i)
                partner->set(partner->fieldNames().at(i), rs.value(i));
    }
    rep.bind(QStringLiteral("partner"), partner);
    rep.setVariable(QStringLiteral("klient"), m_client.name);

    // Declared outside the branch because the report is prepared at the end of the method, and the
    // dataset bound to it must still exist then.
    data::Query count;
    if (name == u"frxRQpopis") {
        count.setConnection(&m_goods.connection());
        // Both orders begin with grp, which keeps the rows of a group together. An item held at
        // two stock prices gives two rows, since the statement groups by item and price.
        count.setSql(QStringList{kStockCount, m_client.rediabc ? "order by grp,zbirno,itemno" : "order by grp,itemno"});
        const data::Dataset& h = m_goods.Qvlez1;
        // The parameters are the header's shared values and not its document key, which is how the
        // other documents of the same count come in.
        count.setParam(QStringLiteral("kcg"), text(h, "kcg"));
        count.setParam(QStringLiteral("mag"), text(h, "mag"));
        count.setParam(QStringLiteral("dok"), text(h, "dok"));
        count.setParam(QStringLiteral("data"), h.fieldByName(QStringLiteral("data"))->asDate());
        count.setReadOnly(true);
        // The value of each line again in the column of its VAT tariff
        // (0 .. 3), the others 0.
        count.addCalculatedField(QStringLiteral("cena"), data::FieldType::Currency);
        for (int t = 0; t <= 3; ++t)
            count.addCalculatedField(QStringLiteral("izt%1").arg(t), data::FieldType::Currency);
        count.onCalcFields = [](data::Dataset& ds) {
            ds.fieldByName(QStringLiteral("cena"))->setAsCurrency(ds.fieldByName(QStringLiteral("cena_m1"))->asCurrency());
            const int tariff = int(ds.fieldByName(QStringLiteral("ddvt"))->asInteger());
            // With ddvt 2 and iznos 500, izt2 becomes 500 and izt0, izt1 and izt3 become 0. A
            // tariff outside 0 to 3 leaves all four at zero, so such a line is missing from the
            // sum of these columns.
            for (int t = 0; t <= 3; ++t)
                ds.fieldByName(QStringLiteral("izt%1").arg(t))
                    ->setAsCurrency(t == tariff ? ds.fieldByName(QStringLiteral("iznos"))->asCurrency() : core::Currency());
        };
        count.open();
        report::bindDataset(rep, QStringLiteral("popis"), count);
    }
    if (name == u"frxRfnZad") {
        auto mtemp = std::make_shared<report::ScratchRow>();
        // A configured path counts only if the file is there; otherwise the flag and the path
        // below both say that there is no picture.
        const bool logo = !m_client.logo.isEmpty() && QFileInfo::exists(m_client.logo);
        // The seal also needs the caller's consent, so without `stamp` its flag is 0 even when the
        // file exists.
        const bool seal = stamp && !m_client.logo3.isEmpty() && QFileInfo::exists(m_client.logo3);
        mtemp->set(QStringLiteral("ovlastenolice"), m_client.upravitel);
        mtemp->set(QStringLiteral("ima"), logo ? 1 : 0);
        mtemp->set(QStringLiteral("ima2"), seal ? 1 : 0);
        // A relative path is resolved against the current directory here, so the layout receives a
        // full path.
        mtemp->set(QStringLiteral("logo"), logo ? QFileInfo(m_client.logo).absoluteFilePath() : QString());
        mtemp->set(QStringLiteral("pecat"), seal ? QFileInfo(m_client.logo3).absoluteFilePath() : QString());
        rep.bind(QStringLiteral("Mtemp"), mtemp);
    }
    // The factory is optional, and calling an empty std::function would throw. It is asked once
    // per report, by layout name, and returns the function that translates single objects.
    if (m_translators)
        rep.setTranslator(m_translators(name));
    return rep.prepare();
}

// Works in two passes: first the distinct items in line order, then one query per item for its
// sizes. Items without a size group, or not found in parts, get no row.
std::shared_ptr<report::MemorySource> sizeTitles(data::Connection& conn, const QString& dokbroj1)
{
    QStringList sizeFields{QStringLiteral("itemno")};
    for (int i = 1; i <= 16; ++i)
        sizeFields << QStringLiteral("isize%1").arg(i);
    auto sizes = std::make_shared<report::MemorySource>(sizeFields);
    // A vector beside the set, because the set sorts its entries and would lose the line order.
    // Lines with items B, A, B give B, A. The block also ends the first result set before the next
    // queries start on the same connection.
    std::vector<std::pair<QString, QString>> items;   // item, size group
    {
        std::set<QString> seen;
        auto rs = conn.query(data::Sql("select a.itemno, p.vidsize from dok2 a join parts p on (p.citemno=a.citemno)"
                                       " where (a.dokbroj1=?) and (p.vidsize>'') order by a.iddok2",
                                       {dokbroj1}));
        while (rs.next())
            if (seen.insert(rs.value(0).toString()).second)
                items.emplace_back(rs.value(0).toString(), rs.value(1).toString());
    }
    for (const auto& [itemno, vidsize] : items) {
        // The item takes index 0 and sixteen empty titles follow, so a size's position is also its
        // index in the row. A size with red 3 lands in isize3, and positions the group does not
        // define stay empty.
        QVariantList row{itemno};
        for (int i = 1; i <= 16; ++i)
            row << QString();
        // The range condition matters for more than selection: red is used directly as an index
        // below, and a value above 16 would run past the end of the row.
        auto rs = conn.query(data::Sql("select red, isize from sizes2 where (vidsize=?) and (red between 1 and 16)",
                                       {vidsize}));
        while (rs.next())
            row[rs.value(0).toInt()] = rs.value(1).toString();
        sizes->appendRow(row);
    }
    return sizes;
}

// Values are copied by index, so the field list and the select list must keep the same order.
std::shared_ptr<report::MemorySource> colourRows(data::Connection& conn, const QString& dokbroj1)
{
    QStringList colourFields{QStringLiteral("iddok2"), QStringLiteral("icolor")};
    for (int i = 1; i <= 16; ++i)
        colourFields << QStringLiteral("k%1").arg(i);
    auto colours = std::make_shared<report::MemorySource>(colourFields);
    auto rs = conn.query(data::Sql("select iddok2, icolor, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14,"
                                   " k15, k16 from sizeskol where dokbroj1=? order by iddok2, icolor",
                                   {dokbroj1}));
    while (rs.next()) {
        QVariantList row;
        // Column 1, the colour, passes through as it is. The line key and the quantities become
        // whole numbers, which turns a null quantity into 0.
        for (int i = 0; i < colourFields.size(); ++i)
            row << (i == 1 ? rs.value(i) : QVariant(rs.value(i).toLongLong()));
        colours->appendRow(row);
    }
    return colours;
}

// Binds neither the partner nor the stamp data that print can supply, so this layout can rely on
// the four sources below and the client's name alone.
report::PreparedReport ReceiptPrints::colourSizes()
{
    const QString name = QStringLiteral("frxRQVlez2_cs");
    data::Connection& conn = m_goods.connection();
    const QString key = text(m_goods.Qvlez1, "dokbroj1");
    Report rep = load(name);
    report::bindDataset(rep, QStringLiteral("vlez1"), m_goods.Qvlez1);
    report::bindDataset(rep, QStringLiteral("vlez2"), m_goods.Qvlez2);
    rep.bind(QStringLiteral("Msizes"), sizeTitles(conn, key));
    rep.bind(QStringLiteral("boi"), colourRows(conn, key));
    rep.setVariable(QStringLiteral("klient"), m_client.name);
    if (m_translators)
        rep.setTranslator(m_translators(name));
    return rep.prepare();
}

} // namespace kovra::goods
