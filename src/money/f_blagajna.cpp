/*
 * Runs the cash-book window: a grid of sheets on the left, the entries of the current sheet on the
 * right, and the commands that recalculate, post and report on them. The data lives in Dm3Money's
 * datasets, and moving to another sheet there refreshes the window's labels through signals.
 * Leaving the entry grid recalculates the sheet, unless it already has a voucher number. Posting
 * takes two steps that share m_preview: a preview fills it and enables Button4, which then
 * transfers it. The reports share the partner last picked and the typed period, which bindPeriod
 * puts into a query before CashReports lays it out.
 */
#include "money/f_blagajna.h"

#include "core/formats.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/masters/lookups.h"
#include "money/cashreports.h"
#include "money/dm3_money.h"
#include "money/rights.h"
#include "money/typed_entry.h"
#include "office/workbook.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QKeyEvent>

namespace kovra::money {

using data::Dataset;

Tf_blagajna* f_blagajna = nullptr;

namespace {

using data::F;

const QString Money = QStringLiteral("#,##0.00");

} // namespace

// The shell, ledger, schemes and cash module are kept by reference and have to outlive the window.
// Qbl_kumpolice1 has no data source in the module, so the window holds its own for DBGrid4.
// Widgets are created first, then laid out, then wired; the closing call of Timer1Timer sets which
// columns and buttons show at the start.
Tf_blagajna::Tf_blagajna(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, ledger::Dm1Schemes& schemes, Dm3Money& dm,
                         QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_ledger(ledger), m_schemes(schemes), m_dm(dm),
      DQbl_kumpolice1(&dm.Qbl_kumpolice1)
{
    setObjectName(QStringLiteral("f_blagajna"));
    setCaption(QStringLiteral("Дневник на благајна"));
    months = dm.monthNames;

    Label1 = create<QLabel>("Label1");
    Label1->setStyleSheet(QStringLiteral("font-weight: bold"));
    Label2 = create<QLabel>("Label2");
    DBLookupComboBox1 = create<ui::DBLookupComboBox>("DBLookupComboBox1");
    // The box edits the session record itself, so a picked currency is at first an unposted change
    // of Qcomp; DBLookupComboBox1CloseUp stores it before the book is read.
    DBLookupComboBox1->setDataSource(&shell.DQcomp);
    DBLookupComboBox1->setDataField(QStringLiteral("dev"));
    DBLookupComboBox1->setListSource(&dm.DQdevizi);
    DBLookupComboBox1->setKeyField(QStringLiteral("dev"));
    DBLookupComboBox1->setListField(QStringLiteral("dev"));
    Image1 = create<QPushButton>("Image1", QStringLiteral("↻"));
    Image1->setToolTip(QStringLiteral("Отвори ја благајната"));
    Image1->setMaximumWidth(32);
    Label3 = create<QLabel>("Label3", QStringLiteral("Ден"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setMaximumWidth(50);

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm.DQbl_mesec);
    // The voucher number is typed in DBEdit1 below, which is bound to the same sheet and posts
    // when it is left.
    DBGrid1->setReadOnly(true);
    DBGrid1->setMinimumWidth(480);
    DBGrid1->addColumn(QStringLiteral("mes"), QStringLiteral("#"), 30);
    DBGrid1->addColumn(QStringLiteral("mmesec"), QStringLiteral("Месец"), 80);
    DBGrid1->addColumn(QStringLiteral("den"), QStringLiteral("ден"), 35);
    DBGrid1->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 70);
    DBGrid1->addColumn(QStringLiteral("prethodna"), QStringLiteral("Претходна"), 90).setFormat(Money);
    DBGrid1->addColumn(QStringLiteral("vlez"), QStringLiteral("Влез"), 90).setFormat(Money);
    DBGrid1->addColumn(QStringLiteral("izlez"), QStringLiteral("Излез"), 90).setFormat(Money);
    DBGrid1->addColumn(QStringLiteral("sostojba"), QStringLiteral("Состојба"), 90).setFormat(Money);

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DQbl_dnevnik);
    // The order of these columns matters: Timer1Timer shows and hides them by number, with baraj
    // at 6, opis_tros at 10, konto at 11 and den at 13. A column inserted before these shifts them
    // and needs the same change there. The drawing rule below likewise takes column 0 to be the
    // date.
    DBGrid2->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 70);
    DBGrid2->addColumn(QStringLiteral("tem1"), QStringLiteral("# влез"), 58).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("tem2"), QStringLiteral("# излез"), 58).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 200);
    DBGrid2->addColumn(QStringLiteral("vlez"), QStringLiteral("Влез"), 85).setFormat(Money);
    DBGrid2->addColumn(QStringLiteral("izlez"), QStringLiteral("Излез"), 85).setFormat(Money);
    DBGrid2->addColumn(QStringLiteral("baraj"), QStringLiteral("?"), 40).setVisible(false);
    DBGrid2->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50).setVisible(false);
    DBGrid2->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Лице"), 150).setVisible(false).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("vid_tros"), QStringLiteral("код"), 45).setVisible(false);
    DBGrid2->addColumn(QStringLiteral("opis_tros"), QStringLiteral("Вид трансакција - трошок"), 160).setVisible(false);
    DBGrid2->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 60).setVisible(false);
    DBGrid2->addColumn(QStringLiteral("edin"), QStringLiteral("Един."), 45).setVisible(false);
    DBGrid2->addColumn(QStringLiteral("den"), QStringLiteral("ден"), 35).setVisible(false).setReadOnly(true);
    // An entry dated in another month than its sheet's is drawn in red.
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col != 0)
            return;
        // The comparison uses the month number alone: an entry of 5 April on a sheet with mes 3 is
        // red. An empty date keeps its normal colour.
        const QDate d = DBGrid2->valueAt(row, QStringLiteral("data")).toDate();
        if (d.isValid() && d.month() != m_dm.currentMes())
            s.foreground = Qt::red;
    };

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&schemes.DMknizi);
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 70);
    DBGrid3->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 75);
    DBGrid3->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 55);
    DBGrid3->addColumn(QStringLiteral("konto_ime"), QStringLiteral("Име на конто"), 150);
    DBGrid3->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid3->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 150);
    DBGrid3->addColumn(QStringLiteral("dolguva"), QStringLiteral("Должи"), 85).setFormat(Money);
    DBGrid3->addColumn(QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 85).setFormat(Money);
    // Hiding the preview also disables the transfer, so that no voucher is written from lines the
    // user cannot see.
    DBGrid3->onTitleClick = [this](int) {
        DBGrid3->hide();
        Button4->setEnabled(false);
    };
    DBGrid3->hide();

    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&DQbl_kumpolice1);
    DBGrid4->setReadOnly(true);
    DBGrid4->addColumn(QStringLiteral("dev"), QStringLiteral("Вал."), 45);
    DBGrid4->addColumn(QStringLiteral("saldo"), QStringLiteral("Салдо"), 90).setFormat(Money);
    DBGrid4->setMaximumHeight(110);
    DBGrid4->hide();

    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    DBGrid6->setDataSource(&ledger.DQnajkon);
    DBGrid6->setReadOnly(true);
    DBGrid6->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 60);
    DBGrid6->addColumn(QStringLiteral("konto_ime"), QStringLiteral("Име на конто"), 220);
    // Synthetic accounts on sky blue.
    DBGrid6->onDrawCell = [this](int row, int, ui::CellStyle& s) {
        if (DBGrid6->valueAt(row, QStringLiteral("konto_vid")).toString() == QLatin1String("S"))
            s.background = QColor(0x87, 0xce, 0xeb);
    };
    DBGrid6->onTitleClick = [this](int) { DBGrid6->hide(); };
    DBGrid6->hide();
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&ledger.DQnajfir);
    DBGrid7->setReadOnly(true);
    DBGrid7->addColumn(QStringLiteral("firma"), QStringLiteral("Шифра"), 50);
    DBGrid7->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име"), 200);
    DBGrid7->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 90);
    DBGrid7->addColumn(QStringLiteral("fir_edb"), QStringLiteral("ЕДБ"), 90);
    DBGrid7->onTitleClick = [this](int) { DBGrid7->hide(); };
    DBGrid7->hide();

    Label4 = create<QLabel>("Label4", QStringLiteral("Налог"));
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setDataSource(&dm.DQbl_mesec);
    DBEdit1->setDataField(QStringLiteral("nalog"));
    DBEdit1->setPostOnExit(true);
    DBEdit1->setMaximumWidth(90);
    Label5 = create<QPushButton>("Label5", QStringLiteral("X"));
    Label5->setToolTip(QStringLiteral("Отстрани налог"));
    Label5->setFlat(true);
    Label7 = create<QPushButton>("Label7", QStringLiteral("Од"));
    Label7->setFlat(true);
    Label8 = create<QPushButton>("Label8", QStringLiteral("Рекалкулирај"));
    Label8->setFlat(true);
    // Disabled until FormActivate has asked the session whether renumbering the whole year is
    // allowed.
    Label8->setEnabled(false);
    ME1 = create<QLineEdit>("ME1");
    ME2 = create<QLineEdit>("ME2");
    ME1->setMaximumWidth(90);
    ME2->setMaximumWidth(90);
    Label9 = create<QLabel>("Label9");
    Label10 = create<QLabel>("Label10", QStringLiteral("Лице"));
    LE1 = create<QLineEdit>("LE1");
    LE1->setMaximumWidth(90);
    Label11 = create<QLabel>("Label11");

    Button1 = create<QPushButton>("Button1", QStringLiteral("Рекалкулирај"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Печати дневник"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Контирање по Конто"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Пренеси во налог"));
    Button4->setEnabled(false);
    Button5 = create<QPushButton>("Button5", QStringLiteral("Картица за лице"));
    Button6 = create<QPushButton>("Button6", QStringLiteral("1 лице по валути"));
    Button7 = create<QPushButton>("Button7", QStringLiteral("Кумул. по лица"));
    Button8 = create<QPushButton>("Button8", QStringLiteral("Каса прими - исплати"));
    Button9 = create<QPushButton>("Button9", QStringLiteral("Прег. вид"));
    Button10 = create<QPushButton>("Button10", QStringLiteral("Контирање по вид"));
    Button11 = create<QPushButton>("Button11", QStringLiteral("збир"));
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Дополнителни колони"));
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Единица, Конто и Ден"));
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("autocalc"));
    CheckBox3->setChecked(true);
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("2 Excel"));
    StatusBar1 = create<QStatusBar>("StatusBar1");
    Timer1 = create<QTimer>("Timer1");
    // Starting a running timer restarts it, so ticking both column boxes within 200 ms lays the
    // grid out once.
    Timer1->setSingleShot(true);
    Timer1->setInterval(200);

    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    top.add(Label1).stretch();
    top.labelled(QStringLiteral("Валута"), DBLookupComboBox1).add(Image1);
    top.add(Label3).add(Edit1);
    top.add(Label4).add(DBEdit1).add(Label5);
    form.add(Label2);
    ui::Box body = form.row(1);
    ui::Box left = body.column(2);
    left.add(DBGrid1, 1);
    left.row().add(Button1).add(Label8);
    left.row().add(Label7).add(ME1).add(ME2);
    left.row().add(Button9).add(Button11);
    left.row().add(Label10).add(LE1).add(Label11, 1);
    left.row().add(Button5).add(Button6);
    left.add(DBGrid4);
    left.row().add(Button7).add(CheckBox4);
    ui::Box right = body.column(3);
    right.add(DBGrid2, 2);
    right.add(Label9);
    ui::Box lists = right.row();
    lists.add(DBGrid7, 1).add(DBGrid6, 1);
    right.add(DBGrid3, 1);
    ui::Box buttons = form.row();
    buttons.add(Button2).add(Button8).add(CheckBox1).add(CheckBox2).add(CheckBox3).stretch();
    buttons.add(Button3).add(Button10).add(Button4);
    form.add(StatusBar1);

    ui::onClick(Image1, [this] { Image1Click(); });
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    ui::onExit(LE1, [this] { LE1Exit(); });
    DBLookupComboBox1->onChange = [this] { DBLookupComboBox1CloseUp(); };
    DBGrid1->onCellClick = [this](int) { DBGrid1CellClick(); };
    DBGrid1->onDblClick = [this] { DBGrid1DblClick(); };
    DBGrid2->onEnter = [this] { DBGrid2Enter(); };
    DBGrid2->onExit = [this] { DBGrid2Exit(); };
    DBGrid2->onCellClick = [this](int) { DBGrid2CellClick(); };
    DBGrid2->onColExit = [this] { DBGrid2ColExit(); };
    DBGrid6->onCellClick = [this](int) { DBGrid6CellClick(); };
    DBGrid7->onCellClick = [this](int) { DBGrid7CellClick(); };
    ui::onClick(Label5, [this] { Label5Click(); });
    ui::onClick(Label7, [this] { Label7Click(); });
    ui::onClick(Label8, [this] { Label8Click(); });
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onClick(Button6, [this] { Button6Click(); });
    ui::onClick(Button7, [this] { Button7Click(); });
    ui::onClick(Button8, [this] { Button8Click(); });
    ui::onClick(Button9, [this] { Button9Click(); });
    ui::onClick(Button10, [this] { Button10Click(); });
    ui::onClick(Button11, [this] { Button11Click(); });
    ui::onClick(CheckBox1, [this] { Timer1->start(); });
    ui::onClick(CheckBox2, [this] { Timer1->start(); });
    ui::onClick(CheckBox3, [this] { m_dm.autocalc = CheckBox3->isChecked(); });
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guard([this] { Timer1Timer(); }); });
    // Both signals are needed: currentChanged covers a move to another sheet, and rowsReset covers
    // a reload of the rows, which may leave the labels showing old figures.
    connect(&dm.Qbl_mesec, &Dataset::currentChanged, this, [this](int) { sheetChanged(); });
    connect(&dm.Qbl_mesec, &Dataset::rowsReset, this, [this] { sheetChanged(); });
    connect(&dm.Qbl_dnevnik, &Dataset::currentChanged, this, [this](int) {
        const Dataset& e = m_dm.Qbl_dnevnik;
        Label9->setText(e.isActive() && !e.isEmpty() ? F(e, "konto_ime")->asString() : QString());
    });
    // The callback holds a pointer to this window, which is why the destructor takes it away
    // again.
    dm.status = [this](const QString& text) { StatusBar1->showMessage(text); };
    // Called directly, without the timer: both boxes start unticked, so this hides the posting
    // buttons and the voucher field, which were created visible.
    Timer1Timer();
    resize(1200, 720);
}

