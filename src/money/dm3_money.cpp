/*
 * Runs the cash book's datasets: currencies, cost kinds and rates as registers, then the sheets
 * with their entries, then the read-only reports. The rules hang on dataset events that the
 * constructor wires up, so an edit in a window passes through them without the window's help.
 * Sheets are the master of the entries, and saving or deleting an entry goes through a CashBook
 * before the dataset finishes its own step, after which the sheet is read again for its totals.
 * The remembered date, text, unit and kind of the last saved entry fill the next new one.
 * Registers follow the session's knig and year; the book also follows the client and its currency.
 */
#include "money/dm3_money.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "money/rights.h"
#include "shell/dm1shell.h"

namespace kovra::money {

using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::Session;

namespace {

using data::F;

// An unchanged row that has merely entered edit counts as well, so callers that care about real
// changes must also ask modified().
bool typing(const Dataset& ds)
{
    return ds.isActive() && (ds.state() == data::DatasetState::Edit || ds.state() == data::DatasetState::Insert);
}

// The row still being typed in `other`, saved.
void saveOther(Dataset& other)
{
    // A closed dataset has no row to settle, so either side can call this before the other has
    // been opened.
    if (other.isActive())
        other.checkBrowseMode();
}

} // namespace

// The connection is handed to the queries before any of them gets its SQL and events. The two
// casts are needed because a braced list in a range-for must have one element type, and the
// addresses of Qbl_mesec and Qbl_dnevnik do not have the type Query* by themselves.
Dm3Money::Dm3Money(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    // Zero-based: month m is found at m - 1, so March (3) is at index 2.
    monthNames = {QStringLiteral("Јануари"), QStringLiteral("Февруари"), QStringLiteral("Март"),
                  QStringLiteral("Април"),   QStringLiteral("Мај"),      QStringLiteral("Јуни"),
                  QStringLiteral("Јули"),    QStringLiteral("Август"),   QStringLiteral("Септември"),
                  QStringLiteral("Октомври"), QStringLiteral("Ноември"), QStringLiteral("Декември")};
    for (Query* q : {&Qdevizi, &Qbl_vidtros, &Qkursnalista, static_cast<Query*>(&Qbl_mesec),
                     static_cast<Query*>(&Qbl_dnevnik), &Qbl_police, &Qbl_kumpolice1, &Qbl_kum2, &Qbl_povid,
                     &Qbl_vidkum})
        q->setConnection(&conn);
    setUpRegisters();
    setUpBook();
    setUpReports();
}

// Puts the defaults for new entries back to their starting point. The date is used only for
// entries on a sheet without a day; a day sheet supplies its own.
void Dm3Money::resetRemembered()
{
    prendata = m_shell.clock();
    prenopis.clear();
    prenedin.clear();
    prenvid.clear();
}

// The currency comes from the client's row, not from the session. Without a client row it is
// empty, and the book is then queried for an empty currency.
QString Dm3Money::dev() const
{
    const Dataset& c = m_shell.Qcomp;
    return c.isActive() && !c.isEmpty() ? F(c, "dev")->asString() : QString();
}

// For work started on the client as a whole. Events that write a row already on screen use rowBook
// instead, which takes the currency from the row and the session from the activation hub.
CashBook Dm3Money::book()
{
    return CashBook(m_conn, m_shell.session(), dev());
}

CashBook Dm3Money::rowBook(const Dataset& row) const
{
    return CashBook(m_conn, m_shell.activation.current(), F(row, "dev")->asString());
}

// The rate lookup captures this object, so the returned posting must not outlive it.
CashPosting Dm3Money::posting(CashBook& b)
{
    return CashPosting(b, [this](const QString& d, const QDate& day) { return m_shell.vratikurs(d, day); }, monthNames);
}

// ---------------------------------------------------------------- registers

void Dm3Money::setUpRegisters()
{
    Qdevizi.setObjectName(QStringLiteral("Qdevizi"));
    Qdevizi.setUpdatingTable(QStringLiteral("devizi"));
    Qdevizi.setKeyFields(QStringLiteral("iddevizi"));
    Qbl_vidtros.setUpdatingTable(QStringLiteral("bl_vidtros"));
    Qbl_vidtros.setKeyFields(QStringLiteral("idbl_vidtros"));
    Qkursnalista.setUpdatingTable(QStringLiteral("kursnalista"));
    Qkursnalista.setKeyFields(QStringLiteral("idkursna"));
    Qdevizi.setSql(QStringList{QStringLiteral("select * from devizi"), QStringLiteral("where (knig=:knig)"),
                               QStringLiteral("order by dev")});
    Qbl_vidtros.setObjectName(QStringLiteral("Qbl_vidtros"));
    Qbl_vidtros.setSql(QStringList{QStringLiteral("select * from bl_vidtros"), QStringLiteral("where (knig=:knig)"),
                                   QStringLiteral("order by vi, opis_tros")});
    // The label the operator picks a kind by: vi "A" with opis_tros "Fuel" gives "A Fuel". The
    // opis_tros handler of the entries compares against exactly this text, so the two must change
    // together.
    Qbl_vidtros.addCalculatedField(QStringLiteral("opis_tros2"), FieldType::String, 45);
    Qbl_vidtros.onCalcFields = [](Dataset& ds) {
        F(ds, "opis_tros2")->setAsString(F(ds, "vi")->asString() + u' ' + F(ds, "opis_tros")->asString());
    };
    Qkursnalista.setObjectName(QStringLiteral("Qkursnalista"));
    Qkursnalista.setSql(QStringList{QStringLiteral("select * from kursnalista"),
                                    QStringLiteral("where (knig=:knig) and (dev=:dev) and (godina=:godina)"),
                                    QStringLiteral("order by data")});
    Qkursnalista.setMasterSource(&DQdevizi);   // :knig and :dev follow the current currency
    Qkursnalista.addDataField(QStringLiteral("data"), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yy"));

    // Codes as they are stored; the rows are written under the register
    // rule, with the session they were typed in; a session that may not
    // write them starts no change.
    auto guard = [this](Dataset& ds) {
        if (!data::mayWrite(m_shell.activation.current(), registerRight(), data::WriteScope::Any))
            ds.abortSilently();
    };
    for (Query* q : {&Qdevizi, &Qbl_vidtros, &Qkursnalista}) {
        q->beforeInsert = guard;
        q->beforeEdit = guard;
        q->beforeDelete = guard;
        q->onNewRecord = [this](Dataset& ds) { F(ds, "knig")->setAsInteger(m_shell.scope().knig); };
        q->setWriteRule([this] { return registerWriteRule(m_shell.activation.current()); });
    }
    // A rate still being typed is written before its currency's list
    // closes (a session switch): a refused one is dropped and the refusal
    // goes on.
    Qdevizi.beforeClose = [this](Dataset&) {
        try {
            saveOther(Qkursnalista);
        } catch (const data::Refused&) {
            // Cancelled before the refusal goes on; otherwise the refused rate would still be in
            // edit and the next attempt to close would meet it again.
            Qkursnalista.cancel();
            throw;
        }
    };
    Qdevizi.beforePost = [](Dataset& ds) {
        F(ds, "dev")->setAsString(normalisedCode(F(ds, "dev")->asString()));
    };
    Qbl_vidtros.beforePost = [](Dataset& ds) {
        F(ds, "vid_tros")->setAsString(normalisedCode(F(ds, "vid_tros")->asString()));
    };
    // Replaces the handler the loop above assigned, which is why knig is set here once more. With
    // no currency in the list the new rate gets an empty dev.
    Qkursnalista.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "dev")->setAsString(Qdevizi.isEmpty() ? QString() : F(Qdevizi, "dev")->asString());
    };
    m_shell.activation.followDataset(&Qdevizi, [](Query& q, const Session& s) { q.setParam(QStringLiteral("knig"), s.knig); });
    m_shell.activation.followDataset(&Qbl_vidtros,
                                     [](Query& q, const Session& s) { q.setParam(QStringLiteral("knig"), s.knig); });
    // Only the year is set here, because knig and dev arrive from the current currency row through
    // the master source.
    m_shell.activation.followDataset(&Qkursnalista,
                                     [](Query& q, const Session& s) { q.setParam(QStringLiteral("godina"), s.godina); });
}

