/*
 * Shows a tenant's account with the vendor as a chain of lists: the chosen year fills the firms,
 * the chosen firm fills two ledger cards and the invoices, and two buttons turn the loaded data
 * into report previews. open() has to run first, since it connects to the vendor's database and
 * creates m_account; until then, and again after FormClose(), the handlers return without loading
 * anything. A change runs downward, from yearChanged() to firmChanged(), so the lower lists follow
 * the upper ones. The grids display memory tables, while m_firms and m_card keep the full records
 * that selection and printing read back.
 */
#include "money/f_info.h"

#include "core/formats.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"
#include "shell/channelconnect.h"
#include "shell/dm1shell.h"
#include "shell/preview.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

namespace kovra::money {

// Points to the first Tf_info built and goes back to null when that one is destroyed, so code
// using it has to allow for null.
Tf_info* f_info = nullptr;

namespace {

using data::FieldType;

// Both cards share this structure, which lets fillCard() write into either table by the same field
// names. A field added here also needs a line in fillCard(), or it stays unset.
void cardFields(data::MemTable& t)
{
    t.addFieldDef(QStringLiteral("oznaka"), FieldType::String, 2);
    t.addFieldDef(QStringLiteral("nalog"), FieldType::String, 20);
    t.addFieldDef(QStringLiteral("konto"), FieldType::String, 10);
    t.addFieldDef(QStringLiteral("data"), FieldType::Date);
    t.addFieldDef(QStringLiteral("valuta"), FieldType::Date);
    t.addFieldDef(QStringLiteral("opis"), FieldType::String, 60);
    t.addFieldDef(QStringLiteral("dolguva"), FieldType::Currency);
    t.addFieldDef(QStringLiteral("pobaruva"), FieldType::Currency);
    t.createTable();
}

// The masks affect display alone; the tables keep real dates and currency values. The field names
// have to match those in cardFields().
void cardColumns(ui::DBGrid* g)
{
    g->addColumns({{QStringLiteral("oznaka"), QStringLiteral("#"), 26, true},
                   {QStringLiteral("nalog"), QStringLiteral("Налог"), 70, true},
                   {QStringLiteral("konto"), QStringLiteral("Конто"), 50, true},
                   {QStringLiteral("data"), QStringLiteral("Дата"), 70, true, QStringLiteral("dd.MM.yyyy")},
                   {QStringLiteral("valuta"), QStringLiteral("Валута"), 70, true, QStringLiteral("dd.MM.yyyy")},
                   {QStringLiteral("opis"), QStringLiteral("Опис"), 150, true},
                   {QStringLiteral("dolguva"), QStringLiteral("Долгува"), 80, true, QStringLiteral("#,##0.00")},
                   {QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 80, true, QStringLiteral("#,##0.00")}});
    g->setReadOnly(true);
}

// Puts debit first and takes the balance as cardTotals() worked it out. firmChanged() builds a
// text of its own for the customer's card, where the two sides swap places.
QString totalsText(const CardTotals& t)
{
    const QString mask = QStringLiteral("#,##0.00");
    return QStringLiteral("Долгува %1   Побарува %2   Салдо %3")
        .arg(core::formatFloat(mask, t.dolguva), core::formatFloat(mask, t.pobaruva), core::formatFloat(mask, t.saldo));
}

} // namespace

// Makes no connection to the vendor; that waits for open(). The shell is kept by reference, so it
// has to outlive the form.
Tf_info::Tf_info(shell::Dm1Shell& shell, QWidget* parent) : ui::Form(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("f_info"));
    setCaption(QStringLiteral("Состојба со ЛОРВЕН"));
    buildControls();
    resize(1250, 700);
    if (!f_info)
        f_info = this;
}

// After this body the members are destroyed in reverse order of declaration, so m_account goes
// before m_vendor, the connection it was built on.
Tf_info::~Tf_info()
{
    if (f_info == this)
        f_info = nullptr;
}

