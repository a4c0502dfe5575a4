#!/usr/bin/env python3
"""Compares two screenshots of the window (binary PPM, as ImageMagick's import writes them).

  focus_mark.py same PLAIN.ppm OTHER.ppm
      OTHER has the pixels of PLAIN everywhere but the display line's box, whose time ticks.
  focus_mark.py mark PLAIN.ppm MARKED.ppm X Y W H COLOUR [X Y W H COLOUR ...]
      MARKED has each 1-pixel outline X Y W H in COLOUR (rrggbb), and the pixels of PLAIN
      everywhere else but the display line's box.
"""
import sys

# The display line's box in window pixels: it holds the time of the run.
SKIP = (32, 32, 201, 41)
# The same program on the same screen draws the same pixels; a little room for JPEG decoders.
TOLERANCE = 8


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit("FAIL: %s is no 8-bit binary PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[i + 1:i + 1 + width * height * 3]
    return width, height, pixels


def outline(x, y, w, h):
    points = set()
    for px in range(x, x + w):
        points.add((px, y))
        points.add((px, y + h - 1))
    for py in range(y, y + h):
        points.add((x, py))
        points.add((x + w - 1, py))
    return points


def close(a, b):
    return all(abs(p - q) <= TOLERANCE for p, q in zip(a, b))


def main():
    mode, plain_path, other_path = sys.argv[1:4]
    width, height, plain = read_ppm(plain_path)
    other_size = read_ppm(other_path)
    if other_size[:2] != (width, height):
        sys.exit("FAIL: %dx%d and %dx%d" % (width, height, *other_size[:2]))
    other = other_size[2]
    marks = {}
    if mode == "mark":
        args = sys.argv[4:]
        if not args or len(args) % 5:
            sys.exit("FAIL: give each outline as X Y W H COLOUR")
        for k in range(0, len(args), 5):
            x, y, w, h = (int(v) for v in args[k:k + 4])
            colour = bytes.fromhex(args[k + 4])
            for point in outline(x, y, w, h):
                marks[point] = colour
    elif mode != "same":
        sys.exit("FAIL: unknown mode " + mode)
    sx, sy, sw, sh = SKIP
    wrong_mark = changed = 0
    for y in range(height):
        for x in range(width):
            at = (y * width + x) * 3
            pixel = other[at:at + 3]
            if (x, y) in marks:
                if not close(pixel, marks[(x, y)]):
                    wrong_mark += 1
            elif not (sx <= x < sx + sw and sy <= y < sy + sh):
                if not close(pixel, plain[at:at + 3]):
                    changed += 1
    print("%d mark pixels wrong of %d; %d other pixels changed" % (wrong_mark, len(marks), changed))
    sys.exit(1 if wrong_mark or changed else 0)


if __name__ == "__main__":
    main()
