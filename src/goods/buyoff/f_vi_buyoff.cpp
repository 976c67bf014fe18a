// The sub-tab "Откуп" of the incoming page: the kind of buy-off, the note's
// total as net and gross with the tax between them, scaling the note, the
// note's e-PDD lines and the prints.

#include "goods/f_vi.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/buyoff/buyoff_print.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QButtonGroup>

namespace kovra::goods {

using data::text;
using Given = ledger::EpddLineInput::Given;

namespace {

// The tab's index in PageControl2. The page is fetched by it and both refresh handlers compare
// with it, so it has to follow the order of the tabs.
constexpr int kBuyOffPage = 13;

QString amountText(qint64 v)
{
    return QString::number(v);
}

} // namespace

// Builds the page in an order that matters: the controls first, then the layout, then the client's
// stored kind, whose code goes into Edit69 and can set off a recalculation that writes to the
// labels and Image30.
void Tf_vi::buildBuyOff()
{
    QWidget* page = PageControl2->widget(kBuyOffPage);
    auto radio = [this](const char* name, const char* caption) {
        return create<QRadioButton>(name, QString::fromUtf8(caption));
    };
    auto link = [this](QLabel*& target, const char* name, const char* shown, const char* hint, void (Tf_vi::*click)()) {
        std::function<void()> handler;
        if (click)
            handler = [this, click] { (this->*click)(); };
        target = ui::asCommand(create<ui::ClickLabel>(name, QString::fromUtf8(shown)), QString::fromUtf8(hint), handler);
    };
    // A figure shows 0 until the first osvezi_otkup. One without a click has its style sheet
    // cleared, as it is only to be read.
    auto figure = [&link](QLabel*& target, const char* name, void (Tf_vi::*click)()) {
        link(target, name, "0", nullptr, click);
        target->setMinimumWidth(70);
        target->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (!click)
            target->setStyleSheet(QString());
    };

    // The kinds: each writes its sub-code and keeps the client's choice.
    auto* kinds = new QButtonGroup(page);
    // Pointers to the members, because the buttons are made in the loop below. Both arrays run in
    // step with buyOffKinds(), which may hold four kinds at most; a fifth needs a new entry in
    // each.
    QRadioButton** kindButtons[] = {&RadioButton29, &RadioButton30, &RadioButton31, &RadioButton38};
    const char* kindNames[] = {"RadioButton29", "RadioButton30", "RadioButton31", "RadioButton38"};
    for (size_t i = 0; i < buyOffKinds().size(); ++i) {
        const BuyOffKind& k = buyOffKinds()[i];
        *kindButtons[i] = radio(kindNames[i], k.caption);
        kinds->addButton(*kindButtons[i]);
        // clicked does not come from setChecked, so the checks made in this method select a button
        // without writing the client's kind.
        connect(*kindButtons[i], &QRadioButton::clicked, this,
                [this, v = k.vidotkup] { ui::guard([this, v] { chooseBuyOffKind(v); }); });
    }
    RadioButton30->setChecked(true);
    Edit69 = create<QLineEdit>("Edit69");
    Edit69->setText(m_goods.otkupKod);
    Edit69->setMaximumWidth(70);
    // Connected after the first setText, so filling in the code here does not recalculate before
    // the labels exist.
    connect(Edit69, &QLineEdit::textChanged, this, [this] { ui::guard([this] { Edit69Change(); }); });

    auto* targets = new QButtonGroup(page);
    RadioButton27 = radio("RadioButton27", "Во нов Е-ПДД");
    RadioButton26 = radio("RadioButton26", "Во последен Е-ПДД");
    RadioButton28 = radio("RadioButton28", "Во тековен Е-ПДД");
    const std::pair<QRadioButton*, EpddTarget> targetButtons[] = {
        {RadioButton27, EpddTarget::New}, {RadioButton26, EpddTarget::Last}, {RadioButton28, EpddTarget::Current}};
    for (auto [button, target] : targetButtons) {
        targets->addButton(button);
        // toggled, unlike clicked, also answers setChecked: the check of RadioButton27 below sets
        // the target to New, and later checks of RadioButton28 keep button and target together.
        connect(button, &QRadioButton::toggled, this, [this, target](bool on) {
            if (on)
                m_goods.epddTarget = target;
        });
    }
    RadioButton27->setChecked(true);

    figure(Label397, "Label397", nullptr);
    figure(Label396, "Label396", nullptr);
    figure(Label394, "Label394", &Tf_vi::Label394Click);
    // The figure does the same as the words beside it: a click on this gross amount scales the
    // lines to gross, and one on the net amount of Label395 scales them to net.
    figure(Label393, "Label393", &Tf_vi::Label390Click);
    figure(Label392, "Label392", nullptr);
    figure(Label395, "Label395", &Tf_vi::Label389Click);
    figure(Label391, "Label391", &Tf_vi::Label391Click);
    link(Label389, "Label389", "Одземи персонален", nullptr, &Tf_vi::Label389Click);
    link(Label390, "Label390", "Додај персонален", nullptr, &Tf_vi::Label390Click);
    DBEdit_tros7 = create<ui::DBEdit>("DBEdit_tros7");
    DBEdit_tros7->setDataSource(&m_goods.DQvlez1);
    DBEdit_tros7->setDataField(QStringLiteral("tros7"));
    DBEdit_tros7->setMaximumWidth(80);
    DBEdit_tros7->onExit = [this] { Qvlapdate(); };

    Button240 = create<QPushButton>("Button240", QStringLiteral("во Нето"));
    Button241 = create<QPushButton>("Button241", QStringLiteral("во Бруто"));
    ui::onClick(Button240, [this] { Button240Click(); });
    ui::onClick(Button241, [this] { Button241Click(); });
    link(Label438, "Label438", "Пренеси во Е-ПДД", "Сите откупни белешки од периодот во Е-ПДД", &Tf_vi::Label438Click);
    link(Label434, "Label434", "Изјава", nullptr, &Tf_vi::Label434Click);
    link(Label466, "Label466", "Белешка", nullptr, &Tf_vi::Label466Click);
    link(Label468, "Label468", "Јаболко", "Договор за откуп на јаболко", &Tf_vi::Label468Click);
    link(Label437, "Label437", "Преглед на откупни белешки", nullptr, &Tf_vi::Label437Click);
    link(Label439, "Label439", "Преглед на откупена роба", nullptr, &Tf_vi::Label439Click);
    link(Label440, "Label440", "Евиденција за откуп", nullptr, &Tf_vi::Label440Click);
    link(Image30, "Image30", "УЈП", "УЈП Образци", &Tf_vi::Image30Click);
    Image30->setVisible(false);
    me15 = create<QLineEdit>("me15");
    me16 = create<QLineEdit>("me16");
    // The period starts as the session's whole year: for 2024, from 1 January to 31 December 2024.
    const int godina = m_shell.scope().godina;
    me15->setText(core::dateText(QDate(godina, 1, 1)));
    me16->setText(core::dateText(QDate(godina, 12, 31)));
    for (QLineEdit* e : {me15, me16}) {
        e->setInputMask(QStringLiteral("99-99-9999;_"));
        e->setMaximumWidth(85);
    }

    // The four blocks wrap onto a second line on a narrow screen.
    ui::Flow box = ui::Flow::scrolling(page);
    ui::Box kindColumn = box.block();
    for (QRadioButton** r : kindButtons)
        kindColumn.add(*r);
    kindColumn.row().labelled(QStringLiteral("Код"), Edit69).stretch();
    ui::Box amounts = box.block();
    amounts.row().labelled(QStringLiteral("Вкупно на откупна белешка"), Label397).stretch();
    amounts.row().labelled(QStringLiteral("Нето"), Label396).labelled(QStringLiteral("Перс."), Label394)
        .labelled(QStringLiteral("Бруто"), Label393).add(Label390).stretch();
    amounts.row().labelled(QStringLiteral("Бруто"), Label392).labelled(QStringLiteral("Перс."), Label391)
        .labelled(QStringLiteral("Нето"), Label395).add(Label389).stretch();
    amounts.row().labelled(QStringLiteral("Перс.дан."), DBEdit_tros7).stretch();
    ui::Box epdd = box.block();
    epdd.add(RadioButton27).add(RadioButton26).add(RadioButton28);
    epdd.row().add(Button240).add(Button241).add(Image30).stretch();
    ui::Box period = box.block();
    period.row().labelled(QStringLiteral("Од"), me15).labelled(QStringLiteral("До"), me16).stretch();
    period.row().add(Label438).add(Label434).add(Label466).add(Label468).stretch();
    period.row().add(Label437).add(Label439).add(Label440).stretch();

    // The client's last kind; the labels follow the open note.
    if (const int v = m_clients.clientFlag(QStringLiteral("vidotkup")); v >= 1 && v <= 4) {
        (*kindButtons[v - 1])->setChecked(true);
        // The range check keeps v - 1 inside kindButtons: kind 3 checks the third button. With
        // another value RadioButton30 stays checked and otkupKod keeps what it had.
        m_goods.otkupKod = buyOffCode(v);
        Edit69->setText(m_goods.otkupKod);
    }
    connect(&m_goods.DQvlez1, &data::DataSource::opened, this, [this] {
        // A buy-off note is recalculated even when the tab is not showing, because osvezi_otkup
        // also stores its tax; other notes only while the page is in view.
        if (PageControl2->currentIndex() == kBuyOffPage || m_goods.buyOffOpen())
            ui::guard([this] { osvezi_otkup(); });
    });
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kBuyOffPage)
            ui::guard([this] { osvezi_otkup(); });
    });
}

