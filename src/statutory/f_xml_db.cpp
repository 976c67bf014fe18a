// The profit-tax tabs of the annual-accounts window: "ДБ" (the tax balance
// by its lines, by formulas or typed directly, its XML file and payment
// order) and "ДБ-ВП" (the tax on total revenue from three revenue boxes).

#include "statutory/f_xml.h"

#include "data/fields.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "statutory/dm3_statutory.h"
#include "statutory/pp50.h"
#include "statutory/xmlreturns.h"
#include "ui/dialogs.h"
#include "ui/doubleclick.h"
#include "ui/layout.h"

#include <QApplication>
#include <QPalette>

namespace kovra::statutory {

using data::F;

namespace {

// Both the A and the S rows get this background, in both grids of the "ДБ" tab.
const QColor SumLineColour(227, 210, 238);

// Styles one cell by the vid of its row, so the whole row looks alike: A is shaded, bold and in
// link colour, S is shaded and bold, and a row of another kind, such as the V rows that hold a
// formula, keeps the grid's own style.
void drawKind(ui::DBGrid* grid, int row, ui::CellStyle& s)
{
    const QString vid = grid->valueAt(row, QStringLiteral("vid")).toString();
    if (vid == u"A") {
        s.background = SumLineColour;
        s.foreground = QApplication::palette().color(QPalette::Link);
        s.setBold(true);
    } else if (vid == u"S") {
        s.background = SumLineColour;
        s.setBold(true);
    }
}

} // namespace

// Builds both tabs and connects their commands. PageControl1 and the data sources of m_dm must
// exist already. The two grids share one page and show one at a time, so the visibility set here
// must agree with the "Формули" state that RadioButton1Click sets later.
void Tf_xml::buildProfitTaxTabs()
{
    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    DBGrid6->setDataSource(&m_dm.DQdb1);
    DBGrid6->addColumns({{"preopis", " ", 40, true},
                         {"opis", "Опис", 420, true},
                         {"formula", "Формула", 200},
                         {"iznos1", "Износ", 100, true, "#,##0"},
                         {"kod", "АОП", 40, true}});
    DBGrid6->onDrawCell = [this](int row, int, ui::CellStyle& s) { drawKind(DBGrid6, row, s); };
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&m_dm.DQdb2);
    // The amount is the one column that passes false here, because it is typed directly. In
    // DBGrid6 the amount passes true and the formula column is the one left open.
    DBGrid7->addColumns({{"preopis", " ", 40, true},
                         {"opis", "Опис", 420, true},
                         {"iznos1", "Износ", 100, false, "#,##0"},
                         {"kod", "АОП", 40, true}});
    DBGrid7->onDrawCell = [this](int row, int, ui::CellStyle& s) { drawKind(DBGrid7, row, s); };
    DBGrid7->hide();
    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("Формули"));
    RadioButton1->setChecked(true);
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("Директен внес"));
    // Stays hidden: the refresh runs through Button7Click whenever "ДБ" becomes the current tab,
    // connected at the end of this method.
    Button7 = create<QPushButton>("Button7", QStringLiteral("Рефреш ДБ"));
    Button7->hide();
    Button8 = create<QPushButton>("Button8", QStringLiteral("Рекалкулирај по формули"));
    Button9 = create<QPushButton>("Button9", QStringLiteral("Рекалк збирни полиња"));
    Button9->hide();
    DBText10 = create<ui::DBText>("DBText10");
    // Bound to the same source as DBGrid6, so the text shows the recommended formula of the grid's
    // current row, and the double click acts on that row.
    DBText10->setDataSource(&m_dm.DQdb1);
    DBText10->setDataField(QStringLiteral("formula3"));
    DBText10->setToolTip(QStringLiteral("Двоен клик: препорачаната формула во редот"));
    LabelPrevzemi = create<QLabel>("LabelPrevzemi", QStringLiteral("Превземи  препорачани"));
    Image5 = ui::asCommand(create<ui::ClickLabel>("Image5", QStringLiteral("XML")), QStringLiteral("Креирање на XML фајл"),
                           [this] { Kreiraj_DB(); });
    Label127 = ui::asCommand(create<ui::ClickLabel>("Label127", QStringLiteral("ПП50")), QStringLiteral("Печати образец ПП50"),
                             [this] { pp50(1, false); });
    Label128 = ui::asCommand(create<ui::ClickLabel>("Label128", QStringLiteral("@")), QStringLiteral("ПП50 на меил"),
                             [this] { pp50(2, false); });

    auto* pageDb = new QWidget;
    // The caption is also a search key: buildNotesTabs finds this page through tabPage("ДБ") to
    // add its own label. If the caption changes, or that method runs first, the label lands on the
    // first tab.
    ui::Box pd = ui::Box::page(PageControl1, pageDb, QStringLiteral("ДБ"));
    pd.row().add(new QLabel(QStringLiteral("ДАНОЧЕН БИЛАНС"))).spacing(12).add(RadioButton1).add(RadioButton2).stretch()
        .add(Label127).spacing(8).add(Label128).spacing(8).add(Image5);
    pd.row().add(Button8).add(Button9).add(Button7).stretch();
    // Both grids ask for the spare height, but a hidden widget takes no room in a layout, so the
    // visible one fills the page.
    pd.add(DBGrid6, 1);
    pd.add(DBGrid7, 1);
    pd.fields().add(LabelPrevzemi, DBText10);

    // The width is fitted to a ten-digit amount with its separators; a read-only box can still be
    // filled from code with setText.
    auto box = [this](const char* name, const QString& text, bool readOnly) {
        auto* e = create<QLineEdit>(name);
        e->setText(text);
        e->setReadOnly(readOnly);
        e->setAlignment(Qt::AlignRight);
        ui::fitText(e, QStringLiteral("9.999.999.999"));
        return e;
    };
    Edit4 = box("Edit4", QStringLiteral("0"), true);
    Edit5 = box("Edit5", QStringLiteral("0"), false);
    Edit6 = box("Edit6", QStringLiteral("0"), false);
    Edit7 = box("Edit7", QStringLiteral("0"), false);
    // A fixed text that goes into the XML as it stands. db_vp_zbir does not hand it to dbVpTotals,
    // so a different rate needs more than a new text here.
    Edit8 = box("Edit8", QStringLiteral("1"), true);
    Edit9 = box("Edit9", QStringLiteral("0"), true);
    Edit10 = box("Edit10", QStringLiteral("0"), false);
    Edit11 = box("Edit11", QString(), false);
    Button10 = create<QPushButton>("Button10", QStringLiteral("АОП рефреш"));
    Image7 = ui::asCommand(create<ui::ClickLabel>("Image7", QStringLiteral("XML")), QStringLiteral("Креирање на XML фајл"),
                           [this] { Kreiraj_DBVP(); });
    Label97 = ui::asCommand(create<ui::ClickLabel>("Label97", QStringLiteral("ПП50")), QStringLiteral("Печати образец ПП50"),
                            [this] { pp50(1, true); });
    Label98 = ui::asCommand(create<ui::ClickLabel>("Label98", QStringLiteral("@")), QStringLiteral("ПП50 на меил"),
                            [this] { pp50(2, true); });

    auto* pageVp = new QWidget;
    ui::Box pv = ui::Box::page(PageControl1, pageVp, QStringLiteral("ДБ-ВП"));
    pv.row().add(new QLabel(QStringLiteral("Даночен биланс на вкупен приход ДБ-ВП"))).stretch().add(Label97).spacing(8)
        .add(Label98).spacing(8).add(Image7);
    ui::Fields fv = pv.fields();
    fv.add(QStringLiteral("01   1. Вкупен приход утврден со Билансот на успех"), Edit4);
    fv.add(QStringLiteral("02   1.1. Приходи од работењето (АОП 201)"), Edit5);
    fv.add(QStringLiteral("03   1.2. Финансиски приходи (АОП 223)"), Edit6);
    fv.add(QStringLiteral("04   1.3. Удел во добивката на придружните др. (АОП 244)"), Edit7);
    fv.add(QStringLiteral("05   2. Пропишана стапка (стапка од член 34 на ЗДД)"), Edit8);
    fv.add(QStringLiteral("06   3. Годишен данок на вкупен приход (1 х 2 /100)"), Edit9);
    fv.add(QStringLiteral("07   4. Износ на платени аконтации на данокот на доб."), Edit10);
    fv.add(QStringLiteral("Година за која трговското друштво се определило да плаќа годишен данок на вкупен приход"), Edit11);
    pv.row().add(Button10).stretch();
    pv.stretch();

    ui::onClick(Button7, [this] { Button7Click(); });
    ui::onClick(Button8, [this] { Button8Click(); });
    ui::onClick(Button9, [this] { Button9Click(); });
    ui::onClick(Button10, [this] { Button10Click(); });
    // The clicked signal fires for the operator's clicks and not for setChecked from code, so code
    // that switches the mode has to call the handler itself.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { ui::guard([this] { RadioButton1Click(); }); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { ui::guard([this] { RadioButton2Click(); }); });
    ui::onDoubleClick(DBText10, [this] { DBText10DblClick(); });
    // Connected after the boxes got their starting "0", so building the tab does not run the
    // totals. Later setText calls, such as those of Button10Click, do run them.
    for (QLineEdit* e : {Edit5, Edit6, Edit7})
        connect(e, &QLineEdit::textChanged, this, [this] { db_vp_zbir(); });
    // Another client or year: the value table holds its amounts.
    m_shell.activation.onActivation(this, [this](const data::Session&, bool) { m_profitTax.reloadValues(); });
    // The page is compared by its widget and not by its index, so adding or moving tabs does not
    // break the refresh.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this, pageDb](int) {
        if (PageControl1->currentWidget() == pageDb)
            ui::guard([this] { Button7Click(); });
    });
}

