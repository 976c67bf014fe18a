/*
 * Prints the issue that is current in Qizlez1 and Qizlez2 on one of several layouts. Each public
 * print method chooses a layout name and hands prepare() a callback that binds its own extra data;
 * prepare() loads the layout, binds what the forms share, runs the callback and renders. The
 * header is read at the time of the call, so the wanted issue must be current beforehand.
 */
#include "sales/outgoing_print.h"

#include "data/fields.h"
#include "data/query.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

namespace kovra::sales {

using data::text;
using report::Report;

IssuePrints::IssuePrints(goods::Dm1Goods& goods, QString klient, Translators translators)
    : m_goods(goods), m_klient(std::move(klient)), m_translators(std::move(translators))
{
}

QString IssuePrints::documentLayout(const QString& dok, const QString& mag2)
{
    // Spaces alone count as no receiving warehouse, and then dok plays no part in the choice.
    if (mag2.trimmed().isEmpty())
        return QStringLiteral("frxRQizlez2");
    return dok == u"pprm2" ? QStringLiteral("frxRQizlez2b") : QStringLiteral("frxRQizlez2a");
}

IssuePrints::ReceiptSheet IssuePrints::receiptSheetRecord(const QString& dok, qint64 nplt, const QString& cbroj)
{
    ReceiptSheet r;
    // The layout singles out pprm2 alone, while the texts below treat povPM and pprm2 alike. A
    // povPM sheet therefore has the return title and cbroj on frxRQplt2.
    r.layout = dok == u"pprm2" ? QStringLiteral("frxRQplt3") : QStringLiteral("frxRQplt2");
    if (dok == u"povPM" || dok == u"pprm2") {
        r.opis4 = QStringLiteral("Повратница Продавница во Магацин");
        r.opis2 = cbroj;
    } else {
        r.opis4 = QStringLiteral("ПРИЕМЕН ЛИСТ ВО ТРГОВИЈА НА МАЛО");
        r.opis2 = QString::number(nplt);
    }
    return r;
}

// The book and client come from the issue's header and not from the session, because the same mag
// code can occur under another client.
QString IssuePrints::warehouseName(const QString& mag)
{
    const data::Query& h = m_goods.Qizlez1;
    return m_goods.connection()
        .scalar(data::Sql("select mag_opis from mag where (knig=?) and (client=?) and (mag=?)",
                          {text(h, "knig").toInt(), text(h, "client").toInt(), mag}))
        .toString();
}

// The callback runs after the shared datasets and klient are bound and before the report is
// rendered, so what it binds is there in time. The layout name also selects the translator, when
// translators were given.
report::PreparedReport IssuePrints::prepare(const QString& name, const std::function<void(Report&)>& bind)
{
    Report rep = Report::fromFile(report::Layout::filePath(QStringLiteral("sales/") + name + QStringLiteral(".xml")));
    report::bindDataset(rep, QStringLiteral("izlez1"), m_goods.Qizlez1);
    report::bindDataset(rep, QStringLiteral("izlez2"), m_goods.Qizlez2);
    rep.setVariable(QStringLiteral("klient"), m_klient);
    if (bind)
        bind(rep);
    if (m_translators)
        rep.setTranslator(m_translators(name));
    return rep.prepare();
}

report::PreparedReport IssuePrints::document()
{
    const data::Query& h = m_goods.Qizlez1;
    const QString name = documentLayout(text(h, "dok"), text(h, "mag2"));
    return prepare(name, [&](Report& rep) {
        // The buyer's name, address and tax number.
        const QStringList fields{QStringLiteral("fir_ime"), QStringLiteral("fir_adresa"), QStringLiteral("fir_mesto"),
                                 QStringLiteral("fir_edb")};
        // The row is created with its four fields named, so the partner dataset is bound even when
        // cfirma matches no row and the values stay unset.
        auto partner = std::make_shared<report::ScratchRow>(fields);
        {
            auto rs = m_goods.connection().query(data::Sql(
                "select fir_ime, fir_adresa, fir_mesto, fir_edb from firmi where cfirma=?", {text(h, "cfirma")}));
            if (rs.next())
                for (int i = 0; i < fields.size(); ++i)
                    partner->set(fields.at(i), rs.value(i));
        }
        rep.bind(QStringLiteral("partner"), partner);
        rep.setVariable(QStringLiteral("mag2_opis"), warehouseName(text(h, "mag2")));
    });
}

// The result is meant for the layout argument of receiptSheet().
QString IssuePrints::bulkReceiptSheetLayout(const QString& dok)
{
    return dok == u"pprm2" ? QStringLiteral("frxRQplt2") : QStringLiteral("frxRQplt3");
}

report::PreparedReport IssuePrints::receiptSheet(const QString& layout)
{
    const data::Query& h = m_goods.Qizlez1;
    const ReceiptSheet r = receiptSheetRecord(text(h, "dok"), text(h, "nplt").toLongLong(), text(h, "cbroj"));
    // A given layout replaces only the form; the title and number still follow the issue's dok.
    return prepare(layout.isEmpty() ? r.layout : layout, [&](Report& rep) {
        auto mtemp = std::make_shared<report::ScratchRow>();
        mtemp->set(QStringLiteral("opis4"), r.opis4);
        mtemp->set(QStringLiteral("opis2"), r.opis2);
        rep.bind(QStringLiteral("Mtemp"), mtemp);
        rep.setVariable(QStringLiteral("mag_opis"), warehouseName(text(h, "mag")));
        rep.setVariable(QStringLiteral("mag2_opis"), warehouseName(text(h, "mag2")));
    });
}

// Both datasets are selected by the same dokbroj1, so titles and colour rows belong to one
// document.
report::PreparedReport IssuePrints::colourSizes()
{
    data::Connection& conn = m_goods.connection();
    const QString key = text(m_goods.Qizlez1, "dokbroj1");
    return prepare(QStringLiteral("frxRQIzlez2_cs"), [&](Report& rep) {
        rep.bind(QStringLiteral("Mcs3"), goods::sizeTitles(conn, key));
        rep.bind(QStringLiteral("boi"), goods::colourRows(conn, key));
    });
}

report::PreparedReport IssuePrints::pickingOrder()
{
    // This query is separate from Qizlez2, so its order and joined columns leave the current lines
    // alone. It is local, and the report is prepared before it goes out of scope.
    data::Query lines;
    lines.setConnection(&m_goods.connection());
    // The outer join keeps a line whose item is not in parts, with the item columns null. Lines at
    // the same poz1 and poz2 follow iddok2, which makes their order repeatable.
    lines.setSql(QStringList{
        "select c.iddok2, c.itemno, c.opis, c.kol0, c.poz1, c.poz2, c.lot, p.opis_item, p.em, p.ddvt, p.dm3,",
        " p.tezina, c.kol0*p.tezina as vk_tezina, p.descr_item, p.usluga",
        "from dok2 c left outer join parts p on (p.citemno=c.citemno)",
        "where (c.dokbroj1=:dokbroj1)",
        "order by c.poz1, c.poz2, c.iddok2"});
    lines.setParam(QStringLiteral("dokbroj1"), text(m_goods.Qizlez1, "dokbroj1"));
    lines.setReadOnly(true);
    lines.open();
    return prepare(QStringLiteral("frxRQizlez2p"),
                   [&](Report& rep) { report::bindDataset(rep, QStringLiteral("izlez2poz"), lines); });
}

} // namespace kovra::sales
