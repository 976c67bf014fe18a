// The employee master's rules: Qpl_rab (numbering, defaults, derived keys,
// guards), the employee search Qbaraj and the link of an employee to its
// business partner.

#include "core/text.h"
#include "data/fields.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/masters/firmi.h"
#include "payroll/dm2_payroll.h"
#include "payroll/fields_p.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"


namespace kovra::payroll {

using data::Dataset;
using data::DatasetState;
using data::Field;
using data::FieldType;
using data::Query;
using data::Session;
using data::amount;
using data::F;
using data::hasRows;
using data::putChanged;
using data::startEdit;
using detail::setInt;
using detail::setText;

namespace {

const QString kDeleteText = QStringLiteral(
    "Не се препорачува бришење на вработен. означете го како неактивен. Ќе се изгуби историјата посебно за "
    "ПДД-ГИ. Потребна е дозвола за бришење на цел документ");

// A code or partner number stored past the series lock row meanwhile (a
// row written with its number set): the whole save runs again.
const data::RetryRule kEmployeeNumbering{.raceKeys = {QStringLiteral("pl_rab_key")}};
const data::RetryRule kPartnerNumbering{.raceKeys = {QStringLiteral("firmi_number")}};

// Employees change with any of the rights of the windows that keep them:
// payroll (f03), HR (f07) or work cards (tex_kart).
const data::Right kEmployeeRight = data::Right("f03").orAll({"f07"}).orAll({"tex_kart"});

} // namespace

// Employees outlive the business year: their writes need one of the rights,
// under the session they were entered in.
data::WriteRule Dm2Payroll::employeeRule() const
{
    return data::WriteRule(m_shell.activation.current(), kEmployeeRight, data::WriteScope::Any);
}

// The handlers wired here form a chain. onNewRecord fills a new row, the field handlers derive
// csifra, cfirma, bod and the partner flag as values change, beforePost takes the final code and
// builds zbirno, and afterPost links the partner once the row is stored.
void Dm2Payroll::setUpEmployees()
{
    Qpl_rab.setObjectName(QStringLiteral("Qpl_rab"));
    Qpl_rab.setSql(QStringList{QStringLiteral("select * from pl_rab"), QStringLiteral("where kn_cli=:kn_cli"),
                               QStringLiteral("order by sifra")});
    Qpl_rab.setUpdatingTable(QStringLiteral("pl_rab"));
    Qpl_rab.setKeyFields(QStringLiteral("idpl_rab"));
    // This gives the filter its text without showing whether it is applied, so a loop over Qpl_rab
    // that needs active employees tests aktiven itself, as bodBruto() does.
    Qpl_rab.setFilterText(QStringLiteral("aktiven=1"));
    Qpl_rab.setWriteRule([this] { return employeeRule(); });
    m_shell.activation.followDataset(&Qpl_rab, [](Query& q, const Session& s) {
        q.setParam(QStringLiteral("kn_cli"), s.kn_cli());
    });

    Qpl_novrab.setObjectName(QStringLiteral("Qpl_novrab"));
    // The maximum runs over all the client's employees, inactive ones included, so the code of an
    // employee who was made inactive is not handed out again.
    Qpl_novrab.setSql(QStringList{QStringLiteral("select max(sifra) as nova from pl_rab"),
                                  QStringLiteral("where kn_cli=:kn_cli")});
    Qpl_novrab.setReadOnly(true);

    Qbaraj.setObjectName(QStringLiteral("Qbaraj"));
    Qbaraj.setReadOnly(true);

    // The client's highest code + 1. Inside the transaction that stores a
    // new employee it is read under the client's series lock row, held to
    // the commit; on a new row it is a proposal, taken again at the save.
    auto nextCode = [this] {
        const QString kn_cli = m_shell.scope().kn_cli();
        // Outside a transaction there is no commit for the lock to last to, so a proposal is read
        // without it. Two workstations can therefore be shown the same proposed code; beforePost
        // settles which one gets it.
        if (m_conn.inTransaction())
            data::lockRow(m_conn, QStringLiteral("pl_rab:") + kn_cli);
        // Closing first makes open() run the query again, so the maximum comes from the table as
        // it is now and not from an earlier opening.
        Qpl_novrab.close();
        Qpl_novrab.setParam(QStringLiteral("kn_cli"), kn_cli);
        Qpl_novrab.open();
        return F(Qpl_novrab, "nova")->asInteger() + 1;
    };

    Qpl_rab.onNewRecord = [this, nextCode](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "kn_cli")->setAsString(s.kn_cli());
        // The client register has to stand on this session's client before prg_tris is read from
        // it. The same call comes before the other reads of m_clients in this module.
        locateClient();
        F(ds, "programa")->setAsString(m_clients.clientText(QStringLiteral("prg_tris")));
        for (const char* name : {"mbroj", "ime", "prezime", "edin", "transakciona", "zbirno", "zabeleska", "email",
                                 "opisb1", "opisb2", "opisb3", "cfirma"})
            F(ds, name)->setAsString(QString());
        F(ds, "pez")->setAsString(QStringLiteral("0000"));
        F(ds, "benstaz")->setAsString(QStringLiteral("0"));
        F(ds, "pol")->setAsString(QStringLiteral("M"));
        F(ds, "konto")->setAsString(QStringLiteral("401130"));
        // A firma of 0 means that no partner is linked yet: the firma handler gives an empty
        // cfirma for numbers below 1.
        for (const char* name : {"sopstvenik", "invalid", "pola", "z1", "z2", "z3", "godini", "meseci", "red2", "ucinok",
                                 "firma", "st_obraz", "st_rabisk", "st_otkaz", "st_drzaven", "st_agencija",
                                 "st_sezonski", "st_opredeleno", "nevrab"})
            F(ds, name)->setAsInteger(0);
        for (const char* name : {"bod", "bod1", "bod2", "bod3", "casned", "dnevnica", "zacasovi", "dog_neto",
                                 "dog_bruto", "bp1", "bp2", "bodb"})
            F(ds, name)->setAsCurrency({});
        F(ds, "aktiven")->setAsInteger(1);
        // The code is set last because its change handler builds csifra from kn_cli, which must
        // already be in the row by then.
        F(ds, "sifra")->setAsInteger(nextCode());
    };

