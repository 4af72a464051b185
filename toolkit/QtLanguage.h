// The user's language: the program's catalogue and Qt's own, installed in
// the application before any widget is made.
//
// The language is the one Qt reads from the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG: QLocale::system().uiLanguages()), each preference
// falling back as usual (de_AT to de). Under the C locale (LANG=C, or none
// set) nothing is installed, whatever LANGUAGE says, as gettext does: every
// text is then the program's English. Without a catalogue for the user's
// language the texts are English too (toolkit/QtWords.h gives English
// plurals of its own).
//
// UI thread only, with the QApplication made.
#pragma once

#include <QLocale>
#include <QString>

namespace toolkit {

// The catalogues' folder for a program whose executable lies at
// `fromExecutable` (a relative path) from it: the installed tree
// (bin/ -> share/fretlume/translations) and the build tree alike.
QString translationsFolder(const QString& fromExecutable);

// Replaces the catalogues installed by an earlier call with those of
// `locale`: "fretlume_<lang>.qm" from `folder`, and Qt's "qtbase_<lang>.qm"
// from Qt's own translations folder. Returns the file name of the
// program's catalogue installed, or an empty string when none was.
QString installTranslations(const QLocale& locale, const QString& folder);

}  // namespace toolkit