void Tf_info::buildControls()
{
    Mgod.addFieldDef(QStringLiteral("godina"), FieldType::Integer);
    Mgod.createTable();
    DMgod.setDataset(&Mgod);
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DMgod);
    DBGrid1->addColumn(QStringLiteral("godina"), QStringLiteral("Година"), 60).setReadOnly(true);
    DBGrid1->setReadOnly(true);
    // A click reloads the firms and, through yearChanged(), everything below them. Moving the
    // table's cursor in code does not count as a click, which is why open() calls yearChanged()
    // itself.
    DBGrid1->onCellClick = [this](int) { ui::guard([this] { yearChanged(); }); };

    // The firma number has no grid column but must stay in the table: selectedFirm() uses it as
    // the key to find the full record in m_firms.
    Mfirmi.addFieldDef(QStringLiteral("firma"), FieldType::Integer);
    Mfirmi.addFieldDef(QStringLiteral("fir_ime"), FieldType::String, 60);
    Mfirmi.addFieldDef(QStringLiteral("saldo"), FieldType::Currency);
    Mfirmi.createTable();
    DMfirmi.setDataset(&Mfirmi);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&DMfirmi);
    DBGrid2->addColumns({{QStringLiteral("fir_ime"), QStringLiteral("Фирма"), 180, true},
                         {QStringLiteral("saldo"), QStringLiteral("Салдо"), 80, true, QStringLiteral("#,##0.00")}});
    DBGrid2->setReadOnly(true);
    DBGrid2->onCellClick = [this](int) { ui::guard([this] { firmChanged(); }); };

    cardFields(Mkart);
    DMkart.setDataset(&Mkart);
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&DMkart);
    cardColumns(DBGrid3);
    cardFields(Mkart2);
    DMkart2.setDataset(&Mkart2);
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&DMkart2);
    cardColumns(DBGrid4);

    Mfakt.addFieldDef(QStringLiteral("oznaka"), FieldType::String, 2);
    // Not shown in the grid either; Button2Click() passes this document number to the account to
    // fetch the whole invoice.
    Mfakt.addFieldDef(QStringLiteral("dokbroj1"), FieldType::String, 45);
    Mfakt.addFieldDef(QStringLiteral("faktura"), FieldType::String, 25);
    Mfakt.addFieldDef(QStringLiteral("data"), FieldType::Date);
    Mfakt.addFieldDef(QStringLiteral("dolguva_f"), FieldType::Currency);
    Mfakt.createTable();
    DMfakt.setDataset(&Mfakt);
    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&DMfakt);
    DBGrid5->addColumns({{QStringLiteral("oznaka"), QStringLiteral("#"), 26, true},
                         {QStringLiteral("faktura"), QStringLiteral("Фактура"), 90, true},
                         {QStringLiteral("data"), QStringLiteral("Дата"), 70, true, QStringLiteral("dd.MM.yyyy")},
                         {QStringLiteral("dolguva_f"), QStringLiteral("Долгува"), 80, true, QStringLiteral("#,##0.00")}});
    DBGrid5->setReadOnly(true);

    LabelTotals1 = create<QLabel>("LabelTotals1");
    LabelTotals2 = create<QLabel>("LabelTotals2");
    Button1 = create<QPushButton>("Button1", QStringLiteral("Картица"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Излезна фактура од ЛОРВЕН"));
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guard([this] { Button2Click(); }); });

    ui::Box form = ui::Box::vertical(this);
    ui::Box body = form.row(1);
    ui::Box left = body.column(0);
    left.add(DBGrid1, 1);
    left.add(new QLabel(QStringLiteral("Наши фирми")));
    left.add(DBGrid2, 2);
    DBGrid1->setFixedWidth(290);
    DBGrid2->setFixedWidth(290);
    ui::Box middle = body.column(2);
    middle.add(new QLabel(QStringLiteral("Финансиска картица од ЛОРВЕН кон нас")));
    middle.add(DBGrid3, 1);
    middle.add(LabelTotals1);
    middle.add(new QLabel(QStringLiteral("Наша финансиска картица кон ЛОРВЕН")));
    middle.add(DBGrid4, 1);
    middle.add(LabelTotals2);
    ui::Box right = body.column(1);
    right.add(new QLabel(QStringLiteral("Фактури за тековната година")));
    right.add(DBGrid5, 1);
    right.add(Button1);
    right.add(Button2);
}

// May be called again on a form already used: the old account and connection are replaced and the
// lists are filled anew from the first year returned.
void Tf_info::open()
{
    // The callback is optional. Without it a default-constructed ConnectionParams goes to the
    // check below, and if that finds no account configured the user gets the message and the form
    // is not shown by this call.
    const data::ConnectionParams params = connectionParams ? connectionParams() : data::ConnectionParams{};
    if (!shell::accountConfigured(params)) {
        ui::dialogs().message(notSetUpText());
        return;
    }
    // The account was built on *m_vendor, so it has to go before the next line destroys the old
    // connection. If open() then throws, m_account stays null and the handlers do nothing.
    m_account.reset();
    m_vendor = std::make_unique<data::Connection>(params);
    m_vendor->open();
    // The account gets two connections: the vendor's, and the main one, which holds the tenant's
    // own books.
    m_account = std::make_unique<VendorAccount>(*m_vendor, m_shell.Qusers.connection(), settings, m_shell.scope().knig);
    Mgod.emptyTable();
    for (int y : m_account->years()) {
        Mgod.append();
        Mgod.fieldByName(QStringLiteral("godina"))->setAsInteger(y);
        Mgod.post();
    }
    Mgod.first();
    yearChanged();
    showNormal();
    raise();
}

