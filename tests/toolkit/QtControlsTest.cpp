// The Qt controls, the alert and opening an address, on the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/QtTestEnvironment.h"
#include "toolkit/Controls.h"
#include "toolkit/Desktop.h"
#include "toolkit/QtControls.h"

namespace {

// (Built by append: GCC 12 at -O3 warns falsely on "t" + std::to_string(i).)
std::string titleFor(int i) { return std::string("t").append(std::to_string(i)); }

// Waits, with a generous bound, until `loop` is told to quit.
bool runUntilQuit(QEventLoop& loop) {
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    guard.start(60000);
    loop.exec();
    return !timedOut;
}

void deliverPosted() { QCoreApplication::sendPostedEvents(); }

bool isLit(const QAbstractButton& b) { return b.property(toolkit::kLitProperty).toBool(); }

TEST(QtControls, UpdatesFromAnotherThreadArriveInCallOrderOnTheUiThread) {
    QWidget window;
    auto* button = new QPushButton("start", &window);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setRange(0, 100000);
    toolkit::QtButton qtButton(button);
    toolkit::QtSlider qtSlider(slider);

    // Each slider change is a probe: the button changes posted just before it
    // must already be visible when it arrives.
    constexpr int kRounds = 2000;
    struct Seen {
        int value;
        std::string title;
        bool lit;
        bool onUiThread;
    };
    std::vector<Seen> seen;
    QEventLoop loop;
    QObject::connect(slider, &QSlider::valueChanged, &window, [&](int value) {
        seen.push_back(
            {value, button->text().toStdString(), isLit(*button), QThread::currentThread() == qApp->thread()});
        if (value == kRounds) loop.quit();
    });

    std::thread displayThread([&] {
        for (int i = 1; i <= kRounds; ++i) {
            qtButton.setTitle(titleFor(i));
            qtButton.highlight(i % 2 == 1);
            qtSlider.setIntValue(i);
        }
    });
    const bool finished = runUntilQuit(loop);
    displayThread.join();
    ASSERT_TRUE(finished);

    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRounds));
    for (int i = 1; i <= kRounds; ++i) {
        const Seen& s = seen[static_cast<std::size_t>(i - 1)];
        ASSERT_EQ(s.value, i);
        ASSERT_EQ(s.title, titleFor(i));
        ASSERT_EQ(s.lit, i % 2 == 1) << i;
        ASSERT_TRUE(s.onUiThread) << i;
    }
}

TEST(QtControls, AppliesFontTitleAndClampedValue) {
    QWidget window;
    auto* button = new QPushButton("start", &window);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setRange(0, 100);
    toolkit::QtButton qtButton(button);
    toolkit::QtSlider qtSlider(slider);

    qtButton.setFont(toolkit::boldSystemFontOfSize(48.0f));
    qtButton.setTitle("D3");
    qtSlider.setIntValue(-56);
    // Nothing changes before the UI thread gets to it.
    EXPECT_EQ(button->text(), "start");
    EXPECT_EQ(slider->value(), 0);
    deliverPosted();
    EXPECT_EQ(button->text(), "D3");
    EXPECT_TRUE(button->font().bold());
    EXPECT_EQ(button->font().pointSizeF(), 48.0);
    EXPECT_EQ(slider->value(), 0);
    qtSlider.setIntValue(147);
    deliverPosted();
    EXPECT_EQ(slider->value(), 100);
}

// Counts the queued calls the UI thread receives.
class PostedCalls : public QObject {
public:
    PostedCalls() { qApp->installEventFilter(this); }
    ~PostedCalls() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++count;
        return false;
    }
};

