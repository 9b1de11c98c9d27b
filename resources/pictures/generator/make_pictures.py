#!/usr/bin/env python3
"""Writes the installer's pictures as SVG: the shared ones beside this folder, and the ones that
carry text in one folder per language.

    make_pictures.py            regenerate the SVG files beside this folder
    make_pictures.py --check    exit 1 when a committed file differs from what would be written
    make_pictures.py --png DIR  also render every picture to PNG at 1x and 2x (rsvg-convert)

The SVG files are committed, so building the program needs neither Python nor this script; edit
the artwork or the texts here and regenerate.
"""

import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source folder free of caches


import compositions as pictures
import illustrations as art
from svg import Font

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.dirname(HERE)
TEXTS = os.path.join(PICTURES, "texts")
LANGUAGES = (1033, 1031, 1040, 1046)
# The basic edition (this build) and the full edition.
EDITIONS = {"basic": "Halvex 2012", "full": "Torvane 2012"}


def read_texts(language):
    texts = {}
    with open(os.path.join(TEXTS, f"{language}.txt"), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            key, sep, text = line.partition("\t")
            if not sep or not text:
                sys.exit(f"{language}.txt:{number}: expected <key><TAB><text>")
            texts[key] = text.replace("\\n", "\n")
    return texts


def all_pictures():
    """(relative path, SVG text) of every picture."""
    font = Font()
    english = read_texts(1033)
    out = []
    for language in LANGUAGES:
        texts = read_texts(language)
        if set(texts) != set(english):
            sys.exit(f"texts/{language}.txt must have exactly the keys of texts/1033.txt")
        for text in texts.values():
            for face in (font.regular, font.bold):
                if not face.covers(text.replace("\n", "")):
                    sys.exit(f"texts/{language}.txt: a character the font lacks in {text!r}")
        out.append((f"{language}/welcome.svg", pictures.welcome(font, texts)))
        for index, (key, illustration) in enumerate(art.SLIDES):
            out.append((f"{language}/slide{index + 1}.svg", pictures.slide(font, texts, index, key, illustration)))
        out.append((f"{language}/update.svg", pictures.update(font, texts)))
    for key, edition in EDITIONS.items():
        out.append((f"background-{key}.svg", pictures.background(font, edition)))
    out.append(("restart.svg", pictures.spot_picture("Restart", art.restart_computer)))
    out.append(("finish.svg", pictures.spot_picture("Installed", art.installed)))
    out.append(("problem.svg", pictures.spot_picture("Problem", art.problem)))
    out.append(("notice.svg", pictures.notice_picture()))
    out.append(("browse.svg", pictures.browse_button()))
    out.append(("revert.svg", pictures.revert_button()))
    out.append(("icon.svg", pictures.application_icon()))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--png", metavar="DIR")
    args = parser.parse_args()

    stale = []
    for relative, svg in all_pictures():
        path = os.path.join(PICTURES, relative)
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != svg:
                        stale.append(relative)
            except FileNotFoundError:
                stale.append(relative)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(svg)
        if args.png:
            for factor in (1, 2):
                png = os.path.join(args.png, relative[: -len(".svg")].replace("/", "-") + f"@{factor}x.png")
                os.makedirs(args.png, exist_ok=True)
                subprocess.run(["rsvg-convert", "-z", str(factor), "-o", png, path], check=True)
    if stale:
        print("out of date (run make_pictures.py):", *stale, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
