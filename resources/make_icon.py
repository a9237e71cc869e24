#!/usr/bin/env python3
"""Draws the tool's icon, a resistance thermometer on a transmitter head, and
writes it as a Windows .ico with 16x16 and 32x32 images (32-bit colour with
alpha, and the 1-bit mask older Windows uses).

    resources/make_icon.py resources/zv3config.ico
"""
import struct
import sys

OUTLINE = (40, 40, 48, 255)
GLASS = (235, 240, 245, 255)
MERCURY = (210, 30, 30, 255)
HEAD = (70, 110, 170, 255)
HEAD_EDGE = (30, 60, 110, 255)
SCALE = (90, 90, 100, 255)
CLEAR = (0, 0, 0, 0)


def pixel(x, y, n):
    """The colour at the centre of pixel (x, y) of an n x n image (y down)."""
    u = (x + 0.5) / n
    v = (y + 0.5) / n
    # Transmitter head: a box at the top left.
    if 0.08 <= u <= 0.55 and 0.06 <= v <= 0.34:
        edge = u < 0.08 + 1.2 / n or u > 0.55 - 1.2 / n or v < 0.06 + 1.2 / n or v > 0.34 - 1.2 / n
        return HEAD_EDGE if edge else HEAD
    # Thermometer: tube from the head down to a bulb.
    cx, bulb_y, bulb_r = 0.70, 0.78, 0.18
    tube_half, tube_top = 0.11, 0.06
    line = 1.0 / n
    d_bulb = ((u - cx) ** 2 + (v - bulb_y) ** 2) ** 0.5
    in_tube = abs(u - cx) <= tube_half and tube_top <= v <= bulb_y
    if d_bulb <= bulb_r or in_tube:
        inner_bulb = d_bulb <= bulb_r - line
        inner_tube = abs(u - cx) <= tube_half - line and tube_top + line <= v <= bulb_y
        if not (inner_bulb or inner_tube):
            return OUTLINE
        # Mercury fills the bulb and the lower part of the tube.
        if inner_bulb or v >= 0.42:
            return MERCURY
        return GLASS
    # Scale marks left of the tube.
    if n >= 32 and 0.50 <= u <= 0.58 and v > 0.40 and v < 0.62 and int(y) % 4 == 0:
        return SCALE
    # A lead from the head to the tube's top.
    if 0.55 <= u <= cx and abs(v - 0.20) <= 0.9 / n:
        return OUTLINE
    return CLEAR


def image(n):
    rows = []
    mask_rows = []
    for y in reversed(range(n)):  # bottom-up
        row = b""
        bits = []
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            row += bytes((b, g, r, a))
            bits.append(0 if a else 1)
        rows.append(row)
        mask = bytearray((n + 31) // 32 * 4)
        for x, bit in enumerate(bits):
            if bit:
                mask[x // 8] |= 0x80 >> (x % 8)
        mask_rows.append(bytes(mask))
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + b"".join(mask_rows)


def main(path):
    sizes = [16, 32]
    images = [image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "zv3config.ico")
