/*
 * Turns Qt's events for a window into guarded handler calls and fits the window to its screen.
 * Showing runs through setVisible, which sizes the window, then showEvent, which sets the tab
 * order and calls FormShow. Key presses meet an application-wide filter that offers them to the
 * nearest form above the focused control. A modal form waits in its own event loop until a hide
 * ends it. One static list holds the live forms, another those being destroyed, whose focus and
 * key hooks stay silent.
 */
#include "ui/form.h"

#include "ui/layout.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <algorithm>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSet>
#include <QVBoxLayout>

namespace kovra::ui {

// Catches only what derives from std::exception. A result the action was to assign keeps its
// initial value when the action throws before that, so a throwing FormCloseQuery lets the form
// close.
void guard(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        reportException(e);
    }
}

// Delivers key presses to the innermost form of the focused control before
// the control sees them.
class KeyPreviewFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !obj->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(obj);
        // Key events climb from the focused control to its parents; preview once.
        if (w != QApplication::focusWidget())
            return false;
        // The search ends at the first form found: when one form lies inside another, the outer
        // one is not asked, even if the inner one lets the key pass.
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (auto* form = qobject_cast<Form*>(p))
                return form->previewKey(static_cast<QKeyEvent*>(e));
        }
        return false;
    }
};

namespace {

QSet<const QWidget*>& dying()
{
    static QSet<const QWidget*> forms;
    return forms;
}

std::vector<Form*>& registry()
{
    static std::vector<Form*> forms;
    return forms;
}

void installKeyPreview()
{
    // The constructor of every form comes here, but one filter must serve them all, or a key would
    // be previewed several times. Without an application the flag stays false and the next form
    // tries again.
    static bool installed = false;
    if (installed || !qApp)
        return;
    qApp->installEventFilter(new KeyPreviewFilter(qApp));
    installed = true;
}

bool insideItemView(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p))
            return true;
    return false;
}

bool entersAsTab(QWidget* w)
{
    if (!w || insideItemView(w))
        return false;
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w)
           || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w->parentWidget());
}

class FocusHook : public QObject {
public:
    enum Kind { Enter, Exit, Key };
    FocusHook(QWidget* w, Kind kind, std::function<void()> f)
        : QObject(w), m_kind(kind), m_focus(std::move(f))
    {
        w->installEventFilter(this);
    }
    FocusHook(QWidget* w, std::function<bool(QKeyEvent*)> f)
        : QObject(w), m_kind(Key), m_key(std::move(f))
    {
        w->installEventFilter(this);
    }

    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (m_kind == Key && e->type() == QEvent::KeyPress && !inDyingForm(static_cast<QWidget*>(obj))) {
            bool consumed = false;
            guard([&] { consumed = m_key(static_cast<QKeyEvent*>(e)); });
            return consumed;
        }
        auto* fe = dynamic_cast<QFocusEvent*>(e);
        // Opening a menu or switching windows also moves the focus, but the operator has not left
        // the control.
        if (!fe || fe->reason() == Qt::PopupFocusReason || fe->reason() == Qt::ActiveWindowFocusReason)
            return false;
        if (inDyingForm(static_cast<QWidget*>(obj)))
            return false;
        if ((m_kind == Enter && e->type() == QEvent::FocusIn) || (m_kind == Exit && e->type() == QEvent::FocusOut))
            guard(m_focus);
        return false;
    }

private:
    Kind m_kind;
    std::function<void()> m_focus;
    std::function<bool(QKeyEvent*)> m_key;
};

} // namespace

std::function<void(Form&)> Form::translator;
std::function<void(Form&)> Form::helpRequest;

Form::Form(QWidget* parent)
    : QWidget(parent)
{
    installKeyPreview();
    registry().push_back(this);
}

bool inDyingForm(const QWidget* w)
{
    if (dying().isEmpty())
        return false;
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (dying().contains(p))
            return true;
    return false;
}

