#include "app/ApplicationMain.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "app/TunerWindow.h"
#include "app/VelmoraDelegate.h"
#include "app/VelmoraTuner.h"
#include "edition/Edition.h"
#include "toolkit/Process.h"
#include "toolkit/QtControls.h"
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

// Qt's raster painter hands the pieces of a large fill to the global thread
// pool and waits for them all. A pool thread the system refuses takes its
// piece with it (Qt 6.4 keeps no note of the failed start), and the window's
// first paint then waits forever. So the pool gets its few threads here, for
// the life of the process, and each is seen running before anything paints:
// a pool that cannot get them ends the program at once, with a line.
constexpr int kPaintThreads = 2;
constexpr int kPaintThreadWaitMs = 3000;

// The system's words from Qt's own warning about a refused thread
// ("QThread::start: Thread creation error (REASON)"), kept while the pool
// starts; UI thread only.
QString poolRefusal;
QtMessageHandler qtHandler = nullptr;

void notePoolRefusal(QtMsgType type, const QMessageLogContext& where, const QString& message) {
    static const QRegularExpression refusal(QStringLiteral("Thread creation error \\((.*)\\)"));
    if (const QRegularExpressionMatch match = refusal.match(message); match.hasMatch()) {
        poolRefusal = match.captured(1);
    }
    qtHandler(type, where, message);
}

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
    qtHandler = qInstallMessageHandler(notePoolRefusal);
    for (int i = 0; i < kPaintThreads; ++i) {
        pool->start([roll] {
            roll->arrived.release();
            roll->leave.acquire();
        });
    }
    const bool all = roll->arrived.tryAcquire(kPaintThreads, kPaintThreadWaitMs);
    qInstallMessageHandler(qtHandler);
    roll->leave.release(kPaintThreads);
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

    QApplication app(argc, argv);
    if (!paintThreadsStarted()) {
        toolkit::reportRefusedThread("Thread (pooled)",
                                     poolRefusal.isEmpty() ? "no reason given" : poolRefusal.toStdString(),
                                     "Qt cannot draw the window, and the tuner cannot start");
        toolkit::exitProcess(VelmoraTuner::kThreadErrorStatus);
    }
    // Lives until the process ends, like the application's other objects.
    QAccessible::installActivationObserver(new FocusTeller);
    QApplication::setApplicationName(QString::fromLatin1(edition::kProgramName));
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
