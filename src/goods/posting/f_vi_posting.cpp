// Tf_vi: the posting page's preview of a voucher's documents by their
// posting schemes, the check before writing, and the writing into the
// ledger's vouchers (goods/posting/posting.h holds the work; this is the page).

#include "goods/f_vi.h"

#include "core/formats.h"
#include "goods/dm1_goods.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/journal/voucherlookup.h"
#include "ledger/posting/formula.h"
#include "ledger/posting/scheme.h"
#include "shell/clients.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

namespace kovra::goods {

namespace {

// Makes a named widget with the page as its parent, so Qt deletes it with the page. The parent is
// passed last: onPage<QLineEdit>(page, "Edit7", "0") becomes QLineEdit("0", page), and W needs a
// constructor of that shape.
template <class W, class... Args>
W* onPage(QWidget* page, const char* name, Args&&... args)
{
    W* w = new W(std::forward<Args>(args)..., page);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A label that works as a button. The handler runs inside ui::guard, as the page's push buttons
// do.
ui::ClickLabel* clickLabel(QWidget* page, const char* name, const QString& caption, std::function<void()> click)
{
    auto* l = onPage<ui::ClickLabel>(page, name, caption);
    l->setCursor(Qt::PointingHandCursor);
    // The handler is captured by value, because the parameter is gone when the signal arrives.
    // With the label as context, the connection ends together with the label.
    QObject::connect(l, &ui::ClickLabel::clicked, l, [click] { ui::guard(click); });
    return l;
}

// The columns of both preview grids, DBGrid22 and DBGrid16. Their order matters: the cell painting
// of DBGrid22 addresses firma_ime by its position, 4, counted from 0.
void previewColumns(ui::DBGrid* g)
{
    const QString money = QStringLiteral("#,##0");
    g->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 70);
    g->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 55);
    g->addColumn(QStringLiteral("konto_ime"), QStringLiteral("Име конто"), 130);
    g->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 55);
    g->addColumn(QStringLiteral("firma_ime"), QStringLiteral("Име фирма"), 130);
    g->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 75);
    g->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 200);
    g->addColumn(QStringLiteral("dolguva"), QStringLiteral("Долгува"), 90).setFormat(money);
    g->addColumn(QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 90).setFormat(money);
    g->addColumn(QStringLiteral("zabeleska"), QStringLiteral("Забелешка"), 120);
    g->addColumn(QStringLiteral("dokbroj1"), QStringLiteral("Документ"), 150);
    g->setCopyOnShiftClick(true);
    // Both grids start read-only; setPreviewManual() opens DBGrid22 for typing, while DBGrid16 is
    // for viewing.
    g->setReadOnly(true);
}

// Lists the differences by partner and invoice or by date and document; the amount columns are the
// same. The field names must match those of the unbalanced tables.
void unbalancedColumns(ui::DBGrid* g, bool byInvoice)
{
    const QString money = QStringLiteral("#,##0");
    if (byInvoice) {
        g->addColumn(QStringLiteral("firma4"), QStringLiteral("Фирма"), 60);
        g->addColumn(QStringLiteral("faktura3"), QStringLiteral("Фактура"), 120);
    } else {
        g->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 75);
        g->addColumn(QStringLiteral("dokbroj1"), QStringLiteral("Документ"), 150);
    }
    g->addColumn(QStringLiteral("dolguva"), QStringLiteral("Долгува"), 90).setFormat(money);
    g->addColumn(QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 90).setFormat(money);
    g->addColumn(QStringLiteral("razlika"), QStringLiteral("Разлика"), 80).setFormat(money);
    g->setCopyOnShiftClick(true);
    g->setReadOnly(true);
    g->setFixedHeight(284);
    // The list starts hidden and is shown by a click on its label.
    g->setVisible(false);
}

// The incoming kinds posted by partner invoice rather than one by one.
bool postedByInvoice(const QString& dok) { return !dok.isEmpty() && QStringLiteral("prd#uvoz").contains(dok); }

} // namespace