// Gives 0 when the year list is empty; callers pass that on as the year without a further test.
int Tf_info::selectedYear() const
{
    return Mgod.isEmpty() ? 0 : Mgod.fieldByName(QStringLiteral("godina"))->asInteger();
}

// Finds the record by firma number and not by row position, so the grid's order need not match
// m_firms. The result is a copy and stays valid when yearChanged() replaces the vector; it is
// empty when there is no row or no match.
std::optional<BilledFirm> Tf_info::selectedFirm() const
{
    if (Mfirmi.isEmpty())
        return std::nullopt;
    const int firma = Mfirmi.fieldByName(QStringLiteral("firma"))->asInteger();
    for (const BilledFirm& f : m_firms)
        if (f.firma == firma)
            return f;
    return std::nullopt;
}

void Tf_info::yearChanged()
{
    if (!m_account)
        return;
    // m_firms is replaced before the table is refilled, because firmChanged() at the end looks up
    // the current row in it.
    m_firms = m_account->billedFirms(selectedYear());
    Mfirmi.emptyTable();
    for (const BilledFirm& f : m_firms) {
        Mfirmi.append();
        Mfirmi.fieldByName(QStringLiteral("firma"))->setAsInteger(f.firma);
        Mfirmi.fieldByName(QStringLiteral("fir_ime"))->setAsString(f.fir_ime);
        Mfirmi.fieldByName(QStringLiteral("saldo"))->setAsCurrency(f.saldo);
        Mfirmi.post();
    }
    Mfirmi.first();
    firmChanged();
}

// Replaces the whole content of one card table and returns to its first line. The totals come from
// the lines passed in and not from the table, so an empty vector clears the grid and gives the
// totals of no lines.
void Tf_info::fillCard(data::MemTable& t, const std::vector<CardLine>& lines, QLabel* totals)
{
    t.emptyTable();
    for (const CardLine& l : lines) {
        t.append();
        t.fieldByName(QStringLiteral("oznaka"))->setAsString(l.label);
        t.fieldByName(QStringLiteral("nalog"))->setAsString(l.nalog);
        t.fieldByName(QStringLiteral("konto"))->setAsString(l.konto);
        t.fieldByName(QStringLiteral("data"))->setValue(l.data);
        t.fieldByName(QStringLiteral("valuta"))->setValue(l.valuta);
        t.fieldByName(QStringLiteral("opis"))->setAsString(l.opis);
        t.fieldByName(QStringLiteral("dolguva"))->setAsCurrency(l.dolguva);
        t.fieldByName(QStringLiteral("pobaruva"))->setAsCurrency(l.pobaruva);
        t.post();
    }
    t.first();
    totals->setText(totalsText(cardTotals(lines)));
}

// Loads both cards and the invoices for the current firm and year. With no firm selected the same
// path runs on empty vectors, so nothing of the previous firm stays on screen.
void Tf_info::firmChanged()
{
    if (!m_account)
        return;
    const auto firm = selectedFirm();
    const int year = selectedYear();
    // Kept in a member because Button1Click() prints these lines without asking the vendor's
    // database again.
    m_card = firm ? m_account->vendorCard(firm->firma, year) : std::vector<CardLine>{};
    fillCard(Mkart, m_card, LabelTotals1);
    fillCard(Mkart2, firm ? m_account->ownCard(*firm, year) : std::vector<CardLine>{}, LabelTotals2);
    // The customer's own card: credit, debit and credit - debit.
    if (firm) {
        // The tenant's books show the vendor from the other side, so this replaces the debit-first
        // text that fillCard() has just set. With pobaruva 500 and dolguva 200 the label ends in a
        // balance of 300: a positive figure means the tenant still owes.
        const CardTotals own = cardTotals(m_account->ownCard(*firm, year));
        const QString mask = QStringLiteral("#,##0.00");
        LabelTotals2->setText(QStringLiteral("Побарува %1   Долгува %2   Салдо %3")
                                  .arg(core::formatFloat(mask, own.pobaruva), core::formatFloat(mask, own.dolguva),
                                       core::formatFloat(mask, own.pobaruva - own.dolguva)));
    }
    m_invoices = firm ? m_account->invoices(firm->firma, year) : std::vector<VendorInvoice>{};
    Mfakt.emptyTable();
    for (const VendorInvoice& i : m_invoices) {
        Mfakt.append();
        Mfakt.fieldByName(QStringLiteral("oznaka"))->setAsString(i.label);
        Mfakt.fieldByName(QStringLiteral("dokbroj1"))->setAsString(i.dokbroj1);
        Mfakt.fieldByName(QStringLiteral("faktura"))->setAsString(i.faktura);
        Mfakt.fieldByName(QStringLiteral("data"))->setValue(i.data);
        Mfakt.fieldByName(QStringLiteral("dolguva_f"))->setAsCurrency(i.dolguva_f);
        Mfakt.post();
    }
    Mfakt.first();
}

