// Tf_vi: leaving the lines grid, the passes over every line, printing the
// receipt, and the floating panels about the current item.

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/receipt/incoming_print.h"
#include "goods/items/pictures.h"

#include "core/formats.h"
#include "ledger/dm1_ledger.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QPointer>

namespace kovra::goods {

using data::F;
using data::text;

namespace {

// Both ends are passed as the f1 to f2 partner range of itemDocuments, so this pair stands for a
// search not narrowed to one partner. Button82 passes the same number twice instead.
constexpr int kAllPartnersFrom = 1;
constexpr int kAllPartnersTo = 9999999;

// The label is created with parent as its Qt parent, so it is destroyed along with the panel. The
// click handler is moved into the command and needs no separate connect.
QLabel* clickLabel(QWidget* parent, const QString& caption, const QString& hint, std::function<void()> click)
{
    return ui::asCommand(new ui::ClickLabel(caption, parent), hint, std::move(click));
}

// Each ColumnSpec here gives a field name, a caption and a width. The field names must match those
// of the dataset behind the grid. The grid is also made read-only, so the panels can be browsed
// but not edited in place.
void columns(ui::DBGrid* g, std::initializer_list<ui::ColumnSpec> list)
{
    g->addColumns(list);
    g->setReadOnly(true);
}

} // namespace

// Relies on TabSheet2, PageControl2, DBGrid6, DBEdit20 and Panel9 already existing, and on Panel9
// having a layout. It should run once per window: a second run would wrap the DBEdit20 exit
// handler again and repeat the discount pass on every exit.
void Tf_vi::buildPanels()
{
    // The lines' printing and passes, under the lines.
    Button3 = create<QPushButton>("Button3", QStringLiteral("Печати документ"));
    CheckBox_A5 = create<QCheckBox>("CheckBox_A5", QStringLiteral("A5"));
    CheckBox_pecat = create<QCheckBox>("CheckBox_pecat", QStringLiteral("печат и потпис"));
    Button_p2 = create<QPushButton>("Button_p2", QStringLiteral("п2"));
    Button_mpz = create<QPushButton>("Button_mpz", QStringLiteral("*"));
    Button_mpz->setToolTip(QStringLiteral("Малопродажна вредност на сите ставки"));
    Button_ddvz = create<QPushButton>("Button_ddvz", QStringLiteral("*"));
    Button_ddvz->setToolTip(QStringLiteral("ДДВ на сите ставки"));
    for (QPushButton* b : {Button_mpz, Button_ddvz})
        b->setMaximumWidth(28);
    connect(Button3, &QPushButton::clicked, this, [this] { ui::guard([this] { Button3Click(); }); });
    connect(Button_p2, &QPushButton::clicked, this, [this] { ui::guard([this] { Button_p2Click(); }); });
    connect(Button_mpz, &QPushButton::clicked, this, [this] { ui::guard([this] { m_goods.retailValuePass(); }); });
    connect(Button_ddvz, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            DBGrid6->setSelectedColumn(ColIznos02);
            m_goods.vatResetPass();
        });
    });
    // qobject_cast gives null when the page has no layout or one that is not a box. The buttons
    // are then created and connected but not placed in a row.
    if (auto* page = qobject_cast<QBoxLayout*>(TabSheet2->layout()))
        ui::Box(page).row().add(Button3).add(CheckBox_A5).add(CheckBox_pecat).add(Button_p2).stretch()
            .add(new QLabel(QStringLiteral("Малопродажна вредност"), TabSheet2)).add(Button_mpz)
            .add(new QLabel(QStringLiteral("ДДВ"), TabSheet2)).add(Button_ddvz);
    Button_ecd = create<QPushButton>("Button_ecd", QStringLiteral("ЕЦД во ЛОТ"));
    connect(Button_ecd, &QPushButton::clicked, this, [this] { ui::guard([this] { m_goods.ecdToLot(); }); });
    // The page is found by its visible caption, so changing that caption without changing this
    // text leaves Button_ecd without a place.
    for (int i = 0; i < PageControl2->count(); ++i)
        if (PageControl2->tabText(i) == u"Увоз")
            ui::Box::vertical(PageControl2->widget(i)).row().add(Button_ecd).stretch();

    DBGrid6->onExit = [this] { DBGrid6Exit(); };
    // The discount box writes the header on exit, then the lines follow it.
    DBEdit20->onExit = [this, written = DBEdit20->onExit] {
        if (written)
            written();
        m_goods.documentDiscountPass();
    };
    // The callback is stored in m_goods, not in the window, so it could be called after the window
    // is gone. QPointer turns null at that moment and the callback then does nothing.
    QPointer<Tf_vi> self(this);
    // A long pass shows how far it is and lets the window repaint.
    m_goods.bulkProgress = [self](int done, int total) {
        // Passes of 50 lines or fewer report nothing. With 120 lines the status bar is updated at
        // 50, 100 and finally 120, the last one through the done == total test.
        if (!self || total <= 50 || (done % 50 != 0 && done != total))
            return;
        self->StatusBar1->showMessage(QStringLiteral("%1 / %2").arg(done).arg(total));
        // Clicks and key presses stay queued until later, so the user cannot edit a line or start
        // another pass in the middle of this one. Paint events still get through.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };

    // The documents panel.
    Panel3 = create<QFrame>("Panel3");
    Panel3->setFrameShape(QFrame::Panel);
    // The panel floats over other widgets, which would show through it without a filled
    // background.
    Panel3->setAutoFillBackground(true);
    DBGrid15 = create<ui::DBGrid>("DBGrid15");
    DBGrid15->setDataSource(&m_goods.DQprodazbi);
    columns(DBGrid15, {{"data", "Дата", 75}, {"fir_ime", "Купувач", 150}, {"cena2", "Продажна цена", 85},
                       {"faktura", "Фактура", 70}, {"dok", "Док.", 40}});
    DBGrid52 = create<ui::DBGrid>("DBGrid52");
    DBGrid52->setDataSource(&m_goods.DQnabavna);
    columns(DBGrid52, {{"data", "Дата", 75}, {"fir_ime", "Добавувач", 150},
                       {"cena2", "Набавна цена со вклучен ддв", 95}, {"dok", "Док.", 40}});
    DBGrid14 = create<ui::DBGrid>("DBGrid14");
    DBGrid14->setDataSource(&m_goods.DQkajgoima);
    columns(DBGrid14, {{"mag", "Маг.", 45}, {"mag_opis", "Магацин", 110}, {"kolicina", "Залиха", 65},
                       {"rezerv", "Резерв.", 60}});
    DBGrid157 = create<ui::DBGrid>("DBGrid157");
    DBGrid157->setDataSource(&m_goods.DQrez_itn);
    columns(DBGrid157, {{"dok", "Док.", 40}, {"broj", "Број", 50}, {"data", "Дата", 75}, {"valuta2", "Резерв. до", 75},
                        {"kol0", "Количина", 65}, {"fir_ime", "Партнер", 140}});
    // Whether this grid is hidden also serves as state: panel3_podesi2 reloads the reservations
    // only while it is open.
    DBGrid157->setVisible(false);
    DBText_cena1 = create<ui::DBText>("DBText_cena1");
    DBText_cena1->setDataSource(&m_goods.DQparts);
    DBText_cena1->setDataField(QStringLiteral("cena1"));
    // Shares DQnabavna with DBGrid52, so the price above the grids comes from the same purchase
    // rows.
    DBText_nabcena = create<ui::DBText>("DBText_nabcena");
    DBText_nabcena->setDataSource(&m_goods.DQnabavna);
    DBText_nabcena->setDataField(QStringLiteral("cena2"));
    // The caption starts empty and panel3_podesi2 fills in a year. That text is more than display:
    // showYear reads it back to know which year to load.
    Label253 = clickLabel(Panel3, {}, QStringLiteral("Претходна година"), [this] { Label253Click(); });
    Label253->setObjectName(QStringLiteral("Label253"));
    Label254 = clickLabel(Panel3, {}, QStringLiteral("Следна година"), [this] { Label254Click(); });
    Label254->setObjectName(QStringLiteral("Label254"));
    Label541 = clickLabel(Panel3, QStringLiteral("R"), QStringLiteral("Резервации"), [this] { Label541Click(); });
    Label541->setObjectName(QStringLiteral("Label541"));
    Image6 = clickLabel(Panel3, QStringLiteral("X"), QStringLiteral("Затвори"), [this] { Panel3->setVisible(false); });
    Image6->setObjectName(QStringLiteral("Image6"));
    Button81 = create<QPushButton>("Button81", QStringLiteral("Рефреш"));
    Button82 = create<QPushButton>("Button82", QStringLiteral("1 Фирма"));
    connect(Button81, &QPushButton::clicked, this,
            [this] { ui::guard([this] { panel3_podesi2(kAllPartnersFrom, kAllPartnersTo); }); });
    connect(Button82, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            // The firm is read at the click, not when the panel is built, so a later change of
            // partner is followed. Firm 120 gives the range 120 to 120.
            const int firma = m_ledger.currentFirma();
            panel3_podesi2(firma, firma);
        });
    });
    DBGrid15->onDblClick = [this] { DBGrid15DblClick(); };
    DBGrid52->onDblClick = [this] { DBGrid52DblClick(); };
    DBGrid157->onDblClick = [this] { DBGrid157DblClick(); };
    DBGrid157->onTitleClick = [this](int) { DBGrid157->setVisible(false); };
    {
        ui::Box panel = ui::Box::vertical(Panel3);
        panel.row()
            .add(Button81)
            .add(Button82)
            .add(Label253)
            .add(Label254)
            .add(Label541)
            .labelled(QStringLiteral("Продажна"), DBText_cena1)
            .labelled(QStringLiteral("Набавна со ддв"), DBText_nabcena)
            .stretch()
            .add(Image6);
        ui::Box grids = panel.row(1);
        grids.add(DBGrid15, 3).add(DBGrid52, 3);
        ui::Box right = grids.column(2);
        right.add(DBGrid14, 1).add(DBGrid157, 1);
    }
    // Hidden explicitly so that it does not appear together with its parent, and so that the first
    // panel3_podesi call finds it hidden and opens it.
    Panel3->setVisible(false);

    // The alternatives list.
    DBGrid44 = create<ui::DBGrid>("DBGrid44");
    DBGrid44->setDataSource(&m_goods.DQoemdrugi);
    columns(DBGrid44, {{"itemno", "Шифра", 90}, {"opis_item", "Назив", 220}, {"vozilo", "Возило", 120},
                       {"cena1", "Цена", 70}, {"kolicina", "Залиха", 60}, {"grupa_opis", "Група", 110},
                       {"fir_ime", "Производител", 120}});
    // A click on a cell picks that row's item, while a click on a title closes the list without
    // picking anything.
    DBGrid44->onCellClick = [this](int) { DBGrid44CellClick(); };
    DBGrid44->onTitleClick = [this](int) { DBGrid44->setVisible(false); };
    DBGrid44->setVisible(false);

    // The colour/size panel's picture.
    PictureBox = create<QWidget>("PictureBox");
    CheckBox6 = new QCheckBox(QStringLiteral("Слика"), PictureBox);
    CheckBox6->setObjectName(QStringLiteral("CheckBox6"));
    WebImage1 = new QLabel(PictureBox);
    WebImage1->setObjectName(QStringLiteral("WebImage1"));
    // The pixmap is stretched to the label's size without keeping its proportions.
    WebImage1->setScaledContents(true);
    WebImage1->setVisible(false);
    ui::Box::vertical(PictureBox).add(CheckBox6).add(WebImage1);
    // Fires for both checking and unchecking, so Prikazi_slika1 has to handle hiding as well as
    // showing.
    connect(CheckBox6, &QCheckBox::toggled, this, [this] { ui::guard([this] { Prikazi_slika1(); }); });
    Panel9->layout()->addWidget(PictureBox);

    // The retail page places it.
    Label335 = create<QLabel>("Label335");
    Label335->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// ---------------------------------------------------------------- the lines

