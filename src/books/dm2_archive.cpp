/*
 * Keeps the register of archived documents of a client's year and adds new entries to it. QNarh
 * counts the entries per document kind and is the master of Qarh_lista, which shows those of the
 * current kind; Qarh_nov holds a single entry just added. Field handlers fill in partner, employee
 * and date values as the user types, while the handlers before an edit and the write rules decide
 * whether it may go on. The shown year, the period and the text filter are members that reopen()
 * hands to the queries, so a change to them shows only after that call.
 */
#include "books/dm2_archive.h"

#include "data/fields.h"
#include "data/guard.h"
#include "data/transaction.h"
#include "ledger/journal/journallines.h"
#include "ledger/masters/lookups.h"
#include "payroll/dm2_payroll.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

namespace kovra::books {

using data::Dataset;
using data::DatasetState;
using data::FieldType;

namespace {

using data::F;

const QString kNoRight = QStringLiteral("Немате овластвување за промени");
const QString kOtherYear = QStringLiteral("Корегирате од друга година");
const QString kChooseKind = QStringLiteral("Избери соодветна група");

// The register's guards before an edit starts: the archive right on the
// session alone (the write itself passes archiveEntryRule).
bool mayChangeEntries(const data::Session& s)
{
    return data::mayWrite(s, data::Right("f08"), data::WriteScope::Any);
}

// Serves both entry queries, and depends on the partner and employee names that kEntrySelect joins
// in. The mark "f" appears when folderdok holds more than blanks.
void displayFields(data::Query& q)
{
    q.addCalculatedField(QStringLiteral("sl_broj"), FieldType::String, 30);
    q.addCalculatedField(QStringLiteral("fi"), FieldType::String, 1);
    q.addCalculatedField(QStringLiteral("ime_mesto"), FieldType::String, 150);
    q.addCalculatedField(QStringLiteral("rab_ime_prezime"), FieldType::String, 45);
    q.onCalcFields = [](Dataset& ds) {
        F(ds, "sl_broj")->setAsString(archiveReference(F(ds, "kod_doks")->asString(),
                                                       F(ds, "arhivskibroj")->asInteger(), F(ds, "godina")->asInteger()));
        F(ds, "fi")->setAsString(F(ds, "folderdok")->asString().trimmed().isEmpty() ? QString() : QStringLiteral("f"));
        F(ds, "ime_mesto")->setAsString(F(ds, "fir_ime")->asString() + u' ' + F(ds, "fir_mesto")->asString());
        F(ds, "rab_ime_prezime")->setAsString(F(ds, "ime")->asString() + u' ' + F(ds, "prezime")->asString());
    };
}

// The tests for a blank key stand in the join conditions and not in a where clause, so an entry
// without a partner or employee stays in the list and just has no names.
const QStringList kEntrySelect{
    QStringLiteral("select a.*, f.fir_ime, f.fir_mesto, r.ime, r.prezime from arhiva a"),
    QStringLiteral("left outer join firmi f on (f.cfirma=a.cfirma) and (a.cfirma>'')"),
    QStringLiteral("left outer join pl_rab r on (r.csifra=a.csifra) and (a.csifra>'')")};

} // namespace

Dm2Archive::Dm2Archive(data::Connection& conn, shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll)
    : Qvid_doks2(payroll.Qvid_doks2), m_conn(conn), m_shell(shell)
{
    QNarh.setObjectName(QStringLiteral("QNarh"));
    QNarh.setConnection(&conn);
    // The name comes from a subselect with max(), so a kind described by several rows of vid_doks
    // neither repeats nor inflates kolku. Kinds without an entry in the year do not appear.
    QNarh.setSql(QStringList{
        QStringLiteral("select a.kod_doks, count(*) as kolku,"),
        QStringLiteral(" (select max(v.opis_doks) from vid_doks v where (v.knig=a.knig) and (v.kod_doks=a.kod_doks)) "
                       "as opis_doks"),
        QStringLiteral("from arhiva a where (a.knig=:knig) and (a.client=:client) and (a.godina=:god5)"),
        QStringLiteral("group by a.kod_doks order by a.kod_doks")});
    QNarh.setReadOnly(true);
    declareRegister();
    declareNew();
}

void Dm2Archive::declareRegister()
{
    data::Query& q = Qarh_lista;
    q.setObjectName(QStringLiteral("Qarh_lista"));
    q.setConnection(&m_conn);
    // One statement serves the three filter modes: 0 takes all entries of the period, 1 a single
    // archive number, 2 a text found in the description or in the collective name of the partner
    // or employee. The parameters of the modes not chosen are still bound but have no effect.
    QStringList sql = kEntrySelect;
    sql << QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.godina=:god5) and (a.kod_doks=:kod_doks)")
        << QStringLiteral("and (a.data between :od and :do)")
        << QStringLiteral("and ((:mode=0) or ((:mode=1) and (a.arhivskibroj=:broj)) or ((:mode=2) and "
                          "((instr(upper(a.opis),:tekst)>0) or (instr(upper(a.opis),:otkucan)>0) or "
                          "(instr(coalesce(f.zbirno,''),:tekst)>0) or "
                          "(instr(coalesce(r.zbirno,''),:tekst)>0))))")
        << QStringLiteral("order by a.arhivskibroj, a.idarhiva");
    q.setSql(sql);
    // The rows come from a join of three tables, so the table that takes the changes and its key
    // are named explicitly.
    q.setUpdatingTable(QStringLiteral("arhiva"));
    q.setKeyFields(QStringLiteral("idarhiva"));
    // Supplies :kod_doks from the current row of QNarh; reopen() does not set that parameter
    // itself.
    q.setMasterSource(&DQNarh);
    displayFields(q);

