// The outgoing tab's invoice settings on "Фактура" (the client's layout
// options, the note, the logo, the document's authorised person, bank
// account, driver and vehicle with their pick lists), the invoice mail and
// the automatic obligations, and the invoice search on "Документи".

#include "sales/f_vi_outgoing.h"

#include "core/paths.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "office/filenames.h"
#include "sales/dm1_sales.h"
#include "sales/invoicemail.h"
#include "sales/invoiceprint.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_mail.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>

namespace kovra::sales {

using data::editing;
using data::hasRows;
using data::text;

namespace {

// Two semicolons separate the filters of a Qt file dialog: pictures first, then all files.
const QString kPictures =
    QStringLiteral("Слики (*.gif *.png *.jpg *.jpeg *.bmp *.tif *.tiff *.ico *.emf *.wmf);;Сите (*)");
constexpr int kListWidth = 220;
constexpr int kListHeight = 163;
constexpr int kNoteHeight = 77;
constexpr int kNoteWidth = 360;

} // namespace

// Two kinds of boxes are built here. Those on Qclients change the client's row, which outlasts the
// current document; those on Qizlez1 change this document's header. The pages must already have a
// layout ending in a stretch, because the new rows are inserted in front of the last item.
void OutgoingTab::buildInvoiceTab()
{
    QWidget* page = subTabs[kSubInvoice];
    // Binds a box to a field of the client's row. Posting on exit writes the row when the box is
    // left, without going through Qizapdate.
    auto clientBox = [this](ui::DBEdit*& e, const char* name, const char* field, int width) {
        e = create<ui::DBEdit>(name);
        e->setDataSource(&m_clients.DQclients);
        e->setDataField(QLatin1String(field));
        e->setFixedWidth(width);
        e->setPostOnExit(true);
    };
    // The check box stores 1 or 0. A click leaves the client row in edit; DBCheckBox17Click then
    // moves the focus on, and the exit handler below posts the row. The two handlers work as a
    // pair, so changing one affects when the tick is saved.
    auto clientCheck = [this](ui::DBCheckBox*& c, const char* name, const char* caption, const char* field) {
        c = create<ui::DBCheckBox>(name, QString::fromUtf8(caption));
        c->setDataSource(&m_clients.DQclients);
        c->setDataField(QLatin1String(field));
        c->setValues(QStringLiteral("1"), QStringLiteral("0"));
        c->onClick = [this] { DBCheckBox17Click(); };
        ui::onExit(c, [this] {
            if (editing(m_clients.Qclients))
                m_clients.Qclients.post();
        });
    };
    // Binds a box to the document's header; leaving it saves through Qizapdate.
    auto headerBox = [this](ui::DBEdit*& e, const char* name, const char* field, int width) {
        e = create<ui::DBEdit>(name);
        e->setDataSource(&m_goods.DQizlez1);
        e->setDataField(QLatin1String(field));
        e->setFixedWidth(width);
        e->onExit = [this] { Qizapdate(); };
    };

    clientBox(DBEdit_logo, "DBEdit_logo", "logo", 200);
    Button12 = commandButton("Button12", "415x90 dpi", "(415x90dpi)", &OutgoingTab::Button12Click);
    clientCheck(DBCheckBoxFl16, "DBCheckBoxFl16", "Без лого ", "fl16");
    clientBox(DBEdit_vid, "DBEdit_vid", "faktura_vid", 30);
    DBEdit_vid->setToolTip(QStringLiteral("0-обична, 1-Нормална, 4-ФЗО, 5-Акциза, 6-Градинка, 7-Шпедиција"));
    clientCheck(DBCheckBox3, "DBCheckBox3", "Лево прозорче адреса", "fak_levo");
    clientCheck(DBCheckBox5, "DBCheckBox5", "Лево Лого", "fak_f1");
    clientBox(DBEdit_denval, "DBEdit_denval", "denval", 40);
    clientCheck(DBCheckBox17, "DBCheckBox17", "Без валута во фактура?!", "fl7");
    clientCheck(DBCheckBoxDolg, "DBCheckBoxDolg", "Неплатено во фактура", "dolgvofakt");
    clientCheck(DBCheckBoxFl21, "DBCheckBoxFl21", "Линии", "fl21");
    clientCheck(DBCheckBoxNodoc, "DBCheckBoxNodoc", "Без \"Исп...\"", "nodoc");

    Label57 = commandLabel("Label57", "Забелешка", nullptr, &OutgoingTab::Label57Click);
    // The memo lies over the sub-tab, beside its label.
    DBMemo_tekst = create<QPlainTextEdit>("DBMemo_tekst");
    // The parent is the page itself and the memo is not added to the flow, so no layout moves it.
    // Label57Click sets its geometry each time it is opened.
    DBMemo_tekst->setParent(page);
    DBMemo_tekst->hide();
    ui::onExit(DBMemo_tekst, [this] { DBMemo_tekstExit(); });
    // The memo shows the client row's note.
    for (auto signal : {&data::DataSource::currentChanged, &data::DataSource::rowChanged})
        connect(&m_clients.DQclients, signal, this, [this] { showNote(); });
    // A braced list in a loop must hold signals of one type, so each loop takes signals that share
    // a signature. Together they reload the note when the client row changes and when the query is
    // opened, closed or reset.
    for (auto signal : {&data::DataSource::opened, &data::DataSource::closed, &data::DataSource::rowsReset})
        connect(&m_clients.DQclients, signal, this, [this] { showNote(); });

    const QString ovlHint = QStringLiteral("Овластените лица се дефинираат во Клиенти");
    headerBox(DBEdit63, "DBEdit63", "ovl", 50);
    DBEdit63->setToolTip(ovlHint);
    // Replaces the exit handler that headerBox has just set; the new one ends in Qizapdate as
    // well.
    DBEdit63->onExit = [this] { DBEdit63Exit(); };
    DBLookupComboBox3 = create<ui::DBLookupComboBox>("DBLookupComboBox3");
    DBLookupComboBox3->setDataSource(&m_goods.DQizlez1);
    // Bound to the same "ovl" field as DBEdit63, so the code can be typed there or picked here by
    // name. The list shows imeiprezime and the header receives ovl.
    DBLookupComboBox3->setDataField(QStringLiteral("ovl"));
    DBLookupComboBox3->setListSource(&m_clients.DQovlasteni);
    DBLookupComboBox3->setKeyField(QStringLiteral("ovl"));
    DBLookupComboBox3->setListField(QStringLiteral("imeiprezime"));
    DBLookupComboBox3->setFixedWidth(170);
    DBLookupComboBox3->setToolTip(ovlHint);
    // Saves as soon as the choice changes, without waiting for the focus to leave, although the
    // handler is named after an exit.
    DBLookupComboBox3->onChange = [this] { DBLookupComboBox3Exit(); };
    headerBox(DBEdit_sm12, "DBEdit_sm12", "sm12", 45);
    DBEdit_sm12->setToolTip(QStringLiteral("Приказ само на една жиро сметка во тековната фактура"));

    headerBox(DBEdit_vozac, "DBEdit_vozac", "vozac", 160);
    headerBox(DBEdit_vozilo, "DBEdit_vozilo", "vozilo", 160);
    LabelVozac = create<QLabel>("LabelVozac", QStringLiteral("Возач"));
    LabelVozilo = create<QLabel>("LabelVozilo", QStringLiteral("Возило"));
    Button200 = commandButton("Button200", "▼", nullptr, &OutgoingTab::Button200Click);
    Button201 = commandButton("Button201", "▼", nullptr, &OutgoingTab::Button201Click);
    for (QPushButton* b : {Button200, Button201})
        b->setFixedWidth(24);
    // Makes a hidden, read-only grid with one column, laid over the page outside its layout. The
    // column is 30 narrower than the grid: 220 - 30 = 190. A click on a cell calls the given
    // method, which takes the value and closes the list.
    auto pickList = [this, page](ui::DBGrid*& g, const char* name, data::DataSource* source, const char* field,
                                 const char* title, void (OutgoingTab::*click)()) {
        g = create<ui::DBGrid>(name);
        g->setParent(page);
        g->setDataSource(source);
        g->setReadOnly(true);
        g->addColumn(QLatin1String(field), QString::fromUtf8(title), kListWidth - 30);
        g->onCellClick = [this, click](int) { (this->*click)(); };
        g->hide();
    };
    pickList(DBGrid120, "DBGrid120", &m_sales.DQiz_vozac, "vozac", "Возач", &OutgoingTab::DBGrid120CellClick);
    pickList(DBGrid121, "DBGrid121", &m_sales.DQiz_vozilo, "vozilo", "Возило", &OutgoingTab::DBGrid121CellClick);

    Label264 = commandLabel("Label264", "Фактура@Мail", nullptr, &OutgoingTab::Label264Click);
    Label231 = commandLabel("Label231", "Автоматски обврски", "Дефинирање и креирање на фактури според периодична обврска",
                            &OutgoingTab::Label231Click);

    // The rows go above the page's closing stretch.
    auto* settings = new QWidget(page);
    settings->setObjectName(QStringLiteral("invoiceSettings"));
    ui::Flow flow = ui::Flow::on(settings);
    flow.layout()->setContentsMargins(0, 0, 0, 0);
    flow.labelled(QStringLiteral("Лого"), DBEdit_logo)
        .add(Button12)
        .add(DBCheckBoxFl16)
        .labelled(QStringLiteral("Вид фактура 1..N"), DBEdit_vid)
        .add(DBCheckBox3)
        .add(DBCheckBox5)
        .labelled(QStringLiteral("Денови валута"), DBEdit_denval)
        .add(DBCheckBox17)
        .add(DBCheckBoxDolg)
        .add(DBCheckBoxFl21)
        .add(DBCheckBoxNodoc)
        .labelled(QStringLiteral("Овластено лице"), DBEdit63)
        .add(DBLookupComboBox3)
        .labelled(QStringLiteral("Сметка во фактура 012"), DBEdit_sm12)
        .add(Label57)
        .labelled(LabelVozac, DBEdit_vozac)
        .add(Button200)
        .labelled(LabelVozilo, DBEdit_vozilo)
        .add(Button201)
        .spacing(12)
        .add(Label264)
        .add(Label231);
    // count() - 1 is the index of the last item. With one row and the stretch, count() is 2 and
    // the settings go in at 1, between them.
    if (auto* box = qobject_cast<QBoxLayout*>(page->layout()))
        box->insertWidget(box->count() - 1, settings);

    // "Документи": the invoice search.
    Edit29 = create<QLineEdit>("Edit29", QStringLiteral("0"));
    Edit29->setFixedWidth(80);
    // The box starts at "0", which Edit29Exit ignores, so passing through it with the Tab key
    // starts no search.
    ui::onExit(Edit29, [this] { Edit29Exit(); });
    if (auto* box = qobject_cast<QBoxLayout*>(subTabs[kSubDocuments]->layout())) {
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel(QStringLiteral("Барај фактура"), subTabs[kSubDocuments]);
        caption->setBuddy(Edit29);
        row->addWidget(caption);
        row->addWidget(Edit29);
        row->addStretch();
        box->insertLayout(box->count() - 1, row);
    }

    // A second handler on the signal buildInvoice already listens to; each one reacts to its own
    // index, so they do not interfere.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kSubInvoice)
            ui::guard([this] { invoiceSettingsShown(); });
    });
}

