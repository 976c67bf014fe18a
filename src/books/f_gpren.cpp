#include "books/f_gpren.h"

#include "books/dm1_books.h"
#include "books/yeartransfer.h"
#include "core/formats.h"
#include "goods/dm1_goods.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/window/finansii.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dbcontrols.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>

namespace kovra::books {

using data::FieldType;

Tf_gpren* f_gpren = nullptr;

namespace {

// The bulk-posting flag for the length of a run, lowered however it ends.
class BulkPosting {
public:
    explicit BulkPosting(ledger::Dm1Journal& j) : m_j(j) { m_j.flagprengg = true; }
    ~BulkPosting() { m_j.flagprengg = false; }
    BulkPosting(const BulkPosting&) = delete;
    BulkPosting& operator=(const BulkPosting&) = delete;

private:
    ledger::Dm1Journal& m_j;
};

// A button that disables itself however its handler ends.
class DisableOnExit {
public:
    explicit DisableOnExit(QPushButton* b) : m_b(b) {}
    ~DisableOnExit() { m_b->setEnabled(false); }
    DisableOnExit(const DisableOnExit&) = delete;
    DisableOnExit& operator=(const DisableOnExit&) = delete;

private:
    QPushButton* m_b;
};

const QString kNeedApproval = QStringLiteral("Треба да се одобрат промени");

} // namespace

Tf_gpren::Tf_gpren(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Journal& journal,
                   goods::Dm1Goods& goods, Dm1Books& books, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_clients(clients), m_journal(journal), m_goods(goods), m_books(books)
{
    setObjectName(QStringLiteral("f_gpren"));
    setCaption(QStringLiteral("Годишен пренос"));

    Label1 = create<QLabel>("Label1",
                            QStringLiteral("Годишен пренос на финансиски и материјални состојби од претходна година"));
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    Label1->setFont(big);
    Label2 = create<QLabel>("Label2");
    Label2->setFont(big);
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може промени"));
    CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("Дозволи пренос за МИНАТА година (Opasno !!!)"));
    CheckBox5->setToolTip(QStringLiteral("Овозможува годишен пренос за минати години, потенцијално опасно"));
    PageControl1 = create<QTabWidget>("PageControl1");
    TabSheet1 = create<QWidget>("TabSheet1");
    TabSheet2 = create<QWidget>("TabSheet2");
    TabSheet3 = create<QWidget>("TabSheet3");
    TabSheet4 = create<QWidget>("TabSheet4");
    TabSheet5 = create<QWidget>("TabSheet5");

    BitBtn3 = create<QPushButton>("BitBtn3", QStringLiteral("Тест"));
    BitBtn2 = create<QPushButton>("BitBtn2", QStringLiteral("Изврши го преносот"));
    BitBtn1 = create<QPushButton>("BitBtn1", QStringLiteral("Избриши го првиот налог"));
    Button1 = create<QPushButton>("Button1", QStringLiteral("Отклучи го налогот"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Отвори финансии"));
    BitBtn2->setEnabled(false);
    BitBtn1->setEnabled(false);
    Button1->setEnabled(false);
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Само салда, без отворени ставки"));
    CheckBox6 = create<QCheckBox>("CheckBox6", QStringLiteral("Дополни го незавршениот пренос"));
    CheckBox7 = create<QCheckBox>("CheckBox7", QStringLiteral("Без 4 и 7"));
    CheckBox7->setChecked(true);
    CheckBox8 = create<QCheckBox>("CheckBox8", QStringLiteral("По деловни единици"));
    Label3 = create<QLabel>("Label3", QStringLiteral("Начин на затворање на 120-220"));
    DBCheckBox5 = create<ui::DBCheckBox>("DBCheckBox5", QStringLiteral("Хронолошки"));
    DBCheckBox1 = create<ui::DBCheckBox>("DBCheckBox1", QStringLiteral("Распредели Преплата (-)"));
    for (ui::DBCheckBox* b : {DBCheckBox5, DBCheckBox1}) {
        b->setDataSource(&clients.DQclients);
        b->onClick = [this] {
            if (m_clients.Qclients.state() != data::DatasetState::Browse)
                m_clients.Qclients.post();
        };
    }
    DBCheckBox5->setDataField(QStringLiteral("hrono"));
    DBCheckBox1->setDataField(QStringLiteral("fl19"));
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setReadOnly(true);
    StatusBar1 = create<QLabel>("StatusBar1");
    ME1 = create<QLineEdit>("ME1");
    ME1->setInputMask(QStringLiteral("99-99-9999"));

    Mmag.setObjectName(QStringLiteral("Mmag"));
    Mmag.addFieldDef(QStringLiteral("mag"), FieldType::String, 8);
    Mmag.addFieldDef(QStringLiteral("mag_opis"), FieldType::String, 30);
    Mmag.addFieldDef(QStringLiteral("dali"), FieldType::Integer);
    Mmag.createTable();

    connect(BitBtn3, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn3Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn2Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn1Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guard([this] { Button2Click(); }); });

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(Label2);
    form.row().add(CheckBox1).spacing(24).add(CheckBox5).stretch();
    form.add(PageControl1, 1);
    form.add(StatusBar1);

    ui::Box fin = ui::Box::page(PageControl1, TabSheet1, QStringLiteral("Финансии"), Qt::Horizontal);
    ui::Box left = fin.column();
    left.add(BitBtn3).add(BitBtn2).add(BitBtn1).add(Button1).spacing(12).add(Button2).spacing(12);
    left.add(CheckBox2).add(CheckBox6).add(CheckBox7).add(CheckBox8).spacing(12);
    left.add(Label3).add(DBCheckBox5).add(DBCheckBox1).stretch();
    fin.add(Memo1, 1);
    ui::Box::page(PageControl1, TabSheet2, QStringLiteral("Материјално"));
    ui::Box::page(PageControl1, TabSheet3, QStringLiteral("Останати финансии"));
    ui::Box::page(PageControl1, TabSheet4, QStringLiteral("Благајна"));
    ui::Box::page(PageControl1, TabSheet5, QStringLiteral("Стечаен пренос")).add(ME1, 0, Qt::AlignLeft).stretch();
    resize(820, 520);
}

Tf_gpren::~Tf_gpren() = default;

YearTransfer Tf_gpren::transfer() const
{
    YearTransfer t(m_books, m_shell.session());
    t.status = [this](const QString& text) {
        StatusBar1->setText(text);
        QCoreApplication::processEvents();
    };
    return t;
}

void Tf_gpren::add(const QString& line) { Memo1->appendPlainText(line); }

void Tf_gpren::prepare()
{
    const data::Session s = m_shell.session();
    Label2->setText(s.clientName + QStringLiteral("   ") + QString::number(s.godina));
    PageControl1->setTabVisible(0, s.rights.has(QStringLiteral("f01")));
    Memo1->clear();
    Mmag.emptyTable();
    data::Query& mag = m_goods.Qmag;
    if (mag.isActive()) {
        for (mag.first(); !mag.eof(); mag.next()) {
            const QString code = mag.fieldByName(QStringLiteral("mag"))->asString();
            if (mag.fieldByName(QStringLiteral("activ"))->asInteger() != 1 || code.startsWith(u'U'))
                continue;
            Mmag.append();
            Mmag.fieldByName(QStringLiteral("mag"))->setAsString(code);
            Mmag.fieldByName(QStringLiteral("mag_opis"))->setAsString(mag.fieldByName(QStringLiteral("mag_opis"))->asString());
            Mmag.fieldByName(QStringLiteral("dali"))->setAsInteger(0);
            Mmag.post();
        }
    }
    ME1->setText(core::dateText(m_shell.clock().date()));
}

void Tf_gpren::selectOpeningSubgroup()
{
    if (m_journal.Mkngr.locate(QStringLiteral("grupa"), 0))
        m_shell.setSessionValue("grupa_kn", 0);
    if (m_journal.Qgkniga3.isActive() && m_journal.Qgkniga3.locate(QStringLiteral("podgrupa_kn"), YearTransfer::Subgroup))
        m_shell.setSessionValue("podgrupa_kn", YearTransfer::Subgroup);
}

void Tf_gpren::BitBtn3Click()
{
    const int year = m_shell.session().godina;
    if (year != m_shell.clock().date().year() && !CheckBox5->isChecked()) {
        ui::dialogs().message(QStringLiteral("Се обидувате да пренесете податоци во Мината година без одобрување !!!"));
        return;
    }
    if (!CheckBox1->isChecked())
        return;
    Memo1->clear();
    selectOpeningSubgroup();
    const TestResult t = transfer().test(CheckBox6->isChecked());
    if (t.openingExists) {
        add(QStringLiteral("Постои налог 00-0001, потребно е да се избрише "));
        BitBtn1->setEnabled(true);
        return;
    }
    add(QStringLiteral("Финансиската разлика од претходната година е ") + QString::number(t.difference));
    if (t.class4)
        add(QStringLiteral("Постојат отворени конта на 4 класа"));
    if (t.class7)
        add(QStringLiteral("Постојат отворени конта на 7 класа"));
    BitBtn2->setEnabled(true);
}

void Tf_gpren::BitBtn2Click()
{
    if (ledger::f_finansii)
        ledger::f_finansii->Edit1->setText(YearTransfer::Opening);
    // However the run ends, a new one needs a new test.
    const DisableOnExit disable(BitBtn2);
    if (!CheckBox1->isChecked()) {
        add(kNeedApproval);
        return;
    }
    Memo1->clear();
    selectOpeningSubgroup();
    TransferOptions o;
    o.onlyBalances = CheckBox2->isChecked();
    o.complete = CheckBox6->isChecked();
    o.without4and7 = CheckBox7->isChecked();
    o.byUnits = CheckBox8->isChecked();
    TransferResult r;
    {
        const BulkPosting bulk(m_journal);
        try {
            r = transfer().transfer(o);
        } catch (const TransferError& e) {
            add(e.text());
            StatusBar1->clear();
            return;
        } catch (const core::KovraError& e) {
            add(e.text());
            StatusBar1->clear();
            throw;
        }
    }
    StatusBar1->clear();
    if (r.created)
        add(QStringLiteral("Првиот налог е формиран"));
    m_journal.locateVoucher(YearTransfer::Opening);
    if (r.difference != 0)
        add(QStringLiteral("Финансиската разлика на пренесена состојба ") + QString::number(r.difference));
    if (r.class4)
        add(QStringLiteral("Постојат отворени конта на 4 класа"));
    if (r.class7)
        add(QStringLiteral("Постојат отворени конта на 7 класа"));
    add(QStringLiteral("Преносот е успешен !!!"));
}

void Tf_gpren::BitBtn1Click()
{
    if (!CheckBox1->isChecked()) {
        add(kNeedApproval);
        return;
    }
    Memo1->clear();
    selectOpeningSubgroup();
    DeleteOutcome outcome;
    try {
        outcome = transfer().removeOpening(m_shell.wholeDocument());
    } catch (const TransferError& e) {
        add(e.text());
        BitBtn1->setEnabled(false);
        return;
    }
    if (outcome != DeleteOutcome::Missing)
        add(QStringLiteral("Постои налог 00-0001"));
    if (outcome == DeleteOutcome::Locked) {
        add(QStringLiteral("Налогот е заклучен !?"));
        Button1->setEnabled(true);
        return;
    }
    if (outcome == DeleteOutcome::Deleted) {
        add(QStringLiteral("Налогот е Избришан"));
        m_journal.locateVoucher(YearTransfer::Opening);
    }
    BitBtn1->setEnabled(false);
}

void Tf_gpren::Button1Click()
{
    const DisableOnExit disable(Button1);
    if (!CheckBox1->isChecked())
        return;
    if (transfer().unlock()) {
        add(QStringLiteral("Налогот е Отклучен"));
        m_journal.locateVoucher(YearTransfer::Opening);
    }
}

void Tf_gpren::Button2Click()
{
    if (ledger::f_finansii)
        ledger::f_finansii->showFromMainWindow();
}

} // namespace kovra::books
