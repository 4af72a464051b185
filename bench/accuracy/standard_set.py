#!/usr/bin/python3
"""Renders the standard set of test sounds for the accuracy report.

Only what Debian's packages hold: the six open strings played by several
guitar programs of two General MIDI soundfonts through fluidsynth (chorus
and reverb off, 48 kHz stereo, as a desktop records), at three velocities,
each normalised to four peak levels from quiet to near full scale, and
detuned by pitch bend by a random amount from -40 to +40 cents; and plucked
strings from sox's synthesiser (44.1 kHz mono) on a grid of detunes. The
notes are held 2.5 s: three of the tuner's stores.

sox's dither is off, so every run writes the same files. Writes the WAV
files and truth.csv (file, string, detune_cents, then the
instrument, velocity and level) into OUT, and a stamp; a second run with
the same settings finds the stamp and does nothing.

    bench/accuracy/standard_set.py [--out DIR] [--jobs N]
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import random
import struct
import subprocess
import sys
import tempfile

FONTS = {
    "musescore": "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3",
    "timgm6mb": "/usr/share/sounds/sf2/TimGM6mb.sf2",
}
PROGRAMS = {24: "nylon", 25: "steel", 26: "jazz", 27: "clean"}  # General MIDI guitars, 0-based
STRINGS = {"E2": (40, 82.406889228), "A2": (45, 110.0), "D3": (50, 146.832383959),
           "G3": (55, 195.997717991), "B3": (59, 246.941650628), "E4": (64, 329.627556913)}
VELOCITIES = (50, 90, 127)
LEVELS = (-40, -25, -10, -1)  # peak dBFS
PLUCK_DETUNES = (-40, -30, -20, -10, 0, 10, 20, 30, 40)
SECONDS = 2.5
BEND_RANGE_CENTS = 200  # set explicitly by RPN 0 below
SEED = 15
VERSION = 2  # no dither: the same files on every machine


def midi_file(program, note, velocity, bend):
    """A one-track file: bend range 2 semitones, the bend, then the note for SECONDS."""
    ticks_per_second = 960  # 480 per quarter at the default 120 bpm

    def var(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.insert(0, 0x80 | (n & 0x7F))
            n >>= 7
        return bytes(out)

    events = [
        (0, bytes([0xC0, program])),
        (0, bytes([0xB0, 101, 0])), (0, bytes([0xB0, 100, 0])),
        (0, bytes([0xB0, 6, BEND_RANGE_CENTS // 100])), (0, bytes([0xB0, 38, 0])),
        (0, bytes([0xE0, bend & 0x7F, bend >> 7])),
        (0, bytes([0x90, note, velocity])),
        (int(SECONDS * ticks_per_second), bytes([0x80, note, 0])),
        (0, bytes([0xFF, 0x2F, 0])),
    ]
    track = b"".join(var(delta) + data for delta, data in events)
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) +
            b"MTrk" + struct.pack(">I", len(track)) + track)


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def render_font(job):
    """One fluidsynth render, then one sox normalisation per level."""
    out, tmp, font, program, string, velocity, bend, detune = job
    note = STRINGS[string][0]
    stem = f"{font}-{PROGRAMS[program]}_v{velocity}_{string}_{detune:+.2f}c"
    mid = os.path.join(tmp, stem + ".mid")
    raw = os.path.join(tmp, stem + ".wav")
    with open(mid, "wb") as f:
        f.write(midi_file(program, note, velocity, bend))
    run(["fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-g", "0.5", "-r", "48000",
         "-O", "s16", "-T", "wav", "-F", raw, FONTS[font], mid])
    rows = []
    for level in LEVELS:
        name = f"{stem}_l{level}.wav"
        run(["sox", "-D", raw, "-b", "16", os.path.join(out, name), "trim", "0", str(SECONDS), "gain", "-n", str(level)])
        rows.append((name, string, detune, f"{font}-{PROGRAMS[program]}", velocity, level))
    os.remove(mid)
    os.remove(raw)
    return rows


def render_pluck(job):
    out, string, detune, level = job
    hz = STRINGS[string][1] * 2 ** (detune / 1200)
    name = f"sox-pluck_{string}_{detune:+.2f}c_l{level}.wav"
    run(["sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "1", os.path.join(out, name),
         "synth", str(SECONDS), "pluck", f"{hz:.4f}", "gain", "-n", str(level)])
    return [(name, string, detune, "sox-pluck", "", level)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "build", "accuracy", "standard-set"))
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    args = parser.parse_args()
    out = os.path.abspath(args.out)

    settings = json.dumps([VERSION, FONTS, PROGRAMS, STRINGS, VELOCITIES, LEVELS, PLUCK_DETUNES, SECONDS, SEED],
                          sort_keys=True)
    stamp_text = hashlib.sha256(settings.encode()).hexdigest() + "\n"
    stamp = os.path.join(out, ".complete")
    if os.path.exists(stamp) and open(stamp).read() == stamp_text:
        print(f"standard set: cached in {out}")
        return 0
    for font, path in FONTS.items():
        if not os.path.exists(path):
            sys.exit(f"standard set: soundfont {path} is missing; scripts/setup.sh --accuracy installs it")
    os.makedirs(out, exist_ok=True)
    for f in os.listdir(out):
        if f.endswith(".wav") or f == "truth.csv":
            os.remove(os.path.join(out, f))

    rng = random.Random(SEED)
    with tempfile.TemporaryDirectory() as tmp:
        jobs = []
        for font in FONTS:
            for program in PROGRAMS:
                for string in STRINGS:
                    for velocity in VELOCITIES:
                        cents = rng.uniform(-40, 40)
                        bend = max(0, min(16383, 8192 + round(cents / BEND_RANGE_CENTS * 8192)))
                        detune = (bend - 8192) / 8192 * BEND_RANGE_CENTS  # what the bend really asks for
                        jobs.append((render_font, (out, tmp, font, program, string, velocity, bend, detune)))
        for string in STRINGS:
            for detune in PLUCK_DETUNES:
                for level in LEVELS:
                    jobs.append((render_pluck, (out, string, float(detune), level)))
        rows = []
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for result in pool.map(lambda j: j[0](j[1]), jobs):
                rows.extend(result)
    rows.sort()
    with open(os.path.join(out, "truth.csv"), "w") as f:
        f.write("file,string,detune_cents,instrument,velocity,level_dbfs\n")
        for name, string, detune, instrument, velocity, level in rows:
            f.write(f"{name},{string},{detune:.2f},{instrument},{velocity},{level}\n")
    with open(stamp, "w") as f:
        f.write(stamp_text)
    print(f"standard set: {len(rows)} files in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
