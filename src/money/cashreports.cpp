/*
 * Fills the cash book's printed reports from datasets that are already open and standing on the
 * wanted row; nothing here opens, moves or filters them. The journal and the slip load an XML
 * layout from the money folder and copy single-row values into a ScratchRow, while the four lists
 * build their layout in code with ListReportBuilder. A list names its dataset twice, in the
 * builder and in bindDataset, and the bracketed expressions use that same name, so the spellings
 * must agree. Variables and sources are set before prepare(), which produces the pages handed
 * back.
 */
#include "money/cashreports.h"

#include "data/fields.h"
#include "money/dm3_money.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/list_builder.h"
#include "report/report.h"

namespace kovra::money {

using report::ListColumn;
using report::ListReportBuilder;
using report::Report;

namespace {

using data::F;

} // namespace

// Keeps a reference to the data module, so the module must outlive this object. The name, year and
// translators are moved or copied in.
CashReports::CashReports(Dm3Money& dm, QString clientName, int godina, Translators translators)
    : m_dm(dm), m_clientName(std::move(clientName)), m_godina(godina), m_translators(std::move(translators))
{
}

report::PreparedReport CashReports::journal(bool extraColumns)
{
    // The name serves twice, as the layout's file name and as the key given to the translators:
    // with extraColumns it loads money/frxRblagajna2.xml and asks for the texts of
    // "frxRblagajna2".
    const QString name = extraColumns ? QStringLiteral("frxRblagajna2") : QStringLiteral("frxRblagajna");
    Report rep = Report::fromFile(report::Layout::filePath(QStringLiteral("money/") + name + QStringLiteral(".xml")));
    const data::Dataset& m = m_dm.Qbl_mesec;
    auto sheet = std::make_shared<report::ScratchRow>();
    // The sheet's figures are copied from the current row of Qbl_mesec into a one-row source of
    // their own, apart from the journal rows bound below. A field added to the layout's sheet part
    // has to be added to this list too.
    for (const char* f : {"mmesec", "dev", "prethodna", "vlez", "izlez", "sostojba"})
        sheet->set(QLatin1String(f), F(m, f)->value());
    rep.bind(QStringLiteral("sheet"), sheet);
    report::bindDataset(rep, QStringLiteral("bl_dnevnik"), m_dm.Qbl_dnevnik);
    rep.setVariable(QStringLiteral("klient"), m_clientName);
    rep.setVariable(QStringLiteral("godina"), m_godina);
    // An empty std::function throws when called, so the journal keeps the texts of its layout file
    // when no translators were given. The translator has to be in place before prepare().
    if (m_translators)
        rep.setTranslator(m_translators(name));
    return rep.prepare();
}

// One layout prints both kinds of slip. What differs between them, captions as well as values, is
// chosen here and passed in as data, so the layout needs no conditions of its own for it.
report::PreparedReport CashReports::slip()
{
    const data::Dataset& e = m_dm.Qbl_dnevnik;
    // The test is for a nonzero amount, and receipt is asked first. An entry with vlez 500 and
    // izlez 200 prints as a receipt for 500, while izlez 200 alone prints as a payment for 200.
    const bool receipt = F(e, "vlez")->asCurrency() != core::Currency();
    const bool payment = !receipt && F(e, "izlez")->asCurrency() != core::Currency();
    // Without an amount there is no side to print, so the caller gets a default PreparedReport
    // before any layout is loaded and has to expect that.
    if (!receipt && !payment)
        return {};
    auto slip = std::make_shared<report::ScratchRow>();
    slip->set(QStringLiteral("naslov"), receipt ? QStringLiteral("КАСА ПРИМИ") : QStringLiteral("КАСА ИСПЛАТИ"));
    // Receipts take their number from tem1 and payments from tem2, so this choice must follow the
    // same flag as the amount below.
    slip->set(QStringLiteral("broj"), F(e, receipt ? "tem1" : "tem2")->asInteger());
    slip->set(QStringLiteral("lice_t"), receipt ? QStringLiteral("Од лицето") : QStringLiteral("На лицето"));
    slip->set(QStringLiteral("cel_t"), receipt ? QStringLiteral("Цел на уплата") : QStringLiteral("Цел на исплата"));
    slip->set(QStringLiteral("iznos_t"), receipt ? QStringLiteral("Примен износ") : QStringLiteral("Исплатен износ"));
    slip->set(QStringLiteral("iznos"), F(e, receipt ? "vlez" : "izlez")->value());
    for (const char* f : {"fir_ime", "fir_adresa", "fir_mesto", "opis_tros", "opis", "dev", "data"})
        slip->set(QLatin1String(f), F(e, f)->value());
    slip->set(QStringLiteral("potpis1"), receipt ? QStringLiteral("уплатил") : QStringLiteral("исплатил"));
    // A receipt leaves the second signature caption blank; the key is still set so that both kinds
    // of slip fill the same set of names.
    slip->set(QStringLiteral("potpis2"), receipt ? QString() : QStringLiteral("одобрил"));
    slip->set(QStringLiteral("potpis3"), QStringLiteral("примил"));
    // These rows carry just the copy numbers 1, 2 and 3. They make the layout repeat, while the
    // content of each copy comes from the one "slip" row, so the copies cannot differ in their
    // data.
    auto copies = std::make_shared<report::MemorySource>(QStringList{QStringLiteral("kopija")});
    for (int i = 1; i <= 3; ++i)
        copies->appendRow({i});

    Report rep = Report::fromFile(report::Layout::filePath(QStringLiteral("money/frxRkasa.xml")));
    rep.bind(QStringLiteral("slip"), slip);
    rep.bind(QStringLiteral("kopii"), copies);
    rep.setVariable(QStringLiteral("klient"), m_clientName);
    return rep.prepare();
}

report::PreparedReport CashReports::personCard(const QString& partnerName)
{
    // The group heading works out the balance itself, as the sum of vlez less the sum of izlez
    // within one dev: 1,500.00 in and 400.00 out show 1,100.00. Grouping by dev keeps amounts in
    // different currencies from being added together.
    Report rep(ListReportBuilder(QStringLiteral("Картица за лице"), QStringLiteral("Qbl_police"))
                   .subtitle(QStringLiteral("[opis1]"))
                   .column({QStringLiteral("data"), QStringLiteral("Дата"), 20, QStringLiteral("dd.mm.yy")})
                   .column({QStringLiteral("opis"), QStringLiteral("Опис"), 60})
                   .column({QStringLiteral("vid_tros"), QStringLiteral("Вид"), 16})
                   .column({QStringLiteral("konto"), QStringLiteral("Конто"), 18})
                   .column({QStringLiteral("vlez"), QStringLiteral("Влез"), 26, QStringLiteral("#,##0.00"), true})
                   .column({QStringLiteral("izlez"), QStringLiteral("Излез"), 26, QStringLiteral("#,##0.00"), true})
                   .groupBy(QStringLiteral("dev"), QStringLiteral("Валута [Qbl_police.\"dev\"]   Салдо: "
                                                                  "[FormatFloat('#,##0.00', SUM(Qbl_police.\"vlez\") - SUM(Qbl_police.\"izlez\"))]"))
                   .build());
    report::bindDataset(rep, QStringLiteral("Qbl_police"), m_dm.Qbl_police);
    // Resolves the [opis1] of the subtitle. The name is not compared with the rows, so it must
    // belong to the partner Qbl_police was opened for.
    rep.setVariable(QStringLiteral("opis1"), partnerName);
    return rep.prepare();
}

// Unlike personCard, the balance is not computed in the report: saldo is printed as the dataset
// delivers it, grouped by dev.
report::PreparedReport CashReports::balancesByPerson()
{
    Report rep(ListReportBuilder(QStringLiteral("Состојба по лица"), QStringLiteral("Qbl_kum2"))
                   .subtitle(QStringLiteral("[klient]   [godina]"))
                   .column({QStringLiteral("firma"), QStringLiteral("Шифра"), 16})
                   .column({QStringLiteral("fir_ime"), QStringLiteral("Лице"), 80})
                   .column({QStringLiteral("vid_tros"), QStringLiteral("Вид"), 18})
                   .column({QStringLiteral("saldo"), QStringLiteral("Салдо"), 30, QStringLiteral("#,##0.00"), true})
                   .groupBy(QStringLiteral("dev"), QStringLiteral("Валута [Qbl_kum2.\"dev\"]"))
                   .build());
    report::bindDataset(rep, QStringLiteral("Qbl_kum2"), m_dm.Qbl_kum2);
    rep.setVariable(QStringLiteral("klient"), m_clientName);
    rep.setVariable(QStringLiteral("godina"), m_godina);
    return rep.prepare();
}

report::PreparedReport CashReports::kindOverview(const QString& period)
{
    // Seven columns with widths adding up to 201, against 166 in personCard, go on a landscape
    // page.
    Report rep(ListReportBuilder(QStringLiteral("Преглед по видови на трансакции"), QStringLiteral("Qbl_povid"))
                   .subtitle(QStringLiteral("[opis1]"))
                   .column({QStringLiteral("data"), QStringLiteral("Дата"), 20, QStringLiteral("dd.mm.yy")})
                   .column({QStringLiteral("tem1"), QStringLiteral("К.П."), 12})
                   .column({QStringLiteral("tem2"), QStringLiteral("К.И."), 12})
                   .column({QStringLiteral("opis"), QStringLiteral("Опис"), 60})
                   .column({QStringLiteral("fir_ime"), QStringLiteral("Лице"), 45})
                   .column({QStringLiteral("vlez"), QStringLiteral("Влез"), 26, QStringLiteral("#,##0.00"), true})
                   .column({QStringLiteral("izlez"), QStringLiteral("Излез"), 26, QStringLiteral("#,##0.00"), true})
                   .groupBy(QStringLiteral("vid_tros"),
                            QStringLiteral("[Qbl_povid.\"vid_tros\"]  [Qbl_povid.\"opis_tros\"]"))
                   .landscape()
                   .build());
    report::bindDataset(rep, QStringLiteral("Qbl_povid"), m_dm.Qbl_povid);
    // The period is heading text and filters nothing, so it has to describe the same period the
    // dataset was opened for. The same holds for kindTotals.
    rep.setVariable(QStringLiteral("opis1"), period);
    return rep.prepare();
}

// Has no groupBy, unlike the other lists: the rows are printed straight through, in the order
// Qbl_vidkum holds them.
report::PreparedReport CashReports::kindTotals(const QString& period)
{
    Report rep(ListReportBuilder(QStringLiteral("Кумулатив по видови на трансакции"), QStringLiteral("Qbl_vidkum"))
                   .subtitle(QStringLiteral("[opis1]"))
                   .column({QStringLiteral("vid_tros"), QStringLiteral("Код"), 18})
                   .column({QStringLiteral("opis_tros"), QStringLiteral("Вид на трансакција"), 80})
                   .column({QStringLiteral("vlez"), QStringLiteral("Влез"), 30, QStringLiteral("#,##0.00"), true})
                   .column({QStringLiteral("izlez"), QStringLiteral("Излез"), 30, QStringLiteral("#,##0.00"), true})
                   .build());
    report::bindDataset(rep, QStringLiteral("Qbl_vidkum"), m_dm.Qbl_vidkum);
    rep.setVariable(QStringLiteral("opis1"), period);
    return rep.prepare();
}

} // namespace kovra::money
