#!/usr/bin/env python3
"""Gives each letter of the arguments that the X keyboard lacks a key of its own, on
keys that carry nothing (python3 keymap.py TEXT...; $DISPLAY names the server).

xdotool types a letter that no key carries by mapping a spare key to it for that one
press and back again afterwards. A program that learns of the new mapping after the
press has reached it reads another letter or none. Mapped before the program starts,
the letters are in the keyboard it reads at its start, and xdotool needs no remapping.
"""
import ctypes
import sys

NO_SYMBOL = 0


def main():
    text = "".join(sys.argv[1:])
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("keymap.py: cannot open the display")
    display = ctypes.c_void_p(display)
    low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    count = high.value - low.value + 1

    def mapping():
        syms = x11.XGetKeyboardMapping(display, ctypes.c_ubyte(low.value), count, ctypes.byref(per))
        rows = [tuple(syms[i * per.value + j] for j in range(per.value)) for i in range(count)]
        x11.XFree(syms)
        return rows

    # Unicode keysyms: what xdotool itself would map the letters to.
    def keysym(letter):
        return 0x1000000 + ord(letter)

    rows = mapping()
    present = {sym for row in rows for sym in row}
    wanted = sorted({c for c in text if ord(c) > 0x7E and keysym(c) not in present})
    # Keycode 8 is the first xdotool takes for its own remapping: leave it to it.
    free = [low.value + i for i, row in enumerate(rows) if all(s == NO_SYMBOL for s in row) and low.value + i > 8]
    if len(free) < len(wanted):
        sys.exit(f"keymap.py: {len(wanted)} letters but only {len(free)} free keys")
    for letter, code in zip(wanted, free[-len(wanted):] if wanted else []):
        syms = (ctypes.c_ulong * 1)(keysym(letter))
        x11.XChangeKeyboardMapping(display, code, 1, syms, 1)
    x11.XSync(display, 0)
    present = {sym for row in mapping() for sym in row}
    missing = [c for c in wanted if keysym(c) not in present]
    if missing:
        sys.exit(f"keymap.py: no key carries {''.join(missing)}")
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main()
