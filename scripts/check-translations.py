#!/usr/bin/env python3
"""The translations, as lint judges them (scripts/lint.sh):

  catalogues   every language of translations/LINGUAS has its .ts, and every
               .ts its line; lupdate, run on a copy over the window side's
               sources, finds every text of the code in each, translated:
               no unfinished or missing string, no empty plural form, each
               with its translator's comment, the placeholders of its source
  texts        no user-visible text of the window side is written outside the
               translation system: in the form, a text marked untranslated
               holds no words (only signs, and the program's name); in the
               C++ of app/ and of the toolkit's Qt files, a literal of words
               (two or more, or one handed to a setter of what a user sees
               or hears) stands inside a translation call
               (QCoreApplication::translate, tr, QT_TRANSLATE_NOOP,
               QT_TRANSLATE_N_NOOP, QT_TR_NOOP), or is handed to what
               programs read (toolkit::sayOnStandardError and the lines built on it),
               or its line, or the line before it, says "// read by programs"; with a
               colon ("// read by programs: ..."), every text from there to
               the end of the block it stands in.

    scripts/check-translations.py [TREE]     (default: this checkout)
Prints one line per finding; exits 1 on any, 2 when lupdate is missing.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PRODUCT_NAMES = {"Fretlume", "FretlumeClassic"}
TRANSLATION_CALLS = ("translate", "tr", "QT_TRANSLATE_NOOP", "QT_TRANSLATE_N_NOOP", "QT_TR_NOOP",
                     "QT_TRANSLATE_NOOP3", "QT_TRANSLATE_N_NOOP3")
# Calls whose words programs read, not people: they never change.
PROGRAM_READ_CALLS = ("sayOnStandardError", "reportRefusedThread", "reportRefusedMemory", "reportRefused",
                      "catchMemoryError", "fprintf", "qWarning", "qDebug", "qCritical", "createSignal")
# Setters of what a user sees or hears: even one word handed to them is a text.
VISIBLE_SETTERS = ("setText", "setToolTip", "setAccessibleName", "setAccessibleDescription", "setWindowTitle",
                   "setInformativeText", "setDetailedText", "addButton", "setPlaceholderText", "setStatusTip",
                   "setWhatsThis", "runAlertPanel", "makeAlertPanel", "setTitle", "setItemText", "addItem")
MARKER = "// read by programs"
# The same with a colon stands for every text of the block it opens a line of,
# to that block's closing brace.
BLOCK_MARKER = MARKER + ":"


def lupdate_tool():
    for candidate in (os.environ.get("LUPDATE"), "/usr/lib/qt6/bin/lupdate", shutil.which("lupdate")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


def window_sources(tree):
    found = []
    for pattern in ("app/*.cpp", "app/*.h", "app/*.ui", "toolkit/*.cpp", "toolkit/*.h"):
        found.extend(sorted(glob.glob(os.path.join(tree, pattern))))
    return found


def placeholders(text):
    return set(re.findall(r"%(?:[1-9]|n)", text or ""))


def check_catalogues(tree, findings):
    folder = os.path.join(tree, "translations")
    with open(os.path.join(folder, "LINGUAS"), encoding="utf-8") as f:
        languages = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    if len(set(languages)) != len(languages):
        findings.append("translations/LINGUAS: a language is named twice")
    shipped = {os.path.basename(p)[len("fretlume_"):-len(".ts")] for p in glob.glob(os.path.join(folder, "fretlume_*.ts"))}
    for lang in sorted(set(languages) - shipped):
        findings.append(f"translations/LINGUAS names {lang}, but translations/fretlume_{lang}.ts is missing")
    for lang in sorted(shipped - set(languages)):
        findings.append(f"translations/fretlume_{lang}.ts is not named in translations/LINGUAS")
    tool = lupdate_tool()
    if tool is None:
        print("check-translations: lupdate is missing; scripts/setup.sh installs qt6-l10n-tools", file=sys.stderr)
        sys.exit(2)
    with tempfile.TemporaryDirectory() as work:
        copies = []
        for lang in sorted(set(languages) & shipped):
            copy = os.path.join(work, f"fretlume_{lang}.ts")
            shutil.copyfile(os.path.join(folder, f"fretlume_{lang}.ts"), copy)
            copies.append(copy)
        if not copies:
            return
        run = subprocess.run([tool, "-silent", "-locations", "none", *window_sources(tree), "-ts", *copies],
                             capture_output=True, text=True)
        if run.returncode != 0:
            findings.append(f"lupdate failed: {run.stderr.strip()}")
            return
        for copy in copies:
            name = "translations/" + os.path.basename(copy)
            try:
                root = ET.parse(copy).getroot()
            except ET.ParseError as error:
                findings.append(f"{name}: {error}")
                continue
            for context in root.iter("context"):
                cname = context.findtext("name")
                for message in context.iter("message"):
                    check_message(name, cname, message, findings)


def check_message(name, cname, message, findings):
    source = message.findtext("source") or ""
    translation = message.find("translation")
    kind = translation.get("type") if translation is not None else None
    if kind in ("vanished", "obsolete"):
        return  # no longer in the code: kept for when it comes back
    where = f"{name}: {cname} \"{source[:60]}\""
    if translation is None or kind == "unfinished":
        findings.append(f"{where}: not translated (missing or unfinished)")
        return
    if not (message.findtext("extracomment") or "").strip():
        findings.append(f"{where}: no translator's comment")
    forms = [f.text or "" for f in translation.findall("numerusform")] if message.get("numerus") == "yes" \
        else [translation.text or ""]
    for form in forms:
        if not form.strip():
            findings.append(f"{where}: an empty form")
        elif placeholders(form) != placeholders(source):
            findings.append(f"{where}: placeholders {sorted(placeholders(form))}, "
                            f"the source has {sorted(placeholders(source))}")


def check_form(tree, path, findings):
    rel = os.path.relpath(path, tree)
    root = ET.parse(path).getroot()
    for string in root.iter("string"):
        text = string.text or ""
        if string.get("notr") == "true":
            if re.search(r"[^\W\d_]{2,}", text) and text not in PRODUCT_NAMES:
                findings.append(f"{rel}: \"{text}\" is marked untranslated but holds words")
        elif text.strip() and not (string.get("extracomment") or "").strip():
            findings.append(f"{rel}: \"{text}\" has no translator's comment (extracomment)")


def strip_comments(code):
    """The code with its comments blanked (lengths and lines kept), strings untouched."""
    out = []
    i = 0
    while i < len(code):
        if code.startswith("//", i):
            end = code.find("\n", i)
            end = len(code) if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif code.startswith("/*", i):
            end = code.find("*/", i + 2)
            end = len(code) if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", code[i:end]))
            i = end
        elif code[i] in "\"'":
            quote = code[i]
            j = i + 1
            while j < len(code) and code[j] != quote and code[j] != "\n":
                j += 2 if code[j] == "\\" else 1
            out.append(code[i:j + 1])
            i = j + 1
        else:
            out.append(code[i])
            i += 1
    return "".join(out)


def enclosing_calls(code, position):
    """The names of the calls whose parentheses hold `position`, innermost first."""
    names = []
    depth = 0
    i = position - 1
    while i >= 0:
        c = code[i]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                match = re.search(r"([A-Za-z_][A-Za-z_0-9]*)\s*$", code[:i])
                names.append(match.group(1) if match else "")
            else:
                depth -= 1
        elif c in ";{}" and depth == 0:
            break
        i -= 1
    return names


def is_words(text):
    words = re.findall(r"[A-Za-z]{2,}", re.sub(r"\\[nt]", " ", text))
    return len(words) >= 2 and re.search(r"[A-Za-z]{2,}[^A-Za-z]*(\s|\\n)[^A-Za-z]*[A-Za-z]", text) is not None


def marked_blocks(original, code):
    """Where the block markers stand: from each to the closing brace of the
    block it stands in (code with comments blanked, same offsets)."""
    blocks = []
    for marker in re.finditer(re.escape(BLOCK_MARKER), original):
        depth = 0
        end = len(code)
        for i in range(marker.end(), len(code)):
            if code[i] == "{":
                depth += 1
            elif code[i] == "}":
                if depth == 0:
                    end = i
                    break
                depth -= 1
        blocks.append((marker.start(), end))
    return blocks


def check_code(tree, path, findings):
    rel = os.path.relpath(path, tree)
    with open(path, encoding="utf-8") as f:
        original = f.read()
    lines = original.split("\n")
    code = strip_comments(original)
    # The same with every literal's inside blanked, to find the calls around one.
    shape = re.sub(r'"((?:[^"\\\n]|\\.)*)"', lambda m: '"' + " " * len(m.group(1)) + '"', code)
    blocks = marked_blocks(original, code)
    for match in re.finditer(r'"((?:[^"\\\n]|\\.)*)"', code):
        text = match.group(1)
        line = code.count("\n", 0, match.start()) + 1
        if any(start <= match.start() < end for start, end in blocks):
            continue
        before = code[code.rfind("\n", 0, match.start()) + 1:match.start()]
        if re.match(r"\s*#\s*include", before) or MARKER in lines[line - 1] or (line > 1 and MARKER in lines[line - 2]):
            continue
        calls = enclosing_calls(shape, match.start())
        if any(c in TRANSLATION_CALLS for c in calls) or any(c in PROGRAM_READ_CALLS for c in calls):
            continue
        wrapped = len(calls) >= 2 and calls[0] in ("QStringLiteral", "QString", "fromUtf8", "fromLatin1",
                                                   "fromStdString", "QLatin1String")
        handed = (len(calls) >= 1 and calls[0] in VISIBLE_SETTERS) or (wrapped and calls[1] in VISIBLE_SETTERS)
        if is_words(text) or (handed and re.search(r"[A-Za-z]{2,}", text) and text not in PRODUCT_NAMES):
            findings.append(f"{rel}:{line}: \"{text[:60]}\" is a text outside the translation system")


def includes_qt(path):
    with open(path, encoding="utf-8") as f:
        return re.search(r"^\s*#\s*include\s*[<\"](Qt|Q[A-Z])", f.read(), re.M) is not None


def main():
    tree = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    findings = []
    check_catalogues(tree, findings)
    for path in window_sources(tree):
        if path.endswith(".ui"):
            check_form(tree, path, findings)
        elif os.path.relpath(path, tree).startswith("app/") or includes_qt(path):
            check_code(tree, path, findings)
    for finding in findings:
        print(finding)
    if findings:
        print(f"check-translations: {len(findings)} finding(s)")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
