/*
 * Ties records of the other windows to the document store. A store button or clickable label, when
 * pressed, builds a DocLink from the current row, copies it into the main window's link fields
 * with setLink, and showDocumentStore then copies it from there into the store form. When the
 * store form reports a new mark, markWritten uses the link's source code to find the
 * ArchiveMarkPicture that redraws that record's button. The link's vrska and the picture's row key
 * must therefore be built alike. The windows must exist before install runs, since the buttons are
 * placed into their layouts, while links are read only at click time.
 */
#include "books/archive_module.h"

#include "books/archive.h"
#include "books/dm2_archive.h"
#include "books/f_arh.h"
#include "books/f_arhiva.h"
#include "books/helpdoc.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/items/f_parts.h"
#include "ledger/dm1_ledger.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/masters/f_firmi.h"
#include "ledger/window/finansii.h"
#include "payroll/dm2_payroll.h"
#include "payroll/f_plati.h"
#include "payroll/f_rab.h"
#include "shell/channels.h"
#include "shell/dm1shell.h"
#include "shell/f_helpdesk.h"
#include "shell/f_notes.h"
#include "shell/notes.h"
#include "shell/glaven0.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <array>

namespace kovra::books {

namespace {

using data::Dataset;

// A field the dataset does not have reads as an empty string, so rows of differently built queries
// can be asked for the same name.
QString text(const Dataset& ds, const char* field)
{
    const data::Field* f = ds.findField(QLatin1String(field));
    return f ? f->asString() : QString();
}
// A missing field reads as 0, which for arh2 means the picture of a record without files.
int number(const Dataset& ds, const char* field)
{
    const data::Field* f = ds.findField(QLatin1String(field));
    return f ? f->asInteger() : 0;
}
// Accepts null, so callers can pass the dataset of a grid or source that has none.
bool hasRow(const Dataset* ds) { return ds && ds->isActive() && !ds->isEmpty(); }

// Searches depth first and returns the innermost layout that holds `w`. `index` is the position
// inside that layout, not inside the outer one, and is written only on a hit.
QLayout* layoutHolding(QLayout* layout, QWidget* w, int* index)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) {
            *index = i;
            return layout;
        }
        // An item that is a plain widget or a spacer has no layout of its own, so the recursion
        // gets null and ends at the check on top.
        if (QLayout* inner = layoutHolding(item->layout(), w, index))
            return inner;
    }
    return nullptr;
}

// A click on a label (the employee window's document picture).
class LabelClick : public QObject {
public:
    // The label is the parent and so owns this object; callers create it with new and keep no
    // pointer.
    LabelClick(QLabel* label, std::function<void()> action) : QObject(label), m_action(std::move(action))
    {
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            ui::guard(m_action);
            // Returning true ends the release event here, so the label's own handling does not see
            // it. Other events pass through.
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

// Any value other than 0 and 1 gives 4, so a mark of 7 shows the same picture as 2.
int archivePictureIndex(int arh2)
{
    if (arh2 == 0)
        return 2;
    return arh2 == 1 ? 3 : 4;
}

// The icons are drawn on the first call and kept in a function static. QPixmap needs the running
// GUI application, so this must not be called before that exists.
QIcon archivePicture(int index)
{
    // A sheet: grey and empty without files, blue for one, two green
    // sheets for more.
    static const std::array<QIcon, 3> pictures = [] {
        std::array<QIcon, 3> out;
        const QColor colours[] = {QColor(150, 150, 150), QColor(40, 100, 190), QColor(40, 150, 70)};
        for (int i = 0; i < 3; ++i) {
            QPixmap pm(24, 24);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colours[i], 1.5));
            // The rear sheet is drawn first so that the front one, drawn next at the lower left,
            // covers part of it.
            if (i == 2) {
                p.setBrush(Qt::white);
                p.drawRect(QRectF(8.5, 1.5, 13, 17));
            }
            p.setBrush(i == 0 ? QColor(Qt::white) : colours[i].lighter(170));
            p.drawRect(QRectF(3.5, 5.5, 13, 17));
            if (i > 0)
                for (int line = 0; line < 3; ++line)
                    p.drawLine(QPointF(6, 10 + line * 4), QPointF(14, 10 + line * 4));
            out[size_t(i)] = QIcon(pm);
        }
        return out;
    }();
    // The array starts at picture 2, so index 3 reads pictures[1]. An index outside 2 to 4 gives
    // an empty icon instead of reading past the array.
    return index >= 2 && index <= 4 ? pictures[size_t(index - 2)] : QIcon();
}

