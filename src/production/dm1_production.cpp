/*
 * Sets up the datasets of the production module: the editable bills with their heads and lines,
 * the where-used list, two code tables, and the read-only queries behind the production reports.
 * The constructors attach statements, defaults, checks and calculated fields; the open methods
 * later supply parameters and open the queries. Order matters there, because lines depend on the
 * current row of their head, and some calculated fields look values up in a second query that has
 * to be open first. Edits to bills pass through mayChangeBills, and removing a head goes through
 * the Boms service.
 */
#include "production/dm1_production.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "goods/registers/dm1_registers.h"
#include "production/codetables.h"
#include "production/rules.h"
#include "sales/materialneed.h"
#include "shell/dm1shell.h"

#include <QTimer>

namespace kovra::production {

using data::Dataset;
using data::FieldType;
using data::Query;

namespace {

// A typed item code: its search key, with the item's key in `keyField`.
void itemCode(Dataset& ds, const char* codeField, const char* keyField, const QString& kn_pgr)
{
    // Takes two passes when the typed text is not yet a search key: the first only stores the
    // normalised code, whose change calls this again, and the second builds the item key. The key
    // is thus never made from raw text. Group "G" and code "A1" give "G#A1".
    data::Field* code = ds.fieldByName(QLatin1String(codeField));
    if (data::normalised(*code))
        return;   // the change runs again on the stored key
    ds.fieldByName(QLatin1String(keyField))->setAsString(kn_pgr + u'#' + code->asString());
}

} // namespace

// The handlers capture this and ask the shell for the session each time they run, so they follow a
// session change without being set up again.
Dm1Production::Dm1Production(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    for (Query* q : {&Qsostav1, &Qsostav2, &Qsostav21})
        q->setConnection(&conn);

    Qsostav1.setObjectName(QStringLiteral("Qsostav1"));
    Qsostav1.setSql(QStringList{"select h.*, p.opis_item, p.em from sostav1 h",
                                "left join parts p on (p.citemno=h.citemno1)", "where h.kn_pgr=:kn_pgr",
                                "order by h.itemno1, h.verz, h.idsostav1"});
    // The statement also brings description and unit from parts, so the table that edits are
    // written to has to be named.
    Qsostav1.setUpdatingTable(QStringLiteral("sostav1"));
    Qsostav1.setKeyFields(QStringLiteral("idsostav1"));
    Qsostav1.onNewRecord = [this](Dataset& ds) {
        const data::Session s = m_shell.scope();
        ds.fieldByName(QStringLiteral("kn_pgr"))->setAsString(s.kn_pgr());
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(s.knig);
        ds.fieldByName(QStringLiteral("grupap"))->setAsInteger(s.grupap);
        // Starts above zero because the needs query Qproizv6 joins only bills with kol1>0; a head
        // with 0 would drop out of it.
        ds.fieldByName(QStringLiteral("kol1"))->setAsCurrency(Currency::fromUnits(1));
    };
    Qsostav1.addDataField(QStringLiteral("itemno1"), FieldType::String, 20)->onChange = [this](data::Field& f) {
        itemCode(*f.dataset(), "itemno1", "citemno1", m_shell.scope().kn_pgr());
    };
    // Heads and lines are joined on equal verz, so the version is stored in one normalised form.
    Qsostav1.addDataField(QStringLiteral("verz"), FieldType::String, 5)->onChange = data::toSearchKey;

    Qsostav2.setObjectName(QStringLiteral("Qsostav2"));
    Qsostav2.setSql(QStringList{"select l.*, p.opis_item, p.em from sostav2 l",
                                "left join parts p on (p.citemno=l.citemno2)",
                                "where (l.citemno1=:citemno1) and (l.verz=:verz)", "order by l.idsostav2"});
    Qsostav2.setUpdatingTable(QStringLiteral("sostav2"));
    Qsostav2.setKeyFields(QStringLiteral("idsostav2"));
    // The citemno1 and verz parameters are not set by hand for this query; they come from the
    // head's current row, so the lines change as the user moves through the heads.
    Qsostav2.setMasterSource(&DQsostav1);
    Qsostav2.onNewRecord = [this](Dataset& ds) {
        const data::Session s = m_shell.scope();
        // Item key and version are copied from the current head and are the line's only link to
        // it. A line therefore needs a head row to stand on.
        ds.fieldByName(QStringLiteral("citemno1"))->setAsString(Qsostav1.fieldByName(QStringLiteral("citemno1"))->asString());
        ds.fieldByName(QStringLiteral("verz"))->setAsString(Qsostav1.fieldByName(QStringLiteral("verz"))->asString());
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(s.knig);
        ds.fieldByName(QStringLiteral("grupap"))->setAsInteger(s.grupap);
        // Above zero for the same reason as kol1: the needs query takes only lines with kol2>0.
        ds.fieldByName(QStringLiteral("kol2"))->setAsCurrency(Currency::fromUnits(1));
        ds.fieldByName(QStringLiteral("mag"))->setAsString(QStringLiteral("M1"));
    };
    Qsostav2.addDataField(QStringLiteral("itemno2"), FieldType::String, 20)->onChange = [this](data::Field& f) {
        itemCode(*f.dataset(), "itemno2", "citemno2", m_shell.scope().kn_pgr());
    };
    Qsostav2.addDataField(QStringLiteral("mag"), FieldType::String, 8)->onChange = data::toSearchKey;

    // Stops an insert, edit or delete before it begins, and shows no message.
    auto guard = [this](Dataset& ds) {
        if (!mayChangeBills())
            ds.abortSilently();
    };
    for (Query* q : {&Qsostav1, &Qsostav2}) {
        q->beforeInsert = guard;
        q->beforeEdit = guard;
        q->beforeDelete = guard;
        // Built anew from the current activation whenever it is asked for, so a change of session
        // needs no new rule.
        q->setWriteRule([this] {
            return data::WriteRule(m_shell.activation.current(), data::Right("f02"), data::WriteScope::Any);
        });
    }
    // A head goes with its lines, in one transaction of the bill service;
    // the grid's own delete only reads the list again.
    Qsostav1.beforeDelete = [this](Dataset& ds) {
        // This handler replaces the guard the loop above put on Qsostav1, so it must be assigned
        // after the loop and has to make the permission test itself.
        if (mayChangeBills()) {
            try {
                boms().removeHead(ds.fieldByName(QStringLiteral("idsostav1"))->asLargeInt());
            } catch (const core::KovraError& e) {
                // The refusal callback is optional; without it the error is swallowed and the head
                // simply stays in the list. Errors of other types pass through to the caller.
                if (refusal && !e.text().isEmpty())
                    refusal(e.text());
            }
            // The list is read again once the grid's delete has returned.
            QTimer::singleShot(0, &Qsostav1, [this] { Qsostav1.refresh(); });
        }
        // Reached with or without permission, so the dataset's own delete does not run: the
        // service has already done the work, or the delete is not allowed.
        ds.abortSilently();
    };
    // A head or line is saved only for an item of the group.
    auto knownItem = [this](const char* codeField) {
        // Returns a handler that keeps the bare pointer to the field name, so pass a string
        // literal or something that lives as long as the dataset.
        return [this, codeField](Dataset& ds) {
            const QString code = ds.fieldByName(QLatin1String(codeField))->asString();
            // The key is built from the code and the current scope, not read from the row's stored
            // key field.
            if (m_conn.scalar("select count(*) from parts where (citemno=?)", {m_shell.scope().citemno(code)}).toInt()
                > 0)
                return;
            if (refusal)
                refusal(QStringLiteral("Таков артикал не постои ") + code);
            // Ends the post after the refusal text has been given, so the row is not saved.
            ds.abortSilently();
        };
    };
    Qsostav1.beforePost = knownItem("itemno1");
    Qsostav2.beforePost = knownItem("itemno2");
    // Only the heads need the group parameter renewed on a session change; the lines hang on the
    // head's row.
    m_shell.activation.followDataset(&Qsostav1, [](Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("kn_pgr"), s.kn_pgr());
    });

