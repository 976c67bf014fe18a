// Every window of the program on a small laptop's screen (the test
// binaries' offscreen screen is 1366x768): no window is larger than the
// screen or scrolls sideways, and no shown control is cut off by the window
// or by the panel it sits in; a control in a scroll area counts as
// reachable.

#include "app/bootstrap.h"
#include "support/program_run.h"
#include "support/testdb.h"
#include "ui/form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>

using namespace kovra;

namespace {

// Parts of Qt's own composite controls (viewports, scroll bars, the line edit
// of a spin box) are named "qt_..." or not at all; the program names its
// controls.
bool isControl(const QWidget* w)
{
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

bool insideItemView(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// The shown controls of `window` that are cut off: by the window, or by a
// panel on the way up that is not a scroll area's viewport.
QStringList cutOff(QWidget* window)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisible() || !isControl(w) || insideItemView(w, window))
            continue;
        // A control squeezed to nothing is lost; an empty panel is not.
        const bool control = w->focusPolicy() != Qt::NoFocus || qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
        if (control && (w->width() <= 0 || w->height() <= 0)) {
            out << w->objectName() + QStringLiteral(" (no room)");
            continue;
        }
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
            if (area && area->viewport() == p)
                break;   // reachable by scrolling
            const QRect clip(p->mapTo(window, QPoint(0, 0)), p->size());
            if (!clip.contains(r)) {
                out << QStringLiteral("%1 %2,%3 %4x%5 in %6")
                           .arg(w->objectName())
                           .arg(r.x())
                           .arg(r.y())
                           .arg(r.width())
                           .arg(r.height())
                           .arg(p == window ? QStringLiteral("the window") : p->objectName());
                break;
            }
            if (p == window)
                break;
        }
    }
    return out;
}

// A widget's name, or for a tab page its tab's caption.
QString pageName(QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    auto* tabs = w->parentWidget() ? qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(w) >= 0 ? tabs->objectName() + QStringLiteral(" \"") + tabs->tabText(tabs->indexOf(w)) + u'"'
                                         : QString();
}

// A window that scrolls sideways hides the end of every row; rows of
// controls wrap instead. Names the widest layouts inside to show what holds
// the window that wide.
QStringList scrollsSideways(QWidget* window)
{
    auto* form = qobject_cast<ui::Form*>(window);
    auto* area = form ? qobject_cast<QScrollArea*>(form->scrollArea()) : nullptr;
    if (!area || area->horizontalScrollBar()->maximum() == 0)
        return {};
    const int room = area->viewport()->width();
    QStringList out{QStringLiteral("scrolls sideways: %1 px wide in %2").arg(area->widget()->minimumSizeHint().width()).arg(room)};
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->layout() && w->layout()->totalMinimumSize().width() > room)
            out << QStringLiteral("  %1 (%2) needs %3").arg(pageName(w), QLatin1String(w->metaObject()->className()))
                       .arg(w->layout()->totalMinimumSize().width());
    return out;
}

// What does not fit, on every page of every tab set of the window.
QStringList misfits(QWidget* window, const QRect& screen)
{
    QStringList out;
    if (!screen.contains(window->frameGeometry()))
        out << QStringLiteral("window %1x%2").arg(window->frameGeometry().width()).arg(window->frameGeometry().height());
    out << scrollsSideways(window);
    out << cutOff(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            test::processEvents();
            for (const QString& m : scrollsSideways(window) + cutOff(window))
                out << tabs->tabText(i) + QStringLiteral(": ") + m;
        }
        tabs->setCurrentIndex(current);
    }
    out.removeDuplicates();
    return out;
}

class ScreenTest : public test::ProgramTest {
protected:
    // A fresh installation with the program started and its administrator in.
    void startProgram()
    {
        test::wipeTables();
        const app::BootstrapResult boot =
            app::bootstrapInstallation(test::db(), run().workDir(), QDate::currentDate().year());
        run().createForms();
        ASSERT_TRUE(run().startAndLogIn(boot.adminName, boot.adminPassword.toLower()));
    }

    ui::Form* window(const QString& name)
    {
        for (QObject* o : run().owner().objects())
            if (auto* form = qobject_cast<ui::Form*>(o); form && form->objectName() == name)
                return form;
        return nullptr;
    }
};

TEST_F(ScreenTest, EveryWindowFitsALaptopScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1366, 768));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // Windows opened without their usual preparation may say so.
    dialogs().recordMessages();

    int windows = 0;
    for (QObject* o : run().owner().objects()) {
        auto* form = qobject_cast<ui::Form*>(o);
        if (!form || !form->isWindow())
            continue;
        const bool wasShown = form->isVisible();
        form->show();
        test::processEvents();
        const QStringList wrong = misfits(form, screen);
        EXPECT_TRUE(wrong.isEmpty()) << qPrintable(form->objectName()) << ":\n  " << qPrintable(wrong.join(QStringLiteral("\n  ")));
        if (!wasShown)
            form->hide();
        ++windows;
    }
    EXPECT_GT(windows, 20);
}

// No page of the material window needs more height than the screen has: a
// page whose groups stack taller ("Admin") scrolls on its own, so the window
// does not scroll down and hide the lower grids of every other page.
TEST_F(ScreenTest, NoPageOfTheMaterialWindowIsTallerThanTheScreen)
{
    const int room = QGuiApplication::primaryScreen()->availableGeometry().height();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ui::Form* vi = window(QStringLiteral("f_vi"));
    ASSERT_NE(vi, nullptr);
    auto* pages = vi->findChild<QTabWidget*>(QStringLiteral("PG1"));
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_LE(pages->widget(i)->minimumSizeHint().height(), room) << qPrintable(pages->tabText(i));
    auto* admin = qobject_cast<QScrollArea*>(pages->widget(11));
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->widget()->objectName(), QStringLiteral("Admin"));
}

// The document-store buttons go beside a control of each window, whether
// that control sits in a box or in a wrapping row.
TEST_F(ScreenTest, EveryDocumentStoreButtonIsPlaced)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::pair<const char*, const char*> buttons[] = {
        {"f_firmi", "ButtonArh"}, {"f_parts", "ButtonArh"}, {"f_finansii", "ButtonArh"},
        {"f_finansii", "ButtonArh2"}, {"f_vi", "ButtonArh"}, {"f_vi", "ButtonArh2"}};
    for (auto [form, name] : buttons) {
        ui::Form* w = window(QLatin1String(form));
        ASSERT_NE(w, nullptr) << form;
        auto* b = w->findChild<QAbstractButton*>(QLatin1String(name));
        EXPECT_TRUE(b && b->parentWidget() && b->parentWidget()->layout()) << form << " " << name;
    }
}

} // namespace
