#!/usr/bin/env python3
"""Draws the RAROVUZ logo (resources/Logo.png): a 500 x 200 RGBA PNG with a
transparent background, a gradient badge with five level bars, and the maker's
name in round-capped strokes. Plain Python, no imaging library needed.

    python3 resources/make_logo.py [output.png]
"""

import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 500, 200
SUPERSAMPLING = 4

ACCENT_START = (0x24, 0xC9, 0xFF)
ACCENT_END = (0xB4, 0x6B, 0xFF)
WORD_COLOUR = (0xE9, 0xEE, 0xF8)
BAR_COLOUR = (0xFF, 0xFF, 0xFF)

# Badge: a rounded square on the left.
BADGE_X, BADGE_Y, BADGE_SIZE, BADGE_RADIUS = 16.0, 44.0, 112.0, 28.0

# Level bars inside the badge: x centre and relative height.
BARS = [(0.22, 0.34), (0.36, 0.62), (0.50, 0.86), (0.64, 0.58), (0.78, 0.40)]
BAR_THICKNESS = 11.0

# The word: letter boxes of LETTER_W x LETTER_H with GAP between them.
WORD_X, WORD_Y = 152.0, 66.0
LETTER_W, LETTER_H, GAP = 36.0, 68.0, 11.0
STROKE = 12.0


def arc(cx, cy, rx, ry, a0, a1, steps=24):
    return [(cx + rx * math.cos(a0 + (a1 - a0) * i / steps),
             cy + ry * math.sin(a0 + (a1 - a0) * i / steps)) for i in range(steps + 1)]


# Polylines per letter in a unit box (x right, y down).
LETTERS = {
    "R": [[(0, 1), (0, 0), (0.52, 0)] + arc(0.52, 0.26, 0.44, 0.26, -math.pi / 2, math.pi / 2)[1:] + [(0, 0.52)],
          [(0.5, 0.52), (1, 1)]],
    "A": [[(0, 1), (0.5, 0), (1, 1)], [(0.24, 0.66), (0.76, 0.66)]],
    "O": [arc(0.5, 0.5, 0.56, 0.5, 0, 2 * math.pi, 48)],
    "V": [[(0, 0), (0.5, 1), (1, 0)]],
    "U": [[(0, 0), (0, 0.55)] + arc(0.5, 0.55, 0.5, 0.45, math.pi, 0, 24)[1:] + [(1, 0)]],
    "Z": [[(0, 0), (1, 0), (0, 1), (1, 1)]],
}


def word_segments(word):
    segments = []
    x = WORD_X

    for letter in word:
        width = LETTER_W * (1.2 if letter == "O" else 1.0)

        for line in LETTERS[letter]:
            points = [(x + px * width + (0.1 * LETTER_W if letter == "O" else 0.0), WORD_Y + py * LETTER_H)
                      for px, py in line]
            segments += list(zip(points, points[1:]))

        x += width + GAP + (0.2 * LETTER_W if letter == "O" else 0.0)

    return segments


def distance_to_segment(px, py, a, b):
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = px - (ax + t * dx), py - (ay + t * dy)
    return math.sqrt(ex * ex + ey * ey)


def rounded_box_distance(px, py):
    half = BADGE_SIZE / 2
    cx, cy = BADGE_X + half, BADGE_Y + half
    qx = abs(px - cx) - (half - BADGE_RADIUS)
    qy = abs(py - cy) - (half - BADGE_RADIUS)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - BADGE_RADIUS


def bar_segments():
    segments = []
    bottom = BADGE_Y + BADGE_SIZE * 0.80

    for centre, height in BARS:
        x = BADGE_X + BADGE_SIZE * centre
        top = bottom - (BADGE_SIZE * 0.60 - BAR_THICKNESS) * height
        segments.append(((x, top), (x, bottom)))

    return segments


def over(dst, src, alpha):
    """Source-over of a straight-alpha colour onto a straight-alpha pixel."""
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)

    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)

    mix = lambda s, d: (s * alpha + d * a * (1 - alpha)) / out_a
    return (mix(src[0], r), mix(src[1], g), mix(src[2], b), out_a)


def coverage(inside, x, y):
    hits = 0

    for sy in range(SUPERSAMPLING):
        for sx in range(SUPERSAMPLING):
            if inside(x + (sx + 0.5) / SUPERSAMPLING, y + (sy + 0.5) / SUPERSAMPLING):
                hits += 1

    return hits / (SUPERSAMPLING * SUPERSAMPLING)


def render():
    letters = word_segments("RAROVUZ")
    bars = bar_segments()

    in_badge = lambda x, y: rounded_box_distance(x, y) <= 0
    in_bars = lambda x, y: any(distance_to_segment(x, y, a, b) <= BAR_THICKNESS / 2 for a, b in bars)

    def near(segments, x, y, radius):
        return [s for s in segments if distance_to_segment(x + 0.5, y + 0.5, *s) <= radius + 1.0]

    rows = []

    for y in range(HEIGHT):
        row = bytearray()

        for x in range(WIDTH):
            pixel = (0.0, 0.0, 0.0, 0.0)

            if rounded_box_distance(x + 0.5, y + 0.5) <= 1.0:
                t = ((x - BADGE_X) + (y - BADGE_Y)) / (2 * BADGE_SIZE)
                t = max(0.0, min(1.0, t))
                colour = tuple(s + (e - s) * t for s, e in zip(ACCENT_START, ACCENT_END))
                pixel = over(pixel, colour, coverage(in_badge, x, y))

                close = near(bars, x, y, BAR_THICKNESS / 2)

                if close:
                    inside = lambda px, py: any(distance_to_segment(px, py, a, b) <= BAR_THICKNESS / 2
                                                for a, b in close)
                    pixel = over(pixel, BAR_COLOUR, coverage(inside, x, y) * coverage(in_badge, x, y))

            close = near(letters, x, y, STROKE / 2)

            if close:
                inside = lambda px, py: any(distance_to_segment(px, py, a, b) <= STROKE / 2 for a, b in close)
                pixel = over(pixel, WORD_COLOUR, coverage(inside, x, y))

            r, g, b, a = pixel
            row += bytes((round(r), round(g), round(b), round(a * 255)))

        rows.append(bytes(row))

    return rows


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    write_png(sys.argv[1] if len(sys.argv) > 1 else "Logo.png", render())