// The authorised persons are opened on the first showing that has a client row and then left open.
// Until that happens the pick list by name has no rows to offer.
void OutgoingTab::invoiceSettingsShown()
{
    if (!m_clients.Qovlasteni.isActive() && hasRows(m_clients.Qclients))
        m_clients.Qovlasteni.open();
    showNote();
}

// ---------------------------------------------------------------- client settings

void OutgoingTab::DBCheckBox17Click()
{
    // Shared by the check boxes made in clientCheck. Without a client row in edit there is nothing
    // to post, so the focus stays where it is.
    if (!editing(m_clients.Qclients))
        return;
    // The Tab key press moves the focus off the box, which fires its exit handler and posts the
    // row. It is queued rather than sent, so the click finishes first; the event queue owns and
    // deletes the event.
    if (QWidget* from = QApplication::focusWidget())
        QCoreApplication::postEvent(from, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void OutgoingTab::Label57Click()
{
    // isHidden() tells whether the memo itself was hidden, whatever the state of its page, so the
    // toggle does not depend on which sub-tab is showing.
    const bool show = DBMemo_tekst->isHidden();
    DBMemo_tekst->setVisible(show);
    // The driver and vehicle boxes give way while the note is open and come back when it closes.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelVozac, DBEdit_vozac, Button200, LabelVozilo, DBEdit_vozilo,
                                                      Button201})
        w->setVisible(!show);
    if (show) {
        QWidget* page = subTabs[kSubInvoice];
        const QPoint at = Label57->mapTo(page, QPoint(Label57->width() + 6, 0));
        const int width = std::min(kNoteWidth, page->width());
        // Placed 6 pixels right of the label but kept inside the page. On a page 500 wide with the
        // label's end at 300, x becomes min(300, 500 - 360) = 140 and the memo reaches the right
        // edge. On a page narrower than 360 the memo takes the page's width and x is 0.
        DBMemo_tekst->setGeometry(std::max(0, std::min(at.x(), page->width() - width)),
                                  std::max(0, std::min(at.y(), page->height() - kNoteHeight)), width, kNoteHeight);
        showNote();
        DBMemo_tekst->raise();
        // Both pick lists are closed too, since the boxes they fill are now hidden.
        DBGrid120->hide();
        DBGrid121->hide();
    }
}

