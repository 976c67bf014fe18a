// The additional calculation's rows (plata5) and the tenant's column
// definitions (plata4): hourly rate, column amounts, the two ways a row and
// its pay row follow each other, the linked delete and the reverse sync.

#include "payroll/dm2_payroll.h"

#include "data/fields.h"
#include "payroll/fields_p.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

namespace kovra::payroll {

using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::amount;
using data::editing;
using data::F;
using data::hasRows;
using data::putChanged;
using data::startEdit;
using detail::setInt;
using detail::setText;

namespace {

const data::Right PayrollRight("f03");

QByteArray col(const char* stem, int i)
{
    return QByteArray(stem) + QByteArray::number(i);
}

Field* Fi(const Dataset& ds, const char* stem, int i)
{
    return ds.fieldByName(QLatin1String(col(stem, i)));
}

// Tries the current row before searching, so a cursor that already stands right stays where it is.
// An empty dataset gives false.
bool seekRow(Dataset& ds, const char* field, const QVariant& value)
{
    if (!hasRows(ds))
        return false;
    if (F(ds, field)->value() == value)
        return true;
    return ds.locate(QString::fromLatin1(field), value);
}

Hours12 columnsOf(const Dataset& ds, const char* stem)
{
    Hours12 v{};
    for (int i = 0; i < 12; ++i)
        v[size_t(i)] = Fi(ds, stem, i)->asCurrency();
    return v;
}

Currency sumOf(const Hours12& v)
{
    Currency s;
    for (const Currency& x : v)
        s += x;
    return s;
}

} // namespace

// ---------------------------------------------------------------- definitions

ColumnDefs Dm2Payroll::columnDefs() const
{
    // A tenant without a plata4 row works with the built-in defaults, so callers need not test for
    // a missing definition.
    if (!hasRows(Qplata4))
        return ColumnDefs::defaults();
    ColumnDefs d;
    const Dataset& p = Qplata4;
    for (int i = 0; i < 13; ++i) {
        d.opis[size_t(i)] = Fi(p, "opis", i)->asString();
        d.proc[size_t(i)] = Fi(p, "proc", i)->asInteger();
        // In plata4 the casN fields are flags, not hours: 1 means that the column's hours count
        // towards the total, and other values mean they do not.
        d.counts[size_t(i)] = Fi(p, "cas", i)->asInteger() == 1;
    }
    for (int i = 0; i < 12; ++i)
        d.alt[size_t(i)] = p.fieldByName(ColumnDefs::storedAltField(i))->asInteger();
    return d;
}

// Gives the month's parameters or throws with the month in the message. The rate formulas divide
// by casovi and so come through here, while places that must not throw, such as the calculated
// fields, call month() instead.
MonthParams Dm2Payroll::requireMonth() const
{
    const auto m = month();
    if (!m || !m->usable()) {
        const QString godmes = hasRows(Qplata1) ? F(Qplata1, "godmes")->asString() : QString();
        throw PayrollError(QStringLiteral("Нема месечни параметри за пресметка на платата за %1").arg(godmes));
    }
    return *m;
}

// Wires the datasets once: key, write rules and defaults of plata4, then the change handlers of
// plata5 that keep rate and amounts in step, its calculated fields and its save and delete rules.
void Dm2Payroll::setUpPlata5Rules()
{
    Qplata4.setConnection(&m_conn);
    Qplata4.setObjectName(QStringLiteral("Qplata4"));
    Qplata4.setSql(QStringList{QStringLiteral("select * from plata4"), QStringLiteral("where knig=:knig")});
    Qplata4.setUpdatingTable(QStringLiteral("plata4"));
    Qplata4.setKeyFields(QStringLiteral("idplata4"));
    Qplata4.setWriteRule([this] {
        return data::WriteRule(m_shell.activation.current(), PayrollRight, data::WriteScope::Any);
    });
    // The captions of regular work, overtime, unpaid leave and sick leave
    // are fixed for the operator.
    for (int i : {0, 1, 2, 9})
        Qplata4.addDataField(QString::fromLatin1(col("opis", i)), FieldType::String, 25)->setReadOnly(true);
    for (const char* name : {"proc30", "proc310", "proc311"})
        Qplata4.addCalculatedField(QLatin1String(name), FieldType::Integer);
    Qplata4.onCalcFields = [](Dataset& ds) {
        F(ds, "proc30")->setAsInteger(F(ds, "proc0")->asInteger());
        F(ds, "proc310")->setAsInteger(F(ds, "proc40")->asInteger());
        F(ds, "proc311")->setAsInteger(F(ds, "proc41")->asInteger());
    };
    // A new definition row takes over the captions, percents and count flags that columnDefs gives
    // while there is no row, so adding it leaves those as they were.
    Qplata4.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setAsInteger(m_shell.scope().knig);
        const ColumnDefs d = ColumnDefs::defaults();
        for (int i = 0; i < 13; ++i) {
            Fi(ds, "opis", i)->setAsString(d.opis[size_t(i)]);
            Fi(ds, "proc", i)->setAsInteger(d.proc[size_t(i)]);
            Fi(ds, "cas", i)->setAsInteger(d.counts[size_t(i)] ? 1 : 0);
        }
        for (int i = 1; i < 12; ++i)
            ds.fieldByName(ColumnDefs::storedAltField(i))->setAsInteger(0);
    };
    // One guard serves insert, edit and delete, so a user who may not write is stopped before the
    // change starts and not at the save.
    auto definitionGuard = [this](Dataset& ds) {
        if (!data::mayWrite(m_shell.scope(), data::Right::none(), data::WriteScope::Any))
            ds.abortSilently();
    };
    Qplata4.beforeInsert = definitionGuard;
    Qplata4.beforeEdit = definitionGuard;
    Qplata4.beforeDelete = definitionGuard;
    m_shell.activation.followDataset(&Qplata4, [](Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
    });