Tf_blagajna::~Tf_blagajna()
{
    // The module outlives the window, and a later refused delete would otherwise call into a
    // destroyed object.
    m_dm.status = nullptr;
}

void Tf_blagajna::FormActivate()
{
    // The module's state is brought in line with this window on activation: the remembered values
    // of the last entry are dropped, the drop-down takes the cost kinds as they are now, and
    // autocalc follows the box. columnsChanged comes after the new pick list so that the grid
    // takes it up.
    m_dm.resetRemembered();
    DBGrid2->column(DBGrid2->columnOf(QStringLiteral("opis_tros"))).setPickList(m_dm.kindLabels());
    DBGrid2->columnsChanged();
    m_dm.autocalc = CheckBox3->isChecked();
    Label8->setEnabled(m_shell.wholeDocument());
}

bool Tf_blagajna::FormKeyDown(QKeyEvent* event)
{
    // Shift+F1 is consumed when a help handler is set; otherwise the key is reported as not
    // handled.
    if (event->key() == Qt::Key_F1 && (event->modifiers() & Qt::ShiftModifier) && helpRequest) {
        helpRequest(*this);
        return true;
    }
    return false;
}

void Tf_blagajna::sheetChanged()
{
    const Dataset& m = m_dm.Qbl_mesec;
    const data::Session s = m_shell.scope();
    Label1->setText(s.clientName + QStringLiteral("   ") + QString::number(s.godina));
    // With no sheet to show, the sheet's labels are cleared so that the previous book's totals do
    // not stay on screen; the client and year above are set in either case.
    if (!m.isActive() || m.isEmpty()) {
        Label2->clear();
        Edit1->clear();
        return;
    }
    Edit1->setText(F(m, "den")->asString());
    // The last call passes five strings at once, which fill %3 to %7 in a single pass, so a
    // percent sign in one value cannot be taken for the place of another.
    Label2->setText(QStringLiteral("%1 - %2   (%3)    Претходна: %4   Влез: %5   Излез: %6   Состојба: %7")
                        .arg(F(m, "mmesec")->asString())
                        .arg(s.godina)
                        .arg(F(m, "dev")->asString(), F(m, "prethodna")->displayText(), F(m, "vlez")->displayText(),
                             F(m, "izlez")->displayText(), F(m, "sostojba")->displayText()));
}

