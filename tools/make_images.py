#!/usr/bin/env python3
"""Makes the interface's pictures in assets/images/ and the sprite list that levels include.

    tools/make_images.py

Run it by hand after changing a picture and commit the PNG files and assets/images/sprites.json; the
build only reads them. Python 3 with its standard library only: every picture is drawn from shapes
(discs, rings, rounded boxes, strokes, polygons) as signed distances, so the edges are smooth at any
size, and written as 8-bit RGBA PNG. A rerun gives the same bytes.

Each sprite's name is the one that the interface's Image components and InGameUI's sprite fields use.
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfiles  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "images")


# ---------------------------------------------------------------------------------------------------
# Shapes: functions (x, y) -> signed distance in pixels (negative inside). y grows downwards.


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width * 0.5


def box(cx, cy, w, h, radius=0.0, angle=0.0):
    c, s = math.cos(angle), math.sin(angle)

    def d(x, y):
        px, py = x - cx, y - cy
        px, py = px * c + py * s, -px * s + py * c
        qx, qy = abs(px) - w * 0.5 + radius, abs(py) - h * 0.5 + radius
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius

    return d


def stroke(points, width):
    """A polyline of round-capped segments."""
    segs = list(zip(points, points[1:]))

    def d(x, y):
        best = 1e9
        for (ax, ay), (bx, by) in segs:
            vx, vy = bx - ax, by - ay
            t = ((x - ax) * vx + (y - ay) * vy) / max(vx * vx + vy * vy, 1e-9)
            t = max(0.0, min(1.0, t))
            best = min(best, math.hypot(x - ax - vx * t, y - ay - vy * t))
        return best - width * 0.5

    return d


def arc(cx, cy, r, a0, a1, width, steps=24):
    """Angles in degrees, 0 to the right, growing clockwise on the screen (y down)."""
    pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
            cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
    return stroke(pts, width)


def polygon(points):
    n = len(points)

    def d(x, y):
        best = 1e18
        sign = 1.0
        j = n - 1
        for i in range(n):
            (xi, yi), (xj, yj) = points[i], points[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / max(ex * ex + ey * ey, 1e-9)))
            best = min(best, (wx - ex * t) ** 2 + (wy - ey * t) ** 2)
            c1, c2, c3 = y >= yi, y < yj, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            j = i
        return sign * math.sqrt(best)

    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def cut(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


def both(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def grow(shape, by):
    return lambda x, y: shape(x, y) - by


def shifted(shape, dx, dy):
    return lambda x, y: shape(x - dx, y - dy)


# Paints: functions (x, y) -> (r, g, b); a tuple is a flat colour.


def vertical(top, bottom, y0, y1):
    def p(x, y):
        t = max(0.0, min(1.0, (y - y0) / max(y1 - y0, 1e-9)))
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))

    return p


def hexcolour(h):
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


class Picture:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def paint(self, shape, colour, alpha=1.0):
        """Draws `shape` over what is there, with a one-pixel smooth edge."""
        flat = isinstance(colour, tuple)
        for y in range(self.h):
            row = self.px[y]
            for x in range(self.w):
                d = shape(x + 0.5, y + 0.5)
                if d >= 0.5:
                    continue
                a = alpha * min(1.0, 0.5 - d)
                r, g, b = colour if flat else colour(x + 0.5, y + 0.5)
                dr, dg, db, da = row[x]
                oa = a + da * (1.0 - a)
                if oa <= 0.0:
                    continue
                k = da * (1.0 - a)
                row[x] = ((r * a + dr * k) / oa, (g * a + dg * k) / oa, (b * a + db * k) / oa, oa)

    def save(self, name):
        rgba = bytearray()
        for row in self.px:
            for r, g, b, a in row:
                if a <= 0.0:
                    r = g = b = 0.0
                rgba.extend(int(max(0.0, min(1.0, c)) * 255.0 + 0.5) for c in (r, g, b, a))
        pngfiles.write_rgba(os.path.join(OUT, name + ".png"), self.w, self.h, rgba)


# ---------------------------------------------------------------------------------------------------
# The pictures

INK = hexcolour("2b2233")       # outlines and faces' features
WHITE = (1.0, 1.0, 1.0)
GOLD = hexcolour("ffc83a")
GOLD_DARK = hexcolour("c98a12")
SHADOW = (0.0, 0.0, 0.0)


def button(name, w, h, top, bottom, icon=None):
    """A rounded, lit button; `icon(p, w, h)` draws on it."""
    p = Picture(w, h)
    r = h * 0.3
    p.paint(box(w / 2, h / 2 + 3, w - 6, h - 8, r), SHADOW, 0.35)
    p.paint(box(w / 2, h / 2, w - 6, h - 8, r), vertical(top, bottom, 4, h - 4))
    p.paint(box(w / 2, h * 0.3, w - 22, h * 0.22, h * 0.1), WHITE, 0.18)
    if icon:
        icon(p, w, h)
    p.save(name)


def panel():
    p = Picture(200, 280)
    p.paint(box(100, 144, 192, 270, 26), SHADOW, 0.35)
    p.paint(box(100, 140, 192, 270, 26), vertical(hexcolour("3b3f73"), hexcolour("25284d"), 5, 275))
    p.paint(cut(box(100, 140, 192, 270, 26), box(100, 140, 180, 258, 20)), hexcolour("6b70b8"), 0.9)
    p.save("panel")


def coin(name="coin", size=96):
    p = Picture(size, size)
    c = size / 2
    p.paint(disc(c, c + 2, c - 3), GOLD_DARK)
    p.paint(disc(c, c, c - 3), vertical(hexcolour("ffe27a"), hexcolour("f4a81c"), 3, size - 3))
    p.paint(ring(c, c, c * 0.68, size * 0.06), GOLD_DARK, 0.8)
    # A five-pointed star in the middle.
    pts = []
    for i in range(10):
        r = c * (0.42 if i % 2 == 0 else 0.18)
        a = math.radians(-90 + i * 36)
        pts.append((c + r * math.cos(a), c + r * math.sin(a)))
    p.paint(polygon(pts), hexcolour("fff3c4"))
    p.paint(arc(c, c, c * 0.84, 200, 250, size * 0.05), WHITE, 0.7)
    p.save(name)


def face(name, kind, size=128):
    p = Picture(size, size)
    c = size / 2
    happy = kind.startswith("happy")
    top, bottom = (hexcolour("ffe066"), hexcolour("f7a823")) if happy else (hexcolour("9ccfff"), hexcolour("5a8fe0"))
    p.paint(disc(c, c + 3, c - 4), SHADOW, 0.3)
    p.paint(disc(c, c, c - 4), vertical(top, bottom, 4, size - 4))
    p.paint(ring(c, c, c - 5, 3), INK, 0.6)
    p.paint(arc(c, c, c * 0.78, 200, 245, 6), WHITE, 0.55)
    s = size / 128.0
    if kind == "happy1":  # smile
        p.paint(disc(c - 20 * s, c - 14 * s, 8 * s), INK)
        p.paint(disc(c + 20 * s, c - 14 * s, 8 * s), INK)
        p.paint(arc(c, c + 2 * s, 30 * s, 25, 155, 8 * s), INK)
    elif kind == "happy2":  # laughing: closed eyes, open mouth
        p.paint(arc(c - 21 * s, c - 10 * s, 10 * s, 200, 340, 6 * s), INK)
        p.paint(arc(c + 21 * s, c - 10 * s, 10 * s, 200, 340, 6 * s), INK)
        mouth = cut(disc(c, c + 8 * s, 30 * s), box(c, c - 14 * s, 80 * s, 44 * s))
        p.paint(mouth, INK)
        p.paint(both(mouth, disc(c, c + 36 * s, 17 * s)), hexcolour("e8505b"))
    elif kind == "happy3":  # star eyes
        for ex in (-21, 21):
            pts = []
            for i in range(10):
                r = (14 if i % 2 == 0 else 6) * s
                a = math.radians(-90 + i * 36)
                pts.append((c + ex * s + r * math.cos(a), c - 12 * s + r * math.sin(a)))
            p.paint(polygon(pts), hexcolour("ff5a6e"))
        p.paint(arc(c, c + 4 * s, 28 * s, 20, 160, 8 * s), INK)
    elif kind == "sad1":  # frown
        p.paint(disc(c - 20 * s, c - 12 * s, 8 * s), INK)
        p.paint(disc(c + 20 * s, c - 12 * s, 8 * s), INK)
        p.paint(stroke([(c - 34 * s, c - 26 * s), (c - 12 * s, c - 34 * s)], 5 * s), INK)
        p.paint(stroke([(c + 34 * s, c - 26 * s), (c + 12 * s, c - 34 * s)], 5 * s), INK)
        p.paint(arc(c, c + 44 * s, 26 * s, 215, 325, 8 * s), INK)
    elif kind == "sad2":  # crying
        p.paint(arc(c - 21 * s, c - 16 * s, 10 * s, 20, 160, 6 * s), INK)
        p.paint(arc(c + 21 * s, c - 16 * s, 10 * s, 20, 160, 6 * s), INK)
        tear = union(disc(c - 24 * s, c + 8 * s, 7 * s), polygon([(c - 31 * s, c + 7 * s), (c - 24 * s, c - 6 * s),
                                                                   (c - 17 * s, c + 7 * s)]))
        p.paint(tear, hexcolour("e9f6ff"))
        p.paint(shifted(tear, 48 * s, 0), hexcolour("e9f6ff"))
        p.paint(box(c, c + 30 * s, 36 * s, 12 * s, 6 * s), INK)
    p.save(name)


def hook(name, prongs, bright, size=96):
    """The hook tiers: one, two or three points on a shank, in gold or in shadow."""
    p = Picture(size, size)
    c = size / 2
    s = size / 96.0
    metal = vertical(hexcolour("fff0a0"), hexcolour("e0a020"), 10, size - 10) if bright else hexcolour("4a4a52")
    rim = hexcolour("8a5a08") if bright else hexcolour("2a2a30")
    p.paint(disc(c, c, c - 2), hexcolour("3a2a55") if bright else hexcolour("26262c"), 0.85)
    p.paint(ring(c, c, c - 3, 3 * s), rim)
    shapes = [ring(c, 16 * s, 7 * s, 5 * s), stroke([(c, 23 * s), (c, 62 * s)], 8 * s)]
    if prongs == 1:
        shapes.append(arc(c + 11 * s, 62 * s, 11 * s, 180, 20, 7 * s))
        shapes.append(polygon([(c + 18 * s, 52 * s), (c + 27 * s, 48 * s), (c + 25 * s, 60 * s)]))
    else:
        for k in (-1, 1):  # a U to each side, ending in a point upwards
            shapes.append(arc(c + k * 13 * s, 62 * s, 13 * s, 0 if k < 0 else 180, 180 if k < 0 else 0, 7 * s))
            tip = c + k * 26 * s
            shapes.append(polygon([(tip - 6 * s, 58 * s), (tip, 44 * s), (tip + 6 * s, 58 * s)]))
        if prongs == 3:  # and a spike straight down
            shapes.append(polygon([(c - 6 * s, 70 * s), (c, 86 * s), (c + 6 * s, 70 * s)]))
    p.paint(shifted(union(*shapes), 2 * s, 2 * s), SHADOW, 0.35)
    p.paint(union(*shapes), metal)
    p.save(name)


def speaker(name, on, size=96):
    p = Picture(size, size)
    s = size / 96.0
    body = union(box(26 * s, 48 * s, 18 * s, 26 * s, 3 * s),
                 polygon([(30 * s, 36 * s), (52 * s, 18 * s), (52 * s, 78 * s), (30 * s, 60 * s)]))
    p.paint(shifted(body, 2 * s, 2 * s), SHADOW, 0.35)
    p.paint(body, WHITE)
    if on:
        p.paint(arc(52 * s, 48 * s, 14 * s, -50, 50, 6 * s), WHITE)
        p.paint(arc(52 * s, 48 * s, 28 * s, -50, 50, 6 * s), WHITE)
    else:
        p.paint(stroke([(62 * s, 34 * s), (86 * s, 62 * s)], 7 * s), hexcolour("ff5a5a"))
        p.paint(stroke([(86 * s, 34 * s), (62 * s, 62 * s)], 7 * s), hexcolour("ff5a5a"))
    p.save(name)


def toggle_fill(name, on):
    p = Picture(180, 80)
    top, bottom = (hexcolour("6fe07a"), hexcolour("2fa84a")) if on else (hexcolour("9a9aa4"), hexcolour("6a6a74"))
    p.paint(box(90, 42, 172, 72, 36), SHADOW, 0.3)
    p.paint(box(90, 40, 172, 72, 36), vertical(top, bottom, 4, 76))
    p.save(name)


def toggle_handle(name, on):
    p = Picture(72, 72)
    p.paint(disc(36, 38, 31), SHADOW, 0.3)
    p.paint(disc(36, 36, 31), vertical(WHITE, hexcolour("dcdce6") if on else hexcolour("c4c4cc"), 5, 67))
    p.save(name)


def confetti(size=256):
    """A tile of paper bits that repeats seamlessly: drawn with its wrapped copies."""
    p = Picture(size, size)
    rnd = random.Random(7)
    colours = [hexcolour(h) for h in ("ff5a6e", "ffd23f", "3bceac", "5a8dee", "b56bff", "ff9f1c", "ffffff")]
    bits = []
    for _ in range(46):
        x, y = rnd.uniform(0, size), rnd.uniform(0, size)
        w, h = rnd.uniform(6, 14), rnd.uniform(3, 7)
        bits.append((x, y, w, h, rnd.uniform(0, math.pi), rnd.choice(colours), rnd.random() < 0.25))
    for x, y, w, h, a, colour, round_bit in bits:
        for dx in (-size, 0, size):
            for dy in (-size, 0, size):
                cx, cy = x + dx, y + dy
                if -20 < cx < size + 20 and -20 < cy < size + 20:
                    shape = disc(cx, cy, h * 0.8) if round_bit else box(cx, cy, w, h, 1.0, a)
                    p.paint(shape, colour)
    p.save("confetti")


def progress():
    p = Picture(300, 20)
    p.paint(box(150, 10, 296, 16, 8), hexcolour("1a1a2a"), 0.55)
    p.save("progress")


def transition_circle():
    p = Picture(64, 64)
    p.paint(disc(32, 32, 31), hexcolour("14121c"))
    p.save("transitionCircle")


def pause_icon(p, w, h):
    p.paint(box(w / 2 - 12, h / 2, 12, h * 0.42, 3), INK)
    p.paint(box(w / 2 + 12, h / 2, 12, h * 0.42, 3), INK)


def play_icon(p, w, h):
    # A "play" triangle at the left end, leaving room for the label.
    x = h * 0.42
    p.paint(polygon([(x - 10, h / 2 - 16), (x + 16, h / 2), (x - 10, h / 2 + 16)]), WHITE)


def next_icon(p, w, h):
    x = w - h * 0.42
    p.paint(polygon([(x - 18, h / 2 - 16), (x + 4, h / 2), (x - 18, h / 2 + 16)]), WHITE)
    p.paint(polygon([(x - 2, h / 2 - 16), (x + 20, h / 2), (x - 2, h / 2 + 16)]), WHITE)


def retry_icon(p, w, h):
    x = h * 0.45
    p.paint(arc(x, h / 2, 15, -60, 220, 6), WHITE)
    p.paint(polygon([(x + 4, h / 2 - 26), (x + 16, h / 2 - 12), (x + 1, h / 2 - 6)]), WHITE)


def shop_card(name, top, bottom, icon):
    p = Picture(150, 150)
    p.paint(box(75, 79, 142, 140, 22), SHADOW, 0.35)
    p.paint(box(75, 75, 142, 140, 22), vertical(top, bottom, 5, 145))
    p.paint(box(75, 75, 124, 56, 16), SHADOW, 0.18)  # the icon's well, between the level and the price
    icon(p)
    p.save(name)


def rate_icon(p):  # a lightning bolt
    p.paint(polygon([(82, 52), (60, 80), (74, 80), (66, 100), (92, 70), (78, 70), (88, 52)]), hexcolour("fff3a0"))


def range_icon(p):  # a double arrow
    shape = union(stroke([(52, 76), (98, 76)], 7), polygon([(42, 76), (58, 64), (58, 88)]),
                  polygon([(108, 76), (92, 64), (92, 88)]))
    p.paint(shape, WHITE)


def power_icon(p):  # a burst
    pts = []
    for i in range(16):
        r = 24 if i % 2 == 0 else 12
        a = math.radians(-90 + i * 22.5)
        pts.append((75 + r * math.cos(a), 76 + r * math.sin(a)))
    p.paint(polygon(pts), hexcolour("ffe066"))


def shop_disabled():
    p = Picture(150, 150)
    p.paint(box(75, 75, 142, 140, 22), hexcolour("30303a"), 0.6)
    p.save("shopDisabled")


def hand_icon():
    """The tap-to-start hint: a pointing finger over a ring."""
    p = Picture(128, 128)
    p.paint(ring(56, 40, 22, 5), WHITE, 0.8)
    finger = union(box(56, 62, 20, 58, 10), box(74, 88, 44, 44, 14), box(70, 70, 16, 30, 8), box(84, 74, 16, 26, 8))
    p.paint(shifted(finger, 3, 3), SHADOW, 0.35)
    p.paint(finger, hexcolour("ffe0c2"))
    p.paint(cut(grow(finger, 3), finger), INK, 0.9)
    p.save("tapHand")


def block_face(size=64):
    """The face of every coloured block (a texture, tinted by the block's colour): a light middle and a
    soft darker rim, so that neighbouring blocks, and the popped copies that overlap at twice their
    size, read as separate cubes."""
    p = Picture(size, size)
    for y in range(size):
        for x in range(size):
            edge = min(x + 0.5, y + 0.5, size - x - 0.5, size - y - 0.5)  # pixels to the nearest side
            v = 0.62 + 0.38 * min(1.0, max(0.0, (edge - 2.0) / 6.0))
            p.px[y][x] = (v, v, v, 1.0)
    p.save("blockFace")


# Pictures that are textures of the 3D scene, not sprites of the screen.
TEXTURES = {"blockFace"}


def main():
    os.makedirs(OUT, exist_ok=True)
    block_face()
    panel()
    button("resume", 200, 76, hexcolour("6fe07a"), hexcolour("2fa84a"), play_icon)
    button("next", 200, 76, hexcolour("6fe07a"), hexcolour("2fa84a"), next_icon)
    button("restart", 200, 76, hexcolour("ffb347"), hexcolour("f07a1a"), retry_icon)
    button("pause", 76, 76, hexcolour("ffffff"), hexcolour("d8dae6"), pause_icon)
    shop_card("shopRate", hexcolour("5a9dff"), hexcolour("2f62d8"), rate_icon)
    shop_card("shopRange", hexcolour("48d68a"), hexcolour("1f9a5a"), range_icon)
    shop_card("shopPower", hexcolour("ff7a5a"), hexcolour("d83a3a"), power_icon)
    shop_disabled()
    coin()
    progress()
    for tier, prongs in (("1", 1), ("2", 2), ("3", 3)):
        hook("hook" + tier, prongs, True)
        if tier != "1":
            hook("hook" + tier + "Dark", prongs, False)
    speaker("soundOn", True)
    speaker("soundOff", False)
    toggle_fill("fillToggleOn", True)
    toggle_fill("fillToggleOff", False)
    toggle_handle("handleToggleOn", True)
    toggle_handle("handleToggleOff", False)
    confetti()
    for kind in ("happy1", "happy2", "happy3"):
        face("emojiHappy" + kind[-1], kind)
    for kind in ("sad1", "sad2"):
        face("emojiSad" + kind[-1], kind)
    transition_circle()
    hand_icon()

    names = sorted(f[:-4] for f in os.listdir(OUT) if f.endswith(".png") and f[:-4] not in TEXTURES)
    sprites = {}
    for n in names:
        sprites[n] = {"file": "images/" + n + ".png"}
        if n == "confetti":
            sprites[n]["wrap"] = "repeat"
    with open(os.path.join(OUT, "sprites.json"), "w") as f:
        f.write("{\n  \"assets\": {\n    \"sprite\": {\n")
        f.write(",\n".join("      " + json.dumps(n) + ": " + json.dumps(d) for n, d in sprites.items()))
        f.write("\n    }\n  }\n}\n")
    print("wrote", len(names), "pictures and sprites.json to assets/images/")


if __name__ == "__main__":
    main()