    Qsostav21.setObjectName(QStringLiteral("Qsostav21"));
    // Reads the bills backwards, from a material to the heads that use it. The join takes both
    // item key and version, so a line used in one version does not bring in the product's other
    // versions.
    Qsostav21.setSql(QStringList{"select h.itemno1 as itemno, h.verz, p.opis_item, l.kol2, p.em, l.mag",
                                 "from sostav2 l join sostav1 h on (h.citemno1=l.citemno1) and (h.verz=l.verz)",
                                 "left join parts p on (p.citemno=h.citemno1)", "where l.citemno2=:citemno2",
                                 "order by h.itemno1, h.verz"});
    Qsostav21.setReadOnly(true);

    // Neither code table passes a newRow callback, so new rows get only the scope defaults that
    // codeTable sets.
    codeTable(Qrn_vidovi, conn, shell,
              {"rn_vidovi", "idrn_vidovi",
               "select * from rn_vidovi where (knig=:knig) and (client=:client) order by presmetka, rn_vid", "rn_vid",
               5});
    codeTable(Qrn_edinici, conn, shell,
              {"rn_edinici", "idrn_edinici",
               "select * from rn_edinici where (knig=:knig) and (client=:client) order by rnedin", "rnedin", 8});
}

// Two conditions must hold: the module's switch for changes and the session's right to write
// materials. It is worked out on each call, so a changed switch or session counts at once.
bool Dm1Production::mayChangeBills() const
{
    return switches.mozePromeni
        && data::mayWrite(m_shell.activation.current(), data::Right("f02"), data::WriteScope::Any);
}

