// The report strip of the ledger window: the period, month, account-range
// and year inputs every ledger report reads, the output choice, and the
// trial balances and the synthetic cumulative.

#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "ledger/window/finansii.h"
#include "ledger/reports/ledgerworkbook.h"
#include "ledger/masters/pickgrid.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "report/dataset_source.h"
#include "report/preview.h"
#include "shell/glaven0.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QGroupBox>

namespace kovra::ledger {

namespace {

QLineEdit* input(ui::Form* form, const char* name, const QString& text, int width, const QString& hint = {})
{
    auto* e = form->create<QLineEdit>(name);
    e->setText(text);
    e->setMaximumWidth(width);
    if (!hint.isEmpty())
        e->setToolTip(hint);
    return e;
}

QPushButton* button(ui::Form* form, const char* name, const QString& caption, const QString& hint)
{
    auto* b = form->create<QPushButton>(name, caption);
    b->setToolTip(hint);
    return b;
}

// Stands in for the shell's month list when that is absent or does not hold exactly twelve names.
// Keep twelve entries in calendar order.
const QStringList DefaultMonths{QStringLiteral("Јануари"), QStringLiteral("Февруари"), QStringLiteral("Март"),
                                QStringLiteral("Април"),   QStringLiteral("Мај"),      QStringLiteral("Јуни"),
                                QStringLiteral("Јули"),    QStringLiteral("Август"),   QStringLiteral("Септември"),
                                QStringLiteral("Октомври"), QStringLiteral("Ноември"), QStringLiteral("Декември")};

} // namespace

// Creates the inputs, then the grids, then the click handlers, and lays everything out last. The
// handlers read the members when they fire, so they can be wired before attachReports has supplied
// the report objects, but no report may be started before then.
QWidget* Tf_finansii::buildReportStrip()
{
    ME1 = input(this, "ME1", QString(), 90);
    ME2 = input(this, "ME2", QString(), 90);
    // Months 1 to 12 and accounts 0 to 99999999 are the widest settings. Label7Click and
    // Label9Click write the same values back, so change them together.
    Edit4 = input(this, "Edit4", QStringLiteral("1"), 30);
    Edit5 = input(this, "Edit5", QStringLiteral("12"), 30);
    odkonto = input(this, "odkonto", QStringLiteral("0"), 80);
    dokonto = input(this, "dokonto", QStringLiteral("99999999"), 80);
    Edit7 = input(this, "Edit7", QString(), 50);
    Edit10 = input(this, "Edit10", QString(), 80, QStringLiteral("За Реон"));
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("групи"));
    CheckBox4->setToolTip(QStringLiteral("За [Синтетики] и [ББ] ги печати замо кумулативите по групи"));
    CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("кк"));
    CheckBox5->setToolTip(
        QStringLiteral("За [конто] и [син] место едно конто (десно) ги зема сите конта од рангот (горе лево)"));
    Label5 = linkButton(this, "Label5", QStringLiteral("Од"));
    Label9 = linkButton(this, "Label9", QStringLiteral("Од"));
    Label7 = linkButton(this, "Label7", QStringLiteral("м.ддв"));
    Label37 = linkButton(this, "Label37", QStringLiteral("мес"));
    Label38 = linkButton(this, "Label38", QStringLiteral("квт"));
    lgodina = linkButton(this, "lgodina", QStringLiteral("0000"));
    lgodina->setToolTip(QStringLiteral("Врати тековна година"));
    Label27 = linkButton(this, "Label27", QStringLiteral("→"));
    Label28 = linkButton(this, "Label28", QStringLiteral("←"));
    Label29 = linkButton(this, "Label29", QStringLiteral("▲"));
    Label30 = linkButton(this, "Label30", QStringLiteral("Минати години"));
    // The year controls stay hidden until Label30Click reveals them; lgodinaClick hides them
    // again.
    for (QWidget* w : std::initializer_list<QWidget*>{lgodina, Label27, Label28, Label29})
        w->setVisible(false);

    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("Print preview"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("Export to Excel"));
    RadioButton2->setToolTip(QStringLiteral("Исписот го експортира во употреблив Excel фајл и го снима во c:\\temp"));
    RadioButton3 = create<QRadioButton>("RadioButton3", QStringLiteral("Интерактивно"));
    RadioButton4 = create<QRadioButton>("RadioButton4", QStringLiteral("Excel EUR"));
    RadioButton1->setChecked(true);

    Button12 = button(this, "Button12", QStringLiteral("ББ"), QStringLiteral("Бруто Биланс - Првиот налог треба да е 00-0001"));
    Button36 = button(this, "Button36", QStringLiteral("С"), QStringLiteral("Бруто биланс синтетики"));
    Button25 = button(this, "Button25", QStringLiteral("ф"), QStringLiteral("Бруто биланс по фирми"));
    Button2 = button(this, "Button2", QStringLiteral("Печати налог"), QStringLiteral("Печатење на тековниот налог"));
    Button8 = button(this, "Button8", QStringLiteral("Синтетики"), QStringLiteral("Кумулатив по синтетики"));

    DBGrid29 = create<ui::DBGrid>("DBGrid29");
    DBGrid29->setReadOnly(true);
    DBGrid29->addColumn(QStringLiteral("cmes"), QStringLiteral("Месец"), 100);
    DBGrid29->setVisible(false);
    DBGrid29->onCellClick = [this](int) { ui::guard([this] { DBGrid29CellClick(); }); };

    DBGrid26 = create<ui::DBGrid>("DBGrid26");
    DBGrid26->setReadOnly(true);
    DBGrid26->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 70);
    DBGrid26->addColumn(QStringLiteral("konto_ime"), QStringLiteral("Име на конто"), 220);
    // The two partner columns are at positions 2 and 3, and trialBalance shows or hides them by
    // those indexes. Inserting a column before them would make it toggle the wrong ones.
    DBGrid26->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid26->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирма"), 200);
    // Nine amounts in three groups of debit, credit and balance, so the title repeats with i % 3:
    // i = 4 is pob2 and gets the second title.
    const char* amounts[] = {"dol1", "pob1", "sal1", "dol2", "pob2", "sal2", "dol3", "pob3", "sal3"};
    const char* titles[] = {"Долгува", "Побарува", "Салдо"};
    for (int i = 0; i < 9; ++i)
        DBGrid26->addColumn(QLatin1String(amounts[i]), QString::fromUtf8(titles[i % 3]), 90)
            .setFormat(QStringLiteral("#,##0.00"));
    DBGrid26->setVisible(false);
    DBGrid26->onCellClick = [this](int) { ui::guard([this] { DBGrid26CellClick(); }); };
    DBGrid26->onDblClick = [this] { ui::guard([this] { DBGrid26DblClick(); }); };
    DBGrid26->onTitleClick = [this](int) { DBGrid26->setVisible(false); };

    ui::onClick(Label5, [this] { Label5Click(); });
    ui::onClick(Label9, [this] { Label9Click(); });
    ui::onClick(Label7, [this] { Label7Click(); });
    ui::onClick(Label37, [this] { Label37Click(); });
    ui::onClick(Label38, [this] { Label38Click(); });
    ui::onClick(Label27, [this] { Label27Click(); });
    ui::onClick(Label28, [this] { Label28Click(); });
    ui::onClick(Label29, [this] { Label29Click(); });
    ui::onClick(Label30, [this] { Label30Click(); });
    ui::onClick(lgodina, [this] { lgodinaClick(); });
    ui::onClick(Button12, [this] { Button12Click(); });
    ui::onClick(Button36, [this] { Button36Click(); });
    ui::onClick(Button25, [this] { Button25Click(); });
    ui::onClick(Button8, [this] { Button8Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    // Entering a date box by hand closes the month picker.
    for (QLineEdit* e : {ME1, ME2})
        ui::onEnter(e, [this] { DBGrid29->setVisible(false); });
    // Both reports read the period and the account range. The red outlines put on here stay until
    // removeOutlines runs at the end of a report.
    for (QPushButton* b : {Button12, Button8})
        ui::onHover(b, [this] { outlineInputs({ME1, ME2, odkonto, dokonto}); });

    // The period boxes show whole dates and months however narrow the window.
    for (QLineEdit* e : {ME1, ME2})
        ui::fitText(e, QStringLiteral("31.12.2026"));
    for (QLineEdit* e : {Edit4, Edit5})
        ui::fitText(e, QStringLiteral("12"));
    auto* strip = new QGroupBox(this);
    // Installs the flow layout on the strip. The build calls at the end of this method depend on
    // it, since buildCumulativeControls fetches it with an unchecked cast.
    ui::Flow box = ui::Flow::on(strip);
    box.layout()->setContentsMargins(4, 2, 4, 2);
    box.group({Label5, ME1, ME2, Label37, Label38}).spacing(6);
    box.group({Label7, Edit4, Edit5}).spacing(6);
    box.group({Label9, odkonto, dokonto, CheckBox5}).spacing(6);
    box.add(Edit7).add(Edit10).spacing(6);
    box.group({Label30, Label28, lgodina, Label27, Label29}).spacing(10);
    box.add(Button2).spacing(6).group({Button12, Button36, Button25}).add(Button8).add(CheckBox4).spacing(10);
    box.group({RadioButton1, RadioButton2, RadioButton3, RadioButton4});
    // Appended after the main controls, so the order of these calls sets the order in the strip.
    // They also come after ME1 and ME2 have been created, which the hover handlers refer to.
    buildCumulativeControls(strip);
    buildCardControls(strip);
    buildAnalyticControls(strip);
    buildExchangeControls(strip);
    buildProgrammeControls(strip);
    return strip;
}

// Only pointers are kept, so both objects must outlive the window's use of them. The pointers are
// set first because attachCumulatives reads m_reports.
void Tf_finansii::attachReports(Dm1Reports& reports, Tf_reps& reps)
{
    m_reports = &reports;
    m_reps = &reps;
    DBGrid29->setDataSource(&reports.Dmmes);
    DBGrid26->setDataSource(&reps.DMpregled2);
    attachCumulatives();
}

// Collects the account range, months and optional unit and region from the boxes at the moment of
// the call. It validates nothing itself; the dates and year are handled by datavomemo.
ReportFilter Tf_finansii::reportFilter() const
{
    ReportFilter f;
    f.odkonto = odkonto->text();
    f.dokonto = dokonto->text();
    f.mes1 = monthBoxValue(Edit4->text());
    f.mes2 = monthBoxValue(Edit5->text());
    // Without this client option edin and reon keep their defaults, so text left in the two boxes
    // does not narrow a report. datavomemo tests the same option, which keeps the printed heading
    // in step with the filter.
    if (m_dm->clientOption("po_edinici") == 1) {
        f.edin = Edit7->text().trimmed();
        f.reon = Edit10->text().trimmed();
    }
    return f;
}

// First step of the reports that use the shared period. It validates the input, writes the header
// row in Mtemp and then publishes the year, dates and key in the i_ members. Callers must stop on
// false and read those members only after true.
bool Tf_finansii::datavomemo()
{
    const data::Session s = m_dm->ledgerSession();
    // The year comes from the label, which can differ from the working year once the user has
    // stepped it. Text that is not a number gives 0.
    const int shown = lgodina->text().toInt();
    ReportContext c;
    try {
        c = reportContext(s, shown, ME1->text(), ME2->text());
    } catch (const ReportInputError& e) {
        // Returning here leaves the header row and the i_ members from the previous report
        // untouched.
        ui::dialogs().message(e.message);
        return false;
    }
    m_reps->newHeaderRow();
    data::MemTable& t = m_reps->Mtemp;
    QString opis1 = periodLine(s, shown, ME1->text(), ME2->text(), Edit4->text(), Edit5->text());
    if (m_dm->clientOption("po_edinici") == 1) {
        if (!Edit7->text().trimmed().isEmpty())
            opis1 += QStringLiteral("  Единица:") + Edit7->text().trimmed();
        if (!Edit10->text().trimmed().isEmpty())
            opis1 += QStringLiteral("  Реон:") + Edit10->text().trimmed();
    }
    t.fieldByName("opis1")->setAsString(opis1);
    t.fieldByName("opis2")->setAsString(odkonto->text() + QStringLiteral("  ") + dokonto->text());
    // Posted here, so a report that adds more to the header, as the trial balance does, has to put
    // the row back into edit mode.
    t.post();
    i_godina = c.i_godina;
    i_oddata = c.i_oddata;
    i_dodata = c.i_dodata;
    i_kcg = c.i_kcg;
    return true;
}

// ------------------------------------------------------------ period, range, year

void Tf_finansii::Label5Click()
{
    // Sets the whole working year, 1 January to 31 December. Label29Click then returns the year
    // label to that year, so the label and the dates agree.
    const int year = m_dm->godina();
    ME1->setText(core::dateText(QDate(year, 1, 1)));
    ME2->setText(core::dateText(QDate(year, 12, 31)));
    Label29Click();
    DBGrid29->setVisible(false);
}

void Tf_finansii::Label9Click()
{
    odkonto->setText(QStringLiteral("0"));
    dokonto->setText(QStringLiteral("99999999"));
}

void Tf_finansii::Label7Click()
{
    Edit4->setText(QStringLiteral("1"));
    Edit5->setText(QStringLiteral("12"));
}

// Opens the picker with 12 months or, for any other value, quarters. If it is already open, either
// link just closes it, so changing from months to quarters takes two clicks.
void Tf_finansii::showMonthPicker(int rows)
{
    if (DBGrid29->isVisible()) {
        DBGrid29->setVisible(false);
        return;
    }
    // The shell's month names are used only when the shell exists and its list has exactly twelve
    // entries. DBGrid29CellClick recognises months by a record count of 12, so a shorter list
    // would be taken for quarters.
    if (rows == 12)
        m_reports->fillMonths(shell::Glaven0 && shell::Glaven0->mmesec.size() == 12 ? shell::Glaven0->mmesec
                                                                                     : DefaultMonths);
    else
        m_reports->fillQuarters();
    DBGrid29->setGeometry(648, 63, 120, rows == 12 ? 220 : 76);
    DBGrid29->setVisible(true);
    DBGrid29->raise();
}

void Tf_finansii::Label37Click() { showMonthPicker(12); }

void Tf_finansii::Label38Click() { showMonthPicker(4); }

// Turns the clicked month or quarter into first and last dates in the working year, not in the
// year shown on lgodina.
void Tf_finansii::DBGrid29CellClick()
{
    data::MemTable& m = m_reports->Mmes;
    if (m.isEmpty())
        return;
    const int mes = m.fieldByName("mes")->asInteger();
    const int year = m_dm->godina();
    // The record count is the only sign of which list is loaded.
    const bool months = m.recordCount() == 12;
    // Quarter 2 gives 3 * 2 - 2 = 4 and 3 * 2 = 6, that is April to June. A month is both its own
    // start and end.
    const int from = months ? mes : 3 * mes - 2;
    const int to = months ? mes : 3 * mes;
    ME1->setText(core::dateText(QDate(year, from, 1)));
    // Starts as the first day of the closing month and is moved on by the month's length less one:
    // 1 June plus 29 days is 30 June, and leap years need no special case.
    const QDate last(year, to, 1);
    ME2->setText(core::dateText(last.addDays(last.daysInMonth() - 1)));
    DBGrid29->setVisible(false);
}

// Default colour for the working year, red for a later one and green for an earlier one. The label
// does not recolour itself, so call this after each change to its text.
void Tf_finansii::lgodina_setcolor()
{
    const int shown = lgodina->text().toInt();
    const int year = m_dm->godina();
    lgodina->setStyleSheet(shown == year  ? QString()
                           : shown > year ? QStringLiteral("color: red")
                                          : QStringLiteral("color: green"));
}

void Tf_finansii::Label27Click()
{
    // The label's text is the stored year. datavomemo reads it back from there, so there is no
    // separate field to keep in step.
    lgodina->setText(QString::number(lgodina->text().toInt() + 1));
    lgodina_setcolor();
}

void Tf_finansii::Label28Click()
{
    lgodina->setText(QString::number(lgodina->text().toInt() - 1));
    lgodina_setcolor();
}

void Tf_finansii::Label29Click()
{
    lgodina->setText(QString::number(m_dm->godina()));
    lgodina_setcolor();
}

void Tf_finansii::Label30Click()
{
    // Swaps the link for the year controls; lgodinaClick does the reverse.
    for (QWidget* w : std::initializer_list<QWidget*>{lgodina, Label27, Label28, Label29})
        w->setVisible(true);
    Label30->setVisible(false);
}

void Tf_finansii::lgodinaClick()
{
    // The year is reset before its controls disappear, so a past year does not stay in force where
    // the user can no longer see it.
    Label29Click();
    for (QWidget* w : std::initializer_list<QWidget*>{lgodina, Label27, Label28, Label29})
        w->setVisible(false);
    Label30->setVisible(true);
}

// Remembers each outlined widget so that removeOutlines can undo it. Hovering repeatedly sets the
// same style again, and the contains test keeps the widget listed once.
void Tf_finansii::outlineInputs(std::initializer_list<QWidget*> inputs)
{
    for (QWidget* w : inputs) {
        w->setStyleSheet(QStringLiteral("border: 2px solid red"));
        if (!m_outlined.contains(w))
            m_outlined << w;
    }
}

void Tf_finansii::removeOutlines()
{
    // Clears the whole style sheet instead of restoring an earlier one, so widgets passed to
    // outlineInputs should not carry a style of their own.
    for (QWidget* w : std::as_const(m_outlined))
        w->setStyleSheet(QString());
    m_outlined.clear();
}

// ------------------------------------------------------------ trial balances

ReportTitle Tf_finansii::reportTitle(const data::Session& s)
{
    // standardText is given only a field name, and the reports here call locateStandard with their
    // number before asking for the title. Keep that order in new reports.
    ReportTitle t;
    t.klient = s.clientName;
    t.godina = s.godina;
    t.oznaka1 = m_reports->standardText("oznaka1");
    t.oznaka2 = m_reports->standardText("oznaka2");
    t.knigovoditel = m_reports->bookkeeper(s);
    t.dataprint = m_dm->clientOption("dataprint") == 1;
    return t;
}

// Common path of the three trial balances: check the inputs, run the query, compute the rows into
// Mpregled2, then preview, show or export those same rows according to the radio buttons.
void Tf_finansii::trialBalance(int kindValue)
{
    const auto kind = TrialBalanceKind(kindValue);
    if (!datavomemo())
        return;
    const data::Session s = m_dm->ledgerSession();
    const ReportContext ctx{i_godina, i_oddata, i_dodata, i_kcg};
    data::Query& q = m_reports->openTrialBalance(kind, s, ctx, reportFilter());
    data::MemTable& M = m_reps->Mpregled2;
    const ClassSummary sum = fillTrialBalance(q, kind, M, s.lng);
    // Only the balance by accounts prints the class summary. Its eight figures go into the header
    // row that datavomemo posted, which is why the row is reopened for editing.
    if (kind == TrialBalanceKind::Accounts) {
        data::MemTable& t = m_reps->Mtemp;
        // If the header row cannot be edited the report is abandoned before any output.
        if (!data::startEdit(t))
            return;
        // The fields are izn1 to izn8 and the array is indexed by the same numbers, so element 0
        // is not used here.
        for (int i = 1; i <= 8; ++i)
            t.fieldByName(QStringLiteral("izn%1").arg(i))->setAsLargeInt(sum.izn[size_t(i)]);
        t.post();
    }
    m_reports->locateStandard(s, 22);

    // The synthetic balance is previewed whatever output is chosen. With the Excel choice it is
    // therefore both previewed and exported.
    const bool preview = RadioButton1->isChecked() || kind == TrialBalanceKind::Synthetic;
    if (preview) {
        const QString name = kind == TrialBalanceKind::Synthetic ? QStringLiteral("frxRQknbbs")
                             : kind == TrialBalanceKind::Partners
                                 ? QStringLiteral("frxRQknbbf")
                                 : (CheckBox4->isChecked() ? QStringLiteral("frxRQknbbG") : QStringLiteral("frxRQknbb"));
        report::Report rep(Tf_reps::loadLayout(name));
        report::bindDataset(rep, QStringLiteral("Mpregled2"), M);
        m_reps->prepare(rep, name, reportTitle(s));
        m_reps->showPreview(rep.prepare(), name);
    } else if (RadioButton3->isChecked()) {
        const bool partners = kind == TrialBalanceKind::Partners;
        // Columns 2 and 3 hold the partner number and name, which have meaning only in the balance
        // by partners. Without them the grid is also made narrower below.
        DBGrid26->column(2).setVisible(partners);
        DBGrid26->column(3).setVisible(partners);
        DBGrid26->columnsChanged();
        DBGrid26->setGeometry(partners ? QRect(3, 3, 1257, 272) : QRect(238, 3, 1022, 272));
        DBGrid26->setVisible(true);
        DBGrid26->raise();
        const QString konto = m_dm->ledgerPart().currentKonto();
        // Puts the cursor on the account the user was working with. In the balance by partners an
        // account can have several rows, so the partner is part of the key.
        if (partners)
            M.locate(QStringLiteral("konto;firma"), QVariantList{konto, m_dm->ledgerPart().currentFirma()});
        else
            M.locate(QStringLiteral("konto"), konto);
    }
    removeOutlines();
    // Separate from the preview and grid branches above, so it applies to each of the three kinds.
    // The export reads Mpregled2, already filled, and its result is shown in the status bar.
    if (RadioButton2->isChecked()) {
        statusText(QStringLiteral("Експорт во ексцел фајл"));
        const QString name = kind == TrialBalanceKind::Synthetic ? QStringLiteral("Bruto Bilans sintetiki")
                             : kind == TrialBalanceKind::Partners ? QStringLiteral("Bruto Bilans po firmi")
                                                                  : QStringLiteral("Bruto Bilans");
        StatusBar1->showMessage(exportTrialBalance(M, kind == TrialBalanceKind::Partners, name));
    }
}

void Tf_finansii::Button12Click() { trialBalance(int(TrialBalanceKind::Accounts)); }

void Tf_finansii::Button36Click() { trialBalance(int(TrialBalanceKind::Synthetic)); }

void Tf_finansii::Button25Click() { trialBalance(int(TrialBalanceKind::Partners)); }

void Tf_finansii::DBGrid26CellClick()
{
    data::MemTable& M = m_reps->Mpregled2;
    if (M.isEmpty())
        return;
    // Takes the account and partner of the clicked row over into the window, account first.
    postavi_konto(M.fieldByName("konto")->asString());
    postavi_firma(M.fieldByName("firma")->asInteger());
}

void Tf_finansii::DBGrid26DblClick()
{
    data::MemTable& M = m_reps->Mpregled2;
    if (M.isEmpty())
        return;
    // Selects the row's account and partner first, because the card opened below is meant to be
    // for this row and neither handler is passed any argument.
    DBGrid26CellClick();
    // A row with partner below 1 stands for an account without a partner and goes to Button3Click;
    // the others go to Button5Click.
    if (M.fieldByName("firma")->asInteger() < 1)
        Button3Click();
    else
        Button5Click();
    DBGrid26->setVisible(false);
}

void Tf_finansii::Button8Click()
{
    if (!datavomemo())
        return;
    const data::Session s = m_dm->ledgerSession();
    const ReportContext ctx{i_godina, i_oddata, i_dodata, i_kcg};
    const ReportFilter filter = reportFilter();
    // The query must be open before syntheticHasCurrency is asked about its result.
    m_reports->openSynthetic(s, ctx, filter);
    // The currency version needs both currency data and a client without the denonly option. This
    // one flag then picks the standard, the layout, the dataset and the export columns, so they
    // cannot disagree.
    const bool currency = m_reports->syntheticHasCurrency() && m_dm->clientOption("denonly") == 0;
    m_reports->locateStandard(s, currency ? 24 : 23);
    const bool groups = CheckBox4->isChecked();
    const QString name = currency ? (groups ? QStringLiteral("frxRQknsin2G") : QStringLiteral("frxRQknsin2"))
                                  : (groups ? QStringLiteral("frxRQknsinG") : QStringLiteral("frxRQknsin"));
    // The cast gives both branches the common base type, which the conditional operator needs to
    // yield one reference without copying a dataset.
    data::Dataset& rows = currency ? static_cast<data::Dataset&>(m_reports->QDEVknsin) : m_reports->Qknsin;
    report::Report rep(Tf_reps::loadLayout(name));
    if (currency)
        addCurrencySums(rep, rows, QStringLiteral("Qknsin"));
    // Both datasets are bound under the same name, the one also given to addCurrencySums, so all
    // four layouts see their rows as Qknsin.
    report::bindDataset(rep, QStringLiteral("Qknsin"), rows);
    m_reps->prepare(rep, name, reportTitle(s));
    m_reps->showPreview(rep.prepare(), name);
    removeOutlines();
    // Unlike the trial balance, the preview above is shown for every output choice; the Excel
    // choice adds a workbook made from the same rows.
    if (RadioButton2->isChecked()) {
        statusText(QStringLiteral("Експорт во ексцел фајл"));
        StatusBar1->showMessage(exportSynthetic(rows, currency, QStringLiteral("Kovra_Sintetiki")));
    }
}

} // namespace kovra::ledger