Form::~Form()
{
    // The derived form's members are gone: its controls go now, while their
    // handlers are held back (a deleted control hands the focus on).
    dying().insert(this);
    // Left to QWidget's destructor, the controls would go after the form had left dying(), and
    // their hooks would run. The list is read afresh each round because deletions shorten it.
    while (!children().isEmpty())
        delete children().constFirst();
    dying().remove(this);
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<Form*>& Form::all() { return registry(); }

void Form::translate()
{
    if (translator)
        guard([this] { translator(*this); });
}

void Form::translateAll()
{
    // A copy, because a translator that creates a form adds to the registry, which could
    // invalidate the iteration.
    const std::vector<Form*> forms = registry();
    for (Form* f : forms)
        f->translate();
}

bool Form::previewKey(QKeyEvent* e)
{
    // The order matters: the help key comes before FormKeyDown, which therefore cannot take it,
    // and Enter becomes a tab step only if FormKeyDown left it alone. Switching key preview off
    // skips FormKeyDown alone.
    if (e->key() == Qt::Key_F1 && (e->modifiers() & Qt::ShiftModifier) && helpRequest) {
        guard([this] { helpRequest(*this); });
        return true;
    }
    bool consumed = false;
    if (m_keyPreview)
        guard([&] { consumed = FormKeyDown(e); });
    if (consumed)
        return true;
    if (m_enterAsTab && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && entersAsTab(QApplication::focusWidget())) {
        focusNextPrevChild(!(e->modifiers() & Qt::ShiftModifier));
        return true;
    }
    return false;
}

bool Form::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        guard([this] { FormActivate(); });
    else if (e->type() == QEvent::WindowDeactivate)
        guard([this] { FormDeactivate(); });
    return QWidget::event(e);
}

void Form::closeEvent(QCloseEvent* e)
{
    bool mayClose = true;
    guard([&] { mayClose = FormCloseQuery(); });
    if (!mayClose) {
        e->ignore();
        return;
    }
    guard([this] { FormClose(); });
    e->accept();
}

void Form::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (e->spontaneous())
        return;
    if (m_autoTabOrder && !m_tabOrderDone) {
        // Done before FormShow, so a handler that sets its own order there has the last word.
        applyReadingOrder(this);
        m_tabOrderDone = true;
    }
    guard([this] { FormShow(); });
}

void Form::setVisible(bool visible)
{
    // Fitted before QWidget shows it, so the window does not appear at one size and jump to
    // another.
    if (visible && isWindow() && !isVisible())
        guard([this] { fitToScreen(); });
    QWidget::setVisible(visible);
}

namespace {

// Date and masked boxes show their whole text however tight their row is.
void fitTextBoxes(QWidget* form)
{
    // Day, month and hour of the sample have two digits, so a format without leading zeros also
    // gets its full width.
    for (QDateTimeEdit* e : form->findChildren<QDateTimeEdit*>())
        fitText(e, QDateTime(QDate(2026, 12, 28), QTime(20, 58, 58)).toString(e->displayFormat()));
    // A mask showing ten characters is measured as ten eights, whether the box is empty or filled.
    // Cell editors and the line edit inside a spin box are left out.
    for (QLineEdit* e : form->findChildren<QLineEdit*>())
        if (!e->inputMask().isEmpty() && !insideItemView(e) && !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
            fitText(e, QString(e->displayText().size(), u'8'));
}

} // namespace

namespace {

// The room a window has on its screen: the available area less the window
// system's frame, as far as it is known before showing.
QSize roomOnScreen(QWidget* window, QRect* area = nullptr, QSize* frame = nullptr)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (!window->testAttribute(Qt::WA_WState_Created))
        window->winId();
    const QSize f = window->frameGeometry().size() - window->size();
    if (area)
        *area = screen->availableGeometry();
    if (frame)
        *frame = f;
    return screen->availableGeometry().size() - f;
}

} // namespace

void holdToScreen(QWidget* window)
{
    QRect area;
    QSize frame;
    const QSize room = roomOnScreen(window, &area, &frame);
    if (area.isEmpty())
        return;
    window->setMaximumSize(window->maximumSize().boundedTo(room));
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    if (window->testAttribute(Qt::WA_Moved)) {
        // A window placed by the program stays on the screen.
        const int right = std::max(area.left(), area.right() + 1 - window->width() - frame.width());
        // QRect's right() and bottom() are inclusive, hence the + 1. On an area 1920 wide starting
        // at 0, a window of 800 with a frame of 16 may start at 1104 at most. The outer max keeps
        // the limit from falling below the area's edge, as std::clamp requires.
        const int bottom = std::max(area.top(), area.bottom() + 1 - window->height() - frame.height());
        const QPoint at(std::clamp(window->x(), area.left(), right), std::clamp(window->y(), area.top(), bottom));
        if (at != window->pos())
            window->move(at);
    }
}