// Shows two readings of the one total: taken as net with the tax added on top, and taken as gross
// with the tax taken out. The work is done in m_goods, which may store the tax for a buy-off note
// as well.
void Tf_vi::osvezi_otkup()
{
    const BuyOffAmounts& a = m_goods.osvezi_otkup();
    Label397->setText(amountText(a.total));
    Label396->setText(amountText(a.netNet));
    Label394->setText(amountText(a.netTax));
    Label393->setText(amountText(a.netGross));
    Label392->setText(amountText(a.grossGross));
    Label395->setText(amountText(a.grossNet));
    Label391->setText(amountText(a.grossTax));
    Image30->setVisible(bool(taxFormsOpener));
}

void Tf_vi::chooseBuyOffKind(int vidotkup)
{
    m_goods.chooseBuyOffKind(vidotkup);
    // A changed code sets off Edit69Change, and that recalculates; nothing further is called here.
    Edit69->setText(m_goods.otkupKod);
}

// Runs at each change of the text, so a half-typed code is already used for the amounts. A typed
// code is not written to the client; that is done for the kind buttons alone.
void Tf_vi::Edit69Change()
{
    m_goods.otkupKod = Edit69->text().trimmed();
    osvezi_otkup();
}

void Tf_vi::Label389Click()
{
    m_goods.scaleBuyOff(true);
    osvezi_otkup();
}

