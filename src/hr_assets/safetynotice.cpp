/*
 * Turns the due list of one firm's safety activities into a workbook, a PDF and a mail, and lays
 * out the history of one subject. The constructor takes the firm from the due list's current row
 * and its name and place from firmi; file names and later queries build on these, so the due list
 * must be filled before a SafetyNotice is made. savePdf() goes through prepare(), and the path it
 * returns can be handed to mail(). Both reports post the header row of `reps` before the layout
 * takes it.
 */
#include "hr_assets/safetynotice.h"

#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/query.h"
#include "data/sql.h"
#include "hr_assets/safety.h"
#include "ledger/reports/reps.h"
#include "office/filenames.h"
#include "report/dataset_source.h"
#include "report/exports.h"
#include "report/layout.h"
#include "report/report.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::hr_assets {

using data::F;

namespace {

bool pictureFile(const QString& path)
{
    return !path.trimmed().isEmpty() && QFileInfo(path.trimmed()).isFile();
}

// A read-only query of one statement, opened.
void openRows(data::Query& q, data::Connection& conn, const QString& sql,
              std::initializer_list<std::pair<const char*, QVariant>> params)
{
    q.setConnection(&conn);
    q.setReadOnly(true);
    q.setSql(sql);
    data::reopen(q, params);
}

// The layout of this folder, titled and with the header row of `reps`.
report::Report layout(ledger::Tf_reps& reps, const QString& name, const data::Session& session)
{
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("hr_assets/") + name + QStringLiteral(".xml")));
    ledger::ReportTitle title;
    title.klient = session.clientName;
    title.godina = session.godina;
    reps.prepare(rep, name, title);
    return rep;
}

// The activity of a due row: kind and code.
QString activityOf(const data::Dataset& due)
{
    // The # keeps the two parts apart: kind 1 with code 23 gives 1#23 and kind 12 with code 3
    // gives 12#3, where plain joining would give 123 for both.
    return F(due, "vid")->asString() + u'#' + F(due, "kod")->asString();
}

} // namespace

QString noticeNameText(const QString& firIme, const QString& firMesto)
{
    // The cut comes before mb_en2, so the 30 characters are counted in the original spelling, not
    // in the Latin one. The outer trim drops the blank that stays when the place is empty or the
    // cut falls just behind a blank.
    return core::mb_en2((firIme.trimmed() + u' ' + firMesto.trimmed()).left(30)).trimmed();
}

QString noticeFileName(const QString& nameText, const QDate& date, const QString& ending)
{
    // `ending` brings its own dot: with .pdf and 5 March 2024 the name ends in 05-03-2024.pdf.
    return QStringLiteral("Izvestuvanje ") + nameText + u' ' + date.toString(QStringLiteral("dd-MM-yyyy")) + ending;
}

SafetyNotice::SafetyNotice(data::Connection& conn, Dm7Safety& safety, data::Session session, QDate today)
    : m_conn(conn), m_safety(safety), m_session(std::move(session)), m_today(today)
{
    const data::Dataset& due = m_safety.Qbezb_idni;
    // An empty list leaves m_firma at 0 and the key and names empty; hasFirm() relies on that 0.
    if (!data::hasRows(due))
        return;
    m_firma = data::number(due, "firma");
    m_cfirma = m_session.cfirma(m_firma);
    data::ResultSet rs = m_conn.query("select fir_ime, fir_mesto from firmi where cfirma=?", {m_cfirma});
    if (rs.next()) {
        m_firIme = rs.text(0).trimmed();
        m_firMesto = rs.text(1).trimmed();
    }
}

QString SafetyNotice::nameText() const
{
    return noticeNameText(m_firIme, m_firMesto);
}

QString SafetyNotice::filePath(const QString& folder, const QString& ending) const
{
    // m_today is fixed at construction, so the workbook and the PDF of one notice differ in name
    // by the ending alone, even when saved on different days.
    return office::pathUnder(folder, noticeFileName(nameText(), m_today, ending));
}

