#!/usr/bin/python3
"""The window's own face: the glyphs the window draws, cut from the installed Song face.

    make-window-font.py --font FILE --face FAMILY --family NAME --out FILE SOURCE...

Every character of every string literal in the SOURCE files (the layout table and the
user's texts), printable ASCII, the date's own characters and the auto-hinter's reference
characters are kept; everything else of the face, and its name, goes. The result is named NAME, so only the program's own
painting asks for it and the system's fonts stay what they were for anything else.
Outlines, hinting, embedded bitmaps, metrics and layout tables are kept as they are, so
each kept glyph draws as the installed face draws it.
"""
import argparse
import logging
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

# A C++ string literal, with its escapes; raw and prefixed literals are not used there.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# What a fetched date or time may be written with besides digits.
DATE_CHARACTERS = "年月日时分秒"
# FreeType's auto-hinter sets the edges of every Chinese glyph from these reference
# characters (its CJK blue zones and standard stems): without them the kept glyphs would
# be hinted, and drawn, differently from the installed face.
AUTOHINT_CHARACTERS = (
    "田囗"
    "他们你來們到和地对對就席我时時會来為能舰說说这這齊"
    "军同已愿既星是景民照现現理用置要軍那配里開雷露面顾"
    "个为人他以们你來個們到和大对對就我时時有来為要說说"
    "主些因它想意理生當看着置者自著裡过还进進過道還里面"
    "些们你來們到和地她将將就年得情最样樣理能說说这這通"
    "即吗吧听呢品响嗎师師收断斷明眼間间际陈限除陳随際隨"
    "事前學将將情想或政斯新样樣民沒没然特现現球第經谁起"
    "例別别制动動吗嗎增指明朝期构物确种調调費费那都間间"
)


def literal_characters(path):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    # Comments may hold quotes of their own.
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    found = set()
    for match in LITERAL.finditer(text):
        found.update(re.sub(r"\\.", "", match.group(1)))
    return found


def face_from(path, family):
    if path.lower().endswith((".ttc", ".otc")):
        for face in TTCollection(path, recalcBBoxes=False).fonts:
            if face["name"].getDebugName(1) == family:
                return face
        sys.exit(f"make-window-font: no face {family!r} in {path}")
    return TTFont(path, recalcBBoxes=False)


def rename(font, family):
    """Names the cut face NAME everywhere a name is looked up, and keeps nothing else."""
    table = font["name"]
    table.names = []
    names = ((1, family), (2, "Regular"), (3, family), (4, family), (6, family.replace(" ", "-")))
    for record_id, value in names:
        table.setName(value, record_id, 3, 1, 0x409)
        table.setName(value, record_id, 1, 0, 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", required=True)
    parser.add_argument("--face", required=True)
    parser.add_argument("--family", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()

    characters = set(chr(c) for c in range(0x20, 0x7F)) | set(DATE_CHARACTERS) | set(AUTOHINT_CHARACTERS)
    for path in args.sources:
        characters |= literal_characters(path)
    characters.discard("\n")

    # The tables it cannot cut (the bitmap font's BDF) are dropped, which is what is wanted.
    logging.getLogger("fontTools.subset").setLevel(logging.ERROR)
    font = face_from(args.font, args.face)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = True
    options.hinting = True
    options.legacy_kern = True
    # Each glyph keeps its own bounds: FreeType places the outline by them, and bounds
    # computed anew move some glyphs by a fraction of a pixel.
    options.recalc_bounds = False
    options.recalc_timestamp = False
    options.prune_unicode_ranges = False
    # Embedded bitmaps stay: a desktop that asks for them gets the installed face's.
    kept = ("EBDT", "EBLC", "EBSC")
    options.drop_tables = [t for t in options.drop_tables if t not in kept] + ["BDF ", "FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(ord(c) for c in characters))
    subsetter.subset(font)
    rename(font, args.family)
    font.save(args.out)


if __name__ == "__main__":
    main()
