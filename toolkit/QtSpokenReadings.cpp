// The readings a control's button tells and describes: its name and
// words for assistive technology, said or only described, put into words
// here on the UI thread in the user's language.
#include <QAbstractButton>
#include <QAccessible>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <utility>

#include "toolkit/QtAccessibilityBus.h"
#include "toolkit/QtAccessibleControls.h"
#include "toolkit/QtWidgetChanges.h"
#include "toolkit/QtWords.h"

namespace toolkit {
namespace {

// How long after a reading's new name its words follow (showReading).
constexpr int kWordsAfterNameMs = 400;

// Counts a button's readings and descriptions, so that words that were
// to follow a new name give way to any that came after them.
constexpr const char* kReadingCountProperty = "readingCount";

qulonglong nextReading(QAbstractButton* button) {
    const qulonglong count = button->property(kReadingCountProperty).toULongLong() + 1;
    button->setProperty(kReadingCountProperty, count);
    return count;
}

// The words as the button's description, said: the change is sent with
// its text even when the description was those words already (shown
// before they were told).
void sayWords(QAbstractButton* button, const QString& words) {
    button->setProperty(kToldWordsProperty, words);
    QAccessibleInterface* iface = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(button) : nullptr;
    if (iface != nullptr) {
        tellProperty(button, iface, QAccessible::DescriptionChanged, iface->text(QAccessible::Description));
    }
}

// The reading of now as the button's description, not said: the change
// goes out without its text. Empty words clear it.
void describe(QAbstractButton* button, const QString& words) {
    nextReading(button);
    if (button->property(kToldWordsProperty).toString() == words) {
        return;
    }
    button->setProperty(kToldWordsProperty, words);
    QAccessibleInterface* iface = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(button) : nullptr;
    if (iface != nullptr) {
        tellProperty(button, iface, QAccessible::DescriptionChanged, QString());
    }
}

}  // namespace

void showReading(QAbstractButton* button, const Reading& reading) {
    const QString newName = shownNoteName(reading.note);
    QString newWords = readingText(reading);
    const bool renamed = button->property(kToldNameProperty).toString() != newName;
    if (!renamed || !QAccessible::isActive()) {
        nextReading(button);
        telling(button, [button, &newName] { button->setProperty(kToldNameProperty, newName); });
        sayWords(button, newWords);
        return;
    }
    // A screen reader that presents the focused button anew on a name change
    // takes its description then as already said (Orca 47 does): the words
    // follow once it has, so that it says them too, and the description the
    // name comes with is not the words (as the reading of now, shown before,
    // may well be), or they would count as said already.
    if (button->property(kToldWordsProperty).toString() == newWords) {
        describe(button, QString());
    }
    const qulonglong count = nextReading(button);
    telling(button, [button, &newName] { button->setProperty(kToldNameProperty, newName); });
    QTimer::singleShot(kWordsAfterNameMs, button, [button, count, newWords = std::move(newWords)] {
        if (button->property(kReadingCountProperty).toULongLong() == count) {
            sayWords(button, newWords);
        }
    });
}

void showDescription(QAbstractButton* button, const Reading& reading) { describe(button, readingText(reading)); }

}  // namespace toolkit
