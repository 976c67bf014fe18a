/*
 * Keeps the client register, the list of clients active in a year and the lists hanging on the
 * current client, and creates new clients. The constructor binds each dataset to its SQL, write
 * rule and event handlers; the handlers then fill keys, keep dependent fields in step and silently
 * refuse changes that the flags kadesum, mozePromeni and liveServer do not allow. Activation
 * copies from last year's rows through appendActive. addClient and bootstrapFirstClient write by
 * direct SQL in a transaction, so they set themselves what the handlers would have filled.
 */
#include "shell/clients.h"

#include "core/codepage.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "office/textfiles.h"
#include "shell/dm1shell.h"

namespace kovra::shell {

using data::Dataset;
using data::DbError;
using data::Field;
using data::FieldType;
using data::Query;

namespace {

// The lock row (data/numbers.h) of the tenant's client numbers.
QString clientSeries(int knig)
{
    return QStringLiteral("clients:%1").arg(knig);
}

// For knig 12 and grupap 5 this gives "12#5#000", the same form the grp handler of Qgrupaproizv
// builds for cgrp. The two must stay alike, since one serves direct SQL and the other the dataset.
QString generalGroupKey(int knig, int grupap)
{
    return QString::number(knig) + u'#' + QString::number(grupap) + QStringLiteral("#000");
}

const QString kGeneralGroupName = QStringLiteral("Општа група");

// A new installation's first client, before any operator or session exists:
// the installing tool works on the live server with no operator.
data::WriteRule installationRule()
{
    return data::WriteRule(data::Session(), data::Right::none(), data::WriteScope::Any);
}

} // namespace

// The order is the column order of the exported file, and the names are also its header line. The
// client number must stay first, because the export treats column 0 differently from the rest.
const QStringList& clientExportColumns()
{
    static const QStringList columns{
        QStringLiteral("client"),     QStringLiteral("cl_ime"),     QStringLiteral("cl_mesto"),
        QStringLiteral("cl_post"),    QStringLiteral("cl_adresa"),  QStringLiteral("cl_zemja"),
        QStringLiteral("cl_edb"),     QStringLiteral("cl_mb"),      QStringLiteral("cl_smetka1"),
        QStringLiteral("cl_dep1"),    QStringLiteral("cl_smetka2"), QStringLiteral("cl_dep2"),
        QStringLiteral("cl_smetka3"), QStringLiteral("cl_dep3"),    QStringLiteral("cl_tel1"),
        QStringLiteral("cl_tel2"),    QStringLiteral("upravitel"),  QStringLiteral("kontakt"),
        QStringLiteral("ime2"),       QStringLiteral("st_dejnost")};
    return columns;
}

void exportClientsCsv(Dataset& clients, const QString& path)
{
    office::DelimitedFormat format;
    format.delimiter = u',';
    format.codepage = core::Codepage::Cp1251;
    format.lineEnd = office::LineEnd::CrLf;
    // A name such as "Трговија, Скопје" must not shift the columns after it.
    format.quoting = true;
    office::DelimitedWriter writer(format);
    const QStringList& columns = clientExportColumns();
    writer.writeRecord(columns);
    std::vector<int> index;
    // Column positions are looked up once, before the rows. A missing column throws here, before
    // save is reached.
    const QStringList names = clients.fieldNames();
    for (const QString& c : columns) {
        const int i = int(names.indexOf(c));
        if (i < 0)
            throw core::KovraError(QStringLiteral("The client list has no column %1").arg(c));
        index.push_back(i);
    }
    // Rows are read by index, so the export does not have to move the list's current row.
    for (int row = 0; row < clients.recordCount(); ++row) {
        QStringList values;
        for (size_t c = 0; c < index.size(); ++c) {
            const QString v = clients.valueAt(row, index[c]).toString();
            // Column 0 is the client number and goes out as it is; the text columns lose their
            // surrounding blanks.
            values << (c == 0 ? v : v.trimmed());
        }
        writer.writeRecord(values);
    }
    writer.save(path);
}

Dm1Clients::Dm1Clients(Dm1Shell& shell) : m_shell(shell)
{
    Qclients.setObjectName(QStringLiteral("Qclients"));
    // The group condition counts only while ifclient is false. It is set to true below and again
    // in setClientGroups, so grcl2 is carried along without narrowing this list.
    Qclients.setSql(QStringList{QStringLiteral("select * from clients "),
                                QStringLiteral("where (knig=:knig) and (:ifclient or (grcl2=:grcl2))"),
                                QStringLiteral("order by client")});
    Qclients.setUpdatingTable(QStringLiteral("clients"));
    Qclients.setKeyFields(QStringLiteral("idclients"));
    Qclients.setParam(QStringLiteral("ifclient"), true);
    Qclients.setParam(QStringLiteral("grcl2"), QString());
    // Kept as the register has it; nothing switches it on.
    Qclients.setFilterText(QStringLiteral("activ=1"));
    // The register is an administrator's (f00). The options that a module
    // window keeps on the current client (the payroll's last month, the
    // year transfer's choices, the export invoice's data) are that window's
    // settings: the window's own right let the operator in, the client row
    // asks for none of its own.
    Qclients.setWriteRule([this] {
        return data::WriteRule(m_shell.writingSession(), registerInCharge ? data::Right("f00") : data::Right::none(),
                               data::WriteScope::Any);
    });
    Qclients.addCalculatedField(QStringLiteral("trdn2"), FieldType::Float);
    // trdn2 is derived and has no column in the table: tr_d2 = 1 gives 0.5, any other value gives
    // 1.0.
    Qclients.onCalcFields = [](Dataset& ds) {
        ds.fieldByName(QStringLiteral("trdn2"))
            ->setAsFloat(ds.fieldByName(QStringLiteral("tr_d2"))->asInteger() == 1 ? 0.5 : 1.0);
    };
    Qclients.onNewRecord = [this](Dataset& ds) { QclientsNewRecord(ds); };
    Qclients.beforeEdit = [this](Dataset& ds) { QclientsBeforeEdit(ds); };
    Qclients.beforeInsert = [this](Dataset& ds) { QclientsBeforeInsertDelete(ds); };
    Qclients.beforeDelete = [this](Dataset& ds) { QclientsBeforeInsertDelete(ds); };
    Qclients.afterOpen = [this](Dataset& ds) { QclientsAfterOpen(ds); };
    DQclients.setObjectName(QStringLiteral("DQclients"));
    DQclients.setDataset(&Qclients);

    Qclients2.setObjectName(QStringLiteral("Qclients2"));
    Qclients2.setSql(QStringList{QStringLiteral("select * from clients "), QStringLiteral("where (knig=:knig) "),
                                 QStringLiteral("order by client")});
    Qclients2.setReadOnly(true);

    // The operator's client groups are a bound list, never SQL text.
    Qaktivni.setObjectName(QStringLiteral("Qaktivni"));
    // The join brings in the client's name, mask and colour for display, while only the table
    // aktivni is written. An active row without a client of the same tenant and number drops out
    // of the list.
    Qaktivni.setSql(QStringList{QStringLiteral("select a.*,b.maskiran,b.pozadina,b.cl_ime from aktivni a"),
                                QStringLiteral("join clients b on (b.knig=:knig) and (b.client=a.client)"),
                                QStringLiteral("where (a.knig=:knig) and (a.godina=:godina) and "),
                                QStringLiteral("(:allgroups or find_in_set(b.grcl2,:grupi)) and "),
                                QStringLiteral("(b.cl_ime2 like :p1)"), QStringLiteral("order by a.client, a.idaktivni")});
    Qaktivni.setUpdatingTable(QStringLiteral("aktivni"));
    Qaktivni.setKeyFields(QStringLiteral("idaktivni"));
    // Until setClientGroups and setNamePattern narrow them, the list takes all groups and a
    // pattern that matches any text.
    Qaktivni.setParam(QStringLiteral("allgroups"), true);
    Qaktivni.setParam(QStringLiteral("grupi"), QString());
    Qaktivni.setParam(QStringLiteral("p1"), QStringLiteral("%%"));
    Qaktivni.setMasterSource(&m_shell.DQcomp);
    Qaktivni.setFilterText(QStringLiteral("maskiran=0"));
    // The clients active in a year, their bookkeepers and the year's lock
    // (zk) change only in the administrator's client windows.
    Qaktivni.setWriteRule([this] { return administratorRule(); });
    // With the filter on, masked clients are hidden from the list and also from code that searches
    // it. aktivirajKlient therefore asks filtered() before adding a masked client, and
    // aktivirajOdPrethodna switches the filter off.
    Qaktivni.setFiltered(true);
    Qaktivni.beforeInsert = [this](Dataset& ds) { QaktivniGuard(ds); };
    Qaktivni.beforeEdit = [this](Dataset& ds) { QaktivniGuard(ds); };
    Qaktivni.beforeDelete = [this](Dataset& ds) { QaktivniGuard(ds); };
    Qaktivni.onNewRecord = [this](Dataset& ds) { QaktivniNewRecord(ds); };
    Qaktivni.afterOpen = [this](Dataset& ds) { QaktivniAfterOpen(ds); };
    DQaktivni.setObjectName(QStringLiteral("DQaktivni"));
    DQaktivni.setDataset(&Qaktivni);

    Qaktivni2.setObjectName(QStringLiteral("Qaktivni2"));
    Qaktivni2.setSql(QStringList{QStringLiteral("select client from aktivni "),
                                 QStringLiteral("where (knig=:knig) and (godina=:godina)"),
                                 QStringLiteral("order by client")});
    // These two read-only lists are opened by the activation methods with their own year:
    // Qaktivni2 for the current one, Qlanski for the year before.
    Qaktivni2.setReadOnly(true);
    Qlanski.setObjectName(QStringLiteral("Qlanski"));
    Qlanski.setSql(QStringList{QStringLiteral("select * from aktivni a"),
                               QStringLiteral("where (a.knig=:knig) and (a.godina=:godina) "),
                               QStringLiteral("order by a.client")});
    Qlanski.setReadOnly(true);

    Qovlasteni.setObjectName(QStringLiteral("Qovlasteni"));
    Qovlasteni.setSql(QStringList{QStringLiteral("select * from ovlasteni"),
                                  QStringLiteral("where (knig=:knig) and (client=:client)"),
                                  QStringLiteral("order by ovl")});
    Qovlasteni.setUpdatingTable(QStringLiteral("ovlasteni"));
    Qovlasteni.setKeyFields(QStringLiteral("idovlasteni"));
    Qovlasteni.setMasterSource(&DQclients);
    Qovlasteni.setWriteRule([this] { return administratorRule(); });
    // The new row is tied to the client current in the register. With the register closed or empty
    // clientFlag gives 0 for both keys.
    Qovlasteni.onNewRecord = [this](Dataset& ds) {
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(clientFlag(QStringLiteral("knig")));
        ds.fieldByName(QStringLiteral("client"))->setAsInteger(clientFlag(QStringLiteral("client")));
    };
    DQovlasteni.setObjectName(QStringLiteral("DQovlasteni"));
    DQovlasteni.setDataset(&Qovlasteni);

    Qgrupaproizv.setObjectName(QStringLiteral("Qgrupaproizv"));
    Qgrupaproizv.setSql(QStringList{QStringLiteral("select * from grupaproizv"),
                                    QStringLiteral("where (knig=:knig) and (grupap=:grupap)"),
                                    QStringLiteral("order by grp")});
    Qgrupaproizv.setUpdatingTable(QStringLiteral("grupaproizv"));
    Qgrupaproizv.setKeyFields(QStringLiteral("idgrupaproizv"));
    Qgrupaproizv.setMasterSource(&DQclients);
    // Product groups are the goods module's (f02).
    Qgrupaproizv.setWriteRule(
        [this] { return data::WriteRule(m_shell.writingSession(), data::Right("f02"), data::WriteScope::Any); });
    // The keys come from the query's parameters rather than the client row, so a new group belongs
    // to the list it was added to.
    Qgrupaproizv.onNewRecord = [this](Dataset& ds) {
        ds.fieldByName(QStringLiteral("knig"))->setValue(Qgrupaproizv.paramByName(QStringLiteral("knig")).value());
        ds.fieldByName(QStringLiteral("grupap"))
            ->setValue(Qgrupaproizv.paramByName(QStringLiteral("grupap")).value());
    };
    Qgrupaproizv.afterOpen = [](Dataset& ds) {
        ds.fieldByName(QStringLiteral("grp"))->onChange = [](Field& f) {
            const QString key = core::mb_en2(f.asString());
            // A key that normalization changes is written back and the handler leaves, relying on
            // that assignment to run it again. The second run finds the key already normalized and
            // goes on to build cgrp, so cgrp is composed from the normalized key alone.
            if (key != f.asString()) {
                f.setAsString(key);
                return;
            }
            Dataset* d = f.dataset();
            d->fieldByName(QStringLiteral("cgrp"))
                ->setAsString(d->fieldByName(QStringLiteral("knig"))->asString() + u'#'
                              + d->fieldByName(QStringLiteral("grupap"))->asString() + u'#' + key);
        };
    };

    Mkngr.setObjectName(QStringLiteral("Mkngr"));
    Mkngr.addFieldDef(QStringLiteral("knig"), FieldType::Integer);
    Mkngr.addFieldDef(QStringLiteral("grupa"), FieldType::Integer);
    Mkngr.createTable();
    Qgkniga3.setObjectName(QStringLiteral("Qgkniga3"));
    Qgkniga3.setSql(QStringList{QStringLiteral("select * from gkniga3"),
                                QStringLiteral("where (knig=:knig) and (grupa_kn=:grupa_kn)"),
                                QStringLiteral("order by podgrupa_kn")});
    Qgkniga3.setUpdatingTable(QStringLiteral("gkniga3"));
    Qgkniga3.setKeyFields(QStringLiteral("idgkniga3"));
    Qgkniga3.setMasterSource(&shell.DQcomp);
    // The activation makes the missing voucher subgroups for an operator
    // who may see the ledger (f01 or its view-only r01).
    Qgkniga3.setWriteRule([this] {
        return data::WriteRule(m_shell.writingSession(), data::Right("f01").orAll({"r01"}), data::WriteScope::Any);
    });
    // A new subgroup takes the session's tenant and group.
    Qgkniga3.onNewRecord = [this](Dataset& ds) {
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(sessionInt("KNIG"));
        ds.fieldByName(QStringLiteral("grupa_kn"))->setAsInteger(sessionInt("grupa_kn"));
    };

    shell.setClientLists(Qclients, Qaktivni);
    // The lists follow the session's tenant and year.
    shell.activation.followDataset(&Qclients, [](Query& q, const data::Session& s) { q.setParam(QStringLiteral("knig"), s.knig); });
    shell.activation.followDataset(&Qclients2, [](Query& q, const data::Session& s) { q.setParam(QStringLiteral("knig"), s.knig); });
    // The active list depends on the year as well as the tenant, while the two client lists above
    // need the tenant alone.
    shell.activation.followDataset(&Qaktivni, [](Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
        q.setParam(QStringLiteral("godina"), s.godina);
    });
}

Dm1Clients::~Dm1Clients()
{
    // The subgroups' master is the session record, which outlives this part.
    Qgkniga3.setMasterSource(nullptr);
}

// Built afresh from the current writing session at each call, so a change of operator takes effect
// without setting the rules again.
data::WriteRule Dm1Clients::administratorRule() const
{
    return data::WriteRule(m_shell.writingSession(), data::Right("f00"), data::WriteScope::Any);
}

int Dm1Clients::sessionInt(const char* field) const
{
    return data::number(m_shell.Qcomp, field);
}

// A closed or empty register and an unknown column all give 0, so a caller cannot tell these from
// a stored 0.
int Dm1Clients::clientFlag(const QString& column) const
{
    if (!Qclients.isActive() || Qclients.isEmpty())
        return 0;
    const Field* f = Qclients.findField(column);
    return f ? f->asInteger() : 0;
}

// The text counterpart of clientFlag, with an empty string for the same cases.
QString Dm1Clients::clientText(const QString& column) const
{
    if (!Qclients.isActive() || Qclients.isEmpty())
        return {};
    const Field* f = Qclients.findField(column);
    return f ? f->asString() : QString();
}

void Dm1Clients::setClientGroups(const QString& grcl2)
{
    Qclients.setParam(QStringLiteral("ifclient"), true);
    Qclients.setParam(QStringLiteral("grcl2"), grcl2);
    // The groups arrive separated by blanks, but find_in_set wants them separated by commas. A
    // code containing a comma would be read there as two groups, so it is dropped: "A B,C D"
    // becomes "A,D".
    QStringList codes;
    for (const QString& code : grcl2.trimmed().split(u' ', Qt::SkipEmptyParts))
        if (!code.contains(u','))
            codes << code;
    // With no code left allgroups is true and the group test lets every client through.
    Qaktivni.setParam(QStringLiteral("allgroups"), codes.isEmpty());
    Qaktivni.setParam(QStringLiteral("grupi"), codes.join(u','));
}

void Dm1Clients::setNamePattern(const QString& key)
{
    Qaktivni.setParam(QStringLiteral("p1"), data::containsPattern(key));
}

// ---------------------------------------------------------------- clients

void Dm1Clients::QclientsNewRecord(Dataset& ds)
{
    ds.fieldByName(QStringLiteral("knig"))->setAsInteger(sessionInt("KNIG"));
}

// Outside the register an edit needs only the live server, because module windows keep their own
// options on the client row. With registerInCharge set, mozePromeni must be on too. This matches
// the write rule, which asks for f00 in that same case.
void Dm1Clients::QclientsBeforeEdit(Dataset& ds)
{
    if (!liveServer())
        ds.abortSilently();
    if (registerInCharge && !mozePromeni)
        ds.abortSilently();
}

// Stricter than the edit check: adding or deleting a client needs mozePromeni whether or not
// registerInCharge is set.
void Dm1Clients::QclientsBeforeInsertDelete(Dataset& ds)
{
    if (!mozePromeni || !liveServer())
        ds.abortSilently();
}

// The handlers are attached to the fields after opening, when the field objects can be looked up
// by name.
void Dm1Clients::QclientsAfterOpen(Dataset& ds)
{
    // A new client number carries over to the partner group and the product group: typing 7 sets
    // grupaf and grupap to 7 as well. addClient writes the same values directly.
    ds.fieldByName(QStringLiteral("client"))->onChange = [](Field& f) {
        Dataset* d = f.dataset();
        d->fieldByName(QStringLiteral("grupaf"))->setAsInteger(f.asInteger());
        d->fieldByName(QStringLiteral("grupap"))->setAsInteger(f.asInteger());
    };
    ds.fieldByName(QStringLiteral("cl_ime"))->onChange = [this](Field& f) {
        Dataset* d = f.dataset();
        // Partner 1 of this client's own partner group stands for the firm.
        clientNamed(d->fieldByName(QStringLiteral("grupaf"))->asInteger(), f.asString());
        // cl_ime2 is the normalized name that the active list searches with its pattern, so it has
        // to follow each change of cl_ime.
        d->fieldByName(QStringLiteral("cl_ime2"))->setAsString(core::mb_en2(f.asString()));
    };
    // The three flags exclude one another: setting one to 1 clears the other two. Clearing assigns
    // 0, and the handlers of those fields return at once for anything but 1, so the changes do not
    // chase each other.
    for (const char* name : {"stazdop", "staznamin", "stazvodop"}) {
        ds.fieldByName(QLatin1String(name))->onChange = [name](Field& f) {
            if (f.asInteger() != 1)
                return;
            for (const char* other : {"stazdop", "staznamin", "stazvodop"})
                if (qstrcmp(other, name) != 0)
                    f.dataset()->fieldByName(QLatin1String(other))->setAsInteger(0);
        };
    }
}

// ---------------------------------------------------------- active clients

void Dm1Clients::QaktivniGuard(Dataset& ds)
{
    if (kadesum != 2 || !liveServer())
        ds.abortSilently();
}

void Dm1Clients::QaktivniNewRecord(Dataset& ds)
{
    ds.fieldByName(QStringLiteral("knig"))->setAsInteger(sessionInt("KNIG"));
    ds.fieldByName(QStringLiteral("godina"))->setAsInteger(sessionInt("godina"));
}

// Writes the normalized key back only when it differs. Without that test the assignment could set
// off the handler again without end.
void Dm1Clients::QaktivniAfterOpen(Dataset& ds)
{
    ds.fieldByName(QStringLiteral("grkplus2"))->onChange = [](Field& f) {
        const QString key = core::mb_en2(f.asString());
        if (key != f.asString())
            f.setAsString(key);
    };
}

// Adds one row to the open active list. Tenant and year come from QaktivniNewRecord, and the
// caller must have checked that the client is not there yet. `lani`, when given, must stand on the
// client's row of last year; null leaves the copied fields untouched.
void Dm1Clients::appendActive(int client, const Dataset* lani)
{
    Qaktivni.append();
    // The guard can refuse the append silently. Without this check the assignments below would run
    // with no new row to receive them.
    if (Qaktivni.lastOperationAborted())
        return;
    Qaktivni.fieldByName(QStringLiteral("client"))->setAsInteger(client);
    if (lani) {
        for (const char* name : {"knigovoditel", "grkplus2", "mdb"})
            Qaktivni.fieldByName(QLatin1String(name))->setValue(lani->fieldByName(QLatin1String(name))->value());
    }
    Qaktivni.post();
    Qaktivni.refresh();
}

// Activates the register's current client for the session's year and returns true when the list
// shows it as added. It gives false for an empty register, a client already active, or a masked
// client while the list hides masked ones.
bool Dm1Clients::aktivirajKlient()
{
    if (!Qclients.isActive() || Qclients.isEmpty())
        return false;
    const int knig = sessionInt("KNIG");
    const int godina = sessionInt("godina");
    const int client = Qclients.fieldByName(QStringLiteral("client"))->asInteger();
    Qlanski.close();
    Qlanski.setParam(QStringLiteral("knig"), knig);
    // Last year's rows supply the bookkeeper and the other copied fields: in year 2025 this reads
    // 2024.
    Qlanski.setParam(QStringLiteral("godina"), godina - 1);
    Qlanski.open();
    Qaktivni2.close();
    Qaktivni2.setParam(QStringLiteral("knig"), knig);
    Qaktivni2.setParam(QStringLiteral("godina"), godina);
    Qaktivni2.open();
    // Opens the guard for the append. It stays 2 afterwards, also when a check below returns
    // false, so a caller that needs the former value must save it, as novKlient does.
    kadesum = 2;
    // Qaktivni2 has no group, name or mask condition, so it also finds a client that the visible
    // list leaves out. Testing Qaktivni alone could add such a client twice.
    if (Qaktivni2.locate(QStringLiteral("client"), client))
        return false;
    if (Qclients.fieldByName(QStringLiteral("maskiran"))->asInteger() == 1 && Qaktivni.filtered())
        return false;
    if (!Qaktivni.isActive())
        Qaktivni.open();
    if (Qaktivni.locate(QStringLiteral("client"), client))
        return false;
    // The locate also places Qlanski on the row appendActive copies from; a client that was not
    // active last year gets null instead.
    const bool wasActive = Qlanski.locate(QStringLiteral("client"), client);
    const int before = Qaktivni.recordCount();
    appendActive(client, wasActive ? &Qlanski : nullptr);
    return Qaktivni.recordCount() > before || Qaktivni.locate(QStringLiteral("client"), client);
}

// Tries each client with activ = 1 in turn and counts those really added. aktivirajKlient works on
// the current client, which is why the register itself is walked; it ends past its last row.
int Dm1Clients::aktivirajSiteAktivni()
{
    int added = 0;
    for (Qclients.first(); !Qclients.eof(); Qclients.next())
        if (Qclients.fieldByName(QStringLiteral("activ"))->asInteger() == 1 && aktivirajKlient())
            ++added;
    return added;
}

// Carries last year's active clients into the session's year and returns the count. Clients gone
// from the register, no longer marked activ, or already in the list are passed over. Unlike
// aktivirajSiteAktivni it starts from last year's rows, so a client new this year is not
// considered.
int Dm1Clients::aktivirajOdPrethodna()
{
    // Masked clients must be visible to the locate below, or one already active would look absent.
    // The filter stays off when the method ends.
    Qaktivni.setFiltered(false);
    kadesum = 2;
    Qlanski.close();
    Qlanski.setParam(QStringLiteral("knig"), sessionInt("KNIG"));
    Qlanski.setParam(QStringLiteral("godina"), sessionInt("godina") - 1);
    Qlanski.open();
    if (!Qaktivni.isActive())
        Qaktivni.open();
    int added = 0;
    for (Qlanski.first(); !Qlanski.eof(); Qlanski.next()) {
        const int client = Qlanski.fieldByName(QStringLiteral("client"))->asInteger();
        // Besides testing that the client exists, this makes it the register's current one, which
        // the activ check then reads.
        if (!Qclients.locate(QStringLiteral("client"), client))
            continue;
        if (Qclients.fieldByName(QStringLiteral("activ"))->asInteger() != 1)
            continue;
        if (Qaktivni.locate(QStringLiteral("client"), client))
            continue;
        appendActive(client, &Qlanski);
        ++added;
    }
    return added;
}

// Fills empty bookkeepers downwards from the nearest filled row above. A, empty, empty, B, empty
// becomes A, A, A, B, B; empty rows before the first name stay empty. The result depends on the
// list's order and on which rows the filter shows.
void Dm1Clients::prenesiKnigovoditel()
{
    QString last;
    for (Qaktivni.first(); !Qaktivni.eof(); Qaktivni.next()) {
        const QString k = Qaktivni.fieldByName(QStringLiteral("knigovoditel"))->asString();
        if (!k.isEmpty()) {
            last = k;
        } else if (!last.isEmpty()) {
            if (!data::startEdit(Qaktivni))
                return;
            Qaktivni.fieldByName(QStringLiteral("knigovoditel"))->setAsString(last);
            Qaktivni.post();
        }
    }
}

// Keeps the first row of each client and removes those after it, returning how many went.
// Duplicates must be neighbours, which the query's order by client ensures; idaktivni as second
// key makes the oldest id the one kept. Clients 3, 3, 3, 5 lose two rows and the result is 2.
int Dm1Clients::otstraniDvojni()
{
    int removed = 0;
    Qaktivni.first();
    while (!Qaktivni.eof()) {
        const int client = Qaktivni.fieldByName(QStringLiteral("client"))->asInteger();
        Qaktivni.next();
        while (!Qaktivni.eof() && Qaktivni.fieldByName(QStringLiteral("client"))->asInteger() == client) {
            // No next() follows, since after a removal the row behind it becomes the current one.
            Qaktivni.remove();
            // A refused removal leaves the same row current, and the loop would never end.
            if (Qaktivni.lastOperationAborted())
                return removed;
            ++removed;
        }
    }
    return removed;
}

// --------------------------------------------------------- client register

std::optional<int> Dm1Clients::novKlient(const QString& typedNumber, bool mayChangeGoods)
{
    mozePromeni = true;
    // A pending edit in the register has to be settled before the refresh further down replaces
    // its rows.
    if (Qclients.isActive())
        Qclients.checkBrowseMode();
    data::Session session = m_shell.writingSession();
    // The client part's own supply of the flag (the main window sets both).
    session.liveServer = liveServer();
    std::optional<int> typed;
    if (!typedNumber.trimmed().isEmpty()) {
        bool ok = false;
        // "12" asks for client 12, text that is not a number counts as 1, and a blank field leaves
        // `typed` empty so that addClient claims the next number.
        typed = typedNumber.trimmed().toInt(&ok);
        if (!ok)
            typed = 1;
    }
    const std::optional<int> added = addClient(Qclients.connection(), session, typed);
    if (!added)
        return std::nullopt;
    const int number = *added;
    if (Qclients.isActive()) {
        Qclients.refresh();
    } else {
        Qclients.setParam(QStringLiteral("knig"), session.knig);
        Qclients.open();
    }
    // The steps below read the groups and activate whatever client is current, so the register
    // must stand on the new one first.
    Qclients.locate(QStringLiteral("client"), number);
    if (Qclients2.isActive())
        Qclients2.refresh();
    if (Qaktivni.isActive())
        Qaktivni.refresh();

    Query& comp = m_shell.Qcomp;
    // When the session record cannot be edited the new client still exists, so its number is
    // returned; activation, partners and the general group are left out.
    if (!data::startEdit(comp))
        return number;
    comp.fieldByName(QStringLiteral("client"))->setAsInteger(number);
    comp.fieldByName(QStringLiteral("grupaf"))->setAsInteger(clientFlag(QStringLiteral("grupaf")));
    comp.fieldByName(QStringLiteral("grupap"))->setAsInteger(clientFlag(QStringLiteral("grupap")));
    comp.fieldByName(QStringLiteral("gr_pl"))->setAsString(clientText(QStringLiteral("gr_pl")));
    comp.post();

    // aktivirajKlient sets kadesum to 2, so the former value is put back and the active list is as
    // guarded as before.
    const int owner = kadesum;
    aktivirajKlient();
    kadesum = owner;
    initialPartnersWanted();
    if (mayChangeGoods)
        ensureGeneralProductGroup();
    return number;
}

// Makes sure the current client's product group list contains group 000. Opening the list with the
// client's keys also gives the new row its knig and grupap through onNewRecord.
void Dm1Clients::ensureGeneralProductGroup()
{
    if (!Qclients.isActive() || Qclients.isEmpty())
        return;
    Qgrupaproizv.close();
    Qgrupaproizv.setParam(QStringLiteral("knig"), clientFlag(QStringLiteral("knig")));
    Qgrupaproizv.setParam(QStringLiteral("grupap"), clientFlag(QStringLiteral("grupap")));
    Qgrupaproizv.open();
    if (Qgrupaproizv.locate(QStringLiteral("grp"), QStringLiteral("000")))
        return;
    Qgrupaproizv.append();
    // Assigning grp runs its change handler, which composes cgrp from the keys onNewRecord has
    // already filled.
    Qgrupaproizv.fieldByName(QStringLiteral("grp"))->setAsString(QStringLiteral("000"));
    Qgrupaproizv.fieldByName(QStringLiteral("grupa_opis"))->setAsString(kGeneralGroupName);
    try {
        Qgrupaproizv.post();
    } catch (const DbError& e) {
        // Another workstation made it at the same moment.
        Qgrupaproizv.cancel();
        // A duplicate key means the wanted group exists, so the list is just read again; any other
        // database error goes on to the caller.
        if (!e.isDuplicateKey())
            throw;
        Qgrupaproizv.refresh();
    }
}

// Recomputes cl_ime2 for the whole register with the same function the cl_ime handler uses. Rows
// are posted one by one, so if an edit is refused partway the earlier rows keep their new values.
void Dm1Clients::rebuildSearchNames()
{
    for (Qclients.first(); !Qclients.eof(); Qclients.next()) {
        if (!data::startEdit(Qclients))
            return;
        Qclients.fieldByName(QStringLiteral("cl_ime2"))
            ->setAsString(core::mb_en2(Qclients.fieldByName(QStringLiteral("cl_ime"))->asString()));
        Qclients.post();
    }
}

// Stores a client by direct SQL, past the dataset's guards, so the right is checked here. Returns
// nothing when the session may not write or the typed number is taken; otherwise the number
// stored.
std::optional<int> addClient(data::Connection& conn, const data::Session& session, std::optional<int> typed)
{
    const data::WriteRule writeRule(session, data::Right("f00"), data::WriteScope::Any);
    // Turns away a session without the right before a transaction is begun; guardWrite applies the
    // same rule again inside it.
    if (!data::mayWrite(session, writeRule.right(), writeRule.scope()))
        return std::nullopt;
    // Workstations adding clients at once take turns on the tenant's series
    // lock row; a number stored past it meanwhile runs the unit again.
    const data::RetryRule rule{.raceKeys = {QStringLiteral("clients_knig_client")}};
    return data::runTransaction(conn, [&](data::Connection& c) -> std::optional<int> {
        data::guardWrite(c, writeRule);
        const QString series = clientSeries(session.knig);
        int number = 0;
        if (typed) {
            // The lock comes before the count. In the opposite order two workstations could both
            // find the typed number free.
            data::lockRow(c, series);
            if (c.scalar("select count(*) from clients where (knig=?) and (client=?)", {session.knig, *typed}).toInt())
                return std::nullopt;
            number = *typed;
        } else {
            // Without a typed number the next one is claimed from the series, with the tenant's
            // highest stored client given as its starting point.
            number = int(data::claimNumber(c, series, data::Sql("select max(client) from clients where knig=?", {session.knig})));
        }
        // The register's field rules: the partner and item groups follow the
        // number, and so does the payroll group of a new client.
        c.exec("insert into clients (knig, client, grupaf, grupap, gr_pl) values (?,?,?,?,?)",
               {session.knig, number, number, number, QString::number(number)});
        return number;
    }, rule);
}

// ------------------------------------------------------- first installation

int bootstrapFirstClient(data::Connection& conn, int knig, int godina, const QString& cl_ime)
{
    data::Transaction tx(conn);
    data::guardWrite(conn, installationRule());
    // The tenant's client series: a second installation run waits and then
    // finds the first client and its year.
    data::lockRow(conn, clientSeries(knig));
    QVariant first = conn.scalar("SELECT MIN(client) FROM clients WHERE knig=?", {knig});
    // MIN over no rows gives NULL, which is how a tenant without clients is recognised.
    if (first.isNull() || !first.isValid()) {
        conn.exec("INSERT INTO clients (knig, client, cl_ime, cl_ime2, grupaf, grupap, gr_pl)"
                  " VALUES (?, 1, ?, ?, 1, 1, '1')",
                  {knig, cl_ime, core::mb_en2(cl_ime)});
        first = 1;
    }
    const int client = first.toInt();
    // Read back from the row, because a client that already existed may have a product group other
    // than its own number.
    const int grupap = conn.scalar("SELECT grupap FROM clients WHERE knig=? AND client=?", {knig, client}).toInt();
    // Setting godina to itself changes nothing; it only keeps an already present year from raising
    // an error.
    conn.exec("INSERT INTO godini (godina) VALUES (?) ON DUPLICATE KEY UPDATE godina=godina", {godina});
    if (!conn.scalar("SELECT COUNT(*) FROM aktivni WHERE knig=? AND godina=? AND client=?",
                     {knig, godina, client})
             .toInt())
        conn.exec("INSERT INTO aktivni (knig, godina, client) VALUES (?, ?, ?)", {knig, godina, client});
    // Direct SQL bypasses the grp handler, so cgrp is passed ready made. An existing group 000
    // keeps its own description.
    conn.exec("INSERT INTO grupaproizv (knig, grupap, grp, grupa_opis, cgrp) VALUES (?, ?, '000', ?, ?)"
              " ON DUPLICATE KEY UPDATE grp=grp",
              {knig, grupap, kGeneralGroupName, generalGroupKey(knig, grupap)});
    tx.commit();
    return client;
}

} // namespace kovra::shell
