/*
 * Builds the buy-off and document-list controls on the first tab of the analysis page and runs one
 * handler per button or label. Apart from Button254 and Label470, the handlers take an invoice
 * range from the analysis page and stop when it gives none. They then open a query in one of the
 * data modules and pass its rows to a print preview, a workbook or the archiving run. The queries
 * live in those modules and not here, so parameters have to be set before a query is opened and
 * its rows read after that.
 */
#include "stockreports/f_vi_doclists.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/dm1_ledger.h"
#include "ledger/reports/reps.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "sales/invoiceprint.h"
#include "shell/dm1shell.h"
#include "stockreports/buyoff.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/dm3_stockreports.h"
#include "stockreports/docexports.h"
#include "stockreports/pagewidgets.h"
#include "stockreports/printouts.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QGridLayout>
#include <QScopeGuard>
#include <QGroupBox>
#include <QVBoxLayout>

namespace kovra::stockreports {

using data::F;
using data::text;

namespace {

// The constructor sets this as the object name and of() searches by it, so the two have to share
// the constant.
const char* const kPageName = "DocumentListsPage";

} // namespace

// The window vi becomes the QObject parent: it owns this object, and of() finds it among the
// direct children. The modules are held by reference and must outlive the page, while parts is
// copied.
DocumentListsPage::DocumentListsPage(AnalysisPage& analysis, goods::Tf_vi& vi, Dm1StockReports& dm,
                                     goods::Dm1Goods& goods, goods::Dm1GoodsReports& reports, shell::Dm1Shell& shell,
                                     const AnalysisParts& parts)
    : QObject(&vi), m_analysis(analysis), m_vi(vi), m_dm(dm), m_goods(goods), m_reports(reports), m_shell(shell),
      m_parts(parts)
{
    setObjectName(QString::fromLatin1(kPageName));
    // The tabs of the analysis page have to exist by now, because the widgets below take this tab
    // as parent and its layout is asked for at the end.
    QWidget* page = analysis.PageControl->widget(0);
    // The handler comes as a member pointer and the click closure copies it together with this, so
    // the closure stays valid after the constructor returns. Captions are narrow literals and go
    // through fromUtf8 to keep the Cyrillic text.
    auto button = [this, page](const char* name, const char* caption, void (DocumentListsPage::*h)()) {
        auto* b = make<QPushButton>(page, name, QString::fromUtf8(caption));
        ui::onClick(b, [this, h] { (this->*h)(); });
        return b;
    };
    // The boxes start ticked, so an untouched Button187 list runs with 1 in its three flags.
    auto box = [page](const char* name, const char* caption) {
        auto* c = make<QCheckBox>(page, name, QString::fromUtf8(caption));
        c->setChecked(true);
        return c;
    };
    RadioButton42 = make<QRadioButton>(page, "RadioButton42", QStringLiteral("Физички лица"));
    RadioButton43 = make<QRadioButton>(page, "RadioButton43", QStringLiteral("Правни лица"));
    // Radio buttons with a common parent exclude each other. Both move into the same group box
    // below, so they remain a pair, and Button128Click needs to read just this one.
    RadioButton42->setChecked(true);
    Edit67 = make<QLineEdit>(page, "Edit67", QStringLiteral("142"));
    Edit67->setMaximumWidth(50);
    Edit67->setToolTip(QStringLiteral("Шифра на подвид на приход за нормираните трошоци"));
    Button128 = button("Button128", "Откуп на земјоделски производи", &DocumentListsPage::Button128Click);
    Button245 = button("Button245", "Откуп аналитички во Excel", &DocumentListsPage::Button245Click);
    Button160 = button("Button160", "Финансиска обврска", &DocumentListsPage::Button160Click);
    Button176 = button("Button176", "Потврда за откупено овошје за преработка", &DocumentListsPage::Button176Click);

    Button102 = button("Button102", "Листа на сите документи", &DocumentListsPage::Button102Click);
    Button187 = button("Button187", "Излезни ослободени по член", &DocumentListsPage::Button187Click);
    CheckBox110 = box("CheckBox110", "Член 32");
    CheckBox111 = box("CheckBox111", "Отпад");
    CheckBox112 = box("CheckBox112", "Друг член");
    Button269 = button("Button269", "Увозни трошоци", &DocumentListsPage::Button269Click);
    Button275 = button("Button275", "ПЛТ", &DocumentListsPage::Button275Click);
    Button254 = button("Button254", "Users - Documents", &DocumentListsPage::Button254Click);
    Button130 = button("Button130", "Стави ги излезните фактури во архива !!!", &DocumentListsPage::Button130Click);
    // The template name enters the caption once, while the page is built. The label gets its own
    // ui::guard because it is wired through asCommand instead of the button helper.
    Label470 = ui::asCommand(make<ui::ClickLabel>(page, "Label470", QStringLiteral("ДЗР: ") + auditTemplateName()),
                             QString(), [this] { ui::guard([this] { Label470Click(); }); });

    auto* buyoff = make<QGroupBox>(page, "GroupBoxOtkup2", QStringLiteral("Откуп на земјоделски производи"));
    auto* bo = new QVBoxLayout(buyoff);
    // The order in this list is the order on screen. Adding a widget to the layout also moves it
    // from the tab to the group box as its new parent.
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButton42, RadioButton43, Edit67, Button128, Button245,
                                                      Button160, Button176})
        bo->addWidget(w);
    bo->addStretch(1);
    auto* lists = make<QGroupBox>(page, "GroupBoxDokumenti", QStringLiteral("Документи"));
    auto* li = new QVBoxLayout(lists);
    for (QWidget* w : std::initializer_list<QWidget*>{Button102, Button187, CheckBox110, CheckBox111, CheckBox112,
                                                      Button269, Button275, Button254, Button130, Label470})
        li->addWidget(w);
    li->addStretch(1);
    // The two boxes get a place only when the tab uses a grid layout. Column 4 takes the stretch
    // and column 2 gives up any it had, so spare width goes to the right of the boxes and does not
    // widen the first one.
    if (auto* grid = qobject_cast<QGridLayout*>(page->layout())) {
        grid->addWidget(buyoff, 1, 2);
        grid->addWidget(lists, 1, 3);
        grid->setColumnStretch(2, 0);
        grid->setColumnStretch(4, 1);
    }
}