void Tf_vi::DBGrid6Exit()
{
    if (nesreduvaj)
        return;
    const QString warning = m_goods.leaveIncomingLines();
    if (!warning.isEmpty())
        ui::dialogs().message(warning);
}

void Tf_vi::Button3Click()
{
    data::Query& header = m_goods.Qvlez1;
    if (!header.isActive() || header.isEmpty())
        return;
    // Saving comes before the refreshes so that they reread what was just written, and the print
    // then starts from stored values.
    m_goods.saveOpenDocuments();
    header.refresh();
    m_goods.Qvlez2.refresh();
    // Read after the refresh, so it is the stored partner. It is used twice: for postavi_firma
    // and, as firma > 0, in the choice of layouts.
    const int firma = F(header, "firma")->asInteger();
    m_goods.postavi_firma(firma);
    m_goods.brisi_prazen_vlez();
    ReceiptPrints prints(m_goods,
                         {m_clients.clientText(QStringLiteral("cl_ime")),
                          m_clients.clientText(QStringLiteral("upravitel")),
                          m_clients.clientText(QStringLiteral("logo")), m_clients.clientText(QStringLiteral("logo3")),
                          m_clients.clientFlag(QStringLiteral("rediabc")) == 1},
                         [](const QString& name) -> ReceiptPrints::ObjectTranslator {
                             // The shell window or its translation may be absent. The print then
                             // gets a default-built translator for that layout.
                             if (shell::Glaven0 && shell::Glaven0->translation)
                                 return shell::Glaven0->translation->izberi_jazik3(name);
                             return {};
                         });
    // One document can have several layouts, and each opens its own preview. The choice depends on
    // the document type, the A5 box and whether a partner is set; a firma of 0 counts as no
    // partner.
    for (const QString& name : ReceiptPrints::layouts(text(header, "dok"), CheckBox_A5->isChecked(), firma > 0))
        shell::openPreview(prints.print(name, CheckBox_pecat->isChecked()), name);
}

