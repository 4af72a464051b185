#!/usr/bin/env python3
"""The menu entries and AppStream data as the build made them from the
English templates (app/desktop/*.in) and po/:
- the template po/fretlume.pot is what xgettext makes of the English texts
  now, and every language of po/LINGUAS translates all of it;
- each built file is valid (desktop-file-validate, appstreamcli);
- its English part is the template's, key for key and element for element;
- it carries GenericName[xx], Comment[xx] and Keywords[xx], and summary and
  description paragraphs with xml:lang="xx", for each language and only
  those, each the translation of the English beside it (German at least);
- the names (Name=, <name>) are never translated.

  desktop_l10n_test.py SOURCE_DIR BUILT_DIR
"""
import gettext
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

source, built = sys.argv[1], sys.argv[2]
po_dir = os.path.join(source, "po")
templates = os.path.join(source, "app", "desktop")
PROGRAMS = ["Fretlume", "FretlumeClassic"]
TRANSLATED_KEYS = ["GenericName", "Comment", "Keywords"]
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, file=sys.stderr)


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True)
    return done.returncode, (done.stdout + done.stderr).strip()


languages = []
with open(os.path.join(po_dir, "LINGUAS"), encoding="utf-8") as f:
    for line in f:
        languages += line.split("#")[0].split()
if "de" not in languages:
    fail("po/LINGUAS has no German (de)")

# The template and the translations. The template holds the messages that
# xgettext finds in the English texts now, no more and no fewer (compared
# by message, not byte: gettext's versions write a template differently).
fresh, committed = os.path.join(built, "fretlume.pot"), os.path.join(po_dir, "fretlume.pot")
for one, other in ((fresh, committed), (committed, fresh)):
    status, said = run("msgcmp", "--use-untranslated", one, other)
    if status != 0:
        fail(f"po/fretlume.pot is not the template of today's English texts ({said}): build the target "
             "fretlume_update_pot, then msgmerge the languages")
        break
catalogues = {}
with tempfile.TemporaryDirectory() as work:
    for lang in languages:
        po = os.path.join(po_dir, f"{lang}.po")
        status, said = run("msgfmt", "--check", "-o", os.path.join(work, f"{lang}.mo"), po)
        if status != 0:
            fail(f"{lang}.po: {said}")
            continue
        # Every message of the template translated (fuzzy ones count as not).
        status, said = run("msgcmp", po, os.path.join(po_dir, "fretlume.pot"))
        if status != 0:
            fail(f"{lang}.po does not translate the whole template: {said}")
        with open(po, encoding="utf-8") as f:
            header = f.read()
        if f'"Language: {lang}\\n"' not in header or "charset=UTF-8" not in header:
            fail(f"{lang}.po: its header does not say Language: {lang} and charset=UTF-8")
        with open(os.path.join(work, f"{lang}.mo"), "rb") as f:
            catalogues[lang] = gettext.GNUTranslations(f)


def translation(lang, english):
    """The catalogue's text for ENGLISH, or None."""
    return catalogues[lang]._catalog.get(english) if lang in catalogues else None


# The menu entries.
for program in PROGRAMS:
    name = f"org.fretlume.{program}.desktop"
    path = os.path.join(built, name)
    status, said = run("desktop-file-validate", path)
    if status != 0 or said:
        fail(f"{name}: desktop-file-validate: {said}")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    with open(os.path.join(templates, name + ".in"), encoding="utf-8") as f:
        template = f.read().splitlines()
    localized = [l for l in lines if re.match(r"^[A-Za-z0-9-]+\[[^]]+\]=", l)]
    english = [l for l in lines if l not in localized]
    if english != template:
        fail(f"{name}: the English keys are not the template's: {english}")
    english_values = dict(l.split("=", 1) for l in template if "=" in l)
    found = {}
    for l in localized:
        key, lang, value = re.match(r"^([^[]+)\[([^]]+)\]=(.*)$", l).groups()
        found[(key, lang)] = value
    wanted = {(key, lang) for key in TRANSLATED_KEYS for lang in languages}
    for key, lang in sorted(set(found) - wanted):
        fail(f"{name}: {key}[{lang}] should not be there (only {', '.join(TRANSLATED_KEYS)} of po/LINGUAS)")
    for key, lang in sorted(wanted):
        want = translation(lang, english_values[key])
        got = found.get((key, lang))
        if got is None or got != want:
            fail(f"{name}: {key}[{lang}] is {got!r}, the catalogue says {want!r}")


# The AppStream data.
def normal(text):
    return " ".join((text or "").split())


def po_language(tag):
    """The po/LINGUAS code of an xml:lang: msgfmt writes the code itself up to
    gettext 0.22 and its BCP 47 tag from 0.23 (pt-BR, zh-Hans-CN)."""
    first, *rest = tag.replace("_", "-").split("-")
    rest = [part for part in rest if len(part) != 4]  # a script
    return "_".join([first] + rest)


def english_only(element):
    """ELEMENT with no xml:lang element, as comparable nested tuples."""
    return (element.tag, sorted(element.attrib.items()), normal(element.text),
            [english_only(child) for child in element if XML_LANG not in child.attrib])


for program in PROGRAMS:
    name = f"org.fretlume.{program}.metainfo.xml"
    path = os.path.join(built, name)
    status, said = run("appstreamcli", "validate", "--no-net", path)
    if status != 0:
        fail(f"{name}: appstreamcli validate: {said}")
    component = ET.parse(path).getroot()
    template = ET.parse(os.path.join(templates, name + ".in")).getroot()
    if english_only(component) != english_only(template):
        fail(f"{name}: the English elements are not the template's")
    if component.findall(f"name[@{XML_LANG}]"):
        fail(f"{name}: the name is translated")
    summary = normal(template.findtext("summary"))
    paragraphs = [normal(p.text) for p in template.findall("description/p")]
    for lang in languages:
        got = [normal(s.text) for s in component.findall("summary") if po_language(s.get(XML_LANG, "")) == lang]
        want = translation(lang, summary)
        if got != [want]:
            fail(f"{name}: the summary in {lang} is {got}, the catalogue says {want!r}")
        got = [normal(p.text) for p in component.findall("description/p")
               if po_language(p.get(XML_LANG, "")) == lang]
        want = [translation(lang, p) for p in paragraphs]
        if got != want:
            fail(f"{name}: the description in {lang} is {got}, the catalogue says {want}")
    stray = {e.get(XML_LANG) for e in component.iter() if e.get(XML_LANG)
             and po_language(e.get(XML_LANG)) not in languages}
    if stray:
        fail(f"{name}: entries in languages that po/LINGUAS does not name: {sorted(stray)}")

if failures:
    sys.exit(1)
print(f"PASS desktop_l10n ({len(languages)} languages: {' '.join(languages)})")
