/*
 * Runs the voucher entry window: it builds the controls over the datasets of Dm1Journal and
 * handles choosing, storing, locking and searching vouchers. Choosing works through session
 * values, grupa_kn and then podgrupa_kn, which the subgroup and header lists follow, and
 * postavi_vo_nalog is the common way from a search result or history entry to a voucher and line.
 * Edits are posted to the dataset first and sent to the database afterwards. The visited vouchers
 * are kept in Mnalozi, and code that rereads or jumps pauses this history so that its own cursor
 * moves are not recorded.
 */
#include "ledger/window/finansii.h"

#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>


namespace kovra::ledger {

using data::Dataset;
using data::DatasetState;

Tf_finansii* f_finansii = nullptr;

namespace {


using data::F;

// Reads the amount by row number, so painting a list does not have to move the dataset's cursor.
core::Currency rowAmount(const Dataset& ds, int row, const char* name) { return ds.currencyAt(row, F(ds, name)->index()); }

// Less than half a hundredth apart: equal as the two-decimal totals show it.
bool isBalanced(core::Currency difference)
{
    // Raw units are ten-thousandths, so 50 is 0.0050. The bounds are exclusive: 0.0049 counts as
    // balanced, 0.0050 and -0.0050 do not.
    const core::Currency half = core::Currency::fromRaw(50);
    return difference > -half && difference < half;
}

// The two states of the lock column and icon: open and closed padlock.
QIcon lockIcon(bool closed)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = closed ? QColor(200, 40, 40) : QColor(60, 150, 60);
    p.setPen(QPen(QColor(80, 80, 80), 3));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, hence the factor 16. The closed shackle is a
    // half circle over the body, the open one is moved 6 pixels right and covers 150 degrees.
    if (closed)
        p.drawArc(QRect(9, 3, 14, 18), 0, 180 * 16);
    else
        p.drawArc(QRect(15, 1, 14, 18), 30 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRect(6, 13, 20, 16), 3, 3);
    return QIcon(pm);
}

QString likeContains(const QString& text)
{
    QString t = text;
    // The backslash has to be doubled first. Done last, it would also double the backslashes just
    // put before % and _. "50%" gives "%50\%%".
    t.replace(u'\\', QLatin1String("\\\\")).replace(u'%', QLatin1String("\\%")).replace(u'_', QLatin1String("\\_"));
    return u'%' + t + u'%';
}

} // namespace

// The order of the build steps matters: buildLayout places controls that the steps before it
// create. The window registers as the journal's view only after that, so calls from the journal
// find the controls in place.
Tf_finansii::Tf_finansii(Dm1Journal& dm, QWidget* parent) : ui::Form(parent), m_dm(&dm)
{
    Q_ASSERT(m_dm);
    setObjectName(QStringLiteral("f_finansii"));
    setCaption(QStringLiteral("Финансии"));
    // Index 0 is the open and 1 the closed padlock, the same as the values of zk. Made before
    // setUpPopups, which hands the list to DBGrid2.
    m_lockIcons = {lockIcon(false), lockIcon(true)};
    buildControls();
    setUpLinesGrid();
    setUpPopups();
    buildLinkControls();
    buildLayout();
    m_dm->view = this;
    resize(1280, 760);
}

Tf_finansii::~Tf_finansii()
{
    // Another window may have registered as the view since, and its pointer must stay.
    if (m_dm->view == this)
        m_dm->view = nullptr;
}

Lookups Tf_finansii::lookups() const
{
    // Built anew for each call, so a lookup works with the session as it is at that moment.
    return Lookups(m_dm->connection(), m_dm->ledgerSession(), m_dm->ledgerPart());
}

// ------------------------------------------------------------ building