void OutgoingTab::showNote()
{
    // While the user is typing, a change of the client row must not overwrite the text;
    // DBMemo_tekstExit reloads it afterwards.
    if (DBMemo_tekst->hasFocus())
        return;
    DBMemo_tekst->setPlainText(m_clients.clientText(QStringLiteral("faktura_tekst")));
}

void OutgoingTab::DBMemo_tekstExit()
{
    // Written only if the text differs from the stored note, so merely passing through the memo
    // does not touch the client row. The reload after it shows what the row now holds, or drops
    // the typed text when there is no client.
    if (hasRows(m_clients.Qclients) &&
        m_clients.clientText(QStringLiteral("faktura_tekst")) != DBMemo_tekst->toPlainText())
        data::putPosted(m_clients.Qclients, "faktura_tekst", DBMemo_tekst->toPlainText());
    showNote();
}

void OutgoingTab::Button12Click()
{
    data::Query& c = m_clients.Qclients;
    if (!hasRows(c))
        return;
    const QString path =
        ui::dialogs().openFile(QStringLiteral("Лого (415x90dpi)"), m_clients.clientText(QStringLiteral("logo")), kPictures);
    if (path.isEmpty())
        return;
    const QString stored = QDir::toNativeSeparators(path);
    // The path must fit the database field. With a size of 50, a path of 62 characters is refused
    // with a message and the old logo stays. A size of 0 or less is taken as no known limit.
    const int room = data::F(c, "logo")->size();
    if (room > 0 && stored.size() > room) {
        ui::dialogs().message(QStringLiteral("Патеката на сликата е подолга од %1 знаци:\n%2").arg(room).arg(stored));
        return;
    }
    m_sales.setClientLogo(stored);
}

