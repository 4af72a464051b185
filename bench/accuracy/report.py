#!/usr/bin/python3
"""Merges the accuracy tool's store rows of both editions into one report.

    report.py --current CUR.csv --classic CLA.csv [--truth truth.csv] --out DIR

CUR.csv and CLA.csv are what fretlume_accuracy and fretlume_accuracy_classic
wrote for the same files; the reference estimator's columns are taken from
CUR.csv. truth.csv, when given, adds the instrument column of the standard
set. Writes into DIR:
    accuracy.md    summary tables, by string, level and instrument, and what
                   the wrong readings were
    files.md       one line per file
    accuracy.csv   one row per store and estimator
    accuracy.png   needle reading against true detune, one panel per string
"""
import argparse
import collections
import csv
import math
import os
import statistics
import sys

STRINGS = ["E2", "A2", "D3", "G3", "B3", "E4"]
PITCH = {"E2": 82.406889228, "A2": 110.0, "D3": 146.832383959, "G3": 195.997717991,
         "B3": 246.941650628, "E4": 329.627556913}
CURRENT, CLASSIC, REFERENCE = "Fretlume", "FretlumeClassic", "reference (aubio yinfft)"
ESTIMATORS = [CURRENT, CLASSIC, REFERENCE]


def num(s):
    return float(s) if s not in ("", None) else None


def tuner_rows(path, meta):
    for r in csv.DictReader(open(path)):
        window = r["window"]
        yield {
            "estimator": r["edition"], "file": r["file"], "string": r["string"],
            "detune_cents": num(r["detune_cents"]), "instrument": meta.get(os.path.basename(r["file"]), ""),
            "store": int(r["store"]), "peak_dbfs": num(r["peak_dbfs"]), "hz": num(r["fundamental_hz"]),
            "window": window, "verdict": r["verdict"],
            "reading_cents": int(r["target"]) - 50 if window else None,
            "error_cents": num(r["needle_error_cents"]), "light": r["light"],
        }


def reference_rows(path, meta):
    for r in csv.DictReader(open(path)):
        yield {
            "estimator": REFERENCE, "file": r["file"], "string": r["string"],
            "detune_cents": num(r["detune_cents"]), "instrument": meta.get(os.path.basename(r["file"]), ""),
            "store": int(r["store"]), "peak_dbfs": num(r["peak_dbfs"]), "hz": num(r["ref_hz"]),
            "window": r["ref_window"], "verdict": r["ref_verdict"],
            "reading_cents": num(r["ref_cents"]), "error_cents": num(r["ref_error_cents"]), "light": "",
        }


def pct(part, whole):
    return f"{100.0 * part / whole:.1f} %" if whole else "–"


def fmt(v, digits=1):
    return "–" if v is None else f"{v:+.{digits}f}" if digits else f"{v:.0f}"


def summary(rows):
    """Counts and needle error figures of one estimator's rows."""
    known = [r for r in rows if r["verdict"]]
    n = len(known)
    c = collections.Counter(r["verdict"] for r in known)
    errors = [r["error_cents"] for r in known if r["error_cents"] is not None]
    absolute = sorted(abs(e) for e in errors)
    return {
        "n": n, "right": c["right"], "wrong": c["wrong"], "none": c["none"],
        "median": statistics.median(errors) if errors else None,
        "mae": statistics.fmean(absolute) if absolute else None,
        "p90": absolute[min(len(absolute) - 1, int(0.9 * len(absolute)))] if absolute else None,
        "within5": sum(1 for e in absolute if e <= 5.0), "errors": len(errors),
    }


def level_band(db):
    if db is None:
        return "silent"
    for edge, name in ((-6, "-6 dBFS and above"), (-20, "-20 to -6 dBFS"), (-35, "-35 to -20 dBFS")):
        if db >= edge:
            return name
    return "below -35 dBFS"


LEVEL_ORDER = ["-6 dBFS and above", "-20 to -6 dBFS", "-35 to -20 dBFS", "below -35 dBFS", "silent"]