void Tf_finansii::buildControls()
{
    Dm1Journal& d = *m_dm;
    DBCtrlGrid1 = create<ui::DBCtrlGrid>("DBCtrlGrid1");
    DBCtrlGrid1->setDataSource(&d.DMkngr);
    DBCtrlGrid1->setFields({QStringLiteral("grupa")});
    DBCtrlGrid1->setColumnCount(10);
    DBCtrlGrid1->setCellSize(QSize(30, 26));
    DBCtrlGrid1->onClick = [this] { ui::guard([this] { DBCtrlGrid1Click(); }); };

    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("едит"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&d.DQgkniga3);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("podgrupa_kn"), QStringLiteral("Подгр."), 48);
    DBGrid1->addColumn(QStringLiteral("opis_podgr"), QStringLiteral("Опис"), 130);
    DBGrid1->addColumn(QStringLiteral("kolku"), QStringLiteral("Нал."), 40);
    DBGrid1->onCellClick = [this](int) { ui::guard([this] { DBGrid1CellClick(); }); };
    // A second grid over the same subgroups, without the read-only setting. CheckBox1 shows one of
    // the two at a time.
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&d.DQgkniga3);
    DBGrid4->addColumn(QStringLiteral("podgrupa_kn"), QStringLiteral("Подгр."), 48);
    DBGrid4->addColumn(QStringLiteral("opis_podgr"), QStringLiteral("Опис"), 170);
    DBGrid4->onCellClick = [this](int) { ui::guard([this] { DBGrid4CellClick(); }); };
    DBGrid4->hide();
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        DBGrid4->setVisible(on);
        DBGrid1->setVisible(!on);
    });

    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setMaximumWidth(90);
    // Leaving the field and pressing Enter both lead to Edit1Exit, so it has to cope with running
    // twice for the same number.
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { ui::guard([this] { Edit1Exit(); }); });
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setDataSource(&d.DQgkniga2);
    DBEdit1->setDataField(QStringLiteral("data_kn"));
    DBEdit1->setMaximumWidth(110);
    DBEdit1->onExit = [this] { ui::guard([this] { DBEdit1Exit(); }); };
    Button1 = create<QPushButton>("Button1", QStringLiteral("Нов налог"));
    ui::onClick(Button1, [this] { Button1Click(); });
    DBNavigator1 = create<ui::DBNavigator>("DBNavigator1");
    DBNavigator1->setDataSource(&d.DQgkniga2);
    // Only the moves are offered. New vouchers come through Button1Click and deletion through
    // N14Click, which have checks of their own.
    DBNavigator1->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                                     ui::DBNavigator::Last});
    Button9 = create<QPushButton>("Button9", QStringLiteral("Листа налози"));
    ui::onClick(Button9, [this] { Button9Click(); });
    BitBtn1 = create<QToolButton>("BitBtn1");
    BitBtn1->setText(QStringLiteral("⟳"));
    BitBtn1->setToolTip(QStringLiteral("Рефреш"));
    ui::onClick(BitBtn1, [this] { BitBtn1Click(); });

    auto total = [this, &d](const char* name, const char* field, data::DataSource* src) {
        auto* t = create<ui::DBText>(name);
        t->setDataSource(src);
        t->setDataField(QLatin1String(field));
        t->setMinimumWidth(110);
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setFrameShape(QFrame::StyledPanel);
        Q_UNUSED(d);
        return t;
    };
    DBText12 = total("DBText12", "dolguva", &d.DQgkniga2);
    DBText11 = total("DBText11", "pobaruva", &d.DQgkniga2);
    DBText10 = total("DBText10", "sal1", &d.DQgkniga2);
    DBText10->setToolTip(QStringLiteral("Салдо на налогот"));
    DBText17 = total("DBText17", "doleur", &d.DQgkniga2);
    DBText18 = total("DBText18", "pobeur", &d.DQgkniga2);
    DBText19 = total("DBText19", "sal2", &d.DQgkniga2);
    DBCheckBox1 = create<ui::DBCheckBox>("DBCheckBox1", QStringLiteral("Девизен дел"));
    DBCheckBox1->setDataSource(&d.DQgkniga2);
    DBCheckBox1->setDataField(QStringLiteral("f_devizi"));
    DBCheckBox1->setValues(QStringLiteral("1"), QStringLiteral("0"));
    // The flag is posted at once, without waiting for the user to leave the row. In any state but
    // Edit or Insert there is nothing to post.
    DBCheckBox1->onClick = [this] {
        ui::guard([this] {
            Dataset& h = m_dm->Qgkniga2;
            if (h.state() == DatasetState::Edit || h.state() == DatasetState::Insert)
                h.post();
        });
    };
    Image1 = create<QToolButton>("Image1");
    Image1->setAutoRaise(true);
    Image1->setIconSize(QSize(26, 26));
    Image1->setToolTip(QStringLiteral("Заклучи / отклучи налог"));
    ui::onClick(Image1, [this] { Image1Click(); });
    Image3 = create<QToolButton>("Image3");
    Image3->setArrowType(Qt::LeftArrow);
    ui::onClick(Image3, [this] { Image3Click(); });
    Image4 = create<QToolButton>("Image4");
    Image4->setArrowType(Qt::RightArrow);
    ui::onClick(Image4, [this] { Image4Click(); });

    Edit2 = create<QLineEdit>("Edit2");
    Edit2->setPlaceholderText(QStringLiteral("Барај опис"));
    Edit2->setToolTip(QStringLiteral("Бара опис (како што е внесено) по сите описи"));
    Edit2->setMaximumWidth(170);
    Edit3 = create<QLineEdit>("Edit3");
    Edit3->setText(QStringLiteral("0"));
    Edit3->setToolTip(QStringLiteral("Бара износ приближен на бараниот"));
    Edit3->setMaximumWidth(110);
    for (QLineEdit* e : {Edit2, Edit3}) {
        connect(e, &QLineEdit::returnPressed, this, [this, e] {
            ui::guard([this, e] { e == Edit2 ? Edit2Exit() : Edit3Exit(); });
        });
    }
    ui::onExit(Edit2, [this] { Edit2Exit(); });
    ui::onExit(Edit3, [this] { Edit3Exit(); });
    // Entering a search field resets its text and hides the list of the search before.
    ui::onEnter(Edit2, [this] { Edit2Click(); });
    ui::onEnter(Edit3, [this] { Edit3Click(); });
    Button30 = create<QPushButton>("Button30", QStringLiteral("#"));
    Button30->setToolTip(QStringLiteral("Несложени налози"));
    Button30->setMaximumWidth(28);
    ui::onClick(Button30, [this] { Button30Click(); });
    Button37 = create<QPushButton>("Button37", QStringLiteral("#"));
    Button37->setToolTip(QStringLiteral("Несложени налози"));
    Button37->setMaximumWidth(28);
    ui::onClick(Button37, [this] { Button37Click(); });

    CheckBox6 = create<QCheckBox>("CheckBox6", QStringLiteral(" Прикажи меѓузбир"));
    connect(CheckBox6, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ui::guard([this] { vidi_zbir_dotuka(); });
        else
            CheckBox6->setText(QStringLiteral(" Прикажи меѓузбир"));
    });
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Вал/ден"));
    // One grid column serves two fields. It switches between dval and valuta and widens from 36 to
    // 80 for the latter, so ColDval has to match the position of dval in setUpLinesGrid.
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) {
        ui::GridColumn& c = DBGrid3->column(ColDval);
        c.field = on ? QStringLiteral("valuta") : QStringLiteral("dval");
        c.width = on ? 80 : 36;
        DBGrid3->columnsChanged();
    });
    DBText20 = create<QLabel>("DBText20");
    DBText20->setToolTip(QStringLiteral("Состојба на извод"));
    DBText20->setMinimumWidth(110);
    DBText20->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Button35 = create<QPushButton>("Button35", QStringLiteral("00.00"));
    Button35->setMaximumWidth(60);
    ui::onClick(Button35, [this] { Button35Click(); });
    StatusBar1 = create<QStatusBar>("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    Menu_nalog = new QMenu(this);
    Menu_nalog->setObjectName(QStringLiteral("Menu_nalog"));
    N12 = Menu_nalog->addAction(QStringLiteral("Нов налог"));
    N12->setObjectName(QStringLiteral("N12"));
    connect(N12, &QAction::triggered, this, [this] { ui::guard([this] { Button1Click(); }); });
    N14 = Menu_nalog->addAction(QStringLiteral("Бриши налог"));
    N14->setObjectName(QStringLiteral("N14"));
    connect(N14, &QAction::triggered, this, [this] { ui::guard([this] { N14Click(); }); });
    N19 = Menu_nalog->addAction(QStringLiteral("Дозволена манипулација со цел налог"));
    N19->setObjectName(QStringLiteral("N19"));
    N19->setCheckable(true);
    connect(N19, &QAction::triggered, this, [this] { ui::guard([this] { N19Click(); }); });
    CopyExcel1 = Menu_nalog->addAction(QStringLiteral("Copy налог за Excel"));
    CopyExcel1->setObjectName(QStringLiteral("CopyExcel1"));
    connect(CopyExcel1, &QAction::triggered, this, [this] { ui::guard([this] { DBGrid3->copyToClipboard(); }); });
}