    q.beforeInsert = [this](Dataset& ds) {
        // DaliArhiva returns true to refuse, and has already shown the message where there is one,
        // hence the silent abort.
        if (DaliArhiva())
            ds.abortSilently();
    };
    q.beforeEdit = q.beforeInsert;
    q.beforeDelete = q.beforeInsert;
    // godina has to be set before data, because setting data runs dateRule, which reads it. With
    // 2024 shown and today 10 January 2025, data becomes 10 January 2024 while datapriem keeps the
    // real day.
    q.onNewRecord = [this](Dataset& ds) {
        const data::Session s = m_shell.scope();
        const QDate today = m_shell.clock().date();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(god5);
        F(ds, "kod_doks")->setAsString(QNarh.isActive() && !QNarh.isEmpty() ? F(QNarh, "kod_doks")->asString()
                                                                             : QString());
        F(ds, "data")->setAsDate(today);
        F(ds, "datapriem")->setAsDateTime(QDateTime(today, QTime(0, 0)));
        F(ds, "data2")->setAsDate(QDate(2050, 12, 31));
    };
    // A new entry takes its number at the save, under the numbering's lock,
    // in the transaction that writes it.
    q.beforePost = [this](Dataset& ds) {
        // An edited entry keeps the number it has. A new one is numbered within its client, year
        // and kind.
        if (ds.state() == DatasetState::Insert) {
            const data::Session s = m_shell.scope();
            F(ds, "arhivskibroj")
                ->setAsInteger(ledger::nextArchiveNumber(m_conn, s.knig, s.client, F(ds, "godina")->asInteger(),
                                                         F(ds, "kod_doks")->asString()));
        }
    };
    // Entries of the year shown, on the session they were entered in (the
    // hub's). A new entry's transaction passes the rule first, before the
    // numbering's lock.
    q.setWriteRule([this] { return archiveEntryRule(m_shell.activation.current(), god5); });
    // Opens a transaction only for a new entry and only when none is running; inside an outer
    // transaction, or for an edit, the post goes straight through. The numbering in beforePost
    // happens during post(), so number and row belong to the same unit.
    q.postUnit = [this](const std::function<void()>& post) {
        if (Qarh_lista.state() == DatasetState::Insert && !m_conn.inTransaction())
            data::runTransaction(m_conn, [&](data::Connection& c) {
                data::guardWrite(c, archiveEntryRule(m_shell.activation.current(), god5));
                post();
            });
        else
            post();
    };
    q.addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](data::Field& f) {
        partnerRule(*f.dataset(), true);
    };
    q.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [this](data::Field& f) {
        employeeRule(*f.dataset());
    };
    q.addDataField(QStringLiteral("data"), FieldType::Date)->onChange = [this](data::Field& f) {
        dateRule(*f.dataset());
    };
}