// Opens the registers for the current session. The rates come last because they take their
// parameters from the currency row, which must be open by then.
void Dm3Money::openRegisters()
{
    const Session s = m_shell.activation.current();
    // Done before the currencies are read, so that the list opened below already includes whatever
    // this step adds. A session without the right skips it and just reads.
    if (data::mayWrite(s, registerRight(), data::WriteScope::Any))
        MoneyRegisters(m_conn, s).ensureDenar();
    for (Query* q : {&Qdevizi, &Qbl_vidtros}) {
        q->close();
        q->setParam(QStringLiteral("knig"), m_shell.scope().knig);
        q->open();
    }
    Qkursnalista.close();
    Qkursnalista.setParam(QStringLiteral("godina"), m_shell.scope().godina);
    Qkursnalista.open();
}

// ---------------------------------------------------------------- the book

void Dm3Money::setUpBook()
{
    Qbl_mesec.setObjectName(QStringLiteral("Qbl_mesec"));
    // Ordering by mes, then den puts a month's sheet with den 0 ahead of its day sheets.
    Qbl_mesec.setSql(QStringList{QStringLiteral("select * from bl_mesec"),
                                 QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina) and (dev=:dev)"),
                                 QStringLiteral("order by mes, den")});
    Qbl_mesec.addCalculatedField(QStringLiteral("mmesec"), FieldType::String, 20);
    Qbl_mesec.onCalcFields = [this](Dataset& ds) {
        // A month outside 1 to 12 gets an empty name instead of an index outside the list.
        const int mes = F(ds, "mes")->asInteger();
        F(ds, "mmesec")->setAsString(mes >= 1 && mes <= 12 ? monthNames.value(mes - 1) : QString());
    };
    // New sheets come from the book (month and day sheets), never typed.
    // The rows of both datasets are written by the book of the session they
    // were typed in (the hub's, which a session switch changes only after
    // the datasets have closed) and of their own currency. A refusal with
    // a message goes on to the window, or to the switch that reports it.
    // The sheet and an entry are never typed at once: starting one saves
    // the other first, so a close or a switch meets at most one row.
    Qbl_mesec.beforeInsert = [](Dataset& ds) { ds.abortSilently(); };
    // The sheet's only typed field with a rule here is the voucher number, so the voucher right is
    // asked for, not the cash right that guards the entries. The open entry is saved first, while
    // its sheet is still in browse state.
    Qbl_mesec.beforeEdit = [this](Dataset& ds) {
        saveOther(Qbl_dnevnik);
        if (!data::mayWrite(m_shell.activation.current(), voucherRight(), data::WriteScope::Year))
            ds.abortSilently();
    };
    // The voucher box: the number through the book, which checks the right.
    Qbl_mesec.beforePost = [this](Dataset& ds) {
        // A post that leaves the voucher number as it was returns before the book is called, so it
        // cannot be refused by the book.
        Field* nalog = F(ds, "nalog");
        if (nalog->asString() == nalog->oldValue().toString())
            return;
        try {
            rowBook(ds).setVoucher(F(ds, "idbl_mesec")->asInteger(), nalog->asString());
        } catch (const data::Refused& e) {
            if (e.silent())
                ds.abortSilently();
            throw;
        }
    };
    // The book removes the sheet first, and any failure there stops the dataset's own delete. A
    // MoneyError is shown through the status hook, when one is set, and then ends silently; a
    // refusal with a message travels on to the caller.
    Qbl_mesec.beforeDelete = [this](Dataset& ds) {
        try {
            rowBook(ds).deleteSheet(F(ds, "idbl_mesec")->asInteger(), m_shell.wholeDocument());
        } catch (const MoneyError& e) {
            if (!e.silent() && status)
                status(e.text());
            ds.abortSilently();
        } catch (const data::Refused& e) {
            if (e.silent())
                ds.abortSilently();
            throw;
        }
    };
    // The entry must be settled while its sheet is still open, since the entries take their sheet
    // from this dataset.
    Qbl_mesec.beforeClose = [this](Dataset&) { saveTypedEntry(); };
    m_shell.activation.followDataset(&Qbl_mesec, [this](Query& q, const Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
        q.setParam(QStringLiteral("client"), s.client);
        q.setParam(QStringLiteral("godina"), s.godina);
        // Read from the client's row, so that row must already be the new client's when a session
        // switch runs this.
        q.setParam(QStringLiteral("dev"), dev());
    });

    Qbl_dnevnik.setObjectName(QStringLiteral("Qbl_dnevnik"));
    // The kind's text comes from a subquery with limit 1, not a join: if a code stood in the
    // register twice, a join would show the entry twice, while this takes the row with the lowest
    // idbl_vidtros. The left joins keep entries that have no partner or account.
    Qbl_dnevnik.setSql(QStringList{
        QStringLiteral("select a.*, b.fir_ime, b.fir_adresa, b.fir_mesto, c.konto_ime,"),
        QStringLiteral(" (select concat(v.vi, ' ', v.opis_tros) from bl_vidtros v where v.knig=a.knig and v.vid_tros=a.vid_tros"
                       " order by v.idbl_vidtros limit 1) as opis_tros"),
        QStringLiteral("from bl_dnevnik a left outer join firmi b on (b.cfirma=a.cfirma)"),
        QStringLiteral("left outer join konta c on (c.ckonto=a.ckonto)"),
        QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and (a.dev=:dev)"
                       " and (a.mes=:mes) and (a.den=:den)"),
        QStringLiteral("order by a.data, a.idbl_dnevnik")});
    // All six parameters come from the current sheet row, so moving to another sheet changes which
    // entries are shown.
    Qbl_dnevnik.setMasterSource(&DQbl_mesec);
    Qbl_dnevnik.addDataField(QStringLiteral("data"), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yy"));

    // The sheet is saved before the test on purpose: a voucher number just typed there then
    // already counts, and the entry is stopped. DaliBlagajna answers true when entries may not be
    // changed.
    auto refuse = [this](Dataset& ds) {
        saveOther(Qbl_mesec);
        if (DaliBlagajna())
            ds.abortSilently();
    };
    Qbl_dnevnik.beforeInsert = refuse;
    Qbl_dnevnik.beforeEdit = refuse;
    Qbl_dnevnik.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "user_id")->setAsString(s.userId);
        // Taken from the sheet and not from dev(), so the entry stays in the currency of the sheet
        // it belongs to.
        F(ds, "dev")->setAsString(F(Qbl_mesec, "dev")->asString());
        const int mes = F(Qbl_mesec, "mes")->asInteger();
        const int den = F(Qbl_mesec, "den")->asInteger();
        F(ds, "mes")->setAsInteger(mes);
        F(ds, "den")->setAsInteger(den);
        // On a sheet of year 2024, mes 3, den 15 the date is 15 March 2024. On a sheet with den 0
        // there is no day to use, so the date of the last saved entry is offered.
        F(ds, "data")->setAsDate(den < 1 ? prendata.date() : QDate(s.godina, mes, den));
        F(ds, "opis")->setAsString(prenopis);
        F(ds, "edin")->setAsString(prenedin);
        F(ds, "vid_tros")->setAsString(prenvid);
    };
    // The field rules as the operator types; the book applies them again
    // when the entry is saved.
    Qbl_dnevnik.addDataField(QStringLiteral("vid_tros"), FieldType::String, 8)->onChange = [this](Field& f) {
        Entry e = currentEntry();
        book().kindChanged(e);
        if (e.konto != F(*f.dataset(), "konto")->asString())
            F(*f.dataset(), "konto")->setAsString(e.konto);
    };
    // Turns a picked label into its code. Only a change made in a control counts, so values set by
    // code do not trigger the search. The first row with the same label wins, and text that
    // matches none leaves the code as it was. Setting vid_tros runs its own handler, which brings
    // in the account.
    Qbl_dnevnik.addDataField(QStringLiteral("opis_tros"), FieldType::String, 48)->onChange = [this](Field& f) {
        if (!f.changedByControl() || !Qbl_vidtros.isActive())
            return;
        const int label = F(Qbl_vidtros, "opis_tros2")->index();
        const int code = F(Qbl_vidtros, "vid_tros")->index();
        for (int row = 0; row < Qbl_vidtros.rowCount(); ++row)
            if (Qbl_vidtros.valueAt(row, label).toString() == f.asString()) {
                F(*f.dataset(), "vid_tros")->setAsString(Qbl_vidtros.valueAt(row, code).toString());
                return;
            }
    };
    // A value that is not yet in normal form is written back, which runs this handler a second
    // time; that second run sets ckonto. This ends only because normalising an already normal
    // value changes nothing, a property mb_en2 has to keep.
    Qbl_dnevnik.addDataField(QStringLiteral("konto"), FieldType::String, 10)->onChange = [this](Field& f) {
        const QString n = core::mb_en2(f.asString());
        if (n != f.asString()) {
            f.setAsString(n);
            return;
        }
        F(*f.dataset(), "ckonto")->setAsString(m_shell.scope().ckonto(n));
    };
    // cfirma is the key the partner joins use, so it has to change whenever firma does.
    Qbl_dnevnik.addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](Field& f) {
        F(*f.dataset(), "cfirma")->setAsString(m_shell.scope().cfirma(f.asInteger()));
    };
    // The book saves a copy of the row, and what it settled is then written back: the id, date,
    // numbers, amounts and account. Without that the row on screen could differ from the one
    // stored. A failure leaves before any of this, so neither the row nor the remembered values
    // change.
    Qbl_dnevnik.beforePost = [this](Dataset& ds) {
        Entry e = currentEntry();
        try {
            rowBook(ds).saveEntry(e, autocalc);
        } catch (const data::Refused& r) {
            if (r.silent())
                ds.abortSilently();
            throw;
        } catch (const MoneyError&) {
            ds.abortSilently();
        }
        F(ds, "idbl_dnevnik")->setAsInteger(e.id);
        F(ds, "data")->setAsDate(e.data);
        F(ds, "tem1")->setAsInteger(e.tem1);
        F(ds, "tem2")->setAsInteger(e.tem2);
        F(ds, "vlez")->setAsCurrency(e.vlez);
        F(ds, "izlez")->setAsCurrency(e.izlez);
        F(ds, "konto")->setAsString(e.konto);
        // These become the defaults of the next entry, and only a saved entry gets this far. A
        // valid date with an empty QTime gives midnight in Qt.
        prendata = QDateTime(e.data, QTime());
        prenopis = e.opis;
        prenedin = e.edin;
        prenvid = e.vid_tros;
    };
    // The book removes the entry before the dataset drops its row; if the book fails, the row
    // stays.
    Qbl_dnevnik.beforeDelete = [this](Dataset& ds) {
        try {
            rowBook(ds).removeEntry(F(ds, "idbl_dnevnik")->asInteger());
        } catch (const data::Refused& r) {
            if (r.silent())
                ds.abortSilently();
            throw;
        } catch (const MoneyError&) {
            ds.abortSilently();
        }
    };
    Qbl_dnevnik.afterPost = [this](Dataset&) { Qbl_dnevnik_Total(); };
    Qbl_dnevnik.afterDelete = [this](Dataset&) { Qbl_dnevnik_Total(); };
}

