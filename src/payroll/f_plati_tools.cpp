// The payroll window's page "Прегледи": the F-1 form, the workbooks, the
// audit export and Annex 6 (filled by payroll reports through the hooks),
// and the window tools: "2+", the sick-leave notes of the row, the year's
// deductions, the payroll's ledger voucher and the business-unit repair.

#include "payroll/f_plati.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/journal/voucherlookup.h"
#include "ledger/window/finansii.h"
#include "payroll/dm2_payroll.h"
#include "payroll/row_ops.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"

#include <QGroupBox>

namespace kovra::payroll {

using data::F;
using data::hasRows;

// Creates the controls first and arranges them at the end. DBGrid3 has to exist already, with its
// own double-click handler set: the sick-leave grid becomes its child, and the handler found here
// is wrapped. A handler assigned to DBGrid3 after this call would drop the wrapped one and with it
// the double-click way to the notes.
void Tf_plati::buildTools(ui::Box page)
{
    // The handler is moved into the connected lambda because the parameter ends when this helper
    // returns, while the click comes later. Going through run() keeps the treatment of the
    // commands the same for buttons and labels.
    auto button = [&](QPushButton*& b, const char* name, const QString& caption, std::function<void()> click) {
        b = create<QPushButton>(name, caption);
        connect(b, &QPushButton::clicked, this, [this, click = std::move(click)] { run(click); });
    };
    auto label = [&](ui::ClickLabel*& l, const char* name, const QString& caption, std::function<void()> click) {
        l = ui::asCommand(create<ui::ClickLabel>(name, caption), {}, [this, click = std::move(click)] { run(click); });
    };
    // Returns a handler that looks up the hook and the text of Edit6 at the moment of the click.
    // That is why the three F-1 buttons may be built before Edit6, and why a hook may be set or
    // replaced after the page is built. With no hook the click does nothing.
    auto f1 = [this](int variant) {
        return [this, variant] {
            if (onF1)
                onF1(variant, Edit6->text());
        };
    };
    // The number is the contract with onWorkbook: it alone tells the workbooks apart. Label79 and
    // Button14 carry the same caption, yet ask for 2 and 3, so a renumbering here must be matched
    // in the hook.
    auto workbook = [this](int which) {
        return [this, which] {
            if (onWorkbook)
                onWorkbook(which);
        };
    };
    button(Button10, "Button10", QStringLiteral("Obrazec F1"), f1(0));
    button(Button15, "Button15", QStringLiteral("F1 koreg."), f1(1));
    button(Button31, "Button31", QStringLiteral("Obrazec F-1.xls"), f1(2));
    Edit6 = create<QLineEdit>("Edit6");
    Edit6->setMaximumWidth(60);
    button(Button12, "Button12", QStringLiteral("Плата во Excel"), workbook(0));
    label(Label78, "Label78", QStringLiteral("Дополнителна пресметка во Excel"), workbook(1));
    label(Label79, "Label79", QStringLiteral("Боледувања во Excel"), workbook(2));
    button(Button14, "Button14", QStringLiteral("Боледувања во Excel"), workbook(3));
    button(Button17, "Button17", QStringLiteral("Присутност во Excel"), workbook(4));
    button(Button19, "Button19", QStringLiteral("Neto+Boled-Preku"), workbook(5));
    button(Button20, "Button20", QStringLiteral("Кумулатив по месеци"), workbook(6));
    button(Button21, "Button21", QStringLiteral("Искористеност на одмори"), workbook(7));
    button(Button23, "Button23", QStringLiteral("Прекуврем. часови во година"), workbook(8));
    label(Label83, "Label83", QStringLiteral("Картица на одбитоци во Excel"), workbook(9));
    label(Label81, "Label81", QStringLiteral("ДЗР: Dulm -bazi - plati.xslx"), [this] {
        if (onAuditExport)
            onAuditExport();
    });
    button(Button28, "Button28", QStringLiteral("Прилог 6"), [this] {
        if (onAnnex6)
            onAnnex6(Edit7->text());
    });
    Edit7 = create<QLineEdit>("Edit7");
    Edit7->setMaximumWidth(60);
    button(Button26, "Button26", QStringLiteral("2+"), [this] { Button26Click(); });
    Button26->setToolTip(QStringLiteral("Додај 2 ред за исти вработен"));
    // Lets code outside this page give the "2+" command. It adds its own run(), since it does not
    // pass through the button helper that wraps the click.
    onFurtherRow = [this] { run([this] { Button26Click(); }); };
    label(Label82, "Label82", QStringLiteral("<- боледување"), [this] { Label82Click(); });
    button(Button22, "Button22", QStringLiteral("Се што е одбиено во годината"), [this] { Button22Click(); });
    button(Button16, "Button16", QStringLiteral("фин"), [this] { Button16Click(); });
    label(Label80, "Label80", QStringLiteral("ед=ед"), [this] { Label80Click(); });
    Label80->setToolTip(QStringLiteral("Среди деловни единици"));

    // The sick-leave notes lie over the pay rows while shown.
    m_reminders.setDataset(&m_dm2.Qreminder2);
    // As a child of DBGrid3 this grid is placed in that grid's coordinates, moves with it and is
    // destroyed with it.
    DBGridSick = new ui::DBGrid(DBGrid3);
    DBGridSick->setObjectName(QStringLiteral("DBGridSick"));
    DBGridSick->setDataSource(&m_reminders);
    DBGridSick->addColumns({{QStringLiteral("opis"), QStringLiteral("Опис на боледувањето"), 220},
                          {QStringLiteral("data_poc"), QStringLiteral("Почнува"), 80},
                          {QStringLiteral("data_kraj"), QStringLiteral("Завршува"), 80},
                          {QStringLiteral("bolfirproc"), QStringLiteral("бол.%"), 60},
                          {QStringLiteral("fondsifra"), QStringLiteral("код фонд"), 60}});
    DBGridSick->setGeometry(24, 24, 533, 126);
    DBGridSick->hide();
    // The column is read before the earlier handler runs, so a change of selection inside that
    // handler cannot alter the decision below. The earlier handler still runs for a double-click
    // on any column; the notes follow just for nad_proc and sif_drug.
    DBGrid3->onDblClick = [this, turn = DBGrid3->onDblClick] {
        const QString field = DBGrid3->column(DBGrid3->selectedColumn()).field;
        if (turn)
            turn();
        if (field == u"nad_proc" || field == u"sif_drug")
            run([this] { Label82Click(); });
    };

    Qpl_odbitvkup.setObjectName(QStringLiteral("Qpl_odbitvkup"));
    Qpl_odbitvkup.setConnection(&m_dm2.connection());
    Qpl_odbitvkup.setReadOnly(true);
    // The inner joins drop a deduction without its definition or its payroll header, while the
    // outer join keeps one whose employee is not in pl_rab, with empty name fields. Inactive
    // payrolls, obligation 103 and zero amounts stay out. The year comes in through :kcg when the
    // query is opened.
    Qpl_odbitvkup.setSql(QStringList{
        QStringLiteral("select h.godmes, h.kroz, b.sifra, r.ime, r.prezime, r.mbroj, a.broj, a.opis, a.fir_ime,"
                       " b.partija, h.obvrska, b.iznos from pl_odbitok2 b"),
        QStringLiteral("join pl_odbitok1 a on (a.vrska2=b.vrska2)"), QStringLiteral("join plata1 h on (h.vrska=b.vrska)"),
        QStringLiteral("left outer join pl_rab r on (r.csifra=b.csifra)"),
        QStringLiteral("where (h.kcg=:kcg) and (h.aktiven=1) and (h.obvrska<>'103') and (b.iznos<>0)"),
        QStringLiteral("order by h.godmes, h.kroz, b.sifra, a.broj")});
    m_deductions.setDataset(&Qpl_odbitvkup);
    DBGridDeducted = create<ui::DBGrid>("DBGridDeducted");
    DBGridDeducted->setDataSource(&m_deductions);
    DBGridDeducted->setReadOnly(true);
    DBGridDeducted->addColumns({{QStringLiteral("sifra"), QStringLiteral("Код"), 50},
                          {QStringLiteral("ime"), QStringLiteral("Име"), 90},
                          {QStringLiteral("prezime"), QStringLiteral("Презиме"), 110},
                          {QStringLiteral("mbroj"), QStringLiteral("Матичен број"), 100},
                          {QStringLiteral("fir_ime"), QStringLiteral("Доверител"), 150},
                          {QStringLiteral("partija"), QStringLiteral("Партија"), 90},
                          {QStringLiteral("opis"), QStringLiteral("Опис"), 150},
                          {QStringLiteral("iznos"), QStringLiteral("Одбиено"), 80, false, QStringLiteral("#,##0.00")},
                          {QStringLiteral("godmes"), QStringLiteral("Месец"), 60}});
    DBGridDeducted->setFixedHeight(225);
    // Hidden until Button22Click fills it, though its place in the page layout is reserved below
    // the tool row.
    DBGridDeducted->hide();

    auto* f1Box = new QGroupBox(QStringLiteral("Образец Ф-1"));
    page.panel(f1Box, Qt::Horizontal).add(Button10).add(Button15).add(Button31).add(Edit6).stretch();
    auto* books = new QGroupBox(QStringLiteral("Excel"));
    ui::Box b = page.panel(books);
    b.row().add(Button12).add(Label78).add(Label79).add(Label83).stretch();
    b.row().add(Button14).add(Button17).add(Button19).add(Button20).add(Button21).add(Button23).stretch();
    b.row().add(Label81).add(Button28).add(Edit7).stretch();
    page.row().add(Button26).add(Label82).add(Button22).add(Button16).add(Label80).stretch();
    page.add(DBGridDeducted);
    page.stretch();
}

void Tf_plati::Button26Click()
{
    PayRowOps(m_dm2).furtherRow();
}

// One command for both directions, with the grid's hidden state as the only switch. The first call
// reads the notes and shows them; the second hides them and carries them into the pay rows.
// isHidden() tells whether the grid itself was hidden, whatever the state of its parents.
void Tf_plati::Label82Click()
{
    if (DBGridSick->isHidden()) {
        m_dm2.Qreminder2.close();
        m_dm2.Qreminder2.open();
        DBGridSick->show();
        DBGridSick->raise();
        return;
    }
    DBGridSick->hide();
    m_dm2.Qreminder2.close();
    DBGrid3->setFocus();
    // Both reminder queries are brought up to date before applyPayRows, and Qplata2 is refreshed
    // after it, so the pay rows are read again when that work is done.
    for (data::Query* q : {&m_dm2.Qreminder3, &m_dm2.Qreminder4}) {
        if (q->isActive())
            q->refresh();
        else
            q->open();
    }
    m_dm2.applyPayRows();
    m_dm2.Qplata2.refresh();
}

void Tf_plati::Button22Click()
{
    // Opened anew on each click, so the list follows the year that is current in Qpl_god at that
    // moment.
    data::reopen(Qpl_odbitvkup, {{"kcg", data::text(m_dm2.Qpl_god, "kcg")}});
    DBGridDeducted->show();
    DBGridDeducted->raise();
}

void Tf_plati::Button16Click()
{
    const QString vrska = data::text(m_dm2.Qplata1, "vrska");
    // The voucher of the first preview line goes before the one stored on the payroll header,
    // which serves when there is no preview, no line in it or a blank number.
    QString nalog = m_preview && !m_preview->lines().empty() ? m_preview->lines().front().nalog.trimmed() : QString();
    if (nalog.isEmpty())
        nalog = data::text(m_dm2.Qplata1, "nalog").trimmed();
    // Looked up first, so an unknown voucher leaves the ledger as it was.
    const int line = nalog.isEmpty() ? 0
                                     : m_dm2.connection()
                                           .scalar(data::Sql("select idgkniga from gkniga where (kcg=?) and (nalog=?)"
                                                             " order by (dokbroj1=?) desc, idgkniga limit 1",
                                                             {m_shell.scope().kcg(), nalog, vrska}))
                                           .toInt();
    // The tests run from left to right, so postavi_nalog is reached only with a line found and the
    // ledger window present. Any answer from it other than 3 counts as not found.
    if (!line || !ledger::f_finansii || ledger::postavi_nalog(ledger::f_finansii->dm(), nalog) != 3) {
        ui::dialogs().message(QStringLiteral("Овој налог не постои !"));
        return;
    }
    ledger::Tf_finansii& f = *ledger::f_finansii;
    f.showNormal();
    // The second argument is the part before the first dash: "12-345" gives "12", and a number
    // without a dash is passed whole.
    f.postavi_vo_nalog(nalog, nalog.section(u'-', 0, 0), line);
    f.raise();
}

void Tf_plati::Label80Click()
{
    CheckBox18->setChecked(false);
    PayRowOps(m_dm2).unitsFromMaster();
}

} // namespace kovra::payroll