// ---------------------------------------------------------------- the book

void Tf_blagajna::test_blagajna()
{
    // The labels are also set directly, so they follow the session's client and year even if
    // reopening the book leads to no signal.
    m_dm.test_blagajna();
    sheetChanged();
}

void Tf_blagajna::Label7Click()
{
    // Fills the report period with the session's year, from 1 January to 31 December; the two
    // fields remain free to edit.
    const int godina = m_shell.scope().godina;
    ME1->setText(core::dateText(QDate(godina, 1, 1)));
    ME2->setText(core::dateText(QDate(godina, 12, 31)));
}

void Tf_blagajna::DBLookupComboBox1CloseUp()
{
    // The currency is posted and applied first, because the book that test_blagajna opens is
    // chosen by the dev in the session record. Opening it before that could show the book of the
    // previous currency.
    if (m_shell.Qcomp.state() != data::DatasetState::Browse)
        m_shell.Qcomp.post();
    m_shell.Qcomp.applyUpdates();
    test_blagajna();
}

void Tf_blagajna::Image1Click()
{
    test_blagajna();
}

void Tf_blagajna::Edit1Exit()
{
    // Moves to the sheet of the typed day in the current month, creating it when needed. Text that
    // is not a number, including an empty field, counts as day 0: on a sheet of month 3, "15"
    // leads to sheet (3, 15) and "abc" to (3, 0). A day equal to the current one does nothing, so
    // merely passing through the field has no effect.
    const Dataset& m = m_dm.Qbl_mesec;
    if (!m.isActive() || m.isEmpty())
        return;
    bool ok = false;
    int den = Edit1->text().trimmed().toInt(&ok);
    if (!ok)
        den = 0;
    const int mes = F(m, "mes")->asInteger();
    if (den == F(m, "den")->asInteger())
        return;
    CashBook book = m_dm.book();
    // A sheet that exists may be visited without the right to write; the right is needed where the
    // visit would make a new one. Without it the method leaves quietly, since this runs on a mere
    // change of focus.
    if (!book.sheet(mes, den) && !data::mayWrite(book.session(), cashRight(), data::WriteScope::Year))
        return;
    try {
        book.daySheet(mes, den);
    } catch (const MoneyError& e) {
        // The book refused the day, so the field returns to the day of the sheet that is still
        // current.
        Edit1->setText(F(m, "den")->asString());
        ui::dialogs().message(e.text());
        return;
    }
    m_dm.reopenBook(mes, den);
}