// Gives null when no such page has been created for this window, so callers have to test the
// result.
DocumentListsPage* DocumentListsPage::of(goods::Tf_vi& vi)
{
    return vi.findChild<DocumentListsPage*>(QString::fromLatin1(kPageName), Qt::FindDirectChildrenOnly);
}

void DocumentListsPage::status(const QString& t) { showStatusNow(m_vi.StatusBar1, t); }

// The common last step of the list handlers. The caller has already opened rows, so without
// ledger::f_reps the query stays open and no preview appears. The layout name is used twice, to
// build the report and to label the preview, and both must agree.
void DocumentListsPage::preview(const char* layout, const QString& alias, data::Dataset& rows, const QString& opis1)
{
    if (!ledger::f_reps)
        return;
    ledger::f_reps->showPreview(
        analysisListReport(m_goods.connection(), m_shell.session(), *ledger::f_reps, layout, alias, rows, opis1),
        QString::fromLatin1(layout));
}

// ------------------------------------------------------------------ buy-off

void DocumentListsPage::Button128Click()
{
    const std::optional<goods::InvoiceRange> r = m_analysis.range();
    if (!r)
        return;
    // 1 stands for RadioButton42 and 0 for its counterpart RadioButton43.
    m_dm.docs.openBuyOffPerFarmer(m_shell.scope(), *r, RadioButton42->isChecked() ? 1 : 0);
    const AnalysisBoxes b = m_analysis.boxes();
    preview("frxRQotkup2", QStringLiteral("otkup"), m_dm.docs.Qotkup2, b.maskEdit1 + QStringLiteral("  ") + b.maskEdit2);
}