// The columns are sized after the refresh, because their widths come from the rows just read. Both
// grids are sized, the hidden one too, so a later switch shows it ready.
void Tf_xml::Button7Click()
{
    m_profitTax.refresh();
    DBGrid6->resizeColumnsToContents();
    DBGrid7->resizeColumnsToContents();
}

// The formulas build on the first calculation, so that one is ensured before they are evaluated.
// Both steps run inside calculate, which shows a formula that stops.
void Tf_xml::Button8Click()
{
    calculate([this] {
        m_accounts.ensureFirstCalculation([this](const QString& t) { status(t); });
        m_profitTax.recalculateFormulas([this](const QString& t) { status(t); });
    });
    // Clears the progress text that the two steps wrote to the status bar.
    status(QString());
}

void Tf_xml::Button9Click() { m_profitTax.recalculateSums(); }

// The kind of the line comes from the current row of Qdb1 and not from aop, so the caller must
// stand on the row of that aop. The amounts come from the tax balance's value table, and the final
// values of the accounts through the callback.
qint64 Tf_xml::rekalk_zbir(const QString& aop) const
{
    const QString vid = data::text(m_dm.Qdb1, "vid");
    return dbSumLine(vid, aop, m_profitTax.values(), [this](const QString& caop) { return m_profitTax.finalOf(caop); });
}