    // csifra is kn_cli, a '#' and the code, so code 17 gives a key ending in "#17". It is derived
    // here rather than in beforePost, so the proposed code and the final one both pass through the
    // same rule. postavi_firma() finds the employee's partner by this key.
    Qpl_rab.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        setText(ds, "csifra", F(ds, "kn_cli")->asString() + u'#' + f.asString());
    };
    Qpl_rab.afterScroll = [this](Dataset&) { employeeShown(); };
    Qpl_rab.addDataField(QStringLiteral("slikicka"), FieldType::String, 45)->onChange = [this](Field&) {
        photoChanged();
    };
    // The handler just notes that the partner is out of date. Linking has to wait for afterPost,
    // since the row may still be cancelled and its final code is not known before the post.
    auto partnerDue = [this](Field&) { m_partnerDue = true; };
    Qpl_rab.addDataField(QStringLiteral("csifra"), FieldType::String, 20)->onChange = partnerDue;
    Qpl_rab.addDataField(QStringLiteral("ime"), FieldType::String, 20)->onChange = partnerDue;
    Qpl_rab.addDataField(QStringLiteral("prezime"), FieldType::String, 20)->onChange = partnerDue;
    // cfirma is derived from the partner number, so code that changes firma need not set it as
    // well.
    Qpl_rab.addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](Field& f) {
        setText(*f.dataset(), "cfirma", f.asInteger() < 1 ? QString() : m_shell.scope().cfirma(f.asInteger()));
    };
    // Setting the field inside its own handler fires the handler again. The chain ends because the
    // second pass finds the text already converted and then checks the letter. Anything but M or
    // Z, an empty value included, becomes M: "X" is replaced by "M", and the pass after that
    // changes nothing.
    Qpl_rab.addDataField(QStringLiteral("pol"), FieldType::String, 2)->onChange = [](Field& f) {
        const QString latin = core::mb_en2(f.asString());
        if (latin != f.asString()) {
            f.setAsString(latin);
            return;   // the nested change checks the letter
        }
        if (latin != u"M" && latin != u"Z")
            f.setAsString(QStringLiteral("M"));
    };
    // This uses the same conversion as pol, without a check of the result. The comparison before
    // the write is what stops the handler from calling itself again.
    Qpl_rab.addDataField(QStringLiteral("programa"), FieldType::String, 5)->onChange = [](Field& f) {
        const QString latin = core::mb_en2(f.asString());
        if (latin != f.asString())
            f.setAsString(latin);
    };
    // The total follows its three parts: 100, 20 and 5 give a bod of 125. A bod written directly
    // stays until one of the parts changes, and is then replaced by their sum.
    auto sumPoints = [](Field& f) {
        Dataset& ds = *f.dataset();
        putChanged(ds, "bod", amount(ds, "bod1") + amount(ds, "bod2") + amount(ds, "bod3"));
    };
    for (const char* name : {"bod1", "bod2", "bod3"})
        Qpl_rab.addDataField(QLatin1String(name), FieldType::Currency)->onChange = sumPoints;

    Qpl_rab.beforeInsert = [this](Dataset& ds) { employeeGuard(ds, false); };
    Qpl_rab.beforeEdit = [this](Dataset& ds) { employeeGuard(ds, false); };
    Qpl_rab.beforeDelete = [this](Dataset& ds) { employeeGuard(ds, true); };
    Qpl_rab.beforePost = [this, nextCode](Dataset& ds) {
        // The state is noted before the post because afterPost can no longer tell an insert from
        // an edit. The flag carries that knowledge across.
        m_employeeInserted = ds.state() == DatasetState::Insert;
        // The proposed code may have been used by another workstation since the row was opened, so
        // it is taken again here, under the series lock. An edited employee keeps the code.
        if (m_employeeInserted)
            setInt(ds, "sifra", nextCode());
        // The search key joins first name, last name and mbroj: Ana, Kos and 123 become
        // "ANA#KOS#123", cut at 45 characters. barajime() converts its input in the same way, so
        // both sides must keep the same conversion.
        const QString key = F(ds, "ime")->asString() + u'#' + F(ds, "prezime")->asString() + u'#'
            + F(ds, "mbroj")->asString();
        setText(ds, "zbirno", core::mb_en2(key).toUpper().left(45));
    };
    Qpl_rab.afterPost = [this](Dataset& ds) {
        ++bodpromeni;
        if (m_employeeInserted) {
            // The flag is cleared before the callback runs, so a post started from there does not
            // report the same employee again.
            m_employeeInserted = false;
            if (employeeAdded)
                employeeAdded(F(ds, "sifra")->asInteger());
        }
        // The flag has to be cleared before the call. postavi_firma() may post this row once more
        // to store a new firma, which leads back into this handler; with the flag still set, it
        // would link again from inside its own call.
        if (m_partnerDue) {
            m_partnerDue = false;
            postavi_firma();
        }
    };
    // The cancelled changes are gone, so a later post of another row must not trigger a link
    // because of them.
    Qpl_rab.afterCancel = [this](Dataset&) { m_partnerDue = false; };
    // A new employee's post, from the window's grid as from code, runs in
    // the transaction runner: the code's locking read holds to the commit.
    Qpl_rab.postUnit = [this](const std::function<void()>& post) {
        // An edit takes no number and is posted directly. For an insert, a clash on pl_rab_key
        // makes the runner call post again, and beforePost then reads a fresh highest code.
        if (Qpl_rab.state() == DatasetState::Insert)
            data::runTransaction(m_conn, [&](data::Connection&) { post(); }, kEmployeeNumbering);
        else
            post();
    };
}