void Tf_finansii::setUpLinesGrid()
{
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_dm->DQgkniga);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The order counts: ColKonto and ColDval pick columns by position, so a column inserted before
    // them shifts what they mean.
    DBGrid3->addColumns({
        {"konto", "Конто", 58},          {"konto_ime", "Име на контото", 160, true},
        {"baraj1", "Барај фирма", 64},   {"firma", "Фирма", 50},
        {"fir_ime", "Име на фирма", 150, true}, {"jgr", "Прг.", 32},
        {"jpgr", "ппрг", 32},            {"data", "Дата", 80, false, "dd.MM.yyyy"},
        {"dval", "Вал.", 36},            {"mes", "м.ддв", 36},
        {"opis", "Опис на книжењето", 190}, {"vvrska", "Затворање", 80},
        {"zabeleska", "Забелешка", 110}, {"dolguva", "Долгува", 100, false, "#,##0.00", right},
        {"pobaruva", "Побарува", 100, false, "#,##0.00", right}, {"kurs", "Курс", 60, false, "0.0000", right},
        {"svaluta", "dev", 40},          {"doleur", "Долг. dev", 90, false, "#,##0.00", right},
        {"pobeur", "Побar. dev", 90, false, "#,##0.00", right}, {"cozp", "озп", 48},
        {"edin", "Един.", 48},
    });
    DBGrid3->onColExit = [this] { ui::guard([this] { DBGrid3ColExit(); }); };
    DBGrid3->onCellClick = [this](int) { ui::guard([this] { dbg3cellclick(); }); };
    DBGrid3->onEnter = [this] { ui::guard([this] { DBGrid3Enter(); }); };
    DBGrid3->onExit = [this] { ui::guard([this] { DBGrid3Exit(); }); };
    // The handler's result goes back to the grid, so this one has no guard around it as its
    // neighbours do.
    DBGrid3->onKeyDown = [this](QKeyEvent* e) { return DBGrid3KeyDown(e); };
    // Shift+Tab arrives from Qt as Backtab and is recorded as Tab, so code that reads lastGridKey
    // has one case for both directions.
    DBGrid3->onKeyUp = [this](QKeyEvent* e) { lastGridKey = e->key() == Qt::Key_Backtab ? Qt::Key_Tab : e->key(); };
    DBGrid3->onDrawCell = [this](int row, int col, ui::CellStyle& s) { DBGrid3DrawColumnCell(row, col, s); };
}

