// The workbook commands of the annual-accounts window: the inputs gathered
// from the datasets and the registers, the templates taken from the
// statutory folder, the filled copies written to the client's folder and
// opened by the desktop.

#include "statutory/annualworkbooks.h"
#include "statutory/dm3_statutory.h"
#include "statutory/f_xml.h"
#include "statutory/xmlreturns.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "office/desktop.h"
#include "office/workbook.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QDir>

namespace kovra::statutory {

namespace {

// Gathers the client card that the workbook commands put into their input. The clients row is
// keyed by knig and client only, while knigovoditel comes from aktivni by year as well, hence the
// second query. When no clients row is found, the texts stay as the struct sets them, and the name
// passed on to clientFolder is then whatever that default is.
WorkbookClient clientOf(const data::Session& s)
{
    WorkbookClient c;
    c.client = s.client;
    data::Connection& conn = data::Connection::main();
    data::ResultSet rs = conn.query(data::Sql("select cl_ime, cl_adresa, cl_mesto, cl_tel1, cl_edb, cl_mb, kontakt, upravitel"
                                              " from clients where knig=? and client=?",
                                              {s.knig, s.client}));
    if (rs.next()) {
        c.ime = rs.text(0);
        c.adresa = rs.text(1);
        c.mesto = rs.text(2);
        c.tel1 = rs.text(3);
        c.edb = rs.text(4);
        c.mb = rs.text(5);
        c.kontakt = rs.text(6);
        c.upravitel = rs.text(7);
    }
    c.knigovoditel = conn.scalar(data::Sql("select knigovoditel from aktivni where knig=? and client=? and godina=?",
                                           {s.knig, s.client, s.godina}))
                         .toString();
    return c;
}

} // namespace

void Tf_xml::buildWorkbookCommands()
{
    const QString hint = QStringLiteral("Креирање на Excel фајл");
    // The inner lambda runs long after this method has returned, so it captures the handler
    // pointer by value. Each click goes through ui::guard, which is the outer layer around the
    // narrower catch in workbook().
    auto command = [this](const char* name, const QString& caption, const QString& tip, void (Tf_xml::*handler)()) {
        auto* label = ui::asCommand(create<ui::ClickLabel>(name, caption), tip);
        connect(label, &ui::ClickLabel::clicked, this, [this, handler] { ui::guard([this, handler] { (this->*handler)(); }); });
        return label;
    };
    Image3 = command("Image3", QStringLiteral("Excel"), hint, &Tf_xml::Image3Click);
    Image4 = command("Image4", QStringLiteral("Excel"), hint, &Tf_xml::Image4Click);
    Image6 = command("Image6", QStringLiteral("Excel"), hint, &Tf_xml::Image6Click);
    Label28 = command("Label28", QStringLiteral("export во Excel"), {}, &Tf_xml::Label28Click);
    Label72 = command("Label72", QStringLiteral("Превземи основни од Excel"), {}, &Tf_xml::Label72Click);
    tabPage(QStringLiteral("Основни параметри")).row().stretch().add(Image3);
    tabPage(QStringLiteral("Белешки 1-6")).row().stretch().add(Label72).spacing(8).add(Image4);
    tabPage(QStringLiteral("ДБ")).row().stretch().add(Image6);
    tabPage(QStringLiteral("Прва пресметка")).row().stretch().add(Label28);
}

// Only WorkbookError is turned into a message here; any other exception passes on to the caller,
// which for a click is ui::guard. The status line is emptied first so that a progress text from
// the interrupted run does not stay on screen.
void Tf_xml::workbook(const std::function<void()>& run)
{
    try {
        run();
    } catch (const WorkbookError& e) {
        status(QString());
        ui::dialogs().message(e.text());
    }
}

void Tf_xml::Image3Click()
{
    // The form set picks both the template and the name of the filled copy: 450 gives 450.xlsx in
    // each place. For a number outside these four the click ends without a message.
    const int obrazec = m_accounts.formSet();
    if (obrazec != 450 && obrazec != 550 && obrazec != 540 && obrazec != 510)
        return;
    workbook([&] {
        const QString name = QStringLiteral("%1.xlsx").arg(obrazec);
        const QString file = templatePath(returnRoot(ReturnFolder::AnnualAccounts), name);
        data::Query& values = m_dm.Qxml02;
        // Edits still pending in an open query are applied before its rows are read below, so the
        // workbook is filled from the same figures that are stored.
        if (values.isActive())
            values.applyUpdates();
        const data::Session s = m_dm.session();
        AnnualWorkbookInput in;
        in.client = clientOf(s);
        in.godina = s.godina;
        // The callback is optional, and an unset one yields a pair of empty strings. An empty
        // start becomes 1 January of the session year, so godina 2023 gives 01.01.2023. The end of
        // the period is taken from d2 in either case.
        const auto period = ledgerPeriod ? ledgerPeriod() : std::pair<QString, QString>{};
        in.periodFrom = period.first.isEmpty() ? QDate(s.godina, 1, 1).toString(QStringLiteral("dd.MM.yyyy")) : period.first;
        in.periodTo = m_dm.d2().toString(QStringLiteral("dd.MM.yyyy"));
        data::eachRow(values, [&](data::Dataset& ds) {
            in.values.push_back({data::F(ds, "aop")->asInteger(), data::F(ds, "isp")->asString(), data::F(ds, "vid")->asString(),
                                 data::F(ds, "tekovna3")->asLargeInt(), data::F(ds, "minata3")->asLargeInt()});
        });
        // Without a row in Qxml03 the date and the four activities keep their defaults. With one,
        // opisdejn0 to opisdejn3 are paired with prihod0 to prihod3 by the same index.
        if (data::hasRows(m_dm.Qxml03)) {
            in.data = data::F(m_dm.Qxml03, "data")->asDate();
            for (int i = 0; i < 4; ++i) {
                in.activities[i].opis = m_dm.Qxml03.fieldByName(QStringLiteral("opisdejn%1").arg(i))->asString();
                in.activities[i].prihod = m_dm.Qxml03.fieldByName(QStringLiteral("prihod%1").arg(i))->asLargeInt();
            }
        }
        // The copy goes to a folder resolved from year, client and name, so the template itself is
        // only a source and is not the file opened at the end.
        const QString target = QDir(clientFolder(returnRoot(ReturnFolder::AnnualAccounts), s.godina, s.client, in.client.ime))
                                   .filePath(name);
        annualAccountsWorkbook(obrazec, in, file, target, [this](const QString& t) { status(t); });
        office::Desktop::instance().openFile(target);
    });
}

void Tf_xml::Image4Click()
{
    workbook([&] {
        const QString name = QStringLiteral("beleski.xlsx");
        const QString file = templatePath(returnRoot(ReturnFolder::AnnualAccounts), name);
        // Button6Click is run only when Qbeleski7 is not open. Rows that are already open are
        // exported as they stand, without being calculated again.
        if (!m_dm.Qbeleski7.isActive())
            Button6Click();
        const data::Session s = m_dm.session();
        NotesWorkbookInput in;
        in.client = clientOf(s);
        in.godina = s.godina;
        in.today = now().date();
        // The field names double as the keys of the texts, so a name added to textFields() must
        // also exist in Qbeleski0.
        if (data::hasRows(m_dm.Qbeleski0))
            for (const QString& f : AnnualNotes::textFields())
                in.texts.insert(f, m_dm.Qbeleski0.fieldByName(f)->value());
        if (data::hasRows(m_dm.Qxml03))
            in.activity = data::text(m_dm.Qxml03, "opisdejn0");
        // Both queries feed one list, with the Qbeleski7 rows ahead of those of Qbeleski10, and
        // both must therefore offer the same fields. The columns count from 1 and the array from
        // 0: iznos1 lands in iznos[0] and iznos5 in iznos[4].
        for (data::Query* q : {&m_dm.Qbeleski7, &m_dm.Qbeleski10})
            data::eachRow(*q, [&](data::Dataset& ds) {
                NoteAmounts n;
                n.grp = data::F(ds, "grp")->asInteger();
                n.vid = data::F(ds, "vid")->asString();
                n.xclr = data::F(ds, "xclr")->asInteger();
                for (int k = 0; k < 5; ++k)
                    n.iznos[k] = ds.fieldByName(QStringLiteral("iznos%1").arg(k + 1))->asLargeInt();
                in.rows.push_back(n);
            });
        const QString target =
            QDir(clientFolder(returnRoot(ReturnFolder::AnnualAccounts), s.godina, s.client, in.client.ime)).filePath(name);
        notesWorkbook(in, file, target);
        status(QDir::toNativeSeparators(target));
        office::Desktop::instance().openFile(target);
    });
}

void Tf_xml::Image6Click()
{
    workbook([&] {
        const QString name = QStringLiteral("DB.xlsx");
        const QString file = templatePath(returnRoot(ReturnFolder::AnnualAccounts), name);
        status(QStringLiteral("-5"));
        // Unlike the notes export, this one runs its calculation on every click, and it must come
        // before Qdb1 is read.
        Button9Click();
        const data::Session s = m_dm.session();
        std::vector<DbWorkbookRow> rows;
        data::eachRow(m_dm.Qdb1, [&](data::Dataset& ds) {
            rows.push_back({data::F(ds, "kod")->asString(), data::F(ds, "xclr")->asInteger(),
                            data::F(ds, "iznos1")->asCurrency().roundToUnits()});
        });
        const WorkbookClient client = clientOf(s);
        // An invalid date is handed to dbWorkbook when Qxml03 has no row.
        const QDate filed = data::hasRows(m_dm.Qxml03) ? data::F(m_dm.Qxml03, "data")->asDate() : QDate();
        const QString target = QDir(clientFolder(returnRoot(ReturnFolder::AnnualAccounts), s.godina, s.client, client.ime))
                                   .filePath(name);
        dbWorkbook(client, s.godina, filed, rows, file, target);
        status(QDir::toNativeSeparators(target));
        office::Desktop::instance().openFile(target);
    });
}

// Builds a new book instead of filling a template, and runs outside workbook(), so errors go
// straight to the guard around the click. Rows start at 4, which leaves the first three free, and
// the four fields fill columns 1 to 4. The result is saved as a temporary file whose path is
// shown, but it is not opened.
void Tf_xml::Label28Click()
{
    status(QStringLiteral("Експорт во ексцел фајл"));
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    int row = 4;
    data::eachRow(m_dm.Qxml01, [&](data::Dataset& ds) {
        int col = 1;
        for (const char* field : {"vid", "opis", "caop", "formula2"})
            sheet.setValue(row, col++, data::F(ds, field)->asString());
        ++row;
    });
    status(QDir::toNativeSeparators(book.saveToTemp(QStringLiteral("semaXML.xlsx"))));
}

// Goes the opposite way to Image4Click: the texts are read from beleski.xlsx in the statutory
// folder, not from the client's copy, and stored in Qbeleski0. The workbook is read before the
// dataset is touched, so a WorkbookError while reading leaves the stored notes unchanged.
void Tf_xml::Label72Click()
{
    workbook([&] {
        const QString file = templatePath(returnRoot(ReturnFolder::AnnualAccounts), QStringLiteral("beleski.xlsx"));
        const QHash<QString, QString> texts = notesFromWorkbook(file);
        const data::Session s = m_dm.session();
        data::Query& row = m_dm.Qbeleski0;
        // The reopen makes sure the row belongs to the current session before it is edited. Fields
        // for which the workbook gave no text keep their values on an edit.
        data::reopen(row, {{"knig", s.knig}, {"client", s.client}});
        if (row.isEmpty())
            row.append();
        else
            row.edit();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            row.fieldByName(it.key())->setAsString(it.value());
        row.post();
    });
}

} // namespace kovra::statutory