def ratio_name(hz, string):
    """How a wrong or missing estimate relates to the string's pitch."""
    if hz is None:
        return "no estimate"
    if hz == 0:
        return "0 Hz"
    r = hz / PITCH[string]
    for value, name in ((0.25, "1/4"), (1 / 3, "1/3"), (0.5, "1/2"), (1.0, "1 (outside the window)"),
                        (2.0, "2"), (3.0, "3"), (4.0, "4"), (5.0, "5"), (6.0, "6")):
        if abs(1200 * math.log2(r / value)) < 100:
            return f"{name} × the string's pitch"
    return "other"


def breakdown(lines, rows, key, order, title):
    lines += [f"### {title}", "",
              "| " + title.split(" ")[-1] + " | readings | " +
              " | ".join(f"{e}: right / median abs. error" for e in ESTIMATORS) + " |",
              "|---|---:|" + "---:|" * len(ESTIMATORS)]
    groups = collections.defaultdict(lambda: collections.defaultdict(list))
    for r in rows:
        groups[key(r)][r["estimator"]].append(r)
    for g in [o for o in order if o in groups] + sorted(k for k in groups if k not in order):
        cells = []
        for e in ESTIMATORS:
            s = summary(groups[g][e])
            med = statistics.median([abs(r["error_cents"]) for r in groups[g][e] if r["error_cents"] is not None] or [None]) \
                if s["errors"] else None
            cells.append(f"{pct(s['right'], s['n'])} / {fmt(med, 1).lstrip('+') if med is not None else '–'}")
        n = summary(groups[g][CURRENT])["n"]
        lines.append(f"| {g or '–'} | {n} | " + " | ".join(cells) + " |")
    lines.append("")