    // ---- plata5
    Qplata5.addDataField(QStringLiteral("csifra"), FieldType::String, 20)->onChange = [this](Field& f) {
        plata5Csifra(f);
    };
    Qplata5.addDataField(QStringLiteral("iznos1"), FieldType::Currency)->onChange = [this](Field& f) {
        // A new rate reaches all twelve amounts. Rows with a ucinok other than 0 are left out,
        // because their rate follows from the amount and not the other way round.
        if (F(*f.dataset(), "ucinok")->asInteger() != 0)
            return;
        for (int i = 0; i < 12; ++i)
            Qplata5iznosodcas(QString::number(i));
    };
    Qplata5.addDataField(QStringLiteral("procent"), FieldType::Currency)->onChange = [this](Field& f) {
        Qplata5PremIznos1();
        if (F(*f.dataset(), "ucinok")->asInteger() != 0)
            return;
        // Column 9 is passed over because its amount is worked out without procent.
        for (int i = 0; i < 12; ++i)
            if (i != 9)
                Qplata5iznosodcas(QString::number(i));
    };
    for (int i = 0; i < 12; ++i) {
        Qplata5.addDataField(QString::fromLatin1(col("cas", i)), FieldType::Currency)->onChange = [this, i](Field& f) {
            // Cleared hours become 0, except in columns 8 and 9, which may stay null. Setting the
            // 0 runs this same handler again, and that inner call works the amount out.
            if (f.isNull() && i != 8 && i != 9) {
                f.setAsCurrency(Currency());
                return;   // the change to 0 worked the amount out
            }
            Qplata5iznosodcas(QString::number(i));
        };
    }
    for (const char* name : {"vkupiznos", "vkupcas", "ostcas"})
        Qplata5.addCalculatedField(QLatin1String(name), FieldType::Currency);
    Qplata5.addCalculatedField(QStringLiteral("znak"), FieldType::String, 5);
    // vkupiznos adds up all twelve amounts, while vkupcas takes just the hours of the columns that
    // count. With 176 hours in the month and 160 counted, ostcas is 16. Without month parameters
    // the month's hours are taken as 0, so the row can still be shown and ostcas is -160.
    Qplata5.onCalcFields = [this](Dataset& ds) {
        const ColumnDefs d = columnDefs();
        const Currency vkupcas = countedHours(d, columnsOf(ds, "cas"));
        F(ds, "vkupiznos")->setAsCurrency(sumOf(columnsOf(ds, "izn")));
        F(ds, "vkupcas")->setAsCurrency(vkupcas);
        const auto m = month();
        F(ds, "ostcas")->setAsCurrency((m ? m->casovi : Currency()) - vkupcas);
        const QString edin = F(ds, "edin")->asString();
        F(ds, "znak")->setAsString(edin.isEmpty() || !Qpl_edin.isActive()
                                       ? QString()
                                       : Qpl_edin.lookup(QStringLiteral("edin"), edin, QStringLiteral("znak")).toString());
    };
    Qplata5.beforePost = [this](Dataset& ds) { plata5BeforePost(ds); };
    Qplata5.afterPost = [this](Dataset& ds) { plata5AfterPost(ds); };
    Qplata5.beforeDelete = [this](Dataset& ds) { plata5Delete(ds); };
}