// Builds the posting page and the preview on the incoming sub-tab. DBGrid22 and DBGrid16 hang on
// the same data source, so whatever fills Mknizi appears in both.
void Tf_vi::buildPostingControls()
{
    QWidget* page = TabSheet5;
    Edit5 = onPage<QLineEdit>(page, "Edit5");
    ME3 = onPage<QLineEdit>(page, "ME3");
    ME3->setToolTip(QStringLiteral("До дата"));
    ME4 = onPage<QLineEdit>(page, "ME4");
    ME4->setToolTip(QStringLiteral("Од дата"));
    // The default range of document numbers, 0 to 10000. Both texts go to PostingRange together
    // with CheckBox83.
    Edit7 = onPage<QLineEdit>(page, "Edit7", QStringLiteral("0"));
    Edit7->setToolTip(QStringLiteral("Од број"));
    Edit8 = onPage<QLineEdit>(page, "Edit8", QStringLiteral("10000"));
    Edit8->setToolTip(QStringLiteral("До број"));
    CheckBox40 = onPage<QCheckBox>(page, "CheckBox40");
    CheckBox83 = onPage<QCheckBox>(page, "CheckBox83", QStringLiteral("Дополни во налог"));
    CheckBox109 = onPage<QCheckBox>(page, "CheckBox109");
    RadioButton1 = onPage<QRadioButton>(page, "RadioButton1", QStringLiteral("Влез"));
    RadioButton1->setChecked(true);
    RadioButton2 = onPage<QRadioButton>(page, "RadioButton2", QStringLiteral("Излез"));
    BitBtn3 = onPage<QPushButton>(page, "BitBtn3", QStringLiteral("Контирај"));
    Button20 = onPage<QPushButton>(page, "Button20", QStringLiteral("Тест"));
    BitBtn4 = onPage<QPushButton>(page, "BitBtn4", QStringLiteral("Раскнижи во финансии"));
    // Writing starts disabled: the lines have to pass the check in Button20Click() first.
    BitBtn4->setEnabled(false);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn3Click(); }); });
    connect(Button20, &QPushButton::clicked, this, [this] { ui::guard([this] { Button20Click(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn4Click(); }); });

    // The preview with its totals and merge tools.
    PanelKontPreview = onPage<QWidget>(page, "PanelKontPreview");
    QWidget* p = PanelKontPreview;
    DBGrid22 = onPage<ui::DBGrid>(p, "DBGrid22");
    DBGrid22->setDataSource(&m_goods.DMknizi);
    previewColumns(DBGrid22);
    // Lines with cl equal to 2 get a pale green row. The firma_ime cell with maticna above 0 is
    // set afterwards, so its bright green wins where both apply.
    DBGrid22->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        if (DBGrid22->valueAt(row, QStringLiteral("cl")).toInt() == 2)
            style.background = QColor(0xc0, 0xdc, 0xc0);
        if (col == 4 && DBGrid22->valueAt(row, QStringLiteral("maticna")).toInt() > 0)
            style.background = Qt::green;
    };
    Label80 = clickLabel(p, "Label80", QStringLiteral("Предлог книжење"), [this] { Label80Click(); });
    Label87 = clickLabel(p, "Label87", QStringLiteral("0"), [this] { Label87Click(); });
    Label87->setToolTip(QStringLiteral("Разлика должи - побарува"));
    Label490 = clickLabel(p, "Label490", QStringLiteral("?"), [this] { Label490Click(); });
    Button19 = onPage<QPushButton>(p, "Button19", QStringLiteral("+12-22"));
    Button19->setToolTip(QStringLiteral("Ги спојува фактурите 1200 и 2200"));
    Button165 = onPage<QPushButton>(p, "Button165", QStringLiteral("++347"));
    Button165->setToolTip(QStringLiteral("Ги спојува ДДВ 1300 и 2300"));
    Button165->setEnabled(false);
    connect(Button19, &QPushButton::clicked, this, [this] { ui::guard([this] { Button19Click(); }); });
    connect(Button165, &QPushButton::clicked, this, [this] { ui::guard([this] { Button165Click(); }); });
    DBGrid79 = onPage<ui::DBGrid>(p, "DBGrid79");
    DBGrid79->setDataSource(&m_goods.DQMknizi);
    unbalancedColumns(DBGrid79, false);
    DBGrid79->onTitleClick = [this](int) { DBGrid79->hide(); };
    // A click on an unbalanced document moves the preview to a line of that document, so its
    // entries can be examined.
    DBGrid79->onCellClick = [this](int) {
        const QString key = m_goods.QMknizi.fieldByName(QStringLiteral("dokbroj1"))->asString();
        m_goods.Mknizi.locate(QStringLiteral("dokbroj1"), key);
    };
    DBGrid149 = onPage<ui::DBGrid>(p, "DBGrid149");
    DBGrid149->setDataSource(&m_goods.DQMknizi33);
    unbalancedColumns(DBGrid149, true);
    DBGrid149->onTitleClick = [this](int) { DBGrid149->hide(); };
    // An invoice is found by partner and number together, since two partners can use the same
    // invoice number.
    DBGrid149->onCellClick = [this](int) {
        data::Dataset& q = m_goods.QMknizi33;
        m_goods.Mknizi.locate(QStringLiteral("firma4;faktura3"),
                              QVariantList{q.fieldByName(QStringLiteral("firma4"))->value(),
                                           q.fieldByName(QStringLiteral("faktura3"))->value()});
    };
    // The two difference lists sit above the preview, which takes the remaining height. While they
    // are hidden the preview has that space too.
    ui::Box box = ui::Box::vertical(p);
    box.row().add(Label80).stretch().add(Button19).add(Button165).spacing(12).add(Label87).add(Label490);
    box.add(DBGrid79);
    box.add(DBGrid149);
    box.add(DBGrid22, 1);
    // Dm1Goods calls this after a line is posted or deleted in manual mode. In other cases the
    // handlers below set Label87 themselves.
    m_goods.kniziTotalChanged = [this](qint64 d) { Label87->setText(QString::number(d)); };

    // The incoming "Книжење" sub-tab: the document's own preview.
    QWidget* sub = PageControl2->widget(4);
    DBGrid16 = onPage<ui::DBGrid>(sub, "DBGrid16");
    DBGrid16->setDataSource(&m_goods.DMknizi);
    previewColumns(DBGrid16);
    Label73 = onPage<QLabel>(sub, "Label73");
    Label240 = clickLabel(sub, "Label240", QStringLiteral("Тест книж"), [this] { Label240Click(); });
    ui::Box incoming = ui::Box::vertical(sub);
    incoming.row().add(Label240).stretch().add(Label73);
    incoming.add(DBGrid16, 1);
}