// The picture is a child of its button and goes with it, which also ends the connections below.
// The header is kept by reference and must outlive it.
ArchiveMarkPicture::ArchiveMarkPicture(QAbstractButton* button, data::DataSource& header, RowKey key)
    : QObject(button), m_button(button), m_header(header),
      m_key(key ? std::move(key) : RowKey([](const Dataset& ds) { return text(ds, "dokbroj1"); }))
{
    // Moving to another row or a rows reset redraws but keeps the written marks. Only opening or
    // closing the dataset drops them.
    auto follow = [this] { sliki_vo_arhiva(); };
    // Rows read afresh carry the store's marks themselves.
    auto fresh = [this] {
        m_written.clear();
        sliki_vo_arhiva();
    };
    connect(&header, &data::DataSource::opened, this, fresh);
    connect(&header, &data::DataSource::closed, this, fresh);
    connect(&header, &data::DataSource::rowsReset, this, follow);
    connect(&header, &data::DataSource::currentChanged, this, follow);
    // The dataset may already be open, in which case no signal would come for the row it stands
    // on.
    sliki_vo_arhiva();
}

QString ArchiveMarkPicture::currentKey() const
{
    const Dataset* ds = m_header.dataset();
    return hasRow(ds) ? m_key(*ds) : QString();
}

// A mark written by the store wins over the row's arh2. If the row was read with arh2 = 0 and the
// store then wrote 1, the button shows picture 3 although the field still says 0.
void ArchiveMarkPicture::sliki_vo_arhiva()
{
    const Dataset* ds = m_header.dataset();
    if (!hasRow(ds)) {
        show(0);
        return;
    }
    const auto written = m_written.constFind(m_key(*ds));
    show(written != m_written.cend() ? *written : number(*ds, "arh2"));
}

void ArchiveMarkPicture::markWritten(const QString& key, int arh2)
{
    // An empty key is also what currentKey gives without a row, so accepting it would show a mark
    // on a button that has no record.
    if (key.isEmpty())
        return;
    m_written.insert(key, arh2);
    // The mark is remembered for every key but drawn only for the current row; another row's mark
    // waits until sliki_vo_arhiva finds it.
    if (currentKey() == key)
        show(arh2);
}

void ArchiveMarkPicture::show(int arh2)
{
    // The QPointer turns null when the button is destroyed.
    if (m_button)
        m_button->setIcon(archivePicture(archivePictureIndex(arh2)));
}

// Cuts at the last "#": "A#12#3" gives "A#12". A key without "#" is its own group.
QString documentGroup(const QString& dokbroj1)
{
    const qsizetype hash = dokbroj1.lastIndexOf(u'#');
    return hash < 0 ? dokbroj1 : dokbroj1.left(hash);
}

// Assigns all eight fields, so nothing of the previously linked record remains when the new link
// leaves some of them empty.
void setLink(shell::TGlaven0& main, const DocLink& link)
{
    main.linkpoteklo = link.poteklo;
    main.poteklo2 = link.poteklo2;
    main.linkvrska = link.vrska;
    main.linkgrupa = link.grupa;
    main.linkfirma = link.firma;
    main.linkopis1 = link.opis1;
    main.linkopis2 = link.opis2;
    main.linkopis3 = link.opis3;
}

