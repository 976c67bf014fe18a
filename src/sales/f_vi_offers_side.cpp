// The offers tab's controls around the current line and document: "OEM
// други", the line text panel, the item's sales panel, the colour/size
// stock, the document archive, the responsible operator with its list, the
// service jobs found, and on "Дополнителни" the authorised person and the
// one account of the pro-forma.

#include "sales/f_vi_offers.h"

#include "books/archive_module.h"
#include "books/f_arh.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/dm1_offers.h"
#include "sales/linetextpanel.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>

namespace kovra::sales {

using data::hasRows;
using data::text;

// Creates and wires the controls only; their effect on the document lies in the click handlers
// further down. PageControl6 must already hold its kSubExtra page with a box layout, because the
// last step places two controls there. DBLookupListBox4, DBGrid150 and Panel19 get no layout in
// this method: their handlers position them with setGeometry each time they open. Edits made here
// reach the document through Qprofapdate().
void OffersTab::buildSide()
{
    Button262 = create<QPushButton>("Button262", QStringLiteral("OEM други"));
    Button262->setToolTip(QStringLiteral("Други артикли со исти OEM броеви"));
    ui::onClick(Button262, [this] { Button262Click(); });
    Button282 = create<QPushButton>("Button282", QStringLiteral("text"));
    Button282->setToolTip(QStringLiteral("Дополнителен текст кон артиклот"));
    Button282->setMaximumWidth(50);
    ui::onClick(Button282, [this] { Button282Click(); });

    Panel19 = new LineTextPanel(m_offers.DQprof2, m_vi.t_komercija);
    Panel19->setObjectName(QStringLiteral("Panel19"));
    Panel19->closer->setObjectName(QStringLiteral("Label_panel19"));
    // Leaving the text saves the document at once, so the text is not lost if the user moves on
    // without closing the panel.
    Panel19->onTextLeft = [this] { Qprofapdate(); };
    Panel19->onClosed = [this] { Label_panel19Click(); };

    // The member pointer is captured by value because the click connection outlives this call; b
    // is a reference to the member being filled and is used only while the lambda runs.
    auto picture = [this](QToolButton*& b, const char* name, QStyle::StandardPixmap icon, const char* hint,
                          void (OffersTab::*click)()) {
        b = create<QToolButton>(name);
        b->setIcon(m_vi.style()->standardIcon(icon));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        ui::onClick(b, [this, click] { (this->*click)(); });
    };
    picture(Image12, "Image12", QStyle::SP_FileDialogInfoView, "Продажни информации за артикал",
            &OffersTab::Image12Click);
    picture(Image26, "Image26", QStyle::SP_FileDialogDetailedView, "Бои и величини на залиха",
            &OffersTab::Image26Click);
    // Few styles draw a picture for it: a short text instead.
    Image26->setText(QStringLiteral("Б/В"));
    Image26->setToolButtonStyle(Qt::ToolButtonTextOnly);
    picture(Image35, "Image35", QStyle::SP_DirIcon, "Поврзани фајлови со овој документ", &OffersTab::Image35Click);
    // The picture tells whether the archive holds files of the document.
    auto* mark = new books::ArchiveMarkPicture(Image35, m_offers.DQprof1);
    // The hook holds a single function, so the one already installed is copied into the new one
    // and called first; assigning without it would cut off the earlier listener. The QPointer
    // turns null when the mark is destroyed, after which a call only runs the earlier function.
    if (books::f_arh)
        books::f_arh->markWritten = [previous = books::f_arh->markWritten,
                                     mark = QPointer<books::ArchiveMarkPicture>(mark)](const books::DocLink& link,
                                                                                       int arh2) {
            if (previous)
                previous(link, arh2);
            // "MAT3" is the source archiveLink() writes into its links, so writes for other kinds
            // of document do not touch this picture.
            if (link.poteklo == u"MAT3" && mark)
                mark->markWritten(link.vrska, arh2);
        };

    DBText152 = create<ui::DBText>("DBText152");
    DBText152->setDataSource(&m_offers.DQprof1);
    DBText152->setDataField(QStringLiteral("kmc_ime"));
    DBText152->setMinimumWidth(120);
    DBText152->setFrameShape(QFrame::StyledPanel);
    DBText152->setToolTip(QStringLiteral("Одговорно лице"));
    onLabelClick(DBText152, [this] { DBText152Click(); });
    DBLookupListBox4 = create<ui::DBGrid>("DBLookupListBox4");
    DBLookupListBox4->setDataSource(&m_shell.DQusers);
    DBLookupListBox4->setReadOnly(true);
    DBLookupListBox4->addColumns({{"user_ime", "Оператор", 160}});
    DBLookupListBox4->onCellClick = [this](int) { DBLookupListBox4Click(); };
    // Starts hidden because DBText152Click() tests isHidden() to decide between opening and
    // closing.
    DBLookupListBox4->hide();

    DBGrid150 = create<ui::DBGrid>("DBGrid150");
    DBGrid150->setDataSource(&m_work->DQnajservis);
    DBGrid150->setReadOnly(true);
    DBGrid150->addColumns({{"broj", "Број", 50},
                           {"data", "Дата", 75},
                           {"vozac", "Клиент", 180},
                           {"datafak", "Уред", 200},
                           ui::ColumnSpec{"fl4", "Ok1", 30}.setYesNo(),
                           ui::ColumnSpec{"fl5", "Ok2", 30}.setYesNo()});
    DBGrid150->onCellClick = [this](int) { DBGrid150CellClick(); };
    // A click on any column title closes the list without choosing a document.
    DBGrid150->onTitleClick = [this](int) { DBGrid150->hide(); };
    DBGrid150->hide();

    // "Дополнителни": the authorised person and the one account.
    QWidget* extra = PageControl6->widget(kSubExtra);
    const QString ovlHint = QStringLiteral("Овластените лица се дефинираат во Клиенти");
    DBLookupComboBox6 = create<ui::DBLookupComboBox>("DBLookupComboBox6");
    DBLookupComboBox6->setDataSource(&m_offers.DQprof1);
    DBLookupComboBox6->setDataField(QStringLiteral("ovl"));
    // clients() can return null; the box then keeps its field but has no list to choose from.
    if (shell::Dm1Clients* clients = m_offers.clients()) {
        DBLookupComboBox6->setListSource(&clients->DQovlasteni);
        // The authorised persons are opened on a visit to this page, not when the tab is built:
        // the query must still be closed and a client row must exist. While it stays open, later
        // visits do nothing here.
        connect(PageControl6, &QTabWidget::currentChanged, this, [this, clients](int index) {
            if (index == kSubExtra && !clients->Qovlasteni.isActive() && hasRows(clients->Qclients))
                ui::guard([clients] { clients->Qovlasteni.open(); });
        });
    }
    DBLookupComboBox6->setKeyField(QStringLiteral("ovl"));
    DBLookupComboBox6->setListField(QStringLiteral("imeiprezime"));
    DBLookupComboBox6->setFixedWidth(170);
    DBLookupComboBox6->setToolTip(ovlHint);
    // Choosing a person saves immediately, while the account box below saves when it is left, so a
    // half-typed number is not written.
    DBLookupComboBox6->onChange = [this] { Qprofapdate(); };
    DBEdit_sm12 = create<ui::DBEdit>("DBEdit_sm12");
    DBEdit_sm12->setDataSource(&m_offers.DQprof1);
    DBEdit_sm12->setDataField(QStringLiteral("sm12"));
    DBEdit_sm12->setFixedWidth(45);
    DBEdit_sm12->setToolTip(QStringLiteral("Приказ само на една жиро сметка во тековната фактура"));
    DBEdit_sm12->onExit = [this] { Qprofapdate(); };
    auto* ovlLabel = new QLabel(QStringLiteral("Овластено лице"), extra);
    ovlLabel->setToolTip(ovlHint);
    ui::Box(qobject_cast<QBoxLayout*>(extra->layout()))
        .flow()
        .labelled(ovlLabel, DBLookupComboBox6)
        .labelled(new QLabel(QStringLiteral("Сметка во профакт. 012"), extra), DBEdit_sm12);
}

// Does nothing without a line that has an item number. The item and kadebaraj are set in m_goods
// before the window is asked to show the list, and the warehouse comes from the document header,
// not from the line.
void OffersTab::Button262Click()
{
    const data::Query& l = m_offers.Qprof2;
    if (!hasRows(l) || text(l, "itemno").isEmpty())
        return;
    m_goods.postaviItemno(text(l, "itemno"), 1);
    m_goods.kadebaraj = kPickCode;
    m_vi.prikazi_oemdrugi(text(m_offers.Qprof1, "mag"));
}

// Works as a switch: the first click opens the text panel, the next one closes it. The document is
// saved in both directions, before the panel changes.
void OffersTab::Button282Click()
{
    Qprofapdate();
    // isHidden() reflects an explicit hide, not whether the tab is on screen, so the switch stays
    // right while another tab is in front.
    if (!Panel19->isHidden()) {
        Panel19->hide();
        return;
    }
    QWidget* page = m_vi.t_komercija;
    // Keeps the panel 9 pixels off the right edge: on a page 1000 wide it starts at 580 and ends
    // at 991. On a page narrower than 420 it starts at 0 instead of going negative.
    Panel19->setGeometry(std::max(0, page->width() - 420), DBGrid64->y(), 411, 249);
    Panel19->showLineText();
    Panel19->show();
    Panel19->raise();
}

void OffersTab::Label_panel19Click()
{
    Panel19->hide();
    Qprofapdate();
    // Hiding the panel would leave the keyboard focus undefined for the user, so it goes back to
    // the lines grid.
    DBGrid64->setFocus();
}

void OffersTab::Image12Click()
{
    m_goods.postavi_firma(data::number(m_offers.Qprof1, "firma"));
    m_vi.panel3_podesi();
}

// The item is switched only if the line has an item number; otherwise the panel opens on whatever
// item m_goods already holds. Edit62 receives the header's mag2 before the panel is set up for its
// mag.
void OffersTab::Image26Click()
{
    const data::Query& l = m_offers.Qprof2;
    if (hasRows(l) && !text(l, "itemno").isEmpty())
        m_goods.postaviItemno(text(l, "itemno"), 1);
    m_vi.Edit62->setText(text(m_offers.Qprof1, "mag2"));
    m_vi.panel9_podesi(text(m_offers.Qprof1, "mag"));
}

// Builds the archive key of the current document. Without a header row or a dokbroj1 it returns
// the link untouched, and Image35Click() detects that through isSet(), so callers must test the
// result before using it.
books::DocLink OffersTab::archiveLink() const
{
    books::DocLink l;
    const data::Query& h = m_offers.Qprof1;
    if (!hasRows(h) || text(h, "dokbroj1").isEmpty())
        return l;
    // Must stay equal to the value compared in the markWritten hook of buildSide(), or the picture
    // stops reacting to files added for offers.
    l.poteklo = QStringLiteral("MAT3");
    l.poteklo2 = QStringLiteral("MT3");
    l.vrska = text(h, "dokbroj1");
    l.grupa = books::documentGroup(l.vrska);
    l.firma = data::number(h, "firma");
    l.opis1 = QStringLiteral("Ponudi-Profakturi: ");
    // Joins date, kind description and document number with single spaces; the kind comes from the
    // current row of Qdok_prof, not from the header.
    l.opis2 = h.fieldByName(QStringLiteral("data"))->asDateTime().toString(QStringLiteral("dd.MM.yyyy")) + u' '
              + text(m_offers.Qdok_prof, "dok_opis") + u' ' + QString::number(data::number(h, "broj"));
    l.opis3 = text(h, "fir_ime");
    return l;
}

void OffersTab::Image35Click()
{
    const books::DocLink link = archiveLink();
    if (!link.isSet() || !shell::Glaven0 || !books::f_arh)
        return;
    // The link has to be set before the store is shown, so that the store opens on this document.
    books::setLink(*shell::Glaven0, link);
    books::showDocumentStore(*shell::Glaven0);
}

// A second click closes the list. Opening needs a document row and an open Qusers; with either
// missing the click has no effect.
void OffersTab::DBText152Click()
{
    if (!DBLookupListBox4->isHidden()) {
        DBLookupListBox4->hide();
        return;
    }
    if (!hasRows(m_offers.Qprof1))
        return;
    if (!m_shell.Qusers.isActive())
        return;
    // Puts the list on the document's present operator, so it opens with that row selected.
    m_shell.Qusers.locate(QStringLiteral("user_id"), text(m_offers.Qprof1, "kmc_id"));
    // The list is placed in t_komercija's coordinates, 2 pixels right of the name; mapTo()
    // requires the name box to lie somewhere inside that page.
    const QPoint at = DBText152->mapTo(m_vi.t_komercija, QPoint(DBText152->width() + 2, 0));
    DBLookupListBox4->setGeometry(at.x(), at.y(), 200, 220);
    DBLookupListBox4->show();
    DBLookupListBox4->raise();
}

void OffersTab::DBLookupListBox4Click()
{
    // Closes first, so the list also disappears when one of the two row checks below ends the
    // call.
    DBLookupListBox4->hide();
    if (!hasRows(m_shell.Qusers) || !hasRows(m_offers.Qprof1))
        return;
    // The operator is posted into the header row before Qprofapdate() is called to save the
    // document.
    data::putPosted(m_offers.Qprof1, "kmc_id", text(m_shell.Qusers, "user_id"));
    Qprofapdate();
}

// Opens the list only when the search reports at least one hit; with none the user gets a message
// and the list is left as it was.
void OffersTab::showServiceSearch(const QString& typed)
{
    if (m_work->searchServices(typed) == 0) {
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    }
    DBGrid150->setGeometry(230, 60, 600, 583);
    DBGrid150->show();
    DBGrid150->raise();
}

void OffersTab::DBGrid150CellClick()
{
    // The number is read into a local before the grid closes, then used to move the document list
    // to the document with that broj.
    const qint64 broj = m_work->Qnajservis.fieldByName(QStringLiteral("broj"))->asLargeInt();
    DBGrid150->hide();
    m_offers.Qprof.locate(QStringLiteral("broj"), broj);
}

} // namespace kovra::sales