void Tf_vi::Label390Click()
{
    m_goods.scaleBuyOff(false);
    osvezi_otkup();
}

// Writes the tax the last osvezi_otkup worked out from the total as gross; it is not worked out
// again here. Label394Click does the same with the tax of the net reading.
void Tf_vi::Label391Click()
{
    m_goods.storeBuyOffTax(m_goods.otkup.grossTax);
}

void Tf_vi::Label394Click()
{
    m_goods.storeBuyOffTax(m_goods.otkup.netTax);
}

// Nothing is shown when no note is open. Otherwise the button for the current return is checked if
// that is now the target, so the page agrees with m_goods.
void Tf_vi::buyOffEpddNote(bool gross)
{
    if (!m_goods.buyOffToEpdd(gross ? Given::Gross : Given::Net))
        return;
    if (m_goods.epddTarget == EpddTarget::Current)
        RadioButton28->setChecked(true);
    StatusBar1->showMessage(QStringLiteral("Додадено во Е-ПДД"));
}

void Tf_vi::Button240Click()
{
    buyOffEpddNote(false);
}

void Tf_vi::Button241Click()
{
    buyOffEpddNote(true);
}

std::optional<std::pair<QDate, QDate>> Tf_vi::buyOffPeriod()
{
    const QDate d1 = core::parseDate(me15->text());
    const QDate d2 = core::parseDate(me16->text());
    if (!d1.isValid() || !d2.isValid()) {
        // Names one field at a time: if me15 holds a good date the wrong one is me16, and with
        // both bad me15 is shown.
        ui::dialogs().message(QStringLiteral("'%1' не е валиден датум").arg(d1.isValid() ? me16->text() : me15->text()));
        return std::nullopt;
    }
    return std::pair{d1, d2};
}