// Before an insert, edit or delete of an employee, in this order: a session
// that may write (the live server, not view-only); the employee window's
// "Може промени", the bulk import or the HR form's "edit"; for a delete the
// whole-document permission, with its message; one of the rights f03
// (payroll), f07 (HR) or tex_kart (work cards).
void Dm2Payroll::employeeGuard(Dataset& ds, bool deleting)
{
    // Right::none() limits this check to whether the session may write at all; the rights
    // themselves are checked at the end.
    if (!data::mayWrite(m_shell.scope(), data::Right::none(), data::WriteScope::Any))
        ds.abortSilently();
    // One of the three is enough. hrEdit is a callback that may be unset, so it is tested before
    // it is called.
    if (!rabMozePromeni && !flagimport && !(hrEdit && hrEdit()))
        ds.abortSilently();
    if (deleting && !m_shell.wholeDocument()) {
        ui::dialogs().message(kDeleteText);
        ds.abortSilently();
    }
    // The rights are read from the activation's current session, the same one that employeeRule()
    // hands to the write, so guard and write judge by the same rights.
    if (!kEmployeeRight.heldBy(m_shell.activation.current().rights))
        ds.abortSilently();
}

void Dm2Payroll::saveEmployee()
{
    Qpl_rab.post();
}

// Stores a copy of the current employee under a new code. The code is not among the copied fields:
// it comes from onNewRecord and beforePost. The result is true when the new row was really stored
// and the dataset is back in browse.
bool Dm2Payroll::copyToNewEmployee()
{
    Dataset& r = Qpl_rab;
    if (!rabMozePromeni || !hasRows(r))
        return false;
    locateClient();
    // Where the client keeps a partner for each employee, firma is left out of the copy. Otherwise
    // the new employee would start with the partner of the one copied from; the link after the
    // post supplies its own.
    const bool ownPartner = m_clients.clientFlag(QStringLiteral("rab_fir")) == 1;
    static const char* const kCopied[] = {"ime",     "prezime", "pol",     "mbroj",  "transakciona", "edin",
                                          "pez",     "opstina", "konto",   "programa", "bod",        "bodb",
                                          "godini",  "meseci",  "benstaz", "firma",  "kr1",          "kr2",
                                          "kr3",     "casned",  "pola",    "datapoc"};
    // The values are collected before append(), since afterwards the fields belong to the new row
    // and the source can no longer be read.
    QList<std::pair<const char*, QVariant>> values;
    for (const char* name : kCopied)
        if (!(ownPartner && qstrcmp(name, "firma") == 0))
            values.append({name, F(r, name)->value()});
    r.append();
    // If the guard refused the insert, the dataset still stands on the source employee, and the
    // copied values must not be written there.
    if (r.lastOperationAborted())
        return false;
    for (const auto& [name, value] : values)
        F(r, name)->setValue(value);
    saveEmployee();
    return r.state() == DatasetState::Browse && !r.lastOperationAborted();
}

