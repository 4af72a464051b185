#include "app/ApplicationMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIcon>
#include <QWindow>

#include "app/TunerWindow.h"
#include "app/VelmoraDelegate.h"
#include "toolkit/QtControls.h"
#include "display/VelmoraTuner.h"
#include "edition/Edition.h"

namespace {

// How long the window may take to be mapped before start-up goes on anyway.
constexpr qint64 kExposeWaitMs = 2000;

}  // namespace

int applicationMain(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(edition::kProgramName));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.fretlume.") + QString::fromLatin1(edition::kProgramName));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("fretlume")));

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