void Tf_blagajna::DBGrid1CellClick()
{
    // currentMes is tested so that a click on an empty grid does not put month 0 into the session.
    if (m_dm.currentMes() > 0)
        m_shell.takeMonth(m_dm.currentMes());
}

void Tf_blagajna::DBGrid1DblClick()
{
    Button1Click();
}

void Tf_blagajna::DBGrid2Enter()
{
    const Dataset& c = m_shell.Qcomp;
    // Takes the sheet's month if the session has none yet. A month already chosen is kept, unlike
    // on a click in the sheet grid, which replaces it.
    if (c.isActive() && !c.isEmpty() && F(c, "mes")->asInteger() == 0 && m_dm.currentMes() > 0)
        m_shell.takeMonth(m_dm.currentMes());
}

void Tf_blagajna::DBGrid2Exit()
{
    // The totals and numbers are brought up to date once typing ends. This can run on any loss of
    // focus, so it relies on Button1Click returning without a message when the sheet may not be
    // recalculated.
    Button1Click();
}

void Tf_blagajna::DBGrid2CellClick()
{
    const Dataset& e = m_dm.Qbl_dnevnik;
    if (!e.isActive() || e.isEmpty())
        return;
    // The ledger's shared partner dataset is moved to the entry's partner, and the same partner
    // becomes the one the reports use. Clicking another entry therefore changes whose card Button5
    // prints.
    ledger::Lookups(m_dm.Qbl_police.connection(), m_shell.scope(), m_ledger).postavi_firma(F(e, "firma")->asInteger());
    takePartner(F(e, "firma")->asInteger(), F(e, "fir_ime")->asString());
}

