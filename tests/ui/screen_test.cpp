// Windows on a small screen (the test binaries' screen is 1366x768): rows
// that wrap, windows held to the screen with their controls in a scroll
// area when they need more room, and text boxes wide enough for their text.

#include "support/ui_harness.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

namespace kovra::test {
namespace {

// A window with a row of `count` buttons, a wrapping row or a plain one, and
// a grid-like box under it that takes the rest.
class Tf_red : public ui::Form {
public:
    Tf_red(int count, bool wrapping, int height = 0)
    {
        setCaption(QStringLiteral("Ред"));
        Edit1 = create<QLineEdit>("Edit1");
        for (int i = 0; i < count; ++i)
            buttons << create<QPushButton>(qPrintable(QStringLiteral("Button%1").arg(i + 1)),
                                           QStringLiteral("Копче со натпис %1").arg(i + 1));
        Memo1 = create<QLineEdit>("Memo1");
        Memo1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        Memo1->setMinimumHeight(height);
        ui::Box form = ui::Box::vertical(this);
        if (wrapping) {
            ui::Flow row = form.flow();
            row.labelled(QStringLiteral("Број"), Edit1);
            for (QPushButton* b : buttons)
                row.add(b);
        } else {
            ui::Box row = form.row();
            row.labelled(QStringLiteral("Број"), Edit1);
            for (QPushButton* b : buttons)
                row.add(b);
        }
        form.add(Memo1, 1);
    }
    QLineEdit* Edit1;
    QList<QPushButton*> buttons;
    QLineEdit* Memo1;
};

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The controls of `f` whose whole rectangle lies in `inside` (in f's coordinates).
int controlsWithin(const Tf_red& f, const QRect& inside)
{
    int n = 0;
    for (QWidget* w : QList<QWidget*>{f.Edit1, f.Memo1} + QList<QWidget*>(f.buttons.begin(), f.buttons.end()))
        n += inside.contains(QRect(w->mapTo(&f, QPoint(0, 0)), w->size())) ? 1 : 0;
    return n;
}

class ScreenFitTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_EQ(screenArea().size(), QSize(1366, 768));
    }
};

TEST_F(ScreenFitTest, AWrappingRowKeepsEveryControlInTheWindow)
{
    Tf_red f(14, true);
    f.resize(1000, 500);
    showActive(&f);
    EXPECT_EQ(f.scrollArea(), nullptr);
    EXPECT_EQ(controlsWithin(f, f.rect()), 16);
    EXPECT_GT(f.buttons.last()->y(), f.buttons.first()->y());   // a second line
    EXPECT_GT(f.Memo1->height(), 100);                            // the rest is the grid's
    // The keyboard follows the lines.
    EXPECT_EQ(ui::readingOrder(&f).mid(0, 2), (QList<QWidget*>{f.Edit1, f.buttons.first()}));
}

TEST_F(ScreenFitTest, AWindowNeedingMoreThanTheScreenScrollsInsteadOfSpillingOver)
{
    struct Case { const char* what; int buttons; bool wrapping; int height; QSize asked; };
    for (const Case& c : {Case{"a row wider than the screen", 14, false, 0, QSize(1280, 600)},
                          Case{"content taller than the screen", 2, true, 900, QSize(800, 600)},
                          Case{"a window asked larger than the screen", 2, false, 0, QSize(1600, 1000)}}) {
        Tf_red f(c.buttons, c.wrapping, c.height);
        const QList<QWidget*> order = ui::readingOrder(&f);
        f.resize(c.asked);
        showActive(&f);
        EXPECT_TRUE(screenArea().contains(f.frameGeometry())) << c.what;
        EXPECT_LE(f.maximumWidth(), screenArea().width()) << c.what;
        f.resize(3000, 3000);   // a later resize is held to the screen too
        EXPECT_TRUE(screenArea().contains(f.frameGeometry())) << c.what;
        const bool scrolls = c.buttons > 2 || c.height > 0;
        ASSERT_EQ(f.scrollArea() != nullptr, scrolls) << c.what;
        if (scrolls) {
            // Every control is on the scrolled page, in the same keyboard order.
            auto* area = static_cast<QScrollArea*>(f.scrollArea());
            QWidget* page = area->widget();
            for (QWidget* w : order)
                EXPECT_TRUE(page->isAncestorOf(w)) << c.what << " " << qPrintable(w->objectName());
            EXPECT_EQ(ui::readingOrder(&f), order) << c.what;
            EXPECT_TRUE(f.rect().contains(area->geometry())) << c.what;
        } else {
            EXPECT_EQ(controlsWithin(f, f.rect()), c.buttons + 2) << c.what;
        }
    }
}

TEST_F(ScreenFitTest, DateAndYearBoxesShowTheirWholeText)
{
    ui::Form f;
    auto* me1 = f.create<QLineEdit>("ME1");
    auto* godina = f.create<QLineEdit>("Edit1");
    auto* masked = f.create<QLineEdit>("ME2");
    auto* date = f.create<QDateEdit>("DateEdit1");
    for (QWidget* w : QList<QWidget*>{me1, godina, masked, date})
        w->setMaximumWidth(30);
    masked->setInputMask(QStringLiteral("99.99.9999;_"));
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setDate(QDate(2026, 12, 31));
    ui::fitText(me1, QStringLiteral("31.12.2026"));
    ui::fitText(godina, QStringLiteral("2026"));
    me1->setText(QStringLiteral("31.12.2026"));
    godina->setText(QStringLiteral("2026"));
    masked->setText(QStringLiteral("31122026"));
    // A squeezed row: every box gets its least width.
    ui::Box row = ui::Box::horizontal(&f);
    row.add(me1).add(godina).add(masked).add(date);
    f.resize(10, 40);
    showActive(&f);
    for (QLineEdit* e : {me1, godina, masked}) {
        // The text, the line edit's inner margins (2 px a side) and a frame.
        const int text = e->fontMetrics().horizontalAdvance(e->displayText());
        EXPECT_GE(e->width(), text + 8) << qPrintable(e->objectName()) << " " << e->width();
    }
    EXPECT_GE(date->width(), date->sizeHint().width());
}

} // namespace
} // namespace kovra::test