void DocumentListsPage::Button160Click()
{
    const std::optional<goods::InvoiceRange> r = m_analysis.range();
    if (!r)
        return;
    m_dm.docs.openBuyOffOwed(m_shell.scope().kcg(), *r);
    const AnalysisBoxes b = m_analysis.boxes();
    preview("frxOtkup_pari", QStringLiteral("pari"), m_dm.docs.Qotkup_pari, b.maskEdit1 + QStringLiteral("  ") + b.maskEdit2);
}

void DocumentListsPage::Button245Click()
{
    const std::optional<goods::InvoiceRange> r = m_analysis.range();
    if (!r)
        return;
    // The code is checked before any rows are opened, so an unknown one ends in a message and
    // starts no export.
    const int code = numberBox(Edit67->text(), 0);
    const std::optional<int> procent = deductionPercent(m_goods.connection(), code);
    // This tests whether a percentage was found, not its size: a deduction of 0 percent is a value
    // and the export goes on.
    if (!procent) {
        ui::dialogs().message(QStringLiteral("Не постои подвид на приход ") + QString::number(code));
        return;
    }
    status(QStringLiteral("Експорт во ексцел фајл"));
    m_dm.docs.openBuyOffLines(m_shell.scope(), *r);
    // The text that buyOffWorkbook returns replaces the progress text in the status bar.
    status(buyOffWorkbook(m_dm.docs.Qotkup3, *procent, m_analysis.boxes(), translated));
}

void DocumentListsPage::Button176Click()
{
    const std::optional<goods::InvoiceRange> r = m_analysis.range();
    // The farmer comes from the ledger, so the confirmation needs that part as well as a range.
    if (!r || !m_parts.ledger)
        return;
    const int firma = m_parts.ledger->currentFirma();
    data::Query& partner = m_parts.ledger->Qfirmi;
    // With the partner query closed or empty the name stays blank, and the message below can still
    // be put together.
    const QString name = partner.isActive() && !partner.isEmpty() ? text(partner, "fir_ime") : QString();
    Dm3StockReports& dm3 = m_parts.dm3();
    dm3.openProcessing(*r, firma);
    const core::Currency total = processingTotal(dm3.Qzaobrabotka);
    // The total is tested before processingEntry and confirmationTexts run, so neither is called
    // for a farmer with nothing to confirm.
    if (total == core::Currency()) {
        ui::dialogs().message(QStringLiteral("Лицето ") + name + QStringLiteral(" нема откуп за преработка"));
        return;
    }
    const data::Session s = m_shell.session();
    const ProcessingEntry entry = processingEntry(m_goods.connection(), s, s.godina, firma, m_shell.clock().date());
    const ConfirmationTexts t = confirmationTexts(entry, s.godina, total, m_analysis.boxes());
    // Shown ahead of the f_reps test, so the user sees the archive text even when no preview can
    // follow.
    status(t.celarhivski);
    if (!ledger::f_reps)
        return;
    FarmerFacts farmer{name, text(partner, "fir_edb"), text(partner, "fir_adresa"), text(partner, "fir_mesto"),
                       text(partner, "dogovor")};
    ledger::f_reps->showPreview(processingConfirmationReport(m_goods.connection(), s, *ledger::f_reps,
                                                             {t.celarhivski, t.opis1, t.opis2, t.opis11}, farmer,
                                                             dm3.Qzaobrabotka),
                                QStringLiteral("frxRzaobrabotka"));
}

// ------------------------------------------------------------------ lists

void DocumentListsPage::Button102Click()
{
    const std::optional<goods::InvoiceRange> r = m_analysis.range();
    if (!r)
        return;
    m_dm.docs.openAllDocuments(m_shell.scope().kcg(), *r);
    status(QString::number(m_dm.docs.Qvi_test.recordCount()));
    preview("frxQvi_test", QStringLiteral("dokumenti"), m_dm.docs.Qvi_test,
            listHeader(m_analysis.boxes(), *r, QStringLiteral("  ")));
}

