/*
 * Compares a warehouse's material movements with the ledger lines on its accounts, voucher by
 * voucher. compareWarehouse stores the warehouse's code, accounts and partner, runs one query per
 * side and puts both results into the open-items part's MFtemp, with separate amount columns for
 * each side. In-memory queries then group these rows into totals and differences. voucherDates and
 * voucherDetail narrow a difference down to a date and its documents using the stored values, so
 * compareWarehouse has to run first. openVoucherLines needs just the voucher number.
 */
#include "goods/finance/dm1_matfin.h"

#include "ledger/openitems/dm1_openitems.h"
#include "shell/dm1shell.h"

namespace kovra::goods {

using data::Dataset;
using data::Query;

namespace {

// The material movements of a warehouse: lines with an item and a value
// of receipts, issues and kind class 4 in it; transfers into it; and the
// headers of the daily production kind "dnpr".
const char* const kMaterialSide =
    "select h.nalog, h.data, h.dokbroj1, h.dok, h.broj, l.dolguva_m1 as d, l.pobaruva_m1 as p"
    " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
    " where (h.kcg=:kcg) and (h.mag=:mag) and (k.vid in (1,2,4)) and (l.itemno<>'')"
    " and ((l.dolguva_m1+l.pobaruva_m1)<>0)"
    " union all"
    " select h.nalog, h.data, h.dokbroj1, h.dok, h.broj, l.dolguva_m2, l.pobaruva_m2"
    " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
    " where (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2) and (l.itemno<>'')"
    " and ((l.dolguva_m2+l.pobaruva_m2)<>0)"
    " union all"
    " select h.nalog, h.data, h.dokbroj1, h.dok, h.broj, h.dolguva_m1, h.pobaruva_m1 from dok1 h"
    " where (h.kcg=:kcg) and (h.mag=:mag) and (h.dok='dnpr') and (h.pobaruva_m1<>0)";

// The ledger lines on the warehouse's accounts (an empty account is given
// as "##$$", which matches none) and of its partner (any when 0).
const char* const kLedgerSide = "from gkniga where (kcg=:kcg) and (konto in (:k1,:k2,:k0))"
                                " and ((:firma=0) or (firma=:firma)) and ((dolguva<>0) or (pobaruva<>0))";

// The 120 columns carry the material side and the 220 columns the ledger side. The text is
// inserted into all three in-memory statements, so they total the same columns.
const char* const kSums = "sum(dolzi120) as dolzi120, sum(poba120) as poba120, sum(dolzi220) as dolzi220,"
                          " sum(poba220) as poba220";

// Keeps an account left blank on the warehouse from selecting ledger lines whose own konto is
// empty.
QString accountOrNone(const QString& konto)
{
    return konto.trimmed().isEmpty() ? QStringLiteral("##$$") : konto;
}

} // namespace

// Sets all statements once; later calls bind parameters and open. The totals and the detail
// queries are built from the same two side texts, so a changed condition reaches both and the
// detail still explains the totals.
Dm1MatFin::Dm1MatFin(data::Connection& conn, shell::Dm1Shell& shell, ledger::Dm1OpenItems& openItems)
    : m_shell(shell), m_items(openItems)
{
    for (Query* q : {&Qmagsost, &Qfinsost, &Qmagpoed, &Qfinpoed, &Qpartsodnal}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    // Gives its sums the same names as Qfinsost, dolguva and pobaruva, which lets compareWarehouse
    // copy both queries with one loop.
    Qmagsost.setObjectName(QStringLiteral("Qmagsost"));
    Qmagsost.setSql(QStringList{"select nalog, data, sum(d) as dolguva, sum(p) as pobaruva from (", kMaterialSide,
                                ") x group by nalog, data order by nalog, data"});
    Qfinsost.setObjectName(QStringLiteral("Qfinsost"));
    Qfinsost.setSql(QStringList{"select nalog, data, sum(dolguva) as dolguva, sum(pobaruva) as pobaruva", kLedgerSide,
                                "group by nalog, data order by nalog, data"});
    // The voucher and date are tested outside the derived table, which leaves the shared material
    // text unchanged and applies the test to all three of its parts.
    Qmagpoed.setObjectName(QStringLiteral("Qmagpoed"));
    Qmagpoed.setSql(QStringList{"select x.dokbroj1, x.dok, x.broj, k.dok_opis, sum(x.d) as vlez, sum(x.p) as izlez from (",
                                kMaterialSide, ") x left outer join dok k on (k.dok=x.dok)",
                                "where (x.nalog=:nalog) and (x.data=:data)",
                                "group by x.dokbroj1, x.dok, x.broj, k.dok_opis order by x.dok, x.broj"});
    // The shared ledger text already ends inside its where clause, so the further conditions are
    // joined on with "and".
    Qfinpoed.setObjectName(QStringLiteral("Qfinpoed"));
    Qfinpoed.setSql(QStringList{"select opis, sum(dolguva) as dolguva, sum(pobaruva) as pobaruva", kLedgerSide,
                                "and (nalog=:nalog) and (data=:data) group by opis order by opis"});
    // The header amounts h_dolguva_m1 and h_pobaruva_m1 repeat on every line of a document and
    // must not be added up over the lines. The left joins keep a line whose kind, partner or item
    // is not on file.
    Qpartsodnal.setObjectName(QStringLiteral("Qpartsodnal"));
    Qpartsodnal.setSql(QStringList{
        "select h.nalog, h.dokbroj1, h.broj, h.cbroj, h.dok, k.dok_opis, h.data, h.mag, h.mag2, h.faktura, f.fir_ime,",
        " l.itemno, p.opis_item, p.em, l.dolguva_m1, l.pobaruva_m1, l.cena_m1, l.kol_vl, l.kol_iz,",
        " h.dolguva_m1 as h_dolguva_m1, h.pobaruva_m1 as h_pobaruva_m1",
        "from dok1 h join dok2 l on (l.dokbroj1=h.dokbroj1)", "left outer join dok k on (k.dok=h.dok)",
        "left outer join firmi f on (f.cfirma=h.cfirma)", "left outer join parts p on (p.citemno=l.citemno)",
        "where (h.kcg=:kcg) and (h.nalog=:nalog)", "order by h.dokbroj1, l.iddok2"});

    // These three run on the in-memory database of the open-items part, not on the server
    // connection.
    for (data::MemQuery* q : {&QMftemp2, &QMftemp3, &QMftemp4})
        q->setDatabase(&m_items.memory);
    QMftemp2.setObjectName(QStringLiteral("QMftemp2"));
    QMftemp2.setSql(QStringList{QStringLiteral("select faktura120, %1,").arg(QLatin1String(kSums)),
                                "sum(dolzi120-dolzi220) as d_razlika, sum(poba120-poba220) as p_razlika",
                                "from Mfintemp group by faktura120 order by faktura120"});
    // Has no grouping and gives a single row for the whole comparison; s_mat and s_fin are the
    // balances of each side by itself.
    QMftemp3.setObjectName(QStringLiteral("QMftemp3"));
    QMftemp3.setSql(QStringList{QStringLiteral("select %1,").arg(QLatin1String(kSums)),
                                "sum(dolzi120-dolzi220) as d_razlika, sum(poba120-poba220) as p_razlika,",
                                "sum(dolzi120-poba120) as s_mat, sum(dolzi220-poba220) as s_fin from Mfintemp"});
    QMftemp4.setObjectName(QStringLiteral("QMftemp4"));
    QMftemp4.setSql(QStringList{QStringLiteral("select faktura120, data1, %1,").arg(QLatin1String(kSums)),
                                "sum(dolzi120-dolzi220) as d_razlika, sum(poba120-poba220) as p_razlika",
                                "from Mfintemp where faktura120=:nalog group by faktura120, data1 order by data1"});
}

// Binds the stored warehouse values by looking at which parameters a statement has, so the same
// call serves both sides. The ledger statements have no mag, and the material ones have no
// accounts or partner.
void Dm1MatFin::bindSide(Query& q)
{
    q.setParam(QStringLiteral("kcg"), m_shell.scope().kcg());
    if (q.findParam(QStringLiteral("mag")))
        q.setParam(QStringLiteral("mag"), m_mag);
    // k1 stands for the whole group: a statement that has it also has k2, k0 and firma.
    if (q.findParam(QStringLiteral("k1"))) {
        q.setParam(QStringLiteral("k1"), m_accounts[1]);
        q.setParam(QStringLiteral("k2"), m_accounts[2]);
        q.setParam(QStringLiteral("k0"), m_accounts[0]);
        q.setParam(QStringLiteral("firma"), m_firma);
    }
}

// Rebuilds the comparison from the warehouse's current row. With a closed or empty dataset the
// table stays empty and the result queries stay closed.
void Dm1MatFin::compareWarehouse(const Dataset& warehouse)
{
    // Closed before the table is emptied, so that no result or detail of the previous warehouse
    // stays on display.
    for (Dataset* q : std::initializer_list<Dataset*>{&QMftemp2, &QMftemp3, &QMftemp4, &Qmagpoed, &Qfinpoed})
        q->close();
    data::MemTable& mf = m_items.MFtemp;
    mf.emptyTable();
    if (!warehouse.isActive() || warehouse.isEmpty())
        return;
    auto field = [&warehouse](const char* name) { return warehouse.fieldByName(QLatin1String(name)); };
    // Kept in members because voucherDetail binds them again later, when the warehouse dataset may
    // stand on another row.
    m_mag = field("mag")->asString();
    m_accounts[0] = accountOrNone(field("fkonto0")->asString());
    m_accounts[1] = accountOrNone(field("fkonto1")->asString());
    m_accounts[2] = accountOrNone(field("fkonto2")->asString());
    m_firma = field("firma")->asInteger();

    struct Side {
        Query* query;
        const char* debit;
        const char* credit;
    };
    mf.disableControls();
    // The loop body is the same for both sides and differs in the query and the two target
    // columns.
    for (Side side : {Side{&Qmagsost, "dolzi120", "poba120"}, Side{&Qfinsost, "dolzi220", "poba220"}}) {
        Query& q = *side.query;
        q.close();
        bindSide(q);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            // The sides are not matched here: a voucher present in both gets separate rows, which
            // come together when QMftemp2 groups by faktura120.
            mf.append();
            mf.fieldByName(QStringLiteral("faktura120"))->setAsString(q.fieldByName(QStringLiteral("nalog"))->asString());
            mf.fieldByName(QStringLiteral("data1"))->setValue(q.fieldByName(QStringLiteral("data"))->value());
            mf.fieldByName(QLatin1String(side.debit))->setAsCurrency(q.fieldByName(QStringLiteral("dolguva"))->asCurrency());
            mf.fieldByName(QLatin1String(side.credit))->setAsCurrency(q.fieldByName(QStringLiteral("pobaruva"))->asCurrency());
            mf.post();
        }
        q.close();
    }
    mf.enableControls();
    // Opened after both sides are in the table, since they compute their sums from its contents.
    QMftemp2.open();
    QMftemp3.open();
}

// Splits one voucher by date from the rows already in memory, so a difference can be traced to a
// day without asking the server.
void Dm1MatFin::voucherDates(const QString& nalog)
{
    QMftemp4.close();
    QMftemp4.setParam(QStringLiteral("nalog"), nalog);
    QMftemp4.open();
}

// Shows both sides of one voucher on one date, material by document and ledger by description, for
// the warehouse compared last.
void Dm1MatFin::voucherDetail(const QString& nalog, const QDate& data)
{
    for (Query* q : {&Qmagpoed, &Qfinpoed}) {
        q->close();
        bindSide(*q);
        q->setParam(QStringLiteral("nalog"), nalog);
        q->setParam(QStringLiteral("data"), data);
        q->open();
    }
}

// Lists the item lines of all documents under the voucher for the current kcg, without limiting
// them to the compared warehouse.
void Dm1MatFin::openVoucherLines(const QString& nalog)
{
    Qpartsodnal.close();
    Qpartsodnal.setParam(QStringLiteral("kcg"), m_shell.scope().kcg());
    Qpartsodnal.setParam(QStringLiteral("nalog"), nalog);
    Qpartsodnal.open();
}

} // namespace kovra::goods