void Tf_finansii::setUpPopups()
{
    Dm1Journal& d = *m_dm;
    // Amount columns of the pop-up lists all read the same way.
    auto money = [](ui::DBGrid* g, const char* field, const char* title, int width) {
        g->addColumn(QLatin1String(field), QString::fromUtf8(title), width).setFormat(QStringLiteral("#,##0.00"));
    };
    // The popups start hidden and are left out of the layout. showPopup places them over the
    // window, and a click on a column title closes them.
    auto popup = [this](const char* name, data::DataSource* src) {
        auto* g = create<ui::DBGrid>(name);
        g->setDataSource(src);
        g->setReadOnly(true);
        g->hide();
        g->onTitleClick = [g](int) { g->hide(); };
        return g;
    };
    DBGrid2 = popup("DBGrid2", &d.DQgkniga2);
    DBGrid2->addColumn(QStringLiteral("zk"), QStringLiteral(""), 28);
    DBGrid2->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 80);
    DBGrid2->addColumn(QStringLiteral("data_kn"), QStringLiteral("Дата налог"), 80).setFormat(QStringLiteral("dd/MM/yy"));
    money(DBGrid2, "dolguva", "Долгува", 100);
    money(DBGrid2, "pobaruva", "Побарува", 100);
    money(DBGrid2, "sal1", "Разлика", 90);
    money(DBGrid2, "doleur", "Долгува ЕУР", 90);
    money(DBGrid2, "pobeur", "Побарува ЕУР", 90);
    money(DBGrid2, "sal2", "Разлика ЕУР", 90);
    DBGrid2->setImageList(m_lockIcons);
    // Columns go by the order added above: 0 is the padlock, 5 the difference. The text of column
    // 0 is made transparent so that only the icon shows, and zk is clamped to 0 or 1, the two
    // icons there are.
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == 0) {
            s.image = std::clamp(DBGrid2->valueAt(row, QStringLiteral("zk")).toInt(), 0, 1);
            // The difference is computed from the row's two totals and not read from sal1. It
            // turns red from half a hundredth up, so 0.0049 stays plain.
            s.foreground = Qt::transparent;
        } else if (col == 5 && !isBalanced(rowAmount(m_dm->Qgkniga2, row, "dolguva") - rowAmount(m_dm->Qgkniga2, row, "pobaruva"))) {
            s.background = QColor(Qt::red);
            s.foreground = QColor(Qt::white);
        }
    };
    DBGrid2->onDblClick = [this] { ui::guard([this] { DBGrid2DblClick(); }); };
    // Moving the focus to the lines also takes it from this list, and the exit handler below then
    // rereads line and header.
    DBGrid2->onCellClick = [this](int) { DBGrid3->setFocus(); };
    DBGrid2->onExit = [this] { ui::guard([this] { BitBtn1Click(); }); };

    // The two pick lists take their row on a double click or Enter.
    auto pickList = [this, &popup](const char* name, data::DataSource* src, void (Tf_finansii::*pick)()) {
        auto* g = popup(name, src);
        g->onDblClick = [this, pick] { ui::guard([this, pick] { (this->*pick)(); }); };
        // Returning true tells the grid that Enter was used up. Other keys return false and keep
        // their usual effect.
        g->onKeyDown = [this, pick](QKeyEvent* e) {
            if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
                return false;
            ui::guard([this, pick] { (this->*pick)(); });
            return true;
        };
        return g;
    };
    DBGrid6 = pickList("DBGrid6", &d.ledgerPart().DQnajkon, &Tf_finansii::DBGrid6Pick);
    DBGrid6->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 70);
    DBGrid6->addColumn(QStringLiteral("konto_ime"), QStringLiteral("Име на контото"), 300);
    DBGrid7 = pickList("DBGrid7", &d.ledgerPart().DQnajfir, &Tf_finansii::DBGrid7Pick);
    DBGrid7->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 60);
    DBGrid7->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирма"), 260);
    DBGrid7->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 120);

    // The three result lists share these columns. ruleA also reads podgrupa_kn and idgkniga from
    // their datasets, which are not shown but must be in the queries.
    auto found = [&](const char* name, data::DataSource* src) {
        auto* g = popup(name, src);
        g->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 80);
        g->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80).setFormat(QStringLiteral("dd.MM.yyyy"));
        g->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 60);
        g->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
        g->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 220);
        money(g, "dolguva", "Долгува", 100);
        money(g, "pobaruva", "Побарува", 100);
        return g;
    };
    DBGrid8 = found("DBGrid8", &d.DQnajopis);
    DBGrid8->onCellClick = [this](int) { ui::guard([this] { ruleA(DBGrid8); }); };
    DBGrid9 = found("DBGrid9", &d.DQnajiznos);
    DBGrid9->onCellClick = [this](int) { ui::guard([this] { ruleA(DBGrid9); }); };
    DBGrid27 = found("DBGrid27", &d.DQotv2);
    DBGrid27->onDblClick = [this] {
        ui::guard([this] {
            // Hidden before the jump, which ends by giving the focus to DBGrid3.
            DBGrid27->hide();
            const Dataset& q = m_dm->Qotv2;
            if (!q.isEmpty())
                postavi_vo_nalog(F(q, "nalog")->asString(), F(q, "podgrupa_kn")->asString(),
                                 F(q, "idgkniga")->asInteger());
        });
    };
    DBGrid27->onTitleClick = [this](int) {
        DBGrid27->hide();
        DBGrid3->setFocus();
    };

    // The two check lists name vouchers and no lines, so their clicks go to ruleB and not ruleA.
    DBGrid13 = popup("DBGrid13", &d.DQgktest);
    DBGrid13->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 80);
    money(DBGrid13, "dolguva", "Долгува", 100);
    money(DBGrid13, "pobaruva", "Побарува", 100);
    money(DBGrid13, "saldo", "Салдо", 100);
    DBGrid13->onCellClick = [this](int) { ui::guard([this] { ruleB(DBGrid13); }); };
    DBGrid16 = popup("DBGrid16", &d.DQgktest2);
    DBGrid16->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 80);
    money(DBGrid16, "ndolguva", "Глава долг.", 100);
    money(DBGrid16, "dolguva", "Ставки долг.", 100);
    money(DBGrid16, "drazlika", "Разлика", 90);
    money(DBGrid16, "npobaruva", "Глава поб.", 100);
    money(DBGrid16, "pobaruva", "Ставки поб.", 100);
    money(DBGrid16, "prazlika", "Разлика", 90);
    DBGrid16->onCellClick = [this](int) { ui::guard([this] { ruleB(DBGrid16); }); };
}

