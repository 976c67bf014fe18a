/*
 * Builds window layouts through small handles that wrap a Qt layout, and derives the keyboard
 * order from the result. The layouts made here are set on a widget or nested in an outer layout,
 * which then owns them. Lines that wrap come from FlowLayout, whose arrange both measures and
 * places, so heightForWidth and setGeometry agree. readingOrder walks the same layouts
 * recursively, and applyReadingOrder chains what it finds. Event filters owned by the watched
 * widget run actions for hover and mouse events.
 */
#include "ui/layout.h"

#include "ui/doubleclick.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

namespace kovra::ui {

namespace {

QBoxLayout* attach(QWidget* widget, QBoxLayout* layout)
{
    // A widget takes a new layout only when it has none. Deleting the old one leaves the widgets
    // it managed as children of `widget`.
    delete widget->layout();
    widget->setLayout(layout);
    return layout;
}

QLabel* labelFor(const QString& text, QWidget* w)
{
    auto* label = new QLabel(text);
    label->setBuddy(w);
    return label;
}

void collect(QLayout* layout, QList<QWidget*>& out);

void collectWidget(QWidget* w, QList<QWidget*>& out)
{
    if (!w)
        return;
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        // The tab widget is a stop itself, ahead of the controls on its pages; pages that are not
        // showing are included.
        out << tabs;
        for (int i = 0; i < tabs->count(); ++i)
            collectWidget(tabs->widget(i), out);
        return;
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
        for (int i = 0; i < stack->count(); ++i)
            collectWidget(stack->widget(i), out);
        return;
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && scroll->widget()) {
        collectWidget(scroll->widget(), out);
        return;
    }
    // A control that takes the Tab key ends the descent, so the inner parts of a composite one,
    // such as a spin box's line edit, are not listed.
    if (w->focusPolicy() & Qt::TabFocus) {
        out << w;
        return;
    }
    if (w->layout())
        collect(w->layout(), out);
}

void collect(QLayout* layout, QList<QWidget*>& out)
{
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        for (int r = 0; r < form->rowCount(); ++r) {
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
                QLayoutItem* item = form->itemAt(r, role);
                if (!item)
                    continue;
                if (item->widget())
                    collectWidget(item->widget(), out);
                else if (item->layout())
                    collect(item->layout(), out);
            }
        }
        return;
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            collectWidget(item->widget(), out);
        else if (item->layout())
            collect(item->layout(), out);
    }
}

} // namespace

Box Box::vertical(QWidget* widget) { return Box(attach(widget, new QVBoxLayout)); }

Box Box::horizontal(QWidget* widget) { return Box(attach(widget, new QHBoxLayout)); }

Box& Box::add(QWidget* w, int stretch, Qt::Alignment align)
{
    m_layout->addWidget(w, stretch, align);
    return *this;
}

Box& Box::labelled(const QString& text, QWidget* w, int stretch)
{
    return labelled(labelFor(text, w), w, stretch);
}

Box& Box::labelled(QLabel* label, QWidget* w, int stretch)
{
    label->setBuddy(w);
    m_layout->addWidget(label);
    m_layout->addWidget(w, stretch);
    return *this;
}

Box& Box::stretch(int factor)
{
    m_layout->addStretch(factor);
    return *this;
}

Box& Box::spacing(int pixels)
{
    m_layout->addSpacing(pixels);
    return *this;
}

Box& Box::buttons(std::initializer_list<QAbstractButton*> list)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QAbstractButton* b : list)
        row->addWidget(b);
    m_layout->addLayout(row);
    return *this;
}

Box Box::row(int stretch)
{
    auto* l = new QHBoxLayout;
    m_layout->addLayout(l, stretch);
    return Box(l);
}

Box Box::column(int stretch)
{
    auto* l = new QVBoxLayout;
    m_layout->addLayout(l, stretch);
    return Box(l);
}

Box Box::panel(QWidget* panel, Qt::Orientation orientation, int stretch)
{
    m_layout->addWidget(panel, stretch);
    return orientation == Qt::Vertical ? vertical(panel) : horizontal(panel);
}