// Settles an open entry when the sheets are about to close. It goes to the book directly, so the
// dataset's post events do not run: the totals are not read again and the remembered values stay
// as they were. An unchanged row is just cancelled.
void Dm3Money::saveTypedEntry()
{
    Dataset& d = Qbl_dnevnik;
    if (!typing(d))
        return;
    // The book writes the entry as a post would; the dataset, about to
    // close, only drops its edit. A row the book refuses silently (its sheet
    // posted meanwhile) is dropped with it.
    if (d.modified()) {
        Entry e = currentEntry();
        try {
            rowBook(d).saveEntry(e, autocalc);
        } catch (const MoneyError&) {
        } catch (const data::Refused&) {
            // The edit is dropped before the refusal goes on, so a later close does not run into
            // the same row again.
            d.cancel();
            throw;
        }
    }
    d.cancel();
}

// Copies the row as typed, without changing it. The knig, client, year and currency are not part
// of the copy; they come from the book the entry is handed to.
Entry Dm3Money::currentEntry() const
{
    const Dataset& ds = Qbl_dnevnik;
    Entry e;
    e.id = F(ds, "idbl_dnevnik")->asInteger();
    e.mes = F(ds, "mes")->asInteger();
    e.den = F(ds, "den")->asInteger();
    e.data = F(ds, "data")->asDate();
    e.tem1 = F(ds, "tem1")->asInteger();
    e.tem2 = F(ds, "tem2")->asInteger();
    e.opis = F(ds, "opis")->asString();
    e.vlez = F(ds, "vlez")->asCurrency();
    e.izlez = F(ds, "izlez")->asCurrency();
    e.firma = F(ds, "firma")->asInteger();
    e.baraj = F(ds, "baraj")->asString();
    e.vid_tros = F(ds, "vid_tros")->asString();
    e.konto = F(ds, "konto")->asString();
    e.edin = F(ds, "edin")->asString();
    e.user_id = F(ds, "user_id")->asString();
    return e;
}