void Tf_finansii::buildLayout()
{
    ui::Box form = ui::Box::vertical(this);
    form.layout()->setContentsMargins(6, 6, 6, 0);
    ui::Flow top = form.flow();
    top.add(DBCtrlGrid1).spacing(8).add(Image3).add(Image4).spacing(12);
    top.add(Edit2).add(Edit3).add(Button30).add(Button37);

    ui::Box body = form.row(1);
    ui::Box left = body.column();
    left.add(CheckBox1).add(DBGrid1, 1).add(DBGrid4, 1);
    // Both subgroup grids get the same fixed width, so switching with CheckBox1 does not shift the
    // lines grid.
    DBGrid1->setFixedWidth(236);
    DBGrid4->setFixedWidth(236);
    ui::Box right = body.column(1);
    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        return l;
    };
    ui::fitText(DBEdit1, QStringLiteral("31.12.2026"));
    ui::Flow head = right.flow();
    head.labelled(QStringLiteral("Налог"), Edit1).labelled(QStringLiteral("Дата"), DBEdit1);
    head.add(Button1).add(DBNavigator1).add(Button9).add(BitBtn1).add(Image1).add(DBCheckBox1);
    ui::Flow totals = right.flow();
    totals.labelled(label(QStringLiteral("Долгува")), DBText12).spacing(8).labelled(label(QStringLiteral("Побарува")), DBText11)
        .spacing(8).labelled(label(QStringLiteral("Салдо на налогот")), DBText10).spacing(16);
    totals.add(DBText17).add(DBText18).add(DBText19);
    ui::Box lines = right.row(1);
    lines.add(DBGrid3, 1).add(linkPanel());
    ui::Flow bottom = right.flow();
    bottom.add(lineButtons()).spacing(12).add(CheckBox6).add(CheckBox3).spacing(12)
        .labelled(label(QStringLiteral("Извод")), DBText20).spacing(12).labelled(label(QStringLiteral("озп")), Button35);
    bottom.spacing(12).add(extraControls());
    form.add(buildReportStrip());
    form.add(StatusBar1);
}

// ------------------------------------------------------------ view

void Tf_finansii::statusText(const QString& text) { StatusBar1->showMessage(ui::Dialogs::tr(text)); }

// Puts the number of the current header in Edit1, or clears it when there is none, then lets
// devizi_vidlivost follow the voucher.
void Tf_finansii::headerShown()
{
    const Dataset& h = m_dm->Qgkniga2;
    Edit1->setText(h.isActive() && !h.isEmpty() ? F(h, "nnalog")->asString() : QString());
    devizi_vidlivost();
}

void Tf_finansii::showPopup(ui::DBGrid* grid, const QRect& geometry, bool focus)
{
    // The geometry is in window coordinates, as no layout manages the popups. raise() is needed
    // because they lie over sibling widgets that would otherwise cover them.
    grid->setGeometry(geometry);
    grid->show();
    grid->raise();
    if (focus)
        grid->setFocus();
}

void Tf_finansii::showEarlierInvoice() { showPopup(DBGrid27, QRect(648, 177, 469, 98), false); }

// Brings what depends on the current line up to date. Image6 shows only on a line with a source
// document number in dokbroj1.
void Tf_finansii::lineScrolled()
{
    if (CheckBox6->isChecked())
        vidi_zbir_dotuka();
    postavi_vvrska();
    dalipozajmica();
    const data::Query& q = m_dm->Qgkniga;
    Image6->setVisible(data::hasRows(q) && !F(q, "dokbroj1")->asString().isEmpty());
}

void Tf_finansii::cozpChanged(const QString& code)
{
    if (Button35->text() != code)
        Button35->setText(code);
}

void Tf_finansii::postavi_zakluceno()
{
    // Without a voucher zk counts as 0 and the open padlock is shown.
    const Dataset& h = m_dm->Qgkniga2;
    const int zk = h.isActive() && !h.isEmpty() ? F(h, "zk")->asInteger() : 0;
    Image1->setIcon(m_lockIcons.value(std::clamp(zk, 0, 1)));
}

// Shows the place in the history and the arrows that lead somewhere. With three entries, "1/3" has
// only the right arrow, "2/3" both and "3/3" only the left one. An empty history hides both and
// leaves the status text alone.
void Tf_finansii::postavi_bckfor()
{
    const Dataset& m = m_dm->Mnalozi;
    const int n = m.recordCount();
    const int pos = m.recNo();
    if (n == 0) {
        Image3->hide();
        Image4->hide();
        return;
    }
    StatusBar1->showMessage(QString::number(pos) + u'/' + QString::number(n));
    Image3->setVisible(n >= 2 && pos > 1);
    Image4->setVisible(pos < n);
}

void Tf_finansii::FormShow()
{
    headerShown();
    postavi_bckfor();
}

void Tf_finansii::FormActivate()
{
    // Working state left from before is reset on each activation, including the copied line and
    // the mark that the pairs were read.
    m_dm->flagkontiraj = false;
    povikuva = 0;
    m_dm->prenopis.clear();
    postavi_bckfor();
    postavi_zakluceno();
    copy_red.clear();
    m_pairsRead = false;
    translate();
}

