#include "app/TunerWindow.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>

#include "app/VelmoraDelegate.h"

TunerWindow::TunerWindow(VelmoraDelegate* delegate) : delegate_(delegate) {
    ui.setupUi(this);
    // The needle shows; it is not a control the user can drag or step.
    ui.needle->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A needle, not a level: no filled groove from the left end to the value.
    QPalette needlePalette = ui.needle->palette();
    needlePalette.setColor(QPalette::Highlight, needlePalette.color(QPalette::Mid));
    ui.needle->setPalette(needlePalette);
    // Ctrl+W and Ctrl+Q make the same close request as the window's close
    // button (there may be no window manager to send one).
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] { close(); });
    }
}

void TunerWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    delegate_->windowShouldClose(nullptr);
}
