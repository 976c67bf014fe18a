#pragma once
// Windows of the program. A window is a class derived from Form (or from
// DialogForm when it is shown modally) whose controls are members named as
// the system names them (Edit1, DBGrid3, Button1), each with the same
// objectName, and whose handlers are methods named after control and event
// (Button1Click, Edit1Exit).

#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QEventLoop;
class QKeyEvent;
class QPushButton;

namespace kovra::ui {

// Runs an operator's action; an exception it throws is shown to the operator
// instead of ending the program (the platform did this for every handler).
void guard(const std::function<void()>& action);
// True while the form holding `w` is being destroyed: its handlers no longer
// run (deleting a focused control moves the focus, which would call them).
bool inDyingForm(const QWidget* w);

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& text) { setWindowTitle(text); }
    // Where the operator is, for a help-desk ticket (Shift+F1): the caption,
    // or what a window says of its current page and document.
    virtual QString helpLocation() const { return caption() + u':'; }

    // A control of this form: created with `args` and this form as parent,
    // objectName set to `name`.
    template <class W, class... Args>
    W* create(const char* name, Args&&... args)
    {
        W* w = new W(std::forward<Args>(args)..., this);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    // Key preview: the form sees every key pressed in its controls first
    // (FormKeyDown). On by default.
    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on) { m_keyPreview = on; }
    // Enter in an edit, combo box or check box moves on like Tab.
    bool enterAsTab() const { return m_enterAsTab; }
    void setEnterAsTab(bool on) { m_enterAsTab = on; }
    // Keyboard order follows the layout's reading order when the form is first
    // shown (see layout.h); switch off for a form that sets its own order.
    void setAutoTabOrder(bool on) { m_autoTabOrder = on; }

    // A window is never larger than the screen it opens on: when first shown
    // (and each time it is shown again) its size and maximum size are held
    // to the screen's available area, and a window whose controls need more
    // room than that gets them in a scroll area. Date, spin and masked boxes
    // are given the width their whole text needs.
    void setVisible(bool visible) override;
    // The scroll area holding the controls once the window needed one.
    QWidget* scrollArea() const { return m_scroll; }

    // Runs the translator over this form (the shell calls it for every form
    // when the session language changes).
    void translate();
    static void translateAll();
    // Every form alive, in creation order.
    static const std::vector<Form*>& all();

    // Filled by the shell: translation of a form's texts, walking its controls
    // by objectName; Shift+F1 in any form (screenshot and help-desk ticket).
    static std::function<void(Form&)> translator;
    static std::function<void(Form&)> helpRequest;

protected:
    // Handlers of the form's own events; exceptions are shown, not passed on.
    virtual void FormShow() {}
    virtual void FormHide() {}
    virtual void FormActivate() {}
    virtual void FormDeactivate() {}
    // False keeps the form open.
    virtual bool FormCloseQuery() { return true; }
    virtual void FormClose() {}
    // With key preview, every key pressed in the form; true consumes it.
    virtual bool FormKeyDown(QKeyEvent* event) { return false; }

    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    friend class KeyPreviewFilter;
    bool previewKey(QKeyEvent* e);
    void fitToScreen();
    void putInScrollArea();

    QWidget* m_scroll = nullptr;
    bool m_boxesFitted = false;
    bool m_keyPreview = true;
    bool m_enterAsTab = false;
    bool m_autoTabOrder = true;
    bool m_tabOrderDone = false;
};

// A form shown modally; showModal() returns when the form closes, with the
// modal result that closed it (Cancel when closed otherwise).
// Keys the focused control leaves alone come to the form: Enter clicks the
// focused push button, else the default one (QPushButton::setDefault); Esc
// closes the form with Cancel.
class DialogForm : public Form {
    Q_OBJECT
public:
    explicit DialogForm(QWidget* parent = nullptr);

    Answer showModal();
    Answer modalResult() const { return m_result; }
    // A result other than None closes the form.
    void setModalResult(Answer result);
    // A click on `button` closes the form with `result`.
    void setButtonResult(QAbstractButton* button, Answer result);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QPushButton* enterButton() const;

    Answer m_result = Answer::None;
    QEventLoop* m_loop = nullptr;
};

// Holds a top-level window to the available area of its screen: its size and
// maximum size, and its position when the program placed it. Forms do this
// themselves when shown; other windows (the report preview) call it.
void holdToScreen(QWidget* window);

// Handlers for plain Qt controls. onExit runs when the focus moves to another
// control (not for menus or when the whole window loses the focus).
void onEnter(QWidget* w, std::function<void()> handler);
void onExit(QWidget* w, std::function<void()> handler);
// True from the handler consumes the key.
void onKeyDown(QWidget* w, std::function<bool(QKeyEvent*)> handler);
void onClick(QAbstractButton* b, std::function<void()> handler);

// The application's ownership of forms and data modules: created once at
// start-up in a fixed order, reached through their global pointers, freed in
// reverse order at exit (the globals are cleared).
class FormOwner {
public:
    FormOwner() = default;
    FormOwner(const FormOwner&) = delete;
    FormOwner& operator=(const FormOwner&) = delete;
    ~FormOwner();

    // Makes a T from `args` (the data-module parts it works on) and names it.
    template <class T, class... Args>
    T* create(T*& global, const char* name, Args&&... args)
    {
        T* object = new T(std::forward<Args>(args)...);
        object->setObjectName(QString::fromLatin1(name));
        global = object;
        m_items.push_back({object, [&global] { global = nullptr; }});
        return object;
    }
    // Something the created objects use (a module that joins them); freed
    // after every created object.
    void keep(std::shared_ptr<void> object) { m_kept.push_back(std::move(object)); }
    // Created objects in creation order.
    std::vector<QObject*> objects() const;
    void clear();

private:
    struct Item {
        QObject* object;
        std::function<void()> forget;
    };
    std::vector<Item> m_items;
    std::vector<std::shared_ptr<void>> m_kept;
};

} // namespace kovra::ui