void Tf_blagajna::takePartner(int firma, const QString& name)
{
    // The number goes into the :cfirma of the report queries and the name into the title of the
    // person's card, so the two have to be set together.
    m_partner = firma;
    m_partnerName = name;
    Label11->setText(QString::number(firma) + QStringLiteral("  ") + name);
}

void Tf_blagajna::putIntoEntry(const char* field, const QVariant& value)
{
    Dataset& e = m_dm.Qbl_dnevnik;
    // Posts right after the change, which sends the entry through the book's rules. Nothing is
    // posted when there is no entry or when put reports failure.
    if (data::hasRows(e) && data::put(e, field, value))
        e.post();
}

void Tf_blagajna::searchPartner(const QString& text, bool fromEntries)
{
    ledger::Lookups look(m_dm.Qbl_police.connection(), m_shell.scope(), m_ledger);
    // A hit that can be taken at once becomes the report partner and, when the search began in the
    // entry grid, goes into the entry too. Otherwise the list opens, and m_fromEntries carries the
    // origin over to DBGrid7CellClick, which runs later as a separate event.
    ledger::pickPartnerHit(
        look.barajFirma(text, 1, 0), m_ledger,
        [&](int firma) {
            takePartner(firma, F(m_ledger.Qfirmi, "fir_ime")->asString());
            if (fromEntries)
                putIntoEntry("firma", firma);
        },
        [&] {
            m_fromEntries = fromEntries;
            DBGrid7->show();
        });
}

