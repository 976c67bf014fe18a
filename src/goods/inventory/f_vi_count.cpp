// The panel "Периодичен попис" of the sub-tab "Документи": the count
// of the current warehouse, kind and date compared with the book and
// printed (frxRkusvis), the shortage and surplus documents generated, and
// the count document filled with the stock or its negative lines settled.
// The rules are goods/inventory/count.h.

#include "goods/inventory/f_vi_count.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/inventory/count_print.h"
#include "goods/inventory/dm1_count.h"
#include "goods/prices/f_vi_prices.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/preview.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

namespace kovra::goods {

using data::F;
using data::hasRows;
using data::text;

namespace {

// Zero-based position in PageControl2; putting a page in front of it would move these controls to
// the wrong tab.
constexpr int kDocumentsTab = 8;

} // namespace

// The window becomes the Qt parent and deletes the panel with itself. Its PageControl2 must
// already hold the documents page, because the page's layout is used here without a null check.
CountPanel::CountPanel(Tf_vi& window, shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Goods& goods)
    : QObject(&window), m_w(window), m_shell(shell), m_clients(clients), m_goods(goods)
{
    QWidget* documents = m_w.PageControl2->widget(kDocumentsTab);
    // Creates the button, stores it in the member passed by reference and ties the click, so the
    // member must be filled through this helper before the rows below lay it out.
    auto button = [this](QPushButton*& b, const char* name, const QString& caption, std::function<void()> click) {
        b = m_w.create<QPushButton>(name, caption);
        ui::onClick(b, std::move(click));
    };
    button(Button232, "Button232", QStringLiteral("Кусок Вишок"), [this] { Button232Click(); });
    button(Button233, "Button233", QStringLiteral("Генерирај Кусок"), [this] { Button233Click(); });
    button(Button234, "Button234", QStringLiteral("Генерирај Вишок"), [this] { Button234Click(); });
    CheckBox68 = m_w.create<QCheckBox>("CheckBox68", QStringLiteral("Кусок"));
    CheckBox69 = m_w.create<QCheckBox>("CheckBox69", QStringLiteral("Вишок"));
    CheckBox89 = m_w.create<QCheckBox>("CheckBox89", QStringLiteral("СБ"));
    CheckBox90 = m_w.create<QCheckBox>("CheckBox90", QStringLiteral("Парцијален/целосен"));
    CheckBox102 = m_w.create<QCheckBox>("CheckBox102", QStringLiteral("<>0"));
    // Starts ticked; its state is read at each click of Label419 or Label435 and handed to the
    // stock fill.
    CheckBox102->setChecked(true);
    Label419 = ui::commandLabel(documents, "Label419", QStringLiteral("Пополни период.  со залиха"), {}, [this] { Label419Click(); });
    // Shares its handler with Label419, so a change in Label419Click changes both commands.
    Label435 = ui::commandLabel(documents, "Label435", QStringLiteral("Пополни документ со залиха"), {}, [this] { Label419Click(); });
    Label420 = ui::commandLabel(documents, "Label420", QStringLiteral("Среди пописи по ЛОТ"),
                                QStringLiteral("Ги средува негативните количини во позитивните за ЛОТ"), [this] { Label420Click(); });
    Label250 = ui::commandLabel(documents, "Label250", QStringLiteral("Превземи цени за попис од состојба од мината година за МАГАЦИН"), {},
                                [this] { Label250Click(); });
    Label443 = ui::commandLabel(documents, "Label443", QStringLiteral("Пополни цени за попис П1"), {}, [this] { Label443Click(); });

    // Qt allows one layout per widget, so a box layout already on the page is reused and the rows
    // join it; a new vertical one is made for a page without any.
    ui::Box page = [&] {
        if (auto* existing = qobject_cast<QBoxLayout*>(documents->layout()))
            return ui::Box(existing);
        return ui::Box::vertical(documents);
    }();
    page.row()
        .add(new QLabel(QStringLiteral("Периодичен попис"), documents))
        .add(Button232)
        .add(CheckBox68)
        .add(CheckBox69)
        .add(CheckBox89)
        .add(CheckBox90)
        .add(Button233)
        .add(Button234)
        .stretch();
    page.row().add(Label419).add(Label435).add(CheckBox102).spacing(20).add(Label420).stretch();
    page.row().add(Label250).spacing(20).add(Label443).stretch();
}

// Does nothing while the window has no status bar, so callers need no check of their own.
void CountPanel::status(const QString& text)
{
    if (m_w.StatusBar1)
        m_w.StatusBar1->showMessage(text);
}

// Reads the controls and the client's flag afresh at each call, so a tick changed between two
// commands counts in the next one. The flag turns bySummaryName on at exactly 1; other values
// leave it off.
CountOptions CountPanel::countOptions()
{
    CountOptions o;
    o.kusok = CheckBox68->isChecked();
    o.visok = CheckBox69->isChecked();
    o.serials = CheckBox89->isChecked();
    o.partial = CheckBox90->isChecked();
    o.bySummaryName = m_clients.clientFlag(QStringLiteral("rediabc")) == 1;
    return o;
}

// Saves open documents first, because the comparison works through the connection and not on the
// edited datasets. Clearing m_count before the row check means that without an open document the
// result is empty, not the comparison of an earlier one.
void CountPanel::kusok_visok()
{
    m_goods.saveOpenDocuments();
    m_count = {};
    if (!hasRows(m_goods.Qvlez1))
        return;
    m_count = compareCount(m_goods.connection(), m_goods.writer(), text(m_goods.QMag_vl, "mag"),
                           text(m_goods.Qdok_vl, "dok"), F(m_goods.Qvlez1, "data")->asDate(), countOptions(),
                           serialBalancesOf(m_goods));
}

// Compares anew at each click, so the print shows the document and ticks of this moment. The row
// check is repeated because kusok_visok returns without a signal when no document is open, and the
// title below reads fields of that row.
void CountPanel::Button232Click()
{
    kusok_visok();
    if (!hasRows(m_goods.Qvlez1))
        return;
    const data::Session& s = m_goods.writer();
    CountTitle t;
    t.mag = text(m_goods.QMag_vl, "mag");
    t.mag_opis = text(m_goods.QMag_vl, "mag_opis");
    t.data = F(m_goods.Qvlez1, "data")->asDate();
    t.klient = s.clientName;
    t.mesto = s.clientPlace;
    t.godina = s.godina;
    shell::openPreview(countReport(m_count, t), QStringLiteral("frxRkusvis"));
}

// Builds one kind of difference document, then moves to it and rebuilds the stock of its items.
// The ticks are set first because countOptions reads them: for a shortage CheckBox68 goes on and
// CheckBox69 off, for a surplus the reverse. They stay that way afterwards, also when no document
// is open.
void CountPanel::generate(Difference which)
{
    const bool shortage = which == Difference::Shortage;
    CheckBox68->setChecked(shortage);
    CheckBox69->setChecked(!shortage);
    m_goods.saveOpenDocuments();
    if (!hasRows(m_goods.Qvlez1))
        return;
    // Kept as a copy, since it is still needed after lociraj_dokument, when the current row may be
    // another one.
    const QString mag = text(m_goods.QMag_vl, "mag");
    status(QStringLiteral("Формирање на нови документи"));
    const GeneratedDifference g =
        generateDifference(m_goods.connection(), m_goods.writer(), m_shell.clock(), which, mag,
                           text(m_goods.Qdok_vl, "dok"), F(m_goods.Qvlez1, "data")->asDate(), countOptions(),
                           serialBalancesOf(m_goods));
    // A message means there is no new document to go to: the progress text is cleared, and the
    // return keeps the steps below from using g's key.
    if (!g.message.isEmpty()) {
        status(QString());
        ui::dialogs().message(g.message);
        return;
    }
    // Warehouse 01 and number 15 after a shortage end the text with "Кусок 01 15".
    status((shortage ? QStringLiteral("Формирање на Кусок ") : QStringLiteral("Формирање на Вишок "))
                            + mag + u' ' + QString::number(g.broj));
    m_goods.lociraj_dokument(g.dokbroj1);
    // The new document's items in the stock cache.
    std::vector<std::pair<QString, QString>> pairs;
    {
        // With distinct, an item on several lines is rebuilt once. The inner block ends the query
        // before rebuildStock starts its own work.
        auto q = m_goods.connection().query(data::Sql("select distinct itemno from dok2 where dokbroj1=?", {g.dokbroj1}));
        while (q.next())
            pairs.emplace_back(mag, q.text(0));
    }
    // Comes after the document is stored; each pair carries the same warehouse, the one the count
    // belongs to.
    rebuildStock(m_goods, pairs);
}

void CountPanel::Button233Click() { generate(Difference::Shortage); }

void CountPanel::Button234Click() { generate(Difference::Surplus); }

// Serves both fill labels. An empty key means no current document, and nothing happens. The
// outcome is read in order: a status text goes to the status bar, otherwise a message opens a
// dialog, and either one ends the command; the document is located again when both are empty.
void CountPanel::Label419Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    const FillOutcome out = fillCountWithStock(m_goods.connection(), m_goods.writer(), key, m_shell.wholeDocument(),
                                               CheckBox102->isChecked());
    if (!out.status.isEmpty()) {
        status(out.status);
        return;
    }
    if (!out.message.isEmpty()) {
        ui::dialogs().message(out.message);
        return;
    }
    m_goods.lociraj_dokument(key);
}

// Takes the key before the write and uses the same key to locate the document after it, so the
// operator stays on the document that was settled. The two price commands below follow the same
// steps.
void CountPanel::Label420Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    settleCountLots(m_goods.connection(), m_goods.writer(), key);
    m_goods.lociraj_dokument(key);
}

// Works on the whole current document by its key; the selected line plays no part.
void CountPanel::Label250Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    countPricesFromLastYearStock(m_goods.connection(), m_goods.writer(), key);
    m_goods.lociraj_dokument(key);
}

// Differs from Label250Click in the source of the prices alone, so a change to the key check or to
// the final locate belongs in both.
void CountPanel::Label443Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    countRetailPrices(m_goods.connection(), m_goods.writer(), key);
    m_goods.lociraj_dokument(key);
}

} // namespace kovra::goods