// Offers at most the first 25 labels in register order. The search in the opis_tros handler goes
// through all rows, so a label beyond these is still recognised there.
QStringList Dm3Money::kindLabels() const
{
    QStringList out;
    if (!Qbl_vidtros.isActive())
        return out;
    const int label = F(Qbl_vidtros, "opis_tros2")->index();
    for (int row = 0; row < Qbl_vidtros.rowCount() && row < 25; ++row)
        out << Qbl_vidtros.valueAt(row, label).toString();
    return out;
}

int Dm3Money::currentMes() const
{
    return Qbl_mesec.isActive() && !Qbl_mesec.isEmpty() ? F(Qbl_mesec, "mes")->asInteger() : 0;
}

// 0 means either no sheet or a sheet with den 0; currentMes tells them apart, since it is 0 only
// without a proper month.
int Dm3Money::currentDen() const
{
    return Qbl_mesec.isActive() && !Qbl_mesec.isEmpty() ? F(Qbl_mesec, "den")->asInteger() : 0;
}

// True means the entries are closed to changes: there is no current sheet, the session lacks the
// cash right for the year, or the sheet already has a voucher number. With the right and an empty
// nalog it is false.
bool Dm3Money::DaliBlagajna()
{
    if (!Qbl_mesec.isActive() || Qbl_mesec.isEmpty())
        return true;
    return !data::mayWrite(m_shell.activation.current(), cashRight(), data::WriteScope::Year)
           || !F(Qbl_mesec, "nalog")->asString().isEmpty();
}