DocumentListsPage::ArticleFlags DocumentListsPage::articleFlags() const
{
    // The values follow the field order fl2, fl3, fl6. With CheckBox110 and CheckBox112 ticked and
    // CheckBox111 clear the result is {1, -1, 1}.
    return {CheckBox110->isChecked() ? 1 : -1, CheckBox111->isChecked() ? 1 : -1, CheckBox112->isChecked() ? 1 : -1};
}

void DocumentListsPage::Button187Click()
{
    const std::optional<goods::InvoiceRange> r = m_analysis.range();
    if (!r)
        return;
    data::Query& q = m_reports.Qizlpo32;
    const ArticleFlags f = articleFlags();
    // The query is closed first and gets its flags before reopenOnRange runs it; flags set after
    // that call would not shape the rows counted and printed below.
    q.close();
    q.setParam(QStringLiteral("fl2"), f.fl2);
    q.setParam(QStringLiteral("fl3"), f.fl3);
    q.setParam(QStringLiteral("fl6"), f.fl6);
    goods::reopenOnRange(q, m_shell.scope().kcg(), *r);
    status(QString::number(q.recordCount()));
    preview("frxRQizlpo32", QStringLiteral("clen"), q, listHeader(m_analysis.boxes(), *r, QStringLiteral(" ")));
}

void DocumentListsPage::Button269Click()
{
    const std::optional<goods::InvoiceRange> r = m_analysis.range();
    if (!r)
        return;
    m_dm.docs.openImportCosts(m_shell.scope().kcg(), *r);
    status(QString::number(m_dm.docs.Quvoz_antros.recordCount()));
    preview("frxRQuvoz_antros", QStringLiteral("uvoz"), m_dm.docs.Quvoz_antros,
            listHeader(m_analysis.boxes(), *r, QStringLiteral("  ")));
}

void DocumentListsPage::Button275Click()
{
    const std::optional<goods::InvoiceRange> r = m_analysis.range();
    if (!r)
        return;
    const QString code = core::mb_en2(m_analysis.Edit35->text());
    data::Query& mag = m_goods.Qmag;
    // locate needs an open list, and another part of the program may not have opened it yet.
    if (!mag.isActive())
        mag.open();
    data::Query& q = m_dm.docs.Qplt_list;
    // The empty code is tested first, so locate is not asked for it. On a match Qmag stays on the
    // found row, from which the heading below takes mag_opis. Qmag is shared, so the move is also
    // seen outside this handler.
    if (code.isEmpty() || !mag.locate(QStringLiteral("mag"), code)) {
        // Rows of another warehouse under this one's name would mislead.
        q.close();
        ui::dialogs().message(QStringLiteral("Не постои магацин ") + code);
        return;
    }
    m_dm.docs.openReceiptSheets(m_shell.scope().kcg(), code, *r);
    const AnalysisBoxes b = m_analysis.boxes();
    preview("frxRQplt_list", QStringLiteral("plt"), q,
            code + QStringLiteral(" - ") + text(mag, "mag_opis") + u' ' + b.maskEdit1 + QStringLiteral("  ") + b.maskEdit2);
}

void DocumentListsPage::Button254Click()
{
    // No range is read here: openDocumentUsers takes no arguments, so the boxes of the page do not
    // narrow this export.
    status(QStringLiteral("Експорт во ексцел фајл"));
    Dm3StockReports& dm3 = m_parts.dm3();
    dm3.openDocumentUsers();
    status(documentUsersWorkbook(dm3.Qdok_user, translated));
}