// Unlike the register, this query has no master and no numbering at the save: novDokument has the
// entry created with its number first, and the query then finds it by that number.
void Dm2Archive::declareNew()
{
    data::Query& q = Qarh_nov;
    q.setObjectName(QStringLiteral("Qarh_nov"));
    q.setConnection(&m_conn);
    QStringList sql = kEntrySelect;
    sql << QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and "
                          "(a.kod_doks=:kod_doks) and (a.arhivskibroj=:broj)")
        << QStringLiteral("order by a.idarhiva");
    q.setSql(sql);
    q.setUpdatingTable(QStringLiteral("arhiva"));
    q.setKeyFields(QStringLiteral("idarhiva"));
    displayFields(q);
    // The entry being added is of the year it was opened in.
    q.setWriteRule([this] {
        return archiveEntryRule(m_shell.activation.current(), Qarh_nov.paramByName(QStringLiteral("godina")).value().toInt());
    });
    q.beforeInsert = [this](Dataset& ds) {
        // Checks the right alone, without comparing years: the entry belongs to the session's year
        // even while the register shows another.
        if (!mayChangeEntries(m_shell.activation.current())) {
            say(kNoRight);
            ds.abortSilently();
        }
    };
    q.beforeEdit = q.beforeInsert;
    q.addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](data::Field& f) {
        partnerRule(*f.dataset(), true);
    };
    q.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [this](data::Field& f) {
        employeeRule(*f.dataset());
    };
    q.addDataField(QStringLiteral("data"), FieldType::Date)->onChange = [this](data::Field& f) {
        dateRule(*f.dataset());
    };
    // Carries the day of receipt over to data, without the time. That sets off dateRule in turn:
    // receipt on 5 January 2025 for an entry of 2024 ends with data on 5 January 2024.
    q.addDataField(QStringLiteral("datapriem"), FieldType::DateTime)->onChange = [](data::Field& f) {
        const QDate d = f.asDateTime().date();
        if (d.isValid() && F(*f.dataset(), "data")->asDate() != d)
            F(*f.dataset(), "data")->setAsDate(d);
    };
}

void Dm2Archive::say(const QString& text)
{
    if (status)
        status(text);
}

// Returns true when the change must be refused. The first three refusals are silent; a missing
// right and a wrong year put a message in the status.
bool Dm2Archive::DaliArhiva()
{
    const data::Session s = m_shell.activation.current();
    if (!s.liveServer || !m_shell.liveServer())
        return true;
    // Only an explicit 0 closes the year; when the year list gives no value, the check lets the
    // change through.
    const QVariant activ = ledger::yearListValue(&m_shell, QStringLiteral("activ"));
    if (activ.isValid() && activ.toInt() == 0)
        return true;
    if (!mozePromeni)
        return true;
    if (!mayChangeEntries(s)) {
        say(kNoRight);
        return true;
    }
    // The register can be opened on a year other than the session's. With 2023 shown in a session
    // of 2024 the entries can be read but not changed.
    if (god5 != s.godina) {
        say(kOtherYear);
        return true;
    }
    return false;
}

// Turns the typed partner number into the key cfirma, on which the select joins firmi, and
// refreshes the names on screen without rereading the row. An unknown number clears name and
// place, so those of the previous partner do not linger.
void Dm2Archive::partnerRule(Dataset& ds, bool copyName)
{
    const data::Session s = m_shell.scope();
    const int firma = F(ds, "firma")->asInteger();
    const QString cfirma = s.cfirma(firma);
    if (F(ds, "cfirma")->asString() != cfirma)
        F(ds, "cfirma")->setAsString(cfirma);
    if (!copyName)
        return;
    QString name, place;
    {
        data::ResultSet rs = m_conn.query(data::Sql("select fir_ime, fir_mesto from firmi where (cfirma=?)", {cfirma}));
        if (rs.next()) {
            name = rs.text(0);
            place = rs.text(1);
        }
        // The first match is used; further rows are read and dropped. The block then ends the
        // result set before any field is set.
        while (rs.next()) {
        }
    }
    // Looked up with findField, so a dataset without the joined name columns is accepted.
    if (data::Field* fi = ds.findField(QStringLiteral("fir_ime")))
        fi->setAsString(name);
    if (data::Field* fm = ds.findField(QStringLiteral("fir_mesto")))
        fm->setAsString(place);
}

void Dm2Archive::employeeRule(Dataset& ds)
{
    const data::Session s = m_shell.scope();
    const int sifra = F(ds, "sifra")->asInteger();
    // The key is the client's key, "#" and the number, so employee 17 ends in "#17". It must have
    // the same form as csifra in pl_rab, or the join finds no name when the row is next read.
    F(ds, "csifra")->setAsString(s.kn_cli() + u'#' + QString::number(sifra));
    QString ime, prezime;
    {
        data::ResultSet rs = m_conn.query(
            data::Sql("select ime, prezime from pl_rab where (kn_cli=?) and (sifra=?)", {s.kn_cli(), sifra}));
        if (rs.next()) {
            ime = rs.text(0);
            prezime = rs.text(1);
        }
        while (rs.next()) {
        }
    }
    F(ds, "ime")->setAsString(ime);
    F(ds, "prezime")->setAsString(prezime);
}