// Takes the link from the main window's fields, not from a parameter, so setLink has to run first.
void showDocumentStore(shell::TGlaven0& main)
{
    DocLink link;
    link.poteklo = main.linkpoteklo;
    link.poteklo2 = main.poteklo2;
    link.vrska = main.linkvrska;
    link.grupa = main.linkgrupa;
    link.firma = main.linkfirma;
    link.opis1 = main.linkopis1;
    link.opis2 = main.linkopis2;
    link.opis3 = main.linkopis3;
    f_arh->link = link;
    // A negative server number counts as the first server.
    f_arh->serverno = std::max(0, main.serverno);
    // A window that is already visible gets no new show event from being shown again, so it is
    // told to reload for the new link. The link and server are set before either branch.
    if (f_arh->isVisible())
        f_arh->reload();
    else
        f_arh->showNormal();
    f_arh->raise();
    f_arh->activateWindow();
}

// Returns false and leaves `widget` untouched when the anchor is null, has no parent, or sits in a
// layout that is neither a box nor a flow layout. The caller then still owns the widget.
bool placeBeside(QWidget* anchor, QWidget* widget)
{
    if (!anchor || !anchor->parentWidget())
        return false;
    int index = -1;
    QLayout* holder = layoutHolding(anchor->parentWidget()->layout(), anchor, &index);
    auto* box = qobject_cast<QBoxLayout*>(holder);
    auto* flow = dynamic_cast<ui::FlowLayout*>(holder);
    if (!box && !flow)
        return false;
    widget->setParent(anchor->parentWidget());
    // An anchor at position 2 puts the widget at 3, pushing later items one further.
    if (box)
        box->insertWidget(index + 1, widget);
    else
        flow->insertWidget(index + 1, widget);
    return true;
}

// Only stores the references and the two functions. The functions are not called here because what
// they return may not exist yet.
ArchiveModule::ArchiveModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                             ledger::Dm1Journal& journal, goods::Dm1Goods& goods,
                             std::function<Dm2Archive&()> archive, std::function<payroll::Dm2Payroll&()> payroll)
    : m_shell(shell), m_clients(clients), m_ledger(ledger), m_journal(journal), m_goods(goods),
      m_archive(std::move(archive)), m_payroll(std::move(payroll))
{
}

void ArchiveModule::declareForms(shell::FormList& forms)
{
    // After DM2 (place 40), which holds the register's datasets.
    forms.add(42, [this](ui::FormOwner& owner) {
        // m_archive() is called when the form is created, not when it is declared, so place 42
        // guarantees the datasets are there.
        owner.create(f_Arhiva, "f_Arhiva", m_shell, m_clients, m_ledger, m_archive());
    });
    forms.add(52, f_arh, "f_arh", m_shell);
}

// Needs f_arh to exist already, because its callback is set without a check; the help desk and
// goods windows are optional.
void ArchiveModule::install(shell::TGlaven0& main)
{
    main.addModule({QStringLiteral("b_arhiva"), [] { f_Arhiva->showFromMainWindow(); }});
    // The store server is the channel's backup address unless the settings
    // name another.
    f_arh->storeParams = [&main] {
        // The rows are read on each call, so a later change of server or of the date is followed.
        const QList<shell::ChannelRow> rows = shell::channelRows(main.izbran_server(), QDate::currentDate());
        const int n = std::max(0, main.serverno);
        // A server number past the end of the list passes an empty address rather than reading
        // outside it.
        return docStoreParams(n < rows.size() ? rows.at(n).bip : QString());
    };
    // The help desk's screenshots go to the same store.
    if (shell::f_helpdesk)
        shell::f_helpdesk->storePicture = [&main](const shell::HelpPicture& picture) {
            const QList<shell::ChannelRow> rows = shell::channelRows(main.izbran_server(), QDate::currentDate());
            const int n = std::max(0, main.serverno);
            storeHelpPicture(docStoreParams(n < rows.size() ? rows.at(n).bip : QString()), picture,
                             main.session());
        };
    installStoreButtons(main);
    if (goods::f_vi)
        installArchiveNumber(*goods::f_vi);
}