office::Workbook SafetyNotice::workbook() const
{
    office::Workbook wb;
    office::Sheet& sh = wb.sheet(1);
    data::Query& due = m_safety.Qbezb_idni;
    sh.setValue(1, 1, data::text(due, "fir_ime"));
    sh.rowStyle(1).bold = true;
    const double widths[] = {25, 5, 35, 10, 10, 5};
    for (int c = 0; c < 6; ++c)
        sh.setColumnWidth(c + 1, widths[c]);
    const QStringList heads{QStringLiteral("Предвидена активност"), QStringLiteral("Рб"),
                            QStringLiteral("Вработени, опрема или локации"), QStringLiteral("Претходна активност"),
                            QStringLiteral("Планирана дата"), QStringLiteral("Остануваат денови")};
    for (int c = 0; c < heads.size(); ++c)
        sh.setValue(4, c + 1, heads.at(c));
    sh.rowStyle(4).bold = true;
    // The first activity raises the row before its heading, so row 5 stays empty, the heading
    // lands in row 6 and its subjects start in row 7. After two subjects the row stands at 9,
    // which becomes the empty row before the next heading in row 10.
    int row = 5;
    int rb = 0;
    QString activity;
    data::eachRow(due, [&](data::Dataset& d) {
        const QString opis = F(d, "opis")->asString();
        // The comparison is with the previous row only, so the list must come grouped by kind and
        // code, or an activity gets a second heading and a new count. The first row opens a group
        // because `activity` starts empty and a key holds at least the #.
        if (activityOf(d) != activity) {
            activity = activityOf(d);
            ++row;   // one empty row, then the heading
            sh.setValue(row, 1, opis);
            sh.rowStyle(row).bold = true;
            ++row;
            rb = 0;
        }
        sh.setValue(row, 1, opis);
        sh.setValue(row, 2, ++rb);
        sh.setValue(row, 3, F(d, "naziv")->asString());
        sh.setValue(row, 4, F(d, "data")->asDate());
        sh.setValue(row, 5, F(d, "sledno")->asDate());
        sh.setValue(row, 6, F(d, "denovi")->asInteger());
        ++row;
    });
    return wb;
}

QString SafetyNotice::saveWorkbook(const QString& folder) const
{
    QDir().mkpath(folder);
    const QString path = filePath(folder, QStringLiteral(".xlsx"));
    workbook().saveAs(path);
    return path;
}

report::PreparedReport SafetyNotice::prepare(ledger::Tf_reps& reps, bool stamp) const
{
    data::Query client;
    openRows(client, m_conn, QStringLiteral("select * from clients where (knig=:knig) and (client=:client)"),
             {{"knig", m_session.knig}, {"client", m_session.client}});
    data::Query firm;
    openRows(firm, m_conn, QStringLiteral("select * from firmi where (cfirma=:cfirma)"), {{"cfirma", m_cfirma}});

    // The header row must be filled and posted before layout() hands `reps` to the report.
    reps.newHeaderRow();
    F(reps.Mtemp, "ima")->setAsInteger(pictureFile(data::text(client, "logo")) ? 1 : 0);
    F(reps.Mtemp, "ima2")->setAsInteger(stamp && pictureFile(data::text(client, "logo3")) ? 1 : 0);
    reps.Mtemp.post();

    report::Report rep = layout(reps, QStringLiteral("frxRQbezb_idni"), m_session);
    report::bindDataset(rep, QStringLiteral("clients"), client);
    report::bindDataset(rep, QStringLiteral("firmi"), firm);
    report::bindDataset(rep, QStringLiteral("Qbezb_idni"), m_safety.Qbezb_idni);
    // `client` and `firm` are locals bound to the report, so it has to be prepared here, before
    // they go out of scope.
    return rep.prepare();
}

QString SafetyNotice::savePdf(ledger::Tf_reps& reps, bool stamp, const QString& folder) const
{
    const QString path = filePath(folder, QStringLiteral(".pdf"));
    report::exportPdf(prepare(reps, stamp), path);
    return path;
}