bool Dm2Payroll::plata5PaidByPoints(const Employee& e)
{
    return paidByPoints(clientOptions(), e);
}

// ---------------------------------------------------------------- field rules

void Dm2Payroll::plata5Csifra(Field& f)
{
    Dataset& ds = *f.dataset();
    const Employee e = employee(f.asString());
    if (e.found) {
        setText(ds, "ime", e.ime);
        setText(ds, "prezime", e.prezime);
        // ucinok is read straight from Qpl_rab, so this relies on the employee() call above having
        // placed that dataset on the employee found.
        setInt(ds, "ucinok", F(Qpl_rab, "ucinok")->asInteger());
        setText(ds, "edin", e.edin);
    } else {
        // An unknown code clears the copied details instead of leaving those of the previous
        // employee. The save of such a row is refused later, in plata5BeforePost.
        for (const char* name : {"ime", "prezime", "edin"})
            setText(ds, name, QString());
        setInt(ds, "ucinok", 0);
    }
    Qplata5PremIznos1();
}

// Works out the hourly rate iznos1 from the first source that fits, and only while the row is in
// edit. Writing it can set off the change handler of iznos1, which reworks the amounts. An
// employee with neither points nor a daily wage keeps the rate already in the row.
void Dm2Payroll::Qplata5PremIznos1()
{
    Dataset& ds = Qplata5;
    if (!editing(ds))
        return;
    const Employee e = employee(F(ds, "csifra")->asString());
    const Currency cas0 = amount(ds, "cas0");
    Currency rate = amount(ds, "iznos1");
    // Piece-rate rows go backwards from the amount: izn0 of 12000 over 160 hours gives 75.
    // Negative hours give 0, and with zero hours there is nothing to divide by, so the ordinary
    // formulas below are used.
    if (F(ds, "ucinok")->asInteger() != 0 && cas0 != Currency()) {
        rate = cas0 < Currency() ? Currency() : (Exact(amount(ds, "izn0")) / Exact(cas0)).toCurrency();
    } else {
        const Exact k(header().koeficient);
        // Points value times coefficient, spread over the month's hours: 100 points at 50 with a
        // coefficient of 1 and 200 hours give 25.
        if (e.bod > Currency()) {
            const MonthParams m = requireMonth();
            rate = rounded(Exact(e.bod) * pointValue(e, header()) * k / Exact(m.casovi));
        }
        // The product tests both factors at once and keeps zacasovi from being a zero divisor.
        // This comes after the points formula, so a daily wage wins when an employee has both;
        // piznos1 keeps the same precedence by testing it first.
        if (Exact(e.dnevnica) * Exact(e.zacasovi) > Exact(0))
            rate = rounded(Exact(e.dnevnica) / Exact(e.zacasovi) * k);
    }
    putChanged(ds, "iznos1", rate);
}