// The session is stored in a member before Boms is built from it, and the next call overwrites
// that member. Ask for a new service for each operation instead of keeping one.
Boms Dm1Production::boms()
{
    m_bomSession = m_shell.activation.current();
    return Boms(m_conn, m_bomSession, switches);
}

// Closes first so the new group parameter meets closed datasets, then opens the heads before the
// lines, which take their parameters from the current head.
void Dm1Production::openBills()
{
    closeBills();
    Qsostav1.setParam(QStringLiteral("kn_pgr"), m_shell.scope().kn_pgr());
    Qsostav1.open();
    Qsostav2.open();
}

// Lines go before heads, the reverse of opening, so the lines are finished while their head is
// still there.
void Dm1Production::closeBills()
{
    for (Query* q : {&Qsostav2, &Qsostav1})
        if (q->isActive()) {
            // Called while the dataset is still active, so a row being edited is dealt with before
            // the close.
            q->checkBrowseMode();
            q->close();
        }
}

// The code is converted and trimmed before the key is built, so it can be passed as typed.
// Qsostav21 stays open on the result for the window to show; false means that no bill uses the
// item.
bool Dm1Production::whereUsed(const QString& itemno)
{
    data::reopen(Qsostav21, {{"citemno2", m_shell.scope().citemno(core::mb_en2(itemno).trimmed())}});
    return Qsostav21.recordCount() > 0;
}

// ------------------------------------------------------- report datasets

namespace {

// A dataset of this module: read only, named, on the connection.
void readOnly(Query& q, const char* name, data::Connection& conn, const QStringList& sql)
{
    q.setObjectName(QLatin1String(name));
    q.setConnection(&conn);
    q.setReadOnly(true);
    q.setSql(sql);
}

// The amount a lookup read (as a generic value); 0 without a row. The
// shortest text of a four-decimal amount gives it back exactly.
core::Currency lookedUp(const QVariant& v)
{
    return v.isNull() ? core::Currency() : core::Currency::fromString(v.toString());
}

} // namespace

