/*
 * Shows the hits of the last partner or account search as a read-only list in front of a window
 * and hands the picked row to a callback. The base class handles keys, clicks and placement, while
 * the two lists add columns, colours and their own pickCurrent. Both stay hidden until popUp is
 * called after a search.
 */
#include "ledger/masters/pickgrid.h"

#include "ui/form.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace kovra::ledger {

PickGrid::PickGrid(QWidget* parent) : ui::DBGrid(parent)
{
    setReadOnly(true);
    hide();
    // The virtual call happens at click time, when the derived list is fully built, so its own
    // pickCurrent runs.
    onCellClick = [this](int) { ui::guard([this] { pickCurrent(); }); };
    onTitleClick = [this](int) { hide(); };
    onKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            ui::guard([this] { pickCurrent(); });
            return true;
        }
        if (e->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
        return false;
    };
}

void PickGrid::popUp(int height, bool focus)
{
    if (QWidget* w = parentWidget()) {
        // Sits on the parent's bottom edge. In a parent 600 high a height of 200 gives top 400; in
        // one 150 high it shrinks to 150 with top 0.
        const int h = std::min(height, w->height());
        setGeometry(0, std::max(0, w->height() - h), w->width(), h);
    } else {
        resize(width(), height);
    }
    show();
    raise();
    if (focus)
        setFocus();
}

PartnerPickGrid::PartnerPickGrid(Dm1Ledger& dm1, QWidget* parent) : PickGrid(parent)
{
    setDataSource(&dm1.DQnajfir);
    addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 60);
    addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 300);
    addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 120);
    addColumn(QStringLiteral("fir_edb"), QStringLiteral("Даночен број"), 130);
    addColumn(QStringLiteral("fir_adresa"), QStringLiteral("Адреса"), 220);
    onDrawCell = [this](int row, int, ui::CellStyle& style) {
        if (valueAt(row, QStringLiteral("rab")).toInt() == 1)
            style.background = QColor(Qt::green);
    };
    onDblClick = [this] { hide(); };
}

void PartnerPickGrid::pickCurrent()
{
    data::Dataset* ds = dataset();
    // Hidden before the callback, so a handler that pops the list up again is not undone, and an
    // empty list simply closes.
    hide();
    if (!ds || ds->isEmpty())
        return;
    const int firma = ds->fieldByName(QStringLiteral("firma"))->asInteger();
    if (onPicked)
        onPicked(firma);
}

AccountPickGrid::AccountPickGrid(Dm1Ledger& dm1, QWidget* parent) : PickGrid(parent)
{
    setDataSource(&dm1.DQnajkon);
    addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 90);
    addColumn(QStringLiteral("konto_ime"), QStringLiteral("Име на конто"), 420);
    setCopyOnShiftClick(false);
    onDrawCell = [this](int row, int, ui::CellStyle& style) {
        if (valueAt(row, QStringLiteral("konto_vid")).toString() == QLatin1String("S"))
            style.background = QColor(0xA6, 0xCA, 0xF0);   // sky blue
    };
    onMouseUp = [this](QMouseEvent* e) {
        // Only tells the operator; the copying itself is switched off above. Without onStatus
        // nothing is shown.
        if ((e->modifiers() & Qt::ShiftModifier) && onStatus)
            onStatus(QStringLiteral("Kopiranjeto na kontata e onevozmozeno !"));
    };
}

void AccountPickGrid::pickCurrent()
{
    data::Dataset* ds = dataset();
    hide();
    if (!ds || ds->isEmpty())
        return;
    // Copied before the callback, which may run a new search over the same dataset.
    const QString konto = ds->fieldByName(QStringLiteral("konto"))->asString();
    if (onPicked)
        onPicked(konto);
}

// Connects no click handler; the caller does that on the returned button.
QPushButton* linkButton(ui::Form* form, const char* name, const QString& text)
{
    auto* b = form->create<QPushButton>(name, text);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // Translated with the labels, as the terms know it.
    b->setProperty("klasa", QStringLiteral("TLabel"));
    return b;
}

} // namespace kovra::ledger