// Fills in the missing bodb of active employees who have points. With a point value of 60.50 and
// 333.30 points the net target is 20164.65, rounded to 20165; if netovobruto() finds a gross of
// 30250 for it, bodb becomes 30250 / 60.50 = 500.
bool Dm2Payroll::bodBruto()
{
    Currency pointValue = laterPointValue ? laterPointValue() : denars(1);
    // The point value is a divisor further down, so a zero is replaced by one denar.
    if (pointValue == Currency{})
        pointValue = denars(1);
    const auto m = month();
    const Currency hours = m ? m->casovi : Currency{};
    Dataset& r = Qpl_rab;
    for (r.first(); !r.eof(); r.next()) {
        // A bodb that is already there is kept. A run stopped by a refused save can therefore be
        // started again and passes over the rows already done.
        if (F(r, "aktiven")->asInteger() != 1 || amount(r, "bod") <= Currency{} || amount(r, "bodb") != Currency{})
            continue;
        const Currency target = denars((Exact(pointValue) * Exact(amount(r, "bod"))).round());
        PayContext ctx = context();
        ctx.employee = employee(F(r, "csifra")->asString());
        const Currency gross = GrossNet(ctx).netovobruto(target, hours, {}, {}, {}, {});
        if (!startEdit(r))
            return false;
        putChanged(r, "bodb", (Exact(gross) / Exact(pointValue)).toCurrency());
        saveEmployee();
        if (r.lastOperationAborted())
            return false;
    }
    return true;
}

