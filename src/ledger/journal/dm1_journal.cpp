/*
 * Holds the datasets behind journal entry: subgroups lead to voucher headers and headers to lines,
 * with headers and lines cached until they are applied. The set-up methods attach handlers, so
 * that changing a field derives others, posting a line updates the kept sums, and those sums are
 * written into the header. applyLines stores the cached lines and is called before the cursor
 * leaves a voucher. The kept sums, the pending accounts and the row numbering describe what is in
 * that cache, so storing or dropping lines has to bring them along. openJournal binds the lists to
 * the session record and opens them.
 */
#include "ledger/journal/dm1_journal.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/masters/lookups.h"
#include "ledger/journal/vouchernumbers.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

namespace kovra::ledger {

using data::Dataset;
using data::DatasetState;
using data::Field;
using data::FieldType;
using data::Query;

namespace {

using data::amount;
using data::editing;
using data::F;
using data::startEdit;

// Whole units, halves to even: how checks and copies read amounts.
qint64 whole(core::Currency v) { return v.roundToUnits(); }

// An old value can come as a Currency or as another number. The exact type is taken first so that
// it does not pass through a double; null and unset values count as zero.
core::Currency asAmount(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<core::Currency>())
        return v.value<core::Currency>();
    return !v.isValid() || v.isNull() ? core::Currency() : core::Currency::fromDouble(v.toDouble());
}

// A field of the current row of a linked dataset; 0 / empty when the link is
// missing, closed or empty.
QVariant current(const Dataset* ds, const char* field)
{
    // An invalid QVariant converts to 0 and to empty text, so hasRight reads a closed user record
    // as a right not given, and clientOption reads a closed client record as an option switched
    // off.
    if (!ds || !ds->isActive() || ds->isEmpty())
        return {};
    const Field* f = ds->findField(QLatin1String(field));
    return f ? f->value() : QVariant();
}

// This order is also the index order of Amounts and LineSums; lineAmounts, recountLineSums and
// Qgkniga_total rely on it when they match fields to sums.
const char* const kAmounts[4] = {"dolguva", "pobaruva", "doleur", "pobeur"};

// Keeps one re-read of the header list out of the visited-voucher history.
struct HistoryPause {
    // A depth rather than a flag, so that nested pauses end with the outermost one. The destructor
    // lowers it when an exception leaves the scope too.
    explicit HistoryPause(int& depth) : d(depth) { ++d; }
    ~HistoryPause() { --d; }
    int& d;
};

} // namespace

Dm1Journal::Dm1Journal(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Ledger& ledger)
    : Mkngr(clients.Mkngr), Qgkniga3(clients.Qgkniga3), m_conn(conn), m_shell(shell), m_clients(clients), m_ledger(ledger)
{
    for (Query* q : {&Qgkniga3, &Qkolkunalozi, &Qgkniga2, &Qgkniga, &Qgkniga22, &Qmaxgkred,
                     &Qgktest, &Qgktest2, &Qgktest3, &Qfirlook, &Qotv2, &Qnajopis, &Qnajiznos,
                     &Qizvsal, &Qknfirgod, &Qgknaf})
        q->setConnection(&conn);

    // The list of visited vouchers that postavi_fin_levodesno fills. It is indexed by red, so the
    // row order is the order of the visits.
    Mnalozi.setObjectName(QStringLiteral("Mnalozi"));
    Mnalozi.addFieldDef(QStringLiteral("red"), FieldType::Integer);
    Mnalozi.addFieldDef(QStringLiteral("podgrupa_kn"), FieldType::String, 5);
    Mnalozi.addFieldDef(QStringLiteral("nalog"), FieldType::String, 15);
    Mnalozi.addFieldDef(QStringLiteral("idgkniga"), FieldType::Integer);
    Mnalozi.addIndex(QStringLiteral("MnaloziIndex1"), QStringLiteral("red"));
    Mnalozi.createTable();
    Mnalozi.setIndexName(QStringLiteral("MnaloziIndex1"));

    setUpLists();
    setUpSubgroups();
    setUpHeaders();
    setUpLines();
}

Dm1Journal::~Dm1Journal()
{
    // The lines and headers go first: their masters must not reopen them.
    Qgkniga.setMasterSource(nullptr);
    Qgkniga2.setMasterSource(nullptr);
}

// ------------------------------------------------------------ session

QString Dm1Journal::comp(const char* field) const
{
    // A closed session record and an unknown field both give empty text here, and 0 in compInt, so
    // callers cannot tell them from a value that is really empty.
    const Field* f = m_shell.Qcomp.isActive() ? m_shell.Qcomp.findField(QLatin1String(field)) : nullptr;
    return f ? f->asString() : QString();
}

int Dm1Journal::compInt(const char* field) const
{
    const Field* f = m_shell.Qcomp.isActive() ? m_shell.Qcomp.findField(QLatin1String(field)) : nullptr;
    return f ? f->asInteger() : 0;
}

data::Session Dm1Journal::ledgerSession() const
{
    // Combines two sessions towards the stricter: the scope is the shell's and the rights are the
    // activated ones. View-only holds when either says so, and the live server counts only when
    // both agree.
    data::Session s = m_shell.scope();
    const data::Session& activated = m_shell.activation.current();
    s.rights = activated.rights;
    s.viewOnly = s.viewOnly || activated.viewOnly;
    s.liveServer = s.liveServer && activated.liveServer;
    return s;
}

// Unlike ledgerSession(), this is the activated session alone, which the write rules and the
// locking before a write use.
data::Session Dm1Journal::writeSession() const { return m_shell.activation.current(); }

// Read from the query's parameter and not from the current header: it names the voucher the cached
// lines were read for.
QString Dm1Journal::linesVoucher() { return Qgkniga.paramByName(QStringLiteral("kcgpn")).asString(); }

JournalLines Dm1Journal::lineRules() const
{
    // Built anew on each call, so a change of session or of the client's f_otvoreni option takes
    // effect at once.
    JournalLines rules(m_conn, ledgerSession());
    rules.setKeepsOpenItems(clientOption("f_otvoreni") == 1);
    return rules;
}

bool Dm1Journal::liveServer() const { return m_shell.liveServer(); }

bool Dm1Journal::yearLocked() const
{
    return current(&m_clients.Qaktivni, "zk").toInt() != 0 || m_shell.samodagleda;
}

// Only the value 1 grants the right; null or another number does not.
bool Dm1Journal::hasRight(const char* column) const { return current(&m_shell.Qusers, column).toInt() == 1; }

int Dm1Journal::clientOption(const char* column) const { return current(&m_clients.Qclients, column).toInt(); }

QString Dm1Journal::clientText(const char* column) const { return current(&m_clients.Qclients, column).toString(); }

bool Dm1Journal::wholeDocument() const { return m_shell.wholeDocument(); }

void Dm1Journal::status(const QString& text)
{
    lastStatus = text;
    if (view)
        view->statusText(text);
}

void Dm1Journal::applyCommit(Query& q)
{
    if (!q.isActive())
        return;
    // The order matters: when applyUpdates throws, commitUpdates is not reached, and the changes
    // can still be cancelled or sent again by the caller.
    q.applyUpdates();
    q.commitUpdates();
}

// ------------------------------------------------------------ dates

QDate Dm1Journal::encodedate2(int year, int month, int day) const
{
    // A negative year stands for the session's year.
    if (year < 0)
        year = godina();
    // The month is brought into range first because the last day depends on it: 2023, 2, 31 gives
    // 28 February 2023, and 2023, 14, 0 gives 1 December 2023.
    month = std::clamp(month, 1, 12);
    const int last = QDate(year, month, 1).daysInMonth();
    day = std::clamp(day, 1, last);
    return QDate(year, month, day);
}

// ------------------------------------------------------------ lists

