#pragma once
// A short way to lay out a window with Qt layouts: rows, columns, panels,
// tabs, labelled fields and button rows, written in reading order. The
// keyboard order of a form follows the same reading order (applyReadingOrder,
// which Form runs when first shown).
//
//   ui::Box form = ui::Box::vertical(this);
//   form.row().labelled("Број", Edit1).add(Button1).stretch();
//   form.add(DBGrid1, 1);
//   form.buttons({Button2, Button3});

#include <QBoxLayout>
#include <QFormLayout>
#include <QLayout>
#include <QString>

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QLabel;
class QTabWidget;

namespace kovra::ui {

class Fields;
class Flow;

class Box {
public:
    explicit Box(QBoxLayout* layout) : m_layout(layout) {}

    // A new layout on `widget` (a form, panel or tab page).
    static Box vertical(QWidget* widget);
    static Box horizontal(QWidget* widget);

    Box& add(QWidget* w, int stretch = 0, Qt::Alignment align = {});
    // A label for `w` followed by `w` (the label is its buddy, so Alt+letter works).
    Box& labelled(const QString& text, QWidget* w, int stretch = 0);
    Box& labelled(QLabel* label, QWidget* w, int stretch = 0);
    Box& stretch(int factor = 1);
    Box& spacing(int pixels);
    // Buttons in a row at the right end of a new line.
    Box& buttons(std::initializer_list<QAbstractButton*> list);

    Box row(int stretch = 0);
    Box column(int stretch = 0);
    // A row whose controls wrap onto further lines when the window is
    // narrower than the row (see Flow).
    Flow flow(int stretch = 0);
    // Adds `panel` (any container: QFrame, QGroupBox, QWidget) and returns the
    // box inside it.
    Box panel(QWidget* panel, Qt::Orientation orientation = Qt::Vertical, int stretch = 0);
    // Adds `page` to `tabs` with `caption` and returns the box inside it;
    // `tabs` must be in the layout already (add it first).
    static Box page(QTabWidget* tabs, QWidget* page, const QString& caption,
                    Qt::Orientation orientation = Qt::Vertical);
    // Label and control pairs in two aligned columns.
    Fields fields(int stretch = 0);

    QBoxLayout* layout() const { return m_layout; }

private:
    QBoxLayout* m_layout;
};

class Fields {
public:
    explicit Fields(QFormLayout* layout) : m_layout(layout) {}
    Fields& add(const QString& label, QWidget* w);
    Fields& add(QLabel* label, QWidget* w);
    // Several controls on one line after the label.
    Fields& add(const QString& label, std::initializer_list<QWidget*> row);
    QFormLayout* layout() const { return m_layout; }

private:
    QFormLayout* m_layout;
};

// Lays its items out left to right and starts a new line where the next one
// would not fit; the height follows the width (heightForWidth), so a window
// narrower than the whole row stays usable instead of cutting controls off.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    // A layout of items that stay together on one line.
    void addNested(QLayout* layout);
    // `w` at `index` among the items, e.g. just after the control it
    // belongs beside.
    void insertWidget(int index, QWidget* w);

private:
    int arrange(const QRect& rect, bool apply) const;
    int horizontalGap() const;
    QList<QLayoutItem*> m_items;
};

// The builder of a wrapping row: controls, labelled pairs (kept together on
// one line) and gaps, in reading order.
//
//   ui::Flow strip = form.flow();
//   strip.labelled("Од", ME1).add(ME2).spacing(6).add(Button12);
class Flow {
public:
    explicit Flow(FlowLayout* layout) : m_layout(layout) {}
    // A new wrapping layout on `widget` (a panel or group box).
    static Flow on(QWidget* widget);

    // A new wrapping layout on a page of limited height (a sub-tab page):
    // the page scrolls down when the wrapped lines need more height than it
    // has. Blocks of rows and columns go in with `block`.
    static Flow scrolling(QWidget* page);

    Flow& add(QWidget* w);
    // A column of controls and rows that wraps as one piece.
    Box block();
    Flow& labelled(const QString& text, QWidget* w);
    Flow& labelled(QLabel* label, QWidget* w);
    // Controls that always stay side by side, such as a range's two ends.
    Flow& group(std::initializer_list<QWidget*> list);
    Flow& spacing(int pixels);

    FlowLayout* layout() const { return m_layout; }

private:
    FlowLayout* m_layout;
};

// Gives a text box (line edit, spin or date box) at least the width that
// shows `sample` whole, e.g. "31.12.2026" for a date or "2026" for a year.
void fitText(QWidget* box, const QString& sample);

// Sets the Tab order of `root`'s controls to the order in which its layouts
// show them: top to bottom, left to right, into panels and tab pages.
void applyReadingOrder(QWidget* root);
// The controls in that order (for tests and for forms that adjust the order).
QList<QWidget*> readingOrder(QWidget* root);

// Runs `action` each time the mouse enters `watched` (outlines, hints); the
// watch ends with the control.
void onHover(QWidget* watched, std::function<void()> action);

} // namespace kovra::ui