// Closing first also saves an entry still being typed, and a refusal there leaves before any
// parameter changes. If the exact sheet is gone, say mes 3 and den 15, a sheet of month 3 is
// chosen; if the month has none either, the row stays where opening left it.
void Dm3Money::reopenBook(int mes, int den)
{
    const Session s = m_shell.scope();
    Qbl_mesec.close();
    Qbl_mesec.setParam(QStringLiteral("knig"), s.knig);
    Qbl_mesec.setParam(QStringLiteral("client"), s.client);
    Qbl_mesec.setParam(QStringLiteral("godina"), s.godina);
    Qbl_mesec.setParam(QStringLiteral("dev"), dev());
    Qbl_mesec.open();
    if (!Qbl_mesec.locate(QStringLiteral("mes;den"), QVariantList{mes, den}))
        Qbl_mesec.locate(QStringLiteral("mes"), mes);
    // An entries dataset that is already open follows the sheet as its detail, so it is opened
    // only the first time.
    if (!Qbl_dnevnik.isActive())
        Qbl_dnevnik.open();
}

// Opens the book on the current month's sheet. The month sheets are made before the reading, so
// new ones are included; without the cash right the existing ones are simply shown.
void Dm3Money::test_blagajna()
{
    CashBook b = book();
    if (data::mayWrite(b.session(), cashRight(), data::WriteScope::Year))
        b.ensureMonthSheets();
    const int mes = m_shell.clock().date().month();
    reopenBook(mes, 0);
    // The month is taken from the sheet actually reached, which may not be the clock's month if
    // that one has no sheet.
    if (!Qbl_mesec.isEmpty())
        m_shell.takeMonth(F(Qbl_mesec, "mes")->asInteger());
}

