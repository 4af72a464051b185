#include "app/ApplicationMain.h"

#include <sys/resource.h>
#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "app/TunerWindow.h"
#include "app/VelmoraDelegate.h"
#include "app/VelmoraTuner.h"
#include "edition/Edition.h"
#include "toolkit/Process.h"
#include "toolkit/QtControls.h"
#include "toolkit/QtLanguage.h"
#include "toolkit/StandardOutput.h"
#include "toolkit/Threads.h"

namespace {

// How long the window may take to be mapped before start-up goes on anyway.
constexpr qint64 kExposeWaitMs = 2000;

// A screen reader that starts after the window has its focus hears of no
// focus change, and some (Orca 47) then follow only the window: when
// accessibility comes on, the focus is told again, once the screen reader
// has had a moment to listen.
constexpr int kRetellFocusMs = 1500;
class FocusTeller final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (!active) return;
        QTimer::singleShot(kRetellFocusMs, QApplication::instance(), [] {
            if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && QAccessible::isActive()) {
                QAccessibleEvent event(focus, QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            }
        });
    }
};

// Qt starts some threads of its own on first use and, when the system
// refuses one, says so in a warning ("QThread::start: Thread creation error
// (REASON)") and then, for some of them, waits for it for good. The warning
// is kept from the start of the process to its end: its reason, and that it
// came.
class QtRefusals {
public:
    static void watch() { handler_ = qInstallMessageHandler(&QtRefusals::note); }

    // What the window is to open on, read from the arguments and the
    // environment at start, before any thread exists: said in one line when
    // Qt finds no display to open it on.
    static void noteDisplayAsked(int argc, char** argv);

    static bool seen() { return seen_.load(std::memory_order_acquire); }
    static std::string reason() {
        const std::lock_guard<std::mutex> hold(lock_);
        return reason_.empty() ? "no reason given" : reason_;  // read by programs: standard error
    }

private:
    // On whichever thread asked for the thread.
    static void note(QtMsgType type, const QMessageLogContext& where, const QString& message) {
        // read by programs: Qt's own messages, matched as Qt writes them.
        static const QRegularExpression refusal(QStringLiteral("Thread creation error \\((.*)\\)"));
        static const QRegularExpression noPlugin(QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
        static const QRegularExpression unloaded(QStringLiteral("Could not load the Qt platform plugin \"([^\"]*)\""));
        if (const QRegularExpressionMatch match = refusal.match(message); match.hasMatch()) {
            const std::lock_guard<std::mutex> hold(lock_);
            reason_ = match.captured(1).toStdString();
            seen_.store(true, std::memory_order_release);
        }
        if (const QRegularExpressionMatch match = noPlugin.match(message); match.hasMatch()) {
            const std::lock_guard<std::mutex> hold(lock_);
            missingPlugin_ = match.captured(1).toStdString();
        }
        if (const QRegularExpressionMatch match = unloaded.match(message); match.hasMatch()) {
            const std::lock_guard<std::mutex> hold(lock_);
            unloadedPlugin_ = match.captured(1).toStdString();
        }
        // What the plug-ins say when their display does not answer.
        if (message.contains(QStringLiteral("could not connect to display")) ||
            message.contains(QStringLiteral("Failed to create wl_display"))) {
            displayUnanswered_.store(true, std::memory_order_release);
        }
        if (handler_ != nullptr) handler_(type, where, message);
        // Qt gives up next (an abort, and a core dump where the system keeps
        // them) for what is no crash: the user is told what is missing.
        if (type == QtFatalMsg && message.contains(QStringLiteral("no Qt platform plugin could be initialized"))) {
            sayNoDisplay();
            toolkit::exitProcess(kNoDisplayStatus);
        }
    }

    static void sayNoDisplay();
    static constexpr int kNoDisplayStatus = 1;

    static inline QtMessageHandler handler_ = nullptr;
    static inline std::mutex lock_;
    static inline std::string reason_;
    static inline std::string missingPlugin_;
    static inline std::string unloadedPlugin_;
    static inline std::atomic<bool> displayUnanswered_{false};
    static inline std::atomic<bool> seen_{false};
    // Written before any thread exists, read only afterwards.
    static inline std::string platform_;  // -platform's or QT_QPA_PLATFORM's; "" for Qt's default
    static inline std::string display_;   // DISPLAY
    static inline std::string wayland_;   // WAYLAND_DISPLAY
};

// A mapping the size of a library and its neighbours: refused, a plug-in
// that did not load could not fit under an address-space limit.
constexpr std::size_t kLibraryProbeBytes = std::size_t{16} << 20;

void QtRefusals::noteDisplayAsked(int argc, char** argv) {
    // Not yet any thread of ours, and nothing sets the environment.
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
        return std::string(value != nullptr ? value : "");
    };
    platform_ = variable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            platform_ = argv[i + 1];
        }
    }
    display_ = variable("DISPLAY");
    wayland_ = variable("WAYLAND_DISPLAY");
}