// Simpler than Button3Click: the document is saved but not refreshed, only the client name is
// passed on with the other texts empty, and a single fixed layout is opened.
void Tf_vi::Button_p2Click()
{
    if (!m_goods.Qvlez1.isActive() || m_goods.Qvlez1.isEmpty())
        return;
    m_goods.saveOpenDocuments();
    ReceiptPrints prints(m_goods, {m_clients.clientText(QStringLiteral("cl_ime")), {}, {}, {}, false},
                         [](const QString& name) -> ReceiptPrints::ObjectTranslator {
                             if (shell::Glaven0 && shell::Glaven0->translation)
                                 return shell::Glaven0->translation->izberi_jazik3(name);
                             return {};
                         });
    shell::openPreview(prints.colourSizes(), QStringLiteral("frxRQVlez2_cs"));
}

// ---------------------------------------------------------------- the documents panel

void Tf_vi::panel3_podesi()
{
    // Holding the right f_mag1 is what stops the panel here; users without it get the panel.
    if (m_shell.session().rights.has(QStringLiteral("f_mag1")))
        return;
    // A toggle. isHidden is used rather than isVisible because isVisible is also false when a
    // parent is not on screen, which would make an open panel look closed.
    Panel3->setVisible(Panel3->isHidden());
    if (Panel3->isHidden())
        return;
    // The width leaves 24 pixels on each side up to a limit of 1100: a window 1000 wide gives 952,
    // one 1400 wide gives 1100. It is computed only on opening, so a later resize does not change
    // it.
    Panel3->setGeometry(24, 43, std::min(width() - 48, 1100), 155);
    Panel3->raise();
    panel3_podesi2(kAllPartnersFrom, kAllPartnersTo);
}