// Serves both radio buttons, since RadioButton2Click ends here. Qdb1 is moved to the line current
// in Qdb2, so the operator stays on the same line after switching: standing on kod 59 in the typed
// amounts, they find 59 again among the formulas.
void Tf_xml::RadioButton1Click()
{
    if (m_dm.Qdb1.isActive() && data::hasRows(m_dm.Qdb2))
        m_dm.Qdb1.locate(QStringLiteral("kod"), data::text(m_dm.Qdb2, "kod"));
    // The state is read from the button and not from who called, which lets one method set both
    // modes.
    const bool formulas = RadioButton1->isChecked();
    DBGrid6->setVisible(formulas);
    DBText10->setVisible(formulas);
    LabelPrevzemi->setVisible(formulas);
    Button8->setEnabled(formulas);
    DBGrid7->setVisible(!formulas);
    Button9->setVisible(!formulas);
    // Runs on a switch in either direction, so the sum lines are brought up to date with the
    // amounts before the other grid is used.
    m_profitTax.recalculateSums();
}

// Qdb2 must be moved first. RadioButton1Click then locates Qdb1 by the row of Qdb2, and with the
// old row there it would pull the formulas away from the operator's line.
void Tf_xml::RadioButton2Click()
{
    if (m_dm.Qdb2.isActive() && data::hasRows(m_dm.Qdb1))
        m_dm.Qdb2.locate(QStringLiteral("kod"), data::text(m_dm.Qdb1, "kod"));
    RadioButton1Click();
}

// Works on the current row only, and only when its vid is V; heading and sum rows are left alone.
// The row is posted only when put reports true.
void Tf_xml::DBText10DblClick()
{
    data::Query& q = m_dm.Qdb1;
    if (!data::hasRows(q) || F(q, "vid")->asString() != u"V")
        return;
    if (data::put(q, "formula", F(q, "formula3")->asString()))
        q.post();
}

// Overwrites what was typed in the three boxes with the final values of АОП 201, 223 and 244. Each
// text that really changes fires textChanged, so db_vp_zbir may run up to three times and the
// totals are right after the last.
void Tf_xml::Button10Click()
{
    Edit5->setText(QString::number(m_profitTax.finalOf(QStringLiteral("201"))));
    Edit6->setText(QString::number(m_profitTax.finalOf(QStringLiteral("223"))));
    Edit7->setText(QString::number(m_profitTax.finalOf(QStringLiteral("244"))));
}

// Takes the texts as typed and leaves reading them to dbVpTotals. The boxes written here, Edit4
// and Edit9, are not connected to this method, so it does not call itself again.
void Tf_xml::db_vp_zbir()
{
    const DbVpTotals t = dbVpTotals(Edit5->text(), Edit6->text(), Edit7->text());
    Edit4->setText(QString::number(t.total));
    Edit9->setText(QString::number(t.tax));
}

