#include "shell/notes_module.h"

#include "shell/f_notes.h"
#include "shell/glaven0.h"
#include "ui/form.h"

#include <QEvent>
#include <QLabel>

namespace kovra::shell {

namespace {

// A press on a plain label runs an action.
class LabelPress : public QObject {
public:
    LabelPress(QLabel* label, std::function<void()> action) : QObject(label), m_action(std::move(action))
    {
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonRelease)
            return false;
        ui::guard(m_action);
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void NotesModule::declareForms(FormList& forms)
{
    // After DM7 (place 85).
    forms.add(86, [this](ui::FormOwner& owner) { owner.create(f_notes, "f_notes", m_shell, m_notes()); });
}

void NotesModule::install(TGlaven0& main)
{
    // "Notes" shows only with the ledger right (the main window's layout).
    new LabelPress(main.Label15, [] { f_notes->open(); });
}

} // namespace kovra::shell
