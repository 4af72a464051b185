#!/usr/bin/env python3
"""What orca.sh listens for, in the language of a catalogue: the tuner's
words from its Qt Linguist source (.ts), Orca's own (a key's name, the word
for percent) from Orca's gettext catalogue. Without a catalogue, the English
texts as the program has them. Prints NAME<TAB>TEXT lines:
  note_button   the note button's name before any note was heard
  tone_e2_sharp, tone_e4_flat, tone_a2_in_tune
                a reading of a new string (extended regular expressions)
  cents         a telling of cents alone (regular expression)
  in_tune       a string that has come into tune
  flat_off      flat review: the flat light, not lit
  e4_lit        flat review: the note button, E4, lit
  needle        flat review: the needle's value (regular expression)
  key_return    Orca's echo of the Return key
  percent       Orca's word for percent (never said of the needle)

  orca_words.py [CATALOGUE.ts]
"""
import gettext
import os
import re
import sys
import xml.etree.ElementTree as ET

catalogue = sys.argv[1] if len(sys.argv) > 1 else None
messages = {}
language = "en"
if catalogue:
    root = ET.parse(catalogue).getroot()
    language = root.get("language") or os.path.basename(catalogue).rsplit(".", 1)[0].split("_", 1)[-1]
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("unfinished", "obsolete", "vanished"):
                continue
            forms = [f.text or "" for f in translation.iter("numerusform")] or [translation.text or ""]
            if any(forms):
                messages[(name, message.findtext("source"))] = forms


def tr(context, source):
    """Every form the catalogue gives for SOURCE in CONTEXT (the plural forms
    of a numerus message); in English the source, "(s)" as either form."""
    if not catalogue:
        return [source.replace("(s)", ""), source.replace("(s)", "s")] if "(s)" in source else [source]
    if (context, source) not in messages:
        sys.exit(f"orca_words.py: {catalogue} does not translate {source!r} ({context})")
    return messages[(context, source)]


def one(context, source):
    return tr(context, source)[0]


def ere(text):
    return re.sub(r"([][\\.^$*+?(){}|])", r"\\\1", text)


def pattern(context, source, **args):
    """An extended regular expression of every form, %n any number."""
    forms = []
    for form in tr(context, source):
        for key, value in args.items():
            form = form.replace(f"%{key}", value)
        forms.append(ere(form).replace("%n", "[0-9]+"))
    return "(" + "|".join(dict.fromkeys(forms)) + ")"


# Orca's own words, from its catalogue in this language (English where it has none).
orca = gettext.translation("orca", "/usr/share/locale", languages=[language, language.split("_")[0]], fallback=True)
words = {
    "note_button": one("TunerWindow", "Note"),
    "tone_e2_sharp": pattern("Reading", "%1, sharp, %n cent(s)", **{"1": one("Note", "E2")}),
    "tone_e4_flat": pattern("Reading", "%1, flat, %n cent(s)", **{"1": one("Note", "E4")}),
    "tone_a2_in_tune": pattern("Reading", "%1, in tune", **{"1": one("Note", "A2")}),
    "cents": pattern("Reading", "%n cent(s)"),
    "in_tune": one("Reading", "in tune"),
    "flat_off": one("Light", "%1, %2").replace("%1", one("TunerWindow", "Flat")).replace("%2", one("Light", "off")),
    "e4_lit": one("Light", "%1, %2").replace("%1", one("Note", "E4")).replace(
        "%2", one("Light", "lit: %1").replace("%1", one("TunerWindow", "the string is in tune"))),
    "needle": "(" + "|".join([ere(one("Needle", "in tune")), pattern("Needle", "%n cent(s) flat"),
                              pattern("Needle", "%n cent(s) sharp")]) + ")",
    "key_return": orca.gettext("return"),
    "percent": orca.ngettext("%d percent.", "%d percent.", 2).replace("%d", "").strip(" ."),
}
for name, value in words.items():
    assert "\t" not in value and "\n" not in value, value
    print(f"{name}\t{value}")