// Gives the hourly rate unrounded, so that Qplata5iznosodcas rounds once, on the finished amount.
// It can therefore differ slightly from iznos1 in the row. The result depends on m_column and, for
// the seniority part, on the current row of Qplata2, so the caller has to set both beforehand.
Exact Dm2Payroll::piznos1(const QString& csifra)
{
    const Employee e = employee(csifra);
    const Header h = header();
    const Exact k(h.koeficient);
    if (Exact(e.dnevnica) * Exact(e.zacasovi) > Exact(0))
        return Exact(e.dnevnica) / Exact(e.zacasovi) * k;
    if (!(e.bod > Currency()))
        return Exact(0);
    const MonthParams m = requireMonth();
    const ClientOptions c = clientOptions();
    const int column = m_column.toInt();
    Exact staz(0);
    // plata_staz enters the rate of columns 1 to 11 but not of column 0, and only when the client
    // option asks for it.
    if (c.stazvodop && column >= 1 && column <= 11 && hasRows(Qplata2))
        staz = Exact(amount(Qplata2, "plata_staz"));
    const Exact pv = pointValue(e, h);
    // Here minbruto is added and the coefficient applies to the whole sum; below, it applies to
    // the points value alone. With 100 points at 50, plata_staz 500, coefficient 1.1 and 200
    // hours, a minbruto of 1000 gives 6500 * 1.1 / 200 = 35.75, while the other formula gives
    // (5500 + 500) / 200 = 30.
    if (c.ds && e.ecenabod == Currency() && m.minbruto > Currency())
        return (Exact(e.bod) * pv + Exact(m.minbruto) + staz) * k / Exact(m.casovi);
    return (Exact(e.bod) * pv * k + staz) / Exact(m.casovi);
}

// Works out izn of one column from its hours, the rate, procent and the column's own percent. A
// rate of 100, procent 110, 8 hours and a column percent of 135 give 100 * 1.1 * 8 * 1.35 = 1188.
// Rows not in edit, employees not paid by points, rows with a ucinok other than 0 and numbers
// outside 0 to 11 are left as they are.
void Dm2Payroll::Qplata5iznosodcas(const QString& column)
{
    Dataset& ds = Qplata5;
    if (!editing(ds))
        return;
    // Must be set before piznos1 runs, which reads it to decide whether plata_staz belongs in the
    // rate.
    m_column = column;
    const QString csifra = F(ds, "csifra")->asString();
    const Employee e = employee(csifra);
    if (!plata5PaidByPoints(e) || F(ds, "ucinok")->asInteger() != 0)
        return;
    const int i = column.toInt();
    if (i < 0 || i > 11)
        return;
    const QString edin = F(ds, "edin")->asString();
    // A unit whose sign contains an asterisk takes the column's alternative percent.
    const bool alternative = !edin.isEmpty() && Qpl_edin.isActive()
                             && Qpl_edin.lookup(QStringLiteral("edin"), edin, QStringLiteral("znak")).toString().contains(u'*');
    const QString vrska2 = F(ds, "vrska2")->asString();
    // piznos1 reads plata_staz from the current pay row, so the cursor is brought to this row's
    // companion first. A pay row in edit is not moved away from, since that would disturb the
    // edit.
    if (clientOptions().stazvodop && !editing(Qplata2) && Qplata2.isActive()
        && (!hasRows(Qplata2) || F(Qplata2, "vrska2")->asString() != vrska2))
        Qplata2.locate(QStringLiteral("vrska2"), vrska2);
    const Exact pct = Exact::ratio(columnDefs().percent(i, alternative), 100);
    const Exact hours(Fi(ds, "cas", i)->asCurrency());
    Currency izn;
    switch (i) {
    // These columns carry hours without pay, so izn keeps its initial zero and that zero is
    // written, replacing an earlier amount.
    case 2:
    case 7:
    case 8:
        break;
    case 9:
        izn = rounded(piznos1(csifra) * hours * pct);
        break;
    default:
        izn = rounded(piznos1(csifra) * Exact(amount(ds, "procent")) / Exact(100) * hours * pct);
        break;
    }
    putChanged(ds, col("izn", i).constData(), izn);
}

// ---------------------------------------------------------------- before post