TEST(QtControls, CallsThatWouldChangeNothingAreNotPosted) {
    QWidget window;
    auto* button = new QPushButton("start", &window);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setRange(-56, 156);
    toolkit::QtButton qtButton(button);
    toolkit::QtSlider qtSlider(slider);
    PostedCalls posted;

    // An in-tune tick's calls travel together.
    qtButton.highlight(true);
    qtButton.setTitle("A2");
    qtSlider.setIntValue(50);
    deliverPosted();
    EXPECT_EQ(posted.count, 1);
    // The display at rest asks for the same again and again.
    for (int tick = 0; tick < 3; ++tick) {
        qtButton.highlight(true);
        qtButton.setTitle("A2");
        qtSlider.setIntValue(50);
    }
    deliverPosted();
    EXPECT_EQ(posted.count, 1);
    EXPECT_TRUE(isLit(*button));
    EXPECT_EQ(button->text().toStdString(), "A2");
    EXPECT_EQ(slider->value(), 50);

    qtButton.highlight(false);
    deliverPosted();
    EXPECT_EQ(posted.count, 2);
    EXPECT_FALSE(isLit(*button));
}

TEST(QtControls, ASliderChangedByOthersIsPutRightByTheNextCall) {
    QWidget window;
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setRange(0, 100);
    toolkit::QtSlider qtSlider(slider);

    qtSlider.setIntValue(50);
    deliverPosted();
    slider->setValue(20);  // as a user would
    qtSlider.setIntValue(50);
    deliverPosted();
    EXPECT_EQ(slider->value(), 50);

    // Clamped, then given room: the same call now reaches its value.
    qtSlider.setIntValue(147);
    deliverPosted();
    EXPECT_EQ(slider->value(), 100);
    slider->setRange(0, 200);
    qtSlider.setIntValue(147);
    deliverPosted();
    EXPECT_EQ(slider->value(), 147);
}

TEST(QtControls, TwoControlsOfOneWidgetSeeEachOthersCalls) {
    QWidget window;
    auto* button = new QPushButton("start", &window);
    toolkit::QtButton first(button);
    toolkit::QtButton second(button);
    first.highlight(true);
    first.setTitle("E2");
    second.highlight(false);
    second.setTitle("A2");
    first.highlight(true);
    first.setTitle("E2");
    deliverPosted();
    EXPECT_TRUE(isLit(*button));
    EXPECT_EQ(button->text().toStdString(), "E2");
}

TEST(QtControls, CallsQueuedForADestroyedWidgetAreDropped) {
    auto* gone = new QPushButton("start");
    {
        toolkit::QtButton control(gone);
        control.setTitle("E2");
        control.highlight(true);
    }
    delete gone;
    deliverPosted();  // touches nothing freed (the sanitizer builds would say)

    // A new widget, perhaps at the same address, starts from nothing known.
    auto* next = new QPushButton("start");
    toolkit::QtButton control(next);
    control.setTitle("E2");
    control.highlight(true);
    deliverPosted();
    EXPECT_EQ(next->text().toStdString(), "E2");
    EXPECT_TRUE(isLit(*next));
    delete next;
}

TEST(QtControls, ASlotThatRunsTheEventLoopKeepsTheCallOrder) {
    QWidget window;
    auto* button = new QPushButton("start", &window);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    toolkit::QtButton qtButton(button);
    toolkit::QtSlider qtSlider(slider);
    QObject::connect(slider, &QSlider::valueChanged, &window, [&](int value) {
        if (value != 1) return;
        qtButton.setTitle("later");
        QCoreApplication::sendPostedEvents();
    });
    qtSlider.setIntValue(1);
    qtButton.setTitle("earlier");
    deliverPosted();
    EXPECT_EQ(button->text().toStdString(), "later");
}

// Fraction of pixels in which two images of the same size differ.
double differingFraction(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    long differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            if (x.pixel(col, row) != y.pixel(col, row)) ++differing;
        }
    }
    return static_cast<double>(differing) / (x.width() * x.height());
}

struct Looks {
    QImage plain, lit, pressed, plainAgain;
};

