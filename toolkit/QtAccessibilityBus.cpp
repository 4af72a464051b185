/*
 * Announces a changed name or description as an AT-SPI signal on the "a11y" connection, or through
 * Qt's own event when that is not connected and there is a text.
 */
#include "toolkit/QtAccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <QVariantMap>

namespace toolkit {

void tellProperty(QWidget* widget, QAccessibleInterface* iface, QAccessible::Event kind, const QString& text) {
    // Looks up a connection by name and opens none; an unknown name gives a disconnected one.
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        if (text.isNull()) {
            return;  // Qt's own event would carry the text, and be said
        }
        QAccessibleEvent event(widget, kind);
        QAccessible::updateAccessibility(&event);
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    // A null text goes out as the integer 0, while an empty but non-null one still goes out as a
    // string.
    signal << (kind == QAccessible::NameChanged ? QStringLiteral("accessible-name")
                                                : QStringLiteral("accessible-description"))
           << 0 << 0 << QVariant::fromValue(QDBusVariant(text.isNull() ? QVariant(0) : QVariant(text)))
           << QVariantMap();
    // Only queues the signal, so the UI thread does not wait.
    bus.send(signal);
}

}  // namespace toolkit
