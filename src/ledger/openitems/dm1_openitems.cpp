/*
 * Prepares the statements, memory tables and ageing rules that open-items processing works on. The
 * constructor sets up the queries and tables, registers the tables in one memory database under
 * the names the readers' SQL uses, and adds the candidate lists last. From then on the work
 * happens in callbacks: calculated fields are filled as rows are read, and the ageing buckets as
 * rows are posted. The callbacks read komp, currencyPart, stateDate and today at that moment, so
 * these must be set before rows are read or written.
 */
#include "ledger/openitems/dm1_openitems.h"
#include "data/fields.h"
#include <tuple>

namespace kovra::ledger {

using data::Dataset;
using data::Field;
using data::FieldType;

namespace {

using data::F;

// One column of a memory table; size is given for the text columns and stays 0 for the other
// types.
struct Column {
    const char* name;
    FieldType type;
    int size = 0;
};

// Names the table, adds its columns in list order and creates it last, once all the definitions
// are in place.
void define(data::MemTable& t, const char* name, std::initializer_list<Column> columns)
{
    t.setObjectName(QLatin1String(name));
    for (const Column& c : columns)
        t.addFieldDef(QLatin1String(c.name), c.type, c.size);
    t.createTable();
}

// An amount written into a whole-unit column: halves to even.
int wholeUnits(core::Currency v) { return int(v.roundToUnits()); }

} // namespace

// Lines with an empty link or the link '*' are left out. A link stays while either balance is
// open: 1000 owed and 400 paid leaves saldo 600, and a link at 0 in denars but 5 in saldodev is
// listed too.
void setUpQotvoreni(data::Query& q)
{
    q.setObjectName(QStringLiteral("Qotvoreni"));
    q.setReadOnly(true);
    q.setSql(QStringList{
        QStringLiteral("select vvrska,svaluta,valuta,sum(dolguva-pobaruva) as saldo, sum(doleur-pobeur) as saldodev "
                       "from gkniga "),
        QStringLiteral("where (kcg=:kcg) and (konto=:konto) and (firma=:firma) and (vvrska>'') and (vvrska<>'*')"),
        QStringLiteral("group by vvrska,svaluta"),
        QStringLiteral("having (sum(dolguva-pobaruva)<>0) or (sum(doleur-pobeur)<>0)"),
        QStringLiteral("order by valuta,vvrska,svaluta")});
}

// The join with konta120220 does the filtering: a line passes only if its account is a k120 with a
// credit or a k220 with a debit for the given knig. The left joins keep a line whose account or
// partner has no master record, with the name empty. At most 2000 rows come back.
void setUpQbezvv(data::Query& q)
{
    q.setObjectName(QStringLiteral("Qbezvv"));
    q.setReadOnly(true);
    q.setSql(QStringList{
        QStringLiteral("select a.nalog,a.konto,b.konto_ime,c.fir_ime,a.data,a.opis,a.dolguva,a.pobaruva,d.kcgp,"
                       "a.podgrupa_kn,a.idgkniga from gkniga a"),
        QStringLiteral("join gkniga2 d on  (d.kcgpn=a.kcgpn) "),
        QStringLiteral("join konta120220 e on (e.knig=:knig) and (((e.k120=a.konto) and (a.pobaruva<>0)) or "
                       "((e.k220=a.konto) and (a.dolguva<>0)))"),
        QStringLiteral("left outer join konta b on (b.ckonto=a.ckonto)"),
        QStringLiteral("left outer join firmi c on (c.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.vvrska='')"), QStringLiteral("limit 2000")});
}

// The callbacks set here capture this, and memory holds pointers to the member tables, so the
// object has to stay at one address; its copy operations are deleted.
Dm1OpenItems::Dm1OpenItems(data::Connection& conn) : m_conn(conn)
{
    for (data::Query* q : {&Qkum12, &Qkum13, &Qkum14, &Qkum15}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    setUpStatements();
    setUpMFtemp();
    setUpMisp3();
    setUpMisp4();
    // The SQL of the readers says Mfintemp, not MFtemp. Renaming the table here means changing
    // those statements as well.
    memory.addTable(QStringLiteral("Mfintemp"), &MFtemp);
    memory.addTable(QStringLiteral("Misp3"), &Misp3);
    memory.addTable(QStringLiteral("Misp4"), &Misp4);
    for (data::MemQuery* q : {&QMFtemp1, &QMQftsum1})
        q->setDatabase(&memory);
    setUpCandidateLists();
}

Dm1OpenItems::~Dm1OpenItems() = default;

// With komp on, 1205 becomes 1200 and 2210 becomes 2200, so that all of a partner's accounts of
// one side meet under one account. Other accounts, and every account with komp off, come back
// unchanged.
QString Dm1OpenItems::foldedAccount(const QString& konto) const
{
    if (komp) {
        if (konto.startsWith(QLatin1String("12")))
            return QStringLiteral("1200");
        if (konto.startsWith(QLatin1String("22")))
            return QStringLiteral("2200");
    }
    return konto;
}

void Dm1OpenItems::setUpStatements()
{
    // The statement text of Qkum12 and Qkum15 is built per run by the engine.
    Qkum12.setObjectName(QStringLiteral("Qkum12"));
    Qkum12.addCalculatedField(QStringLiteral("dolzi12"), FieldType::Currency);
    Qkum12.addCalculatedField(QStringLiteral("pobar12"), FieldType::Currency);
    Qkum12.addCalculatedField(QStringLiteral("konto12"), FieldType::String, 10);
    // Lets a reader use one set of names for both parts: dolzi12 and pobar12 take the currency
    // amounts or the denar amounts by currencyPart. The stored konto is left alone and only
    // konto12 carries the folded account.
    Qkum12.onCalcFields = [this](Dataset& ds) {
        F(ds, "dolzi12")->setAsCurrency(F(ds, currencyPart ? "doleur" : "dolguva")->asCurrency());
        F(ds, "pobar12")->setAsCurrency(F(ds, currencyPart ? "pobeur" : "pobaruva")->asCurrency());
        F(ds, "konto12")->setAsString(foldedAccount(F(ds, "konto")->asString()));
    };

    // The account list is a list of bound values, set per group by the engine.
    Qkum13.setObjectName(QStringLiteral("Qkum13"));
    Qkum13.addCalculatedField(QStringLiteral("dp12"), FieldType::Currency);
    // The same switch for link balances: dp2 in the currency part, dp1 in the denar part.
    Qkum13.onCalcFields = [this](Dataset& ds) {
        F(ds, "dp12")->setAsCurrency(F(ds, currencyPart ? "dp2" : "dp1")->asCurrency());
    };

    Qkum14.setObjectName(QStringLiteral("Qkum14"));
    Qkum15.setObjectName(QStringLiteral("Qkum15"));
}

void Dm1OpenItems::setUpMFtemp()
{
    const FieldType S = FieldType::String, I = FieldType::Integer, D = FieldType::Date, C = FieldType::Currency;
    define(MFtemp, "MFtemp",
           {{"firma", I},       {"fir_ime", S, 45},   {"fir_mesto", S, 20}, {"konto120", S, 10},
            {"faktura120", S, 30}, {"konto220", S, 10}, {"faktura220", S, 30}, {"data1", D},
            {"data2", D},       {"del1", S, 5},       {"del2", S, 5},       {"dolzi120", C},
            {"poba120", C},     {"saldo120", C},      {"dolzi220", C},      {"poba220", C},
            {"saldo220", C},    {"zbirno", S, 60},    {"reon", S, 5},       {"imereon", S, 30},
            {"vid", S, 5},      {"svluta", S, 5},     {"svaluta", S, 5},    {"dt1", D},
            {"dt2", D},         {"fir_adresa", S, 30}, {"fir_tel1", S, 30}, {"denv1", I},
            {"smetka1", S, 25}, {"smetka2", S, 25},   {"smetka3", S, 25},   {"smetka4", S, 25},
            {"kkonto1", S, 10}, {"kkonto2", S, 10}});
    // Writers such as foldBalances fill only some of the columns. Starting the amounts at 0 keeps
    // the sums and the difference saldo120-saldo220 in QMQftsum1 from turning null, and empty
    // texts keep the grouping columns from being null.
    MFtemp.onNewRecord = [](Dataset& ds) {
        F(ds, "firma")->setAsInteger(0);
        F(ds, "denv1")->setAsInteger(0);
        for (const char* c : {"dolzi120", "poba120", "saldo120", "dolzi220", "poba220", "saldo220"})
            F(ds, c)->setAsCurrency({});
        for (const char* c : {"zbirno", "reon", "imereon", "vid"})
            F(ds, c)->setAsString(QString());
    };
    // Days since the item fell due, counted to the state date.
    F(MFtemp, "data1")->onChange = [this](Field& f) {
        // Runs when data1 is written, so stateDate must be set before that; a later change of
        // stateDate does not recount rows already filled. With a state date of 31 March, an item
        // due on 1 March gets 30 and one due on 5 April gets -5. No date gives 0.
        const QDate due = f.asDate();
        F(*f.dataset(), "denv1")->setAsInteger(due.isValid() ? int(due.daysTo(stateDate)) : 0);
    };

    QMFtemp1.setObjectName(QStringLiteral("QMFtemp1"));
    QMFtemp1.setSql(QStringList{QStringLiteral("select * from Mfintemp"),
                                QStringLiteral("order by svaluta,zbirno,firma,data1,data2")});
    // The age of each side's item in days and its dates as short texts, only
    // for a side with a balance.
    for (const char* f : {"den1", "den2"})
        QMFtemp1.addCalculatedField(QLatin1String(f), FieldType::Integer);
    for (const char* f : {"cdata1", "cdt1", "cdata2", "cdt2"})
        QMFtemp1.addCalculatedField(QLatin1String(f), FieldType::String, 8);
    QMFtemp1.onCalcFields = [this](Dataset& ds) {
        // The pattern gives exactly 8 characters, the size of the text fields declared above.
        auto shortDate = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd-MM-yy")) : QString(); };
        auto side = [&](const char* saldo, const char* data, const char* dt, const char* den, const char* cdata,
                        const char* cdt) {
            // A side without a balance returns before its age or date texts are written, so a row
            // open on one side shows dates for that side only.
            if (F(ds, saldo)->asCurrency() == core::Currency())
                return;
            const QDate d = F(ds, data)->asDate();
            // The age here runs to today(), while denv1 runs to stateDate, so the two differ when
            // an overview is made for another day. Without a date no age is written.
            if (d.isValid())
                F(ds, den)->setAsInteger(int(d.daysTo(today())));
            F(ds, cdata)->setAsString(shortDate(d));
            F(ds, cdt)->setAsString(shortDate(F(ds, dt)->asDate()));
        };
        side("saldo120", "data1", "dt1", "den1", "cdata1", "cdt1");
        side("saldo220", "data2", "dt2", "den2", "cdata2", "cdt2");
    };
    QMQftsum1.setObjectName(QStringLiteral("QMQftsum1"));
    // Names, region, kind and the four smetka columns are part of the grouping, so rows of one
    // partner that differ in one of them stay separate. The having clause tests each side by
    // itself: 500 against 500 stays in the list with saldo12 = 0.
    QMQftsum1.setSql(QStringList{
        QStringLiteral("select firma,fir_ime,zbirno,fir_mesto,reon,imereon,vid,svaluta, "
                       "smetka1,smetka2,smetka3,smetka4,sum(saldo120) as saldo120,sum(saldo220) as saldo220, "),
        QStringLiteral("sum(saldo120-saldo220) as saldo12 from Mfintemp"),
        QStringLiteral("group by  firma,fir_ime,zbirno,fir_mesto,reon,imereon,vid,svaluta, "
                       "smetka1,smetka2,smetka3,smetka4"),
        QStringLiteral("having (sum(saldo120)<>0) or (sum(saldo220)<>0) "),
        QStringLiteral("order by svaluta,vid,reon,zbirno")});
}

void Dm1OpenItems::setUpMisp3()
{
    const FieldType S = FieldType::String, I = FieldType::Integer, D = FieldType::Date, C = FieldType::Currency;
    define(Misp3, "Misp3",
           {{"kupdob", S, 30},  {"firma", I},    {"imefirma", S, 35}, {"mestofirma", S, 20}, {"faktura", S, 20},
            {"datafak", D},     {"iznosfak", C}, {"dval", I},         {"valuta", D},         {"svaluta", S, 5},
            {"koef", I},        {"opis", S, 35}, {"dosp1", C},        {"dosp2", C},          {"dosp3", C},
            {"dosp4", C},       {"dosp5", C},    {"dosp6", I},        {"dosp7", I},          {"fir_tel1", S, 30},
            {"ndosp0", I},      {"ndosp1", I},   {"ndosp2", I},       {"ndosp3", I},         {"ndosp4", I},
            {"ndosp5", I},      {"ndosp6", I},   {"ndosp7", I},       {"dosp10", C},         {"dosp11", C},
            {"dosp12", C},      {"dosp13", C},   {"dosp14", C},       {"dosp15", C},         {"fir_reon", S, 20}});
    // The buckets are worked out at each post from valuta, datafak and iznosfak, so whoever fills
    // the table writes those three and leaves the buckets to the rule.
    Misp3.beforePost = [this](Dataset& ds) { Misp3BeforePost(ds); };
}

void Dm1OpenItems::setUpMisp4()
{
    const FieldType S = FieldType::String, I = FieldType::Integer, D = FieldType::Date, C = FieldType::Currency;
    define(Misp4, "Misp4",
           {{"imefirma", S, 35}, {"mestofirma", S, 20}, {"faktura", S, 30}, {"datafak", D}, {"iznosfak", C},
            {"dval", I},         {"valuta", D},         {"svaluta", S, 5},  {"koef", I},    {"opis", S, 35},
            {"dosp1", C},        {"dosp2", C},          {"dosp3", C},       {"dosp4", C},   {"dosp5", C},
            {"kupdob", S, 30},   {"firma", I}});
    // Misp4 goes by the year of datafak; its valuta column plays no part in the rule.
    Misp4.beforePost = [this](Dataset& ds) { Misp4BeforePost(ds); };
}

// Places the whole amount on two scales at once: dosp1 to dosp7 by days still to run, ndosp0 to
// ndosp4 by days overdue. An item due in 25 days goes to dosp4 and ndosp0; one 100 days overdue
// goes to dosp7, ndosp4 and ndosp6.
void Dm1OpenItems::Misp3BeforePost(Dataset& ds)
{
    const QDate valuta = F(ds, "valuta")->asDate();
    const QDate datafak = F(ds, "datafak")->asDate();
    const core::Currency iznos = F(ds, "iznosfak")->asCurrency();
    // The payment term in days, from invoice to due date; 0 if either date is missing.
    F(ds, "dval")->setAsInteger(datafak.isValid() && valuta.isValid() ? int(datafak.daysTo(valuta)) : 0);
    // An item without a due date counts as due on the state date itself: d is 0, which leads to
    // dosp7 and ndosp0.
    const qint64 d = valuta.isValid() ? stateDate.daysTo(valuta) : 0;   // days until due; negative: overdue
    const qint64 o = -d;

    for (const char* c : {"dosp1", "dosp2", "dosp3", "dosp4", "dosp5"})
        F(ds, c)->setAsCurrency({});
    F(ds, "dosp6")->setAsInteger(0);
    F(ds, "dosp7")->setAsInteger(0);
    // The limits are exclusive, so exactly 90 days falls into dosp2 and exactly 10 into dosp6. The
    // chain must run from the largest limit down, because the first match wins. The last two
    // buckets are integer columns, hence the rounding to whole units.
    if (d > 90)
        F(ds, "dosp1")->setAsCurrency(iznos);
    else if (d > 60)
        F(ds, "dosp2")->setAsCurrency(iznos);
    else if (d > 30)
        F(ds, "dosp3")->setAsCurrency(iznos);
    else if (d > 20)
        F(ds, "dosp4")->setAsCurrency(iznos);
    else if (d > 10)
        F(ds, "dosp5")->setAsCurrency(iznos);
    else if (d > 0)
        F(ds, "dosp6")->setAsInteger(wholeUnits(iznos));
    else
        F(ds, "dosp7")->setAsInteger(wholeUnits(iznos));

    // Cleared first, so that a row posted again sits in one bucket only.
    for (const char* c : {"ndosp0", "ndosp1", "ndosp2", "ndosp3", "ndosp4", "ndosp5", "ndosp6", "ndosp7"})
        F(ds, c)->setAsInteger(0);
    const int whole = wholeUnits(iznos);
    // An item due on the state date is not yet overdue and goes to ndosp0; day 1 to day 30 go to
    // ndosp1.
    if (o > 90)
        F(ds, "ndosp4")->setAsInteger(whole);
    else if (o > 60)
        F(ds, "ndosp3")->setAsInteger(whole);
    else if (o > 30)
        F(ds, "ndosp2")->setAsInteger(whole);
    else if (o > 0)
        F(ds, "ndosp1")->setAsInteger(whole);
    else
        F(ds, "ndosp0")->setAsInteger(whole);
    // A finer split of what ndosp4 already holds: 91 to 365 days into ndosp6, longer into ndosp7.
    // Adding these to ndosp4 would count the amount twice.
    if (o > 365)
        F(ds, "ndosp7")->setAsInteger(whole);
    else if (o > 90)
        F(ds, "ndosp6")->setAsInteger(whole);
}

// Ages an item by calendar year against today(), not against stateDate. In this table dval is the
// invoice's age in days up to today, whereas in Misp3 it is the payment term.
void Dm1OpenItems::Misp4BeforePost(Dataset& ds)
{
    const QDate now = today();
    const QDate datafak = F(ds, "datafak")->asDate();
    const core::Currency iznos = F(ds, "iznosfak")->asCurrency();
    F(ds, "dval")->setAsInteger(datafak.isValid() ? int(datafak.daysTo(now)) : 0);
    for (const char* c : {"dosp1", "dosp2", "dosp3", "dosp4", "dosp5"})
        F(ds, c)->setAsCurrency({});
    const int Y = now.year();
    const int y = datafak.year();
    // In 2024 an invoice of 2020 or earlier goes to dosp1, 2021 to dosp2, 2022 to dosp3, 2023 to
    // dosp4, and 2024 or later to dosp5. Only the year counts, so an invoice of 31 December moves
    // on a bucket the next day.
    const char* bucket = y <= Y - 4 ? "dosp1" : y <= Y - 3 ? "dosp2" : y <= Y - 2 ? "dosp3" : y > Y - 1 ? "dosp5" : "dosp4";
    F(ds, bucket)->setAsCurrency(iznos);
}

} // namespace kovra::ledger

namespace kovra::ledger {

// ---- compensation candidates

void Dm1OpenItems::setUpCandidateLists()
{
    // Both lists share one statement and differ in the column the having clause tests; a partner
    // with exactly 200 is included. The empty last line is a place kept for the ordering, which
    // setCandidateOrder writes.
    for (auto [q, name, side] : {std::tuple{&QMQftsum120, "QMQftsum120", "saldo120"},
                                 std::tuple{&QMQftsum220, "QMQftsum220", "saldo220"}}) {
        q->setObjectName(QLatin1String(name));
        q->setDatabase(&memory);
        q->setSql(QStringList{
            QStringLiteral("select firma,fir_ime,zbirno,fir_mesto,sum(saldo120) as saldo120,sum(saldo220) as saldo220 "
                           "from Mfintemp"),
            QStringLiteral("group by firma,fir_ime,zbirno,fir_mesto"),
            QStringLiteral("having sum(%1)>=200").arg(QLatin1String(side)),
            QString()});
        setCandidateOrder(*q, CandidateOrder::ByAmount);
    }
}

// Overwrites the last line of the statement, so the ordering must remain the final entry of the
// SQL list. The list is recognised by its address: QMQftsum120 is sorted by receivables, and
// another list passed in is sorted by saldo220.
void Dm1OpenItems::setCandidateOrder(data::MemQuery& list, CandidateOrder order)
{
    const bool receivables = &list == &QMQftsum120;
    QStringList sql = list.sql();
    sql.last() = order == CandidateOrder::ByName ? QStringLiteral("order by zbirno")
                 : receivables                 ? QStringLiteral("order by saldo120 desc")
                                               : QStringLiteral("order by saldo220 desc");
    list.setSql(sql);
}

} // namespace kovra::ledger
