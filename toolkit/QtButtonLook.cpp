// How a control's button looks, on the UI thread: lit or not (the lit
// palette), its title and its font.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPair>
#include <QPalette>
#include <QVariant>

#include "toolkit/QtAccessibilityBus.h"
#include "toolkit/QtAccessibleControls.h"
#include "toolkit/QtControls.h"
#include "toolkit/QtWidgetChanges.h"
#include "toolkit/QtWords.h"

namespace toolkit {
namespace {

// The lit palette for buttons whose palette would otherwise be `natural`:
// every role of every group set, Button and ButtonText replaced. UI thread only.
//
// Styles cache what they draw under the palette's cache key, and a widget
// gets a new key whenever a partly set palette is resolved against its
// natural one: toggling a light would then leave a new cached image behind
// on every change, without bound. A fully set palette is taken over as it
// is, so each button shares one of these few, and its key stays the same.
const QPalette& litPalette(const QPalette& natural, const QColor& fill) {
    // A new entry only when the theme changes (one per lit colour in use).
    static QHash<QPair<qint64, QRgb>, QPalette> byNatural;
    const QPair<qint64, QRgb> key(natural.cacheKey(), fill.rgba());
    auto found = byNatural.constFind(key);
    if (found != byNatural.constEnd()) {
        return *found;
    }
    QPalette lit = natural;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            lit.setBrush(g, r, natural.brush(g, r));
        }
    }
    lit.setColor(QPalette::Button, fill);
    lit.setColor(QPalette::ButtonText, kLitText);
    return *byNatural.insert(key, lit);
}

}  // namespace

void showLit(QAbstractButton* button, bool on) {
    const QVariant lit = button->property(kLitProperty);
    if (lit.isValid() && lit.toBool() == on) {
        return;  // the display re-asserts its lights on every tick
    }
    if (button->hasFocus()) {
        // A screen reader says every new description of the focused button:
        // the focused button's light is told by its readings, calmly.
        button->setProperty(kLitProperty, on);
    } else {
        telling(button, [button, on] { button->setProperty(kLitProperty, on); });
    }
    if (on) {
        const QVariant fill = button->property(kLitFillProperty);
        button->setPalette(
            litPalette(QApplication::palette(button), fill.canConvert<QColor>() ? fill.value<QColor>() : kLitFill));
    } else {
        // An empty palette resolves to the natural one itself, so the plain
        // look follows the theme again and keeps the theme's cache key.
        button->setPalette(QPalette());
    }
    // Styles draw a flat button's face only while it is pressed; filling the
    // background keeps a flat indicator visibly lit as well.
    button->setAutoFillBackground(on);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void showTitle(QAbstractButton* button, const std::string& title) {
    // Named by its title from now on; setText itself tells assistive
    // technology that the name changed. A title is a note's name, shown in
    // the user's language.
    button->setProperty(kTitledProperty, true);
    button->setText(shownNoteName(title));
}

void showFont(QAbstractButton* button, const Font& font) {
    QFont qfont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    qfont.setPointSizeF(static_cast<qreal>(font.points));
    qfont.setBold(font.bold);
    button->setFont(qfont);
}

}  // namespace toolkit