Looks drawButton(bool flat) {
    QWidget window;
    auto* button = new QPushButton("E2", &window);
    button->setFlat(flat);
    button->resize(160, 80);
    toolkit::QtButton qtButton(button);
    Looks looks;
    looks.plain = button->grab().toImage();
    qtButton.highlight(true);
    deliverPosted();
    looks.lit = button->grab().toImage();
    qtButton.highlight(false);
    deliverPosted();
    looks.plainAgain = button->grab().toImage();
    button->setDown(true);
    looks.pressed = button->grab().toImage();
    return looks;
}

TEST(QtControls, HighlightedButtonLooksLitOnLightAndDarkPalettes) {
    const QPalette original = QApplication::palette();
    const struct {
        const char* name;
        QPalette palette;
    } themes[] = {
        {"light", QApplication::style()->standardPalette()},
        {"dark", QPalette(QColor(0x30, 0x30, 0x30), QColor(0x24, 0x24, 0x24))},
    };
    for (const auto& theme : themes) {
        QApplication::setPalette(theme.palette);
        for (bool flat : {false, true}) {
            SCOPED_TRACE(std::string(theme.name) + (flat ? " flat" : " raised"));
            const Looks looks = drawButton(flat);
            // Lit is most of the face changing colour, not a few pixels, and
            // it is not what a pressed button looks like either.
            EXPECT_GT(differingFraction(looks.plain, looks.lit), 0.5);
            EXPECT_GT(differingFraction(looks.pressed, looks.lit), 0.5);
            EXPECT_EQ(differingFraction(looks.plain, looks.plainAgain), 0.0);
        }
    }
    QApplication::setPalette(original);
}

// A reading told to the note button is its name and description until the
// next one, whatever titles come between; the lights say in words whether
// they are lit. (The events that tell of the changes are sent only while
// assistive technology listens, which the offscreen platform never does:
// tests/e2e/readings.sh reads them over AT-SPI.)
TEST(QtControls, AssistiveTechnologyReadsTheReadingAndTheLightsInWords) {
    using Pitch = toolkit::Reading::Pitch;
    using Part = toolkit::Reading::Part;
    QWidget window;
    auto* note = new QPushButton(QStringLiteral("–"), &window);
    auto* sharp = new QPushButton(QStringLiteral("♯"), &window);
    note->setAccessibleName(QStringLiteral("Note"));
    note->setAccessibleDescription(QStringLiteral("The note"));
    sharp->setAccessibleName(QStringLiteral("Sharp"));
    sharp->setProperty(toolkit::kLitDescriptionProperty, QStringLiteral("tune down"));
    toolkit::QtButton noteControl(note);
    toolkit::QtButton sharpControl(sharp);
    auto text = [](QWidget* w, QAccessible::Text t) { return QAccessible::queryAccessibleInterface(w)->text(t); };

    EXPECT_EQ(text(note, QAccessible::Description), QStringLiteral("The note"));
    sharpControl.highlight(true);
    deliverPosted();
    EXPECT_EQ(text(sharp, QAccessible::Name), QStringLiteral("Sharp"));
    EXPECT_EQ(text(sharp, QAccessible::Description), QStringLiteral("lit: tune down"));
    sharpControl.highlight(false);
    noteControl.highlight(false);
    deliverPosted();
    EXPECT_EQ(text(sharp, QAccessible::Description), QStringLiteral("off"));
    EXPECT_EQ(text(note, QAccessible::Description), QStringLiteral("off"));

    noteControl.setTitle("E2");
    noteControl.tellReading({"E2", Pitch::Sharp, 41, Part::Whole});
    noteControl.setTitle("D3");  // a store that the next one takes back
    noteControl.highlight(true);
    deliverPosted();
    EXPECT_EQ(note->text(), QStringLiteral("D3"));  // the screen shows the title
    EXPECT_EQ(text(note, QAccessible::Name), QStringLiteral("E2"));
    EXPECT_EQ(text(note, QAccessible::Description), QStringLiteral("E2, sharp, 41 cents"));
    noteControl.setTitle("A2");
    noteControl.tellReading({"A2", Pitch::InTune, 0, Part::Whole});
    deliverPosted();
    EXPECT_EQ(text(note, QAccessible::Name), QStringLiteral("A2"));
    EXPECT_EQ(text(note, QAccessible::Description), QStringLiteral("A2, in tune"));

    // Between tellings the description follows the reading of now, the
    // newest of those still queued; the name stays the note last told.
    noteControl.describeReading({"A2", Pitch::Flat, 12, Part::Whole});
    noteControl.describeReading({"A2", Pitch::Flat, 9, Part::Whole});
    deliverPosted();
    EXPECT_EQ(text(note, QAccessible::Name), QStringLiteral("A2"));
    EXPECT_EQ(text(note, QAccessible::Description), QStringLiteral("A2, flat, 9 cents"));
    noteControl.tellReading({"A2", Pitch::Flat, 9, Part::StateAndCents});
    noteControl.describeReading({"E2", Pitch::Sharp, 3, Part::Whole});
    deliverPosted();
    EXPECT_EQ(text(note, QAccessible::Name), QStringLiteral("A2"));
    EXPECT_EQ(text(note, QAccessible::Description), QStringLiteral("E2, sharp, 3 cents"));

    // A screen reader reviewing the window by position reads each light's
    // text: its name, and whether it is lit and what that means.
    auto words = [](QWidget* w) {
        QAccessibleTextInterface* t = QAccessible::queryAccessibleInterface(w)->textInterface();
        return t != nullptr ? t->text(0, t->characterCount()) : QStringLiteral("(no text)");
    };
    sharpControl.highlight(true);
    deliverPosted();
    EXPECT_EQ(words(sharp), QStringLiteral("Sharp, lit: tune down"));
    EXPECT_EQ(words(note), QStringLiteral("A2, lit"));
    noteControl.highlight(false);
    deliverPosted();
    EXPECT_EQ(words(note), QStringLiteral("A2, off"));
}

