#include "toolkit/QtWords.h"

#include <QCoreApplication>
#include <cstdlib>

namespace toolkit {
namespace {

// The six strings' names, as the note table names them.
//: The low E string (6th string, 82 Hz), shown in a 48-point bold font on the big note button and spoken. Write it the way a tuner in your language shows it: letter names with the octave number, or solfege with the octave number (e.g. Mi2). At most 4 characters.
constexpr const char* kE2 = QT_TRANSLATE_NOOP("Note", "E2");
//: The A string (5th string, 110 Hz). Same style as E2.
constexpr const char* kA2 = QT_TRANSLATE_NOOP("Note", "A2");
//: The D string (4th string, 147 Hz). Same style as E2.
constexpr const char* kD3 = QT_TRANSLATE_NOOP("Note", "D3");
//: The G string (3rd string, 196 Hz). Same style as E2.
constexpr const char* kG3 = QT_TRANSLATE_NOOP("Note", "G3");
//: The B string (2nd string, 247 Hz): B natural, one whole tone below C4. In German, the Nordic languages, Czech, Slovak, Hungarian and Polish this note is called H (their B is B flat): write H3 there. Same style as E2.
constexpr const char* kB3 = QT_TRANSLATE_NOOP("Note", "B3");
//: The high E string (1st string, 330 Hz). Same style as E2.
constexpr const char* kE4 = QT_TRANSLATE_NOOP("Note", "E4");
constexpr const char* kNotes[] = {kE2, kA2, kD3, kG3, kB3, kE4};

//: Value of the needle, spoken: the sound is %n cents below the note's pitch. English: '1 cent flat', '31 cents flat'
constexpr const char* kCentsFlat = QT_TRANSLATE_N_NOOP("Needle", "%n cent(s) flat");
//: Value of the needle, spoken: the sound is %n cents above the note's pitch. English: '1 cent sharp', '31 cents sharp'
constexpr const char* kCentsSharp = QT_TRANSLATE_N_NOOP("Needle", "%n cent(s) sharp");
//: Spoken reading when a new string is heard below its pitch; %1 the note's name, %n the cents. English: 'E4, flat, 42 cents', 'E4, flat, 1 cent'
constexpr const char* kNoteFlat = QT_TRANSLATE_N_NOOP("Reading", "%1, flat, %n cent(s)");
//: Spoken reading when a new string is heard above its pitch. English: 'E2, sharp, 41 cents'
constexpr const char* kNoteSharp = QT_TRANSLATE_N_NOOP("Reading", "%1, sharp, %n cent(s)");
//: Spoken when the same string has just gone below its pitch. English: 'flat, 5 cents'
constexpr const char* kFlat = QT_TRANSLATE_N_NOOP("Reading", "flat, %n cent(s)");
//: Spoken when the same string has just gone above its pitch. English: 'sharp, 5 cents'
constexpr const char* kSharp = QT_TRANSLATE_N_NOOP("Reading", "sharp, %n cent(s)");
//: Spoken when only the distance changed while the player turns the peg (same string, same side). English: '31 cents', '1 cent'
constexpr const char* kCents = QT_TRANSLATE_N_NOOP("Reading", "%n cent(s)");

// A text with a number in it, in the user's language. Without a
// translation the English source is its own text but for the plural: "(s)"
// is dropped for one and is "s" for any other number.
QString counted(const char* context, const char* source, int n) {
    const QString number = QString::number(n);
    const QString english = QString::fromUtf8(source);
    QString text = QCoreApplication::translate(context, source, nullptr, n);
    if (text == QString(english).replace(QStringLiteral("%n"), number)) {
        text = QString(english)
                   .replace(QStringLiteral("(s)"), n == 1 ? QString() : QStringLiteral("s"))
                   .replace(QStringLiteral("%n"), number);
    }
    return text;
}

}  // namespace

QString shownNoteName(std::string_view english) {
    for (const char* note : kNotes) {
        if (english == note) {
            return QCoreApplication::translate("Note", note);
        }
    }
    return QString::fromUtf8(english.data(), static_cast<qsizetype>(english.size()));
}

QStringList shownNoteNames() {
    QStringList names;
    for (const char* note : kNotes) {
        names.append(QCoreApplication::translate("Note", note));
    }
    return names;
}

QString readingText(const Reading& reading) {
    using Pitch = Reading::Pitch;
    using Part = Reading::Part;
    QString note = shownNoteName(reading.note);
    const int cents = static_cast<int>(reading.cents);
    if (reading.pitch == Pitch::Unknown) {
        return note;
    }
    if (reading.pitch == Pitch::InTune) {
        if (reading.part == Part::Whole) {
            //: Spoken reading when a new string is heard and it is in tune; %1 is the note's name (as translated under Note), e.g. 'A2, in tune'
            return QCoreApplication::translate("Reading", "%1, in tune").arg(note);
        }
        //: Spoken when the same string has just come into tune
        return QCoreApplication::translate("Reading", "in tune");
    }
    const bool sharp = reading.pitch == Pitch::Sharp;
    switch (reading.part) {
        case Part::Whole:
            return counted("Reading", sharp ? kNoteSharp : kNoteFlat, cents).arg(note);
        case Part::StateAndCents:
            return counted("Reading", sharp ? kSharp : kFlat, cents);
        case Part::Cents:
            break;
    }
    return counted("Reading", kCents, cents);
}

QString needleText(int cents) {
    if (cents == 0) {
        //: Value of the needle when it stands in the middle; spoken
        return QCoreApplication::translate("Needle", "in tune");
    }
    return counted("Needle", cents < 0 ? kCentsFlat : kCentsSharp, std::abs(cents));
}

QString lightState(bool lit, const QString& meaning) {
    if (!lit) {
        //: State of a light (flat, note, sharp) that is not lit; spoken by the screen reader, e.g. 'Flat, off'
        return QCoreApplication::translate("Light", "off");
    }
    if (meaning.isEmpty()) {
        //: State of a light that is lit, when it has no meaning text
        return QCoreApplication::translate("Light", "lit");
    }
    //: State of a lit light; %1 is what it means, e.g. 'the string is in tune'
    return QCoreApplication::translate("Light", "lit: %1").arg(meaning);
}

QString lightNameAndState(const QString& name, const QString& state) {
    //: A light's name and its state as the screen reader reads them, e.g. 'Flat, off'. Change only the punctuation if your language needs it.
    return QCoreApplication::translate("Light", "%1, %2").arg(name, state);
}

}  // namespace toolkit