// Tells whether a document number falls in the range on the page, by the same three inputs that
// BitBtn3Click() uses. The text is trimmed first, and one that is not a number counts as 0.
bool Tf_vi::uslov_kniz(const QString& broj) const
{
    return PostingRange::fromTexts(CheckBox83->isChecked(), Edit7->text(), Edit8->text()).takes(broj.trimmed().toInt());
}

// Switches between a preview built from documents and one the user may type in. The voucher number
// is copied from Edit5 at this moment, so a later change there reaches new lines only after
// another call.
void Tf_vi::setPreviewManual(bool manual)
{
    m_goods.kniziManual = manual;
    m_goods.kniziNalog = Edit5->text().trimmed();
    DBGrid22->setReadOnly(!manual);
    Label80->setStyleSheet(manual ? QStringLiteral("QLabel { color: black; }") : QStringLiteral("QLabel { color: gray; }"));
}

// The text goes to the status bar in both cases; the dialog is left out while nesopiraj is set, so
// a run isn't held up waiting for an answer.
void Tf_vi::showPostingMessage(const QString& text)
{
    if (!nesopiraj)
        ui::dialogs().message(text);
    StatusBar1->showMessage(text);
}

// The journal is optional here, and without one there is no flag to raise.
void Tf_vi::raiseFlagKontiraj()
{
    if (m_goods.journal)
        m_goods.journal->flagkontiraj = true;
}

// Builds the preview for the voucher in Edit5. Manual mode goes off first, and the write and merge
// buttons are disabled because an earlier check says nothing about the new lines.
void Tf_vi::BitBtn3Click()
{
    setPreviewManual(false);
    raiseFlagKontiraj();
    BitBtn4->setEnabled(false);
    Button19->setEnabled(false);
    Button165->setEnabled(false);
    DBGrid79->hide();
    DBGrid149->hide();
    const QString nalog = Edit5->text().trimmed();
    VoucherPreview preview;
    // On a formula error the preview stays empty and the method goes on, so the table is cleared
    // instead of keeping lines of the previous voucher.
    try {
        preview = buildVoucherPreview(m_goods.connection(), m_goods.postingScope(), nalog,
                                      PostingRange::fromTexts(CheckBox83->isChecked(), Edit7->text(), Edit8->text()),
                                      m_goods.postingRunOptions());
    } catch (const ledger::FormulaError& e) {
        showPostingMessage(e.text());
    }
    // A missing scheme is reported but doesn't stop the preview; the lines that were built are
    // still shown.
    for (const QString& m : preview.missingSchemes)
        showPostingMessage(m);
    m_goods.showKnizi(preview.lines);
    Label87->setText(QString::number(preview.difference));
    Button19->setEnabled(true);
    // The merge is tried on a copy, and the button is enabled only if it would change the number
    // of lines: 10 lines merged to 8 enable it, 10 left at 10 don't. The table keeps the unmerged
    // lines.
    ledger::Preview merged = preview.lines;
    const size_t before = merged.size();
    mergeDocumentLines(merged);
    Button165->setEnabled(merged.size() != before);
}