Box Box::page(QTabWidget* tabs, QWidget* page, const QString& caption, Qt::Orientation orientation)
{
    tabs->addTab(page, caption);
    return orientation == Qt::Vertical ? vertical(page) : horizontal(page);
}

Flow Box::flow(int stretch)
{
    auto* l = new FlowLayout;
    m_layout->addLayout(l, stretch);
    return Flow(l);
}

Fields Box::fields(int stretch)
{
    auto* l = new QFormLayout;
    l->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_layout->addLayout(l, stretch);
    return Fields(l);
}

Fields& Fields::add(const QString& label, QWidget* w)
{
    return add(labelFor(label, w), w);
}

Fields& Fields::add(QLabel* label, QWidget* w)
{
    label->setBuddy(w);
    m_layout->addRow(label, w);
    return *this;
}

Fields& Fields::add(const QString& label, std::initializer_list<QWidget*> row)
{
    auto* line = new QHBoxLayout;
    for (QWidget* w : row)
        line->addWidget(w);
    QLabel* l = new QLabel(label);
    // A label has one buddy, so the first control gets it; an empty row leaves the label without
    // one.
    if (row.size() > 0)
        l->setBuddy(*row.begin());
    m_layout->addRow(l, line);
    return *this;
}

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

FlowLayout::~FlowLayout()
{
    // QLayout leaves its items to the derived class. Deleting a widget's item does not delete the
    // widget.
    while (!m_items.isEmpty())
        delete m_items.takeLast();
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

void FlowLayout::addNested(QLayout* layout)
{
    // addItem only stores the pointer; addChildLayout makes this layout the parent and moves the
    // nested widgets to this layout's widget.
    addChildLayout(layout);
    addItem(layout);
}

void FlowLayout::insertWidget(int index, QWidget* w)
{
    addChildWidget(w);
    m_items.insert(std::clamp(index, 0, int(m_items.size())), new QWidgetItem(w));
    invalidate();
}

int FlowLayout::count() const { return int(m_items.size()); }

// value() gives null outside the range, which is how Qt's walks over a layout find its end.
QLayoutItem* FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    // A line can hold a single item, so the largest item sets the minimum: items at least 80 and
    // 120 wide with margins of 9 need 138. The height of wrapped lines comes from heightForWidth
    // instead.
    QSize size;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    const int gap = horizontalGap();
    for (QLayoutItem* item : m_items) {
        // Hidden widgets are empty and skipped, but a spacer also reports itself empty, so it
        // needs the second test.
        if (item->isEmpty() && !item->spacerItem())
            continue;
        width += (width ? gap : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::horizontalGap() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    // A style may answer -1 when it has no single spacing for all controls; 6 stands in for that
    // and for a layout without a widget.
    const int gap = w ? w->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, w) : -1;
    return gap >= 0 ? gap : 6;
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect r = rect.marginsRemoved(contentsMargins());
    const int gap = horizontalGap();
    const int lineGap = std::max(2, gap / 2);
    int y = r.y();
    QList<std::pair<QLayoutItem*, QSize>> line;
    int x = r.x();
    int lineHeight = 0;
    const auto place = [&] {
        if (apply)
            for (const auto& [item, size] : line) {
                // Centred on the line, like a row of a box layout.
                const int top = y + (lineHeight - size.height()) / 2;
                item->setGeometry(QRect(QPoint(item->geometry().x(), top), size));
            }
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty() && !item->spacerItem())
            continue;
        QSize size = item->sizeHint();
        // A hint of 400 in a width of 300 is cut to 300, or to 350 if that is the item's minimum,
        // and then sticks out.
        size.setWidth(std::min(size.width(), std::max(r.width(), item->minimumSize().width())));
        // The first item of a line is taken however wide it is. In a width of 300 with a gap of 6,
        // items of 140, 140 and 60 would start at 0, 146 and 292; the third would end at 352, so
        // it wraps.
        if (!line.isEmpty() && x + size.width() > r.x() + r.width()) {
            place();
            y += lineHeight + lineGap;
            x = r.x();
            lineHeight = 0;
            line.clear();
        }
        if (line.isEmpty() && item->spacerItem())
            continue; // a gap does not start a line
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        line.append({item, size});
        x += size.width() + gap;
        lineHeight = std::max(lineHeight, size.height());
    }
    place();
    const QMargins m = contentsMargins();
    return y + lineHeight - r.y() + m.top() + m.bottom();
}