void Dm2Payroll::spreadPayRow(Dataset& ds, const Employee& e)
{
    // For employees not paid by points the figures flow from the pay row into plata5. This finds
    // the companion pay row, and without one the plata5 row stays as it is.
    const QString vrska2 = F(ds, "vrska2")->asString();
    // A pay row in edit is read with its unsaved values, but only if it is this row's companion.
    // Searching for another one would move the cursor out of the edit.
    if (editing(Qplata2)) {
        if (F(Qplata2, "vrska2")->asString() != vrska2)
            return;
    } else if (!seekRow(Qplata2, "vrska2", vrska2)) {
        return;
    }
    PayRowHours row;
    row.plata_ef = amount(Qplata2, "plata_ef");
    row.plata_staz = amount(Qplata2, "plata_staz");
    row.cas_r = amount(Qplata2, "cas_r");
    row.cas_pr = amount(Qplata2, "cas_pr");
    row.cas_ne = amount(Qplata2, "cas_ne");
    row.nad_cas = amount(Qplata2, "nad_cas");
    const SpreadResult r = spreadNet(columnDefs(), e.benstaz, row, columnsOf(ds, "cas"), columnsOf(ds, "izn"));
    putChanged(ds, "vkneto", r.vkneto);
    putChanged(ds, "vkc", r.vkc);
    // Writing the hours sets off their change handlers, but Qplata5iznosodcas returns at once for
    // these employees, so the amounts from the spreading stand.
    for (int i = 0; i < 12; ++i) {
        putChanged(ds, col("cas", i).constData(), r.cas[size_t(i)]);
        putChanged(ds, col("izn", i).constData(), r.izn[size_t(i)]);
    }
}

// Checks the row and completes it before it is saved. Employees not paid by points get their
// figures from the pay row; for the others the pay row is created if it is missing, and then the
// rate, the sick-leave hours and the totals are brought up to date.
void Dm2Payroll::plata5BeforePost(Dataset& ds)
{
    // pieceRateTotals and closeEntries set this to save their figures as they are, with all the
    // rules below left out.
    if (plata5stop)
        return;
    if (!m_shell.scope().liveServer)
        ds.abortSilently();
    const QString csifra = F(ds, "csifra")->asString();
    const Employee e = employee(csifra);
    if (!e.found) {
        if (plata5Status)
            plata5Status(QStringLiteral("Не постои вработен со таа шифра !"));
        ds.abortSilently();
    }
    if (!plata5PaidByPoints(e)) {
        spreadPayRow(ds, e);
        return;
    }
    const QString vrska2 = F(ds, "vrska2")->asString();
    // The pay row is looked up over the whole dataset before one is added. With a filter on, a
    // companion could be hidden and a second one added, so nothing is created then.
    if (Qplata2.isActive() && !editing(Qplata2) && !Qplata2.filtered()
        && (!hasRows(Qplata2) || F(Qplata2, "csifra")->asString() != csifra)
        && !Qplata2.lookup(QStringLiteral("vrska2"), vrska2, QStringLiteral("vrska2")).isValid()) {
        Qplata2.append();
        // If the pay row cannot be added, the plata5 row is not saved either.
        if (Qplata2.lastOperationAborted())
            ds.abortSilently();
        F(Qplata2, "sifra")->setAsInteger(F(ds, "sifra")->asInteger());
        F(Qplata2, "brpri")->setAsString(F(ds, "brpri")->asString());
        Qplata2.post();
        applyPayRows();
    }
    Qplata5PremIznos1();
    const QVariant nad = Qplata2.isActive() ? Qplata2.lookup(QStringLiteral("vrska2"), vrska2, QStringLiteral("nad_cas"))
                                            : QVariant();
    // The pay row's nad_cas replaces the hours in cas9. This has to come before the totals,
    // because the change handler of cas9 reworks izn9, which the sum of the amounts takes in.
    if (nad.isValid())
        putChanged(ds, "cas9", Currency::fromString(nad.toString()));
    putChanged(ds, "vkneto", sumOf(columnsOf(ds, "izn")));
    putChanged(ds, "vkc", countedHours(columnDefs(), columnsOf(ds, "cas")));
}

// ---------------------------------------------------------------- after post

