/*
 * Builds the printed forms of the stock card, of its colour and size variant, and of the period
 * lists. Each print method first fills and posts a new header row in reps.Mtemp, then has layout()
 * load the named form with the client's texts, and after that binds its variables and datasets and
 * prepares the report. periodListLayout stops halfway and hands back the unprepared form for its
 * caller to complete. The card prints with detail rows copy the parameters of the open card query,
 * so a StockCard must be opened before it is passed in.
 */
#include "stockreports/cardprints.h"

#include "books/clientrow.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/query.h"
#include "data/sql.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "report/layout.h"
#include "stockreports/stockcard.h"

namespace kovra::stockreports {

namespace {

// Standards keys: the card's texts, the period lists' texts.
constexpr int kCardStandards = 72;
constexpr int kListStandards = 71;

// The quantities' mask: two decimals when the client's koldecim is 0 or 2,
// else that many.
QString quantityMask(int koldecim)
{
    // A koldecim of 3 gives "#,##0.000", while 0 and 2 both give "#,##0.00". The form without
    // decimals is therefore reached only by a negative value.
    const int decimals = koldecim == 0 ? 2 : koldecim;
    return decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, u'0') : QStringLiteral("#,##0");
}

// The layout with the header row, the client, the year, the client's
// standards texts of `kluc`, the bookkeeper and the quantities' mask.
report::Report layout(const QString& name, data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                      int kluc)
{
    // Shared by all the prints here. The name picks the XML form and is also passed on to
    // reps.prepare, so the two always agree.
    report::Report rep = report::Report::fromFile(
        report::Layout::filePath(QStringLiteral("stockreports/") + name + QStringLiteral(".xml")));
    ledger::ReportTitle title;
    title.godina = session.godina;
    {
        // If the client has several rows for this key, the one with the lowest idstandardi is
        // used; with none, both texts stay empty.
        auto rs = conn.query(data::Sql("select oznaka1, oznaka2 from standardi where (knig=?) and (client=?) and (kluc=?)"
                                       " order by idstandardi limit 1",
                                       {session.knig, session.client, kluc}));
        if (rs.next()) {
            title.oznaka1 = rs.text(0);
            title.oznaka2 = rs.text(1);
        }
    }
    title.knigovoditel = conn.scalar(data::Sql("select knigovoditel from aktivni where (knig=?) and (client=?) and (godina=?)",
                                               {session.knig, session.client, session.godina}))
                             .toString();
    // Two decimals apply when the client has no row; a stored 0 ends up the same way through
    // quantityMask.
    int koldecim = 2;
    {
        auto rs = conn.query(data::Sql("select cl_ime, dataprint, koldecim from clients where (knig=?) and (client=?)",
                                       {session.knig, session.client}));
        if (rs.next()) {
            title.klient = rs.text(0);
            // Only the exact value 1 turns this on; every other value counts as off.
            title.dataprint = rs.value(1).toInt() == 1;
            koldecim = rs.value(2).toInt();
        }
    }
    // The title is handed over here, so all its fields have to be filled before this call.
    reps.prepare(rep, name, title);
    rep.bind(QStringLiteral("clients"),
             books::clientRow(conn, session,
                              {QStringLiteral("cl_ime"), QStringLiteral("cl_adresa"), QStringLiteral("cl_mesto"),
                               QStringLiteral("cl_edb"), QStringLiteral("dataprint")}));
    rep.setVariable(QStringLiteral("kolmask"), quantityMask(koldecim));
    return rep;
}

void bindCardHeader(report::Report& rep, const CardPrintHeader& h)
{
    rep.setVariable(QStringLiteral("magacin"), h.magacin);
    rep.setVariable(QStringLiteral("itemno"), h.itemno);
    rep.setVariable(QStringLiteral("opis_item"), h.opis_item);
    rep.setVariable(QStringLiteral("em"), h.em);
    rep.setVariable(QStringLiteral("cena1"), h.cena1);
}

} // namespace

// Prints the card with the serial numbers as a second dataset. Both `card` and `sb` come from
// queries with the same conditions on warehouse, item and period, which is what makes the details
// fit the rows.
report::PreparedReport stockCardReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                       StockCard& card, const CardPrintHeader& header)
{
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis1")->setAsString(header.opis1);
    // The same flag goes into the header row here and into the serials query below, so the form
    // and its data agree on whether serial numbers are shown.
    data::F(reps.Mtemp, "ima2")->setAsInteger(header.serials ? 1 : 0);
    reps.Mtemp.post();
    report::Report rep = layout(QStringLiteral("frxRQmkart"), conn, session, reps, kCardStandards);
    bindCardHeader(rep, header);
    rep.setVariable(QStringLiteral("sbkol"), card.serialKind(session, card.itemno()));
    // The average price is worked out over the whole card and passed as one number, so the form
    // does not have to derive it from the rows.
    rep.setVariable(QStringLiteral("avgcena"), cardTotals(card.card()).cena().toDouble());
    report::bindDataset(rep, QStringLiteral("card"), card.card());

    // The serial numbers of every line on the card, printed under their row.
    data::Query serials;
    serials.setConnection(&conn);
    serials.setReadOnly(true);
    // With :ima2 = 0 the last condition fails for every row, so the query still opens, only empty,
    // and `sb` can be bound in both cases. A transfer is matched from either of its warehouses,
    // through mag or mag2. Sorting by iddok2 keeps the numbers of one line together.
    serials.setSql(QStringList{
        QStringLiteral("select s.iddok2, s.sbroj, s.garancija, s.sbv, s.sbi, s.klasa, s.kolvl, s.koliz from sbroevi s"
                       " join dok2 c on (c.iddok2=s.iddok2) join dok1 a on (a.dokbroj1=c.dokbroj1)"),
        QStringLiteral("where (a.kcg=:kcg) and ((a.mag=:mag) or (a.mag2=:mag)) and (c.itemno=:itemno)"
                       " and (a.data between :d1 and :d2) and (:ima2=1)"),
        QStringLiteral("order by s.iddok2, s.sbroj")});
    data::Query& q = card.card();
    // The values are taken from the card's own query rather than from the header, so the details
    // cover exactly the card being printed. That query must have all five parameters, as the
    // result of findParam is used directly.
    for (const char* name : {"kcg", "mag", "itemno", "d1", "d2"})
        serials.setParam(QLatin1String(name), q.findParam(QLatin1String(name))->value());
    serials.setParam(QStringLiteral("ima2"), header.serials ? 1 : 0);
    serials.open();
    report::bindDataset(rep, QStringLiteral("sb"), serials);
    // The serials query is local, so the report has to be prepared here, while it is still open.
    return rep.prepare();
}