void Tf_finansii::FormClose()
{
    // Without a live server neither step is tried, so closing does not depend on the connection.
    if (m_dm->liveServer()) {
        Sredi_kumulativi();
        BitBtn1Click();
    }
}

void Tf_finansii::contextMenuEvent(QContextMenuEvent* e)
{
    if (!DBGrid3->isVisible())
        return;
    // The menu's state is taken from the journal each time it opens, so a change of the
    // whole-document mode made elsewhere is reflected.
    N14->setEnabled(m_dm->wholeDocument());
    N19->setChecked(m_dm->wholeDocument());
    Menu_nalog->popup(e->globalPos());
}

void Tf_finansii::showFromMainWindow()
{
    const Dataset& q = m_dm->Qgkniga;
    if (q.isActive() && !q.isEmpty()) {
        postavi_konto(F(q, "konto")->asString());
        postavi_firma(F(q, "firma")->asInteger());
    }
    // The history starts over each time the window is opened this way, and the current voucher is
    // then recorded in the emptied table.
    m_dm->Mnalozi.emptyTable();
    m_dm->postavi_fin_levodesno();
    show();
    raise();
    activateWindow();
}

// ------------------------------------------------------------ choosing

void Tf_finansii::DBCtrlGrid1Click()
{
    // The group is set before the subgroup is read, because Qgkniga3 follows grupa_kn. The window
    // then goes to the last voucher of the subgroup.
    m_dm->shellPart().setSessionValue("grupa_kn", F(m_dm->Mkngr, "grupa")->asInteger());
    const Dataset& sub = m_dm->Qgkniga3;
    m_dm->shellPart().setSessionValue("podgrupa_kn", sub.isEmpty() ? QString() : F(sub, "podgrupa_kn")->asString());
    m_dm->Qgkniga2.last();
}

void Tf_finansii::DBGrid1CellClick()
{
    const Dataset& sub = m_dm->Qgkniga3;
    if (sub.isEmpty())
        return;
    m_dm->shellPart().setSessionValue("podgrupa_kn", F(sub, "podgrupa_kn")->asString());
    m_dm->Qgkniga2.last();
}

void Tf_finansii::DBGrid4CellClick()
{
    // Unlike DBGrid1CellClick, this one does not move to the last voucher. It only makes the
    // session follow the clicked subgroup.
    const Dataset& sub = m_dm->Qgkniga3;
    if (!sub.isEmpty())
        m_dm->shellPart().setSessionValue("podgrupa_kn", F(sub, "podgrupa_kn")->asString());
}

// Goes from the outside in: group, subgroup, header, line. Each list depends on the step before
// it, so the order cannot change. The results of the last two searches are not tested, and the
// focus goes to the lines in either case.
void Tf_finansii::postavi_vo_nalog(const QString& nalog, const QString& podgrupa_kn, int idgkniga)
{
    bool isDigit = false;
    // The first character of the subgroup names the group: "10" gives 1. A letter, as in "A1", or
    // an empty text gives group 0.
    const int grupa = podgrupa_kn.left(1).toInt(&isDigit);
    if (m_dm->Mkngr.locate(QStringLiteral("grupa"), isDigit ? grupa : 0))
        m_dm->shellPart().setSessionValue("grupa_kn", F(m_dm->Mkngr, "grupa")->asInteger());
    if (m_dm->Qgkniga3.locate(QStringLiteral("podgrupa_kn"), podgrupa_kn))
        m_dm->shellPart().setSessionValue("podgrupa_kn", F(m_dm->Qgkniga3, "podgrupa_kn")->asString());
    m_dm->Qgkniga2.locate(QStringLiteral("nalog"), nalog);
    m_dm->Qgkniga.locate(QStringLiteral("idgkniga"), idgkniga);
    dbg3cellclick();
    DBGrid3->setFocus();
}

void Tf_finansii::ruleA(ui::DBGrid* grid)
{
    // A grid may have no dataset, and an empty one has no row to read the target from.
    const Dataset* q = grid->dataset();
    if (!q || q->isEmpty())
        return;
    postavi_vo_nalog(F(*q, "nalog")->asString(), F(*q, "podgrupa_kn")->asString(), F(*q, "idgkniga")->asInteger());
}

void Tf_finansii::ruleB(ui::DBGrid* grid)
{
    const Dataset* q = grid->dataset();
    if (!q || q->isEmpty())
        return;
    const QString nalog = F(*q, "nalog")->asString();
    // The subgroup is the part before the dash, "10" for "10-0001". These lists hold no line id,
    // so 0 is passed in its place.
    postavi_vo_nalog(nalog, nalog.section(u'-', 0, 0), 0);
    // The list was read from the server: the header is read again too.
    m_dm->locateVoucher(nalog);
    Dataset& h = m_dm->Qgkniga2;
    // Goes on only when the reread header really is this voucher and it is not locked, since the
    // post below would otherwise change a different or closed one.
    if (h.isEmpty() || F(h, "nalog")->asString() != nalog || F(h, "zk")->asInteger() == 1)
        return;
    data::Query& lines = m_dm->Qgkniga;
    if (lines.isEmpty())
        return;
    // Storing a line recomputes the header totals from the lines.
    if (data::startEdit(lines))
        lines.post();
}

// ------------------------------------------------------------ header row

