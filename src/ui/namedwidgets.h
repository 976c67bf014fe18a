#pragma once
// Controls of pages built into another window's tabs, named as the system
// names them (their objectName), for pages that are no ui::Form of their own.

#include "ui/form.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace kovra::ui {

// A child `W` of `parent` made from `args`, named `name`.
template <class W, class... Args>
W* named(QWidget* parent, const char* name, Args&&... args)
{
    W* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A named label in bold: a page's title.
inline QLabel* namedTitle(QWidget* parent, const char* name, const QString& text)
{
    auto* l = named<QLabel>(parent, name, text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A named button with its caption that runs `click`.
inline QPushButton* namedButton(QWidget* parent, const char* name, const char* caption, std::function<void()> click)
{
    auto* b = named<QPushButton>(parent, name, QString::fromUtf8(caption));
    onClick(b, std::move(click));
    return b;
}

} // namespace kovra::ui
