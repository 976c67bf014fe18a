// The payroll window's monthly return for the tax office and the import of
// a client's earlier returns.

#include "core/codepage.h"
#include "core/errors.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "office/filenames.h"
#include "payroll/dm2_payroll.h"
#include "payroll/exact.h"
#include "payroll/mpin_txt_read.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

namespace kovra::payroll {

using core::Currency;
using data::Dataset;
using data::F;
using data::FieldType;
using data::hasRows;

namespace {

// Amounts are bound as their decimal text, so they reach the database without passing through a
// floating-point number.
QVariant money(Currency v) { return v.toString(); }

// The client's columns an imported return fills while they are empty, with
// the payer line's field and the column's width.
struct ClientColumn {
    const char* column;
    // Counted from 1 as in the payer line; the import subtracts one to index the parsed list.
    int field;
    // Longer values are cut to this many characters before the update.
    int width;
};
// The column names are pasted into the text of the update statement, so they must stay constants
// written here. The payer's name, field 3, is absent because it needs a conversion and a check of
// its own; the import handles it separately.
constexpr ClientColumn kClientColumns[] = {
    {"cl_edb", 1, 20},  {"cl_mb", 2, 10},   {"telp", 4, 5},     {"cl_tel1", 5, 30},  {"cl_tel2", 6, 30},
    {"cl_adresa", 7, 45}, {"cl_mesto", 9, 20}, {"opst", 11, 5}, {"cl_post", 12, 20}, {"kontakt", 13, 25},
    {"tel3", 14, 25},   {"email", 15, 45},
};

// Keys on which a collision counts as a race with another writer, letting the transaction body run
// again. The import's body therefore has to be repeatable from its first statement.
const data::RetryRule kImportRace{.raceKeys = {QStringLiteral("plata1_key"), QStringLiteral("pl_rab_key")}};

} // namespace

// Defines the two in-memory tables behind the import's choice of taxpayer and file. It must run
// before findTaxpayers and listReturnFiles, which empty and fill them. The widths of edb,
// imeklient and imefajl are the lengths those methods cut their values to, so change both
// together.
void Dm2Payroll::setUpMpinImport()
{
    Mkli.setObjectName(QStringLiteral("Mkli"));
    Mkli.addFieldDef(QStringLiteral("edb"), FieldType::String, 15);
    Mkli.addFieldDef(QStringLiteral("imeklient"), FieldType::String, 25);
    Mkli.createTable();
    Mmpinfiles.setObjectName(QStringLiteral("Mmpinfiles"));
    Mmpinfiles.addFieldDef(QStringLiteral("imefajl"), FieldType::String, 45);
    Mmpinfiles.addFieldDef(QStringLiteral("x"), FieldType::String, 1);
    Mmpinfiles.addFieldDef(QStringLiteral("celoime"), FieldType::String, 255);
    Mmpinfiles.addFieldDef(QStringLiteral("godina"), FieldType::String, 4);
    Mmpinfiles.addFieldDef(QStringLiteral("mesec"), FieldType::String, 2);
    Mmpinfiles.addFieldDef(QStringLiteral("vid"), FieldType::String, 3);
    Mmpinfiles.createTable();
    // A listed file is kept until a later one of the same return replaces it.
    Mmpinfiles.onNewRecord = [](Dataset& ds) { F(ds, "x")->setAsString(QStringLiteral("*")); };
}

// ---------------------------------------------------------------- the return

Dm2Payroll::PayrollReturn Dm2Payroll::payrollReturn()
{
    // Everything the return depends on is checked before any line is built, so a missing payroll,
    // month or tax number ends in an error and not in a partial text.
    if (!hasRows(Qplata1))
        throw MpinError(QStringLiteral("Нема отворена плата."));
    if (!Qpl_mpar.isActive())
        Qpl_mpar.open();
    const auto m = month();
    if (!m)
        throw MpinError(QStringLiteral("Нема месечни параметри за %1").arg(F(Qplata1, "godmes")->asString()));
    // Puts the client in place before the text helper below starts reading its columns.
    locateClient();
    auto text = [this](const char* name) { return m_clients.clientText(QLatin1String(name)); };
    const QString obligation = F(Qplata1, "obvrska")->asString().trimmed();
    const QString vid = text("vid").trimmed();
    const QString mes = F(Qplata1, "mes")->asString();
    const int godina = F(Qplata1, "godina")->asInteger();
    // The number is used in its normalised form for the payer line, the folder and the file name,
    // so an empty one cannot be let through.
    const QString edb = MpinTextWriter::taxNumber(text("cl_edb"));
    if (edb.isEmpty())
        throw MpinError(QStringLiteral("Клиентот нема даночен број: пријавата не е креирана."));
    const QString kind = MpinTextWriter::payerKind(vid, obligation);

    MpinReturnRules rules;
    rules.obligation = obligation;
    rules.denovi = m->denovi;
    rules.agent = MpinTextWriter::agentCase(obligation, vid);
    const QString folio1 = F(Qplata1, "folio1")->asString().trimmed();
    // In the agent case a filled folio1 on the payroll replaces the client's own address; when
    // folio1 is blank, or outside that case, the client's address is used. The payer line below
    // takes the same value, so the rules and the text agree.
    rules.email = rules.agent && !folio1.isEmpty() ? folio1 : text("email");

    MpinPayer payer;
    payer.edb = edb;
    payer.mb = text("cl_mb");
    payer.ime = core::mb_en(text("cl_ime"));
    payer.tel1 = text("cl_tel1");
    payer.tel2 = text("cl_tel2");
    payer.adresa = text("cl_adresa");
    payer.mesto = text("cl_mesto");
    payer.opst = text("opst");
    payer.post = text("cl_post");
    payer.kontakt = text("kontakt");
    payer.tel3 = text("tel3");
    payer.email = rules.email;

    PayrollReturn out;
    MpinTextWriter& w = out.text;
    // The rules are set before any line is written. The lines then follow a fixed order of month,
    // return, payer and employees: findTaxpayers reads the payer from the third line of such a
    // file, and listReturnFiles the period from the second.
    w.setRules(rules);
    w.monthLine(*m);
    w.returnLine(mes, godina, obligation, kind);
    w.payerLine(payer);
    Dataset& r = Qplata2_mpin;
    // Reopened with the current payroll's vrska, so the rows belong to the payroll on which
    // Qplata1 stands.
    data::reopen(Qplata2_mpin, {{"vrska", F(Qplata1, "vrska")->asString()}});
    // Closes the rows on every way out, including an exception thrown while an employee line is
    // built.
    const auto close = qScopeGuard([this] { Qplata2_mpin.close(); });
    for (r.first(); !r.eof(); r.next())
        w.employee(mpinRowOf(r));
    // Only the file name goes through safeFileName; the folder keeps its separators. The text and
    // its path are handed back together, and this method does not save the file itself.
    out.path = MpinTextWriter::folder(edb, godina) + u'/'
               + office::safeFileName(MpinTextWriter::collectiveFileName(edb, godina, mes, obligation, kind));
    return out;
}

void Dm2Payroll::markReleased()
{
    Qplata1.edit();
    // An edit the dataset refuses leaves the row unmarked and raises no error here.
    if (Qplata1.lastOperationAborted())
        return;
    F(Qplata1, "z1")->setAsInteger(1);
    Qplata1.post();
}

// ---------------------------------------------------------------- the import

Dm2Payroll::ImportResult Dm2Payroll::Importiraj_plata(const QString& path)
{
    // The file is read and checked in full before the transaction starts. One transaction then
    // writes the payroll header, the client's empty columns, the employees and one plata2 row per
    // pay line, so a failure on a late line also undoes the earlier ones.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("Датотеката не може да се отвори: %1").arg(file.errorString()), path);
    const MpinFile f = readMpinFile(file.readAll(), QFileInfo(path).fileName());
    file.close();

    // The file's taxpayer must be the client (a client without a number takes any).
    locateClient();
    const QString own = MpinTextWriter::taxNumber(m_clients.clientText(QStringLiteral("cl_edb")));
    const QString theirs = f.payer.value(0).trimmed();
    if (!own.isEmpty() && own != theirs)
        throw MpinError(QStringLiteral("Razlicni danocni broevi ") + theirs + QStringLiteral("  ") + own);
    const QString vid = m_clients.clientText(QStringLiteral("vid")).trimmed();
    // Read before the transaction, so it tells whether the client had a name before this import.
    const bool clientNamed = !m_clients.clientText(QStringLiteral("cl_ime")).trimmed().isEmpty();

    // Year 2024 and month 03 give 2024-03, the form in which pl_mpar is searched.
    const QString godmes = QString::number(f.godina) + u'-' + f.mes;
    // A query of its own, because the file's month need not be that of the payroll now open.
    data::Query par;
    par.setConnection(&m_conn);
    par.setSql(QStringList{QStringLiteral("select * from pl_mpar where godmes=:godmes")});
    par.setParam(QStringLiteral("godmes"), godmes);
    par.open();
    const std::optional<MonthParams> params = monthParamsOf(par);
    // The month's hours are the divisor and its dosl the ceiling of the exemption worked out
    // below, so the import stops here while nothing has been written.
    if (!params || !params->usable())
        throw MpinError(QStringLiteral("%1: нема месечни параметри за %2, ништо не е вчитано.").arg(f.name, godmes));

    const data::Session s = m_shell.scope();
    const QString kroz = f.kroz();
    // The key that ties the plata2 rows to their plata1 header. It is built from the file's year,
    // not the session's: a kcg of K, month 03 and a kroz of /1 would give K#03/1.
    const QString vrska = s.kcgOf(f.godina) + u'#' + f.mes + kroz;
    // Used twice. The plain count is a cheap early exit; the locking one, inside the transaction,
    // decides, because another user may have added the same payroll in between.
    const auto exists = [&](data::Connection& c, bool lock) {
        return c.scalar(data::Sql(lock ? "select count(*) from plata1 where vrska=? for update"
                                       : "select count(*) from plata1 where vrska=?",
                                  {vrska}))
                   .toInt()
               > 0;
    };
    // Leaving here, before the guard below exists, keeps the employee dataset untouched.
    if (exists(m_conn, false))
        return ImportResult::Exists;

    // The import switches the employee filter off, so its state is remembered and put back by the
    // guard on success, refusal or exception.
    const bool wasFiltered = Qpl_rab.filtered();
    const auto refresh = qScopeGuard([&] {
        // Employees posted by an attempt that was rolled back go too.
        Qpl_rab.close();
        Qpl_rab.open();
        Qpl_rab.setFiltered(wasFiltered);
    });
    // Taken once outside the body, so a repeated attempt writes the same date into the three date
    // columns.
    const QDate today = m_shell.clock().date();
    const ImportResult result = data::runTransaction(
        m_conn,
        [&](data::Connection& c) {
            lockForWrite(c, QString());
            // Nothing has been inserted at this point, so the transaction ends without changes.
            if (exists(c, true))
                return ImportResult::Exists;
            c.exec(data::Sql("insert into plata1 (knig, client, godina, kcg, kn_cli, user_id, mes, godmes, kroz, vrska,"
                             " obvrska, datapresm, dataispl, dataizvod, aktiven) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,1)",
                             {s.knig, s.client, f.godina, s.kcgOf(f.godina), s.kn_cli(), s.userId, f.mes, godmes, kroz,
                              vrska, f.obligation, today, today, today}));
            for (const ClientColumn& col : kClientColumns) {
                // A payer line shorter than expected yields an empty value, which is skipped like
                // the "0" that stands for an absent one.
                const QString value = f.payer.value(col.field - 1).trimmed().left(col.width);
                if (value.isEmpty() || value == u"0")
                    continue;
                // The condition on the column itself keeps whatever the client already has. Both
                // %1 marks are replaced by the single argument; the values stay bound parameters.
                c.exec(data::Sql(QStringLiteral("update clients set %1=? where knig=? and client=? and %1=''")
                                     .arg(QLatin1String(col.column)),
                                 {value, s.knig, s.client}));
            }
            // payrollReturn passes the name through mb_en on the way out, so it goes through en_mb
            // on the way in, before the cut to 45 characters.
            const QString name = core::en_mb(f.payer.value(2).trimmed()).left(45);
            if (!clientNamed && !name.isEmpty() && name != u"0")
                c.exec(data::Sql("update clients set cl_ime=? where knig=? and client=? and cl_ime=''",
                                 {name, s.knig, s.client}));

            // Every attempt starts from the stored employees.
            Qpl_rab.close();
            Qpl_rab.open();
            // With a filter on, an employee hidden by it would not be found and would be added a
            // second time.
            Qpl_rab.setFiltered(false);
            // Declared inside the body so that a repeated attempt numbers the rows from 1 again.
            QHash<QString, int> seen;   // the lines of each employee, for their row numbers
            for (const MpinFileLine& l : f.lines) {
                const bool found = Qpl_rab.locate(QStringLiteral("mbroj"), l.mbroj);
                // Both the kind of client and the code on the line must match; the code 001 alone
                // does not make an owner.
                const bool owner = (vid == u"112" || vid == u"111") && l.sif_oslpd == u"001";
                const bool degree3 = l.degree == u"3";
                if (!found) {
                    Qpl_rab.append();
                    if (Qpl_rab.lastOperationAborted())
                        throw MpinError(QStringLiteral("%1, ред %2: вработениот %3 не може да се додаде.")
                                            .arg(f.name)
                                            .arg(l.line)
                                            .arg(l.mbroj));
                    // These fields are copied only for a new employee. For a known one the stored
                    // name, unit and municipality stay, and just the account, the degree and the
                    // owner mark can change.
                    F(Qpl_rab, "mbroj")->setAsString(l.mbroj);
                    F(Qpl_rab, "prezime")->setAsString(core::en_mb(l.prezime).left(20));
                    F(Qpl_rab, "ime")->setAsString(core::en_mb(l.ime).left(20));
                    F(Qpl_rab, "edin")->setAsString(l.edin);
                    F(Qpl_rab, "pez")->setAsString(l.pez);
                    F(Qpl_rab, "opstina")->setAsString(l.opstina);
                    F(Qpl_rab, "transakciona")->setAsString(l.transakciona);
                } else {
                    // An empty account in the file never clears the stored one.
                    const bool account = !l.transakciona.isEmpty()
                                         && F(Qpl_rab, "transakciona")->asString() != l.transakciona;
                    const bool degree = degree3 && F(Qpl_rab, "benstaz")->asString() != u"3";
                    const bool becomesOwner = owner && F(Qpl_rab, "sopstvenik")->asInteger() != 1;
                    // An employee for whom nothing differs is not opened for editing, so no save
                    // happens for them.
                    if (account || degree || becomesOwner) {
                        Qpl_rab.edit();
                        if (Qpl_rab.lastOperationAborted())
                            throw MpinError(QStringLiteral("%1, ред %2: вработениот %3 не може да се промени.")
                                                .arg(f.name)
                                                .arg(l.line)
                                                .arg(l.mbroj));
                        if (account)
                            F(Qpl_rab, "transakciona")->setAsString(l.transakciona);
                    }
                }
                // Any state but Browse means an append or edit is pending, so new and changed
                // employees share the marks and the save below. The marks are only ever set: a
                // line without them does not take them away.
                if (Qpl_rab.state() != data::DatasetState::Browse) {
                    if (degree3)
                        F(Qpl_rab, "benstaz")->setAsString(QStringLiteral("3"));
                    if (owner)
                        F(Qpl_rab, "sopstvenik")->setAsInteger(1);
                    saveEmployee();
                    // The row must be back in Browse before going on, since the payroll row below
                    // reads its codes and the next line moves the cursor. Throwing here rolls back
                    // the whole import.
                    if (Qpl_rab.lastOperationAborted() || Qpl_rab.state() != data::DatasetState::Browse)
                        throw MpinError(QStringLiteral("%1, ред %2: вработениот %3 не е зачуван.")
                                            .arg(f.name)
                                            .arg(l.line)
                                            .arg(l.mbroj));
                }
                // A seniority line has served its purpose by updating the employee: it gets no
                // plata2 row and takes no row number.
                if (l.seniority)
                    continue;
                // Read after the save, from the employee's row, because the codes of a new
                // employee are not in the file's line.
                const int sifra = F(Qpl_rab, "sifra")->asInteger();
                const QString csifra = F(Qpl_rab, "csifra")->asString();
                // Taken from the stored mark, so an employee already known as owner counts as one
                // even when this line lacks the code.
                const bool isOwner = F(Qpl_rab, "sopstvenik")->asInteger() == 1;
                // A missing entry starts at 0, so an employee's first pay line gets 1 and the
                // second 2. The number also ends vrska2, which keeps several lines of one person
                // apart.
                const QString brpri = QString::number(++seen[csifra]);
                // The exemption in proportion to the hours, never above the
                // net; none for the owner of a client of kind 112.
                Currency dosl, osnpd;
                if (!(vid == u"112" && isOwner)) {
                    // Regular and overtime hours together are measured against the month's hours:
                    // 88 of 176 gives 0.5, while 180 of 176 is held at 1. With a monthly dosl of
                    // 10000, half the hours give an exemption of 5000; on a net of 4000 it would
                    // stop at 4000.
                    const Exact share = min(Exact(l.cas_r + l.nad_cas) / Exact(params->casovi), Exact(1));
                    Currency net1 = l.plata_vkup - l.vk_odbit();
                    // Deductions larger than the gross pay would make the net negative; at zero,
                    // both the exemption and the base come out as zero.
                    if (net1 < Currency())
                        net1 = Currency();
                    // The share stays exact until here, so rounding happens once, on the final
                    // amount.
                    dosl = rounded(min(Exact(params->dosl) * share, Exact(net1)));
                    // Taken as the remainder after rounding, so the two parts add up to the net
                    // exactly: 22000 less 5000 leaves 17000.
                    osnpd = net1 - dosl;
                }
                // Columns and values are paired by position, so an entry added to one list needs
                // its partner at the same place in the other.
                QStringList columns{QStringLiteral("knig"),   QStringLiteral("client"),  QStringLiteral("godina"),
                                    QStringLiteral("vrska"),  QStringLiteral("godmes"),  QStringLiteral("sifra"),
                                    QStringLiteral("csifra"), QStringLiteral("brpri"),   QStringLiteral("vrska2"),
                                    QStringLiteral("edin"),   QStringLiteral("st_den"),  QStringLiteral("sif_staz"),
                                    QStringLiteral("sif_oslpd"), QStringLiteral("sif_drug"), QStringLiteral("pocet"),
                                    QStringLiteral("prest"),  QStringLiteral("sif_prom")};
                // The unit comes from the employee's row and not from the line, so a known
                // employee keeps the stored one. The st_den value is rounded to a whole number.
                QVariantList values{s.knig, s.client, f.godina, vrska, godmes, sifra, csifra, brpri,
                                    vrska + u'#' + QString::number(sifra) + u'#' + brpri,
                                    F(Qpl_rab, "edin")->asString(), qint64(l.st_den.roundToUnits()), l.sif_staz,
                                    l.sif_oslpd, l.sif_drug, l.pocet, l.prest, l.sif_prom};
                // Most amounts are copied from the line. The derived ones are zadrski, the
                // difference between plataef1 and zaisplata, the total of deductions, and the
                // exemption and base computed above.
                const std::pair<const char*, Currency> amounts[] = {
                    {"cas_r", l.cas_r},         {"cas_pr", l.cas_pr},       {"cas_ne", l.cas_ne},
                    {"nad_cas", l.nad_cas},     {"nad_iznos", l.nad_iznos}, {"cas_drug", l.cas_drug},
                    {"osn_drug", l.osn_drug},   {"plataef1", l.plataef1},   {"zaisplata", l.zaisplata},
                    {"zadrski", l.plataef1 - l.zaisplata}, {"plata_vkup", l.plata_vkup}, {"plata_ef", l.plata_ef},
                    {"pio1", l.pio1},           {"pio2", l.pio2},           {"zdrav1", l.zdrav1},
                    {"zdrav2", l.zdrav2},       {"dzdrav1", l.dzdrav1},     {"dzdrav2", l.dzdrav2},
                    {"nevrab1", l.nevrab1},     {"nevrab2", l.nevrab2},     {"persdan", l.persdan},
                    {"vk_odbit", l.vk_odbit()}, {"dosl", dosl},             {"osnpd", osnpd}};
                for (const auto& [column, v] : amounts) {
                    columns << QLatin1String(column);
                    values << money(v);
                }
                // When the percentage is not positive the column is left out of the insert, and
                // the database supplies its default.
                if (l.nad_proc > 0) {
                    columns << QStringLiteral("nad_proc");
                    values << l.nad_proc;
                }
                c.exec(data::insertRow(QStringLiteral("plata2"), columns, values));
            }
            return ImportResult::Imported;
        },
        kImportRace);
    // Runs once the transaction is over: the header list is read again and placed on the new
    // payroll. When the payroll already existed, the list keeps its position.
    if (result == ImportResult::Imported) {
        Qplata1.refresh();
        Qplata1.locate(QStringLiteral("vrska"), vrska);
    }
    return result;
}

void Dm2Payroll::findTaxpayers(const QString& search)
{
    // The file list belongs to a taxpayer chosen earlier, so it is cleared together with the
    // taxpayers.
    Mkli.emptyTable();
    Mmpinfiles.emptyTable();
    // The search text gets the same mb_en2 conversion as the names compared below, then loses the
    // MK prefix of a tax number and its spaces. If nothing remains, the list stays empty instead
    // of showing everyone.
    const QString key = core::mb_en2(search).remove(QStringLiteral("MK")).remove(u' ');
    if (key.isEmpty())
        return;
    const QString base = MpinTextWriter::returnsFolder();
    const int year = m_shell.scope().godina;
    // The earlier year comes first, so a name found there is kept and the current year's files are
    // not opened for it.
    const QStringList years{QString::number(year - 1), QString::number(year)};
    const QDir root(base);
    // Two passes, so folders starting with 4 are listed before those starting with 5, each group
    // sorted by name.
    for (const char* first : {"4*", "5*"})
        for (const QString& edb : root.entryList({QString::fromLatin1(first)}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QString name;
            bool any = false;
            for (const QString& y : years) {
                const QDir dir(root.filePath(edb + u'/' + y));
                if (!dir.exists())
                    continue;
                // A year folder is enough for the taxpayer to be listed. Without a readable file
                // the name stays empty, and only the number can match.
                any = true;
                if (!name.isEmpty())
                    continue;
                const QStringList files = dir.entryList({QStringLiteral("MPI3_") + edb + u'_' + y + QStringLiteral("*.txt")},
                                                        QDir::Files, QDir::Name);
                if (files.isEmpty())
                    continue;
                QFile file(dir.filePath(files.first()));
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                // Only the third line, the payer's, is needed, so at most 64 KB of the file is
                // read.
                const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
                if (lines.size() > 2)
                    name = core::en_mb(mpinField(core::fromCodepage(lines[2], core::Codepage::Cp1251, true), 3));
            }
            // Number and name are joined before the comparison, so one search box serves for part
            // of either.
            if (!any || !(edb + core::mb_en2(name)).contains(key))
                continue;
            Mkli.append();
            F(Mkli, "edb")->setAsString(edb.left(15));
            // The search uses the whole name; the cut to the column's width comes only here. A
            // name of "0" is shown as blank.
            F(Mkli, "imeklient")->setAsString(name == u"0" ? QString() : name.left(25));
            Mkli.post();
        }
    Mkli.first();
}

void Dm2Payroll::listReturnFiles(const QString& edb)
{
    Mmpinfiles.emptyTable();
    const QDir root(MpinTextWriter::returnsFolder());
    const int year = m_shell.scope().godina;
    QStringList paths;
    // The older year's files are listed first, and currentReturnFiles picks from each year's
    // folder separately.
    for (const QString& y : {QString::number(year - 1), QString::number(year)}) {
        const QDir dir(root.filePath(edb + u'/' + y));
        for (const QString& name : currentReturnFiles(
                 dir.entryList({QStringLiteral("MPI3_") + edb + u'_' + y + QStringLiteral("*.txt")}, QDir::Files)))
            paths << dir.filePath(name);
    }
    for (const QString& path : paths) {
        QFile file(path);
        QString period;
        // A file that cannot be opened is still listed, with its month, year and kind left blank.
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = file.read(4096).split('\n');
            if (lines.size() > 1)
                period = QString::fromLatin1(lines[1]);
        }
        Mmpinfiles.append();
        F(Mmpinfiles, "imefajl")->setAsString(QFileInfo(path).fileName().left(45));
        F(Mmpinfiles, "celoime")->setAsString(path);
        // The period is cut at fixed positions: a line starting 03 2024 101 gives month 03, year
        // 2024 and kind 101, and the characters between them are skipped. A line that is too short
        // gives empty parts.
        F(Mmpinfiles, "mesec")->setAsString(period.mid(0, 2));
        F(Mmpinfiles, "godina")->setAsString(period.mid(3, 4));
        F(Mmpinfiles, "vid")->setAsString(period.mid(8, 3));
        Mmpinfiles.post();
    }
    Mmpinfiles.first();
}

} // namespace kovra::payroll