void Form::fitToScreen()
{
    if (!m_boxesFitted) {
        fitTextBoxes(this);
        m_boxesFitted = true;
    }
    const QSize room = roomOnScreen(this);
    // Checked after the text boxes were widened, as that can raise the layout's minimum. Once a
    // scroll area exists, layout() is the outer one around it, so this is not repeated.
    if (QLayout* l = layout(); l && !m_scroll) {
        const QSize least = l->totalMinimumSize();
        const int width = std::min(room.width(), std::max(size().width(), least.width()));
        // Wrapping layouts grow taller as they get narrower, so the height is asked for at the
        // width the window is expected to have.
        const int height = l->hasHeightForWidth() ? std::max(least.height(), l->minimumHeightForWidth(width))
                                                  : least.height();
        if (least.width() > room.width() || height > room.height()) {
            putInScrollArea();
            // As much of the controls as the screen shows, as wide as they
            // would like, with room for the scroll bar down the side when
            // they are taller than the screen.
            const int bar = height > room.height() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
            // The layout now belongs to the page, but `l` and `least` still hold. With a least
            // size of 1200 x 1300, a hint 1250 wide, a bar of 17 and room for 1904 x 1001, a
            // smaller window becomes 1267 x 1001.
            const int wide = std::max(least.width(), l->sizeHint().width()) + bar;
            resize(size().expandedTo(QSize(wide, height)).boundedTo(room));
        }
    }
    holdToScreen(this);
}

void Form::putInScrollArea()
{
    // The controls and their layout move onto a page inside the scroll area;
    // windows placed by hand (pop-up grids) stay on the form above it.
    auto* page = new QWidget;
    page->setObjectName(objectName() + QStringLiteral("_page"));
    // setLayout takes the layout and its widgets away from the form; only then can the form get
    // the outer layout below.
    page->setLayout(layout());
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(objectName() + QStringLiteral("_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    scroll->lower();
    m_scroll = scroll;
}

void Form::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (!e->spontaneous())
        guard([this] { FormHide(); });
}

DialogForm::DialogForm(QWidget* parent)
    : Form(parent)
{
    setWindowFlag(Qt::Dialog);
}

Answer DialogForm::showModal()
{
    // A form shown again must not return the answer of its last showing.
    m_result = Answer::None;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    m_loop = &loop;
    // FormShow may already have closed the form. Its hideEvent then found no loop to quit, so
    // entering one now would wait for a hide that has already happened.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    if (m_result == Answer::None)
        m_result = Answer::Cancel;
    return m_result;
}

void DialogForm::setModalResult(Answer result)
{
    m_result = result;
    if (result != Answer::None)
        close();
}

void DialogForm::setButtonResult(QAbstractButton* button, Answer result)
{
    connect(button, &QAbstractButton::clicked, this, [this, result] { setModalResult(result); });
}

void DialogForm::keyPressEvent(QKeyEvent* e)
{
    // Enter on the number pad carries the keypad modifier, which is masked out so that it counts
    // as plain.
    if ((e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (e->key() == Qt::Key_Escape) {
            setModalResult(Answer::Cancel);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (QPushButton* b = enterButton()) {
                b->click();
                return;
            }
        }
    }
    Form::keyPressEvent(e);
}

QPushButton* DialogForm::enterButton() const
{
    const auto usable = [this](const QPushButton* b) {
        return b && b->window() == this && b->isVisible() && b->isEnabled();
    };
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); usable(focused))
        return focused;
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->isDefault() && usable(b))
            return b;
    return nullptr;
}

void DialogForm::closeEvent(QCloseEvent* e)
{
    Form::closeEvent(e);
    // A refused close takes its result back; otherwise closing the window later by its title bar
    // would return the refused answer instead of Cancel.
    if (!e->isAccepted() && m_result != Answer::None)
        m_result = Answer::None;
}

void DialogForm::hideEvent(QHideEvent* e)
{
    Form::hideEvent(e);
    // A hide by the program ends showModal even without a close; minimising keeps it waiting.
    if (m_loop && !e->spontaneous())
        m_loop->quit();
}

void onEnter(QWidget* w, std::function<void()> handler) { new FocusHook(w, FocusHook::Enter, std::move(handler)); }

void onExit(QWidget* w, std::function<void()> handler) { new FocusHook(w, FocusHook::Exit, std::move(handler)); }

void onKeyDown(QWidget* w, std::function<bool(QKeyEvent*)> handler) { new FocusHook(w, std::move(handler)); }

void onClick(QAbstractButton* b, std::function<void()> handler)
{
    QObject::connect(b, &QAbstractButton::clicked, b, [h = std::move(handler)] { guard(h); });
}

FormOwner::~FormOwner() { clear(); }

std::vector<QObject*> FormOwner::objects() const
{
    std::vector<QObject*> out;
    for (const Item& i : m_items)
        out.push_back(i.object);
    return out;
}

void FormOwner::clear()
{
    while (!m_items.empty()) {
        // The entry is taken off the list and its global cleared before the delete, so code run by
        // the destructor finds neither a stale entry nor a stale pointer.
        Item item = std::move(m_items.back());
        m_items.pop_back();
        item.forget();
        delete item.object;
    }
    // Only now, since the created objects may use what is kept until their destructors end.
    while (!m_kept.empty())
        m_kept.pop_back();
}

} // namespace kovra::ui