namespace {

// Runs `change` on every visible row of `ds` in edit and lets `save` store
// it; false at the first row whose edit or save is refused.
bool everyRow(Dataset& ds, const std::function<void(Dataset&)>& change, const std::function<void()>& save)
{
    // A refusal ends the loop with the cursor on the refused row and without undoing the rows
    // before it. An empty dataset counts as success.
    for (ds.first(); !ds.eof(); ds.next()) {
        if (!startEdit(ds))
            return false;
        change(ds);
        save();
        if (ds.lastOperationAborted() || ds.state() != DatasetState::Browse)
            return false;
    }
    return true;
}

} // namespace

bool Dm2Payroll::kontoPrograma()
{
    Dataset& r = Qpl_rab;
    if (!hasRows(r))
        return true;
    // Both values are read from the current row before the loop moves the cursor away; that row is
    // the pattern for the others. If either is empty nothing is changed, so a half-filled pattern
    // cannot wipe the others.
    const QString konto = F(r, "konto")->asString();
    const QString programa = F(r, "programa")->asString();
    if (konto.isEmpty() || programa.isEmpty())
        return true;
    return everyRow(r, [&](Dataset& ds) {
        setText(ds, "konto", konto);
        setText(ds, "programa", programa);
    }, [this] { saveEmployee(); });
}

bool Dm2Payroll::namesToCyrillic()
{
    // Each save passes through beforePost, which converts the search key back to Latin letters, so
    // the search goes on working. A changed name also marks the partner as due, and afterPost
    // carries the new spelling to it.
    return everyRow(Qpl_rab, [](Dataset& ds) {
        setText(ds, "ime", core::en_mb(F(ds, "ime")->asString()));
        setText(ds, "prezime", core::en_mb(F(ds, "prezime")->asString()));
    }, [this] { saveEmployee(); });
}