void QtRefusals::sayNoDisplay() {
    // read by programs: the line on standard error, English in every language.
    std::string missing;
    std::string plugin;
    std::string unloaded;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        plugin = missingPlugin_;
        unloaded = unloadedPlugin_;
    }
    if (plugin.empty() && !displayUnanswered_.load(std::memory_order_acquire)) {
        // Found, but not loaded, and no display refused: its libraries did
        // not fit (an address-space limit), or are broken.
        if (toolkit::mappingWouldBeRefused(kLibraryProbeBytes)) {
            toolkit::reportRefusedMemory("Qt's plug-in for the window system \"" + unloaded + "\"",
                                         toolkit::systemWords(ENOMEM), "the tuner cannot start");
            return;
        }
        missing = "Qt could not load its plug-in for the window system \"" + unloaded + "\"";
    } else if (!plugin.empty()) {
        missing = "Qt has no plug-in for the window system \"" + plugin + "\"" +
                  (plugin == "wayland" ? " (it comes with the package qt6-wayland)" : "");
    } else if (platform_.rfind("wayland", 0) == 0) {
        missing = "no Wayland compositor answers at " +
                  (wayland_.empty() ? "wayland-0 (WAYLAND_DISPLAY is unset)" : wayland_);
    } else if (display_.empty()) {
        missing = wayland_.empty() ? "DISPLAY and WAYLAND_DISPLAY are unset"
                                   : "DISPLAY is unset, and Qt was not asked for Wayland (QT_QPA_PLATFORM=wayland)";
    } else {
        missing = "the display " + display_ + " does not answer";
    }
    toolkit::sayOnStandardError("no display to open the window on: " + missing +
                                "; start the tuner from a desktop session");
}

// A refused thread's line: for want of memory for its stack where that was
// the cause (an address-space limit), else for want of a task.
void reportRefused(const std::string& thread, const std::string& reason, bool stackRefused,
                   const std::string& consequence) {
    if (stackRefused) {
        toolkit::reportRefusedMemory("the stack of the thread " + thread, toolkit::systemWords(ENOMEM), consequence);
    } else {
        toolkit::reportRefusedThread(thread, reason, consequence);
    }
}

// Descriptors: Qt's event dispatchers and the pool threads' wake-ups, the X
// and sound-server connections, the bus, the fonts. The tuner runs with
// about 17 open; this many leaves room for a reconnect, the store button's
// browser start and a desktop's extras. With too few, GLib ends the process
// with a trap when its event loop cannot make its wake-up, and the sound
// server's connection fails: better said at once.
constexpr rlim_t kFilesNeeded = 64;
// The soft limit is raised toward the hard one, as far as the usual
// default and no further: programs started from here (the browser) inherit it.
constexpr rlim_t kFilesWanted = 1024;

// Raises the soft limit on open files where it is low; false, with the
// line said, where even the hard limit leaves too few.
bool enoughOpenFiles() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return true;
    }
    if (limit.rlim_cur < kFilesWanted && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = std::min(limit.rlim_max, kFilesWanted);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    if (limit.rlim_cur >= kFilesNeeded) {
        return true;
    }
    toolkit::sayOnStandardError("the system allows only " + std::to_string(limit.rlim_cur) +
                                " open files, and the tuner needs " + std::to_string(kFilesNeeded) +
                                ": the tuner cannot start; raise the limit (ulimit -n), then start it again");
    return false;
}

// The UI thread's pulse, watched from a thread of ours for the whole run.
// Which of Qt's threads it waits on, and where, changes from one Qt to the
// next (Qt 6.8 paints with a thread pool of its own that no public call
// reaches, and starts its bus and event-queue threads while the application
// is made), so what is watched is the outcome: once Qt has been refused a
// thread, a UI thread that has stopped handling events for a while waits for
// that thread for good, and the tuner says so and ends. Without a refusal a
// long pause is left alone (a slow X server, a sound server that takes its
// bounded time).
constexpr int kUiPulseMs = 250;
constexpr std::chrono::milliseconds kUiStall{4000};
constexpr std::chrono::milliseconds kUiWatchPeriod{500};
std::atomic<int64_t> uiPulse{0};  // steady-clock nanoseconds of the last pulse