NoticeMail SafetyNotice::mail(const QString& pdfPath) const
{
    NoticeMail m;
    QString contact;
    {
        // The block ends this result set before the next statement runs on the same connection.
        // Without a firm row the address and the contact stay empty.
        data::ResultSet rs = m_conn.query("select email, contact from firmi where cfirma=?", {m_cfirma});
        if (rs.next()) {
            m.to = rs.text(0).trimmed();
            contact = rs.text(1).trimmed();
        }
    }
    m.subject = QFileInfo(pdfPath).fileName();
    m.attachment = QDir::toNativeSeparators(pdfPath);
    const QString operatorName =
        m_conn.scalar("select user_ime from users where (knig=?) and (user_id=?)", {m_session.knig, m_session.userId})
            .toString()
            .trimmed();
    QStringList lines{QStringLiteral("Здраво ") + contact + u',', QString(),
                      QStringLiteral("Во прилог е известувањето за планираните активности за безбедност и заштита при "
                                     "работа во Вашата фирма"),
                      QString(), QStringLiteral("Поздрав, ") + operatorName};
    data::ResultSet rs = m_conn.query("select cl_ime, cl_adresa, cl_mesto from clients where (knig=?) and (client=?)",
                                      {m_session.knig, m_session.client});
    // Without a client row the letter ends after the operator's name.
    if (rs.next())
        lines << rs.text(0).trimmed() << rs.text(1).trimmed() << rs.text(2).trimmed();
    m.body = lines.join(u'\n');
    return m;
}

report::PreparedReport historyReport(data::Connection& conn, Dm7Safety& safety, ledger::Tf_reps& reps,
                                     const data::Session& session, SafetyKind kind, int sifra)
{
    const data::Dataset& subjects = safety.lists(kind).subjects;
    reps.newHeaderRow();
    auto set = [&](const char* name, const QString& v) { F(reps.Mtemp, name)->setAsString(v); };
    // The header texts come from the list's current row, so that row must be the subject `sifra`.
    // On another row the texts stay unset, while the history of `sifra` is still read and laid
    // out.
    if (data::hasRows(subjects) && F(subjects, "sifra")->asInteger() == sifra) {
        set("opis1", data::text(subjects, "naziv"));
        if (kind == SafetyKind::Employees) {
            set("opis2", QStringLiteral("Работно место ") + data::text(subjects, "rmesto"));
            const QDate born = F(subjects, "data")->asDate();
            set("opis3", QStringLiteral("Дата на раѓање ") + (born.isValid() ? born.toString(QStringLiteral("dd-MM-yyyy"))
                                                                              : QString()));
        } else if (kind == SafetyKind::Equipment) {
            set("opis2", QStringLiteral("Производител  ") + data::text(subjects, "proizvoditel"));
            set("opis3", QStringLiteral("Година на пр. ") + QString::number(data::number(subjects, "gproizv")));
            set("opis4", QStringLiteral("Ознака        ") + data::text(subjects, "oznaka"));
            set("opis5", QStringLiteral("Енергија      ") + data::text(subjects, "energija"));
        }
    }
    reps.Mtemp.post();
    // The history is read before the report is bound to Qbezb_istorija and prepared, so the layout
    // shows this subject and not one asked for earlier.
    safety.history(kind, sifra);

    data::Query firm;
    openRows(firm, conn, QStringLiteral("select * from firmi where (cfirma=:cfirma)"),
             {{"cfirma", session.cfirma(data::number(subjects, "firma"))}});
    report::Report rep = layout(reps, QStringLiteral("frxRQbezb_istorija"), session);
    report::bindDataset(rep, QStringLiteral("firmi"), firm);
    report::bindDataset(rep, QStringLiteral("Qbezb_istorija"), safety.Qbezb_istorija);
    return rep.prepare();
}

} // namespace kovra::hr_assets
