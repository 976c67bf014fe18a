// The collective payments of a group client: the payroll months of the
// tenant and year, the month's payrolls of the subsidiaries with their sums
// and payment numbers, the summary per subsidiary and the collective
// return.

#include "payroll/dm2_payroll.h"

#include "data/fields.h"
#include "office/filenames.h"
#include "payroll/fields_p.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QHash>
#include <QRegularExpression>

namespace kovra::payroll {

using data::Dataset;
using data::F;
using data::FieldType;
using data::hasRows;

namespace {

// The pay rows' sums of a payroll, as the collective lists show them.
QString rowSums()
{
    // Each name serves both as column and as alias, as in "sum(a.pio1) as pio1", so a query that
    // uses this list must give plata2 the alias a.
    static const char* const summed[] = {
        "cas_r",    "cas_pr",   "cas_ne",  "nad_cas", "plata_bod", "plata_staz", "plata_plus", "plata_ef",
        "nad_iznos", "plata_vkup", "pio1",  "pio2",    "zdrav1",    "zdrav2",     "dzdrav1",    "dzdrav2",
        "nevrab1",  "nevrab2",  "vk_odbit", "plataef1", "benstaz",  "dosl",       "persdan",    "zadrski",
        "zaisplata", "cas_drug"};
    QStringList parts{QStringLiteral("count(*) as kolku")};
    for (const char* name : summed)
        parts << QStringLiteral("sum(a.%1) as %1").arg(QLatin1String(name));
    // Adds the two parts of a contribution under one name: pio becomes "sum(a.pio1+a.pio2) as
    // pio12". In SQL a null in either part keeps that row out of the combined sum, though the
    // other part still counts in its own.
    for (const char* name : {"pio", "zdrav", "dzdrav", "nevrab"}) {
        const QString n = QLatin1String(name);
        parts << QStringLiteral("sum(a.") + n + QStringLiteral("1+a.") + n + QStringLiteral("2) as ") + n
                     + QStringLiteral("12");
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Wires the datasets of the collective payments without opening them. Qzbirna1 is the editable
// list of the subsidiaries' payrolls, Qzbirna2 holds their sums, Qzbirna3 the payment numbers in
// use, Qkumulativ2 the summary and Qplata2_mpin the pay rows for the return. They share the knig,
// godmes and vrska values as keys.
void Dm2Payroll::setUpCollective()
{
    for (data::Query* q : {&Qzbirna1, &Qzbirna2, &Qzbirna3, &Qkumulativ2, &Qplata2_mpin})
        q->setConnection(&m_conn);
    Qpls_mes.setObjectName(QStringLiteral("Qpls_mes"));
    Qpls_mes.setSql(QStringList{QStringLiteral("select distinct knig,godina, godmes,mes from plata1"),
                                QStringLiteral("where (knig=:knig) and (godina=:godina)"),
                                QStringLiteral("order by godmes")});
    Qpls_mes.setReadOnly(true);
    Qpls_mes.setMasterSource(&DQpl_god);
    // Read from the session scope at each opening, so a changed knig takes effect the next time
    // the query opens.
    Qpls_mes.beforeOpen = [this](Dataset&) { Qpls_mes.setParam(QStringLiteral("knig"), m_shell.scope().knig); };

    Qzbirna1.setObjectName(QStringLiteral("Qzbirna1"));
    // superclient=0 keeps the group's own payroll out of the list, which matters because
    // collectiveReturn() may add one for the same month.
    Qzbirna1.setSql(QStringList{
        QStringLiteral("select a.*, b.cl_ime from plata1 a"),
        QStringLiteral("join clients b on (b.knig=:knig) and (b.client=a.client) and (b.superclient=0)"),
        QStringLiteral("where (a.knig=:knig) and (a.godmes=:godmes) and (a.aktiven=1)"), QStringLiteral("order by a.client")});
    // The select joins clients for the name, so updates are directed to plata1 alone, with
    // idplata1 identifying the row.
    Qzbirna1.setUpdatingTable(QStringLiteral("plata1"));
    Qzbirna1.setKeyFields(QStringLiteral("idplata1"));
    Qzbirna1.setWriteRule([this] { return payrollRule(); });
    Qzbirna1.addCalculatedField(QStringLiteral("plata_vkup"), FieldType::Currency);
    // The grid's mark columns ("Ok", "1".."8"), drawn as pictures.
    for (const QString& name : {QStringLiteral("mark"), QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"),
                                QStringLiteral("p4"), QStringLiteral("p5"), QStringLiteral("p6"), QStringLiteral("p7"),
                                QStringLiteral("p8")})
        Qzbirna1.addCalculatedField(name, FieldType::String, 1);
    // The gross is not a column of this query but is looked up in Qzbirna2 by vrska, so Qzbirna2
    // has to be open first. A payroll without pay rows has no group there and shows zero.
    Qzbirna1.onCalcFields = [this](Dataset& ds) {
        if (!hasRows(Qzbirna2))
            return;
        const QVariant v = Qzbirna2.lookup(QStringLiteral("vrska"), F(ds, "vrska")->value(), QStringLiteral("plata_vkup"));
        if (v.isNull())
            F(ds, "plata_vkup")->setAsCurrency(Currency());
        else
            F(ds, "plata_vkup")->setValue(v);
    };
    // A paid payroll is locked; clearing the number leaves it locked.
    Qzbirna1.addDataField(QStringLiteral("isplata"), FieldType::Integer)->onChange = [](data::Field& f) {
        if (f.asInteger() > 0)
            detail::setInt(*f.dataset(), "zakl", 1);
    };
    Qzbirna1.beforeInsert = [this](Dataset& ds) { yearGuard(ds); };
    Qzbirna1.beforeEdit = [this](Dataset& ds) { yearGuard(ds); };
    // vrska ties a payroll to its plata2 rows and to its sums in Qzbirna2, so a post that would
    // change it is dropped. The abort is silent, which is why assignPayment() asks
    // lastOperationAborted() after posting.
    Qzbirna1.beforePost = [](Dataset& ds) {
        if (F(ds, "vrska")->asString() != F(ds, "vrska")->oldValue().toString())
            ds.abortSilently();
    };
    Qzbirna1.beforeDelete = [](Dataset& ds) { ds.abortSilently(); };

    Qzbirna2.setObjectName(QStringLiteral("Qzbirna2"));
    Qzbirna2.setSql(QStringList{QStringLiteral("select a.vrska, ") + rowSums() + QStringLiteral(" from plata2 a"),
                                QStringLiteral("join plata1 h on (h.vrska=a.vrska)"),
                                QStringLiteral("where (h.knig=:knig) and (h.godmes=:godmes) and (h.aktiven=1)"),
                                QStringLiteral("group by a.vrska")});
    Qzbirna3.setObjectName(QStringLiteral("Qzbirna3"));
    // The distinct numbers include 0 if a payroll has no payment yet, so collectiveTotals() gives
    // those payrolls a line of their own.
    Qzbirna3.setSql(QStringList{
        QStringLiteral("select distinct a.isplata from plata1 a"),
        QStringLiteral("join clients b on (b.knig=:knig) and (b.client=a.client) and (b.superclient=0)"),
        QStringLiteral("where (a.knig=:knig) and (a.godmes=:godmes) and (a.aktiven=1)"), QStringLiteral("order by a.isplata")});
    Qkumulativ2.setObjectName(QStringLiteral("Qkumulativ2"));
    // The range on isplata lets one statement serve both a single payment and all of them;
    // openSummary() chooses the bounds.
    Qkumulativ2.setSql(QStringList{
        QStringLiteral("select h.vrska, b.cl_ime, h.client, ") + rowSums() + QStringLiteral(" from plata1 h"),
        QStringLiteral("join clients b on (b.knig=h.knig) and (b.client=h.client) and (b.superclient=0)"),
        QStringLiteral("join plata2 a on (a.vrska=h.vrska)"),
        QStringLiteral("where (h.knig=:knig) and (h.godmes=:godmes) and (h.aktiven=1) and (h.isplata between :is1 and :is2)"),
        QStringLiteral("group by h.vrska, b.cl_ime, h.client"), QStringLiteral("order by h.client")});
    Qplata2_mpin.setObjectName(QStringLiteral("Qplata2_mpin"));
    // The employee's benstaz is renamed benst because a.* already brings a benstaz from the pay
    // row, and mpinRowOf() reads both. The inner join leaves out pay rows whose csifra has no
    // match in pl_rab.
    Qplata2_mpin.setSql(QStringList{
        QStringLiteral("select a.*, b.ime,b.prezime,b.mbroj,b.pez,b.opstina,b.edin,b.benstaz as benst,b.transakciona from plata2 a"),
        QStringLiteral("join pl_rab b on (b.csifra=a.csifra)"), QStringLiteral("where a.vrska=:vrska"),
        QStringLiteral("order by a.sifra,brpri")});
    for (data::Query* q : {&Qzbirna2, &Qzbirna3, &Qkumulativ2, &Qplata2_mpin})
        q->setReadOnly(true);

    Mzbirna3.setObjectName(QStringLiteral("Mzbirna3"));
    Mzbirna3.addFieldDef(QStringLiteral("isplata"), FieldType::Integer);
    Mzbirna3.addFieldDef(QStringLiteral("bruto"), FieldType::Currency);
    Mzbirna3.createTable();
}

// Opens the month's lists. Qzbirna2 comes before Qzbirna1, whose calculated gross is looked up in
// it. The last step applies the remembered payment filter again, so the choice survives a change
// of month.
void Dm2Payroll::openCollective(const QString& godmes)
{
    const int knig = m_shell.scope().knig;
    data::reopen(Qzbirna2, {{"knig", knig}, {"godmes", godmes}});
    data::reopen(Qzbirna3, {{"knig", knig}, {"godmes", godmes}});
    data::reopen(Qzbirna1, {{"knig", knig}, {"godmes", godmes}});
    filterPayment(m_paymentFilter);
}

// Keeps the number in m_paymentFilter, where openCollective() and openSummary() read it. The test
// is for presence, not for a nonzero value: 0 lists the payrolls without a payment, and only an
// empty optional lifts the filter.
void Dm2Payroll::filterPayment(std::optional<int> number)
{
    m_paymentFilter = number;
    if (number) {
        Qzbirna1.setFilterText(QStringLiteral("isplata=%1").arg(*number));
        Qzbirna1.setFiltered(true);
    } else {
        Qzbirna1.setFiltered(false);
    }
}

// Returns the gross of the subsidiaries as listed and refills Mzbirna3 with the gross of each
// payment. Example: payment 1 has 70, payment 2 has 100 and 50, and the filter is on 2. The result
// is 150, while Mzbirna3 gets 70 for payment 1 and 150 for payment 2.
Currency Dm2Payroll::collectiveTotals()
{
    QHash<QString, Currency> gross;
    if (hasRows(Qzbirna2)) {
        const int v = F(Qzbirna2, "vrska")->index(), g = F(Qzbirna2, "plata_vkup")->index();
        for (int i = 0; i < Qzbirna2.rowCount(); ++i)
            gross.insert(Qzbirna2.valueAt(i, v).toString(), Qzbirna2.currencyAt(i, g));
    }
    // The label: the subsidiaries as listed; the payments: all of them.
    auto sum = [&](std::optional<int> payment) {
        Currency total;
        if (!hasRows(Qzbirna1))
            return total;
        const int v = F(Qzbirna1, "vrska")->index(), p = F(Qzbirna1, "isplata")->index();
        // An empty payment takes every listed row. A vrska missing from the hash yields a default
        // Currency, so a payroll without pay rows adds nothing.
        for (int i = 0; i < Qzbirna1.rowCount(); ++i)
            if (!payment || Qzbirna1.valueAt(i, p).toInt() == *payment)
                total += gross.value(Qzbirna1.valueAt(i, v).toString());
        return total;
    };
    // Has to be computed while the user's filter is still in force; after setFiltered(false) the
    // same call would add up the whole month.
    const Currency listed = sum(std::nullopt);
    Mzbirna3.disableControls();
    Qzbirna1.disableControls();
    const bool filtered = Qzbirna1.filtered();
    // Lifted so that sum(payment) reaches payrolls the filter hides. The filter text is left
    // alone, so switching the flag back restores the same list.
    Qzbirna1.setFiltered(false);
    Mzbirna3.emptyTable();
    if (Qzbirna3.isActive())
        for (int i = 0; i < Qzbirna3.rowCount(); ++i) {
            const int payment = Qzbirna3.valueAt(i, F(Qzbirna3, "isplata")->index()).toInt();
            Mzbirna3.append();
            F(Mzbirna3, "isplata")->setAsInteger(payment);
            F(Mzbirna3, "bruto")->setAsCurrency(sum(payment));
            Mzbirna3.post();
        }
    Qzbirna1.setFiltered(filtered);
    Qzbirna1.enableControls();
    Mzbirna3.first();
    Mzbirna3.enableControls();
    return listed;
}

// Works as a toggle on the current payroll. With isplata 0, number 3 assigns payment 3; with 3,
// number 3 sets it back to 0; with 3, number 5 is refused, so a payment must be cleared before
// another is given. False means that nothing was assigned or cleared.
bool Dm2Payroll::assignPayment(int number)
{
    Dataset& z = Qzbirna1;
    if (!hasRows(z) || number < 1 || number > 8)
        return false;
    const int current = F(z, "isplata")->asInteger();
    if (current != number && current != 0)
        return false;
    if (!data::startEdit(z))
        return false;
    // A number above 0 also sets zakl through the field's onChange, so both values go out with the
    // same post.
    F(z, "isplata")->setAsInteger(current == number ? 0 : number);
    z.post();
    // An aborted post raises no error here, so it is detected afterwards, and cancel() discards
    // the pending edit.
    if (z.lastOperationAborted()) {
        z.cancel();
        return false;
    }
    // The payment numbers of the month, for the payments list.
    Qzbirna3.refresh();
    return true;
}

QString Dm2Payroll::openSummary(const QString& godmes)
{
    // With payment 3 chosen the range is 3 to 3; without a filter it is 0 to 99, which takes in
    // the unassigned payrolls as well as payments 1 to 8.
    const int from = m_paymentFilter.value_or(0), to = m_paymentFilter.value_or(99);
    data::reopen(Qkumulativ2, {{"knig", m_shell.scope().knig}, {"godmes", godmes}, {"is1", from}, {"is2", to}});
    return m_paymentFilter ? QStringLiteral("Подружници со исплата бр. %1").arg(*m_paymentFilter)
                           : QStringLiteral("Сите подружници");
}

// Builds the path from the client's tax number, the year and month in godmes, and the obligation.
// The first four characters of godmes are the year, the last two the month. Only the file name
// passes through safeFileName(), since the folder part contains separators that must stay.
QString Dm2Payroll::collectiveReturnPath(const QString& godmes, const QString& obligation)
{
    locateClient();
    const QString t = MpinTextWriter::taxNumber(m_clients.clientText(QStringLiteral("cl_edb")));
    const int godina = godmes.left(4).toInt();
    return MpinTextWriter::folder(t, godina) + u'/'
           + office::safeFileName(MpinTextWriter::collectiveFileName(t, godina, godmes.right(2), obligation,
                                                                     m_clients.clientText(QStringLiteral("vid"))));
}

// Copies the current record of r into a plain row without moving the cursor. Columns are found by
// name, so the select of Qplata2_mpin has to supply each one listed here.
MpinRow Dm2Payroll::mpinRowOf(const Dataset& r)
{
    MpinRow row;
    row.sifra = F(r, "sifra")->asInteger();
    // The pair type is deduced from the first entry, so all members in one list must share a type:
    // texts here, Currency amounts in the second list. A new column goes into the list that
    // matches its member.
    for (auto [field, name] : {std::pair{&row.mbroj, "mbroj"}, {&row.ime, "ime"}, {&row.prezime, "prezime"},
                               {&row.edin, "edin"}, {&row.pez, "pez"}, {&row.opstina, "opstina"},
                               {&row.benst, "benst"}, {&row.transakciona, "transakciona"},
                               {&row.sif_staz, "sif_staz"}, {&row.sif_oslpd, "sif_oslpd"}, {&row.sif_drug, "sif_drug"},
                               {&row.pocet, "pocet"}, {&row.prest, "prest"}, {&row.sif_prom, "sif_prom"},
                               {&row.brpri, "brpri"}})
        *field = F(r, name)->asString();
    row.st_den = F(r, "st_den")->asInteger();
    row.fp = F(r, "fp")->asInteger() == 1;
    for (auto [field, name] :
         {std::pair{&row.cas_r, "cas_r"}, {&row.cas_pr, "cas_pr"}, {&row.cas_ne, "cas_ne"},
          {&row.plata_ef, "plata_ef"}, {&row.nad_cas, "nad_cas"}, {&row.nad_proc, "nad_proc"},
          {&row.nad_iznos, "nad_iznos"}, {&row.plata_vkup, "plata_vkup"}, {&row.pio1, "pio1"}, {&row.pio2, "pio2"},
          {&row.zdrav1, "zdrav1"}, {&row.zdrav2, "zdrav2"}, {&row.dzdrav1, "dzdrav1"}, {&row.dzdrav2, "dzdrav2"},
          {&row.nevrab1, "nevrab1"}, {&row.nevrab2, "nevrab2"}, {&row.persdan, "persdan"},
          {&row.cas_drug, "cas_drug"}, {&row.osn_drug, "osn_drug"}, {&row.zaisplata, "zaisplata"},
          {&row.benstaz, "benstaz"}, {&row.benstaz2, "benstaz2"}})
        *field = F(r, name)->asCurrency();
    return row;
}

// Builds the return in memory and hands the writer to the caller; failed checks throw MpinError.
// Qzbirna1 must already hold the payrolls of godmes, because the employees come from the rows
// listed there, and a payment filter in force therefore narrows the return.
MpinTextWriter Dm2Payroll::collectiveReturn(const QString& godmes, const QString& obligation,
                                            const std::function<void(int, int)>& progress)
{
    // "101" passes; "10", "1010" and "10a" are refused before any record is touched.
    static const QRegularExpression threeDigits(QStringLiteral("^\\d{3}$"));
    if (!threeDigits.match(obligation).hasMatch())
        throw MpinError(QStringLiteral("Обврската мора да биде трицифрен код (на пр. 101)."));
    // The group's own payroll of the month carries the month's parameters.
    if (!Qplata1.locate(QStringLiteral("godmes"), godmes)) {
        Qplata1.append();
        // An aborted append leaves no new record to fill, so the method stops before writing mes
        // into whichever row is current.
        if (Qplata1.lastOperationAborted())
            throw MpinError(QStringLiteral("Платата за %1 не може да се додаде.").arg(godmes));
        F(Qplata1, "mes")->setAsString(godmes.right(2));
        Qplata1.post();
    }
    if (!Qpl_mpar.isActive())
        Qpl_mpar.open();
    const auto m = month();
    if (!m)
        throw MpinError(QStringLiteral("Нема месечни параметри за %1").arg(godmes));
    locateClient();
    auto text = [this](const char* name) { return m_clients.clientText(QLatin1String(name)); };
    MpinPayer payer;
    payer.edb = MpinTextWriter::taxNumber(text("cl_edb"));
    payer.mb = text("cl_mb");
    payer.ime = text("cl_ime");
    payer.tel1 = text("cl_tel1");
    payer.tel2 = text("cl_tel2");
    payer.adresa = text("cl_adresa");
    payer.mesto = text("cl_mesto");
    payer.opst = text("opst");
    payer.post = text("cl_post");
    payer.kontakt = text("kontakt");
    payer.tel3 = text("tel3");
    payer.email = text("email");

    MpinTextWriter w;
    // The month, return and payer lines are written once, ahead of all employee lines. Without
    // listed payrolls the writer comes back with just these three.
    w.monthLine(*m);
    w.returnLine(F(Qplata1, "mes")->asString(), F(Qplata1, "godina")->asInteger(), obligation, text("vid"));
    w.payerLine(payer);
    QStringList payrolls;
    if (hasRows(Qzbirna1)) {
        const int v = F(Qzbirna1, "vrska")->index();
        for (int i = 0; i < Qzbirna1.rowCount(); ++i)
            payrolls << Qzbirna1.valueAt(i, v).toString();
    }
    Dataset& r = Qplata2_mpin;
    for (int n = 0; n < payrolls.size(); ++n) {
        // Loads one payroll at a time, in the list's client order; within it the rows follow sifra
        // and brpri, which keeps the rows of one sifra together.
        data::reopen(Qplata2_mpin, {{"vrska", payrolls[n]}});
        for (r.first(); !r.eof(); r.next()) {
            const MpinRow row = mpinRowOf(r);
            w.employee(row);
        }
        // Reported after each payroll, counting from 1, even if it had no pay rows; with three
        // payrolls the calls are (1, 3), (2, 3) and (3, 3).
        if (progress)
            progress(n + 1, int(payrolls.size()));
    }
    Qplata2_mpin.close();
    return w;
}

} // namespace kovra::payroll