int64_t steadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

bool startUiWatch() {
    uiPulse.store(steadyNow(), std::memory_order_release);
    const toolkit::ThreadStart start = toolkit::startNamedThread("fl-ui-watch", [] {
        for (;;) {
            toolkit::sleepFor(std::chrono::duration<double>(kUiWatchPeriod).count());
            const std::chrono::nanoseconds quiet(steadyNow() - uiPulse.load(std::memory_order_acquire));
            if (QtRefusals::seen() && quiet > kUiStall) {
                reportRefused("QThread", QtRefusals::reason(), toolkit::stackWouldBeRefused(),
                              "Qt waits for it and the window has stopped answering; the tuner cannot go on");
                toolkit::exitProcess(VelmoraTuner::kThreadErrorStatus);
            }
        }
    });
    if (!start.started()) {
        reportRefused("fl-ui-watch", start.reason(), start.stackRefused, "the tuner cannot start");
    }
    return start.started();
}

// Waits until `done` is released or Qt has said it was refused a thread.
// Returns whether `done` came.
bool waitUnlessRefused(QSemaphore& done, int boundMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done.tryAcquire(1, 50)) {
        if (QtRefusals::seen() || waited.elapsed() > boundMs) return false;
    }
    return true;
}

// Qt's D-Bus connections run on a thread of Qt's own, started at their first
// use, which is the accessibility bridge's as the window is made. It is
// started here instead, from a thread of ours, so that a refusal is seen
// rather than waited on. The bound is long: a session bus may be slow to
// answer, and only a refusal ends the wait early.
constexpr int kBusWaitMs = 30000;

bool busThreadStarted() {
    const auto done = std::make_shared<QSemaphore>();
    const toolkit::ThreadStart start = toolkit::startNamedThread("fl-bus-start", [done] {
        QDBusConnection::sessionBus();
        done->release();
    });
    if (!start.started()) {
        reportRefused("fl-bus-start", start.reason(), start.stackRefused, "the tuner cannot start");
        return false;
    }
    if (!waitUnlessRefused(*done, kBusWaitMs) && QtRefusals::seen()) {
        reportRefused("QDBusConnection", QtRefusals::reason(), toolkit::stackWouldBeRefused(),
                      "Qt cannot reach the desktop's bus, and the tuner cannot start");
        return false;
    }
    return true;
}

// Qt's raster painter hands the pieces of a large fill to the global thread
// pool and waits for them all. A pool thread the system refuses takes its
// piece with it (Qt 6.4 keeps no note of the failed start), and the window's
// first paint then waits forever. So the pool gets its few threads here, for
// the life of the process, and each is seen running before anything paints.
constexpr int kPaintThreads = 2;
constexpr int kPaintThreadWaitMs = 3000;

bool paintThreadsStarted() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(kPaintThreads);
    pool->setExpiryTimeout(-1);
    // Each piece holds its thread until all have arrived, so that every one
    // of them needs a thread of its own. Shared, as a piece may still be
    // leaving its wait when this returns.
    struct Roll {
        QSemaphore arrived;
        QSemaphore leave;
    };
    const auto roll = std::make_shared<Roll>();
    for (int i = 0; i < kPaintThreads; ++i) {
        pool->start([roll] {
            roll->arrived.release();
            roll->leave.acquire();
        });
    }
    const bool all = roll->arrived.tryAcquire(kPaintThreads, kPaintThreadWaitMs);
    roll->leave.release(kPaintThreads);
    if (!all) {
        reportRefused("Thread (pooled)", QtRefusals::reason(), toolkit::stackWouldBeRefused(),
                      "Qt cannot draw the window, and the tuner cannot start");
    }
    return all;
}

}  // namespace