// Opens the preview for typing and goes to the last line, so that new lines continue after the
// existing ones.
void Tf_vi::Label80Click()
{
    setPreviewManual(true);
    m_goods.Mknizi.last();
    DBGrid22->setFocus();
}

// The lists are computed again at each click, so they match lines changed since the last one. The
// same click shows or hides the list.
void Tf_vi::Label87Click()
{
    m_goods.openUnbalanced();
    DBGrid79->setVisible(DBGrid79->isHidden());
    DBGrid79->raise();
}

void Tf_vi::Label490Click()
{
    m_goods.openUnbalanced();
    DBGrid149->setVisible(DBGrid149->isHidden());
    DBGrid149->raise();
}

// Merges what is in the table now, including changes by hand. The button stays disabled until
// BitBtn3Click() builds a new preview, and the label is set here because showKnizi() announces no
// total.
void Tf_vi::Button19Click()
{
    Button19->setEnabled(false);
    ledger::Preview preview = m_goods.knizi();
    mergeInvoiceLines(preview);
    m_goods.showKnizi(preview);
    Label87->setText(QString::number(ledger::wholeDifference(preview)));
}

// The merged lines are shown whatever the result; the returned value only chooses the message
// about a difference in the amount.
void Tf_vi::Button165Click()
{
    ledger::Preview preview = m_goods.knizi();
    const bool same = mergeDocumentLines(preview);
    m_goods.showKnizi(preview);
    StatusBar1->showMessage(same ? QStringLiteral("Ok") : QStringLiteral("Има разлика во износот"));
    Button165->setEnabled(false);
}

// The check that opens the way to writing. It works on a copy of the table, and its outcome is
// left in two places: the enabled state of BitBtn4 and the text in the status bar.
void Tf_vi::Button20Click()
{
    ledger::Preview preview = m_goods.knizi();
    // The voucher comes from the current preview line; Edit5 serves only when there are no lines.
    const QString nalog = preview.empty() ? Edit5->text().trimmed() : m_goods.Mknizi.fieldByName(QStringLiteral("nalog"))->asString();
    const PreviewCheck check = checkPreview(m_goods.connection(), m_goods.postingScope(), nalog, preview);
    // The check may fill in partners in its copy. They have to go back into the table, because
    // BitBtn4Click() reads the table again and not this copy.
    if (check.partnersFilled > 0)
        m_goods.showKnizi(preview);
    // The cursor ends on the last document with a difference. Differences alone don't block
    // writing; check.passed decides that.
    for (const auto& [dokbroj1, difference] : check.differences) {
        m_goods.Mknizi.locate(QStringLiteral("dokbroj1"), dokbroj1);
        StatusBar1->showMessage(QStringLiteral("Документот има разлика ") + QString::number(difference));
    }
    // The cursor is put on the document that failed, and writing stays disabled until a later
    // check passes.
    if (!check.passed) {
        m_goods.Mknizi.locate(QStringLiteral("dokbroj1"), check.dokbroj1);
        showPostingMessage(check.message);
        BitBtn4->setEnabled(false);
        StatusBar1->showMessage(
            check.postedElsewhere
                ? QStringLiteral("Раскнижувањето е оневозможено поради веќе раскнижани документи во други налози !")
                : check.message);
        return;
    }
    BitBtn4->setEnabled(true);
    // rasknizi_nalog2() compares the status bar with exactly this text, so the two have to be
    // changed together.
    StatusBar1->showMessage(QStringLiteral("Ok"));
}

// Without a journal the result is 0, which callers treat as an invalid voucher number because they
// require at least 2.
int Tf_vi::postavi_nalog(const QString& nalog)
{
    return m_goods.journal ? ledger::postavi_nalog(*m_goods.journal, nalog) : 0;
}