Dm1ProductionReports::Dm1ProductionReports(data::Connection& conn, Query& orderList) : m_orderList(&orderList)
{
    using core::Currency;
    // One row for each product, version, material and warehouse, the same four columns the
    // calculated fields of Qproizv6 search by, so a search meets at most one row. The test
    // orderno<>'' matters when the parameter is empty: equality alone would then gather the
    // documents that belong to no order.
    readOnly(Qproizv66, "Qproizv66", conn,
             {"select b.itemno2, b.verz, b.itemno, b.mag, sum(b.kol0) as trebuvano",
              "from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)",
              "where (a.kcg=:kcg) and (a.dok='trbp') and (a.orderno=:orderno) and (a.orderno<>'')",
              "group by b.itemno2, b.verz, b.itemno, b.mag", "order by b.itemno2, b.verz, b.itemno, b.mag"});
    // The joins to the bill are inner joins, so a received product without a bill for its version
    // does not appear. The norm columns stand in the group by because each row's need is worked
    // out from them, while descriptions go through max so that they do not split a group.
    readOnly(Qproizv6, "Qproizv6", conn,
             {"select s2.mag, b.itemno, s2.itemno2, s1.verz, sum(b.kol0) as kol0, s1.kol1, s2.kol2, s2.rezerva, s2.cel,",
              "max(coalesce(pa.opis_item,'')) as opis_art, max(coalesce(pm.opis_item,'')) as opis_part",
              "from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)",
              "join sostav1 s1 on ((s1.citemno1=b.citemno) and (s1.verz=b.verz) and (s1.kol1>0))",
              "join sostav2 s2 on ((s2.citemno1=s1.citemno1) and (s2.verz=s1.verz) and (s2.kol2>0))",
              "left join parts pa on (pa.citemno=b.citemno) left join parts pm on (pm.citemno=s2.citemno2)",
              "where (a.kcg=:kcg) and (a.dok='prp') and (a.orderno=:orderno) and (a.orderno<>'') and (b.kol0>0)",
              "group by s2.mag, b.itemno, s2.itemno2, s1.verz, s1.kol1, s2.kol2, s2.rezerva, s2.cel",
              "order by b.itemno, s1.verz, s2.mag, s2.itemno2"});
    Qproizv6.addCalculatedField(QStringLiteral("kol5"), FieldType::Currency);
    Qproizv6.addCalculatedField(QStringLiteral("trebuvano"), FieldType::Currency);
    Qproizv6.addCalculatedField(QStringLiteral("razlika"), FieldType::Currency);
    Qproizv6.onCalcFields = [this](Dataset& ds) {
        const Currency kol5 =
            sales::materialNeeded(data::F(ds, "kol0")->asCurrency(), data::F(ds, "kol1")->asCurrency(),
                                  data::F(ds, "kol2")->asCurrency(), data::F(ds, "rezerva")->asCurrency(),
                                  data::F(ds, "cel")->asInteger() != 0);
        Currency issued;
        // With the issues query closed, the issued amount counts as 0 and the whole need shows as
        // the difference.
        if (Qproizv66.isActive()) {
            // The item columns cross over: on a requisition line itemno2 is the product and itemno
            // the material, while in this query itemno is the product and itemno2 the material.
            issued = lookedUp(Qproizv66.lookup(
                QStringLiteral("itemno2;verz;itemno;mag"),
                QVariantList{data::text(ds, "itemno"), data::text(ds, "verz"), data::text(ds, "itemno2"),
                             data::text(ds, "mag")},
                QStringLiteral("trebuvano")));
        }
        data::F(ds, "kol5")->setAsCurrency(kol5);
        data::F(ds, "trebuvano")->setAsCurrency(issued);
        // A need of 12 with 9 issued gives 3; a negative figure means more was issued than the
        // bill asks for.
        data::F(ds, "razlika")->setAsCurrency(kol5 - issued);
    };

    readOnly(Qproizv3, "Qproizv3", conn,
             {"select mag, broj, nalog, data, iddok1, dokbroj1, dolguva_m1, pobaruva_m1 from dok1",
              "where (kcg in (:kcg,:kcg2)) and (orderno=:orderno) and (orderno<>'') and (dok=:dok)",
              "order by mag, broj"});
    // Its kol0 is the quantity of a whole group of item, version and model, which Qproizv22
    // divides by to get its norm.
    readOnly(Qproizv3a, "Qproizv3a", conn,
             {"select b.itemno, b.verz, b.model2, sum(b.kol0) as kol0, sum(b.dolguva_m1) as dolguva_m1,",
              "sum(b.pobaruva_m1) as pobaruva_m1, max(coalesce(p.tezina,0)) as tezina,",
              "max(coalesce(p.em,'')) as em, max(coalesce(p.opis_item,'')) as opis_item",
              "from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) left join parts p on (p.citemno=b.citemno)",
              "where (a.kcg in (:kcg,:kcg2)) and (a.orderno=:orderno) and (a.orderno<>'') and (a.dok=:dok)",
              "group by b.itemno, b.verz, b.model2", "order by b.itemno, b.verz, b.model2"});
    // vkupno is the document's total repeated on each of its lines, so it must not be summed over
    // the rows.
    readOnly(Qproizv3b, "Qproizv3b", conn,
             {"select a.dokbroj1, a.mag, a.broj, a.nalog, a.data, a.dolguva_m1 as vkupno, b.iddok2, b.itemno,",
              "b.kol0, b.itemno2, b.verz, b.dolguva_m1, b.pobaruva_m1, b.cena_m1, coalesce(p.em,'') as em,",
              "coalesce(p.opis_item,'') as opis_item, b.lot, b.model2, b.opis, b.sbroj",
              "from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) left join parts p on (p.citemno=b.citemno)",
              "where (a.kcg in (:kcg,:kcg2)) and (a.orderno=:orderno) and (a.orderno<>'') and (a.dok=:dok)",
              "order by a.mag, a.broj, b.iddok2"});
    readOnly(Qproizv_isp, "Qproizv_isp", conn,
             {"select b.dokbroj1, b.iddok2, b.mag, b.itemno, b.itemno2, b.verz, b.kol0, b.cena_m1, b.dolguva_m1,",
              "b.pobaruva_m1, b.lot, b.opis, coalesce(p.em,'') as em, coalesce(p.opis_item,'') as opis_item",
              "from dok2 b left join parts p on (p.citemno=b.citemno)", "where b.dokbroj1=:dokbroj1",
              "order by b.iddok2"});
    // Bound to the module's own data source over the order list, so the lines shown follow the
    // list's current row.
    Qproizv_isp.setMasterSource(&m_orderList);
    // Finds the lines made for one product: the parameter called itemno is compared with itemno2,
    // and comes from the product column of the master.
    readOnly(Qproizv22, "Qproizv22", conn,
             {"select a.dok, a.broj, a.data, a.mag, b.itemno2, b.itemno, b.verz, b.kol0, b.cena_m1, b.pobaruva_m1,",
              "b.dolguva_m1, coalesce(p.opis_item,'') as opis_item, coalesce(p.em,'') as em,",
              "coalesce(k.dok_opis,'') as dok_opis, b.lot, b.opis",
              "from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) left join parts p on (p.citemno=b.citemno)",
              "left join dok k on (k.dok=a.dok)",
              "where (a.kcg in (:kcg,:kcg2)) and (a.orderno=:orderno) and (a.orderno<>'') and (a.dok=:kind)",
              "and (b.itemno2=:itemno) and (b.verz=:verz)", "order by a.dok, a.broj, b.itemno"});
    Qproizv22.addCalculatedField(QStringLiteral("norm"), FieldType::Currency);
    // Quantity for one piece of the master's group: 6 of a material against a group of 4 gives
    // 1.5. It is worked out only while the master is Qproizv3a, whose current row supplies the
    // group quantity; under any other master, or with a group of 0, it stays 0.
    Qproizv22.onCalcFields = [this](Dataset& ds) {
        Currency norm;
        const data::DataSource* master = Qproizv22.masterSource();
        const Currency group = data::amount(Qproizv3a, "kol0");
        if (master && master->dataset() == &Qproizv3a && group > Currency())
            norm = data::F(ds, "kol0")->asCurrency() / group;
        data::F(ds, "norm")->setAsCurrency(norm);
    };

    readOnly(Qvi_treb, "Qvi_treb", conn,
             {"select b.itemno2, b.verz, b.itemno, b.mag, sum(b.kol0) as kol, sum(b.pobaruva_m1) as pobaruva_m1",
              "from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)",
              "where (a.kcg=:kcg) and (a.dok in ('trbp','ii')) and (a.orderno=:orderno) and (a.orderno<>'')",
              "and (b.kol0<>0)", "group by b.itemno2, b.verz, b.itemno, b.mag",
              "order by b.itemno2, b.verz, b.itemno, b.mag"});
    // Stock is summed in a subquery, so several stock rows do not multiply the material line, and
    // a material without stock reads 0. The stock key is made of kcg, warehouse and item, joined
    // by '#'.
    readOnly(Qvi_rn1, "Qvi_rn1", conn,
             {"select s.idrn_sostav, s.itemno2, s.iso, s.kol, s.em, s.opis_item,",
              "(select coalesce(sum(z.kolicina),0) from zaliha z where z.kcgmi=concat(:kcgm,'#',s.itemno2))"
              " as nazaliha",
              "from rn_sostav s where (s.corderno=:corderno) and (s.mag=:mag) and (s.itemno2<>'')",
              "order by s.red, s.idrn_sostav"});
    Qvi_rn1.addCalculatedField(QStringLiteral("trebov"), FieldType::Currency);
    Qvi_rn1.addCalculatedField(QStringLiteral("need"), FieldType::Currency);
    Qvi_rn1.addCalculatedField(QStringLiteral("moze"), FieldType::Currency);
    Qvi_rn1.onCalcFields = [this](Dataset& ds) {
        Currency trebov;
        if (Qvi_treb.isActive())
            trebov = lookedUp(Qvi_treb.lookup(QStringLiteral("itemno"), data::text(ds, "itemno2"), QStringLiteral("kol")));
        const Currency kol = data::F(ds, "kol")->asCurrency();
        data::F(ds, "trebov")->setAsCurrency(trebov);
        // Never below zero: 10 planned with 4 requisitioned leaves 6, and with 12 requisitioned
        // leaves 0.
        data::F(ds, "need")->setAsCurrency(std::max(Currency(), kol - trebov));
        data::F(ds, "moze")->setAsCurrency(reservable(kol, trebov, data::F(ds, "nazaliha")->asCurrency()));
    };
}