// Adds nothing up itself: it reads the sheet's row again after the book has changed it.
void Dm3Money::Qbl_dnevnik_Total()
{
    if (!Qbl_mesec.isActive() || Qbl_mesec.isEmpty())
        return;
    // Refreshing the sheet can move its detail, so the entry's id is kept and found again. It is 0
    // after the last entry was deleted, and then there is nothing to look for.
    const int entry = Qbl_dnevnik.isActive() && !Qbl_dnevnik.isEmpty() ? F(Qbl_dnevnik, "idbl_dnevnik")->asInteger() : 0;
    Qbl_dnevnik.disableControls();
    Qbl_mesec.refresh();
    if (entry)
        Qbl_dnevnik.locate(QStringLiteral("idbl_dnevnik"), entry);
    Qbl_dnevnik.enableControls();
}

// ---------------------------------------------------------------- reports

void Dm3Money::setUpReports()
{
    Qbl_police.setObjectName(QStringLiteral("Qbl_police"));
    // One partner's entries in every currency, sorted by currency first so that each currency
    // forms its own run.
    Qbl_police.setSql(QStringList{
        QStringLiteral("select a.*, c.konto_ime from bl_dnevnik a left outer join konta c on (c.ckonto=a.ckonto)"),
        QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and (a.cfirma=:cfirma)"),
        QStringLiteral("order by a.dev, a.data, a.idbl_dnevnik")});
    Qbl_kumpolice1.setObjectName(QStringLiteral("Qbl_kumpolice1"));
    // The balance is money in less money out: 1000 in and 400 out gives 600. Grouping by dev keeps
    // amounts of different currencies from being added together.
    Qbl_kumpolice1.setSql(QStringList{
        QStringLiteral("select dev, sum(vlez-izlez) as saldo from bl_dnevnik"),
        QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina) and (cfirma=:cfirma)"),
        QStringLiteral("group by dev order by dev")});
    Qbl_kum2.setObjectName(QStringLiteral("Qbl_kum2"));
    // A balance for each partner in each currency; firma>0 leaves out entries without a partner.
    // The kind is not grouped, so min() picks one code to show when a partner has several. zbirno
    // is in the grouping because the rows are sorted by it.
    Qbl_kum2.setSql(QStringList{
        QStringLiteral("select a.dev, a.firma, b.fir_ime, min(a.vid_tros) as vid_tros, sum(a.vlez-a.izlez) as saldo"),
        QStringLiteral("from bl_dnevnik a left outer join firmi b on (b.cfirma=a.cfirma)"),
        QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and (a.firma>0)"),
        QStringLiteral("group by a.dev, a.firma, b.fir_ime, b.zbirno order by a.dev, b.zbirno")});
    Qbl_povid.setObjectName(QStringLiteral("Qbl_povid"));
    // Both end dates are included. Sorting by kind first keeps the entries of one kind together.
    Qbl_povid.setSql(QStringList{
        QStringLiteral("select a.*, b.fir_ime, (select v.opis_tros from bl_vidtros v where v.knig=a.knig"
                       " and v.vid_tros=a.vid_tros order by v.idbl_vidtros limit 1) as opis_tros"),
        QStringLiteral("from bl_dnevnik a left outer join firmi b on (b.cfirma=a.cfirma)"),
        QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and (a.dev=:dev)"
                       " and (a.data>=:d1) and (a.data<=:d2)"),
        QStringLiteral("order by a.vid_tros, a.data, a.idbl_dnevnik")});
    Qbl_vidkum.setObjectName(QStringLiteral("Qbl_vidkum"));
    // Uses the same conditions as Qbl_povid, so with equal parameters its sums cover the same
    // entries. a.knig is not grouped, but the where clause holds it to a single value.
    Qbl_vidkum.setSql(QStringList{
        QStringLiteral("select a.vid_tros, (select v.opis_tros from bl_vidtros v where v.knig=a.knig"
                       " and v.vid_tros=a.vid_tros order by v.idbl_vidtros limit 1) as opis_tros,"
                       " sum(a.vlez) as vlez, sum(a.izlez) as izlez from bl_dnevnik a"),
        QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and (a.dev=:dev)"
                       " and (a.data>=:d1) and (a.data<=:d2)"),
        QStringLiteral("group by a.vid_tros order by a.vid_tros")});
    // These queries are not tied to the session hub, so their parameters have to be set before
    // each opening.
    for (Query* q : {&Qbl_police, &Qbl_kumpolice1, &Qbl_kum2, &Qbl_povid, &Qbl_vidkum})
        q->setReadOnly(true);
}

} // namespace kovra::money