// Keeps data inside the entry's year. An invalid date or a missing year is left as it is.
void Dm2Archive::dateRule(Dataset& ds)
{
    const QDate d = F(ds, "data")->asDate();
    const int year = F(ds, "godina")->asInteger();
    if (!d.isValid() || year <= 0 || d.year() == year)
        return;
    // The same month and day in the entry's year (29 February becomes the
    // 28th in a common year).
    QDate moved(year, d.month(), d.day());
    // 29 February is the one day that can fail here, since the others exist in any year.
    if (!moved.isValid())
        moved = QDate(year, d.month(), 28);
    // Runs this rule a second time through the change handler; the year now matches, so that call
    // returns at once.
    F(ds, "data")->setAsDate(moved);
}

// Widens the period to the whole year but keeps the number or text filter set earlier.
void Dm2Archive::openYear(int year)
{
    god5 = year;
    m_od = QDate(year, 1, 1);
    m_do = QDate(year, 12, 31);
    reopen();
}

// Both dates count as part of the period. They narrow the shown year and cannot widen it, since
// the statement also tests godina.
void Dm2Archive::setFilter(const QDate& od, const QDate& doDate, const QString& numberBox, const QString& textBox)
{
    m_od = od;
    m_do = doDate;
    m_filter = registerFilter(numberBox, textBox);
    reopen();
}

void Dm2Archive::reopen()
{
    const data::Session s = m_shell.scope();
    QString kind;
    // Remembered before closing, so the user stays on the same kind after the refresh.
    if (QNarh.isActive() && !QNarh.isEmpty())
        kind = F(QNarh, "kod_doks")->asString();
    Qarh_lista.close();
    QNarh.close();
    QNarh.setParam(QStringLiteral("knig"), s.knig);
    QNarh.setParam(QStringLiteral("client"), s.client);
    QNarh.setParam(QStringLiteral("god5"), god5);
    Qarh_lista.setParam(QStringLiteral("knig"), s.knig);
    Qarh_lista.setParam(QStringLiteral("client"), s.client);
    Qarh_lista.setParam(QStringLiteral("god5"), god5);
    Qarh_lista.setParam(QStringLiteral("od"), m_od);
    Qarh_lista.setParam(QStringLiteral("do"), m_do);
    Qarh_lista.setParam(QStringLiteral("mode"), int(m_filter.mode));
    Qarh_lista.setParam(QStringLiteral("broj"), m_filter.number);
    Qarh_lista.setParam(QStringLiteral("tekst"), m_filter.text);
    Qarh_lista.setParam(QStringLiteral("otkucan"), m_filter.typed);
    QNarh.open();
    // The master is positioned before the register opens, so the register is read for the right
    // kind at once. If that kind has no entries any more, the register follows the row on which
    // the list stands.
    if (!kind.isEmpty())
        QNarh.locate(QStringLiteral("kod_doks"), kind);
    Qarh_lista.open();
}

// Adds an entry to the session's year, which need not be the one shown. A wrong kind or a missing
// right returns false before anything is written.
bool Dm2Archive::novDokument(const QString& kind)
{
    if (!isArchiveKind(kind)) {
        ui::dialogs().message(kChooseKind);
        return false;
    }
    const data::Session s = m_shell.activation.current();
    if (!mayChangeEntries(s)) {
        say(kNoRight);
        return false;
    }
    const NewEntry e = addArchiveEntry(m_conn, s, s.godina, kind, m_shell.clock().date());
    openNew(s.godina, kind, e.number);
    // A register showing another year has no new row to display, so it is left alone.
    if (god5 == s.godina)
        reopen();
    return true;
}

void Dm2Archive::openNew(int year, const QString& kind, int number)
{
    const data::Session s = m_shell.scope();
    Qarh_nov.close();
    Qarh_nov.setParam(QStringLiteral("knig"), s.knig);
    Qarh_nov.setParam(QStringLiteral("client"), s.client);
    // Besides selecting the row, this value is what the write rule of Qarh_nov later takes as the
    // entry's year.
    Qarh_nov.setParam(QStringLiteral("godina"), year);
    Qarh_nov.setParam(QStringLiteral("kod_doks"), kind);
    Qarh_nov.setParam(QStringLiteral("broj"), number);
    Qarh_nov.open();
}

} // namespace kovra::books