// Fills the part that both returns share. All checks come before the first write to f, so on false
// the caller's structure is untouched. A missing client is refused silently, a period that is not
// a date with a message.
bool Tf_xml::profitTaxFiling(ProfitTaxFiling& f)
{
    const data::Query& c = m_clients.Qclients;
    if (!data::hasRows(c))
        return false;
    // The module may not have set the callback; calling an empty std::function would throw, so two
    // empty texts stand in for the period.
    const auto period = ledgerPeriod ? ledgerPeriod() : std::pair<QString, QString>();
    const auto od = returnPeriodDate(period.first);
    const auto to = returnPeriodDate(period.second);
    if (!od || !to) {
        ui::dialogs().message(QStringLiteral("Периодот во финансиското (од - до) не е датум: XML фајлот не е креиран"));
        return false;
    }
    f.client = xmlClient(c);
    f.godina = m_dm.session().godina;
    f.datumOd = *od;
    f.datumDo = *to;
    // Read once, so the document and the file writer work with the same moment.
    f.now = now();
    return true;
}

// The amounts come from Qdb2 whichever grid is showing. The XML is put in Memo1 before it is
// written, so it can be read there whatever the outcome of the save.
void Tf_xml::Kreiraj_DB()
{
    ProfitTaxFiling f;
    if (!profitTaxFiling(f))
        return;
    QHash<int, qint64> amounts;
    data::eachRow(m_dm.Qdb2, [&amounts](data::Dataset& ds) {
        // A row whose kod gives no positive line number, or whose amount is null, is left out of
        // the map rather than entered as zero. If two rows gave the same number, the later one
        // would win.
        const int n = dbLineNumber(F(ds, "kod")->asString());
        if (n > 0 && !F(ds, "iznos1")->isNull())
            amounts.insert(n, F(ds, "iznos1")->asCurrency().roundToUnits());
    });
    const office::XmlDocument doc = dbDocument(f, amounts);
    Memo1->setPlainText(QString::fromUtf8(doc.toBytes()));
    Memo1->show();
    afterSave(writeProfitTaxXml(doc, f, QStringLiteral("DB.xml")), {.clipboard = true, .statusBar = StatusBar1});
}

void Tf_xml::Kreiraj_DBVP()
{
    ProfitTaxFiling f;
    if (!profitTaxFiling(f))
        return;
    // The filing header holds only the code of the main activity. Its description is looked up,
    // and stays empty when there is no code or the activity table is closed.
    const QString dejnost = data::text(m_dm.Qxml03, "dejnost0");
    QString activity;
    if (!dejnost.isEmpty()) {
        const QVariant opis = m_dm.Qxml_dejnosti.isActive()
                                  ? m_dm.Qxml_dejnosti.lookup(QStringLiteral("kod"), dejnost, QStringLiteral("opis"))
                                  : QVariant();
        activity = opis.toString();
    }
    // Filled by position: the year from Edit11 comes first, then Edit4 to Edit10 in order.
    // Swapping two would still compile and put amounts under the wrong lines.
    const DbVpBoxes b{Edit11->text(), Edit4->text(), Edit5->text(), Edit6->text(),
                      Edit7->text(), Edit8->text(), Edit9->text(), Edit10->text()};
    const office::XmlDocument doc = dbVpDocument(f, activity, b);
    Memo1->setPlainText(QString::fromUtf8(doc.toBytes()));
    Memo1->show();
    afterSave(writeProfitTaxXml(doc, f, QStringLiteral("DB_VP.xml")), {.clipboard = true, .statusBar = StatusBar1});
}

void Tf_xml::pp50(int mode, bool dbvp)
{
    const data::Query& c = m_clients.Qclients;
    if (!data::hasRows(c))
        return;
    const Pp50Payer p = pp50Payer(c);
    const int godina = m_dm.session().godina;
    // Line 59 from the formula rows' looked-up amount or from the amounts:
    // both read the same row.
    qint64 line59 = 0;
    if (m_dm.Qdb2.isActive()) {
        const QVariant v = m_dm.Qdb2.lookup(QStringLiteral("kod"), QStringLiteral("59"), QStringLiteral("iznos1"));
        line59 = v.isNull() ? 0 : core::Currency::fromDouble(v.toDouble()).roundToUnits();
    }
    const Pp50Order order = dbvp ? pp50DbVp(p, godina, Edit9->text()) : pp50Db(p, godina, line59);
    // Any mode other than 1 is sent by e-mail.
    if (mode == 1)
        printPp50(order);
    else
        mailPp50(order, p, data::text(m_shell.Qcomp, "user_ime"));
}

} // namespace kovra::statutory
