#include "toolkit/Desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QString>
#include <QThread>
#include <QUrl>

namespace toolkit {

std::unique_ptr<QMessageBox> makeAlertPanel(const std::string& title, const std::string& message,
                                            const std::string& buttonText) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QString::fromStdString(title));
    box->setWindowModality(Qt::ApplicationModal);
    // Plain text, so a message that happens to look like markup is shown as
    // written rather than interpreted.
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(title));
    box->setInformativeText(QString::fromStdString(message));
    // The message box gives its informative label automatic text format,
    // whatever setTextFormat says.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
    }
    QPushButton* const button = box->addButton(QString::fromStdString(buttonText), QMessageBox::AcceptRole);
    box->setDefaultButton(button);
    box->setEscapeButton(button);
    return box;
}

void runAlertPanel(const std::string& title, const std::string& message, const std::string& buttonText) {
    auto run = [&] { makeAlertPanel(title, message, buttonText)->exec(); };
    if (QThread::currentThread() == qApp->thread()) {
        run();
    } else {
        QMetaObject::invokeMethod(qApp, run, Qt::BlockingQueuedConnection);
    }
}

bool openURL(const std::string& url) {
    // Callers go on as before when no browser can be found, and nothing is
    // to be printed for it: Qt's own warning ("Unable to detect a web
    // browser...") is muted for the length of this call.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const bool opened = QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    qInstallMessageHandler(previous);
    return opened;
}

}  // namespace toolkit