void Dm2Payroll::plata5AfterPost(Dataset& ds)
{
    // Saves are gathered: the first 25 are only counted and the 26th applies the month, unless
    // ap1() asks for it at once. While m_holdPlata5 is set the counter does not move.
    if (!m_holdPlata5 && (++m_plata5Posts > 25 || ap1())) {
        m_plata5Posts = 0;
        applyMonth(Qplata5);
    }
    // With a pay row in edit nothing is pushed into plata2, because the steps below would move or
    // overwrite the row being edited.
    if (plata5stop || !Qplata2.isActive() || editing(Qplata2))
        return;
    const Employee e = employee(F(ds, "csifra")->asString());
    if (!plata5PaidByPoints(e))
        return;
    // A new row has no idplata5 until the month is applied, and the pay row is linked by that
    // number. It is read again afterwards.
    if (F(ds, "idplata5")->asInteger() <= 0) {
        m_plata5Posts = 0;
        applyMonth(Qplata5);
    }
    const int id = F(ds, "idplata5")->asInteger();
    // Everything the pay row needs is copied before plata2 is touched, since the pay rows' rules
    // may move the plata5 cursor.
    const QString vrska2 = F(ds, "vrska2")->asString();
    const Currency vkc = amount(ds, "vkc"), cas1 = amount(ds, "cas1"), cas2 = amount(ds, "cas2"),
                   cas9 = amount(ds, "cas9"), vkneto = amount(ds, "vkneto");
    Dataset& p2 = Qplata2;
    // Still no number: the pay row can only be matched by vrska2. An existing one is left alone,
    // and a new one is saved without the link, which later syncs can add.
    if (id <= 0) {
        if ((hasRows(p2) && F(p2, "vrska2")->asString() == vrska2)
            || p2.lookup(QStringLiteral("vrska2"), vrska2, QStringLiteral("vrska2")).isValid())
            return;
        p2.append();
        if (p2.lastOperationAborted())
            return;
        F(p2, "sifra")->setAsInteger(F(ds, "sifra")->asInteger());
        F(p2, "brpri")->setAsString(F(ds, "brpri")->asString());
        F(p2, "cas_r")->setAsCurrency(vkc - cas1 - cas9);
        F(p2, "cas_pr")->setAsCurrency(cas1);
        F(p2, "cas_ne")->setAsCurrency(cas2);
        F(p2, "plata_bod")->setAsCurrency(vkneto);
        p2.post();
        applyPayRows();
        return;
    }
    // The link by idplata5 is tried first, since it holds even when the code or brpri of the row
    // has changed. A row found by vrska2 alone gets linked, and a new one is added only when both
    // searches fail.
    if (!seekRow(p2, "idplata5", id)) {
        if (seekRow(p2, "vrska2", vrska2)) {
            if (!startEdit(p2))
                return;
        } else {
            p2.append();
            if (p2.lastOperationAborted())
                return;
            F(p2, "sifra")->setAsInteger(F(ds, "sifra")->asInteger());
            F(p2, "brpri")->setAsString(F(ds, "brpri")->asString());
        }
        F(p2, "idplata5")->setAsInteger(id);
    }
    if (!startEdit(p2))
        return;
    setInt(p2, "sifra", F(ds, "sifra")->asInteger());
    setText(p2, "brpri", F(ds, "brpri")->asString());
    setText(p2, "vrska2", vrska2);
    // cas_r is what remains of the counted hours once overtime, unpaid leave and sick leave are
    // taken off: 186 less 10, 8 and 16 gives 152.
    putChanged(p2, "cas_r", vkc - cas1 - cas2 - cas9);
    putChanged(p2, "cas_pr", cas1);
    putChanged(p2, "cas_ne", cas2);
    putChanged(p2, "plata_bod", vkneto);
    p2.post();
}

// ---------------------------------------------------------------- delete

void Dm2Payroll::plata5Delete(Dataset& ds)
{
    if (!yearGuard(ds) || !payrollGuard(ds))
        return;
    if (ds.filtered())
        ds.abortSilently();
    const int id = F(ds, "idplata5")->asInteger();
    // With mozebrisi off, the plata5 row goes alone and its pay row stays. Otherwise the pay row
    // of an employee paid by points is removed here, before the plata5 row itself, and it is found
    // by idplata5 only.
    if (!mozebrisi || id <= 0 || !Qplata2.isActive() || editing(Qplata2))
        return;
    if (!plata5PaidByPoints(employee(F(ds, "csifra")->asString())))
        return;
    if (seekRow(Qplata2, "idplata5", id))
        Qplata2.remove();
}

// ---------------------------------------------------------------- plata5 into plata2