bool Dm2Payroll::linkPartners()
{
    locateClient();
    if (m_clients.clientFlag(QStringLiteral("rab_fir")) != 1)
        return true;
    Dataset& r = Qpl_rab;
    // postavi_firma() is called directly, whatever m_partnerDue says, so employees whose data did
    // not change are linked as well.
    for (r.first(); !r.eof(); r.next()) {
        postavi_firma();
        if (r.lastOperationAborted())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- search

void Dm2Payroll::barajime(const QString& text, int aktiven)
{
    // Empty text or a single blank starts no search and leaves the earlier result in Qbaraj.
    if (text <= QLatin1String(" "))
        return;
    const QStringList words = core::mb_en2(text).toUpper().split(u' ', Qt::KeepEmptyParts);
    // Fixed statement lines; every word is a parameter.
    QStringList lines{QStringLiteral("select sifra, ime, prezime, mbroj, zbirno, transakciona, edin from pl_rab"),
                      QStringLiteral("where (kn_cli=:kn_cli) and (aktiven>=:aktiven)")};
    // The conditions are joined by "and", so each word must occur somewhere in the joined text, in
    // whatever order: "kos ana" finds ANA#KOS#123 as "ana kos" does. The number in :w%1 is the
    // word's position, which the parameter loop below repeats.
    for (int i = 0; i < words.size(); ++i)
        lines << QStringLiteral("and (concat(zbirno,'#',mbroj,'#',transakciona) like :w%1)").arg(i);
    lines << QStringLiteral("order by zbirno");
    Qbaraj.close();
    Qbaraj.setSql(lines);
    Qbaraj.setParam(QStringLiteral("kn_cli"), m_shell.scope().kn_cli());
    // The condition is >=, so 0 lists inactive employees too, while 1 leaves them out.
    Qbaraj.setParam(QStringLiteral("aktiven"), aktiven);
    for (int i = 0; i < words.size(); ++i)
        Qbaraj.setParam(QStringLiteral("w%1").arg(i), data::containsPattern(words.at(i)));
    Qbaraj.open();
}

Dm2Payroll::CodeBox Dm2Payroll::codeBox(const QString& text)
{
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // Digits are gathered from anywhere in the text, so "12a3" looks for code 123. Eight digits at
    // most keeps the number within an int. Without a match the text goes on to the search by name.
    if (!digits.isEmpty() && digits.size() <= 8 && Qpl_rab.isActive()
        && Qpl_rab.locate(QStringLiteral("sifra"), digits.toInt()))
        return CodeBox::Moved;
    barajime(text, 0);
    // For empty text barajime() has searched nothing and Qbaraj may still hold an earlier result,
    // so it must not be asked here.
    if (text.isEmpty())
        return CodeBox::Blank;
    return Qbaraj.isEmpty() ? CodeBox::NothingFound : CodeBox::Listed;
}

// ---------------------------------------------------------------- partner link

void Dm2Payroll::postavi_firma()
{
    // The partner register writes under the session the employee was
    // entered in.
    ledger::PartnerRegister reg(m_conn, m_shell.activation.current());
    reg.setEditGate(true);
    reg.setEmployeeView(true);
    locateClient();
    Dataset& r = Qpl_rab;
    // csifra is the key of the link, so without it there is nothing to find a partner by. Leaving
    // here is not an error and the employee row stays as it is.
    if (m_clients.clientFlag(QStringLiteral("rab_fir")) != 1 || !hasRows(r) || F(r, "csifra")->asString().isEmpty()
        || !reg.mayEdit())
        return;
    const QString csifra = F(r, "csifra")->asString();
    const QString name = (F(r, "ime")->asString() + u' ' + F(r, "prezime")->asString()).left(120);
    bool ok = false;
    // opstina is text in the employee row but goes to the partner as a number: "12" becomes 12,
    // while empty or non-numeric text becomes a null value, not 0.
    const int opstinaCode = F(r, "opstina")->asString().toInt(&ok);
    const QVariant opstina = ok ? QVariant(opstinaCode) : QVariant();
    const QList<std::pair<QString, QVariant>> kept{
        {QStringLiteral("fir_ime"), name},
        {QStringLiteral("fir_smetka1"), F(r, "transakciona")->asString()},
        {QStringLiteral("fir_edb"), F(r, "mbroj")->asString()},
        {QStringLiteral("opstina"), opstina}};

    // The block may run again after a clash on firmi_number, so it just reads the employee row.
    // The new firma is written to that row after the transaction is over.
    const int firma = data::runTransaction(m_conn, [&](data::Connection& c) {
        // The group's partner series, taken before the look-up: a second
        // workstation linking the same employee waits here and then finds
        // this one's partner. Employee partners number above the ordinary ones.
        data::lockRow(c, reg.numberSeries());
        // Should several partners carry the same key, the lowest number is taken, so repeated
        // calls settle on the same one.
        const QVariant found = c.scalar(data::Sql(
            "select firma from firmi where (kn_fgr=?) and (rcsifra=?) order by firma limit 1", {reg.groupKey(), csifra}));
        if (!found.isValid()) {
            const int n = int(data::claimNumber(c, reg.numberSeries(),
                                                data::Sql("select max(firma) from firmi where (kn_fgr=?)", {reg.groupKey()}),
                                                ledger::kLastOrdinaryNumber + 1));
            ledger::Partner p{{QStringLiteral("firma"), n},
                              {QStringLiteral("rab"), 1},
                              {QStringLiteral("rsifra"), F(r, "sifra")->asInteger()}};
            for (const auto& [column, value] : kept)
                p.insert(column, value);
            reg.save(p);
            return n;
        }
        const ledger::Partner stored = *reg.partner(found.toInt());
        // The change starts with the key alone and gains the columns that differ. A size above 1
        // thus means there is something to store; an unchanged employee causes no write to the
        // partner.
        ledger::Partner change{{QStringLiteral("idfirmi"), stored.value(QStringLiteral("idfirmi"))}};
        for (const auto& [column, value] : kept)
            if (stored.value(column) != value)
                change.insert(column, value);
        if (change.size() > 1)
            reg.save(change);
        return found.toInt();
    }, kPartnerNumbering);

    // The row is posted just when the number differs, which also ends the round trip through
    // afterPost. If the edit is refused, the partner remains and the next call finds it again by
    // csifra.
    if (F(r, "firma")->asInteger() != firma) {
        if (!startEdit(r))
            return;
        setInt(r, "firma", firma);
        r.post();
    }
}

} // namespace kovra::payroll