// Returns null when the button cannot be placed, and callers must check before attaching a mark
// picture. `link` is called at each click, so one button serves whichever row is current then.
QPushButton* ArchiveModule::storeButton(QWidget* anchor, const char* name, const QString& hint,
                                        shell::TGlaven0& main, std::function<DocLink()> link)
{
    auto* b = new QPushButton(QStringLiteral("Док."));
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    // Until it is placed the button has no parent to delete it, so a failed placement has to
    // delete it here.
    if (!placeBeside(anchor, b)) {
        delete b;
        return nullptr;
    }
    QObject::connect(b, &QPushButton::clicked, b, [&main, link = std::move(link)] {
        ui::guard([&main, &link] {
            const DocLink l = link();
            // Without a current record the link is unset and the click does nothing, leaving the
            // main window's link fields as they were.
            if (!l.isSet())
                return;
            setLink(main, l);
            showDocumentStore(main);
        });
    });
    return b;
}

// Each window is tested first, so those that were not created are skipped. It runs once from
// install; a second run would add the buttons again.
void ArchiveModule::installStoreButtons(shell::TGlaven0& main)
{
    if (ledger::f_firmi)
        storeButton(ledger::f_firmi->Button7, "ButtonArh", QStringLiteral("Поврзани документи со фирмата"), main,
                    [this] { return partnerLink(); });
    if (goods::f_parts)
        storeButton(goods::f_parts->Button3, "ButtonArh", QStringLiteral("Поврзани документи со артиклот"), main,
                    [this] { return itemLink(); });
    if (ledger::f_finansii)
        installVoucherStore(*ledger::f_finansii, main);
    if (goods::f_vi) {
        // Each header's button shows its mark.
        if (QPushButton* b = storeButton(goods::f_vi->Button1, "ButtonArh",
                                         QStringLiteral("Поврзани документи со овој прием"), main,
                                         [this] { return incomingLink(); }))
            m_incomingMark = new ArchiveMarkPicture(b, m_goods.DQvlez1);
        // The outgoing tab's "Нов".
        for (QPushButton* b : goods::f_vi->findChildren<QPushButton*>(QStringLiteral("Button4")))
            if (b->text() == QStringLiteral("Нов")) {
                if (QPushButton* store = storeButton(b, "ButtonArh2", QStringLiteral("Поврзани документи со документот"),
                                                     main, [this] { return outgoingLink(); }))
                    m_outgoingMark = new ArchiveMarkPicture(store, m_goods.DQizlez1);
                break;
            }
    }
    // The form calls back with the link it worked on, which is how a new mark reaches the buttons
    // without rereading the header.
    if (f_arh)
        f_arh->markWritten = [this](const DocLink& link, int mark) { markWritten(link, mark); };
    if (payroll::f_rab) {
        // The label carries a caption instead of a picture and takes clicks through LabelClick, so
        // no layout has to be changed here.
        payroll::f_rab->Image33->setText(QStringLiteral("Док."));
        payroll::f_rab->Image33->show();
        new LabelClick(payroll::f_rab->Image33, [this, &main] {
            const DocLink l = employeeLink();
            if (!l.isSet())
                return;
            setLink(main, l);
            showDocumentStore(main);
        });
    }
    if (payroll::f_plati) {
        payroll::f_plati->Image33->setText(QStringLiteral("Док."));
        payroll::f_plati->Image33->show();
        new LabelClick(payroll::f_plati->Image33, [this, &main] {
            const DocLink l = payrollLink();
            if (!l.isSet())
                return;
            setLink(main, l);
            showDocumentStore(main);
        });
    }
    // The client activity notes: the current execution and the client.
    if (shell::f_notes) {
        const std::pair<QLabel*, std::function<DocLink()>> notesButtons[] = {
            {shell::f_notes->Image1, [this] { return notesActivityLink(); }},
            {shell::f_notes->Image2, [this] { return notesClientLink(); }}};
        for (const auto& [picture, link] : notesButtons) {
            picture->setText(QStringLiteral("Док."));
            picture->show();
            // `link` is captured by copy, since the array it comes from ends with this block.
            new LabelClick(picture, [link, &main] {
                const DocLink l = link();
                if (!l.isSet())
                    return;
                setLink(main, l);
                showDocumentStore(main);
            });
        }
    }
}