void Dm1Journal::setUpLists()
{
    auto readOnly = [](Query& q, const char* name, const QStringList& sql) {
        q.setObjectName(QLatin1String(name));
        q.setSql(sql);
        q.setReadOnly(true);
    };
    // Vouchers per subgroup in the client-year. The calculated lookup kolku of Qgkniga3 reads
    // these counts, and a count above 0 prevents the deletion of the subgroup.
    readOnly(Qkolkunalozi, "Qkolkunalozi",
             {QStringLiteral("select podgrupa_kn,count(nalog) as kolku from gkniga2"), QStringLiteral("where kcg=:kcg"),
              QStringLiteral("group by podgrupa_kn")});
    Qkolkunalozi.setMasterSource(&m_shell.DQcomp);
    readOnly(Qmaxgkred, "Qmaxgkred",
             {QStringLiteral("select max(red) as maxred from gkniga a"), QStringLiteral("where (a.kcgpn=:kcgpn)")});

    // Vouchers whose debit and credit do not balance. The rounding keeps a remainder below the
    // fourth decimal out of the list.
    readOnly(Qgktest, "Qgktest",
             {QStringLiteral("select a.nalog,sum(a.dolguva) as dolguva,sum(a.pobaruva) as pobaruva,"
                             "sum(a.dolguva-a.pobaruva) as saldo from gkniga a"),
              QStringLiteral("where (a.kcg=:kcg)"), QStringLiteral("group by a.nalog"),
              QStringLiteral("having round(sum(a.dolguva-a.pobaruva),4)<>0"), QStringLiteral("order by a.nalog")});
    // Compared at the amounts' four decimals, so that the order in which the
    // server adds the lines cannot make a repaired header differ.
    readOnly(Qgktest2, "Qgktest2",
             {QStringLiteral("select a.nalog,a.dolguva as ndolguva, a.pobaruva as npobaruva,sum(b.dolguva) as dolguva,"
                             "sum(b.pobaruva) as pobaruva from gkniga2 a"),
              QStringLiteral("join gkniga b on (b.kcgpn=a.kcgpn)"), QStringLiteral("where (a.kcg=:kcg) and (a.nalog>'')"),
              QStringLiteral("group by a.nalog,a.dolguva,a.pobaruva"),
              QStringLiteral("having (round(ndolguva,4)<>round(sum(b.dolguva),4)) or (round(npobaruva,4)<>round(sum(b.pobaruva),4))"),
              QStringLiteral("order by nalog")});
    Qgktest2.addCalculatedField(QStringLiteral("drazlika"), FieldType::Currency);
    Qgktest2.addCalculatedField(QStringLiteral("prazlika"), FieldType::Currency);
    Qgktest2.onCalcFields = [](Dataset& ds) {
        // Positive when the lines hold more than the header: lines of 1200 against a header of
        // 1000 give 200.
        F(ds, "drazlika")->setAsCurrency(amount(ds, "dolguva") - amount(ds, "ndolguva"));
        F(ds, "prazlika")->setAsCurrency(amount(ds, "pobaruva") - amount(ds, "npobaruva"));
    };
    readOnly(Qgktest3, "Qgktest3",
             {QStringLiteral("select sum(dolguva) as dolguva,sum(pobaruva) as pobaruva from gkniga "),
              QStringLiteral("where (kcgpn=:kcgpn)")});
    readOnly(Qfirlook, "Qfirlook",
             {QStringLiteral("select firma,fir_ime from firmi"), QStringLiteral("where (kn_fgr=:kn_fgr)"),
              QStringLiteral("order by firma")});
    Qfirlook.setMasterSource(&m_shell.DQcomp);
    // Looks for another line with the same link on the same account and partner: with a debit on
    // accounts beginning with 1, with a credit on those beginning with 2. The line being entered
    // is left out by its id, and the link '*' never matches.
    readOnly(Qotv2, "Qotv2",
             {QStringLiteral("select nalog,data,opis,dolguva,pobaruva,idgkniga,podgrupa_kn from gkniga "),
              QStringLiteral("where (kcg=:kcg) and (konto=:konto) and (firma=:firma) and (vvrska=:vvrska) and "
                             "(vvrska<>'*') and (idgkniga<>:idgkniga) and "),
              QStringLiteral("      (((substring(konto,1,1)='1') and (dolguva<>0)) or ((substring(konto,1,1)='2') "
                             "and (pobaruva<>0)))"),
              QStringLiteral("order by data")});
    readOnly(Qnajopis, "Qnajopis",
             {QStringLiteral("select a.nalog,a.podgrupa_kn,a.idgkniga,a.data,a.konto,a.firma,a.opis,a.dolguva,"
                             "a.pobaruva from gkniga a"),
              QStringLiteral("where (a.kcg=:kcg) and (a.opis like :sto)"), QStringLiteral("order by a.nalog,a.red"),
              QStringLiteral("limit 100")});
    // Each side is tested for not being zero as well as for the range. Otherwise a search from 0
    // to 100 would match nearly every line through its empty side.
    readOnly(Qnajiznos, "Qnajiznos",
             {QStringLiteral("select a.nalog,a.podgrupa_kn,a.idgkniga,a.data,a.konto,a.firma,a.opis,a.dolguva,"
                             "a.pobaruva from gkniga a"),
              QStringLiteral("where (a.kcg=:kcg) and (((a.dolguva<>0) and (a.dolguva between :od and :do)) or "
                             "((a.pobaruva<>0) and (a.pobaruva between :od and :do)))"),
              QStringLiteral("order by a.dolguva+a.pobaruva"), QStringLiteral("limit 100")});
    readOnly(Qizvsal, "Qizvsal",
             {QStringLiteral("select sum(dolguva-pobaruva) as saldo  from gkniga"),
              QStringLiteral("where (kcg=:kcg) and (konto=:konto)")});
    // Selected by knig and client without the year, so autofillAccounts also finds invoices from
    // before the turn of the year.
    readOnly(Qknfirgod, "Qknfirgod",
             {QStringLiteral("select data,pobaruva,kcgpn,opis,idgkniga from gkniga"),
              QStringLiteral("where (knig=:knig) and (cfirma=:cfirma) and (konto=:konto) and (client=:client)"),
              QStringLiteral("order by data,idgkniga")});
    // The description narrows the voucher to the lines of one invoice, since one voucher can hold
    // several.
    readOnly(Qgknaf, "Qgknaf",
             {QStringLiteral("select data,konto,dolguva,pobaruva from gkniga a"),
              QStringLiteral("where (a.kcgpn=:kcgpn) and (opis=:opis)"), QStringLiteral("order by idgkniga")});
}

// ------------------------------------------------------------ subgroups

void Dm1Journal::setUpSubgroups()
{
    Qgkniga3.addLookupField(QStringLiteral("kolku"), FieldType::Integer, 0, QStringLiteral("podgrupa_kn"),
                            &Qkolkunalozi, QStringLiteral("podgrupa_kn"), QStringLiteral("kolku"));
    // Shared by insert, edit and delete of subgroups: each needs the live server and the right
    // f01.
    auto guard = [this](Dataset& ds) {
        if (!liveServer() || !hasRight("f01"))
            ds.abortSilently();
    };
    Qgkniga3.beforeInsert = guard;
    Qgkniga3.beforeEdit = guard;
    // The tenant's subgroups outlive the years.
    Qgkniga3.setWriteRule(
        [this] { return data::WriteRule(writeSession(), data::Right("f01"), data::WriteScope::Any); });
    // The count covers the current client-year alone, while subgroups are shared by the years.
    // That is why a subgroup with no vouchers here still needs the whole-document permission, and
    // the message warns about vouchers elsewhere becoming unreachable.
    Qgkniga3.beforeDelete = [this, guard](Dataset& ds) {
        guard(ds);
        if (F(ds, "kolku")->asInteger() > 0) {
            ui::dialogs().message(QStringLiteral("Во оваа група имате налози ! Не смеете да бришете"));
            ds.abortSilently();
        }
        if (!wholeDocument()) {
            ui::dialogs().message(QStringLiteral(
                "Внимавајте, бришењето на подгрупа може да предизвика недостапност на налози во друг клиент или "
                "година. Потребна е дозвола за бришење на цел документ"));
            ds.abortSilently();
        }
    };
    // Lines are stored before headers. When the lines are refused, applyLines cancels the cached
    // header totals as well and throws, so totals of lines that were never stored do not reach the
    // server.
    Qgkniga3.beforeScroll = [this](Dataset&) {
        if (Qgkniga.isActive() && !Qgkniga.isEmpty())
            applyLines();
        if (Qgkniga2.isActive() && !Qgkniga2.isEmpty())
            applyCommit(Qgkniga2);
    };
    Qgkniga3.addDataField(QStringLiteral("podgrupa_kn"), FieldType::String, 5)->onChange = [this](Field& f) {
        const QString key = core::mb_en2(f.asString());
        // The return relies on the assignment running this handler again with the converted key.
        if (key != f.asString()) {
            f.setAsString(key);
            return;
        }
        // The key has to begin with the group's digit. In group 4, an empty entry becomes "4",
        // "10" becomes "410" and "41" stays as it is.
        const QString group = QString::number(compInt("grupa_kn"));
        if (key.isEmpty())
            f.setAsString(group);
        else if (key.left(1) != group)
            f.setAsString(group + key);
    };
}

