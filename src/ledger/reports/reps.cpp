/*
 * Defines the in-memory tables that reports print from and carries a layout from loading to
 * preview. A report calls newHeaderRow, fills Mtemp, loads its layout and calls prepare, which
 * posts the row and binds it; the prepared pages then go to showPreview. Qmpregled2 reads the rows
 * of Mpregled2 in a fixed order through the memory database. addCurrencySums stands apart: it
 * rewrites the footers of a loaded layout, so it has to run before pages are prepared from that
 * layout.
 */
#include "ledger/reports/reps.h"

#include "report/dataset_source.h"
#include "report/preview.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"

#include <algorithm>

namespace kovra::ledger {

using data::FieldType;

Tf_reps* f_reps = nullptr;

namespace {
// Used both to define the columns and to zero them in a new row, so an amount added here gets
// both.
constexpr const char* AmountColumns[] = {"dol1", "pob1", "sal1", "dol2", "pob2", "sal2",
                                         "dol3", "pob3", "sal3", "salg"};
}

Tf_reps::Tf_reps(QWidget* parent) : ui::Form(parent)
{
    setCaption(QStringLiteral("Извештаи"));
    Mtemp.setObjectName(QStringLiteral("Mtemp"));
    Mtemp.addFieldDef(QStringLiteral("opis1"), FieldType::String, 80);
    Mtemp.addFieldDef(QStringLiteral("opis2"), FieldType::String, 30);
    // The class summary adds whole denars of every account: 64 bits, so
    // that large firms get right totals.
    for (int i = 1; i <= 10; ++i)
        Mtemp.addFieldDef(QStringLiteral("izn%1").arg(i), FieldType::LargeInt);
    // The tax-office requests' second column of amounts.
    for (int i = 11; i <= 19; ++i)
        Mtemp.addFieldDef(QStringLiteral("izn%1").arg(i), FieldType::LargeInt);
    // The invoice layouts' texts and flags.
    for (const auto& [name, size] : {std::pair{"opis3", 30}, {"opis4", 80}, {"opis5", 200}, {"opis6", 30}, {"opis7", 30},
                                     {"opis11", 80}, {"opis12", 80}, {"opis13", 80}, {"opis14", 80}, {"opis15", 80},
                                     {"celarhivski", 20}, {"ovlastenolice", 30}})
        Mtemp.addFieldDef(QLatin1String(name), FieldType::String, size);
    // Lists of several lines (carriage return and line feed between them).
    for (const char* name : {"bigopis1", "bigopis2", "bigopis3", "bigopis4"})
        Mtemp.addFieldDef(QLatin1String(name), FieldType::String, 500);
    // The loan contract's identification fields of lender and borrower.
    for (const char* name : {"color1", "color2", "color3", "color4", "color5", "color6", "color8"})
        Mtemp.addFieldDef(QLatin1String(name), FieldType::String, 30);
    // izn20 is an Integer field, while izn1 to izn19 are LargeInt, so the series does not share
    // one range.
    for (const char* name : {"ima", "ima2", "rabat1", "rabat2", "rabat3", "isp", "odjava", "arh", "izn20"})
        Mtemp.addFieldDef(QLatin1String(name), FieldType::Integer);
    Mtemp.createTable();

    Mpregled2.setObjectName(QStringLiteral("Mpregled2"));
    Mpregled2.addFieldDef(QStringLiteral("konto"), FieldType::String, 10);
    Mpregled2.addFieldDef(QStringLiteral("konto_ime"), FieldType::String, 120);
    Mpregled2.addFieldDef(QStringLiteral("firma"), FieldType::Integer);
    Mpregled2.addFieldDef(QStringLiteral("fir_ime"), FieldType::String, 120);
    Mpregled2.addFieldDef(QStringLiteral("fir_mesto"), FieldType::String, 30);
    for (const char* c : AmountColumns)
        Mpregled2.addFieldDef(QLatin1String(c), FieldType::Currency);
    Mpregled2.addFieldDef(QStringLiteral("sint"), FieldType::String, 3);
    Mpregled2.addFieldDef(QStringLiteral("gr"), FieldType::String, 1);
    for (const auto& [name, size] : {std::pair{"svaluta", 5}, {"oznaka", 5}, {"drz_sif", 5}, {"drzava", 20}})
        Mpregled2.addFieldDef(QLatin1String(name), FieldType::String, size);
    Mpregled2.addFieldDef(QStringLiteral("kipo"), FieldType::Integer);
    // Set before any row can be appended, so that no row of Mpregled2 starts with unset amounts.
    Mpregled2.onNewRecord = [this](data::Dataset& ds) { Mpregled2NewRecord(ds); };
    Mpregled2.createTable();
    // The name registered here is the one the statement of Qmpregled2 selects from; change both
    // together.
    memory.addTable(QStringLiteral("Mpregled2"), &Mpregled2);
    Qmpregled2.setObjectName(QStringLiteral("Qmpregled2"));
    Qmpregled2.setDatabase(&memory);
    Qmpregled2.setSql(QStringLiteral("select oznaka, drz_sif, svaluta, drzava, konto, sint, gr, dol1, dol2, pob2, sal3, salg,"
                                     " firma, kipo, fir_ime from Mpregled2 order by gr, kipo, oznaka, drz_sif, konto, firma"));
}

Tf_reps::~Tf_reps()
{
    // Going with the program, not closed by the operator: nothing follows.
    if (m_preview) {
        // Cuts the `closed` callbacks off first, because the delete emits destroyed and would
        // otherwise run them during shutdown.
        m_preview->disconnect();
        delete m_preview.data();
    }
}

void Tf_reps::Mpregled2NewRecord(data::Dataset& ds)
{
    for (const char* c : AmountColumns)
        ds.fieldByName(QLatin1String(c))->setAsCurrency(core::Currency());
}

// Fields can be set straight after this call without a post, because prepare posts a row still in
// insert or edit.
void Tf_reps::newHeaderRow()
{
    Mtemp.emptyTable();
    Mtemp.append();
}

report::Layout Tf_reps::loadLayout(const QString& name)
{
    return report::Layout::load(report::Layout::filePath(QStringLiteral("ledger/") + name + QStringLiteral(".xml")));
}

void Tf_reps::prepare(report::Report& report, const QString& name, const ReportTitle& title)
{
    // A row left in insert is not yet part of the table, so it is posted before the layout's data
    // is bound.
    if (Mtemp.state() == data::DatasetState::Insert || Mtemp.state() == data::DatasetState::Edit)
        Mtemp.post();
    report::bindDataset(report, QStringLiteral("Mtemp"), Mtemp);
    report.setVariable(QStringLiteral("klient"), title.klient);
    report.setVariable(QStringLiteral("godina"), title.godina);
    report.setVariable(QStringLiteral("oznaka1"), title.oznaka1);
    report.setVariable(QStringLiteral("oznaka2"), title.oznaka2);
    report.setVariable(QStringLiteral("knigovoditel"), title.knigovoditel);
    report.setVariable(QStringLiteral("dataprint"), title.dataprint ? 1 : 0);
    // Without a main window or its translation the report keeps the layout's own texts.
    if (shell::Glaven0 && shell::Glaven0->translation)
        report.setTranslator(shell::Glaven0->translation->izberi_jazik3(name));
}

report::PreviewWindow* Tf_reps::showPreview(report::PreparedReport pages, const QString& name,
                                            std::function<void()> closed, QObject* context)
{
    // One preview exists at a time. Deleting the old one emits destroyed, so its `closed` callback
    // runs before the new window opens. m_preview is a QPointer and becomes null by itself when
    // the operator closes the window.
    if (m_preview)
        delete m_preview.data();
    report::PreviewWindow* preview = shell::openPreview(std::move(pages), name);
    // The connection belongs to `context`, or to this form without one, and Qt drops it when that
    // object dies, so the callback cannot run on a dead context.
    if (closed)
        connect(preview, &QObject::destroyed, context ? context : this, [closed] { ui::guard(closed); });
    m_preview = preview;
    return preview;
}

// Call it once per loaded layout: the rewritten objects still have names starting with "Dev", so a
// second call would split them again. The rows are read from start to end to collect the
// currencies and are left on the first.
void addCurrencySums(report::Report& rep, data::Dataset& rows, const QString& dataset)
{
    QStringList currencies;
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString c = rows.fieldByName("svaluta")->asString();
        if (!currencies.contains(c))
            currencies << c;
    }
    rows.first();
    if (currencies.size() < 2)
        return;
    // Sorted so that the lines come in the same order whatever order the rows have.
    std::sort(currencies.begin(), currencies.end());

