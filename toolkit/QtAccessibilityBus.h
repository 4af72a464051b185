// Telling assistive technology what changed on a control's widget: its
// name, its description. UI thread only, where the widget changes.
#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace toolkit {

// UI thread. Tells AT-SPI listeners that the widget's name or description
// is now `text`. Up to some Qt releases (6.4 among them) the bridge's own
// event for it carries the object instead of the text, and a screen reader
// speaks only a text. So the signal goes out here, in the form the bridge
// itself sends it in newer releases: from the object's path, on the
// accessibility bus connection the bridge opened ("a11y"). Without that
// connection, Qt's own event.
//
// Without `text` (a null QString) the event carries a number instead: a
// client drops the copy of the property it keeps and asks again when it
// needs it, and a screen reader has nothing to say.
void tellProperty(QWidget* widget, QAccessibleInterface* iface, QAccessible::Event kind, const QString& text);

// UI thread. Runs `change`, then tells assistive technology of what it did
// to the widget's name and description (the name first), if anything.
template <typename Change>
void telling(QWidget* widget, Change change) {
    QAccessibleInterface* iface = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    if (iface == nullptr) {
        change();
        return;
    }
    const QString name = iface->text(QAccessible::Name);
    const QString description = iface->text(QAccessible::Description);
    change();
    const QString newName = iface->text(QAccessible::Name);
    if (newName != name) {
        tellProperty(widget, iface, QAccessible::NameChanged, newName);
    }
    const QString newDescription = iface->text(QAccessible::Description);
    if (newDescription != description) {
        tellProperty(widget, iface, QAccessible::DescriptionChanged, newDescription);
    }
}

}  // namespace toolkit
