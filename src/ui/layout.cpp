#include "ui/layout.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

namespace kovra::ui {

namespace {

QBoxLayout* attach(QWidget* widget, QBoxLayout* layout)
{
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
    if (row.size() > 0)
        l->setBuddy(*row.begin());
    m_layout->addRow(l, line);
    return *this;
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
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

namespace {

class HoverWatch : public QObject {
public:
    HoverWatch(QWidget* watched, std::function<void()> action) : QObject(watched), m_action(std::move(action))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Enter)
            m_action();
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void onHover(QWidget* watched, std::function<void()> action) { new HoverWatch(watched, std::move(action)); }

} // namespace kovra::ui
