/*
 * Sets up the datasets behind the work-order windows and reads them again on demand. The
 * constructor gives the datasets their SQL and adds calculated fields, whose values onCalcFields
 * handlers work out row by row from the columns just read. openPlans and osvezi_Qrn_nalit combine
 * the client and year of the session current at the call with the caller's kind, plan and item;
 * openOrder needs only the order's key. The figures of Qrn_sostav also depend on the order row in
 * Qrn_nalog, so the order has to be open before its lines.
 */
#include "production/dm3_production.h"

#include "data/fields.h"
#include "goods/registers/dm1_registers.h"
#include "production/codetables.h"
#include "production/rules.h"
#include "shell/dm1shell.h"

namespace kovra::production {

using data::Dataset;
using data::FieldType;
using data::Query;

namespace {

Currency amountOf(const Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->asCurrency(); }
qint64 wholeOf(const Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->asLargeInt(); }

// The shown figures of an order row: its year digits, total, difference to
// the agreed value, undelivered pieces and the euro figures.
void orderFigures(Query& q)
{
    // Each name the handler below fills must first be added here with a matching type; gd has room
    // for two characters.
    for (const char* f : {"gd"})
        q.addCalculatedField(QLatin1String(f), FieldType::String, 2);
    for (const char* f : {"vkupno", "razlika", "neispor"})
        q.addCalculatedField(QLatin1String(f), FieldType::LargeInt);
    for (const char* f : {"eur_materijal", "eur_raka", "eur_trosok", "eur_plus", "eur_vkupno", "eur_ponudeno",
                          "eur_razlika", "eur_cena"})
        q.addCalculatedField(QLatin1String(f), FieldType::Currency);
    // The handler captures nothing and works only on the dataset passed in, so Qrn_lista and
    // Qrn_nalog can share it. Both select every column of rn_nalog, which is where the fields read
    // here come from.
    q.onCalcFields = [](Dataset& ds) {
        // The values are matched by position and are all qint64, so two swapped arguments would
        // still compile and give wrong totals.
        const OrderValues v{wholeOf(ds, "vr_materijal"), wholeOf(ds, "vr_raka"), wholeOf(ds, "vr_trosok"),
                            wholeOf(ds, "vr_plus"), wholeOf(ds, "ponudeno")};
        ds.fieldByName(QStringLiteral("gd"))->setAsString(yearDigits(int(wholeOf(ds, "godina"))));
        ds.fieldByName(QStringLiteral("vkupno"))->setAsLargeInt(v.vkupno());
        ds.fieldByName(QStringLiteral("razlika"))->setAsLargeInt(v.razlika());
        // Pieces cut less pieces delivered: 120 cut and 90 delivered give 30. The result is not
        // held at zero, so it turns negative when more is delivered than was cut.
        ds.fieldByName(QStringLiteral("neispor"))->setAsLargeInt(wholeOf(ds, "skroeno") - wholeOf(ds, "isporacano"));
        // Pairs each euro field with its whole-number amount, so one loop converts them all. A new
        // euro figure needs a row here and its name in the Currency list above.
        const std::pair<const char*, qint64> euro[] = {{"eur_materijal", v.vr_materijal}, {"eur_raka", v.vr_raka},
                                                       {"eur_trosok", v.vr_trosok},       {"eur_plus", v.vr_plus},
                                                       {"eur_vkupno", v.vkupno()},        {"eur_ponudeno", v.ponudeno},
                                                       {"eur_razlika", v.razlika()}};
        for (const auto& [name, denars] : euro)
            ds.fieldByName(QLatin1String(name))->setAsCurrency(inEuro(Currency::fromUnits(denars)));
        // cena is read as Currency already, so it goes to inEuro without the fromUnits step of the
        // other amounts.
        ds.fieldByName(QStringLiteral("eur_cena"))->setAsCurrency(inEuro(amountOf(ds, "cena")));
    };
}

} // namespace

Dm3Production::Dm3Production(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    // The list type is spelled out because Qrn_sostav is a ServiceWrittenQuery while the others
    // are plain Query objects; a bare braced list of mixed pointers would not compile.
    for (Query* q : std::initializer_list<Query*>{&Qrn_vid, &Qrn_lista, &Qrn_nalog, &Qrn_sostav, &Qrn_raka, &Qrn_planovi,
                                                  &Qrn_nalit}) {
        q->setConnection(&conn);
        // Qrn_sostav alone stays editable, since its grid takes text that is kept in memory.
        q->setReadOnly(q != &Qrn_sostav);
    }
    Qrn_vid.setObjectName(QStringLiteral("Qrn_vid"));
    Qrn_vid.setSql(QStringLiteral("select * from rn_vidovi where (knig=:knig) and (client=:client) order by presmetka, rn_vid"));
    m_shell.activation.followDataset(&Qrn_vid, goods::bindRegister);

    Qrn_planovi.setObjectName(QStringLiteral("Qrn_planovi"));
    // One row per plan number, however many orders share it. Orders with plan 0, or with none,
    // fail the last condition and add nothing to the list.
    Qrn_planovi.setSql(QStringList{"select distinct plan_broj from rn_nalog",
                                   "where (knig=:knig) and (client=:client) and (godina=:godina) and (rn_vid=:rn_vid)"
                                   " and (plan_broj>0)",
                                   "order by plan_broj"});
    Qrn_nalit.setObjectName(QStringLiteral("Qrn_nalit"));
    // One row per order, even when several of its lines use the item. Two lines with vleguva 4 and
    // 6, kol1 2 and 3, kol2 20 and 30 give gotovi 10, kol1 2 and kol2 50. The inner join leaves
    // out orders of the plan that have no line of the item.
    Qrn_nalit.setSql(QStringList{
        "select n.corderno, n.orderno, n.data_start, sum(s.vleguva) as gotovi, min(s.kol1) as kol1, sum(s.kol2) as kol2,"
        " n.opis1 from rn_nalog n join rn_sostav s on (s.corderno=n.corderno)",
        "where (n.knig=:knig) and (n.client=:client) and (n.godina=:godina) and (n.rn_vid=:rn_vid)"
        " and (n.plan_broj=:plan_broj) and (s.itemno2=:itemno)",
        "group by n.corderno, n.orderno, n.data_start, n.opis1 order by n.data_start, n.orderno"});

    Qrn_lista.setObjectName(QStringLiteral("Qrn_lista"));
    Qrn_lista.setSql(QStringList{"select * from rn_nalog",
                                 "where (knig=:knig) and (client=:client) and (godina=:godina) and (rn_vid=:rn_vid)",
                                 "order by norderno"});
    orderFigures(Qrn_lista);

    Qrn_nalog.setObjectName(QStringLiteral("Qrn_nalog"));
    // Left joins keep the order visible when its product or customer is not found; the joined
    // columns are then null.
    Qrn_nalog.setSql(QStringList{"select n.*, p.opis_item, f.fir_ime, f.fir_mesto, f.fir_adresa from rn_nalog n",
                                 "left join parts p on (p.citemno=n.citemno)",
                                 "left join firmi f on (f.cfirma=n.cfirma)", "where n.corderno=:corderno"});
    orderFigures(Qrn_nalog);

    Qrn_sostav.setObjectName(QStringLiteral("Qrn_sostav"));
    Qrn_sostav.setSql(QStringLiteral("select * from rn_sostav where corderno=:corderno order by red"));
    for (const char* f : {"zagotovi"})
        Qrn_sostav.addCalculatedField(QLatin1String(f), FieldType::LargeInt);
    for (const char* f : {"nedostasuva", "eur_iznos"})
        Qrn_sostav.addCalculatedField(QLatin1String(f), FieldType::Currency);
    // Captures this because the planned quantity is on the order, not on the line. While Qrn_nalog
    // is closed the plan counts as zero, so lines calculated then do not reflect the order's real
    // quantity.
    Qrn_sostav.onCalcFields = [this](Dataset& ds) {
        const Currency plankol = Qrn_nalog.isActive() ? amountOf(Qrn_nalog, "plankol") : Currency();
        ds.fieldByName(QStringLiteral("zagotovi"))
            ->setAsLargeInt(productsCovered(amountOf(ds, "kol1"), amountOf(ds, "rezerva"), amountOf(ds, "zaliha"),
                                            amountOf(ds, "trebuvano"), plankol));
        ds.fieldByName(QStringLiteral("nedostasuva"))
            ->setAsCurrency(missing(amountOf(ds, "kol"), amountOf(ds, "trebuvano"), amountOf(ds, "zaliha")));
        ds.fieldByName(QStringLiteral("eur_iznos"))->setAsCurrency(inEuro(amountOf(ds, "iznos")));
    };

    Qrn_raka.setObjectName(QStringLiteral("Qrn_raka"));
    // Matching on kck alone is enough to stay within one client's codes, because kck carries
    // kn_cli in front of the code (see the kod handler below). A labour line whose code is gone
    // from the table still shows, without r_opis.
    Qrn_raka.setSql(QStringList{"select r.*, k.r_opis from rn_raka r left join rn_kodraka k on (k.kck=r.kck)",
                                "where r.corderno=:corderno order by r.idrn_raka"});
    Qrn_raka.addCalculatedField(QStringLiteral("eur_iznos"), FieldType::Currency);
    Qrn_raka.onCalcFields = [](Dataset& ds) {
        ds.fieldByName(QStringLiteral("eur_iznos"))->setAsCurrency(inEuro(amountOf(ds, "iznos")));
    };

    codeTable(Qrn_kodraka, conn, shell,
              {"rn_kodraka", "idrn_kodraka", "select * from rn_kodraka where kn_cli=:kn_cli order by kod", "", 0});
    // Keeps the key kck in step with the typed code: kn_cli "12" and kod "A1" give "12#A1". When
    // data::normalised returns true the handler stops before touching the key. Only a change of
    // kod rebuilds it, so kn_cli must be in the row before the code is entered.
    Qrn_kodraka.addDataField(QStringLiteral("kod"), FieldType::String, 5)->onChange = [](data::Field& f) {
        if (data::normalised(f))
            return;
        Dataset& ds = *f.dataset();
        ds.fieldByName(QStringLiteral("kck"))->setAsString(ds.fieldByName(QStringLiteral("kn_cli"))->asString() + u'#'
                                                           + f.asString());
    };
    codeTable(Qrn_modeltip, conn, shell,
              {"rn_modeltip", "idrn_modeltip",
               "select * from rn_modeltip where (knig=:knig) and (client=:client) order by tip", "", 0});
    codeTable(Qsezoni, conn, shell,
              {"sezoni", "idsezoni", "select * from sezoni where (knig=:knig) and (client=:client) order by sezona",
               "sezona", 8});
    codeTable(Qrn_operacii, conn, shell,
              {"rn_operacii", "idrn_operacii",
               "select * from rn_operacii where (knig=:knig) and (client=:client) order by operacija", "", 0});
    // Unlike the four tables above, this select has no client condition: the kinds of carriage are
    // one list for all clients.
    codeTable(Qtr_vidprev, conn, shell,
              {"tr_vidprev", "idtr_vidprev", "select * from tr_vidprev order by vidprev", "vidprev", 5});
}

// Takes the session afresh at each call and keeps it in a member, so it outlives the call. The
// next call overwrites that member; ask for the service again after the session changes instead of
// holding on to an earlier one.
WorkOrders Dm3Production::workOrders()
{
    m_orderSession = m_shell.activation.current();
    return WorkOrders(m_conn, m_orderSession, switches);
}

// The six values match the six parameters of the select; the year is the session's, so a plan of
// another year is not found.
void Dm3Production::osvezi_Qrn_nalit(const QString& rn_vid, int plan_broj, const QString& itemno)
{
    const data::Session s = m_shell.activation.current();
    data::reopen(Qrn_nalit, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"rn_vid", rn_vid},
                             {"plan_broj", plan_broj}, {"itemno", itemno}});
}

void Dm3Production::openPlans(const QString& rn_vid)
{
    const data::Session s = m_shell.activation.current();
    data::reopen(Qrn_planovi, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"rn_vid", rn_vid}});
}

// Qrn_nalog comes first in the list because the calculated fields of Qrn_sostav read plankol from
// it. Opened the other way round, the lines would be figured with no plan or with that of the
// previous order.
void Dm3Production::openOrder(const QString& corderno)
{
    for (Query* q : std::initializer_list<Query*>{&Qrn_nalog, &Qrn_sostav, &Qrn_raka})
        data::reopen(*q, {{"corderno", corderno}});
}

} // namespace kovra::production