// ---------------------------------------------------------------- the document's boxes

void OutgoingTab::DBEdit63Exit() { Qizapdate(); }

void OutgoingTab::DBLookupComboBox3Exit() { Qizapdate(); }

void OutgoingTab::Button200Click() { toggleDriverList(false); }

void OutgoingTab::Button201Click() { toggleDriverList(true); }

// A second press on the same button closes the list. Otherwise its rows are read afresh, and if
// that is refused the grid stays hidden.
void OutgoingTab::toggleDriverList(bool vehicles)
{
    ui::DBGrid* grid = vehicles ? DBGrid121 : DBGrid120;
    QWidget* box = vehicles ? DBEdit_vozilo : DBEdit_vozac;
    if (!grid->isHidden()) {
        grid->hide();
        return;
    }
    if (!m_sales.refreshDriverList(vehicles ? Dm1Sales::DriverList::Vehicles : Dm1Sales::DriverList::Drivers))
        return;
    QWidget* page = subTabs[kSubInvoice];
    // The list starts at the left edge of its box but is pushed left if it would pass the page's
    // edge: with a page 800 wide and the box at 650, x is min(650, 800 - 220) = 580. On a page
    // narrower than the list x is 0.
    const int x = std::max(0, std::min(box->mapTo(page, QPoint(0, 0)).x(), page->width() - kListWidth));
    grid->setGeometry(x, 0, kListWidth, kListHeight);
    grid->raise();
    grid->show();
}

void OutgoingTab::DBGrid120CellClick() { takeDriverListValue(false); }

void OutgoingTab::DBGrid121CellClick() { takeDriverListValue(true); }