// Both marks need their own row key, because ledger rows are not known by the default `dokbroj1`.
void ArchiveModule::installVoucherStore(ledger::Tf_finansii& fin, shell::TGlaven0& main)
{
    if (QPushButton* b = storeButton(fin.Button9, "ButtonArh", QStringLiteral("Поврзани документи со налогот"), main,
                                     [this] { return voucherLink(); }))
        m_voucherMark = new ArchiveMarkPicture(b, m_journal.DQgkniga2,
                                               [](const Dataset& ds) { return text(ds, "kcgpn"); });
    QPushButton* line = storeButton(fin.Button29, "ButtonArh2", QStringLiteral("Поврзани документи со ставката"), main,
                                    [this] { return voucherLineLink(); });
    // Without the line's button there is neither a line mark nor the menu entry, since N9 works by
    // pressing that button. The voucher's button does not depend on it.
    if (!line)
        return;
    // The line's key as its link names it: voucher # line id.
    m_lineMark = new ArchiveMarkPicture(line, m_journal.DQgkniga, [](const Dataset& ds) {
        return text(ds, "kcgpn") + u'#' + QString::number(number(ds, "idgkniga"));
    });
    QAction* n9 = fin.Menu_red1->addAction(QStringLiteral("Додај во архива фајлови кон редот"));
    n9->setObjectName(QStringLiteral("N9"));
    QObject::connect(n9, &QAction::triggered, line, [&fin, line] {
        ui::guard([&fin, line] {
            // The cell click comes first so that the link, built during click(), names the chosen
            // line. click() does nothing on a disabled button.
            fin.dbg3cellclick();
            line->click();
        });
    });
}

// Codes without a mark picture, such as FIR or ART, match nothing and are ignored. The four codes
// must stay equal to those the link methods set.
void ArchiveModule::markWritten(const DocLink& link, int mark)
{
    const std::pair<const char16_t*, ArchiveMarkPicture*> pictures[] = {
        {u"MAT1", m_incomingMark}, {u"MAT2", m_outgoingMark}, {u"FIN", m_voucherMark}, {u"FIN2", m_lineMark}};
    // A picture is null when its window or button was not made, or when the button has since been
    // destroyed.
    for (const auto& [code, picture] : pictures)
        if (link.poteklo == code && picture)
            picture->markWritten(link.vrska, mark);
}

// Finds the sub-tab by its caption, so renaming the tab means changing the text here too. Without
// such a tab nothing is added.
void ArchiveModule::installArchiveNumber(goods::Tf_vi& vi)
{
    QWidget* page = nullptr;
    for (int i = 0; i < vi.PageControl2->count(); ++i)
        if (vi.PageControl2->tabText(i) == u"Документи")
            page = vi.PageControl2->widget(i);
    if (!page)
        return;
    auto* label = new ui::ClickLabel(QStringLiteral("Архивски број"), page);
    label->setObjectName(QStringLiteral("Label_arhiva"));
    ui::asCommand(label, QStringLiteral("Архивски број, архивирање на фактурата"), [this, &vi] { arhivskiBrojVlez(vi); });
    auto* number = new ui::DBEdit(page);
    number->setObjectName(QStringLiteral("DBEdit_arhiva"));
    number->setDataSource(&m_goods.DQvlez1);
    number->setDataField(QStringLiteral("arhivskibroj"));
    number->setFixedWidth(60);
    // Leaving the field makes the same call arhivskiBrojVlez makes before it archives.
    number->onExit = [&vi] { vi.Qvlapdate(); };
    auto* column = qobject_cast<QBoxLayout*>(page->layout());
    if (!column)
        column = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(number);
    row->addStretch();
    // Position 0 puts the row above whatever the page already holds.
    column->insertLayout(0, row);
}