void Tf_blagajna::DBGrid2ColExit()
{
    // Acts on two columns as they are left. baraj is a search field: "0" removes the partner from
    // the entry, and other text searches for one. In konto, the typed text is either resolved to
    // an account, offered as a list or reported as having no match.
    Dataset& e = m_dm.Qbl_dnevnik;
    if (!e.isActive() || e.isEmpty())
        return;
    const int col = DBGrid2->selectedColumn();
    if (col == DBGrid2->columnOf(QStringLiteral("baraj"))) {
        const QString text = F(e, "baraj")->asString().trimmed();
        if (text.isEmpty() || !data::startEdit(e))
            return;
        // The search text is cleared before the post, so leaving the column again does not repeat
        // the search. The entry is posted before searching because a hit edits and posts the same
        // row again through putIntoEntry.
        F(e, "baraj")->setAsString(QString());
        if (text == QLatin1String("0"))
            F(e, "firma")->setAsInteger(0);
        e.post();
        if (text != QLatin1String("0"))
            searchPartner(text, true);
    } else if (col == DBGrid2->columnOf(QStringLiteral("konto"))) {
        ledger::Lookups look(m_dm.Qbl_police.connection(), m_shell.scope(), m_ledger);
        const TypedAccount found = typedAccount(look, m_ledger, m_shell.scope(), F(e, "konto")->asString());
        // Results other than these three leave the entry as typed and show nothing.
        if (found.result == Typed::Set)
            putIntoEntry("konto", found.konto);
        else if (found.result == Typed::Choose)
            DBGrid6->show();
        else if (found.result == Typed::NoChoice)
            ui::dialogs().message(QStringLiteral("Не постои избор"));
    }
}

void Tf_blagajna::DBGrid6CellClick()
{
    const Dataset& hits = m_ledger.Qnajkon;
    if (!hits.isActive() || hits.isEmpty())
        return;
    // The account dataset moves to the clicked account in either case, but one of three characters
    // or fewer is not put into the entry: "1000" is taken and closes the list, while "100" leaves
    // it open for another choice.
    const QString konto = F(hits, "konto")->asString();
    m_ledger.openQkonta(m_shell.scope().ckonto(konto));
    if (konto.size() > 3) {
        putIntoEntry("konto", konto);
        DBGrid6->hide();
        DBGrid2->setFocus();
    }
}

void Tf_blagajna::DBGrid7CellClick()
{
    const Dataset& hits = m_ledger.Qnajfir;
    if (!hits.isActive() || hits.isEmpty())
        return;
    const int firma = F(hits, "firma")->asInteger();
    ledger::Lookups(m_dm.Qbl_police.connection(), m_shell.scope(), m_ledger).pickPartner(firma);
    // The clicked partner becomes the report partner wherever the search began. The entry receives
    // it if the search came from the entry grid and exactly one partner was found; a search from
    // LE1 leaves the entries alone and the list open.
    takePartner(firma, F(hits, "fir_ime")->asString());
    if (m_fromEntries && m_ledger.Qfirmi.recordCount() == 1) {
        putIntoEntry("firma", firma);
        DBGrid7->hide();
        DBGrid2->setFocus();
    }
}

void Tf_blagajna::Button1Click()
{
    // Recalculates the current sheet, then shows the result. A sheet with a voucher number is left
    // as it is, so figures already assigned to a voucher do not move. The conditions that fail
    // return silently, because leaving the entry grid and printing the journal also come through
    // here.
    const Dataset& m = m_dm.Qbl_mesec;
    if (!m.isActive() || m.isEmpty() || !F(m, "nalog")->asString().isEmpty())
        return;
    // An entry still being typed is settled first; otherwise the recalculation would work on
    // stored rows that lack it.
    if (m_dm.Qbl_dnevnik.isActive())
        m_dm.Qbl_dnevnik.checkBrowseMode();
    CashBook book = m_dm.book();
    if (!data::mayWrite(book.session(), cashRight(), data::WriteScope::Year))
        return;
    // The order counts: the book writes the new figures, then the sheet's totals are read back,
    // and then the entries, whose numbers may have changed too.
    book.recalculate(F(m, "idbl_mesec")->asInteger());
    m_dm.Qbl_dnevnik_Total();
    m_dm.Qbl_dnevnik.refresh();
}

void Tf_blagajna::Label8Click()
{
    // Asked again at the click, since the button's state dates from the last activation and the
    // session may have changed since.
    if (!m_shell.wholeDocument())
        return;
    // The sheet's key is taken before the renumbering, so that the reopened book can return to the
    // same place.
    const int mes = m_dm.currentMes();
    const int den = m_dm.currentDen();
    m_dm.book().renumberYear();
    m_dm.reopenBook(mes, den);
}