void Tf_finansii::BitBtn1Click()
{
    // Nothing is reread while DaliGkniga() is true. Callers such as Button1Click go on all the
    // same.
    if (m_dm->DaliGkniga())
        return;
    Dm1Journal& d = *m_dm;
    // Rereading moves the cursors, which would otherwise count as visits. The catch block resumes
    // the history and throws on, so an error does not leave it paused.
    d.pauseHistory();
    try {
        if (!d.Qgkniga.isEmpty()) {
            // An open edit is posted before the lines are reread. The header comes second, because
            // a posted line changes its totals.
            if (d.Qgkniga.state() != DatasetState::Browse)
                d.Qgkniga.post();
            d.Qgkniga.refresh();
        }
        if (!d.Qgkniga2.isEmpty())
            d.Qgkniga2.refresh();
    } catch (...) {
        d.resumeHistory();
        throw;
    }
    d.resumeHistory();
}

void Tf_finansii::Button1Click()
{
    BitBtn1Click();
    bool lastEmpty = false;
    const int n = m_dm->nextVoucherNumber(&lastEmpty);
    if (lastEmpty)
        ui::dialogs().message(QStringLiteral("Внимавајте, последниот налог е празен и не се зафаќа нов !"));
    const QString text = QString::number(n);
    Edit1->setText(text);
    // Remembers a number that the program suggested, in the form Edit1Exit will build from the
    // text, so the two compare equal. When the last voucher is empty its number is used again, and
    // that is not marked as a suggestion.
    m_proposed = lastEmpty ? QString() : vodeckinuli(text);
    Edit1Exit();
    DBEdit1->setFocus();
    DBGrid3->setSelectedColumn(ColKonto);
}

// Opens or creates the voucher whose number stands in Edit1. Afterwards the field shows the number
// of the voucher that is really current, so an empty entry brings the old number back.
void Tf_finansii::Edit1Exit()
{
    const QString typed = Edit1->text().trimmed();
    const Dataset& h = m_dm->Qgkniga2;
    if (!typed.isEmpty()) {
        const QString nnalog = core::mb_en2(vodeckinuli(typed));
        Edit1->setText(nnalog);
        const Dataset& sub = m_dm->Qgkniga3;
        const QString listed = sub.isActive() && !sub.isEmpty() ? F(sub, "podgrupa_kn")->asString() : QString();
        // The cursor of the subgroup grid can move without a click, and the session then still
        // names the old subgroup. The voucher would land in a subgroup other than the one marked,
        // so nothing is opened.
        if (m_dm->comp("podgrupa_kn") != listed) {
            ui::dialogs().message(QStringLiteral(
                "Неусогласеност на изборот на подгрупата, Кликнете на Подгрупа и обидете се уште еднаш!"));
            m_proposed.clear();
            return;
        }
        // A suggestion counts once and only if the user left it unchanged. It is cleared before
        // the call, so a later exit with the same number is treated as typed.
        const bool proposed = !m_proposed.isEmpty() && nnalog == m_proposed;
        m_proposed.clear();
        m_dm->openOrCreateVoucher(nnalog, proposed);
    }
    Edit1->setText(h.isActive() && !h.isEmpty() ? F(h, "nnalog")->asString() : QString());
}

void Tf_finansii::DBEdit1Exit()
{
    // The header is posted and sent to the database before it is reread, so the refresh brings
    // back the stored row and not the old one.
    data::Query& h = m_dm->Qgkniga2;
    if (h.isEmpty() || !data::startEdit(h))
        return;
    h.post();
    Dm1Journal::applyCommit(h);
    m_dm->pauseHistory();
    h.refresh();
    m_dm->resumeHistory();
}

void Tf_finansii::Button9Click()
{
    // The list is reread on both clicks, the one that opens it and the one that closes it.
    if (m_dm->Qgkniga2.isActive()) {
        m_dm->pauseHistory();
        m_dm->Qgkniga2.refresh();
        m_dm->resumeHistory();
    }
    if (!DBGrid2->isHidden()) {
        DBGrid2->hide();
        return;
    }
    // DBGrid3 sits inside nested layouts, so its corner is translated to window coordinates. The
    // list covers the lines grid from there, at most 800 wide.
    const QPoint at = DBGrid3->mapTo(this, QPoint(0, 0));
    showPopup(DBGrid2, QRect(at.x(), at.y(), std::min(DBGrid3->width(), 800), 262), false);
}

// Posts the line even if nothing in it changed, because the post is what recomputes the header
// totals. A locked year, an empty voucher or DaliGkniga() being true leaves things as they are.
void Tf_finansii::saveCurrentLine()
{
    data::Query& lines = m_dm->Qgkniga;
    if (m_dm->yearLocked() || m_dm->DaliGkniga() || lines.isEmpty())
        return;
    if (!data::startEdit(lines))
        return;
    lines.post();
    m_dm->applyLines();
}

void Tf_finansii::Image1Click()
{
    // The line is stored first, so that sal1 below already includes it.
    saveCurrentLine();
    data::Query& h = m_dm->Qgkniga2;
    if (h.isEmpty() || !data::startEdit(h))
        return;
    // A locked voucher is opened without conditions. An open one is locked only when balanced:
    // 0.0049 passes, 0.01 does not, and zk then stays as it was.
    if (F(h, "zk")->asInteger() == 1)
        F(h, "zk")->setAsInteger(0);
    else if (isBalanced(F(h, "sal1")->asCurrency()))
        F(h, "zk")->setAsInteger(1);
    h.post();
    Dm1Journal::applyCommit(h);
    postavi_zakluceno();
    // The padlocks in this list are drawn by its own handler, so it is asked to repaint.
    DBGrid2->viewport()->update();
}

