/*
 * Builds the printed interest list and hands it to the mail form. prepareInterestList fills the
 * header record of the shared reports form, binds the client, the partner, the current list and
 * its items to the layout, and returns finished pages. interestMail only composes the recipient,
 * subject, body and attachment path from the database. mailInterestList takes both results, writes
 * the pages to that path and fills the shared mail form, so it comes last.
 */
#include "statutory/interestprint.h"

#include "books/clientrow.h"
#include "core/errors.h"
#include "core/paths.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/session.h"
#include "data/sql.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "report/exports.h"
#include "shell/f_mail.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kovra::statutory {

using data::F;

namespace {

// A blank path or a directory counts as no file. The path is tested trimmed, so whoever passes it
// on has to trim it too, as prepareInterestList does.
bool isFile(const QString& path) { return !path.trimmed().isEmpty() && QFileInfo(path.trimmed()).isFile(); }

} // namespace

InterestPrintFlags interestPrintFlags(const QString& logo, const QString& logo3, const InterestPrintChoices& c)
{
    // The stamp needs both the choice and its file, while the title depends on the choice alone.
    return {isFile(logo) ? 1 : 0, c.stamp && isFile(logo3) ? 1 : 0, c.title ? 1 : 0};
}

// The remainder is padded to two digits, so 2005 gives "-05" and not "-5".
QString yearSuffix(int godina) { return QStringLiteral("-%1").arg(godina % 100, 2, 10, QLatin1Char('0')); }

QString interestPdfName(int broj, int godina)
{
    return QStringLiteral("kamatna lista ") + QString::number(broj) + yearSuffix(godina) + QStringLiteral(".pdf");
}

report::PreparedReport prepareInterestList(data::Connection& conn, const data::Session& s, const data::Dataset& lists,
                                           const data::Dataset& items, const InterestPrintChoices& c)
{
    // The reports form has to exist by now; the mail form, in contrast, is created on demand.
    ledger::Tf_reps& reps = *ledger::f_reps;
    auto client = books::clientRow(conn, s, books::letterheadFields());
    const InterestPrintFlags flags =
        interestPrintFlags(client->get(QStringLiteral("logo")).toString(), client->get(QStringLiteral("logo3")).toString(), c);
    // The flags are worked out before these two lines, which overwrite the paths they were read
    // from. A path whose flag is 0 becomes empty, so the layout gets no missing picture and no
    // stamp that was not chosen.
    client->set(QStringLiteral("logo"), flags.ima ? client->get(QStringLiteral("logo")).toString().trimmed() : QString());
    client->set(QStringLiteral("logo3"), flags.ima2 ? client->get(QStringLiteral("logo3")).toString().trimmed() : QString());
    reps.newHeaderRow();
    F(reps.Mtemp, "ima")->setAsInteger(flags.ima);
    F(reps.Mtemp, "ima2")->setAsInteger(flags.ima2);
    F(reps.Mtemp, "izn1")->setAsLargeInt(flags.izn1);
    F(reps.Mtemp, "opis1")->setAsString(yearSuffix(s.godina));
    reps.Mtemp.post();

    // The list's partner as printed: number, name, town and address.
    auto partner = std::make_shared<report::ScratchRow>(
        QStringList{QStringLiteral("firma"), QStringLiteral("fir_ime"), QStringLiteral("fir_mesto"), QStringLiteral("fir_adresa")});
    {
        // The columns are paired with the field names of the row by position, so both lists keep
        // the same order. If no partner matches, the row stays unfilled and the list is still
        // printed.
        data::ResultSet rs = conn.query(data::Sql("select firma, fir_ime, fir_mesto, fir_adresa from firmi where cfirma=?",
                                                  {data::text(lists, "cfirma")}));
        if (rs.next())
            for (int i = 0; i < 4; ++i)
                partner->set(partner->fieldNames().at(i), rs.text(i));
    }

    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("statutory/frxRKam_lista.xml")));
    reps.prepare(rep, QStringLiteral("frxRKam_lista"), ledger::ReportTitle{});
    report::bindDataset(rep, QStringLiteral("Qkamati2"), items);
    // The current list alone, as one row.
    auto list = std::make_shared<report::ScratchRow>(lists.fieldNames());
    // Copying the current record into a row of its own leaves the cursor of lists where it is.
    for (const QString& f : lists.fieldNames())
        list->set(f, lists.fieldByName(f)->value());
    rep.bind(QStringLiteral("Qkamati1"), list);
    rep.bind(QStringLiteral("firmi"), partner);
    rep.bind(QStringLiteral("clients"), client);
    return rep.prepare();
}

InterestMail interestMail(data::Connection& conn, const data::Session& s, const QString& cfirma, const QDate& data3,
                          const QString& operatorName, const QString& pdf)
{
    InterestMail m;
    QString contact;
    {
        // An unknown partner leaves the recipient and contact empty and the greeting reads "Здраво
        // ,"; the mail is still composed.
        data::ResultSet p = conn.query(data::Sql("select email, contact from firmi where cfirma=?", {cfirma}));
        if (p.next()) {
            m.to = p.text(0).trimmed();
            contact = p.text(1).trimmed();
        }
    }
    QString ime, adresa, mesto;
    data::ResultSet c = conn.query(data::Sql("select cl_ime, cl_adresa, cl_mesto from clients where knig=? and client=?",
                                             {s.knig, s.client}));
    if (c.next()) {
        ime = c.text(0).trimmed();
        adresa = c.text(1).trimmed();
        mesto = c.text(2).trimmed();
    }
    m.subject = QStringLiteral("kamatna lista");
    m.attachment = pdf;
    m.body = QStringList{QStringLiteral("Здраво ") + contact + u',',
                         QString(),
                         QStringLiteral("Во прилог е пресметана каматна листа на отворени ставки што ги имаме со вашата фирма до ")
                             + data3.toString(QStringLiteral("dd.MM.yyyy")),
                         QStringLiteral("Благодариме,"),
                         QStringLiteral("Поздрав, ") + operatorName,
                         ime,
                         adresa,
                         mesto}
                 .join(u'\n');
    return m;
}

QString mailInterestList(const report::PreparedReport& pages, const InterestMail& mail)
{
    const QString path = mail.attachment;
    // The PDF comes first: if it can't be written, the throw leaves the mail form untouched, with
    // no attachment named that does not exist.
    if (!report::exportPdf(pages, path))
        throw core::KovraError(QStringLiteral("Каматната листа не е запишана: %1").arg(path));
    // The constructor is relied on to set f_mail, which the next statement reads. An open form is
    // reused, hence the clearing of the fields this mail does not use.
    if (!shell::f_mail)
        new shell::Tf_mail();
    shell::Tf_mail& form = *shell::f_mail;
    form.Edit1->setText(mail.to);
    form.Edit2->setText(mail.subject);
    form.Edit3->setText(path);
    form.Edit4->clear();
    form.Edit5->clear();
    form.Memo1->setPlainText(mail.body);
    form.showNormal();
    form.raise();
    return path;
}

} // namespace kovra::statutory