int applicationMain(int argc, char** argv) {
    // Before anything opens a file: a closed standard descriptor would
    // otherwise be taken by the X connection, and the trace or a Qt warning
    // written into it. Then standard output is classified while it is still
    // what the user gave us.
    toolkit::openClosedStandardDescriptors();
    toolkit::keepRunningWhenReadersLeave();
    toolkit::standardOutput();
    if (!enoughOpenFiles()) {
        toolkit::exitProcess(VelmoraTuner::kThreadErrorStatus);
    }
    // Before any thread exists, so that every thread's stack fits a limit
    // on address space (threads of Qt and of the sound-server library too).
    toolkit::fitThreadStacksToAddressLimit();

    // Before the application is made: Qt starts threads of its own there,
    // and gives up there when it finds no display.
    QtRefusals::noteDisplayAsked(argc, argv);
    QtRefusals::watch();
    if (!startUiWatch()) {
        toolkit::exitProcess(VelmoraTuner::kThreadErrorStatus);
    }
    QApplication app(argc, argv);
    // A thread Qt starts while the application is made is one it cannot do
    // without: the X event queue (without it the window would never hear a
    // key or a close), the bus on Qt 6.8.
    if (QtRefusals::seen()) {
        reportRefused("QThread", QtRefusals::reason(), toolkit::stackWouldBeRefused(),
                      "Qt could not make the application, and the tuner cannot start");
        toolkit::exitProcess(VelmoraTuner::kThreadErrorStatus);
    }
    // The pulse runs whenever the UI thread handles events: the event loop,
    // the waits for the window below, an alert's own loop.
    auto* pulse = new QTimer(&app);
    QObject::connect(pulse, &QTimer::timeout, [] { uiPulse.store(steadyNow(), std::memory_order_release); });
    pulse->start(kUiPulseMs);
    uiPulse.store(steadyNow(), std::memory_order_release);
    // Any of them refused, no window can be shown: the line, and the end.
    if (!paintThreadsStarted() || !busThreadStarted()) {
        toolkit::exitProcess(VelmoraTuner::kThreadErrorStatus);
    }
    // Lives until the process ends, like the application's other objects.
    QAccessible::installActivationObserver(new FocusTeller);
    QApplication::setApplicationName(QString::fromLatin1(edition::kProgramName));
    // The user's language, before the window and its texts are made.
    toolkit::installTranslations(QLocale::system(),
                                 toolkit::translationsFolder(QStringLiteral(FRETLUME_TRANSLATIONS_FROM_PROGRAMS)));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.fretlume.") + QString::fromLatin1(edition::kProgramName));
    // The theme's icon where there is one; otherwise the installed PNGs
    // themselves (a minimal system has no icon theme to find them through).
    QIcon installed;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(FRETLUME_ICON_DIR "/%1x%1/apps/fretlume.png").arg(size);
        if (QFile::exists(file)) installed.addFile(file, QSize(size, size));
    }
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("fretlume"), installed));

    // Like the objects of an interface file, these live until the process ends.
    auto* delegate = new VelmoraDelegate;
    auto* window = new TunerWindow(delegate);
    window->setWindowTitle(QString::fromLatin1(edition::kProgramName));

    auto* tuner = new VelmoraTuner;
    tuner->sharp = new toolkit::QtButton(window->ui.sharpLight);
    tuner->flat = new toolkit::QtButton(window->ui.flatLight);
    tuner->displaySlider = new toolkit::QtSlider(window->ui.needle);
    tuner->keyButton = new toolkit::QtButton(window->ui.noteButton);

    // The form has the store button; the earlier edition has none.
#if !FRETLUME_CLASSIC
    static_assert(edition::kHasStoreButton);
    auto* storeButton = new toolkit::QtButton(window->ui.storeButton);
    QObject::connect(window->ui.storeButton, &QPushButton::clicked, window,
                     [tuner, storeButton] { tuner->iphoneBtnPushed(storeButton); });
#else
    static_assert(!edition::kHasStoreButton);
    delete window->ui.storeButton;
    window->ui.storeButton = nullptr;
#endif

    // The note button has the focus, so that a screen reader follows it and
    // says each reading it is told (toolkit::Button::tellReading).
    window->ui.noteButton->setFocus(Qt::OtherFocusReason);
    window->show();
    // Audio start-up may wait on the sound server for a few seconds: the
    // window is mapped and painted first, so that it is never seen black.
    QElapsedTimer waited;
    waited.start();
    while (window->windowHandle() != nullptr && !window->windowHandle()->isExposed() &&
           waited.elapsed() < kExposeWaitMs) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    window->repaint();
    QApplication::processEvents();
    tuner->awakeFromNib();
    return QApplication::exec();
}
