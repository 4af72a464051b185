// The window's layout on the offscreen platform: at the smallest size every
// control fits and the note stays whole in the display's 48-point font, and
// a larger window gives its extra room to the note button and the two
// lights, whose text grows with them, rather than to empty space.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <memory>
#include <string>
#include <vector>

#include "app/TunerWindow.h"
#include "tests/support/QtTestEnvironment.h"
#include "toolkit/Controls.h"
#include "toolkit/QtControls.h"

namespace {

struct Layout {
    QRect flat, note, sharp, needle, store;
};

// The window as the program shows it: the note button in the bold 48-point
// font the display gives it, showing its widest note.
class TunerWindowLayout : public ::testing::Test {
protected:
    void SetUp() override {
        testqt::application();
        window_ = std::make_unique<TunerWindow>(nullptr);
        toolkit::QtButton note(window_->ui.noteButton);
        note.setFont(toolkit::boldSystemFontOfSize(48.0f));
        note.setTitle("E2");
        QCoreApplication::sendPostedEvents();
        window_->show();
    }

    Layout at(QSize size) {
        window_->resize(size);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Screenshots for a person to look at, when asked for.
        const QString dir = qEnvironmentVariable("FRETLUME_TEST_SHOTS");
        if (!dir.isEmpty()) {
            window_->grab().save(dir + QStringLiteral("/window-%1x%2.png").arg(size.width()).arg(size.height()));
        }
        const Ui::TunerWindow& ui = window_->ui;
        return {ui.flatLight->geometry(), ui.noteButton->geometry(), ui.sharpLight->geometry(), ui.needle->geometry(),
                ui.storeButton->geometry()};
    }

    std::unique_ptr<TunerWindow> window_;
};

TEST_F(TunerWindowLayout, EverythingFitsAndTheNoteStaysWholeAtEverySize) {
    EXPECT_EQ(window_->minimumSize(), QSize(420, 280));
    for (const QSize size : {QSize(420, 280), QSize(560, 300), QSize(1280, 900)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window_->resize(size);
        EXPECT_EQ(window_->size(), size);
        const Layout l = at(size);
        const QRect inside(QPoint(0, 0), size);
        for (const QRect& r : {l.flat, l.note, l.sharp, l.needle, l.store}) {
            EXPECT_TRUE(inside.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        }
        // One row, left to right, then the needle, then the store button.
        EXPECT_LT(l.flat.right(), l.note.left());
        EXPECT_LT(l.note.right(), l.sharp.left());
        EXPECT_LT(l.note.bottom(), l.needle.top());
        EXPECT_LT(l.needle.bottom(), l.store.top());
        EXPECT_EQ(l.flat.height(), l.note.height());
        EXPECT_EQ(l.sharp.height(), l.note.height());
        // The note is never smaller than 48 points, and never clipped.
        const QFont font = window_->ui.noteButton->font();
        EXPECT_GE(font.pointSizeF(), 48.0);
        EXPECT_TRUE(font.bold());
        const QFontMetrics shown(font);
        const QRect face = window_->ui.noteButton->contentsRect();
        EXPECT_GE(face.width(), shown.horizontalAdvance(QStringLiteral("D3")));
        EXPECT_GE(face.height(), shown.height());
    }
}

TEST_F(TunerWindowLayout, ALargerWindowGrowsTheNoteAndTheLights) {
    const Layout small = at(QSize(420, 280));
    const Layout large = at(QSize(1280, 900));
    const int extraHeight = 900 - 280;
    const int extraWidth = 1280 - 420;
    // Nearly all the extra height goes to the top row, none to the needle.
    EXPECT_GE(large.note.height() - small.note.height(), extraHeight * 9 / 10);
    EXPECT_EQ(large.needle.height(), small.needle.height());
    // The width is shared: the note most, each light some.
    EXPECT_GE(large.note.width() - small.note.width(), extraWidth / 2);
    EXPECT_GE(large.flat.width() - small.flat.width(), extraWidth / 10);
    EXPECT_EQ(large.flat.width(), large.sharp.width());
    // The store button stays at the bottom, not in the middle of a band.
    EXPECT_GE(large.store.bottom(), 900 - 40);
}

TEST_F(TunerWindowLayout, TheTextGrowsWithTheButtonsAndShrinksBackToTheGivenSize) {
    at(QSize(420, 280));
    EXPECT_EQ(window_->ui.noteButton->font().pointSizeF(), 48.0);
    const qreal lightPoints = window_->ui.sharpLight->font().pointSizeF();
    at(QSize(1280, 900));
    EXPECT_GE(window_->ui.noteButton->font().pointSizeF(), 96.0);
    EXPECT_GT(window_->ui.sharpLight->font().pointSizeF(), lightPoints);
    // A font given later (the display's) is the new smallest size.
    toolkit::QtButton note(window_->ui.noteButton);
    note.setFont(toolkit::boldSystemFontOfSize(60.0f));
    QCoreApplication::sendPostedEvents();
    at(QSize(420, 280));
    EXPECT_EQ(window_->ui.noteButton->font().pointSizeF(), 60.0);
    EXPECT_EQ(window_->ui.sharpLight->font().pointSizeF(), lightPoints);
}

}  // namespace

namespace {

// What a screen reader finds first: a window named by its title, and the
// note button as the one control besides the store button that takes the
// focus (by Tab too), the lights and the needle none.
TEST(TunerWindowAccess, TheWindowIsAFrameAndTheNoteButtonTakesTheFocus) {
    testqt::application();
    TunerWindow window(nullptr);
    window.setWindowTitle(QStringLiteral("Fretlume"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Window);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Fretlume"));
    EXPECT_EQ(window.ui.noteButton->focusPolicy(), Qt::StrongFocus);
    for (QWidget* w : std::vector<QWidget*>{window.ui.flatLight, window.ui.sharpLight, window.ui.needle}) {
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
    }
    // Tab goes from the note button to the store button.
    QWidget* next = window.ui.noteButton->nextInFocusChain();
    while (next != window.ui.noteButton && (next->focusPolicy() & Qt::TabFocus) == 0) next = next->nextInFocusChain();
    EXPECT_EQ(next, window.ui.storeButton);
}

}  // namespace