// The needle to assistive technology: its words are the cents from the
// centre of its range and the way they lie, never a value of its range; it
// takes nothing, and offers nothing to do.
TEST(QtControls, TheNeedleReadsCentsInWordsAndTakesNothing) {
    QWidget window;
    auto* needle = new QSlider(Qt::Horizontal, &window);
    needle->setRange(-56, 156);
    needle->setValue(50);
    toolkit::QtSlider control(needle);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(needle);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    EXPECT_TRUE(iface->state().readOnly);
    // No value: a value would bring increase and decrease actions, and a
    // request to set it that reports success while nothing moves.
    EXPECT_EQ(iface->valueInterface(), nullptr);
    if (QAccessibleActionInterface* actions = iface->actionInterface()) {
        EXPECT_TRUE(actions->actionNames().isEmpty());
        for (const char* action : {"Increase", "Decrease", "SetFocus"}) actions->doAction(QString::fromLatin1(action));
    }
    EXPECT_EQ(needle->value(), 50);

    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    auto words = [text] { return text->text(0, text->characterCount()); };
    EXPECT_EQ(words(), QStringLiteral("in tune"));
    for (const auto& [value, expected] : {std::pair{91, "41 cents sharp"}, std::pair{-6, "56 cents flat"},
                                          std::pair{49, "1 cent flat"}, std::pair{51, "1 cent sharp"}}) {
        control.setIntValue(value);
        deliverPosted();
        EXPECT_EQ(words(), QString::fromLatin1(expected));
    }
    // Each character has its place on the needle, for a review by position.
    window.resize(300, 40);
    needle->setGeometry(0, 0, 300, 40);
    const QRect first = text->characterRect(0);
    const QRect last = text->characterRect(text->characterCount() - 1);
    EXPECT_GT(first.width(), 0);
    EXPECT_LT(first.right(), last.left());
    EXPECT_EQ(text->offsetAtPoint(last.center()), text->characterCount() - 1);
}