// Prints the vendor's card from m_card as firmChanged() last loaded it, so paper and screen carry
// the same lines. The tenant's own card is not part of this report.
void Tf_info::Button1Click()
{
    const auto firm = selectedFirm();
    if (!m_account || !firm)
        return;
    auto head = std::make_shared<report::MemorySource>(QStringList{
        QStringLiteral("izdavac"), QStringLiteral("firma"), QStringLiteral("godina"), QStringLiteral("dolguva"),
        QStringLiteral("pobaruva"), QStringLiteral("saldo")});
    const CardTotals t = cardTotals(m_card);
    // Values are matched to the column list above by position: the issuer text goes to izdavac,
    // the firm's name to firma, the year to godina. Adding or moving a column means changing both
    // places.
    head->appendRow({m_account->issuerText(settings.client1), firm->fir_ime, selectedYear(), QVariant::fromValue(t.dolguva),
                     QVariant::fromValue(t.pobaruva), QVariant::fromValue(t.saldo)});
    auto lines = std::make_shared<report::MemorySource>(QStringList{
        QStringLiteral("oznaka"), QStringLiteral("nalog"), QStringLiteral("data"), QStringLiteral("valuta"),
        QStringLiteral("opis"), QStringLiteral("dolguva"), QStringLiteral("pobaruva")});
    // The same positional rule holds here. The konto of a line is shown in the grid but is not
    // passed to the report.
    for (const CardLine& l : m_card)
        lines->appendRow({l.label, l.nalog, l.data, l.valuta, l.opis, QVariant::fromValue(l.dolguva),
                          QVariant::fromValue(l.pobaruva)});
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("money/frxRinfo_kartica.xml")));
    rep.bind(QStringLiteral("head"), head);
    rep.bind(QStringLiteral("kart"), lines);
    shell::openPreview(rep.prepare(), QStringLiteral("frxRinfo_kartica"));
}

// Prints the invoice under the cursor in Mfakt. The list holds just a summary, so header, sums and
// lines are fetched by document number at this moment.
void Tf_info::Button2Click()
{
    if (!m_account || Mfakt.isEmpty())
        return;
    const auto inv = m_account->invoice(Mfakt.fieldByName(QStringLiteral("dokbroj1"))->asString());
    // When the account finds no such invoice the click ends here with no message and no preview.
    if (!inv)
        return;
    auto head = std::make_shared<report::MemorySource>(QStringList{
        QStringLiteral("izdavac"), QStringLiteral("partner"), QStringLiteral("adresa"), QStringLiteral("edb"),
        QStringLiteral("faktura"), QStringLiteral("dfak"), QStringLiteral("ddvaluta"), QStringLiteral("osn03"),
        QStringLiteral("ddv3"), QStringLiteral("ddv03"), QStringLiteral("vkup03")});
    // Eleven values for the eleven columns above, in the same order. The four amounts osn03, ddv3,
    // ddv03 and vkup03 follow ddvaluta and are easy to swap by mistake, as nothing checks them by
    // name.
    head->appendRow({inv->issuer, inv->partner, inv->partnerAddress, inv->partnerEdb, inv->faktura, inv->header.dfak,
                     inv->sums.ddvaluta, QVariant::fromValue(inv->sums.osn03), QVariant::fromValue(inv->sums.ddv3),
                     QVariant::fromValue(inv->sums.ddv03), QVariant::fromValue(inv->sums.vkup03)});
    auto lines = std::make_shared<report::MemorySource>(QStringList{
        QStringLiteral("opis2"), QStringLiteral("em"), QStringLiteral("kol"), QStringLiteral("cena"),
        QStringLiteral("ddvp"), QStringLiteral("iznos")});
    for (const auto& l : inv->lines)
        lines->appendRow({l.opis2, l.em, QVariant::fromValue(l.kol), QVariant::fromValue(l.cena),
                          QVariant::fromValue(l.ddvp), QVariant::fromValue(l.iznos)});
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("money/frxRinfo_faktura.xml")));
    rep.bind(QStringLiteral("head"), head);
    rep.bind(QStringLiteral("lines"), lines);
    shell::openPreview(rep.prepare(), QStringLiteral("frxRinfo_faktura"));
}

// Closing drops the vendor connection, so another open() is needed before the lists can load
// again.
void Tf_info::FormClose()
{
    // The account goes first because it was built on the connection released on the next line.
    m_account.reset();
    m_vendor.reset();
}

} // namespace kovra::money