void Tf_vi::Label438Click()
{
    const auto period = buyOffPeriod();
    if (!period)
        return;
    const EpddTransfer::PeriodResult r = m_goods.buyOffPeriodToEpdd(period->first, period->second);
    // buyOffPeriodToEpdd can switch the target to Current by itself, which the buttons would not
    // show without this.
    if (m_goods.epddTarget == EpddTarget::Current)
        RadioButton28->setChecked(true);
    QString status = QStringLiteral("Додадено во Е-ПДД");
    if (!r.skipped.empty()) {
        QStringList numbers;
        for (qint64 broj : r.skipped)
            numbers << QString::number(broj);
        status += QStringLiteral("; веќе пренесени: ") + numbers.join(QStringLiteral(", "));
    }
    StatusBar1->showMessage(status);
}

void Tf_vi::printBuyOffNote(const QString& layout, const QString& opis1, int color1, int color2)
{
    if (!data::hasRows(m_goods.Qvlez1))
        return;
    // Called with the note's partner before m_ledger.Qfirmi is handed to the print as the
    // partner's row.
    m_goods.postavi_firma(data::number(m_goods.Qvlez1, "firma"));
    BuyOffPrint p;
    p.klient = m_clients.clientText(QStringLiteral("cl_ime"));
    p.opis1 = opis1;
    p.color1 = color1;
    p.color2 = color2;
    if (shell::Glaven0 && shell::Glaven0->translation)
        p.translator = shell::Glaven0->translation->izberi_jazik3(layout);
    // The namespace is needed: inside the class the plain name means this method, which hides the
    // free function.
    shell::openPreview(goods::printBuyOffNote(layout, m_goods.Qvlez1, m_goods.Qvlez2, m_ledger.Qfirmi, p), layout);
}

void Tf_vi::Label434Click()
{
    printBuyOffNote(QStringLiteral("frxRotk_izj"), buyOffGoodsText(m_goods.Qvlez2), 0, 0);
}

void Tf_vi::Label466Click()
{
    printBuyOffNote(QStringLiteral("frxRotk_bel"), buyOffGoodsText(m_goods.Qvlez2), 0, 0);
}

void Tf_vi::Label468Click()
{
    // The contract takes years in place of the goods text: appleYears gets them from the session's
    // year and the day's date, and they travel as color1 and color2.
    const auto [from, to] = appleYears(m_shell.scope().godina, m_shell.clock().date());
    printBuyOffNote(QStringLiteral("frxRotk_jab"), QString(), from, to);
}

// Reopens the overview for the typed period before each print, so the rows are read afresh. When
// the main form or its translation is absent the print record keeps its default translator.
void Tf_vi::printBuyOffPeriod(data::Query& overview, const QString& layout, const QString& opis2)
{
    const auto period = buyOffPeriod();
    if (!period)
        return;
    m_goods.openBuyOffOverview(overview, period->first, period->second);
    BuyOffPrint p;
    p.klient = m_clients.clientText(QStringLiteral("cl_ime"));
    p.opis1 = me15->text() + QStringLiteral("  -  ") + me16->text();
    p.opis2 = opis2;
    if (shell::Glaven0 && shell::Glaven0->translation)
        p.translator = shell::Glaven0->translation->izberi_jazik3(layout);
    shell::openPreview(goods::printBuyOffPeriod(layout, overview, p), layout);
}

void Tf_vi::Label437Click()
{
    printBuyOffPeriod(m_goods.Qotkup1, QStringLiteral("frxRQotkup1"), QString());
}

void Tf_vi::Label439Click()
{
    printBuyOffPeriod(m_goods.Qotkup5, QStringLiteral("frxRQotkup5"), QString());
}

void Tf_vi::Label440Click()
{
    printBuyOffPeriod(m_goods.Qotkup4, QStringLiteral("frxRQotkup4"), buyOffRegisterCaption(m_goods.otkupKod));
}

void Tf_vi::Image30Click()
{
    if (taxFormsOpener)
        taxFormsOpener();
}

} // namespace kovra::goods