def write_markdown(path, rows, title, command):
    by = collections.defaultdict(list)
    for r in rows:
        by[r["estimator"]].append(r)
    files = len({r["file"] for r in rows})
    lines = [f"# {title}", "", f"{files} files, {summary(by[CURRENT])['n']} stores (readings) with a known string.",
             f"Reproduce: `{command}`", "",
             "| estimator | readings | right string | wrong string | no reading | needle error, median | mean abs. error | 90 % within | within ±5 cents |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for e in ESTIMATORS:
        s = summary(by[e])
        lines.append(f"| {e} | {s['n']} | {pct(s['right'], s['n'])} | {pct(s['wrong'], s['n'])} | {pct(s['none'], s['n'])} | "
                     f"{fmt(s['median'])} c | {fmt(s['mae']).lstrip('+')} c | {fmt(s['p90']).lstrip('+')} c | "
                     f"{pct(s['within5'], s['errors'])} |")
    lines += ["", "Needle error: the needle's reading (target − 50) minus the true detune from standard pitch, in cents, "
              "over the readings that named the right string and whose detune is known.", ""]
    known = [r for r in rows if r["verdict"]]
    breakdown(lines, known, lambda r: r["string"], STRINGS, "By string")
    breakdown(lines, known, lambda r: level_band(r["peak_dbfs"]), LEVEL_ORDER, "By store level")
    if any(r["instrument"] for r in known):
        breakdown(lines, known, lambda r: r["instrument"], [], "By instrument")

    lines += ["### What the wrong readings were", "",
              "Readings that named no string or the wrong one, by how the estimate relates to the string's pitch.", "",
              "| estimate | " + " | ".join(ESTIMATORS) + " |", "|---|" + "---:|" * len(ESTIMATORS)]
    counts = {e: collections.Counter(ratio_name(r["hz"], r["string"]) for r in by[e] if r["verdict"] in ("wrong", "none"))
              for e in ESTIMATORS}
    names = sorted(set().union(*counts.values()), key=lambda k: (-sum(c[k] for c in counts.values()), k))
    for k in names:
        lines.append(f"| {k} | " + " | ".join(str(counts[e][k]) for e in ESTIMATORS) + " |")
    if not names:
        lines.append("| (none) | " + " | ".join("0" for _ in ESTIMATORS) + " |")
    lines.append("")
    with open(path, "w") as f:
        f.write("\n".join(lines))


def write_files(path, rows):
    per = collections.defaultdict(lambda: collections.defaultdict(list))
    for r in rows:
        per[r["file"]][r["estimator"]].append(r)
    lines = ["| file | string | detune | " + " | ".join(f"{e}: right/wrong/none, mean error" for e in ESTIMATORS) + " |",
             "|---|---|---:|" + "---:|" * len(ESTIMATORS)]
    for file in sorted(per):
        first = per[file][CURRENT][0]
        cells = []
        for e in ESTIMATORS:
            s = summary(per[file][e])
            errors = [r["error_cents"] for r in per[file][e] if r["error_cents"] is not None]
            mean = fmt(statistics.fmean(errors)) if errors else "–"
            cells.append(f"{s['right']}/{s['wrong']}/{s['none']}, {mean}")
        lines.append(f"| {os.path.basename(file)} | {first['string'] or '?'} | {fmt(first['detune_cents'])} | " +
                     " | ".join(cells) + " |")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_csv(path, rows):
    fields = ["estimator", "file", "string", "detune_cents", "instrument", "store", "peak_dbfs", "hz", "window",
              "verdict", "reading_cents", "error_cents", "light"]
    with open(path, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=fields)
        w.writeheader()
        for r in rows:
            w.writerow({k: ("" if r[k] is None else r[k]) for k in fields})


def write_plot(path, rows, title):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(2, 3, figsize=(9, 5.6), sharex=True, sharey=True)
    style = {CURRENT: dict(marker="o", s=18, facecolors="none", edgecolors="#1f77b4", alpha=0.6, linewidths=0.6),
             CLASSIC: dict(marker="x", s=9, color="#d62728", alpha=0.5, linewidths=0.6),
             REFERENCE: dict(marker="+", s=12, color="#2ca02c", alpha=0.5, linewidths=0.6)}
    for ax, string in zip(axes.flat, STRINGS):
        ax.plot([-45, 45], [-45, 45], color="grey", linewidth=0.8, linestyle="--")
        for e in ESTIMATORS:
            pts = [(r["detune_cents"], r["reading_cents"]) for r in rows
                   if r["estimator"] == e and r["string"] == string and r["verdict"] == "right"
                   and r["detune_cents"] is not None and r["reading_cents"] is not None]
            if pts:
                ax.scatter(*zip(*pts), label=e, **style[e])
        ax.set_title(string, fontsize=10)
        ax.set_xlim(-45, 45)
        ax.set_ylim(-60, 60)
        ax.grid(True, linewidth=0.3)
        ax.tick_params(labelsize=8)
    for ax in axes[1]:
        ax.set_xlabel("true detune (cents)", fontsize=9)
    for ax in axes[:, 0]:
        ax.set_ylabel("reading (cents)", fontsize=9)
    handles, labels = axes.flat[0].get_legend_handles_labels()
    fig.legend(handles, labels, loc="lower center", ncol=3, fontsize=8, markerscale=2, frameon=False)
    fig.suptitle(title + ": needle reading against true detune (right string only)", fontsize=10)
    fig.tight_layout(rect=(0, 0.05, 1, 0.96))
    fig.savefig(path, dpi=72)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--current", required=True)
    p.add_argument("--classic", required=True)
    p.add_argument("--truth")
    p.add_argument("--out", required=True)
    p.add_argument("--title", default="How accurate is it")
    p.add_argument("--command", default="bench/accuracy/run.sh")
    args = p.parse_args()
    meta = {}
    if args.truth and os.path.exists(args.truth):
        for r in csv.DictReader(open(args.truth)):
            if "instrument" in r:
                meta[os.path.basename(r["file"])] = r["instrument"]
    rows = list(tuner_rows(args.current, meta)) + list(tuner_rows(args.classic, meta)) + \
        list(reference_rows(args.current, meta))
    if not rows:
        sys.exit("report: no readings")
    os.makedirs(args.out, exist_ok=True)
    write_csv(os.path.join(args.out, "accuracy.csv"), rows)
    write_markdown(os.path.join(args.out, "accuracy.md"), rows, args.title, args.command)
    write_files(os.path.join(args.out, "files.md"), rows)
    write_plot(os.path.join(args.out, "accuracy.png"), rows, args.title)
    print(open(os.path.join(args.out, "accuracy.md")).read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