// The common last step of writing for the button and for a single document. Returns true only
// after the write went through; a PostingError is reported here, and other exceptions pass to the
// caller.
bool Tf_vi::writeKnizi(const QString& nalog, const ledger::Preview& preview, const WriteOptions& options)
{
    if (postavi_nalog(nalog) < 2) {
        showPostingMessage(QStringLiteral("Невалиден формат на налог, пример: 10-0005"));
        return false;
    }
    try {
        ledger::PostingService service(m_goods.connection(), m_goods.postingScope());
        const ledger::PostingResult r = writePreview(service, nalog, preview, options);
        postavi_nalog(nalog);
        StatusBar1->showMessage(r.message());
        return true;
    } catch (const ledger::PostingError& e) {
        // Having nothing to post is kept quiet only while nesopiraj is set. Other reasons are
        // reported in both modes.
        if (e.reason() != ledger::PostingError::Reason::NothingToPost || !nesopiraj)
            showPostingMessage(e.text());
        return false;
    }
}

// Writes the lines now in the table. The button is disabled before anything else, so a second
// click can't write the same lines again without a new check.
void Tf_vi::BitBtn4Click()
{
    BitBtn4->setEnabled(false);
    const ledger::Preview preview = m_goods.knizi();
    const QString nalog = m_goods.Mknizi.isEmpty() ? Edit5->text().trimmed()
                                                   : m_goods.Mknizi.fieldByName(QStringLiteral("nalog"))->asString();
    WriteOptions o;
    o.complete = CheckBox83->isChecked();
    o.superclient = m_clients.clientFlag(QStringLiteral("superclient")) > 0;
    // The voucher date is set only if ME3 holds a valid date; otherwise the option keeps its
    // default.
    if (const QDate d = core::parseDate(ME3->text()); d.isValid())
        o.voucherDate = d;
    writeKnizi(nalog, preview, o);
}

// Shows a preview started from a document and puts its difference on the sub-tab's own label;
// Label87 is not touched.
void Tf_vi::showDocumentPreview(const ledger::Preview& preview)
{
    m_goods.showKnizi(preview);
    Label73->setText(QString::number(ledger::wholeDifference(preview)));
}

// Posts one document directly: voucher number, scheme, preview, then writing. The options are left
// at their defaults, so CheckBox83 and ME3 have no effect on this route.
void Tf_vi::rasknizi_nalog(const QString& dokbroj1, const QString& nalog, const QString& vidkn)
{
    raiseFlagKontiraj();
    // A test run goes on with an invalid number, since it writes nothing.
    if (postavi_nalog(nalog) < 2 && !m_testPosting) {
        showPostingMessage(QStringLiteral("Невалиден формат на налог, пример: 10-0005"));
        return;
    }
    ledger::Preview preview;
    try {
        // The scheme is loaded only to see that it exists, so the user gets a clear message before
        // any preview is built.
        if (!ledger::SchemeStore(m_goods.connection(), m_goods.postingScope().knig).load(vidkn))
            throw ledger::PostingError(ledger::PostingError::Reason::NoScheme,
                                       QStringLiteral("Нема дефинирано шема за книжење !"));
        preview = documentsPreview(m_goods.connection(), m_goods.postingScope(), {dokbroj1},
                                   m_goods.postingRunOptions());
    } catch (const core::KovraError& e) {
        showPostingMessage(e.text());
        return;
    }
    showDocumentPreview(preview);
    if (m_testPosting)
        return;
    writeKnizi(nalog, preview, {});
}

// Posts all documents of the partner invoice in the current header. It goes through the page's own
// handlers for check, merge and write, so it depends on the state they leave in the table, the
// status bar and the page fields.
void Tf_vi::rasknizi_nalog2(const QString& nalog, const QString& vidkn, const QString& side)
{
    // The table is cleared first, so the early returns below don't leave lines of a previous
    // document on view.
    m_goods.showKnizi({});
    raiseFlagKontiraj();
    if (postavi_nalog(nalog) < 2 && !m_testPosting) {
        showPostingMessage(QStringLiteral("Невалиден формат на налог, пример: 10-0005"));
        return;
    }
    // Only "I" means the outgoing header; any other side takes the incoming one.
    data::Query& header = side == u"I" ? m_goods.Qizlez1 : m_goods.Qvlez1;
    if (!header.isActive() || header.isEmpty())
        return;
    const ledger::PostingScope scope = m_goods.postingScope();
    QStringList docs;
    ledger::Preview preview;
    try {
        if (!ledger::SchemeStore(m_goods.connection(), scope.knig).load(vidkn))
            throw ledger::PostingError(ledger::PostingError::Reason::NoScheme,
                                       QStringLiteral("Нема дефинирано шема за книжење !"));
        docs = invoiceDocuments(m_goods.connection(), scope.kcg(), header.fieldByName(QStringLiteral("dok"))->asString(),
                                header.fieldByName(QStringLiteral("firma"))->asInteger(),
                                header.fieldByName(QStringLiteral("faktura"))->asString());
        preview = documentsPreview(m_goods.connection(), scope, docs, m_goods.postingRunOptions());
    } catch (const core::KovraError& e) {
        showPostingMessage(e.text());
        return;
    }
    // The invoice's documents may carry different voucher numbers. All lines get the given one,
    // because the check and the write take the number from the current line of the table.
    for (auto& l : preview)
        l.nalog = nalog;
    showDocumentPreview(preview);
    if (m_testPosting)
        return;
    Button20Click();
    // The check returns nothing, so its result is read from the status bar; any text other than Ok
    // stops before the write.
    if (StatusBar1->currentMessage() != u"Ok")
        return;
    // Merging makes sense only across documents: an invoice with two is merged, one with a single
    // document is written as it stands. It comes after the check, so the check sees the unmerged
    // lines.
    if (docs.size() > 1)
        Button19Click();
    BitBtn4Click();
}

