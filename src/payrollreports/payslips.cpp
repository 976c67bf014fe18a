/*
 * Builds payslips and delivers them on screen, as PDF files or by e-mail. prepare() fills an
 * in-memory source with one record per pay row and binds it to the layout; run() decides what
 * becomes of the prepared report; Isp_Listi(), mailAll() and pdfAll() save pending pay rows once
 * and then go through run(). The sifra argument chooses the slips, but the name, address and file
 * name follow the current Qplata2 record, so the bulk methods locate the employee before calling
 * run(). The shared ledger::f_reps has to exist beforehand.
 */
#include "payrollreports/payslips.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/reports/reps.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "office/mail.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/dm2_payslips.h"
#include "report/datasource.h"
#include "report/exports.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

namespace kovra::payrollreports {

using core::Currency;
using data::F;

namespace {

const QString Layout = QStringLiteral("frxRIsp_list");

QString pdfFolder()
{
    const QString dir = core::paths::tempDir();
    QDir().mkpath(dir);
    return dir;
}

// A row of a table by its column names (plata4, pl_mpar).
QHash<QString, QVariant> rowOf(data::Connection& conn, const data::Sql& sql)
{
    // Takes the first record alone. With no record the hash stays empty, and a later value() gives
    // an invalid QVariant that reads as 0 through toInt().
    QHash<QString, QVariant> out;
    data::ResultSet rs = conn.query(sql);
    if (rs.next())
        for (int i = 0; i < rs.columnCount(); ++i) {
            const QVariant v = rs.value(i);
            // Amounts as the reports read them.
            out.insert(rs.columns()[size_t(i)].name,
                       v.metaType() == QMetaType::fromType<Currency>() ? QVariant(v.value<Currency>().toDouble()) : v);
        }
    return out;
}

double amountOf(const data::Dataset& ds, const char* field) { return data::amount(ds, field).toDouble(); }

} // namespace

// brpri tells apart the files of an employee with several pay rows: for code 15, "2" ends the
// mailed name in "15 2.pdf", while "1" is dropped and leaves "15 .pdf" with its space. Surname and
// name are added for PdfOnly, whose files stay in the folder.
QString payslipFileName(PayslipMode mode, const QString& godmes, int sifra, const QString& brpri,
                        const QString& prezime, const QString& ime)
{
    const QString suffix = brpri == u"1" ? QString() : brpri;
    QString name = QStringLiteral("Isplatno liste ") + godmes + u' ' + QString::number(sifra) + u' ' + suffix;
    if (mode == PayslipMode::PdfOnly)
        name += u' ' + core::mb_en2(prezime) + u' ' + core::mb_en2(ime);
    return name + QStringLiteral(".pdf");
}

QString columnLines(data::Dataset& rows, const char* field, bool amount)
{
    QStringList out;
    data::eachRow(rows, [&](data::Dataset& ds) {
        out << (amount ? core::formatFloat(QStringLiteral("#,##0"), data::amount(ds, field)) : data::text(ds, field));
    });
    return out.join(u'\n');
}

// Spaces around the number are allowed; empty text, "12a" or a value beyond int fails the
// conversion and raises an error naming the box.
int wholeNumberOf(const QString& text, const QString& boxName)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw core::KovraError(QStringLiteral("„%1“ во полето „%2“ не е цел број.").arg(text, boxName));
    return n;
}

Payslips::Payslips(Dm2Payslips& dm, payroll::Dm2Payroll& payroll) : m_dm(dm), m_payroll(payroll) {}