void ArchiveModule::arhivskiBrojVlez(goods::Tf_vi& vi)
{
    data::Query& header = m_goods.Qvlez1;
    if (!hasRow(&header))
        return;
    // Must come before archiving: archiveIncoming receives only the connection and the key, not
    // the dataset with its current edits.
    vi.Qvlapdate();
    const IncomingArchive r =
        archiveIncoming(m_goods.connection(), m_shell.activation.current(), text(header, "dokbroj1"));
    // A message means the operation stopped; the user sees it and the header is not read again.
    if (!r.message.isEmpty()) {
        ui::dialogs().message(r.message);
        return;
    }
    // Reads the header again whether or not an entry was made; only the status text depends on
    // `entered`.
    header.refresh();
    if (r.entered)
        vi.StatusBar1->showMessage(QStringLiteral("Uspesno arhiviranje"));
}

// The link is keyed by cfirma, while the number firma is carried separately and shown in the
// caption. No group is set.
DocLink ArchiveModule::partnerLink() const
{
    DocLink l;
    const Dataset* ds = ledger::f_firmi ? ledger::f_firmi->DBGrid1->dataset() : nullptr;
    if (!hasRow(ds))
        return l;
    l.poteklo = l.poteklo2 = QStringLiteral("FIR");
    l.vrska = text(*ds, "cfirma");
    l.firma = number(*ds, "firma");
    l.opis1 = QStringLiteral("Фирма ") + QString::number(l.firma) + u' ' + text(*ds, "fir_ime");
    l.opis2 = text(*ds, "fir_mesto");
    return l;
}

// Keyed by citemno; the itemno the user sees goes only into the caption.
DocLink ArchiveModule::itemLink() const
{
    DocLink l;
    const Dataset* ds = goods::f_parts ? goods::f_parts->DBGrid2->dataset() : nullptr;
    if (!hasRow(ds))
        return l;
    l.poteklo = l.poteklo2 = QStringLiteral("ART");
    l.vrska = text(*ds, "citemno");
    l.opis1 = QStringLiteral("Артикал ") + text(*ds, "itemno");
    l.opis2 = text(*ds, "opis_item");
    return l;
}

// The voucher is its own group, and its lines use the same kcgpn as theirs, which ties their files
// to it.
DocLink ArchiveModule::voucherLink() const
{
    DocLink l;
    const Dataset& ds = m_journal.Qgkniga2;
    if (!hasRow(&ds))
        return l;
    l.poteklo = l.poteklo2 = QStringLiteral("FIN");
    l.vrska = l.grupa = text(ds, "kcgpn");
    l.opis1 = QStringLiteral("Налог ") + text(ds, "nalog");
    l.opis2 = ds.findField(QLatin1String("data_kn")) ? ds.findField(QLatin1String("data_kn"))->asDate().toString(QStringLiteral("dd-MM-yyyy")) : QString();
    return l;
}

DocLink ArchiveModule::voucherLineLink() const
{
    DocLink l;
    const Dataset& ds = m_journal.Qgkniga;
    // A line with id 0 gets no link, as its key would be the voucher followed by "#0" and could
    // not tell one such line from another.
    if (!hasRow(&ds) || number(ds, "idgkniga") == 0)
        return l;
    // The line has its own code but the voucher's family code, so the two can be told apart and
    // still belong together.
    l.poteklo = QStringLiteral("FIN2");
    l.poteklo2 = QStringLiteral("FIN");
    l.grupa = text(ds, "kcgpn");
    l.vrska = l.grupa + u'#' + QString::number(number(ds, "idgkniga"));
    l.firma = number(ds, "firma");
    l.opis1 = QStringLiteral("Налог ") + text(ds, "nalog") + QStringLiteral(", конто ") + text(ds, "konto");
    l.opis2 = text(ds, "opis");
    l.opis3 = text(ds, "zabeleska");
    return l;
}