Flow Flow::on(QWidget* widget)
{
    delete widget->layout();
    return Flow(new FlowLayout(widget));
}

Flow Flow::scrolling(QWidget* page)
{
    delete page->layout();
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width, so the flow wraps to it and the height is
    // what scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    scroll->setWidget(inner);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    return Flow(new FlowLayout(inner));
}

Box Flow::block()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    m_layout->addNested(column);
    return Box(column);
}

Flow& Flow::add(QWidget* w)
{
    m_layout->addWidget(w);
    return *this;
}

Flow& Flow::labelled(const QString& text, QWidget* w) { return labelled(labelFor(text, w), w); }

Flow& Flow::labelled(QLabel* label, QWidget* w)
{
    label->setBuddy(w);
    // Label and control form one item of the flow, so a wrap cannot part them.
    auto* pair = new QHBoxLayout;
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(label);
    pair->addWidget(w);
    m_layout->addNested(pair);
    return *this;
}

Flow& Flow::group(std::initializer_list<QWidget*> list)
{
    auto* together = new QHBoxLayout;
    together->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : list)
        together->addWidget(w);
    m_layout->addNested(together);
    return *this;
}

Flow& Flow::spacing(int pixels)
{
    // The space counts as an item with the usual gap on both sides: with 6 between items,
    // spacing(10) leaves 22 pixels between its neighbours on a line.
    m_layout->addItem(new QSpacerItem(pixels, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    return *this;
}

void fitText(QWidget* box, const QString& sample)
{
    const QFontMetrics fm(box->font());
    int need = 0;
    if (auto* edit = qobject_cast<QLineEdit*>(box)) {
        // As QLineEdit sizes itself: text, its margins, then the style's frame.
        const QMargins tm = edit->textMargins();
        const QSize text(fm.horizontalAdvance(sample) + 2 * 2 + tm.left() + tm.right() + 2, fm.height());
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        need = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, edit).width();
    } else {
        // A spin or date box: its own hint with the sample in place of its widest text.
        need = box->sizeHint().width();
        // A hint of 100 with a text 60 wide and a sample 75 wide gives 115; a shorter sample takes
        // nothing off.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(box))
            need += std::max(0, fm.horizontalAdvance(sample) - fm.horizontalAdvance(spin->text()));
    }
    // The maximum is raised first so that the minimum does not pass it. Both only grow, so a later
    // call with a shorter sample does not narrow the box.
    box->setMaximumWidth(std::max(box->maximumWidth(), need));
    box->setMinimumWidth(std::max(box->minimumWidth(), need));
}

QList<QWidget*> readingOrder(QWidget* root)
{
    QList<QWidget*> out;
    if (root->layout())
        collect(root->layout(), out);
    return out;
}

void applyReadingOrder(QWidget* root)
{
    const QList<QWidget*> order = readingOrder(root);
    // setTabOrder puts the second widget after the first, so the pairs are linked from front to
    // back.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

namespace {

// `action` whenever the watched widget gets an event of `type`.
class EventWatch : public QObject {
public:
    EventWatch(QWidget* watched, QEvent::Type type, std::function<void()> action)
        : QObject(watched), m_type(type), m_action(std::move(action))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_type)
            m_action();
        // Passing the event on lets the widget react as usual and other watches on it run too.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
};

} // namespace

void onHover(QWidget* watched, std::function<void()> action)
{
    new EventWatch(watched, QEvent::Enter, std::move(action));
}

void onDoubleClick(QWidget* widget, std::function<void()> action)
{
    new EventWatch(widget, QEvent::MouseButtonDblClick, std::move(action));
}

void onPress(QWidget* widget, std::function<void()> action)
{
    // The second press of a double click arrives as MouseButtonDblClick, so a double click runs
    // this action once.
    new EventWatch(widget, QEvent::MouseButtonPress, std::move(action));
}

} // namespace kovra::ui
