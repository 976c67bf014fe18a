/*
 * Runs the three-tab card window and turns its clicks into calls on Dm6Cards, which owns the
 * queries, the filter and the totals. The kinds grids of the first two tabs are bound to one
 * query, Qkart_vida0, and the card list and the analysis both work from the kind it stands on. The
 * constructor only builds and binds the controls, so showCards has to open the data before the
 * lists have rows. A search leaves its answer either in vid_kart and broj_kart or as candidates in
 * Qkart_poime, and the form chooses the next step from that.
 */
#include "goods/cards/f_loyalcart.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/cards/dm6_cards.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/translation.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QFileInfo>
#include <QStyle>

#include <algorithm>
namespace kovra::goods {

using data::startEdit;

// Null until other code sets it; the constructor does not register the form here.
Tf_loyalcart* f_loyalcart = nullptr;

namespace {

// Height of a folded kinds grid, and also the test for folded or unfolded in the title clicks. It
// equals the unfolded formula for one row: 18 * 1 + 23 = 41, so a change to either number needs
// the other checked.
constexpr int KindsCompact = 41;
// The column of the card grid that switches a card between in use and free.
const QString kActiveField = QStringLiteral("vazecka");

// The period boxes: day, month and two-digit year.
QString periodText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yy")); }
// Gives an invalid date for text that is not a full dd.MM.yy date. Button5Click depends on that to
// refuse an unfinished period.
QDate periodDate(const QString& text)
{
    QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yy"));
    // Qt puts a two-digit year in the 1900s, so "05.03.24" is read as 1924 and moved to 2024.
    // Every year typed in the boxes thus falls in 2000 to 2099.
    if (d.isValid() && d.year() < 2000)
        d = d.addYears(100);
    return d;
}

QString prevedi(const QString& text)
{
    // Without a main window or its translation the text comes back unchanged, so callers need no
    // check of their own.
    if (shell::Glaven0 && shell::Glaven0->translation)
        return shell::Glaven0->translation->Prevedi(text);
    return text;
}

} // namespace

// Creates the controls and their handlers first and lays them out at the end. The grids keep
// pointers to data sources inside the Dm6Cards passed in, so that object must outlive the form.
Tf_loyalcart::Tf_loyalcart(shell::Dm1Shell& shell, Dm6Cards& cards, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_cards(cards)
{
    setObjectName(QStringLiteral("f_loyalcart"));
    setCaption(QStringLiteral("Картички за лојалност"));
    PageControl1 = create<QTabWidget>("PageControl1");

    // ---- cards
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    kindsGrid(DBGrid1);
    DBGrid1->onCellClick = [this](int) { DBGrid1CellClick(); };
    DBGrid1->onTitleClick = [this](int) { DBGrid1TitleClick(); };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_cards.DQkart_broja1);
    DBGrid2->addColumns({{"broj_kart", "Broj", 50},
                         {"barkod", "Бар код", 110},
                         {"izdadena", "Издадена", 75},
                         {"vaznost", "Важност", 75},
                         {"promet", "Промет", 70, true, "#,##0"},
                         {"vazecka", "Акт", 35, true},
                         {"kupuvac", "Име и презиме на купувачот", 180},
                         {"adresa", "Адреса", 150},
                         {"mesto", "Место", 100},
                         {"tel", "Телефон", 90},
                         {"mail", "e-mail", 140}});
    // The order matters: onDrawCell picks the pictures by index, 0 for the cross and 1 for the
    // tick.
    DBGrid2->setImageList({style()->standardIcon(QStyle::SP_DialogCancelButton),
                           style()->standardIcon(QStyle::SP_DialogApplyButton)});
    // The column is found by field name, so columns can be reordered without touching this
    // handler. A value other than 1 gets the cross.
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == DBGrid2->columnOf(kActiveField))
            s.image = DBGrid2->valueAt(row, kActiveField).toInt() == 1 ? 1 : 0;
    };
    DBGrid2->onCellClick = [this](int col) { DBGrid2CellClick(col); };

    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("Сите"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("Активни"));
    RadioButton3 = create<QRadioButton>("RadioButton3", QStringLiteral("Слободни"));
    // Matches CardFilter::All, the filter Dm6Cards starts with, so buttons and list agree before
    // the first click.
    RadioButton1->setChecked(true);
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3})
        ui::onClick(r, [this] { RadioButtonClick(); });
    Button1 = create<QPushButton>("Button1", QStringLiteral("+1"));
    ui::onClick(Button1, [this] { Button1Click(); });
    Edit1 = create<QLineEdit>("Edit1");
    // The search hangs on focus: entering the box empties it and leaving it runs the lookup, so
    // there is no search button.
    ui::onEnter(Edit1, [this] { Edit1Enter(); });
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    Edit2 = create<QLineEdit>("Edit2");
    Edit2->setMaximumWidth(100);
    Button2 = create<QPushButton>("Button2", QStringLiteral("Пренеси важност на сите клиенти"));
    ui::onClick(Button2, [this] { Button2Click(); });
    Button3 = create<QPushButton>("Button3", QStringLiteral("Import od Loyalti Card List.xlsx"));
    ui::onClick(Button3, [this] { Button3Click(); });
    Button4 = create<QPushButton>("Button4", QStringLiteral("Export Loyalti Card List 2.xlsx"));
    ui::onClick(Button4, [this] { Button4Click(); });

    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&m_cards.DQkart_poime);
    DBGrid7->addColumns({{"vid_kart", "Вид", 45},
                         {"broj_kart", "Број", 50},
                         {"barkod", "Баркод", 110},
                         {"izdadena", "Издад.", 75},
                         {"vaznost", "Важи", 75},
                         {"promet", "Промет", 70},
                         {"kupuvac", "Купувач", 180},
                         {"adresa", "Адреса", 150},
                         {"mesto", "Место", 100},
                         {"tel", "Тел", 90}});
    DBGrid7->setReadOnly(true);
    DBGrid7->onCellClick = [this](int) { DBGrid7CellClick(); };
    // A click on the heading puts the candidate list away without choosing a card.
    DBGrid7->onTitleClick = [this](int) { DBGrid7->setVisible(false); };
    DBGrid7->setVisible(false);

    // ---- analysis
    Label185 = create<ui::ClickLabel>("Label185", QStringLiteral("Од"));
    // Label185 is declared as a plain QLabel, hence the cast back to the type it was created with
    // to reach its clicked signal.
    connect(static_cast<ui::ClickLabel*>(Label185), &ui::ClickLabel::clicked, this,
            [this] { ui::guard([this] { Label185Click(); }); });
    Edit3 = create<QLineEdit>("Edit3");
    Edit4 = create<QLineEdit>("Edit4");
    for (QLineEdit* e : {Edit3, Edit4}) {
        // The mask has the same shape as periodText's dd.MM.yy, which periodDate reads back; the
        // three must change together.
        e->setInputMask(QStringLiteral("99.99.99;_"));
        e->setMaximumWidth(80);
    }
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    kindsGrid(DBGrid3);
    DBGrid3->onCellClick = [this](int) { collapse(DBGrid3); };
    DBGrid3->onTitleClick = [this](int) {
        // Same fold and unfold rule as DBGrid1TitleClick, with the height taken from the same
        // query.
        if (DBGrid3->height() > KindsCompact)
            collapse(DBGrid3);
        else
            DBGrid3->setFixedHeight(std::clamp(18 * m_cards.Qkart_vida0.recordCount() + 23, 93, 547));
    };
    Button5 = create<QPushButton>("Button5", QStringLiteral("Освежи"));
    ui::onClick(Button5, [this] { Button5Click(); });
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_cards.DQlc_an1);
    DBGrid4->addColumns({{"broj_kart", "Картичка", 55},
                         {"barkod", "Бар код", 110},
                         {"kupuvac", "Купувач", 170},
                         {"realizacija", "Реализација", 90, false, "#,##0.00"},
                         {"popust", "Попуст", 80, false, "#,##0.00"},
                         {"mesto", "Место", 100},
                         {"adresa", "Адреса", 140},
                         {"tel", "Телефон", 90},
                         {"mail", "Маил", 130}});
    DBGrid4->setReadOnly(true);
    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&m_cards.DQlc_an2);
    DBGrid5->addColumns({{"data", "Дата", 75},
                         {"mag", "Прод", 45},
                         {"smena", "см.", 30},
                         {"pblok", "Блок", 50},
                         {"user_id", "ид", 40},
                         {"itemno", "Артикал", 70},
                         {"icolor", "Боја", 40},
                         {"isize", "Вел", 40},
                         {"opis_item", "Опис артикал", 180},
                         {"cena3", "Цена", 70, false, "#,##0.00"},
                         {"kol0", "Кол.", 55},
                         {"iznos3", "Платил", 75, false, "#,##0.00"},
                         {"popust", "Попуст", 70, false, "#,##0.00"}});
    DBGrid5->setReadOnly(true);
    Label10 = create<QLabel>("Label10", QStringLiteral("0"));
    Label11 = create<QLabel>("Label11", QStringLiteral("0"));

    // ---- kinds
    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    // This tab works on Qkarticka_vid, a separate query from the read-only Qkart_vida0 behind the
    // other two kinds grids, and the grid is left editable.
    DBGrid6->setDataSource(&m_cards.DQkarticka_vid);
    DBGrid6->addColumns({{"red", "Ред", 40},
                         {"vid_kart", "Вид", 60},
                         {"opis_kart", "Опис", 200},
                         {"popust", "Попуст", 60},
                         {"kriterium", "Критериум", 70},
                         {"vaznost", "Важност", 85}});

    ui::Box form = ui::Box::vertical(this);
    form.add(PageControl1, 1);
    // The pages are added in the order of the Page enum, whose values 0, 1 and 2 are the tab
    // positions. Moving a block here means changing the enum too.
    ui::Box cardsPage = ui::Box::page(PageControl1, new QWidget(PageControl1), QStringLiteral("Листа на картички"));
    cardsPage.row().add(DBGrid1, 1).add(RadioButton1).add(RadioButton2).add(RadioButton3).add(Button1)
        .labelled(QStringLiteral("Барај"), Edit1, 1);
    // While hidden, the candidate list takes no room in the layout; once shown it opens between
    // the search row and the cards.
    cardsPage.add(DBGrid7, 1);
    cardsPage.add(DBGrid2, 3);
    cardsPage.row().add(Edit2).add(Button2).stretch().add(Button3).add(Button4);
    ui::Box analysisPage = ui::Box::page(PageControl1, new QWidget(PageControl1), QStringLiteral("Анализа"));
    analysisPage.row().add(Label185).add(Edit3).labelled(QStringLiteral("До"), Edit4).add(DBGrid3, 1).add(Button5);
    analysisPage.add(DBGrid4, 2);
    analysisPage.row().stretch().add(Label10).spacing(20).add(Label11);
    analysisPage.add(DBGrid5, 2);
    ui::Box kindsPage = ui::Box::page(PageControl1, new QWidget(PageControl1), QStringLiteral("Видови"));
    kindsPage.add(DBGrid6, 1);
    resize(1100, 700);
}

