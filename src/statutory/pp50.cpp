/*
 * Builds PP50 payment orders and renders them for preview or mail. Client fields are read into a
 * payer, one of the builders turns payer and amount into a Pp50Order, and preparePp50 copies that
 * order into the print table of ledger::f_reps and prepares the layout. Preview and mail both go
 * through that step, so they show the same content. An order is a plain value, but the print table
 * is shared, and ledger::f_reps must exist before an order is printed or mailed.
 */
#include "statutory/pp50.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "core/settings.h"
#include "data/fields.h"
#include "data/query.h"
#include "ledger/reports/reps.h"
#include "report/exports.h"
#include "shell/f_mail.h"
#include "statutory/xmlreturns.h"

#include <QFileInfo>

namespace kovra::statutory {

using data::F;

namespace {

// Fills the fields common to every kind of tax; the builders add period, amount, codes, purpose
// and mail texts.
Pp50Order payerFields(const Pp50Payer& p)
{
    Pp50Order o;
    o.opis1 = p.cl_ime + QStringLiteral(", ") + p.cl_mesto;
    o.opis2 = taxNumber(p.cl_edb);
    o.opis5 = p.opst;
    return o;
}

QString stars(const QString& amount) { return QStringLiteral("*** ") + amount; }

// The period is the whole calendar year: 2024 gives "01012024-31122024". Both profit-tax orders
// get the same file name here, so in the temp folder the later PDF takes the place of the earlier
// one.
Pp50Order profitTax(const Pp50Payer& p, int godina)
{
    Pp50Order o = payerFields(p);
    o.opis3 = pp50Period(QDate(godina, 1, 1), QDate(godina, 12, 31));
    o.fileName = QStringLiteral("Uplatnica PP50 za данок на добивка.pdf");
    o.body = QStringLiteral("Во прилог е уплатницата за данок на добивка");
    return o;
}

} // namespace

Pp50Payer pp50Payer(const data::Query& c)
{
    Pp50Payer p;
    // Pairs each register field with the member it fills; a new payer field needs its member and
    // one more pair here.
    for (const auto& [field, target] : {std::pair{"cl_ime", &p.cl_ime}, {"cl_mesto", &p.cl_mesto}, {"cl_edb", &p.cl_edb},
                                        {"opst", &p.opst}, {"email", &p.email}, {"upravitel", &p.upravitel}})
        *target = data::text(c, field);
    return p;
}

// The dates are joined without separators inside them; an invalid date leaves its side of the
// hyphen empty.
QString pp50Period(const QDate& from, const QDate& to)
{
    const QString f = QStringLiteral("ddMMyyyy");
    return from.toString(f) + u'-' + to.toString(f);
}

Pp50Order pp50Db(const Pp50Payer& p, int godina, qint64 line59)
{
    Pp50Order o = profitTax(p, godina);
    // Only this order formats its number with thousands separators; the VAT and advance orders
    // print plain digits.
    o.opis4 = stars(core::formatFloat(QStringLiteral("#,##0"), core::Currency::fromUnits(line59)));
    o.opis6 = QStringLiteral("01060");
    o.opis7 = QStringLiteral("711216");
    o.opis15 = QStringLiteral("Данок на добивка по ДБ");
    return o;
}

Pp50Order pp50DbVp(const Pp50Payer& p, int godina, const QString& annualTax)
{
    Pp50Order o = profitTax(p, godina);
    // The text is neither parsed nor reformatted, so separators, or an empty box, reach the order
    // as they are.
    o.opis4 = stars(annualTax);
    o.opis6 = QStringLiteral("01151");
    o.opis7 = QStringLiteral("711229");
    o.opis15 = QStringLiteral("Данок на добивка по ДБ-ВП");
    return o;
}

Pp50Order pp50Vat(const Pp50Payer& p, int no, const QDate& data1, const QDate& data2, qint64 pole31)
{
    // Refused before anything is built. Zero passes and prints as "*** 0".
    if (pole31 < 0)
        throw core::KovraError(QStringLiteral("Пријавата е за поврат: нема уплатница"));
    Pp50Order o = payerFields(p);
    o.opis3 = pp50Period(data1, data2);
    o.opis4 = stars(QString::number(pole31));
    o.opis6 = QStringLiteral("02687");
    o.opis7 = QStringLiteral("714116");
    o.opis15 = QStringLiteral("ДДВ за период %1 - %2").arg(core::shortDateText(data1), core::shortDateText(data2));
    o.fileName = QStringLiteral("Uplatnica PP50 za ddv %1.pdf").arg(no);
    o.body = QStringLiteral("Во прилог е уплатницата за ддв %1").arg(no);
    return o;
}

Pp50Order pp50Advance(const Pp50Payer& p, int godina, int mesec, qint64 plateno)
{
    // Must come before the date is made: month 13 would give an invalid QDate, and the period
    // would come out empty.
    if (mesec < 1 || mesec > 12)
        throw core::KovraError(QStringLiteral("Месецот на аконтацијата (%1) не е од 1 до 12: нема уплатница").arg(mesec));
    Pp50Order o = payerFields(p);
    const QDate first(godina, mesec, 1);
    // The last day is the first plus the month's length less one, which covers leap years: for
    // 2/2024, 1 February plus 28 days gives "01022024-29022024".
    o.opis3 = pp50Period(first, first.addDays(first.daysInMonth() - 1));
    o.opis4 = stars(QString::number(plateno));
    o.opis6 = QStringLiteral("01076");
    o.opis7 = QStringLiteral("711212");
    o.opis15 = QStringLiteral("Аконтација за данок на добивка за %1м/%2").arg(mesec).arg(godina);
    o.fileName = QStringLiteral("Uplatnica PP50 za akontacija za %1 mesec.pdf").arg(mesec);
    o.body = QStringLiteral("Во прилог е уплатницата за аконтацијата за данок на добивка за %1").arg(mesec);
    return o;
}

// The header row is made first, then filled and posted, so that the record is complete when the
// report is prepared from it.
report::PreparedReport preparePp50(const Pp50Order& o)
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.newHeaderRow();
    data::MemTable& m = reps.Mtemp;
    // The pairs point into the order, and each name must match a field of the print table. The
    // numbering jumps from opis7 to opis15.
    const std::pair<const char*, const QString*> fields[] = {{"opis1", &o.opis1}, {"opis2", &o.opis2}, {"opis3", &o.opis3},
                                                             {"opis4", &o.opis4}, {"opis5", &o.opis5}, {"opis6", &o.opis6},
                                                             {"opis7", &o.opis7}, {"opis15", &o.opis15}};
    for (const auto& [name, value] : fields)
        F(m, name)->setAsString(*value);
    m.post();
    report::Layout layout = report::Layout::load(report::Layout::filePath(QStringLiteral("statutory/frxRpp50mdb.xml")));
    // The form's picture is outside data; without it the fields print alone.
    const QString picture = core::Settings::instance().value(QStringLiteral("statutory.pp50_form")).trimmed();
    auto& objects = layout.title->objects;
    // Handles the first object named "Obrazec" and stops. The break is also needed because erase
    // invalidates the iterator. A setting that names a missing file is treated like an empty one.
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it->name == u"Obrazec") {
            if (!picture.isEmpty() && QFileInfo(picture).isFile())
                it->file = picture;
            else
                objects.erase(it);
            break;
        }
    // The layout is moved into the report, so changes to its objects have to be made before this
    // point.
    report::Report rep(std::move(layout));
    reps.prepare(rep, QStringLiteral("frxRpp50mdb"), ledger::ReportTitle{});
    return rep.prepare();
}