void Tf_blagajna::Label5Click()
{
    const Dataset& m = m_dm.Qbl_mesec;
    if (!m.isActive() || m.isEmpty())
        return;
    const int mes = m_dm.currentMes();
    const int den = m_dm.currentDen();
    // A refusal ends the command with the sheet unchanged and not reopened; other errors pass on
    // to the caller. The sheet's key is read beforehand for the same reason as in Label8Click.
    try {
        m_dm.book().removeVoucher(F(m, "idbl_mesec")->asInteger());
    } catch (const data::Refused&) {
        return;
    }
    m_dm.reopenBook(mes, den);
}

void Tf_blagajna::Timer1Timer()
{
    const bool extra = CheckBox1->isChecked();
    // baraj, firma, fir_ime, vid_tros and opis_tros, by their positions in the constructor.
    for (int col : {6, 7, 8, 9, 10})
        DBGrid2->column(col).setVisible(extra);
    // The first box also governs the posting controls, so vouchers can be handled while the
    // additional columns are on.
    for (QWidget* w : std::initializer_list<QWidget*>{Label4, DBEdit1, Button3, Button4, Button10})
        w->setVisible(extra);
    const bool accounts = CheckBox2->isChecked();
    // konto, edin and den.
    for (int col : {11, 12, 13})
        DBGrid2->column(col).setVisible(accounts);
    DBGrid2->columnsChanged();
}

// ---------------------------------------------------------------- posting

void Tf_blagajna::showPreview(bool byKind)
{
    // The buttons work as a switch: with a preview open, either of them closes it and builds
    // nothing, so changing from accounts to kinds takes two clicks.
    if (DBGrid3->isVisible()) {
        DBGrid3->hide();
        Button4->setEnabled(false);
        return;
    }
    const Dataset& m = m_dm.Qbl_mesec;
    if (!m.isActive() || m.isEmpty())
        return;
    const int mes = m_dm.currentMes();
    const int den = m_dm.currentDen();
    CashBook book = m_dm.book();
    CashPosting posting = m_dm.posting(book);
    // If the rules reject the sheet, the message is shown and the grid stays hidden with Button4
    // disabled, so an earlier m_preview cannot be transferred.
    try {
        m_preview = byKind ? posting.byKind(F(m, "idbl_mesec")->asInteger())
                           : posting.byAccount(F(m, "idbl_mesec")->asInteger());
    } catch (const MoneyError& e) {
        ui::dialogs().message(e.text());
        return;
    }
    if (byKind)
        m_dm.reopenBook(mes, den);   // the month's sheets now carry the number
    // The grid gets the same lines that m_preview keeps; Button4Click later finds the selected
    // line by its position, so the two have to stay in step.
    m_schemes.showPreview(m_preview.lines);
    DBGrid3->show();
    Button4->setEnabled(true);
}

void Tf_blagajna::Button3Click()
{
    showPreview(false);
}

void Tf_blagajna::Button10Click()
{
    showPreview(true);
}

void Tf_blagajna::Button4Click()
{
    if (m_preview.lines.empty())
        return;
    // recNo counts from 1 and the lines from 0; both ends are held in range. With 5 lines, record
    // 3 gives index 2, record 0 gives 0 and record 9 gives 4. The voucher number of that line
    // names the voucher to transfer.
    const int current = std::max(0, m_schemes.Mknizi.recNo() - 1);
    const QString nalog = m_preview.lines[size_t(std::min(current, int(m_preview.lines.size()) - 1))].nalog;
    CashBook book = m_dm.book();
    try {
        const ledger::PostingResult r = m_dm.posting(book).transfer(nalog, m_preview, current);
        StatusBar1->showMessage(r.message());
    } catch (const ledger::PostingError& e) {
        // After a refusal the preview stays open and the button enabled, so the user can correct
        // the cause and try again. After success both are turned off, which keeps a second click
        // from transferring the same lines.
        ui::dialogs().message(e.text());
        return;
    }
    DBGrid3->hide();
    Button4->setEnabled(false);
}

// ---------------------------------------------------------------- reports

int Tf_blagajna::currentPartner() const
{
    return m_partner;
}

QString Tf_blagajna::periodText() const
{
    // The text is used as typed, so a report's heading repeats the fields even where the query
    // received the parsed dates.
    return ME1->text() + QStringLiteral("  -  ") + ME2->text();
}

