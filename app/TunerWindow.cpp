#include "app/TunerWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QObject>
#include <QRectF>
#include <QShortcut>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/VelmoraDelegate.h"
#include "toolkit/QtWords.h"

namespace {

// To assistive technology the window is a window (a frame), named by its
// title, so that a screen reader reads the title; a plain top-level widget
// would be a filler.
QAccessibleInterface* windowInterface(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<TunerWindow*>(object)) {
        return new QAccessibleWidget(window, QAccessible::Window);
    }
    return nullptr;
}

// Lets a button's text grow with the button. The font the button is given
// (by the form, or by the display for the note) is the smallest it shows: a
// larger button draws the same font scaled up until the text fills about
// half its height or most of its width, whichever comes first.
class GrowingText final : public QObject {
public:
    GrowingText(QAbstractButton* button, QStringList texts)
        : QObject(button), button_(button), texts_(std::move(texts)), base_(button->font()) {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FontChange && !fitting_) {
            base_ = button_->font();  // a new font from outside: the new smallest size
            fit();
        } else if (event->type() == QEvent::Resize) {
            fit();
        }
        return false;
    }

private:
    void fit() {
        const QFontMetricsF metrics(base_);
        const QRectF face = button_->contentsRect();
        const qreal byHeight = face.height() * 0.5 / metrics.height();
        qreal widest = 1.0;
        for (const QString& text : texts_) widest = std::max(widest, metrics.horizontalAdvance(text));
        const qreal byWidth = face.width() * 0.8 / widest;
        // Half-point steps, never below the given size.
        const qreal points =
            std::max(base_.pointSizeF(), std::floor(base_.pointSizeF() * std::min(byHeight, byWidth) * 2.0) / 2.0);
        if (button_->font().pointSizeF() == points) {
            return;
        }
        QFont scaled = base_;
        scaled.setPointSizeF(points);
        fitting_ = true;
        button_->setFont(scaled);
        fitting_ = false;
    }

    QAbstractButton* button_;
    QStringList texts_;
    QFont base_;
    bool fitting_ = false;
};

}  // namespace

TunerWindow::TunerWindow(VelmoraDelegate* delegate) : delegate_(delegate) {
    static const bool accessible = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    static_cast<void>(accessible);
    ui.setupUi(this);
    // The note and the two lights grow with the window, and so does their
    // text: the note as wide as the widest name it shows in this language.
    new GrowingText(ui.noteButton, toolkit::shownNoteNames());
    new GrowingText(ui.flatLight, {ui.flatLight->text()});
    new GrowingText(ui.sharpLight, {ui.sharpLight->text()});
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