void printPp50(const Pp50Order& order)
{
    ledger::f_reps->showPreview(preparePp50(order), QStringLiteral("frxRpp50mdb"));
}

// The PDF is written before the mail form is touched, so a failed export throws and leaves the
// form as it was. The form is only filled and shown here; it refers to the PDF by its path.
QString mailPp50(const Pp50Order& order, const Pp50Payer& p, const QString& userName)
{
    const QString path = core::paths::tempFile(order.fileName);
    if (!report::exportPdf(preparePp50(order), path))
        throw core::KovraError(QStringLiteral("Уплатницата не е запишана: %1").arg(path));
    // The pointer from new is not kept: the line after relies on the constructor having set
    // shell::f_mail. An existing form is reused, which is why every field is set or cleared below.
    if (!shell::f_mail)
        new shell::Tf_mail();
    shell::Tf_mail& form = *shell::f_mail;
    form.Edit1->setText(p.email);
    form.Edit2->setText(order.fileName);
    form.Edit3->setText(path);
    form.Edit4->clear();
    form.Edit5->clear();
    // The empty strings become blank lines around the body: greeting, blank, body, blank, closing.
    form.Memo1->setPlainText(QStringList{QStringLiteral("Здраво ") + p.upravitel + u',', QString(), order.body, QString(),
                                         QStringLiteral("Поздрав, ") + userName}
                                 .join(u'\n'));
    form.showNormal();
    form.raise();
    return path;
}

} // namespace kovra::statutory