void Tf_blagajna::bindPeriod(data::Query& q)
{
    const data::Session s = m_shell.scope();
    // The query is closed first so that opening it runs with the new values. Tenant, client and
    // year are set on each query passed in; currency, period and partner are set where its SQL has
    // the parameter. A query without :dev is thus not narrowed to the session's currency, and one
    // without :d1 ignores the typed period.
    q.close();
    q.setParam(QStringLiteral("knig"), s.knig);
    q.setParam(QStringLiteral("client"), s.client);
    q.setParam(QStringLiteral("godina"), s.godina);
    if (q.findParam(QStringLiteral("dev")))
        q.setParam(QStringLiteral("dev"), m_dm.dev());
    if (q.findParam(QStringLiteral("d1"))) {
        q.setParam(QStringLiteral("d1"), core::parseDate(ME1->text()));
        q.setParam(QStringLiteral("d2"), core::parseDate(ME2->text()));
    }
    if (q.findParam(QStringLiteral("cfirma")))
        q.setParam(QStringLiteral("cfirma"), s.cfirma(currentPartner()));
    q.open();
}

void Tf_blagajna::showReport(report::PreparedReport pages)
{
    shell::openPreview(std::move(pages));
}

void Tf_blagajna::Button2Click()
{
    // Recalculated first so that the journal prints current totals and numbers; a sheet with a
    // voucher number prints as stored.
    Button1Click();
    const data::Session s = m_shell.scope();
    CashReports::Translators translators;
    // Without a main window or its translation, translators stays empty and the report is built
    // without one. The lambda looks the main window up again when a name is translated.
    if (shell::Glaven0 && shell::Glaven0->translation)
        translators = [](const QString& name) { return shell::Glaven0->translation->izberi_jazik3(name); };
    showReport(CashReports(m_dm, s.clientName, s.godina, translators).journal(CheckBox1->isChecked()));
}

void Tf_blagajna::Button8Click()
{
    const Dataset& e = m_dm.Qbl_dnevnik;
    if (!e.isActive() || e.isEmpty())
        return;
    const data::Session s = m_shell.scope();
    report::PreparedReport pages = CashReports(m_dm, s.clientName, s.godina).slip();
    // A slip without pages opens no preview.
    if (!pages.pages.empty())
        showReport(std::move(pages));
}

void Tf_blagajna::Button5Click()
{
    bindPeriod(m_dm.Qbl_police);
    const data::Session s = m_shell.scope();
    showReport(CashReports(m_dm, s.clientName, s.godina).personCard(m_partnerName));
}

void Tf_blagajna::Button6Click()
{
    // A second click closes the small grid; the query runs again each time the grid is opened, so
    // it follows the partner chosen meanwhile.
    if (DBGrid4->isVisible()) {
        DBGrid4->hide();
        return;
    }
    bindPeriod(m_dm.Qbl_kumpolice1);
    DBGrid4->show();
}

void Tf_blagajna::Button7Click()
{
    bindPeriod(m_dm.Qbl_kum2);
    const data::Session s = m_shell.scope();
    showReport(CashReports(m_dm, s.clientName, s.godina).balancesByPerson());
    // The report is shown in either case; the box adds a workbook made from the same open query.
    if (!CheckBox4->isChecked())
        return;
    StatusBar1->showMessage(QStringLiteral("Експорт во ексцел фајл"));
    office::Workbook wb;
    auto& sheet = wb.sheet(1);
    const Dataset& q = m_dm.Qbl_kum2;
    for (int row = 0; row < q.rowCount(); ++row) {
        int col = 1;
        // Data starts at row 3 of the sheet, leaving two rows free above it: the first record goes
        // to row 3, columns 1 to 5. Reading by row index leaves the dataset's current record where
        // it was.
        for (const char* f : {"dev", "firma", "fir_ime", "vid_tros", "saldo"})
            sheet.cell(row + 3, col++) = q.valueAt(row, q.fieldByName(QLatin1String(f))->index());
    }
    m_workbook = wb.saveToTemp(QStringLiteral("Kovra_Blagajna_po_lica.xlsx"), office::Workbook::Open::Yes);
    StatusBar1->showMessage(m_workbook);
}

void Tf_blagajna::Button9Click()
{
    // The query takes real dates from the period fields, while the heading gets their text.
    bindPeriod(m_dm.Qbl_povid);
    const data::Session s = m_shell.scope();
    showReport(CashReports(m_dm, s.clientName, s.godina).kindOverview(periodText()));
}

void Tf_blagajna::Button11Click()
{
    bindPeriod(m_dm.Qbl_vidkum);
    const data::Session s = m_shell.scope();
    showReport(CashReports(m_dm, s.clientName, s.godina).kindTotals(periodText()));
}

void Tf_blagajna::LE1Exit()
{
    const QString text = LE1->text().trimmed();
    // An empty field keeps the partner chosen before. The false marks a search made for the
    // reports, so a hit does not touch the current entry.
    if (!text.isEmpty())
        searchPartner(text, false);
}

} // namespace kovra::money