void Tf_finansii::DBGrid2DblClick()
{
    Image1Click();
    BitBtn1Click();
}

void Tf_finansii::N14Click()
{
    // Tested here as well as in the menu, because the action can only be trusted to be disabled
    // after contextMenuEvent has run.
    if (!m_dm->wholeDocument())
        return;
    m_dm->deleteVoucher();
    headerShown();
    postavi_zakluceno();
}

void Tf_finansii::N19Click()
{
    // The mode is kept by the shell. It is read back after the change, so the window follows what
    // was actually set.
    m_dm->shellPart().setWholeDocument(!m_dm->wholeDocument());
    wholeDocumentChanged(m_dm->wholeDocument());
}

// ------------------------------------------------------------ history

void Tf_finansii::Image3Click() { goThroughHistory(-1); }

void Tf_finansii::Image4Click() { goThroughHistory(+1); }

void Tf_finansii::goThroughHistory(int step)
{
    Dataset& m = m_dm->Mnalozi;
    if (m.isEmpty())
        return;
    // At either end the cursor stays where it is, and the entry it stands on is opened again.
    if (step < 0 && m.recNo() > 1)
        m.prior();
    else if (step > 0 && m.recNo() < m.recordCount())
        m.next();
    // The jump passes through other vouchers on its way. With the history paused these are not
    // recorded, and an error resumes it before going on.
    m_dm->pauseHistory();
    try {
        postavi_vo_nalog(F(m, "nalog")->asString(), F(m, "podgrupa_kn")->asString(), F(m, "idgkniga")->asInteger());
    } catch (...) {
        m_dm->resumeHistory();
        throw;
    }
    m_dm->resumeHistory();
    // The voucher reached is the entry under the cursor: recorded in place.
    m_dm->postavi_fin_levodesno();
}

// ------------------------------------------------------------ searches

void Tf_finansii::Edit2Click()
{
    Edit2->clear();
    DBGrid8->hide();
}

void Tf_finansii::Edit2Exit()
{
    const QString text = Edit2->text();
    if (text.isEmpty())
        return;
    // Closed before the parameters change. openYearList adds the client-year and opens the query.
    data::Query& q = m_dm->Qnajopis;
    q.close();
    q.setParam(QStringLiteral("sto"), likeContains(text));
    if (openYearList(q, QStringLiteral("Нема избор!")))
        showPopup(DBGrid8, QRect(240, 0, 760, 262), false);
}

void Tf_finansii::Edit3Click()
{
    Edit3->setText(QStringLiteral("0"));
    DBGrid9->hide();
}

void Tf_finansii::Edit3Exit()
{
    const QString text = Edit3->text();
    // This compares text, not numbers. An empty field, the preset "0" and anything with a leading
    // minus do not sort above "0", so no search starts, while "0.5" does.
    if (!(text > QLatin1String("0")))
        return;
    bool ok = false;
    const core::Currency a = core::Currency::fromString(text, &ok);
    if (!ok) {
        ui::dialogs().error(u'\'' + text + QStringLiteral("' is not a valid floating point value"));
        return;
    }
    data::Query& q = m_dm->Qnajiznos;
    q.close();
    // The search takes amounts near the one typed: 1000 gives the bounds 995 and 1005.
    q.setParam(QStringLiteral("od"), QVariant::fromValue(a - core::Currency::fromUnits(5)));
    q.setParam(QStringLiteral("do"), QVariant::fromValue(a + core::Currency::fromUnits(5)));
    if (openYearList(q, QStringLiteral("Нема избор!")))
        showPopup(DBGrid9, QRect(240, 0, 760, 262), false);
}

void Tf_finansii::Button30Click() { toggleCheckList(DBGrid13, m_dm->Qgktest, QRect(width() - 420, 40, 410, 118)); }

// Placed from the right edge: 680 less the width of 670 leaves a margin of 10, as with the other
// check list.
void Tf_finansii::Button37Click() { toggleCheckList(DBGrid16, m_dm->Qgktest2, QRect(width() - 680, 40, 670, 118)); }

// Expects a closed query whose own parameters are set. False means that it found nothing and the
// user has been told, so the caller shows no list.
bool Tf_finansii::openYearList(data::Query& q, const QString& whenEmpty)
{
    q.setParam(QStringLiteral("kcg"), m_dm->comp("kcg"));
    q.open();
    if (!q.isEmpty())
        return true;
    ui::dialogs().message(whenEmpty);
    return false;
}

void Tf_finansii::toggleCheckList(ui::DBGrid* grid, data::Query& q, const QRect& geometry)
{
    // The second click only hides the list and runs no query. For these checks an empty result is
    // the good case, so the message says that the vouchers are in order.
    if (!grid->isHidden()) {
        grid->hide();
        return;
    }
    q.close();
    if (openYearList(q, QStringLiteral("Сите налози се во ред !")))
        showPopup(grid, geometry, false);
}

// ------------------------------------------------------------ lookups

SearchOutcome Tf_finansii::barajFirma(const QString& text, int activ) { return lookups().barajFirma(text, activ); }
SearchOutcome Tf_finansii::barajkonto(const QString& text) { return lookups().barajkonto(text); }
QString Tf_finansii::postavi_firma(int firma) { return lookups().postavi_firma(firma); }
QString Tf_finansii::postavi_konto(const QString& konto) { return lookups().postavi_konto(konto); }

} // namespace kovra::ledger