// Sets up both kinds grids alike, so they start folded and cannot edit the kinds.
void Tf_loyalcart::kindsGrid(ui::DBGrid* grid)
{
    grid->setDataSource(&m_cards.DQkart_vida0);
    grid->addColumn(QStringLiteral("vid_kart"), QStringLiteral("Вид"), 60);
    grid->addColumn(QStringLiteral("opis_kart"), QStringLiteral("Опис картичка"), 200);
    grid->setReadOnly(true);
    grid->setFixedHeight(KindsCompact);
}

void Tf_loyalcart::collapse(ui::DBGrid* grid) { grid->setFixedHeight(KindsCompact); }

// ---------------------------------------------------------------- opening

void Tf_loyalcart::Label185Click()
{
    // For business year 2024 the boxes become 01.01.23 and 31.12.24; whatever was typed in them is
    // replaced.
    const auto [d1, d2] = Dm6Cards::analysisPeriod(m_shell.scope().godina);
    Edit3->setText(periodText(d1));
    Edit4->setText(periodText(d2));
}

void Tf_loyalcart::showCards()
{
    // The period is reset on each call, so dates left from an earlier visit do not survive
    // reopening the window this way.
    Label185Click();
    m_cards.openKinds();
    // showNormal also restores a minimised window; raise and activateWindow then bring an already
    // open one to the front.
    showNormal();
    raise();
    activateWindow();
}

