// The words the Qt controls show and speak, in the user's language: note
// names, readings, the lights' states and the needle's distance. Each is
// looked up in the installed catalogues (toolkit/QtLanguage.h) under its
// context (Note, Reading, Light, Needle); without a translation it is the
// English text, with English plurals ("1 cent", "31 cents").
//
// UI thread only (they read the application's translators).
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

#include "toolkit/Controls.h"

namespace toolkit {

// A note's name as shown and spoken: "E4", or its translation ("Mi4", and
// "H3" for B3 in German). A name that is not one of the six strings' is
// shown as it is.
QString shownNoteName(std::string_view english);
// The six strings' names as shown, low E first.
QStringList shownNoteNames();

// The reading in words: "E4, flat, 42 cents", "sharp, 5 cents", "31 cents",
// "in tune"; the note named as shownNoteName names it.
QString readingText(const Reading& reading);

// The needle's words for `cents` from its centre (below zero flat):
// "31 cents flat", "in tune", "1 cent sharp".
QString needleText(int cents);

// A light's state: "off", "lit", or "lit: " and what it means.
QString lightState(bool lit, const QString& meaning);
// A light's name and its state together: "Flat, off".
QString lightNameAndState(const QString& name, const QString& state);

}  // namespace toolkit