void Dm2Payroll::applyPlata5()
{
    // Everything waiting goes out with this call, so the count of gathered saves starts over.
    m_plata5Posts = 0;
    applyMonth(Qplata5);
}

// Goes through the month's plata5 rows and sees that those with an idplata5 have a pay row linked
// to it, with the same sifra, brpri and vrska2. Hours and amounts are not copied here. A closed
// month (zakl 1) and clients that do not pay by points are left out.
void Dm2Payroll::SrediPlata52(const std::function<void(int done, int of)>& progress)
{
    if (!hasRows(Qplata1) || F(Qplata1, "zakl")->asInteger() == 1)
        return;
    if (!clientOptions().paysByPoints() || !hasRows(Qpl_rab))
        return;
    const Employee current = employee(F(Qpl_rab, "csifra")->asString());
    if (!(current.bod > Currency()) && !(Exact(current.dnevnica) * Exact(current.zacasovi) > Exact(0)))
        return;
    Dataset& p5 = Qplata5;
    Dataset& p2 = Qplata2;
    // A filtered plata5 would show only part of the rows, so the pass does not run at all then.
    if (plata5stop || !p5.isActive() || p5.filtered() || !p2.isActive())
        return;
    p5.disableControls();
    p2.disableControls();
    // The guard switches the controls back on in reverse order, also when a save throws in the
    // middle of the pass.
    const auto resume = qScopeGuard([&] {
        p2.enableControls();
        p5.enableControls();
    });
    // The rows are visited by bookmark: the pay rows' own rules may move
    // the plata5 cursor.
    const Dataset::Bookmark here = p5.bookmark();
    std::vector<Dataset::Bookmark> rows;
    for (p5.first(); !p5.eof(); p5.next())
        rows.push_back(p5.bookmark());
    int done = 0;
    for (const Dataset::Bookmark b : rows) {
        if (progress)
            progress(done++, int(rows.size()));
        if (!p5.bookmarkValid(b))
            continue;
        p5.gotoBookmark(b);
        if (F(p5, "edin")->asString().isEmpty()) {
            const Employee e = employee(F(p5, "csifra")->asString());
            // An empty unit is filled from the employee, as it decides which column percent
            // applies. Saving the row may move the cursor, so it is set back before the row's
            // other fields are read.
            if (e.found && !e.edin.isEmpty() && startEdit(p5)) {
                setText(p5, "edin", e.edin);
                p5.post();
                p5.gotoBookmark(b);
            }
        }
        const int id = F(p5, "idplata5")->asInteger();
        if (id <= 0)
            continue;
        // Copied now, because the saves in plata2 below may move the plata5 cursor.
        const int sifra = F(p5, "sifra")->asInteger();
        const QString brpri = F(p5, "brpri")->asString();
        const QString vrska2 = F(p5, "vrska2")->asString();
        if (!seekRow(p2, "idplata5", id)) {
            if (seekRow(p2, "vrska2", vrska2)) {
                if (!startEdit(p2))
                    continue;
                F(p2, "idplata5")->setAsInteger(id);
                p2.post();
            } else {
                p2.append();
                if (p2.lastOperationAborted())
                    continue;
                F(p2, "sifra")->setAsInteger(sifra);
                F(p2, "brpri")->setAsString(brpri);
                F(p2, "idplata5")->setAsInteger(id);
                p2.post();
            }
        }
        // Whichever way the pay row was found, plata2 should now stand on it. Rows that already
        // agree are not saved again, which spares their rules a needless run.
        if (F(p2, "sifra")->asInteger() == sifra && F(p2, "brpri")->asString() == brpri
            && F(p2, "vrska2")->asString() == vrska2)
            continue;
        if (!startEdit(p2))
            continue;
        setInt(p2, "sifra", sifra);
        setText(p2, "brpri", brpri);
        setText(p2, "vrska2", vrska2);
        p2.post();
    }
    if (progress)
        progress(done, int(rows.size()));
    if (p5.bookmarkValid(here))
        p5.gotoBookmark(here);
    // Changes in both tables are sent on at the end: first the pay rows that were linked or added,
    // then the plata5 rows whose unit was filled in.
    applyPayRows();
    applyMonth(Qplata5);
}

} // namespace kovra::payroll
