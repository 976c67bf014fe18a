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
#include <QString>

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QLabel;
class QTabWidget;

namespace kovra::ui {

class Fields;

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

// Sets the Tab order of `root`'s controls to the order in which its layouts
// show them: top to bottom, left to right, into panels and tab pages.
void applyReadingOrder(QWidget* root);
// The controls in that order (for tests and for forms that adjust the order).
QList<QWidget*> readingOrder(QWidget* root);

// Runs `action` each time the mouse enters `watched` (outlines, hints); the
// watch ends with the control.
void onHover(QWidget* watched, std::function<void()> action);

} // namespace kovra::ui