void DocumentListsPage::Button130Click()
{
    // The permission is tested before anything is read or opened, since this handler changes
    // documents instead of listing them.
    if (!m_shell.wholeDocument()) {
        status(QStringLiteral("Потребна е дозвола за корекција на цел документ"));
        return;
    }
    const std::optional<goods::InvoiceRange> r = m_analysis.range();
    if (!r)
        return;
    goods::Dm1GoodsInvoices& inv = *m_parts.invoices;
    inv.openOutgoing(*r);
    status(QString::number(inv.Qizlezni_f.recordCount()));
    auto* outgoing = m_vi.findChild<sales::OutgoingTab*>();
    // "Може промени" and the header's own-write flag only for the run.
    const bool mayChange = outgoing && outgoing->CheckBox1->isChecked();
    const bool ownWrite = m_goods.doz2 && *m_goods.doz2;
    // The guard is set up before either flag is raised and holds the old values by copy, so both
    // come back on a normal return and also when the archiving throws. The outgoing tab and doz2
    // may each be absent, hence the tests.
    const auto restore = qScopeGuard([this, outgoing, mayChange, ownWrite] {
        if (outgoing)
            outgoing->CheckBox1->setChecked(mayChange);
        if (m_goods.doz2)
            *m_goods.doz2 = ownWrite;
    });
    if (outgoing)
        outgoing->CheckBox1->setChecked(true);
    if (m_goods.doz2)
        *m_goods.doz2 = true;
    // The run reports through two callbacks: one writes progress to the status bar, the other is
    // called with an archived invoice to show its message and print its copy. Without an outgoing
    // tab the archiving still goes on and just the printing is left out.
    const ArchivingRun run = archiveOutgoingInvoices(
            m_goods.connection(), m_shell.session(), inv.Qizlezni_f, [this](const QString& f) { status(f); },
            [this, outgoing](const ArchivedInvoice& a) {
                if (!a.numbering.message.isEmpty())
                    ui::dialogs().message(a.numbering.message);
                // The archive copy: the invoice shown on the outgoing tab and
                // printed in archive mode, as "Архивски број" does.
                if (a.numbering.print && outgoing && m_parts.sales) {
                    // The callback receives dokbroj1 while showInvoice wants nfakt, so the number
                    // is looked up first. Printing depends on showInvoice succeeding, because
                    // pecati_izlezna prints from the tab and could otherwise take the invoice
                    // shown before.
                    const qint64 nfakt = m_goods.connection()
                                             .scalar(data::Sql("select nfakt from dok1 where dokbroj1=?", {a.dokbroj1}))
                                             .toLongLong();
                    if (m_parts.sales->showInvoice(nfakt))
                        outgoing->pecati_izlezna(int(sales::InvoiceMode::Archive));
                }
            });
    // Failures are gathered during the run and shown together, one per line, so one bad invoice
    // does not bring up a dialog of its own.
    if (!run.failed.isEmpty())
        ui::dialogs().message(run.failed.join(u'\n'));
    // Numbered invoices against groups: 3 numbered out of 5 groups reads "3 / 5".
    status(QString::number(run.numbered.size()) + QStringLiteral(" / ") + QString::number(run.groups));
}

void DocumentListsPage::Label470Click()
{
    status(QStringLiteral("Експорт во ексцел фајл"));
    const data::Session s = m_shell.scope();
    // The warehouses the tabs list: the scope their lists were opened with.
    WarehouseScope scope;
    // A parameter the query does not have gives an invalid QVariant, which the lines below tell
    // apart from a stored value.
    auto param = [this](const char* name) {
        const data::Param* p = m_goods.QMag_vl.findParam(QString::fromLatin1(name));
        return p ? p->value() : QVariant();
    };
    // The default 1 applies only when the value is invalid; a stored 0 is valid and stays 0. grm2
    // needs no such test, as an invalid value turns into an empty string.
    scope.ifmag = param("ifmag").isValid() ? param("ifmag").toInt() : 1;
    scope.grm2 = param("grm2").toString();
    scope.tekgod = param("tekgod").isValid() ? param("tekgod").toInt() : 1;
    const QString clientName =
        m_goods.connection()
            .scalar(data::Sql("select cl_ime from clients where (knig=?) and (client=?)", {s.knig, s.client}))
            .toString();
    const QString path = auditTemplatePath();
    const std::optional<QString> written =
        auditWorkbook(m_dm.docs, s, scope, path, clientName, [this](int rows) { status(QString::number(rows)); });
    // No result means the template could not be used, and the message names the path where it is
    // expected. Otherwise the returned text goes to the status bar.
    if (!written) {
        ui::dialogs().message(QStringLiteral("Потребен е фајлот ") + path);
        return;
    }
    status(*written);
}

} // namespace kovra::stockreports