// Qproizv6 is closed before Qproizv66 moves to the new order and opened after it, because its
// calculated fields look up there. In another order, rows could be worked out against the issues
// of the previous order.
void Dm1ProductionReports::openNeeds(const QString& kcg, const QString& orderno)
{
    Qproizv6.close();
    data::reopen(Qproizv66, {{"kcg", kcg}, {"orderno", orderno}});
    data::reopen(Qproizv6, {{"kcg", kcg}, {"orderno", orderno}});
}

// The document, group and line queries get the same parameters, so the three views always describe
// the same set of documents.
void Dm1ProductionReports::openCalculation(const OrderScope& o, const QString& dok)
{
    for (Query* q : {&Qproizv3, &Qproizv3a, &Qproizv3b})
        data::reopen(*q, {{"kcg", o.kcg}, {"kcg2", o.kcg2}, {"orderno", o.orderno}, {"dok", dok}});
}

// Sets the parameter from the list's current row for the first opening; later moves come through
// the master source.
void Dm1ProductionReports::openListLines()
{
    data::reopen(Qproizv_isp, {{"dokbroj1", data::text(*m_orderList.dataset(), "dokbroj1")}});
}

// The master must have a dataset with itemno and verz, as both are read straight from its current
// row. The query is closed before the master is exchanged, so the old parameters are not run under
// the new one.
void Dm1ProductionReports::openInputs(data::DataSource* master, const OrderScope& o, const QString& kind)
{
    Qproizv22.close();
    Qproizv22.setMasterSource(master);
    // The master's current row now; its moves from here on.
    const data::Dataset& m = *master->dataset();
    data::reopen(Qproizv22, {{"kcg", o.kcg}, {"kcg2", o.kcg2}, {"orderno", o.orderno}, {"kind", kind},
                             {"itemno", data::text(m, "itemno")}, {"verz", data::text(m, "verz")}});
}

// Also detaches the master, so its further moves no longer concern the closed query.
void Dm1ProductionReports::closeInputs()
{
    Qproizv22.close();
    Qproizv22.setMasterSource(nullptr);
}

// Opens the requisitioned amounts before the materials, whose calculated fields look into them.
// The keys are put together here: kcg "K", order "7" and warehouse "M1" give corderno "K#7" and
// kcgm "K#M1".
void Dm1ProductionReports::openMaterials(const QString& kcg, const QString& orderno, const QString& mag)
{
    Qvi_rn1.close();
    data::reopen(Qvi_treb, {{"kcg", kcg}, {"orderno", orderno}});
    data::reopen(Qvi_rn1, {{"corderno", kcg + u'#' + orderno}, {"mag", mag}, {"kcgm", kcg + u'#' + mag}});
}

} // namespace kovra::production
