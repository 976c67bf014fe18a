/*
 * Builds the tab's controls and ties them to the header query Qepdd1 and the line query Qepdd2 of
 * the data module, which the page shares and does not own. Construction only binds; activation
 * opens or refreshes the datasets, fills the pick lists and raises the lineEntry flag, and closing
 * lowers it again. Commands go to m_tab, to the prints or to the hooks, and the hooks are tested
 * when used, so the module can set them after construction. Header fields are posted as they are
 * left, while the line grid hands its exit to m_tab.
 */
#include "statutory/epddpage.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QEvent>
#include <QLabel>

namespace kovra::statutory {

using data::F;

namespace {

// Index of the "baraj" column in DBGrid8. That column has to stay first in the addColumns call,
// because the exit handler compares the selected column with this number.
constexpr int SearchColumn = 0;

// Collects the displayed text of one field, row by row, for use as a column's pick list. A list
// that is not active gives an empty result instead of being read.
QStringList codes(const data::Dataset& list, const char* field)
{
    QStringList values;
    if (list.isActive())
        for (int r = 0; r < list.rowCount(); ++r)
            values << list.displayTextAt(r, F(list, field)->index());
    return values;
}

} // namespace

// The page and m_tab keep references to the data module and the shell, so both must outlive the
// page. The event handlers set here also capture the page itself.
EpddPage::EpddPage(data::Connection& conn, Dm6Statutory& dm, shell::Dm1Shell& shell, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_shell(shell), m_tab(conn, dm, shell)
{
    setObjectName(QStringLiteral("EpddPage"));
    // Makes one header editor; the object name and the field name are given separately, though
    // they usually differ only by the prefix.
    auto edit = [this, &dm](const char* name, const char* field) {
        auto* e = new ui::DBEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(&dm.DQepdd1);
        e->setDataField(QLatin1String(field));
        // A header field is saved as the operator leaves it.
        e->onExit = [this] {
            // Without the test, merely passing through a field would call post on a dataset that
            // is not being edited.
            if (data::editing(m_dm.Qepdd1))
                m_dm.Qepdd1.post();
        };
        return e;
    };
    auto text = [this, &dm](const char* name, const char* field) {
        auto* t = new ui::DBText(this);
        t->setObjectName(QLatin1String(name));
        t->setDataSource(&dm.DQepdd1);
        t->setDataField(QLatin1String(field));
        return t;
    };
    auto button = [this](const char* name, const QString& caption, std::function<void()> click) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        ui::onClick(b, std::move(click));
        return b;
    };
    DBEditBroj = edit("DBEditBroj", "broj");
    DBEditBroj->setReadOnly(true);
    DBEditData = edit("DBEditData", "data");
    DBEditSmetka = edit("DBEditSmetka", "smetka");
    DBEditZabeleska = edit("DBEditZabeleska", "zabeleska");
    DBEditNalog = edit("DBEditNalog", "nalog");
    DBEditFolio = edit("DBEditFolio", "folio");
    DBEditPovikuva = edit("DBEditPovikuva", "povikuva");
    DBEditDataod = edit("DBEditDataod", "dataod");
    DBEditDatado = edit("DBEditDatado", "datado");
    DBTextBruto = text("DBTextBruto", "bruto");
    DBTextPdd = text("DBTextPdd", "pdd");
    DBTextNeto = text("DBTextNeto", "neto");

    Button2 = button("Button2", QStringLiteral("Новa"), [this] { Button2Click(); });
    Button3 = button("Button3", QStringLiteral("Фактура"), [this] { print(EpddPrint::Invoice); });
    Button15 = button("Button15", QStringLiteral("Ф2"), [this] { print(EpddPrint::Invoice2); });
    Button4 = button("Button4", QStringLiteral("Уверенија"), [this] { print(EpddPrint::Certificates); });
    Button8 = button("Button8", QStringLiteral("Преглед"), [this] { print(EpddPrint::Overview); });
    Button5 = button("Button5", QStringLiteral("Решение"), [this] { print(EpddPrint::Decision); });
    Button7 = button("Button7", QStringLiteral("од плата"), [this] { Button7Click(); });
    Button6 = button("Button6", QStringLiteral("Книжење"), [this] { Button6Click(); });
    Image4 = ui::commandLabel(this, "Image4", QStringLiteral("XML"), QStringLiteral("Креирање на XML фајл"), [this] {
                              if (xmlFile)
                              xmlFile();
    });
    Image11 = ui::commandLabel(this, "Image11", QStringLiteral("Документи"), QStringLiteral("Архива на поврзани документи со целиот налог"),
                               [this] { Image11Click(); });
    Label88 = ui::commandLabel(this, "Label88", QStringLiteral("Бриши список !!!"), {}, [this] { m_tab.deleteAll(); });
    Label93 = ui::commandLabel(this, "Label93", QStringLiteral("Копирај во нова пресметка"), {}, [this] { m_tab.copyIntoNew(); });
    Label103 = ui::commandLabel(this, "Label103", QStringLiteral("Copy редови"), {}, [this] { Label103Click(); });
    Label104 = ui::commandLabel(this, "Label104", QStringLiteral("Paste редови"), {}, [this] { Label104Click(); });
    // Nothing can be pasted until Label103Click has copied some lines.
    Label104->setEnabled(false);
    Label107 = ui::commandLabel(this, "Label107", QStringLiteral("Трезор"), {}, [this] {
                                if (openTreasury)
                                openTreasury();
    });
    Edit1 = new QLineEdit(QStringLiteral("00"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(QStringLiteral("0"), this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    me1 = new QLineEdit(this);
    me1->setObjectName(QStringLiteral("me1"));
    // The mask asks for two digits, two digits and four digits with slashes between them, and
    // shows an underscore for each blank. The text is passed on to the decision as it stands, not
    // converted to a date.
    me1->setInputMask(QStringLiteral("99/99/0000;_"));
    Label108 = ui::commandLabel(this, "Label108", QStringLiteral("Регрес"), {}, [this] {
                                // The visibility of Edit2 stands for the whole group: the four
                                // controls are hidden together at the end of the constructor and
                                // are switched together here, so they never get out of step.
                                const bool show = !Edit2->isVisible();
        for (QWidget* w : std::initializer_list<QWidget*>{Edit2, Button7, Button5, me1})
            w->setVisible(show);
    });
    Label131 = ui::commandLabel(this, "Label131", QStringLiteral("Годишни прегледи"), {}, [this] { print(EpddPrint::Yearly); });
    Label188 = ui::commandLabel(this, "Label188", QStringLiteral("Пренеси надолу код, подпр, нето"), {}, [this] { m_tab.copyDown(); });
    BitBtn1 = button("BitBtn1", QStringLiteral("..."), [this] { DBGrid5->setVisible(!DBGrid5->isVisible()); });
    BitBtn1->setToolTip(QStringLiteral("Листа на сите документи"));
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    DBGrid5 = new ui::DBGrid(this);
    DBGrid5->setObjectName(QStringLiteral("DBGrid5"));
    // The list uses the same data source as the header editors, so the row chosen in it becomes
    // the calculation being edited, and a click only has to hide the list.
    DBGrid5->setDataSource(&dm.DQepdd1);
    DBGrid5->setReadOnly(true);
    DBGrid5->addColumns({{"broj", "Број", 45},
                         {"data", "Дата", 75},
                         {"smetka", "Сметка", 110},
                         {"bruto", "Бруто", 85, false, "#,##0"},
                         {"pdd", "ПДД", 75, false, "#,##0"},
                         {"neto", "Нето", 85, false, "#,##0"},
                         {"zabeleska", "Забелешка", 160},
                         {"nalog", "Налог", 70},
                         {"dataod", "Период", 75},
                         {"datado", "До", 75}});
    DBGrid5->hide();
    DBGrid5->onCellClick = [this](int) { DBGrid5->hide(); };
    DBGrid5->onTitleClick = [this](int) { DBGrid5->hide(); };

    DBGrid6 = new ui::DBGrid(this);
    DBGrid6->setObjectName(QStringLiteral("DBGrid6"));
    DBGrid7 = new ui::DBGrid(this);
    DBGrid7->setObjectName(QStringLiteral("DBGrid7"));
    // Both account grids work alike: they show podsmetka under their own title and stay folded to
    // a height of 41. A click on the title unfolds the grid to 180 or folds it again, and a click
    // on a row takes the account and folds it. Their data comes later, through bindAccounts.
    for (auto [grid, title] : {std::pair{DBGrid6, "Сметка"}, {DBGrid7, "Подсметка"}}) {
        ui::DBGrid* g = grid;
        g->setReadOnly(true);
        g->addColumns({{"podsmetka", QString::fromUtf8(title), 160}});
        g->setFixedHeight(41);
        g->onCellClick = [this, g](int) {
            // A grid that has no dataset yet counts as having no current row, so the click is
            // ignored.
            const int row = g->dataset() ? g->dataset()->currentRow() : -1;
            if (row < 0)
                return;
            // The account goes straight into the header's smetka, cut to its first 25 characters.
            data::putPosted(m_dm.Qepdd1, "smetka", g->valueAt(row, QStringLiteral("podsmetka")).toString().left(25));
            g->setFixedHeight(41);
        };
        g->onTitleClick = [g](int) {
            g->setFixedHeight(g->height() > 41 ? 41 : 180);
            g->raise();
        };
    }
    DBGrid7->hide();
    // Exactly one of the two account grids is shown at a time. DBGrid7 is set to its unfolded
    // height on each toggle, so it appears open, while DBGrid6 keeps the height it had.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        DBGrid7->setVisible(on);
        DBGrid6->setVisible(!on);
        DBGrid6->raise();
        DBGrid7->raise();
        DBGrid7->setFixedHeight(180);
    });

    DBGrid8 = new ui::DBGrid(this);
    DBGrid8->setObjectName(QStringLiteral("DBGrid8"));
    DBGrid8->setDataSource(&dm.DQepdd2);
    DBGrid8->addColumns({{"baraj", "Барај", 80},
                         {"firma", "фирм.", 50},
                         {"srab", "раб.", 45},
                         {"embg", "ЕМБГ", 100},
                         {"opstina", "Општ.", 45},
                         {"ime", "Име", 90},
                         {"prezime", "Презиме", 100},
                         {"transakciona", "Трансакциона сметка", 120},
                         {"prihod_kodc", "приход код", 60},
                         {"podprih_kodc", "подпр. код", 70},
                         {"avans", "Аванс", 70, false, "#,##0"},
                         {"neto", "Нето", 80, false, "#,##0"},
                         {"bruto", "Бруто", 80, false, "#,##0"},
                         {"pdd", "ПДД", 70, true, "#,##0"},
                         {"isddv", "%", 35},
                         {"ddv", "ДДВ", 70, true, "#,##0"},
                         {"nacin", "1/2", 30},
                         {"bezdan", "Не подлежи", 75, false, "#,##0"},
                         {"opis", "Опис", 160}});
    // The conversions answer to the column the operator is in.
    DBGrid8->onColEnter = [this] {
        // The dataset is told the field behind the entered column, since it cannot see the grid's
        // selection itself.
        data::setSelectedField(m_dm.Qepdd2, DBGrid8->column(DBGrid8->selectedColumn()).field);
    };
    // The sub-kinds change with the line's income kind, so the pick list is rebuilt each time
    // their query opens. The column is found by field name, which leaves the column order free to
    // change.
    m_dm.Qpodprihodi.afterOpen = [this](data::Dataset& list) {
        DBGrid8->column(DBGrid8->columnOf(QStringLiteral("podprih_kodc"))).setPickList(codes(list, "podprih_kodc"));
    };
    // Entering the grid raises lineEntry; leaving it runs m_tab.leaveGrid under ui::guard.
    DBGrid8->onEnter = [this] { m_dm.lineEntry = true; };
    DBGrid8->onExit = [this] { ui::guard([this] { m_tab.leaveGrid(); }); };
    DBGrid8->onColExit = [this] {
        // Only leaving the search column starts a search. This relies on selectedColumn still
        // giving the column being left when the handler runs.
        if (DBGrid8->selectedColumn() == SearchColumn)
            ui::guard([this] { searchPayee(); });
    };

    DBGrid9 = new ui::DBGrid(this);
    DBGrid9->setObjectName(QStringLiteral("DBGrid9"));
    DBGrid9->setDataSource(&dm.DQnajfirrab);
    DBGrid9->setReadOnly(true);
    DBGrid9->addColumns({{"firma", "Фирма", 55},
                         {"rab", "Работ.", 55},
                         {"ime", "Име и презиме", 220},
                         {"opstina", "Општ.", 45},
                         {"edb", "ЕДБ", 120},
                         {"smetka1", "Трансакциона сметка", 140}});
    DBGrid9->hide();
    // A click on a row takes that payee into the calculation before the list is hidden, then
    // returns the focus to the lines. A click on the title closes the list without taking anyone.
    DBGrid9->onCellClick = [this](int) {
        ui::guard([this] { m_tab.pickPayee(); });
        DBGrid9->hide();
        DBGrid8->setFocus();
    };
    DBGrid9->onTitleClick = [this](int) {
        DBGrid9->hide();
        DBGrid8->setFocus();
    };

    // The list of calculations shares a row with the account grids, and the payees found sit
    // directly above the lines. Both are normally hidden, and the line grid takes the remaining
    // height.
    ui::Box page = ui::Box::vertical(this);
    page.row()
        .add(Button2)
        .add(BitBtn1)
        .labelled(QStringLiteral("Број"), DBEditBroj)
        .labelled(QStringLiteral("Дата"), DBEditData)
        .labelled(QStringLiteral("Сметка"), DBEditSmetka)
        .add(CheckBox1)
        .labelled(QStringLiteral("Забелешка"), DBEditZabeleska, 1)
        .labelled(QStringLiteral("Налог"), DBEditNalog);
    page.row()
        .labelled(QStringLiteral("Фолио број"), DBEditFolio)
        .labelled(QStringLiteral("Повикување"), DBEditPovikuva)
        .labelled(QStringLiteral("Период"), DBEditDataod)
        .labelled(QStringLiteral("До"), DBEditDatado)
        .labelled(QStringLiteral("Бруто"), DBTextBruto)
        .labelled(QStringLiteral("ПДД"), DBTextPdd)
        .labelled(QStringLiteral("Нето"), DBTextNeto)
        .stretch();
    page.row().add(DBGrid6).add(DBGrid7).add(DBGrid5, 1);
    page.row()
        .add(Button3)
        .add(Button15)
        .add(Edit1)
        .add(Button4)
        .add(Button8)
        .add(Button6)
        .add(Image4)
        .add(Image11)
        .add(Label107)
        .add(Label108)
        .add(Edit2)
        .add(Button7)
        .add(me1)
        .add(Button5)
        .stretch();
    page.row().add(Label88).add(Label93).add(Label103).add(Label104).add(Label131).add(Label188).stretch();
    page.add(DBGrid9);
    page.add(DBGrid8, 1);
    // The holiday allowance group starts hidden; Label108 shows it.
    for (QWidget* w : std::initializer_list<QWidget*>{Edit2, Button7, Button5, me1})
        w->hide();
}

// Runs at each activation, so every step has to work both for datasets that are still closed and
// for ones left open from before. The header comes first, because the lines are reopened for the
// current calculation.
void EpddPage::windowActivated()
{
    for (data::Query* q : {&m_dm.Qprihodi, &m_dm.Qvidprihodi})
        q->isActive() ? q->refresh() : q->open();
    if (m_dm.Qepdd1.isActive()) {
        m_dm.Qepdd1.refresh();
    } else {
        m_dm.Qepdd1.open();
        // Only the first opening jumps to the last calculation; later activations refresh and do
        // not move there again.
        m_dm.Qepdd1.last();
    }
    m_dm.reopenLines();
    m_dm.lineEntry = true;
    if (!m_shell.Qopstini.isActive())
        m_shell.Qopstini.open();
    // The code columns: the municipalities, the income kinds, and the
    // sub-kinds in force of the line's kind (following the line).
    DBGrid8->column(DBGrid8->columnOf(QStringLiteral("opstina"))).setPickList(codes(m_shell.Qopstini, "opstina_kod"));
    DBGrid8->column(DBGrid8->columnOf(QStringLiteral("prihod_kodc"))).setPickList(codes(m_dm.Qprihodi, "prihod_kodc"));
    // Closing the sub-kinds first makes followKind start from a closed query, and the afterOpen
    // handler then refills their pick list when it opens.
    m_dm.Qpodprihodi.close();
    m_dm.followKind();
    // Called once the pick lists are set, so that the grid takes them over together.
    DBGrid8->columnsChanged();
    if (bindAccounts)
        bindAccounts(DBGrid6, DBGrid7);
    // The treasury command stays hidden when the hook is not set, as well as when it answers
    // false.
    Label107->setVisible(treasuryVisible && treasuryVisible());
}

// The flag is lowered before the pending line is settled, so whatever reacts to that line already
// sees line entry as ended. Without an edit in progress the dataset is left alone.
void EpddPage::windowClosed()
{
    m_dm.lineEntry = false;
    if (data::editing(m_dm.Qepdd2))
        m_dm.Qepdd2.checkBrowseMode();
}

void EpddPage::Button2Click()
{
    m_tab.newCalculation();
}

// Needs a current calculation and the openPosting hook, and does nothing when either is lacking.
// The sub-kind code passed along is that of the current line, not of the whole calculation.
void EpddPage::Button6Click()
{
    if (!data::hasRows(m_dm.Qepdd1) || !openPosting)
        return;
    openPosting(m_tab.postingList(), data::number(m_dm.Qepdd2, "podprih_kod"));
}

// Takes the lines over from the payroll chosen in the payroll window; the hook being unset and no
// payroll being open are treated alike.
void EpddPage::Button7Click()
{
    const auto chosen = payroll ? payroll() : std::pair<data::Query*, QString>{nullptr, QString()};
    if (!chosen.first) {
        // This compares text, not numbers: "5000" sorts after "0" and brings the message, while
        // "0" or an empty field ends the command silently.
        if (Edit2->text() > QStringLiteral("0"))
            ui::dialogs().message(QStringLiteral("Избери месец за плата од кој се превзема"));
        return;
    }
    m_tab.fromPayroll(Edit2->text(), *chosen.first, chosen.second);
}

// Read afresh for each print, so the current contents of the edits count. An unset manager hook
// gives an empty name and an unset allowance hook a null query, which the decision print skips.
EpddPrintInput EpddPage::printInput() const
{
    EpddPrintInput in;
    in.invoiceMark = Edit1->text();
    in.decisionDate = me1->text();
    in.upravitel = manager ? manager() : QString();
    in.holidayAllowances = holidayAllowances ? holidayAllowances() : nullptr;
    return in;
}

// All print buttons end here. Only the yearly overview reports progress: the text is set before
// the print is built and cleared with an empty string once the preview call returns.
void EpddPage::print(EpddPrint which)
{
    if (which == EpddPrint::Yearly && m_tab.progress)
        m_tab.progress(QStringLiteral("Годишен преглед ..."));
    showEpddPrint(which, m_dm, printInput());
    if (which == EpddPrint::Yearly && m_tab.progress)
        m_tab.progress(QString());
}

// Works in two stages. The first click turns on multiple selection and stops there if no row is
// selected; a later click copies the rows selected meanwhile. Multiple selection is not turned off
// again here.
void EpddPage::Label103Click()
{
    if (!DBGrid8->multiSelect()) {
        DBGrid8->setMultiSelect(true);
        if (DBGrid8->selectedRows().isEmpty())
            return;
    }
    // The lines are remembered by their idepdd2 key, because row positions can shift when the
    // dataset is read again.
    QList<int> ids;
    for (const int row : DBGrid8->selectedRows())
        ids << DBGrid8->valueAt(row, QStringLiteral("idepdd2")).toInt();
    m_tab.copyLines(ids);
    // Paste follows what m_tab really holds, so an empty copy leaves it disabled.
    Label104->setEnabled(m_tab.hasCopiedLines());
}

// Disabling the command afterwards allows one paste per copy; pasting the lines again takes a new
// copy.
void EpddPage::Label104Click()
{
    m_tab.paste();
    Label104->setEnabled(false);
}

// Without a voucher link there is nothing to look up, and the document window is not called.
void EpddPage::Image11Click()
{
    const std::optional<QString> link = m_tab.voucherLink();
    if (link && showDocuments)
        showDocuments(*link, m_dm.currentNumber());
}

void EpddPage::searchPayee()
{
    // The text just typed has to reach the dataset first; otherwise the test below and the search
    // would read the previous value of baraj.
    DBGrid8->commit();
    if (!data::hasRows(m_dm.Qepdd2) || F(m_dm.Qepdd2, "baraj")->asString().trimmed().isEmpty())
        return;
    // Only several matches need a choice, so only then is the list opened and given the focus. Any
    // other result leaves the operator in the lines.
    if (m_tab.search() == EpddTab::Found::Many) {
        DBGrid9->setFixedHeight(508);
        DBGrid9->show();
        DBGrid9->raise();
        DBGrid9->setFocus();
    }
}

} // namespace kovra::statutory