// Always starts from the working year of the shell's scope, so Button81 and Button82 also undo any
// browsing by the year labels. With 2024 as that year, the labels read 2023 and 2025.
void Tf_vi::panel3_podesi2(int f1, int f2)
{
    const int year = m_shell.scope().godina;
    m_goods.itemDocuments(f1, f2, year);
    Label253->setText(QString::number(year - 1));
    Label254->setText(QString::number(year + 1));
    m_goods.itemStock();
    // Skipped while the reservations grid is closed, which saves a query; Label541Click loads the
    // rows itself when it opens the grid.
    if (!DBGrid157->isHidden())
        m_goods.itemReservations(text(m_goods.Qizlez1, "mag"), m_shell.clock().date());
}

namespace {

// Another year's purchases and sales; the labels then read that year's
// neighbours.
void showYear(Tf_vi& w, Dm1Goods& goods, QLabel* clicked)
{
    // The year must be read before the labels are rewritten, since clicked is one of them.
    // Clicking 2023 loads 2023 and leaves the labels at 2022 and 2024, so repeated clicks walk
    // year by year. The full partner range is used, so a one-firm view from Button82 is widened
    // again. Stock and reservations are left as they are.
    const int year = clicked->text().toInt();
    goods.itemDocuments(kAllPartnersFrom, kAllPartnersTo, year);
    w.Label253->setText(QString::number(year - 1));
    w.Label254->setText(QString::number(year + 1));
}

} // namespace

void Tf_vi::Label253Click() { showYear(*this, m_goods, Label253); }
void Tf_vi::Label254Click() { showYear(*this, m_goods, Label254); }

void Tf_vi::Label541Click()
{
    // The warehouse comes from the current row of the stock grid, so selecting another row there
    // first changes whose reservations are listed. The query runs before the toggle, and therefore
    // also on the click that closes the grid.
    m_goods.itemReservations(text(m_goods.Qkajgoima, "mag"), m_shell.clock().date());
    DBGrid157->setVisible(DBGrid157->isHidden());
    DBGrid157->setFixedHeight(136);
}