namespace {

// Shared by incoming and outgoing documents, which differ only in their codes. For key "A#12#3"
// the link is that key and the group "A#12". A row with an empty key gives an unset link.
DocLink goodsDocument(const Dataset& ds, const char* code, const char* family)
{
    DocLink l;
    if (!hasRow(&ds) || text(ds, "dokbroj1").isEmpty())
        return l;
    l.poteklo = QLatin1String(code);
    l.poteklo2 = QLatin1String(family);
    l.vrska = text(ds, "dokbroj1");
    l.grupa = documentGroup(l.vrska);
    l.firma = number(ds, "firma");
    l.opis1 = text(ds, "mag") + u' ' + text(ds, "dok") + u' ' + QString::number(number(ds, "broj"));
    l.opis2 = QStringLiteral("Фирма ") + QString::number(l.firma);
    return l;
}

} // namespace

// MAT1, like MAT2 below, is also the code markWritten looks for.
DocLink ArchiveModule::incomingLink() const { return goodsDocument(m_goods.Qvlez1, "MAT1", "MT1"); }

DocLink ArchiveModule::outgoingLink() const { return goodsDocument(m_goods.Qizlez1, "MAT2", "MT2"); }

DocLink ArchiveModule::payrollLink() const
{
    DocLink l;
    // The payroll module is fetched at the click, not at installation, so it must exist by then.
    const Dataset& ds = m_payroll().Qplata1;
    if (!hasRow(&ds))
        return l;
    l.poteklo = l.poteklo2 = QStringLiteral("PLT");
    l.vrska = l.grupa = text(ds, "vrska");
    l.opis1 = QStringLiteral("Plata: ") + text(ds, "godmes") + u' ' + text(ds, "obvrska");
    return l;
}

// Linked by csifra; the number sifra and the name are only captions.
DocLink ArchiveModule::employeeLink() const
{
    DocLink l;
    const Dataset& ds = m_payroll().Qpl_rab;
    if (!hasRow(&ds))
        return l;
    l.poteklo = QStringLiteral("RAB1");
    l.poteklo2 = QStringLiteral("RAB");
    l.vrska = l.grupa = text(ds, "csifra");
    l.opis1 = QStringLiteral("Вработен ") + QString::number(number(ds, "sifra"));
    l.opis2 = text(ds, "ime") + u' ' + text(ds, "prezime");
    return l;
}

// Needs both a current activity and a current execution. The key joins vid, actno and the date:
// vid 2, actno 15 on 3 May 2024 gives "215 03.05.2024".
DocLink ArchiveModule::notesActivityLink() const
{
    DocLink l;
    if (!shell::f_notes)
        return l;
    const Dataset& act = shell::f_notes->notes().Qnotes_act2;
    const Dataset& real = shell::f_notes->notes().Qnotes_real;
    if (!hasRow(&act) || !hasRow(&real))
        return l;
    const QString code = QString::number(number(real, "vid")) + QString::number(number(real, "actno"));
    const QString data = real.fieldByName(QStringLiteral("data"))->asDate().toString(QStringLiteral("dd.MM.yyyy"));
    l.poteklo = QStringLiteral("ACT");
    // Unlike the other links, the second code is not a fixed family but the activity's own code.
    l.poteklo2 = code;
    l.vrska = l.grupa = code + u' ' + data;
    l.opis1 = text(act, "opis") + u' ' + text(real, "zabeleska");
    l.opis2 = data;
    return l;
}

// Taken from the session rather than a dataset, so it is unset only when both client and knig are
// 0.
DocLink ArchiveModule::notesClientLink() const
{
    DocLink l;
    const data::Session s = m_shell.scope();
    if (s.client == 0 && s.knig == 0)
        return l;
    l.poteklo = QStringLiteral("CLI1");
    l.poteklo2 = QStringLiteral("CLI");
    l.vrska = s.kn_cli();
    l.grupa = QString::number(s.client);
    // The name is added only while Qcomp is open; the link itself does not depend on it.
    l.opis1 = QStringLiteral("Klienti: ") + (m_shell.Qcomp.isActive() ? text(m_shell.Qcomp, "cl_ime") : QString());
    return l;
}

} // namespace kovra::books