const std::string kMessage = "First line.\n\nSecond <b>line</b> & more.";

// What assistive technology is told, read through Qt's accessibility
// interfaces (the ones its AT-SPI bridge reads).
TEST(QtControls, AssistiveTechnologySeesTheTitleAndWhichButtonIsLit) {
    QWidget window;
    auto* note = new QPushButton(QStringLiteral("–"), &window);
    auto* sharp = new QPushButton(QStringLiteral("♯"), &window);
    auto* plain = new QPushButton(QStringLiteral("plain"), &window);
    note->setAccessibleName(QStringLiteral("Note"));
    sharp->setAccessibleName(QStringLiteral("Sharp"));
    toolkit::QtButton noteControl(note);
    toolkit::QtButton sharpControl(sharp);
    auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    auto checked = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state().checked != 0; };
    auto checkable = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state().checkable != 0; };

    // Until titled and lit through its control, a button is a plain one
    // with the form's name, like a button with no control.
    EXPECT_EQ(name(note), QStringLiteral("Note"));
    EXPECT_FALSE(checkable(note));
    EXPECT_FALSE(checkable(plain));

    struct Step {
        const char* title;
        bool noteLit, sharpLit;
    };
    for (const Step step : {Step{"E2", false, true}, Step{"A2", true, false}, Step{"A2", false, false}}) {
        SCOPED_TRACE(step.title);
        noteControl.setTitle(step.title);
        noteControl.highlight(step.noteLit);
        sharpControl.highlight(step.sharpLit);
        deliverPosted();
        EXPECT_EQ(name(note), QString::fromLatin1(step.title));
        EXPECT_TRUE(checkable(note));
        EXPECT_TRUE(checkable(sharp));
        EXPECT_EQ(checked(note), step.noteLit);
        EXPECT_EQ(checked(sharp), step.sharpLit);
        EXPECT_EQ(name(sharp), QStringLiteral("Sharp"));  // lit or not, a light keeps its name
    }
}

TEST(Alert, HasOneButtonAndShowsTheTextUnchanged) {
    auto box = toolkit::makeAlertPanel("Audio trouble", kMessage, "Quit");
    EXPECT_EQ(box->windowTitle().toStdString(), "Audio trouble");
    EXPECT_EQ(box->text().toStdString(), "Audio trouble");
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text().toStdString(), "Quit");
    // Whatever label shows the message shows it as plain text.
    bool shown = false;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text().toStdString() == kMessage) {
            shown = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(shown);
}

// Presses the alert's one button as soon as the alert is up.
void pressAlertButtonWhenShown() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        box->buttons().front()->click();
        poll->deleteLater();
    });
    poll->start(5);
}

TEST(Alert, ReturnsWhenItsButtonIsPressed) {
    pressAlertButtonWhenShown();
    toolkit::runAlertPanel("Audio trouble", kMessage, "Quit");
    SUCCEED();
}

TEST(Alert, CalledFromAnotherThreadRunsOnTheUiThread) {
    pressAlertButtonWhenShown();
    QEventLoop loop;
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        toolkit::runAlertPanel("Audio trouble", kMessage, "Quit");
        returned = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    const bool finished = runUntilQuit(loop);
    caller.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(returned);
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

TEST(OpenUrl, HandsTheAddressOverUnchanged) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("fretlume-test", &catcher, "open");
    const std::string address = "fretlume-test://store.example/app/id42?lang=en&x=%20y";
    EXPECT_TRUE(toolkit::openURL(address));
    QDesktopServices::unsetUrlHandler("fretlume-test");
    ASSERT_EQ(catcher.opened.size(), 1u);
    EXPECT_EQ(catcher.opened.front().toString(QUrl::FullyEncoded).toStdString(), address);
}

}  // namespace

#include "QtControlsTest.moc"