void Tf_loyalcart::FormActivate() { translate(); }

void Tf_loyalcart::FormClose()
{
    // Closes the shared kinds and both analysis lists. The next showCards gets the kinds back
    // through openKinds, while the analysis has to be run again with its button.
    for (data::Query* q : {&m_cards.Qkart_vida0, &m_cards.Qlc_an1, &m_cards.Qlc_an2})
        q->close();
}

// ---------------------------------------------------------------- cards

void Tf_loyalcart::DBGrid1CellClick()
{
    // Picking a kind folds the list to one row again and moves the keyboard to that kind's cards.
    collapse(DBGrid1);
    DBGrid2->setFocus();
}

void Tf_loyalcart::DBGrid1TitleClick()
{
    if (DBGrid1->height() > KindsCompact)
        collapse(DBGrid1);
    else
        DBGrid1->setFixedHeight(std::clamp(18 * m_cards.Qkart_vida0.recordCount() + 23, 93, 547));
}

void Tf_loyalcart::DBGrid2CellClick(int col)
{
    // Only the picture column switches the card; clicks elsewhere must leave the record alone.
    if (col != DBGrid2->columnOf(kActiveField))
        return;
    data::Query& q = m_cards.Qkart_broja1;
    if (!q.isActive() || q.isEmpty())
        return;
    // When the query cannot be put into edit mode the card stays as it is and nothing is posted.
    if (!startEdit(q))
        return;
    // A 1 becomes 0 and everything else becomes 1. The post follows at once, so one click is a
    // finished change with no edit left pending.
    q.fieldByName(kActiveField)->setAsInteger(q.fieldByName(kActiveField)->asInteger() == 1 ? 0 : 1);
    q.post();
}