// Prepares one employee's slips, or the whole payroll's when sifra is 0: the query then gets 1 and
// 99999 as code limits instead of the same code twice. The unit filter works alike, with an empty
// text and "zzzz" when no unit is chosen.
report::PreparedReport Payslips::prepare(int sifra)
{
    data::Connection& conn = m_dm.connection();
    const data::Session s = m_dm.shell().activation.current();
    shell::Dm1Clients& clients = m_payroll.clients();
    const data::Query& header = m_payroll.Qplata1;
    const QString vrska = data::text(header, "vrska");
    const QString godmes = data::text(header, "godmes");

    // The firm lines: the group client first when the tenant has one.
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.newHeaderRow();
    data::reopen(m_dm.Qsuperclient, {{"knig", s.knig}});
    const QString client = clients.clientText(QStringLiteral("cl_ime"));
    if (data::hasRows(m_dm.Qsuperclient)) {
        F(reps.Mtemp, "opis1")->setAsString(data::text(m_dm.Qsuperclient, "cl_ime").left(80));
        F(reps.Mtemp, "opis2")->setAsString(client.left(30));
    } else {
        F(reps.Mtemp, "opis1")->setAsString(client.left(80));
    }
    reps.Mtemp.post();

    const QString unit = unitFilter();
    data::reopen(m_dm.Qisp_list2, {{"vrska", vrska},
                                  {"s1", sifra != 0 ? sifra : 1},
                                  {"s2", sifra != 0 ? sifra : 99999},
                                  {"e1", unit},
                                  {"e2", unit.isEmpty() ? QStringLiteral("zzzz") : unit}});

    const QHash<QString, QVariant> kinds =
        rowOf(conn, data::Sql("select * from plata4 where knig=?", {s.knig}));
    const QHash<QString, QVariant> params = rowOf(conn, data::Sql("select * from pl_mpar where godmes=?", {godmes}));

    data::Query& rows = m_dm.Qisp_list2;
    // The order of names is a contract: the query's own columns, then four per kind for kinds 0 to
    // 11, then the single values. The loop below appends to v by position, so a field added here
    // needs its value at the same place there.
    QStringList fields = rows.fieldNames();
    const QStringList extra{"cas%1", "izn%1", "opisk%1", "prock%1"};
    for (int k = 0; k < 12; ++k)
        for (const QString& f : extra)
            fields << f.arg(k);
    fields << QStringList{"vkupcas", "vkupiznos", "procent5", "mefikasnost", "koeficient", "cenabod3", "minbruto",
                          "pnz", "zdrv", "nevrb", "zzdrv", "pdan", "benst_t", "do_opis", "do_cas", "do_cena",
                          "do_iznos", "do_vk", "od_opis", "od_firma", "od_iznos", "od_vk", "kolku", "ra_firma",
                          "ra_partija", "ra_obvrska", "ra_iznos", "ra_ostatok", "dataprint", "nettotal"};
    auto source = std::make_shared<report::MemorySource>(fields);
    const int own = rows.fieldNames().size();
    const bool dataprint = clients.clientFlag(QStringLiteral("dataprint")) == 1;

    const auto lines = columnLines;

    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantList v;
        v.reserve(fields.size());
        for (int i = 0; i < own; ++i)
            v << rows.valueAt(r, i);
        // valueAt() above takes a row number, while data::text() and data::amount() read the
        // current record, so the cursor has to be moved before they are used.
        rows.setCurrentRow(r);
        const QString csifra = data::text(rows, "csifra");
        const QString brpri = data::text(rows, "brpri");
        data::reopen(m_dm.Qisp_list5, {{"vrska2", data::text(rows, "vrska2")}});
        // A '*' in znak switches kinds 1 to 8 to another rate: kind 3 reads proc33 instead of
        // proc3. Kinds 0 and 9 to 11 keep theirs.
        const bool starred = data::text(rows, "znak").contains(u'*');
        Currency hours, total;
        for (int k = 0; k < 12; ++k) {
            const QByteArray c = "cas" + QByteArray::number(k), z = "izn" + QByteArray::number(k);
            // A pay row without an additional calculation has no record here; its kinds are set to
            // zero instead of being read from an empty query.
            const Currency h = data::hasRows(m_dm.Qisp_list5) ? data::amount(m_dm.Qisp_list5, c.constData()) : Currency();
            const Currency a = data::hasRows(m_dm.Qisp_list5) ? data::amount(m_dm.Qisp_list5, z.constData()) : Currency();
            // Kinds weighted 0 are amounts, not hours.
            if (kinds.value(QString::fromLatin1(c)).toInt() != 0)
                hours += h;
            // Amounts count even where hours don't: a kind weighted 0 with 10 hours and 500 denars
            // adds 500 to total and nothing to hours. The weight is tested, not multiplied.
            total += a;
            const QString rate = starred && k >= 1 && k <= 8 ? QStringLiteral("proc3%1").arg(k) : QStringLiteral("proc%1").arg(k);
            v << h.toDouble() << a.toDouble() << kinds.value(QStringLiteral("opis%1").arg(k)) << kinds.value(rate);
        }
        v << hours.toDouble() << total.toDouble()
          << (data::hasRows(m_dm.Qisp_list5) ? amountOf(m_dm.Qisp_list5, "procent") : 0.0)
          << (data::hasRows(m_dm.Qisp_list5) ? amountOf(m_dm.Qisp_list5, "mefikasnost") : 0.0);
        // A point value on the pay row wins when it is above 0; otherwise cenabod of the payroll
        // header is used.
        const Currency unitPoint = data::amount(rows, "ecenabod");
        v << amountOf(header, "koeficient")
          << (unitPoint > Currency() ? unitPoint : data::amount(header, "cenabod")).toDouble()
          << params.value(QStringLiteral("minbruto")) << params.value(QStringLiteral("pnz"))
          << params.value(QStringLiteral("zdrv")) << params.value(QStringLiteral("nevrb"))
          << params.value(QStringLiteral("zzdrv")) << params.value(QStringLiteral("pdan"))
          << (starred ? QStringLiteral("бен.стаж") : QString());

        const std::initializer_list<std::pair<const char*, QVariant>> detail{{"vrska", vrska}, {"csifra", csifra},
                                                                             {"brpri", brpri}};
        for (data::Query* q : {&m_dm.Qisp_listdo1, &m_dm.Qisp_do2, &m_dm.Qisp_listod1, &m_dm.Qisp_od2})
            data::reopen(*q, detail);
        // Takes no brpri, unlike the four queries above, so two pay rows of one employee show the
        // same lines here.
        data::reopen(m_dm.Qpl_odb8, {{"csifra", csifra}, {"vrska", vrska}});
        v << lines(m_dm.Qisp_listdo1, "opis", false) << lines(m_dm.Qisp_listdo1, "cas", true)
          << lines(m_dm.Qisp_listdo1, "cena", true) << lines(m_dm.Qisp_listdo1, "iznos", true)
          << amountOf(m_dm.Qisp_do2, "vkiznos");
        v << lines(m_dm.Qisp_listod1, "opis", false) << lines(m_dm.Qisp_listod1, "fir_ime", false)
          << lines(m_dm.Qisp_listod1, "iznos", true) << amountOf(m_dm.Qisp_od2, "vkiznos")
          << data::number(m_dm.Qisp_od2, "kolku");
        v << lines(m_dm.Qpl_odb8, "fir_ime", false) << lines(m_dm.Qpl_odb8, "partija", false)
          << lines(m_dm.Qpl_odb8, "obvrska", true) << lines(m_dm.Qpl_odb8, "iznos", true)
          << lines(m_dm.Qpl_odb8, "ostatok", true);
        v << (dataprint ? 1 : 0)
          << (data::amount(rows, "plata_ef") + data::amount(rows, "nad_iznos")).toDouble();
        source->appendRow(v);
    }
    m_dm.Qpl_odb8.close();

    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("payrollreports/") + Layout + QStringLiteral(".xml"))));
    rep.bind(QStringLiteral("Isplist"), source);
    ledger::ReportTitle title;
    title.klient = client;
    title.godina = s.godina;
    title.dataprint = dataprint;
    rep.setVariable(QStringLiteral("cl_edb"), clients.clientText(QStringLiteral("cl_edb")));
    rep.setVariable(QStringLiteral("godmes"), godmes);
    reps.prepare(rep, Layout, title);
    return rep.prepare();
}