    // Each currency's code is the report variable CurrencySumN, never text
    // of the expressions.
    auto codeOf = [](int n) { return QStringLiteral("CurrencySum%1").arg(n); };
    for (int i = 0; i < currencies.size(); ++i)
        rep.setVariable(codeOf(i + 1), currencies[i]);
    // True in a footer whose rows hold none of the currency.
    auto absent = [&](int n) { return QStringLiteral("SUM(IIF(%1.\"svaluta\"=%2, 1, 0)) = 0").arg(dataset, codeOf(n)); };
    // Takes a copy and narrows it to currency n. For n = 2, SUM(ds."doleur") becomes
    // SUM(IIF(ds."svaluta"=CurrencySum2, ds."doleur", 0)). Only fields written exactly as
    // dataset."field" are found.
    auto forCurrency = [&](report::ReportObject o, int n) {
        if (o.name.endsWith(QLatin1String("Code"))) {
            o.text = QLatin1Char('[') + codeOf(n) + QLatin1Char(']');
        } else {
            for (const char* f : {"doleur", "pobeur", "saldo2"}) {
                const QString field = QStringLiteral("%1.\"%2\"").arg(dataset, QLatin1String(f));
                o.text.replace(field, QStringLiteral("IIF(%1.\"svaluta\"=%2, %3, 0)").arg(dataset, codeOf(n), field));
            }
        }
        // The number keeps the copies' names distinct.
        o.name += QString::number(n);
        return o;
    };
    // The first currency stays in the band itself, where its objects are hidden one by one because
    // the band may hold other objects too. Each further currency gets a child band that is hidden
    // whole. With EUR and USD, EUR stays in the footer and USD goes to the child ending in "Dev2".
    auto perCurrency = [&](report::Band& band) {
        std::vector<report::ReportObject> dev, kept;
        for (const report::ReportObject& o : band.objects)
            (o.name.startsWith(QLatin1String("Dev")) ? dev : kept).push_back(o);
        if (dev.empty())
            return;
        for (const report::ReportObject& o : dev) {
            kept.push_back(forCurrency(o, 1));
            kept.back().hideIf = absent(1);
        }
        band.objects = std::move(kept);
        std::vector<report::Band> more;
        for (int i = 1; i < currencies.size(); ++i) {
            report::Band child;
            child.kind = report::Band::Kind::Child;
            child.name = band.name + QStringLiteral("Dev") + QString::number(i + 1);
            child.height = band.height;
            child.hideIf = absent(i + 1);
            for (const report::ReportObject& o : dev) {
                report::ReportObject c = forCurrency(o, i + 1);
                // The copies move to the top of the child band, whatever their height in the
                // original one.
                c.rect.moveTop(0);
                child.objects.push_back(c);
            }
            more.push_back(std::move(child));
        }
        // Placed ahead of the band's existing children, so that the currency lines follow their
        // footer directly.
        band.children.insert(band.children.begin(), more.begin(), more.end());
    };
    report::Layout& layout = rep.layout();
    for (report::DataSection& section : layout.sections)
        for (report::Group& g : section.groups)
            if (g.footer)
                perCurrency(*g.footer);
    if (layout.summary)
        perCurrency(*layout.summary);
}

} // namespace kovra::ledger