// Takes the size titles from the caller and the stock by colour and size from the card's
// Qzaliha_cs3; both must hold the data of this card when the method is called.
report::PreparedReport colourSizeCardReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                            StockCard& card, const CardPrintHeader& header, data::Dataset& titles)
{
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis1")->setAsString(header.opis1);
    reps.Mtemp.post();
    report::Report rep = layout(QStringLiteral("frxRQmkart_cs2"), conn, session, reps, kCardStandards);
    bindCardHeader(rep, header);
    report::bindDataset(rep, QStringLiteral("card"), card.card());
    report::bindDataset(rep, QStringLiteral("sizes"), titles);
    report::bindDataset(rep, QStringLiteral("zal"), card.Qzaliha_cs3);
    // The colour rows of every line on the card, printed under their row.
    data::Query colours;
    colours.setConnection(&conn);
    colours.setReadOnly(true);
    // Unlike the serial numbers, these rows have no switch and are always read. Within a line they
    // are ordered by icolor.
    colours.setSql(QStringList{
        QStringLiteral("select s.* from sizeskol s join dok2 c on (c.iddok2=s.iddok2) join dok1 a on (a.dokbroj1=c.dokbroj1)"),
        QStringLiteral("where (a.kcg=:kcg) and ((a.mag=:mag) or (a.mag2=:mag)) and (c.itemno=:itemno)"
                       " and (a.data between :d1 and :d2)"),
        QStringLiteral("order by s.iddok2, s.icolor")});
    data::Query& q = card.card();
    // As with the serial numbers, the card query supplies warehouse, item and period, so changing
    // the card's conditions means changing these joins too.
    for (const char* name : {"kcg", "mag", "itemno", "d1", "d2"})
        colours.setParam(QLatin1String(name), q.findParam(QLatin1String(name))->value());
    colours.open();
    report::bindDataset(rep, QStringLiteral("cs"), colours);
    return rep.prepare();
}

// The plainest of the card prints: the header and the card's rows, with no detail query.
report::PreparedReport metgReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                  StockCard& card, const CardPrintHeader& header)
{
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis1")->setAsString(header.opis1);
    reps.Mtemp.post();
    report::Report rep = layout(QStringLiteral("frxRMETG"), conn, session, reps, kCardStandards);
    bindCardHeader(rep, header);
    report::bindDataset(rep, QStringLiteral("card"), card.card());
    return rep.prepare();
}

report::Report periodListLayout(const QString& name, data::Connection& conn, const data::Session& session,
                                ledger::Tf_reps& reps)
{
    // No header row is posted here, and no rows are bound: the caller posts its own before calling
    // and binds its datasets to the result before preparing it.
    return layout(name, conn, session, reps, kListStandards);
}

QString stockListLayout(StockListKind kind, bool inventory)
{
    // An inventory print overrides the kind of list, so `kind` matters only when this flag is off.
    if (inventory)
        return QStringLiteral("frxRPopis");
    return kind == StockListKind::Opening ? QStringLiteral("frxRVlezizlez") : QStringLiteral("frxRVlezizlez0");
}

report::PreparedReport stockListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                       data::Dataset& rows, StockListKind kind, const StockListFilter& f,
                                       const QString& magacin)
{
    // The filter is turned into header values before the header row is opened, and the same
    // filter's inventory flag picks the form below, so text and form describe one selection.
    const StockListHeader h = stockListHeader(f, true);
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis1")->setAsString(h.opis1);
    data::F(reps.Mtemp, "ima")->setAsInteger(h.ima);
    reps.Mtemp.post();
    report::Report rep = layout(stockListLayout(kind, f.inventory), conn, session, reps, kListStandards);
    rep.setVariable(QStringLiteral("magacin"), magacin);
    report::bindDataset(rep, QStringLiteral("rows"), rows);
    return rep.prepare();
}

report::PreparedReport positionListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                          data::Dataset& rows, PositionOrder order, const QString& opis1,
                                          const QString& magacin)
{
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis1")->setAsString(opis1);
    reps.Mtemp.post();
    // The order only chooses the form; the rows are bound as they come, so the caller must pass a
    // dataset already sorted to match.
    report::Report rep = layout(order == PositionOrder::ByItem ? QStringLiteral("frxRVlezizlezp")
                                                               : QStringLiteral("frxRVlezizlezq"),
                                conn, session, reps, kListStandards);
    rep.setVariable(QStringLiteral("magacin"), magacin);
    report::bindDataset(rep, QStringLiteral("rows"), rows);
    return rep.prepare();
}

} // namespace kovra::stockreports