Payslips::Result Payslips::Isp_Listi(int sifra, PayslipMode mode)
{
    m_payroll.snimi_plata();
    return run(sifra, mode);
}

Payslips::Result Payslips::run(int sifra, PayslipMode mode)
{
    Result result;
    if (mode == PayslipMode::Screen) {
        ledger::f_reps->showPreview(prepare(sifra), Layout);
        return result;
    }
    const data::Query& row = m_payroll.Qplata2;
    QString ime, prezime, email;
    {
        data::ResultSet rs = m_dm.connection().query(
            data::Sql("select ime, prezime, email from pl_rab where csifra=?", {data::text(row, "csifra")}));
        if (rs.next()) {
            ime = rs.text(0);
            prezime = rs.text(1);
            email = rs.text(2).trimmed();
        }
    }
    // Checked before the PDF is made, so an employee without an address leaves no file behind. The
    // test looks for an '@' alone; the rest is up to the mailer.
    if (mode == PayslipMode::PdfAndMail && !email.contains(u'@')) {
        result.outcome = Outcome::NoAddress;
        return result;
    }
    const QString godmes = data::text(m_payroll.Qplata1, "godmes");
    result.file = office::pathUnder(pdfFolder(), payslipFileName(mode, godmes, data::number(row, "sifra"),
                                                                 data::text(row, "brpri"), prezime, ime));
    // A failed export throws, and the bulk methods don't catch it, so it ends their loop. A failed
    // mail is returned as Failed and the loop goes on.
    if (!report::exportPdf(prepare(sifra), result.file))
        throw core::KovraError(QStringLiteral("Не може да се запише „%1“.").arg(result.file));
    result.outcome = Outcome::Written;
    if (mode == PayslipMode::PdfOnly)
        return result;

    shell::Dm1Clients& clients = m_payroll.clients();
    const QString firm = clients.clientText(QStringLiteral("cl_ime"));
    office::MailMessage mail;
    mail.to = QStringList{email};
    mail.subject = QStringLiteral("Исплатно ливче за месец ") + godmes;
    mail.attachments = QStringList{result.file};
    mail.body = QStringList{QStringLiteral("Почитувани, "),
                            data::text(row, "ime") + u' ' + data::text(row, "prezime"),
                            QStringLiteral("Во прилог е исплатното ливче за месец ") + godmes,
                            QStringLiteral("од ") + firm,
                            QString(),
                            QStringLiteral("Поздрав, ") + data::text(m_dm.shell().Qcomp, "user_ime"),
                            QString(),
                            firm,
                            clients.clientText(QStringLiteral("cl_adresa")),
                            clients.clientText(QStringLiteral("cl_mesto"))}
                    .join(u'\n');
    try {
        office::Mailer::instance().send(mail);
    } catch (const std::exception& e) {
        result.outcome = Outcome::Failed;
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    // Reached after a successful send, so a failed mail keeps its PDF. The removal relies on
    // send() being done with the attachment when it returns. result.file still holds the old path.
    QFile::remove(result.file);
    result.outcome = Outcome::Sent;
    return result;
}

// Gives the codes in the order of the pay rows, once per employee however many rows they have,
// leaving out 0 and below. The list is completed first because the bulk loops move the same
// query's cursor with locate().
QList<int> Payslips::employeeCodes()
{
    QList<int> codes;
    data::Query& rows = m_payroll.Qplata2;
    data::eachRow(rows, [&](data::Dataset&) {
        const int sifra = data::number(rows, "sifra");
        if (sifra > 0 && !codes.contains(sifra))
            codes << sifra;
    });
    return codes;
}

// The code is the argument but the name comes from the current record, so the caller has to stand
// on that employee's row.
QString Payslips::employeeName(int sifra)
{
    return QString::number(sifra) + u' ' + data::text(m_payroll.Qplata2, "ime") + u' '
           + data::text(m_payroll.Qplata2, "prezime");
}

// from and to are positions in the employee list, counted from 1 and inclusive, not codes: with
// codes 10, 11, 15 and 20, 2 to 3 picks 11 and 15. Both are parsed before the save, so a wrong
// entry stops the method with nothing done. Reversed limits select nobody and end in the message.
Payslips::BulkSummary Payslips::mailAll(const QString& from, const QString& to)
{
    const int first = wholeNumberOf(from, QStringLiteral("од"));
    const int last = wholeNumberOf(to, QStringLiteral("до"));
    BulkSummary summary;
    m_payroll.snimi_plata();
    const QList<int> codes = employeeCodes();
    QList<int> chosen;
    for (int i = 0; i < codes.size(); ++i)
        if (i + 1 >= first && i + 1 <= last)
            chosen << codes[i];
    if (chosen.isEmpty()) {
        ui::Dialogs::instance().message(QStringLiteral("Нема вработени во избраниот опсег."));
        return summary;
    }
    if (!ui::Dialogs::instance().confirm(
            QStringLiteral("Да се испратат исплатните листи на %1 вработени по е-пошта?").arg(chosen.size())))
        return summary;
    data::Query& rows = m_payroll.Qplata2;
    int done = 0;
    for (int sifra : chosen) {
        ++done;
        if (status)
            status(QStringLiteral("Е-пошта: %1 / %2").arg(done).arg(chosen.size()));
        // A code that can't be located is passed over and appears in none of the three lists,
        // though the progress count includes it.
        if (!rows.locate(QStringLiteral("sifra"), sifra))
            continue;
        const Result r = run(sifra, PayslipMode::PdfAndMail);
        const QString who = employeeName(sifra);
        if (r.outcome == Outcome::Sent)
            summary.sent << who;
        else if (r.outcome == Outcome::NoAddress)
            summary.noAddress << who;
        else
            summary.failed << who + QStringLiteral(": ") + r.error;
    }
    QStringList text{QStringLiteral("Испратени: %1").arg(summary.sent.size())};
    if (!summary.noAddress.isEmpty())
        text << QStringLiteral("Без важечка е-пошта (не се испратени):") << summary.noAddress;
    if (!summary.failed.isEmpty())
        text << QStringLiteral("Неуспешно испраќање:") << summary.failed;
    ui::Dialogs::instance().message(text.join(u'\n'));
    if (status)
        status(QString());
    return summary;
}

// Writes the files without asking first and opens the folder at the end, even when there was
// nobody to write for. PdfOnly needs no address, so the summary fills just its files.
Payslips::BulkSummary Payslips::pdfAll()
{
    BulkSummary summary;
    m_payroll.snimi_plata();
    const QList<int> codes = employeeCodes();
    data::Query& rows = m_payroll.Qplata2;
    int done = 0;
    for (int sifra : codes) {
        ++done;
        if (status)
            status(QStringLiteral("PDF: %1 / %2").arg(done).arg(codes.size()));
        if (rows.locate(QStringLiteral("sifra"), sifra))
            summary.files << run(sifra, PayslipMode::PdfOnly).file;
    }
    if (status)
        status(QString());
    office::Desktop::instance().openFolder(pdfFolder());
    return summary;
}

} // namespace kovra::payrollreports