// Posts the incoming document now open, by invoice or alone depending on its kind. With no open
// header it does nothing.
void Tf_vi::knigNalogVlez()
{
    data::Query& h = m_goods.Qvlez1;
    if (!h.isActive() || h.isEmpty())
        return;
    // The date and the cleared CheckBox83 are set before the posting because the invoice route
    // ends in BitBtn4Click(), which reads both from the page.
    ME3->setText(core::dateText(h.fieldByName(QStringLiteral("data"))->asDate()));
    CheckBox83->setChecked(false);
    Qvlapdate();
    // Index 4 is the sub-tab that holds DBGrid16, so the preview is in sight when it is filled.
    PageControl2->setCurrentIndex(4);
    const QString dok = h.fieldByName(QStringLiteral("dok"))->asString();
    const QString nalog = h.fieldByName(QStringLiteral("nalog"))->asString();
    const QString vidkn = m_goods.Qdok_vl.isActive() && !m_goods.Qdok_vl.isEmpty()
                              ? m_goods.Qdok_vl.fieldByName(QStringLiteral("vidkn"))->asString()
                              : QString();
    if (postedByInvoice(dok))
        rasknizi_nalog2(nalog, vidkn, QStringLiteral("V"));
    else
        rasknizi_nalog(h.fieldByName(QStringLiteral("dokbroj1"))->asString(), nalog, vidkn);
}

// The outgoing counterpart of knigNalogVlez(), with the outgoing header and kind list. It doesn't
// switch the sub-tab.
void Tf_vi::knigNalogIzlez()
{
    data::Query& h = m_goods.Qizlez1;
    if (!h.isActive() || h.isEmpty())
        return;
    ME3->setText(core::dateText(h.fieldByName(QStringLiteral("data"))->asDate()));
    CheckBox83->setChecked(false);
    const QString dok = h.fieldByName(QStringLiteral("dok"))->asString();
    const QString nalog = h.fieldByName(QStringLiteral("nalog"))->asString();
    const QString vidkn = m_goods.Qdok_iz.isActive() && !m_goods.Qdok_iz.isEmpty()
                              ? m_goods.Qdok_iz.fieldByName(QStringLiteral("vidkn"))->asString()
                              : QString();
    // These kinds are posted by invoice: isk goes to rasknizi_nalog2(), a kind not in the text to
    // rasknizi_nalog(). The empty check is needed because contains() is true for an empty string.
    if (!dok.isEmpty() && QStringLiteral("#isk#izvoz#trsp2#islon##crdnt#dbtnt#").contains(dok))
        rasknizi_nalog2(nalog, vidkn, QStringLiteral("I"));
    else
        rasknizi_nalog(h.fieldByName(QStringLiteral("dokbroj1"))->asString(), nalog, vidkn);
}

// Runs the outgoing posting as a test: the preview is built and shown, and nothing is written to
// the voucher.
void Tf_vi::Label241Click()
{
    m_testPosting = true;
    // The destructor lowers the flag on every way out, also when an exception leaves the method. A
    // flag left up would turn the next real posting into a test.
    struct Lower {
        bool& flag;
        ~Lower() { flag = false; }
    } lower{m_testPosting};
    knigNalogIzlez();
}

// The same test for the incoming document; the guard object lowers the flag here too.
void Tf_vi::Label240Click()
{
    DBGrid6Exit();
    m_testPosting = true;
    struct Lower {
        bool& flag;
        ~Lower() { flag = false; }
    } lower{m_testPosting};
    knigNalogVlez();
}

} // namespace kovra::goods