// ------------------------------------------------------------ headers

bool Dm1Journal::headerChangeAllowed(bool forDelete)
{
    // A missing live server and a missing f01 right are refused without a status text; a locked
    // year and a missing whole-document permission are explained to the operator.
    if (!liveServer())
        return false;
    if (yearLocked()) {
        status(QStringLiteral("Годината е заклучена !"));
        return false;
    }
    if (forDelete && !wholeDocument()) {
        status(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
        return false;
    }
    return hasRight("f01");
}

void Dm1Journal::guardHeaderChange(Dataset& ds, bool forDelete)
{
    if (!headerChangeAllowed(forDelete))
        ds.abortSilently();
}

void Dm1Journal::refuse(Dataset& ds, const JournalRefused& e)
{
    // The text goes to the status bar and into a dialog before the pending operation is aborted.
    status(e.text());
    ui::dialogs().message(e.text());
    ds.abortSilently();
}

void Dm1Journal::setUpHeaders()
{
    Qgkniga2.setObjectName(QStringLiteral("Qgkniga2"));
    Qgkniga2.setSql(QStringList{QStringLiteral("select * from gkniga2"),
                                QStringLiteral("where (kcgp=:kcgp) and (nalog>'')"), QStringLiteral("order by nalog")});
    Qgkniga2.setUpdatingTable(QStringLiteral("gkniga2"));
    Qgkniga2.setKeyFields(QStringLiteral("idgkniga2"));
    Qgkniga2.setCachedUpdates(true);
    // Header edits need the finance right in the year. Totals that take in
    // lines still pending wait with them: refused while the lines' voucher
    // is locked. (A header of stored lines may be written, its lock too:
    // unlocking always works.)
    Qgkniga2.setWriteRule([this] {
        return JournalLines::writeRule(writeSession(),
                                       Qgkniga.isActive() && Qgkniga.updatesPending() ? linesVoucher() : QString());
    });
    // A move of the session record and a close both store what is cached, lines first and then
    // headers, through the same method.
    Qgkniga2.applyBeforeMasterMove = [this](Query&) { applyBeforeClose(true); };
    Qgkniga2.beforeClose = [this](Dataset&) { applyBeforeClose(true); };
    // A deleted voucher's header row is removed by the delete statements of
    // its transaction; the list's own delete then finds nothing.
    Qgkniga2.setStrictUpdate(false);
    Qgkniga2.setMasterSource(&m_shell.DQcomp);
    Qgkniga2.addCalculatedField(QStringLiteral("sal1"), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0.00"));
    Qgkniga2.addCalculatedField(QStringLiteral("sal2"), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0.00"));
    // Declared before the first open: the ledger window, made at start-up,
    // shows them with two decimals.
    for (const char* n : {"dolguva", "pobaruva", "doleur", "pobeur"})
        Qgkniga2.addDataField(QLatin1String(n), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0.00"));
    Qgkniga2.onCalcFields = [](Dataset& ds) {
        F(ds, "sal1")->setAsCurrency(amount(ds, "dolguva") - amount(ds, "pobaruva"));
        F(ds, "sal2")->setAsCurrency(amount(ds, "doleur") - amount(ds, "pobeur"));
    };

    // Both header datasets get the same defaults and the same date rule, so a header added through
    // either one carries the full set of session keys and zero amounts.
    for (Query* q : {&Qgkniga2, &Qgkniga22}) {
        q->onNewRecord = [this](Dataset& ds) {
            F(ds, "knig")->setAsInteger(compInt("knig"));
            F(ds, "client")->setAsInteger(compInt("client"));
            F(ds, "godina")->setAsInteger(compInt("godina"));
            F(ds, "podgrupa_kn")->setAsString(comp("podgrupa_kn"));
            F(ds, "kcgp")->setAsString(comp("kcgp"));
            F(ds, "kn_kgr")->setAsString(comp("kn_kgr"));
            F(ds, "kn_fgr")->setAsString(comp("kn_fgr"));
            F(ds, "kcg")->setAsString(comp("kcg"));
            F(ds, "user_id")->setAsString(comp("user_id"));
            F(ds, "data_kn")->setAsDate(clock().date());
            F(ds, "f_devizi")->setAsInteger(0);
            for (const char* n : kAmounts)
                F(ds, n)->setAsCurrency({});
            F(ds, "zk")->setAsInteger(0);
        };
        q->addDataField(QStringLiteral("data_kn"), FieldType::Date)->onChange = [this](Field& f) {
            const QDate d = f.asDate();
            // The year test also ends the repetition: once the date lies in the session's year,
            // the handler has nothing left to change.
            if (d.isValid() && d.year() != godina())
                f.setAsDate(dateInYear(d, godina()));
        };
    }
    Qgkniga2.addDataField(QStringLiteral("nalog"), FieldType::String, 12)->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        // Builds the key that ties lines to their header: with kcgp K, the number 41-0007 gives
        // K#41-0007. kcgp has to be filled before nalog, which the new-record defaults take care
        // of.
        F(ds, "kcgpn")->setAsString(F(ds, "kcgp")->asString() + u'#' + f.asString());
    };
    Qgkniga2.addDataField(QStringLiteral("f_devizi"), FieldType::Integer)->onChange = [this](Field&) {
        if (view)
            view->devizi_vidlivost();
    };

    Qgkniga2.beforeInsert = [this](Dataset& ds) {
        guardHeaderChange(ds, false);
        // Without a current subgroup there is nothing to number the voucher under, so the insert
        // is refused.
        if (!Qgkniga3.isActive() || Qgkniga3.isEmpty() || F(Qgkniga3, "podgrupa_kn")->asString().isEmpty())
            ds.abortSilently();
    };
    Qgkniga22.beforeInsert = [this](Dataset& ds) { guardHeaderChange(ds, false); };
    Qgkniga2.beforeEdit = [this](Dataset& ds) { guardHeaderChange(ds, false); };
    // The stored voucher is removed here, before its row leaves the list. A refusal therefore
    // keeps the row visible. The log entry is written only when removeVoucher reports that it
    // removed something, and a voucher with zk 1 is not deleted.
    Qgkniga2.beforeDelete = [this](Dataset& ds) {
        guardHeaderChange(ds, true);
        if (F(ds, "zk")->asInteger() == 1)
            ds.abortSilently();
        const QString kcgpn = F(ds, "kcgpn")->asString();
        if (!kcgpn.isEmpty()) {
            try {
                data::runTransaction(m_conn, [&](data::Connection&) {
                    if (lineRules().removeVoucher(kcgpn))
                        m_shell.log.Log_insert(QStringLiteral("Brisenje na knigovodstven nalog"),
                                               F(ds, "nalog")->asString());
                });
            } catch (const JournalRefused& e) {
                refuse(ds, e);
            }
        }
        // Lines still in the cache belonged to the voucher: they went with it.
        // Dropped only now, so a delete that failed loses none of them.
        if (Qgkniga.isActive())
            Qgkniga.cancelUpdates();
    };
    Qgkniga2.afterDelete = [this](Dataset&) {
        // The refresh moves the cursor, which would otherwise be recorded as visits to vouchers.
        HistoryPause pause(m_historyPause);
        Qgkniga2.refresh();
        if (clientOption("f_podgr") == 1) {
            // Counts are read again before the subgroups, because the lookup field kolku takes its
            // value from them.
            if (Qkolkunalozi.isActive())
                Qkolkunalozi.refresh();
            if (Qgkniga3.isActive())
                Qgkniga3.refresh();
        }
    };
    Qgkniga2.afterPost = [this](Dataset&) {
        ++mpo[PostHeaders];
        // The 26th post sends the cache, or every post when fl12 is 1. Qgkniga_total posts the
        // header too, so entering lines also moves this counter on.
        if (mpo[PostHeaders] > 25 || clientOption("fl12") == 1) {
            mpo[PostHeaders] = 0;
            applyCommit(Qgkniga2);
            applyLines();
        }
    };
    Qgkniga2.afterOpen = [this](Dataset& ds) {
        // The lines close with their header list; they follow it again.
        if (!Qgkniga.isActive()) {
            Qgkniga.setParam(QStringLiteral("kcgpn"), ds.isEmpty() ? QString() : F(ds, "kcgpn")->asString());
            Qgkniga.open();
        }
        if (view)
            view->headerShown();
    };
    // Runs while the old voucher is still current: its lines are stored, and the history entry
    // gets the line the cursor stood on.
    Qgkniga2.beforeScroll = [this](Dataset&) {
        if (Qgkniga.isActive())
            applyLines();
        postavi_fin_levodesno();
    };
    Qgkniga2.afterScroll = [this](Dataset&) {
        if (view)
            view->headerShown();
        postavi_fin_levodesno();
        // Replaces the number left from the previous voucher; otherwise new lines here would
        // continue that voucher's numbering.
        maxred = storedMaxRed();
    };
}

bool Dm1Journal::DaliGkniga()
{
    if (!m_shell.Qgod.isActive())
        m_shell.Qgod.open();
    // The answer is turned round: true means that line changes are barred. That holds for a year
    // that is unknown or not active, for a missing, locked or unnumbered header, and for a user
    // without f01.
    const QVariant activ = m_shell.Qgod.lookup(QStringLiteral("godina"), godina(), QStringLiteral("activ"));
    if (activ.isNull() || activ.toInt() == 0)
        return true;
    if (!Qgkniga2.isActive() || Qgkniga2.isEmpty())
        return true;
    if (F(Qgkniga2, "zk")->asInteger() == 1)
        return true;
    if (F(Qgkniga2, "nalog")->asString().isEmpty())
        return true;
    return !hasRight("f01");
}

void Dm1Journal::LineSums::add(const Amounts& amounts, int sign)
{
    // Only whether sign is negative counts, not its size; a removed line is added with its amounts
    // turned.
    for (size_t i = 0; i < 4; ++i)
        sums[i] += sign < 0 ? -amounts[i] : amounts[i];
}

Dm1Journal::Amounts Dm1Journal::lineAmounts(bool stored) const
{
    Amounts a{};
    for (int i = 0; i < 4; ++i) {
        // With stored set, the values from before the edit are read, otherwise those in the
        // buffer. afterLinePost needs both to replace a changed line in the sums.
        const Field* f = F(Qgkniga, kAmounts[i]);
        a[size_t(i)] = stored ? asAmount(f->oldValue()) : f->asCurrency();
    }
    return a;
}

bool Dm1Journal::lineSumsCurrent() const
{
    // Version 0 marks sums that are not kept. Any other version has to equal the dataset's, so a
    // change that did not go through the handlers forces a recount. Under a filter some rows are
    // out of view, and the sums are not used.
    return m_sumsVersion != 0 && m_sumsVersion == Qgkniga.dataVersion() && !Qgkniga.filtered();
}

void Dm1Journal::recountLineSums()
{
    m_sums = {};
    int cols[4];
    for (int i = 0; i < 4; ++i)
        cols[i] = F(Qgkniga, kAmounts[i])->index();
    // Read the rows in place: the cursor and the controls stay as they are.
    const int n = Qgkniga.rowCount();
    for (int r = 0; r < n; ++r) {
        Amounts a;
        for (int i = 0; i < 4; ++i)
            a[size_t(i)] = Qgkniga.currencyAt(r, cols[i]);
        m_sums.add(a, 1);
    }
    // A line in edit is counted with its buffer: those sums are not kept.
    m_sumsVersion = editing(Qgkniga) || Qgkniga.filtered() ? 0 : Qgkniga.dataVersion();
}

void Dm1Journal::Qgkniga_total()
{
    if (!Qgkniga2.isActive() || Qgkniga2.isEmpty() || !Qgkniga.isActive())
        return;
    // The kept sums spare a pass over all lines after each post. They are recounted when they are
    // out of date, or when a line is in edit and its buffer has to count.
    if (!lineSumsCurrent() || editing(Qgkniga))
        recountLineSums();
    // The header's own guard may refuse the edit; the totals then stay as they were. A successful
    // post goes into the cache and not yet to the server.
    if (!startEdit(Qgkniga2))
        return;
    for (int i = 0; i < 4; ++i)
        F(Qgkniga2, kAmounts[i])->setAsCurrency(m_sums.sums[size_t(i)]);
    Qgkniga2.post();
}

void Dm1Journal::postavi_fin_levodesno()
{
    // Skipped during a paused re-read, for a voucher without lines, and when moze_scroll_nalog was
    // cleared before the move.
    if (m_historyPause == 0 && moze_scroll_nalog && Qgkniga2.isActive() && !Qgkniga2.isEmpty()
        && !F(Qgkniga2, "nalog")->asString().isEmpty() && Qgkniga.isActive() && Qgkniga.recordCount() >= 1) {
        const QString nalog = F(Qgkniga2, "nalog")->asString();
        const bool added = Mnalozi.isEmpty() || F(Mnalozi, "nalog")->asString() != nalog;
        if (added) {
            // Like a browser: what lay ahead of the cursor is dropped.
            const int keep = Mnalozi.recNo();
            // With A, B and C visited and the cursor back on A, opening D removes C and B, and the
            // list becomes A, D.
            while (Mnalozi.recordCount() > keep) {
                Mnalozi.last();
                Mnalozi.remove();
            }
            const int red = Mnalozi.recordCount();
            Mnalozi.append();
            F(Mnalozi, "red")->setAsInteger(red);
            F(Mnalozi, "podgrupa_kn")->setAsString(F(Qgkniga2, "podgrupa_kn")->asString());
            F(Mnalozi, "nalog")->setAsString(nalog);
        }
        // A voucher that is already the current entry gets no second one; only the remembered line
        // is brought up to date.
        if (added || startEdit(Mnalozi)) {
            if (Qgkniga.currentRow() >= 0)
                F(Mnalozi, "idgkniga")->setAsInteger(F(Qgkniga, "idgkniga")->asInteger());
            Mnalozi.post();
        }
    }
    if (view)
        view->postavi_bckfor();
    // Clearing the flag suppresses a single recording: it is set again at the end of each call.
    moze_scroll_nalog = true;
}

void Dm1Journal::openJournal()
{
    // Refilled from scratch with the groups 0 to 9 and then placed on the session's group.
    Mkngr.emptyTable();
    for (int g = 0; g <= 9; ++g) {
        Mkngr.append();
        F(Mkngr, "knig")->setAsInteger(compInt("knig"));
        F(Mkngr, "grupa")->setAsInteger(g);
        Mkngr.post();
    }
    Mkngr.first();
    Mkngr.locate(QStringLiteral("grupa"), compInt("grupa_kn"));
    // The session record may have opened before these were linked to it.
    Qkolkunalozi.close();
    Qkolkunalozi.setParam(QStringLiteral("kcg"), comp("kcg"));
    Qfirlook.close();
    Qfirlook.setParam(QStringLiteral("kn_fgr"), comp("kn_fgr"));
    Qgkniga3.close();
    Qgkniga3.setParam(QStringLiteral("knig"), compInt("knig"));
    Qgkniga3.setParam(QStringLiteral("grupa_kn"), compInt("grupa_kn"));
    Qgkniga2.close();
    Qgkniga2.setParam(QStringLiteral("kcgp"), comp("kcgp"));
    // Opened from the lookups down to the lines. Opening Qgkniga2 already opens Qgkniga in its
    // afterOpen handler, hence the test before each open.
    for (Query* q : {&Qkolkunalozi, &Qfirlook, &Qgkniga3, &Qgkniga2, &Qgkniga})
        if (!q->isActive())
            q->open();
    Qgkniga3.locate(QStringLiteral("podgrupa_kn"), comp("podgrupa_kn"));
}

bool Dm1Journal::locateVoucher(const QString& nalog)
{
    {
        // The pause covers the refresh alone. The locate after it is a real move and is recorded
        // in the history.
        HistoryPause pause(m_historyPause);
        Qgkniga2.refresh();
    }
    return Qgkniga2.locate(QStringLiteral("nalog"), nalog);
}

int Dm1Journal::nextVoucherNumber(bool* lastEmpty)
{
    *lastEmpty = false;
    // With 0007 as the last number, the result is 7 when that voucher has no lines or a single
    // line without an account, so that it is used again, and 8 otherwise. With no voucher at all
    // it is 1. As a side effect, the header list moves to the last voucher.
    const QString text = lastVoucherNumber(m_conn, comp("kcgp"));
    if (text.isEmpty())
        return 1;
    const int m = text.toInt();
    if (locateVoucher(comp("podgrupa_kn") + u'-' + text)) {
        const bool empty = Qgkniga.recordCount() == 0
            || (Qgkniga.recordCount() == 1 && F(Qgkniga, "konto")->asString().isEmpty());
        if (empty) {
            *lastEmpty = true;
            return m;
        }
    }
    return m + 1;
}

int Dm1Journal::maxVoucherNumber()
{
    // Empty text converts to 0, which here means that there is no voucher yet.
    return lastVoucherNumber(m_conn, comp("kcgp")).toInt();
}

QString Dm1Journal::openOrCreateVoucher(const QString& typed, bool proposed)
{
    if (!headerChangeAllowed(false) || !Qgkniga3.isActive() || Qgkniga3.isEmpty()
        || F(Qgkniga3, "podgrupa_kn")->asString().isEmpty())
        return {};
    // Header edits still in the cache reach the server first: the list is
    // read again below.
    applyCommit(Qgkniga2);
    const QString podgrupa = comp("podgrupa_kn");
    QString nnalog;
    try {
        // The number comes back without its subgroup; the list is searched for both joined, such
        // as 41-0007. An empty result tells the caller that nothing was opened, with the reason of
        // a refusal in the status bar.
        nnalog = lineRules().openOrCreateVoucher(typed, proposed, clock().date());
    } catch (const JournalRefused& e) {
        status(e.text());
        return {};
    }
    locateVoucher(podgrupa + u'-' + nnalog);
    if (clientOption("f_podgr") == 1) {
        if (Qkolkunalozi.isActive())
            Qkolkunalozi.refresh();
        if (Qgkniga3.isActive())
            Qgkniga3.refresh();
    }
    return nnalog;
}

bool Dm1Journal::deleteVoucher()
{
    if (!Qgkniga2.isActive() || Qgkniga2.isEmpty())
        return false;
    // The beforeDelete handler does the work and may refuse, so success is read from the dataset
    // afterwards.
    Qgkniga2.remove();
    return !Qgkniga2.lastOperationAborted();
}

int Dm1Journal::repairHeaderTotals(const std::function<void(const QString&)>& message)
{
    if (yearLocked() || DaliGkniga())
        return 0;
    // A line still in edit is posted first, so that the stored sums below include it.
    if (editing(Qgkniga)) {
        Qgkniga.post();
    }
    // Lines and header must reach the server before the comparison, because Qgktest3 sums what is
    // stored.
    try {
        applyLines();
        applyCommit(Qgkniga2);
    } catch (const JournalRefused&) {
        return 0;   // told by applyLines
    } catch (const data::Refused& e) {
        Qgkniga2.cancelUpdates();
        status(e.text());
        return 0;
    }
    int repairs = 0;
    const char* texts[2] = {"Се појавува разлика во кумулативите, ги порамнувам.",
                            "ПО ВТОР ПАТ Се појавува разлика во кумулативите, ги порамнувам, проверете дали е "
                            "порамнето."};
    // The second pass sums the lines again after the first repair. A result of 0 means nothing was
    // repaired, 1 that one correction settled it, and 2 that the totals differed a second time.
    for (int pass = 0; pass < 2; ++pass) {
        Qgktest3.close();
        Qgktest3.setParam(QStringLiteral("kcgpn"), F(Qgkniga2, "kcgpn")->asString());
        Qgktest3.open();
        const core::Currency d = amount(Qgktest3, "dolguva");
        const core::Currency p = amount(Qgktest3, "pobaruva");
        // Compared in whole units: 1000.20 and 1000.40 count as equal and trigger no repair.
        if (whole(amount(Qgkniga2, "dolguva")) == whole(d) && whole(amount(Qgkniga2, "pobaruva")) == whole(p))
            break;
        if (message)
            message(QString::fromUtf8(texts[pass]));
        // The exact line sums, which the header check compares: a repaired
        // voucher is no longer listed as differing.
        if (!startEdit(Qgkniga2))
            return repairs;
        F(Qgkniga2, "dolguva")->setAsCurrency(d);
        F(Qgkniga2, "pobaruva")->setAsCurrency(p);
        Qgkniga2.post();
        try {
            applyCommit(Qgkniga2);
        } catch (const data::Refused& e) {
            // Locked by another workstation since the voucher was read.
            Qgkniga2.cancelUpdates();
            status(e.text());
            return repairs;
        }
        ++repairs;
    }
    return repairs;
}

// ------------------------------------------------------------ lines

void Dm1Journal::guardLineChange(Dataset& ds)
{
    if (!liveServer())
        ds.abortSilently();
    if (DaliGkniga()) {
        // Said where the operator can do something about it: a locked
        // voucher, a missing right.
        if (Qgkniga2.isActive() && !Qgkniga2.isEmpty() && !F(Qgkniga2, "nalog")->asString().isEmpty()) {
            if (F(Qgkniga2, "zk")->asInteger() == 1)
                refuse(ds, JournalRefused(JournalRefused::Reason::VoucherLocked,
                                          QStringLiteral("Налогот е заклучен !")));
            if (!hasRight("f01"))
                refuse(ds, JournalRefused(JournalRefused::Reason::NotAllowed,
                                          QStringLiteral("Немате овластување за промена: потребно е правото f01")));
        }
        ds.abortSilently();
    }
    if (yearLocked()) {
        status(QStringLiteral("Годината е заклучена !"));
        ds.abortSilently();
    }
}

void Dm1Journal::gkniga_postavi_kurs()
{
    // Only a voucher with f_devizi 1 takes a rate. When none above zero is found for the currency
    // and date, the rate already on the line stays.
    if (!Qgkniga2.isActive() || Qgkniga2.isEmpty() || F(Qgkniga2, "f_devizi")->asInteger() != 1)
        return;
    const core::Currency r = m_shell.vratikurs(F(Qgkniga, "svaluta")->asString(), F(Qgkniga, "data")->asDate());
    if (r > core::Currency())
        F(Qgkniga, "kurs")->setAsCurrency(r);
}

void Dm1Journal::postavi_vvrska()
{
    Dataset& ds = Qgkniga;
    // Clients without open items keep no links, so one left on the line is removed.
    if (clientOption("f_otvoreni") != 1) {
        if (!F(ds, "vvrska")->asString().isEmpty())
            F(ds, "vvrska")->setAsString(QString());
        return;
    }
    // Local and foreign amounts are added for each side, so a line that has only its foreign
    // amount so far already counts as debit or credit.
    const std::optional<QString> link = lineRules().linkFor(F(ds, "konto")->asString(),
                                                            amount(ds, "dolguva") + amount(ds, "doleur"),
                                                            amount(ds, "pobaruva") + amount(ds, "pobeur"),
                                                            F(ds, "opis")->asString());
    // No answer from the rules leaves the present link untouched.
    if (!link)
        return;
    F(ds, "vvrska")->setAsString(*link);
    // The search for an earlier invoice needs a partner, and is left out while flagprengg is set.
    // It only warns; the line keeps its link.
    if (flagprengg || F(ds, "firma")->asInteger() <= 0)
        return;
    Qotv2.close();
    Qotv2.setParam(QStringLiteral("kcg"), comp("kcg"));
    Qotv2.setParam(QStringLiteral("konto"), F(ds, "konto")->asString());
    Qotv2.setParam(QStringLiteral("firma"), F(ds, "firma")->asInteger());
    Qotv2.setParam(QStringLiteral("vvrska"), *link);
    Qotv2.setParam(QStringLiteral("idgkniga"), F(ds, "idgkniga")->asInteger());
    Qotv2.open();
    if (!Qotv2.isEmpty()) {
        if (view)
            view->showEarlierInvoice();
        ui::dialogs().message(QStringLiteral("Постои претходно внесена фактура со тој опис"));
    }
}

void Dm1Journal::postavi_vo_arhiva()
{
    Dataset& ds = Qgkniga;
    // Called again at each change of amount: the test for a number already on the line keeps a
    // second one from being taken.
    if (F(ds, "nalog")->asString() == QLatin1String("00-0001") || flagkontiraj || clientOption("autoarhiva") != 1
        || !hasRight("f08") || F(ds, "arhivskibroj")->asInteger() != 0)
        return;
    JournalLines rules = lineRules();
    const QString kind = rules.archiveKind(F(ds, "konto")->asString(), amount(ds, "dolguva"), amount(ds, "pobaruva"));
    if (kind.isEmpty())
        return;
    const int n = rules.takeArchiveNumber(kind, clock(), F(ds, "data")->asDate(),
                                          F(ds, "opis")->asString() + u' ' + F(ds, "zabeleska")->asString(),
                                          F(ds, "firma")->asInteger());
    F(ds, "kod_doks")->setAsString(kind);
    F(ds, "arhivskibroj")->setAsInteger(n);
    // Kind K with number 12 in 2024 is shown as K-12/24.
    status(QStringLiteral("Архивски број ") + kind + u'-' + QString::number(n) + u'/'
           + QString::number(godina()).right(2));
}

int Dm1Journal::storedMaxRed()
{
    const QString kcgpn = Qgkniga2.isActive() && !Qgkniga2.isEmpty() ? F(Qgkniga2, "kcgpn")->asString() : QString();
    Qmaxgkred.close();
    Qmaxgkred.setParam(QStringLiteral("kcgpn"), kcgpn);
    Qmaxgkred.open();
    m_redVoucher = kcgpn;
    // A voucher without lines has no maximum; the null reads as 0. The result is remembered with
    // its voucher, so newLine can number a whole batch from one query.
    m_redStored = F(Qmaxgkred, "maxred")->asInteger();
    m_redKnown = true;
    return m_redStored;
}

void Dm1Journal::applyBeforeClose(bool headers)
{
    QString why;
    // Refusals are caught here because the close goes on regardless. The cached changes are
    // dropped and the operator is told so once, at the end.
    try {
        applyLines();
    } catch (const JournalRefused& e) {
        // An account deleted meanwhile would keep the lines waiting; a closed
        // dataset keeps nothing.
        Qgkniga.cancelUpdates();
        Qgkniga2.cancelUpdates();
        m_pendingAccounts.clear();
        m_sumsVersion = 0;
        m_redKnown = false;
        why = e.text();
    }
    // Tried even after the lines were refused; the header changes have then been cancelled
    // already, so none of the lost lines' totals are sent.
    if (headers)
        try {
            applyCommit(Qgkniga2);
        } catch (const data::Refused& e) {
            Qgkniga2.cancelUpdates();
            why = e.text();
        }
    if (why.isEmpty())
        return;
    status(why);
    ui::dialogs().message(QStringLiteral("Внесените промени не се запишани: ") + why);
}

void Dm1Journal::applyLines()
{
    if (!Qgkniga.isActive())
        return;
    if (Qgkniga.updatesPending()) {
        // Taken before the write, because applying the cache moves the dataset's version on
        // although the amounts stay the same.
        const bool kept = lineSumsCurrent();
        const QString kcgpn = linesVoucher();
        try {
            // New lines (the usual batch) go in one statement that the server
            // writes only while the lines' write rule holds (the year and the
            // voucher open) and the accounts are in the chart. Anything else,
            // or a refusal, takes the transaction, whose locking reads tell
            // why. The cache stays as it was when an attempt fails, so the
            // runner may send it again.
            try {
                if (!Qgkniga.applyInsertsIf(JournalLines::accountsCondition(m_pendingAccounts)))
                    data::runTransaction(m_conn, [&](data::Connection&) {
                        // Locks the voucher and the accounts before writing, in the same
                        // transaction, so that what was checked still holds when the lines go in.
                        JournalLines(m_conn, writeSession()).lockForWrite(kcgpn, m_pendingAccounts);
                        Qgkniga.applyUpdates();
                    });
            } catch (const data::Refused& e) {
                // Turned into the journal's own exception so that the outer handler deals with
                // both kinds of refusal.
                throw JournalLines::refusedBy(e);
            }
        } catch (const JournalRefused& e) {
            // Locked by another workstation since the lines were entered: they
            // cannot be stored, nor the header totals they changed.
            if (e.reason() == JournalRefused::Reason::UnknownAccount) {
                // The lines wait in the cache for the operator to put them on
                // an account of the chart.
                status(e.text());
                throw;
            }
            // Everything derived from the refused lines goes with them: the header totals, the
            // accounts to check, the kept sums and the remembered row number.
            Qgkniga.cancelUpdates();
            Qgkniga2.cancelUpdates();
            m_pendingAccounts.clear();
            m_sumsVersion = 0;
            m_redKnown = false;
            status(e.text());
            throw;
        }
        // The amounts have not changed, so the sums are marked with the new version and need no
        // recount.
        if (kept)
            m_sumsVersion = Qgkniga.dataVersion();
    }
    m_pendingAccounts.clear();
    // Other workstations may have added lines by now, so the next new line reads the highest
    // number again.
    m_redKnown = false;
}

void Dm1Journal::newLine(Dataset& ds)
{
    // The new row holds no amounts yet: the kept sums still describe the rows.
    if (m_sumsFollowAppend)
        m_sumsVersion = Qgkniga.dataVersion();
    m_sumsFollowAppend = false;
    const QDate dataKn = F(Qgkniga2, "data_kn")->asDate();
    F(ds, "mes")->setAsInteger(dataKn.isValid() ? dataKn.month() : 0);
    // Lines of other workstations are seen once they applied them, so the
    // stored highest number is read at the first new line after this
    // workstation's own apply (or an open); the lines of one batch are
    // numbered from that reading and from maxred, which every line raises.
    const bool sameBatch = m_redKnown && m_redVoucher == F(Qgkniga2, "kcgpn")->asString() && Qgkniga.updatesPending();
    const int stored = sameBatch ? m_redStored : storedMaxRed();
    for (const char* n : {"knig", "client", "godina", "podgrupa_kn", "nalog", "kcgpn"})
        F(ds, n)->setValue(F(Qgkniga2, n)->value());
    F(ds, "kcg")->setAsString(comp("kcg"));
    F(ds, "user_id")->setAsString(comp("user_id"));
    // The count includes the new line itself.
    F(ds, "red")->setAsInteger(std::max({stored + 1, 10 * Qgkniga.recordCount(), maxred + 10}));
    const bool devizen = F(Qgkniga2, "f_devizi")->asInteger() == 1;
    // A line is dated from the line before it when that line's description
    // is carried, else from its voucher.
    const bool carried = !prenopis.isEmpty();
    // Set before the date, whose handler looks up a rate and replaces this one only when it finds
    // one above zero.
    if (carried && devizen && prenkurs > core::Currency())
        F(ds, "kurs")->setAsCurrency(prenkurs);
    F(ds, "data")->setAsDate(carried && prendata.date().isValid() ? prendata.date() : dataKn);
    if (carried) {
        F(ds, "opis")->setAsString(prenopis);
        F(ds, "svaluta")->setAsString(prensvaluta);
        F(ds, "zabeleska")->setAsString(prenzabeleska);
        F(ds, "edin")->setAsString(prenedin);
    }
    // Placed after the carried values, so a voucher without foreign currency starts its lines in
    // EUR whatever the previous line had.
    if (!devizen)
        F(ds, "svaluta")->setAsString(QStringLiteral("EUR"));
}

bool Dm1Journal::newLineBlank() const
{
    const Dataset& q = Qgkniga;
    // Applies to new lines outside a batch; an existing line that was emptied is not treated as
    // blank.
    return q.state() == DatasetState::Insert && m_batch == 0
        && JournalLines::isBlank(F(q, "konto")->asString(), {amount(q, "dolguva"), amount(q, "pobaruva"),
                                                            amount(q, "doleur"), amount(q, "pobeur")});
}

void Dm1Journal::beforeLinePost(Dataset& ds)
{
    const QDate d = F(ds, "data")->asDate();
    // Corrected before requireDate below, so the check sees the date that will be stored.
    if (d.isValid() && d.year() != godina())
        F(ds, "data")->setAsDate(dateInYear(d, godina()));
    try {
        const QString konto = F(ds, "konto")->asString();
        JournalLines::requireAccount(konto, amount(ds, "dolguva") + amount(ds, "pobaruva"));
        JournalLines::requireDate(F(ds, "data")->asDate());
        // An account typed or changed is looked for in the chart now, so the
        // operator hears of one that is not there while still on the line.
        const QString ckonto = F(ds, "ckonto")->asString();
        // An edited line whose account is unchanged is not looked up again, which saves a query
        // per post.
        if (!konto.isEmpty()
            && (ds.state() == DatasetState::Insert || F(ds, "ckonto")->oldValue().toString() != ckonto))
            lineRules().checkAccounts({ckonto});
    } catch (const JournalRefused& e) {
        refuse(ds, e);
    }
    if (F(ds, "firma")->isNull())
        F(ds, "firma")->setAsInteger(0);
    // Missing values become zero, so the stored line holds numbers for the sums.
    for (const char* n : kAmounts)
        if (F(ds, n)->isNull())
            F(ds, n)->setAsCurrency({});
    if (F(ds, "svaluta")->asString().isEmpty())
        F(ds, "svaluta")->setAsString(QStringLiteral("EUR"));
    // A line with a local amount but no foreign one goes back to EUR: dolguva 500, doleur 0 and
    // currency USD become EUR. A description or note containing KURS keeps the currency.
    if (amount(ds, "dolguva") + amount(ds, "pobaruva") != core::Currency()
        && amount(ds, "doleur") + amount(ds, "pobeur") == core::Currency()
        && F(ds, "svaluta")->asString() != QLatin1String("EUR")
        && !core::mb_en2(F(ds, "opis")->asString() + F(ds, "zabeleska")->asString()).contains(QLatin1String("KURS")))
        F(ds, "svaluta")->setAsString(QStringLiteral("EUR"));
}

void Dm1Journal::afterLinePost(Dataset& ds)
{
    // Checked against the chart when the line is written.
    if (!F(ds, "konto")->asString().isEmpty())
        for (const char* n : kAmounts)
            if (amount(ds, n) != core::Currency()) {
                // Lines without an amount in any of the four fields are not added to this check.
                m_pendingAccounts.insert(F(ds, "ckonto")->asString());
                break;
            }
    if (m_sumsFollowPost) {
        // The old amounts come off and the new ones go on: with a sum of 1000, a line changed from
        // 200 to 250 leaves 1050. A new line has zeros as its old amounts.
        m_sums.add(m_sumsOld, -1);
        m_sums.add(lineAmounts(false), 1);
        m_sumsVersion = Qgkniga.dataVersion();
        m_sumsFollowPost = false;
    }
    ++mpo[PostLines];
    // The cache goes out at the 9th post, since 3 * 9 is 27 and 3 * 8 is 24. It goes out earlier
    // when the line has a link, so that other workstations' searches find it, or when fl12 is 1.
    // Inside a batch it waits.
    if (m_batch == 0
        && (3 * mpo[PostLines] > 25 || !F(ds, "vvrska")->asString().isEmpty() || clientOption("fl12") == 1)) {
        mpo[PostLines] = 0;
        applyLines();
    }
    // Remembers the line as the pattern for the next one. An empty description clears prenopis,
    // and newLine then carries nothing over.
    if (!F(ds, "opis")->asString().isEmpty()) {
        prendata = QDateTime(F(ds, "data")->asDate(), QTime(0, 0));
        prenopis = F(ds, "opis")->asString();
        prensvaluta = F(ds, "svaluta")->asString();
        prenmes = F(ds, "mes")->asInteger();
        prenkurs = amount(ds, "kurs");
        prenzabeleska = F(ds, "zabeleska")->asString();
        prenedin = F(ds, "edin")->asString();
        prenfirma = F(ds, "firma")->asInteger();
        prencfirma = F(ds, "cfirma")->asString();
        prenpobaruva = whole(amount(ds, "pobaruva"));
        prenkonto = F(ds, "konto")->asString();
    } else {
        prenopis.clear();
    }
    if (!flagprengg)
        Qgkniga_total();
}

void Dm1Journal::convertCurrency(const char* from, const char* to)
{
    Dataset& ds = Qgkniga;
    // The link is derived first, from the foreign amount just entered, as linkFor counts both
    // currencies.
    if (F(ds, "vvrska")->asString().isEmpty())
        postavi_vvrska();
    if (!flagprengg) {
        const core::Currency kurs = amount(ds, "kurs");
        // Writing the local amount runs its own handler with the account check. Without a rate,
        // the local amount stays as the operator left it.
        if (kurs > core::Currency())
            F(ds, to)->setAsCurrency(toDenars(kurs, amount(ds, from)));
    }
    // If the local amount's handler has already taken an archive number, this call finds it on the
    // line and does nothing.
    postavi_vo_arhiva();
}

void Dm1Journal::amountChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    try {
        JournalLines::requireAccount(F(ds, "konto")->asString(), f.asCurrency());
    } catch (const JournalRefused& e) {
        ui::dialogs().message(e.text());
        // The refused amount is set back to zero and the method ends, so neither a link nor an
        // archive number comes from it.
        f.setAsCurrency({});
        return;
    }
    if (F(ds, "vvrska")->asString().isEmpty())
        postavi_vvrska();
    postavi_vo_arhiva();
}

void Dm1Journal::setUpLines()
{
    Query& q = Qgkniga;
    q.setObjectName(QStringLiteral("Qgkniga"));
    // The names and flags from konta and firmi are for display. Updates go to gkniga alone, and
    // the handlers below keep the joined columns matching while a line is edited.
    q.setSql(QStringList{QStringLiteral("select a.*,b.konto_ime,c.fir_ime,b.gk_kf,b.kzd,b.kzp from gkniga a"),
                         QStringLiteral("left outer join konta b on (b.ckonto=a.ckonto)"),
                         QStringLiteral("left outer join firmi c on (c.cfirma=a.cfirma)"),
                         QStringLiteral("where (a.kcgpn=:kcgpn)"), QStringLiteral("order by red,idgkniga")});
    q.setUpdatingTable(QStringLiteral("gkniga"));
    q.setKeyFields(QStringLiteral("idgkniga"));
    q.setCachedUpdates(true);
    q.setStrictUpdate(false);
    q.setMasterSource(&DQgkniga2);
    // The lines' one write path is applyLines: the rule of the voucher the
    // lines belong to, under the session they were entered in; a move of
    // the header and a close go through it too.
    q.setWriteRule([this] { return JournalLines::writeRule(writeSession(), linesVoucher()); });
    // A refusal is passed on here, unlike on close: the caller moving the header learns that the
    // lines were not stored.
    q.applyBeforeMasterMove = [this](Query&) { applyLines(); };
    q.beforeClose = [this](Dataset&) { applyBeforeClose(false); };
    q.addCalculatedField(QStringLiteral("opis2"), FieldType::String, 121);
    q.onCalcFields = [](Dataset& ds) {
        F(ds, "opis2")->setAsString(F(ds, "opis")->asString() + u' ' + F(ds, "zabeleska")->asString());
    };

    q.onNewRecord = [this](Dataset& ds) { newLine(ds); };
    q.beforeInsert = [this](Dataset& ds) {
        guardLineChange(ds);
        // Noted before the append changes the version; newLine then marks the sums with the new
        // one.
        m_sumsFollowAppend = lineSumsCurrent();
    };
    q.beforeDelete = [this](Dataset& ds) {
        guardLineChange(ds);
        m_sumsFollowPost = lineSumsCurrent();
        // Read while the row still exists, since afterDelete can no longer see its amounts.
        m_sumsOld = lineAmounts(false);
    };
    q.beforeEdit = [this](Dataset& ds) {
        if (!liveServer())
            ds.abortSilently();
        // With doz1 set, the live server is the only condition for an edit; the checks of voucher,
        // year and right are passed over.
        if (doz1)
            return;
        guardLineChange(ds);
    };
    q.beforePost = [this](Dataset& ds) {
        // Both are taken before beforeLinePost may change the buffer. An edited line contributes
        // its stored amounts as the old ones, a new line none.
        m_sumsFollowPost = lineSumsCurrent();
        m_sumsOld = ds.state() == DatasetState::Edit ? lineAmounts(true) : Amounts{};
        beforeLinePost(ds);
    };
    q.afterPost = [this](Dataset& ds) { afterLinePost(ds); };
    // A new line left blank is dropped rather than posted.
    q.postUnit = [this](const std::function<void()>& post) {
        if (newLineBlank()) {
            Qgkniga.cancel();
            return;
        }
        post();
    };
    q.afterDelete = [this](Dataset&) {
        if (m_sumsFollowPost) {
            m_sums.add(m_sumsOld, -1);
            m_sumsVersion = Qgkniga.dataVersion();
            m_sumsFollowPost = false;
        }
        // A deletion outside a batch is stored at once, and the header total is worked out after
        // it.
        if (m_batch == 0)
            applyLines();
        Qgkniga_total();
    };
    q.afterScroll = [this](Dataset&) {
        if (view)
            view->lineScrolled();
    };

    auto rule = [&q](const char* name, FieldType type, int size, std::function<void(Field&)> handler) {
        q.addDataField(QLatin1String(name), type, size)->onChange = std::move(handler);
    };
    // Returns true when it rewrote the field. Callers then stop, relying on the assignment to run
    // the handler again with the converted text.
    auto normalise = [](Field& f) {
        const QString key = core::mb_en2(f.asString());
        if (key == f.asString())
            return false;
        f.setAsString(key);
        return true;
    };

    rule("konto", FieldType::String, 10, [this, normalise](Field& f) {
        Dataset& ds = *f.dataset();
        if (!normalise(f)) {
            // Places the chart's dataset on the typed account. An account that is not found clears
            // the name and sets the three flags to 0, so nothing remains of the previous account.
            Lookups(m_conn, ledgerSession(), m_ledger).postavi_konto(f.asString());
            const data::Query& k = m_ledger.Qkonta;
            const bool found = k.isActive() && !k.isEmpty();
            F(ds, "konto_ime")->setAsString(found ? F(k, "konto_ime")->asString() : QString());
            for (const char* flag : {"gk_kf", "kzd", "kzp"})
                F(ds, flag)->setAsInteger(found ? F(k, flag)->asInteger() : 0);
        }
        // The chart's key, made of the header's kn_kgr and the account. The join, the check on
        // post and the pending accounts all use it.
        F(ds, "ckonto")->setAsString(F(Qgkniga2, "kn_kgr")->asString() + u'#' + f.asString());
    });
    rule("firma", FieldType::Integer, 0, [this](Field& f) {
        // Writing cfirma runs the next handler, which fetches the name, so a change of partner
        // number is enough to update all three fields.
        F(*f.dataset(), "cfirma")
            ->setAsString(F(Qgkniga2, "kn_fgr")->asString() + u'#' + QString::number(f.asInteger()));
    });
    rule("cfirma", FieldType::String, 24, [this](Field& f) {
        Dataset& ds = *f.dataset();
        if (!Qfirlook.isActive())
            Qfirlook.open();
        QVariant name = Qfirlook.lookup(QStringLiteral("firma"), F(ds, "firma")->asInteger(), QStringLiteral("fir_ime"));
        // A partner missing from the open list is looked up singly by key; if that fails as well,
        // the name becomes empty.
        if (name.isNull()) {
            m_ledger.openQfirmi(f.asString());
            const data::Query& p = m_ledger.Qfirmi;
            name = p.isActive() && !p.isEmpty() ? F(p, "fir_ime")->value() : QVariant();
        }
        F(ds, "fir_ime")->setAsString(name.toString());
    });
    rule("data", FieldType::Date, 0, [this](Field& f) {
        Dataset& ds = *f.dataset();
        const QDate d = f.asDate();
        // The due date and the rate are left to the repeated run that the corrected date sets off.
        if (d.isValid() && d.year() != godina()) {
            f.setAsDate(dateInYear(d, godina()));
            return;
        }
        // The due date is the date plus dval days: 10 March 2024 with 30 gives 9 April 2024.
        // Without a date it is null.
        F(ds, "valuta")->setValue(d.isValid() ? QVariant(d.addDays(F(ds, "dval")->asInteger())) : QVariant());
        gkniga_postavi_kurs();
    });
    rule("dval", FieldType::Integer, 0, [](Field& f) {
        Dataset& ds = *f.dataset();
        const QDate d = F(ds, "data")->asDate();
        F(ds, "valuta")->setValue(d.isValid() ? QVariant(d.addDays(f.asInteger())) : QVariant());
    });
    rule("mes", FieldType::Integer, 0, [this](Field& f) {
        Dataset& ds = *f.dataset();
        // A month outside 1 to 12 is replaced by that of the header's date. Without a valid header
        // date it passes on to encodedate2, which limits it: 0 gives January and 13 December.
        if (f.asInteger() < 1 || f.asInteger() > 12) {
            const QDate dataKn = F(Qgkniga2, "data_kn")->asDate();
            if (dataKn.isValid()) {
                f.setAsInteger(dataKn.month());
                return;
            }
        }
        // A new line has no date yet when its month is set: the session year.
        const QDate d = F(ds, "data")->asDate();
        F(ds, "data2")->setAsDate(encodedate2(d.isValid() ? d.year() : godina(), f.asInteger(), 1));
    });
    rule("svaluta", FieldType::String, 5, [this, normalise](Field& f) {
        if (normalise(f))
            return;
        gkniga_postavi_kurs();
    });
    // Conversion runs one way, from the foreign amount to the local one; a change of the local
    // amount leaves the foreign one alone.
    rule("doleur", FieldType::Currency, 0, [this](Field&) { convertCurrency("doleur", "dolguva"); });
    rule("pobeur", FieldType::Currency, 0, [this](Field&) { convertCurrency("pobeur", "pobaruva"); });
    rule("dolguva", FieldType::Currency, 0, [this](Field& f) { amountChanged(f); });
    rule("pobaruva", FieldType::Currency, 0, [this](Field& f) { amountChanged(f); });
    // The link is derived from the description, so it is worked out again when that changes.
    rule("opis", FieldType::String, 60, [this](Field&) { postavi_vvrska(); });
    rule("vvrska", FieldType::String, 20, [normalise](Field& f) { normalise(f); });
    rule("edin", FieldType::String, 5, [normalise](Field& f) {
        if (!f.asString().isEmpty())
            normalise(f);
    });
    rule("jgr", FieldType::String, 3, [normalise](Field& f) { normalise(f); });
    rule("jpgr", FieldType::String, 3, [normalise](Field& f) { normalise(f); });
    // Only ever raised here, so the next new line comes at least 10 after the highest number seen
    // in this voucher.
    rule("red", FieldType::Integer, 0, [this](Field& f) { maxred = std::max(maxred, f.asInteger()); });
    rule("cozp", FieldType::String, 5, [this](Field& f) {
        Dataset& ds = *f.dataset();
        if (f.asString() <= QLatin1String(" "))
            return;
        // The code is kept only on accounts beginning with 220 that have a debit; a dolguva of
        // 0.30 rounds to 0 and counts as none. Clearing the field is harmless to a repeated run,
        // which stops at the test for empty text.
        if (!(F(ds, "konto")->asString().startsWith(QLatin1String("220")) && whole(amount(ds, "dolguva")) != 0)) {
            f.setAsString(QString());
            return;
        }
        if (view)
            view->cozpChanged(f.asString());
    });
}

} // namespace kovra::ledger
