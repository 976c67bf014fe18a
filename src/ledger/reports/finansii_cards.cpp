// The cards of the ledger window: account, partner, account and partner and
// all-years cards of the current account and partner, their interactive
// grids over the window, and the partner card sent by mail.

#include "core/paths.h"
#include "ledger/reports/cards.h"
#include "ledger/window/finansii.h"
#include "ledger/masters/pickgrid.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "report/dataset_source.h"
#include "report/exports.h"
#include "shell/dm1shell.h"
#include "shell/f_mail.h"
#include "ui/dialogs.h"
#include "ui/layout.h"
#include "ui/progress.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>

#include <algorithm>

namespace kovra::ledger {

namespace {

// Gives an empty text for a closed query, an empty one or an unknown field, so captions and mail
// texts can be built even when no partner or account is current.
QString currentText(const data::Query& q, const char* field)
{
    if (!q.isActive() || q.isEmpty())
        return {};
    const data::Field* f = q.findField(QLatin1String(field));
    return f ? f->asString() : QString();
}

// The name is the same for every partner, so a second card meets the file left by the first, and
// Label263Click asks before replacing it.
const QString MailFile = QStringLiteral("Finansiska karticka.pdf");

// Columns the card grids share; amounts and rates stand on the right.
const Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
const ui::ColumnSpec Nalog{"nalog", "Налог", 70};
const ui::ColumnSpec Data{"data", "Дата", 70, false, "dd.MM.yy"};
const ui::ColumnSpec Dval{"dval", "вал.", 34};
const ui::ColumnSpec Mes{"mes", "мес", 34};
const ui::ColumnSpec Debit{"dolguva", "Долгува", 95, false, "#,##0.00", Right};
const ui::ColumnSpec Credit{"pobaruva", "Побарува", 95, false, "#,##0.00", Right};
const ui::ColumnSpec Svaluta{"svaluta", "вал.", 40};
const ui::ColumnSpec Kurs{"kurs", "Курс", 60, false, "0.0000", Right};
// DBGrid17 spells out these two fields itself, since its captions differ.
const ui::ColumnSpec DebitEur{"doleur", "Дол. ЕУР", 90, false, "#,##0.00", Right};
const ui::ColumnSpec CreditEur{"pobeur", "Поб.ЕУР", 90, false, "#,##0.00", Right};

// The grid's height for `rows` rows: 18 pixels a row and the title, within
// 271 and 655.
int cardGridHeight(int rows) { return std::clamp(18 * rows + 23, 271, 655); }

} // namespace

// Creates the buttons, menu items and grids of the cards. The strip must already have a
// FlowLayout, and Menu_red1 must exist, as both are used unchecked.
void Tf_finansii::buildCardControls(QWidget* strip)
{
    auto button = [this](const char* name, const char* caption, const char* hint) {
        auto* b = create<QPushButton>(name, QString::fromUtf8(caption));
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    Button3 = button("Button3", "Конто", "Картица за конто");
    Button4 = button("Button4", "Фирма", "Картица за фирма");
    Button5 = button("Button5", "Конто+фирма", "Картица за тековно конто и фирма");
    Label40 = linkButton(this, "Label40", QStringLiteral("0>ф+к"));
    Label40->setToolTip(QStringLiteral("Картица за сите години за Конто+Фирма"));
    Label263 = linkButton(this, "Label263", QStringLiteral("Картица@Мail"));
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onClick(Label40, [this] { Label40Click(); });
    ui::onClick(Label263, [this] { Label263Click(); });
    // The inputs a card reads: the period, and the range when "кк" widens
    // the account card.
    ui::onHover(Button3, [this] {
        removeOutlines();
        if (CheckBox5->isChecked())
            outlineInputs({ME1, ME2, odkonto, dokonto});
        else
            outlineInputs({ME1, ME2});
    });
    for (QPushButton* b : {Button4, Button5})
        ui::onHover(b, [this] {
            removeOutlines();
            outlineInputs({ME1, ME2});
        });

    // The handler is passed as a member pointer and called on this window inside ui::guard, the
    // same wrapper the grids' double click uses.
    auto item = [this](const char* name, const char* text, void (Tf_finansii::*click)()) {
        QAction* a = Menu_red1->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
        return a;
    };
    Menu_red1->addSeparator();
    N2 = item("N2", "Картица за Конто", &Tf_finansii::N2Click);
    N3 = item("N3", "Картица за Фирма", &Tf_finansii::N3Click);
    N4 = item("N4", "Картица Конто+Фирма", &Tf_finansii::N4Click);
    N10 = item("N10", "Картица за сите години за фирма 120-220", &Tf_finansii::N10Click);

    auto grid = [this](const char* name, std::initializer_list<ui::ColumnSpec> cols) {
        auto* g = create<ui::DBGrid>(name);
        g->setReadOnly(true);
        // Each grid owns a source that has no dataset yet. showCardGrid attaches the rows at every
        // showing, because the card is opened only on demand.
        g->setDataSource(new data::DataSource(g));
        g->addColumns(cols);
        g->hide();
        g->onTitleClick = [g](int) { g->hide(); };
        g->onDblClick = [this, g] { ui::guard([this, g] { cardGridDblClick(g); }); };
        return g;
    };
    const ui::ColumnSpec opis{"opis", "Опис", 220};
    const ui::ColumnSpec vvrska{"vvrska", "Затворање", 80};
    const ui::ColumnSpec zabeleska{"zabeleska", "Забелешка", 100};
    const ui::ColumnSpec edin{"edin", "д.един", 50};
    DBGrid18 = grid("DBGrid18", {Nalog, Data, Dval, Mes, {"firma", "Фирма", 50}, {"fir_ime", "Име на фирмата", 150},
                                 opis, Debit, Credit, edin});
    DBGrid19 = grid("DBGrid19", {Nalog, Data, Dval, Mes, {"firma", "Фирма", 50}, {"fir_ime", "Име на фирмата", 150},
                                 opis, Debit, Credit, Svaluta, Kurs, DebitEur, CreditEur, edin});
    // The order counts here: showCardGrid shows or hides the currency columns by number, 10 to 13,
    // which are Svaluta, Kurs, doleur and pobeur counted from 0. A column added before them shifts
    // those numbers.
    DBGrid17 = grid("DBGrid17", {Nalog, Data, Dval, Mes, {"konto", "Конто", 60}, {"konto_ime", "Име на контото", 170},
                                 {"opis2", "Опис", 220}, vvrska, Debit, Credit, Svaluta, Kurs,
                                 {"doleur", "Долг. ЕУР", 90, false, "#,##0.00", Right},
                                 {"pobeur", "Поб.Еур", 90, false, "#,##0.00", Right}});
    DBGrid21 = grid("DBGrid21", {Nalog, Data, Dval, Mes, opis, vvrska, zabeleska, Debit, Credit});
    DBGrid20 = grid("DBGrid20", {Nalog, Data, Dval, Mes, opis, zabeleska, {"vvrska", "Заатворање", 80}, Debit, Credit,
                                 Svaluta, Kurs, DebitEur, CreditEur});

    auto* row = static_cast<ui::FlowLayout*>(strip->layout());
    for (QWidget* w : std::initializer_list<QWidget*>{Button3, Button4, Button5, Label40, Label263})
        row->addWidget(w);
}

// Created at the first card and then kept, so a grid can go on showing its rows after runCard has
// returned. m_reports is dereferenced here and has to be set by then.
Dm1Cards& Tf_finansii::cards()
{
    if (!m_cards)
        m_cards = std::make_shared<Dm1Cards>(m_dm->connection(), *m_reports);
    return *m_cards;
}

// Builds the report of a card but leaves the last step, prepare() on the result, to the caller.
// The rows are bound under the dataset's object name, so renaming a query also breaks its tie to
// the layout.
report::Report Tf_finansii::cardReport(const QString& name, data::Dataset& rows, bool translate)
{
    const data::Session s = m_dm->ledgerSession();
    const Dm1Ledger& part = m_dm->ledgerPart();
    report::Report rep(Tf_reps::loadLayout(name));
    report::bindDataset(rep, rows.objectName(), rows);
    m_reps->prepare(rep, name, reportTitle(s));
    // Cleared after m_reps->prepare, so that no translator set there remains. The all-years card
    // and the mailed card are made this way.
    if (!translate)
        rep.setTranslator({});
    rep.setVariable(QStringLiteral("fl23"), m_dm->clientOption("fl23"));
    rep.setVariable(QStringLiteral("f_javni"), m_dm->clientOption("f_javni"));
    // A negative number from currentFirma becomes 0, the value runCard takes to mean that no
    // partner is chosen.
    rep.setVariable(QStringLiteral("firma"), std::max(0, part.currentFirma()));
    rep.setVariable(QStringLiteral("fir_ime"), currentText(part.Qfirmi, "fir_ime"));
    rep.setVariable(QStringLiteral("konto"), part.currentKonto());
    rep.setVariable(QStringLiteral("konto_ime"), currentText(part.Qkonta, "konto_ime"));
    rep.setVariable(QStringLiteral("smetka"),
                    m_dm->clientText("cl_smetka1") + QLatin1Char(' ') + m_dm->clientText("cl_dep1"));
    return rep;
}

// Common path of the four cards: take the current account and partner, check them and the period,
// open the rows, then show them by the chosen radio button. kindValue must be the number of a
// CardKind, since it is cast without a test.
void Tf_finansii::runCard(int kindValue)
{
    const auto kind = CardKind(kindValue);
    const Dm1Ledger& part = m_dm->ledgerPart();
    CardSelection sel;
    sel.konto = part.currentKonto();
    sel.firma = std::max(0, part.currentFirma());
    sel.cfirma = currentText(part.Qfirmi, "cfirma");
    // Only the partner card insists on a partner here; the other kinds go on with firma 0. The
    // check precedes the opening, so no query runs in vain.
    if (kind == CardKind::Partner && sel.firma == 0) {
        ui::dialogs().message(QStringLiteral("Изберете фирма"));
        return;
    }
    ReportContext ctx;
    // The all-years card has no period, so it skips the check of the dates and passes a default
    // context.
    if (kind != CardKind::AllYears) {
        if (!datavomemo())
            return;
        ctx = {i_godina, i_oddata, i_dodata, i_kcg};
    }
    // The "кк" box widens only the two kinds that have an account; for the partner and all-years
    // cards it is ignored, even when ticked.
    sel.range = CheckBox5->isChecked() && (kind == CardKind::Account || kind == CardKind::AccountPartner);
    // An account card over a range isn't shown as a grid: the choice moves to preview before the
    // output is picked below, and the button stays so afterwards.
    if (kind == CardKind::Account && sel.range && RadioButton3->isChecked())
        RadioButton1->setChecked(true);

    const data::Session s = m_dm->ledgerSession();
    // Opening comes after the selection is complete, and the returned form decides the layout, the
    // grid and whether currency columns are wanted.
    const CardForm form =
        cards().openCard(kind, s, ctx, reportFilter(), sel, m_dm->clientOption("denonly") == 1);
    if (RadioButton1->isChecked()) {
        m_reps->showPreview(cardReport(form.layout, *form.dataset, kind != CardKind::AllYears).prepare(), form.layout);
    } else if (RadioButton3->isChecked() && !form.grid.isEmpty()) {
        // The name is tested first because findChild takes a null name to mean any grid of that
        // type.
        showCardGrid(findChild<ui::DBGrid*>(form.grid), *form.dataset, form.currency);
    } else if (RadioButton2->isChecked()) {
        statusText(QStringLiteral("Експорт во ексцел фајл"));
        CardSheetTitle title{sel.konto, currentText(part.Qkonta, "konto_ime"), sel.firma,
                             currentText(part.Qfirmi, "fir_ime")};
        StatusBar1->showMessage(exportCard(kind, form, title));
    }
    removeOutlines();
}

// Attaches the rows to the grid, places it over the window and moves to the window's current
// ledger line.
void Tf_finansii::showCardGrid(ui::DBGrid* grid, data::Dataset& rows, bool currency)
{
    grid->dataSource()->setDataset(&rows);
    int left = 0, width = 0;
    if (grid == DBGrid17) {
        // DBGrid17 serves both forms of the partner card, so its currency columns are switched at
        // every showing; the account cards have a grid for each form instead.
        for (int c = 10; c < 14; ++c)
            grid->column(c).setVisible(currency);
        grid->columnsChanged();
        // Left and width change together to hold the right edge: 40 + 1214 = 1254 and 238 + 1018 =
        // 1256. The other grids below end at 1254 or 1256 as well.
        left = currency ? 40 : 238;
        width = currency ? 1214 : 1018;
    } else if (grid == DBGrid18) {
        left = 346, width = 908;
    } else if (grid == DBGrid19) {
        left = 151, width = 1103;
    } else if (grid == DBGrid20) {
        left = 184, width = 1072;
    } else {
        // DBGrid21 is what remains, and any grid added later would also get this place unless it
        // has a branch of its own.
        left = 380, width = 876;
    }
    // Twenty rows give 18 * 20 + 23 = 383. Ten rows would give 203 and are raised to 271; forty
    // would give 743 and are cut to 655, the rest being reached by scrolling.
    grid->setGeometry(left, 4, width, cardGridHeight(rows.recordCount()));
    grid->raise();
    grid->setVisible(true);
    // Locates by the line's id, so the card opens on the line the user was at. The result isn't
    // used: a line outside the card is no error.
    const data::Query& line = m_dm->Qgkniga;
    if (line.isActive() && !line.isEmpty())
        rows.locate(QStringLiteral("idgkniga"), line.fieldByName("idgkniga")->asInteger());
}

// Goes from a card's row to its line in the voucher. The rows must carry podgrupa_kn and idgkniga
// although no grid shows them, so a card query without them can't serve this click.
void Tf_finansii::cardGridDblClick(ui::DBGrid* grid)
{
    data::Dataset* rows = grid->dataset();
    if (!rows || rows->isEmpty())
        return;
    grid->hide();
    postavi_vo_nalog(rows->fieldByName("nalog")->asString(), rows->fieldByName("podgrupa_kn")->asString(),
                     rows->fieldByName("idgkniga")->asInteger());
}

void Tf_finansii::Button3Click() { runCard(int(CardKind::Account)); }

void Tf_finansii::Button4Click() { runCard(int(CardKind::Partner)); }

void Tf_finansii::Button5Click() { runCard(int(CardKind::AccountPartner)); }

void Tf_finansii::Label40Click() { runCard(int(CardKind::AllYears)); }

// Like the two handlers after it, runs dbg3cellclick before the card, because runCard reads the
// current account and partner at the moment it is called.
void Tf_finansii::N2Click()
{
    dbg3cellclick();
    Button3Click();
}

void Tf_finansii::N3Click()
{
    dbg3cellclick();
    Button4Click();
}

void Tf_finansii::N4Click()
{
    dbg3cellclick();
    Button5Click();
}

// Ends in Label23Click and not in Label40Click, so this item doesn't pass through runCard as the
// other three do.
void Tf_finansii::N10Click()
{
    dbg3cellclick();
    Label23Click();
}

// Makes the partner card as a PDF and fills the mail window with it. The kind and form are fixed,
// so the radio buttons play no part. Nothing is sent here: the window is only shown, for the user
// to finish.
void Tf_finansii::Label263Click()
{
    if (!datavomemo())
        return;
    const data::Session s = m_dm->ledgerSession();
    const Dm1Ledger& part = m_dm->ledgerPart();
    CardSelection sel;
    // Only the partner is filled in; the account and the other members keep their defaults.
    sel.firma = std::max(0, part.currentFirma());
    // The partner card reads the unit only, whatever the region box holds.
    ReportFilter filter = reportFilter();
    filter.reon.clear();
    data::Query& rows = cards().openPartnerDenars(s, {i_godina, i_oddata, i_dodata, i_kcg}, filter, sel);

    const QString path = core::paths::tempFile(MailFile);
    // Any answer but yes leaves the old file as it was and ends before the mail window is touched.
    if (QFileInfo::exists(path)
        && ui::dialogs().question(QStringLiteral("Фајлот %1 веќе постои. Да се замени?").arg(QDir::toNativeSeparators(path)))
               != ui::Answer::Yes)
        return;
    const QString name = QStringLiteral("frxRQknkartf");
    ui::Progress progress(this, QStringLiteral("PDF"), QStringLiteral("Страна %1 од %2"));
    // The exporter reports pages done and total, and gets back what progress.step returns. If it
    // yields false, no mail is prepared, so the window never offers a file that wasn't finished.
    if (!report::exportPdf(cardReport(name, rows, false), path, [&](int done, int total) { return progress.step(done, total); }))
        return;

    // The new window isn't stored here: its constructor has to set shell::f_mail, which the next
    // statement dereferences. An existing window is reused and its fields are overwritten.
    if (!shell::f_mail)
        new shell::Tf_mail();
    shell::Tf_mail& mail = *shell::f_mail;
    const QString klient = m_dm->clientText("cl_ime");
    mail.Edit1->setText(currentText(part.Qfirmi, "email"));
    // Emptied because a reused window may still hold entries from an earlier message.
    mail.Edit4->clear();
    mail.Edit5->clear();
    mail.Edit2->setText(QStringLiteral("Finansiska karticka na pobaruvanja и обврски"));
    mail.Edit3->setText(QDir::toNativeSeparators(path));
    // One entry is one line of the message, and the empty one leaves a blank line after the
    // greeting. A missing contact or user name comes back empty from currentText and simply leaves
    // its place blank.
    const QStringList body{
        QStringLiteral("Здраво ") + currentText(part.Qfirmi, "contact") + QLatin1Char(','),
        QString(),
        QStringLiteral("Во прилог е Финанската картичка на побарувања и обврски со ") + klient + QLatin1Char('.'),
        QStringLiteral("Ве молиме усогласете ги состојбите и ако имате разлики во однос на нашата евиденција пратете "
                       "ваша или јавете се."),
        QStringLiteral("Ако имате доспеани неплатени обврски, пожелно е веднаш да го платете доспеаниот износ."),
        QStringLiteral("Благодариме,"),
        QStringLiteral("Поздрав, ") + currentText(m_dm->shellPart().Qcomp, "user_ime"),
        klient,
        m_dm->clientText("cl_adresa"),
        m_dm->clientText("cl_mesto"),
    };
    mail.Memo1->setPlainText(body.join(QLatin1Char('\n')));
    // Brings a reused window back if it was minimised; raise then puts it above the ledger window.
    mail.showNormal();
    mail.raise();
}

} // namespace kovra::ledger
