#include "app/ApplicationMain.h"

#include <QApplication>
#include <QIcon>

#include "app/TunerWindow.h"
#include "app/VelmoraDelegate.h"
#include "toolkit/QtControls.h"
#include "toolkit/StandardOutput.h"
#include "display/VelmoraTuner.h"
#include "edition/Edition.h"

int applicationMain(int argc, char** argv) {
    // Before anything opens a file: a closed standard descriptor would
    // otherwise be taken by the X connection, and the trace or a Qt warning
    // written into it. Then standard output is classified while it is still
    // what the user gave us.
    toolkit::openClosedStandardDescriptors();
    toolkit::standardOutput();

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
    tuner->awakeFromNib();
    return QApplication::exec();
}
