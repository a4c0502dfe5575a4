#!/usr/bin/python3
"""Prints the pointer the X server shows now, as the XFixes extension gives it.

  pointer_image.py     prints "NAME DIGEST": the cursor's name ("-" when it has none) and a
                       digest of its size, hot spot and pixels

Two readings with the same digest are the same picture. The display is $DISPLAY.
"""
import ctypes
import ctypes.util
import hashlib
import struct
import sys


class CursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short),
        ("y", ctypes.c_short),
        ("width", ctypes.c_ushort),
        ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort),
        ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
        ("atom", ctypes.c_ulong),
        ("name", ctypes.c_char_p),
    ]


def main():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryVersion.argtypes = [
        ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        print("pointer_image.py: cannot open the display", file=sys.stderr)
        return 2
    # The cursor's name comes only with version 2 of the extension, asked for first.
    major, minor = ctypes.c_int(2), ctypes.c_int(0)
    if not xfixes.XFixesQueryVersion(display, ctypes.byref(major), ctypes.byref(minor)) \
            or major.value < 2:
        print("pointer_image.py: no XFixes 2 on this display", file=sys.stderr)
        return 2
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        print("pointer_image.py: the server gave no cursor image", file=sys.stderr)
        return 2
    cursor = image.contents
    digest = hashlib.sha1(struct.pack("=HHHH", cursor.width, cursor.height, cursor.xhot,
                                      cursor.yhot))
    for i in range(cursor.width * cursor.height):
        # Each pixel is 32-bit ARGB, held in a long.
        digest.update(struct.pack("=I", cursor.pixels[i] & 0xFFFFFFFF))
    name = cursor.name.decode("utf-8", "replace") if cursor.name else "-"
    print("%s %s" % (name or "-", digest.hexdigest()[:16]))
    x11.XFree(image)
    x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