void OutgoingTab::takeDriverListValue(bool vehicles)
{
    // The value is taken first, while the list's query is still open on the clicked row; closing
    // it earlier would lose that row. The focus then goes to the filled box, so leaving it runs
    // Qizapdate and saves the header.
    m_sales.takeDriverListValue(vehicles ? Dm1Sales::DriverList::Vehicles : Dm1Sales::DriverList::Drivers);
    (vehicles ? DBGrid121 : DBGrid120)->hide();
    (vehicles ? m_sales.Qiz_vozilo : m_sales.Qiz_vozac).close();
    (vehicles ? DBEdit_vozilo : DBEdit_vozac)->setFocus();
}

// ---------------------------------------------------------------- search, mail, obligations

void OutgoingTab::Edit29Exit()
{
    const QString typed = Edit29->text().trimmed();
    // This compares text, not numbers: an empty box, "0" and "-5" all sort at or below "0" and end
    // quietly. "12a" gets past it and is stopped by the conversion below, while "007" goes on as
    // 7.
    if (typed <= QStringLiteral("0"))
        return;
    bool ok = false;
    const qint64 nfakt = typed.toLongLong(&ok);
    if (!ok || nfakt <= 0)
        return;
    // A found invoice must be the current document before Button7Click, which previews whatever
    // Qizlez1 stands on. A number that is not found stays in the box to be corrected.
    if (!m_sales.showInvoice(nfakt)) {
        ui::dialogs().message(QStringLiteral("Нема таква фактура"));
        return;
    }
    // Cleared before the preview, so leaving the empty box again does not repeat the search.
    Edit29->clear();
    Button7Click();
}

void OutgoingTab::Label264Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    // The print replaces the file; one left from an earlier print must not
    // stand in for an invoice that was not printed now.
    const QString pdf =
        office::pathUnder(core::paths::tempDir(), invoicePdfName(text(m_goods.Qizlez1, "faktura").trimmed()));
    // The name is built from the trimmed invoice number and must match the one the PDF print
    // writes, because the file's existence is the only sign of success used below.
    QFile::remove(pdf);
    pecati_izlezna(int(InvoiceMode::Pdf));
    // The print can end without a file, for instance with a message or as an advance invoice. No
    // mail is prepared then.
    if (!QFileInfo::exists(pdf))
        return;
    const InvoiceMail mail = invoiceMail(m_sales.invoiceMailFacts());
    // The pointer from new is not kept: the form's constructor has to set shell::f_mail, which is
    // dereferenced right after. The form is then reused for later mails, so each box is filled or
    // cleared to leave nothing from the previous one.
    if (!shell::f_mail)
        new shell::Tf_mail();
    shell::Tf_mail& form = *shell::f_mail;
    form.Edit1->setText(mail.to);
    form.Edit4->clear();
    form.Edit2->setText(mail.subject);
    form.Edit3->setText(QDir::toNativeSeparators(pdf));
    form.Edit5->clear();
    form.Memo1->setPlainText(mail.body);
    form.showNormal();
    form.raise();
}

void OutgoingTab::Label231Click()
{
    AutomaticObligations o;
    o.today = m_shell.clock().date();
    // Without a document the year and month keep the defaults of AutomaticObligations, and today
    // is still set.
    if (hasRows(m_goods.Qizlez1)) {
        const QDate d = data::F(m_goods.Qizlez1, "data")->asDate();
        o.documentYear = d.year();
        o.documentMonth = d.month();
    }
    // Clients whose flbroila is not 1 go to the recurring obligations and end here. The others get
    // the billing year and month from their own settings and go to meterBilling. Either callback
    // may be unset, and then nothing happens.
    if (m_clients.clientFlag(QStringLiteral("flbroila")) != 1) {
        if (recurringObligations)
            recurringObligations(o);
        return;
    }
    o.billingYear = m_clients.clientFlag(QStringLiteral("br_godina"));
    o.billingMonth = m_clients.clientFlag(QStringLiteral("br_mesec"));
    // The same test for 8 as in Button7Click, but read from Qmag_iz instead of by a query on the
    // document's own warehouse.
    o.electricity = data::number(m_goods.Qmag_iz, "faktura_vid2") == 8;
    if (meterBilling)
        meterBilling(o);
}

} // namespace kovra::sales