namespace {

// The document of a panel row (vid, mag, dok, iddok1, iddok2) brought forward.
void openRow(Tf_vi& w, const data::Dataset& r)
{
    // A double click on a grid with no rows, or before its query has run, has no document to open
    // and is ignored.
    if (!r.isActive() || r.isEmpty())
        return;
    w.postavi_dokument(F(r, "vid")->asInteger(), text(r, "mag"), text(r, "dok"), F(r, "iddok1")->asLargeInt(),
                       F(r, "iddok2")->asLargeInt());
}

} // namespace

void Tf_vi::DBGrid15DblClick() { openRow(*this, m_goods.Qprodazbi); }
void Tf_vi::DBGrid52DblClick() { openRow(*this, m_goods.Qnabavna); }

void Tf_vi::DBGrid157DblClick()
{
    const data::Dataset& r = m_goods.Qrez_itn;
    if (!r.isActive() || r.isEmpty())
        return;
    // Unlike openRow, only dok and the two ids come from the row. The vid is fixed at 5 and mag is
    // taken from Qizlez1.
    postavi_dokument(5, text(m_goods.Qizlez1, "mag"), text(r, "dok"), F(r, "iddok1")->asLargeInt(),
                     F(r, "iddok2")->asLargeInt());
}

// ---------------------------------------------------------------- alternatives, picture, serials, shop

void Tf_vi::prikazi_oemdrugi(const QString& mag)
{
    // A second call closes the list without querying again.
    if (!DBGrid44->isHidden()) {
        DBGrid44->setVisible(false);
        return;
    }
    // When itemAlternatives returns false the list stays closed.
    if (!m_goods.itemAlternatives(mag))
        return;
    showAlternatives(&m_goods.DQoemdrugi);
}

// The source is a parameter so that the same grid can show another list. Any dataset passed in
// needs an itemno field, because DBGrid44CellClick reads it from whatever source is set. Raising
// comes after showing so that the list lies above its siblings, and the focus moves to it for the
// keyboard.
void Tf_vi::showAlternatives(data::DataSource* list)
{
    DBGrid44->setDataSource(list);
    DBGrid44->setGeometry(10, 3, std::min(width() - 20, 860), 314);
    DBGrid44->setVisible(true);
    DBGrid44->raise();
    DBGrid44->setFocus();
}

void Tf_vi::DBGrid44CellClick()
{
    // The number is copied out before anything else happens, since selecting the part may move or
    // reload the dataset. It is read through the grid's own source, not from a fixed query. An
    // empty number just closes the list.
    const QString itemno = text(*DBGrid44->dataSource()->dataset(), "itemno");
    DBGrid44->setVisible(false);
    if (itemno.isEmpty())
        return;
    // The part is made current first, so itemPicked works on the new item.
    m_goods.postaviPart(itemno);
    m_goods.itemPicked();
}

void Tf_vi::Prikazi_slika1()
{
    const QString url = text(m_goods.Qparts, "url");
    // isVisible also requires every parent to be shown, so nothing is fetched for a picture nobody
    // can see.
    if (!CheckBox6->isChecked() || !PictureBox->isVisible() || url.isEmpty()) {
        WebImage1->setVisible(false);
        return;
    }
    // The answer arrives later; a picture of an item left meanwhile is dropped.
    fetchPictureLater(url, this, [this, url](QByteArray bytes) {
        QPixmap picture;
        // The url captured at the request is compared with that of the item current now. Decoding
        // comes last in the condition, so stale or empty answers are not decoded; bytes that are
        // not a readable image hide the label too.
        if (url != text(m_goods.Qparts, "url") || bytes.isEmpty() || !picture.loadFromData(bytes)) {
            WebImage1->setVisible(false);
            return;
        }
        WebImage1->setPixmap(picture);
        WebImage1->setFixedHeight(132);
        // The box may have been unchecked while the picture was on its way, so its state is read
        // again here.
        WebImage1->setVisible(CheckBox6->isChecked());
    });
}

void Tf_vi::Osvezi_vi_sb(const QString& itemno, const QString& mag, const QDate& d1, const QDate& d2)
{
    m_goods.serialBalances(itemno, mag, d1, d2);
}

void Tf_vi::prikzaliha_pb()
{
    // The format has no decimals, and a stock of zero is shown as 0 rather than as an empty label.
    Label335->setText(core::formatFloat(QStringLiteral("#,##0"), m_goods.shopStock()));
}

} // namespace kovra::goods