void Tf_loyalcart::RadioButtonClick()
{
    // One handler serves all three buttons and reads their state instead of the sender; All is the
    // fallback when neither of the other two is checked.
    m_cards.setCardFilter(RadioButton2->isChecked()   ? Dm6Cards::CardFilter::Active
                          : RadioButton3->isChecked() ? Dm6Cards::CardFilter::Free
                                                      : Dm6Cards::CardFilter::All);
}

void Tf_loyalcart::Button1Click()
{
    m_cards.addCard();
    DBGrid2->setFocus();
}

void Tf_loyalcart::Edit1Enter() { Edit1->clear(); }

void Tf_loyalcart::Edit1Exit()
{
    const QString typed = Edit1->text();
    // Entering clears the box, so passing through it without typing ends here and starts no
    // search.
    if (typed.isEmpty())
        return;
    // The return value only says whether the holder list was read. A single match is recognised by
    // a filled vid_kart, which is why that is tested first.
    const bool listed = m_cards.baraj_kupuvac(typed);
    if (!m_cards.vid_kart.isEmpty()) {
        m_cards.locateCard(m_cards.vid_kart, m_cards.broj_kart);
        DBGrid2->setFocus();
        return;
    }
    // With no single card and no list read, Qkart_poime does not belong to this search, so it must
    // not be shown or tested.
    if (!listed)
        return;
    if (m_cards.Qkart_poime.isEmpty()) {
        ui::dialogs().message(kNoChoiceText);
        return;
    }
    // The list gets at least half the form's height, up to 519: a form 700 high gives 350, one
    // 1200 high gives 519.
    DBGrid7->setMinimumHeight(std::min(519, height() / 2));
    DBGrid7->setVisible(true);
    DBGrid7->raise();
}

void Tf_loyalcart::DBGrid7CellClick()
{
    const data::Query& q = m_cards.Qkart_poime;
    if (!q.isActive() || q.isEmpty())
        return;
    // A card number is looked up together with its kind, because the candidates can come from
    // several kinds.
    m_cards.locateCard(q.fieldByName(QStringLiteral("vid_kart"))->asString(),
                       q.fieldByName(QStringLiteral("broj_kart"))->asInteger());
    DBGrid7->setVisible(false);
}

void Tf_loyalcart::Button2Click()
{
    // The date is checked before anything is written, since the transfer changes many cards in one
    // statement.
    const QDate date = core::parseDate(Edit2->text().trimmed());
    if (!date.isValid()) {
        ui::dialogs().message(QStringLiteral("Важноста мора да биде датум (дд-мм-гггг): ") + Edit2->text());
        return;
    }
    // The transfer covers the cards as filtered, so the radio buttons decide its reach: with the
    // second one checked, only active cards take the date.
    m_cards.transferValidity(date);
}

void Tf_loyalcart::Button3Click()
{
    RadioButton1->setChecked(true);
    const QString path = Dm6Cards::importFile();
    if (!QFileInfo::exists(path)) {
        ui::dialogs().message(QStringLiteral("Не постои фајлот ") + path);
        return;
    }
    const CardImport done = m_cards.importCards(path);
    // A filled missingKind means the import stopped at the row with that kind. When it is empty
    // the import ends without a message.
    if (!done.missingKind.isEmpty())
        ui::dialogs().message(QStringLiteral("Ne postoi vid na karticka ") + done.missingKind);
}

// Hands over prevedi itself so the headings are translated during the export. The returned path is
// not needed, as exportCards opens the workbook.
void Tf_loyalcart::Button4Click() { m_cards.exportCards(prevedi); }

// ---------------------------------------------------------------- analysis

void Tf_loyalcart::Button5Click()
{
    const QDate d1 = periodDate(Edit3->text());
    const QDate d2 = periodDate(Edit4->text());
    // An unreadable date ends the run here, with the previous lists and totals still on screen.
    if (!d1.isValid() || !d2.isValid()) {
        ui::dialogs().message(QStringLiteral("Периодот мора да биде од датум до датум (дд.мм.гг)"));
        return;
    }
    // Has to come before the labels, because it sets the two totals they show. The labels round to
    // whole units, while the grid keeps two decimals.
    m_cards.analysis(d1, d2);
    Label10->setText(core::formatFloat(QStringLiteral("#,##0"), m_cards.realizacija));
    Label11->setText(core::formatFloat(QStringLiteral("#,##0"), m_cards.popust));
}

} // namespace kovra::goods
