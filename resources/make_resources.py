#!/usr/bin/python3
# Writes the built-in resources of the program into this folder: the icons, cursors, letters and
# pictures (drawn here with simple shapes), the fixture glyph models (binary STL), the default
# fastening library fixlib.dat and the resource list zelt.qrc. Run it from anywhere:
#   /usr/bin/python3 resources/make_resources.py
# Needs Debian's python3-pil and fonts-dejavu-core. The output is committed, so a build never
# runs this script.
import math
import os
import struct

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

INK = (40, 40, 48, 255)
STEEL = (140, 155, 176, 255)
STEEL_DARK = (90, 104, 124, 255)
BRASS = (200, 160, 64, 255)
GREEN = (46, 158, 62, 255)
RED = (208, 48, 48, 255)
BLUE = (48, 96, 192, 255)
LIGHT_BLUE = (150, 190, 240, 255)
GREY = (150, 150, 150, 255)
WHITE = (255, 255, 255, 255)
YELLOW = (245, 205, 50, 255)
ORANGE = (240, 140, 30, 255)
MAGENTA = (210, 40, 190, 255)
PAPER = (250, 250, 244, 255)
NONE = (0, 0, 0, 0)


def rainbow(t):
    """Blue (0) through cyan, green and yellow to red (1)."""
    t = min(max(t, 0.0), 1.0)
    stops = [(0.0, (0, 0, 255)), (0.25, (0, 255, 255)), (0.5, (0, 255, 0)), (0.75, (255, 255, 0)), (1.0, (255, 0, 0))]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            f = (t - t0) / (t1 - t0)
            return tuple(int(round(a + (b - a) * f)) for a, b in zip(c0, c1)) + (255,)
    return (255, 0, 0, 255)


class Canvas:
    """A 32-unit square drawn four times larger and reduced, for smooth edges."""

    def __init__(self, size=32, units=32, background=NONE):
        self.size = size
        self.k = 4 * size / units
        self.img = Image.new("RGBA", (4 * size, 4 * size), background)
        self.d = ImageDraw.Draw(self.img)

    def p(self, pts):
        return [(x * self.k, y * self.k) for x, y in pts]

    def w(self, width):
        return max(1, int(round(width * self.k)))

    def line(self, pts, color=INK, width=2.0):
        self.d.line(self.p(pts), fill=color, width=self.w(width), joint="curve")

    def poly(self, pts, fill=None, outline=INK, width=1.2):
        self.d.polygon(self.p(pts), fill=fill)
        if outline is not None:
            self.line(list(pts) + [pts[0]], outline, width)

    def rect(self, x0, y0, x1, y1, fill=None, outline=INK, width=1.2, radius=0):
        box = self.p([(x0, y0), (x1, y1)])
        self.d.rounded_rectangle(box, radius=radius * self.k, fill=fill,
                                 outline=outline, width=self.w(width) if outline else 0)

    def ellipse(self, cx, cy, rx, ry, fill=None, outline=INK, width=1.2):
        box = self.p([(cx - rx, cy - ry), (cx + rx, cy + ry)])
        self.d.ellipse(box, fill=fill, outline=outline, width=self.w(width) if outline else 0)

    def arc(self, cx, cy, r, start, end, color=INK, width=2.0):
        box = self.p([(cx - r, cy - r), (cx + r, cy + r)])
        self.d.arc(box, start, end, fill=color, width=self.w(width))

    def arrow(self, x0, y0, x1, y1, color=INK, width=2.0, head=4.0):
        ang = math.atan2(y1 - y0, x1 - x0)
        bx, by = x1 - head * math.cos(ang), y1 - head * math.sin(ang)
        self.line([(x0, y0), (bx, by)], color, width)
        left = (bx + head * 0.6 * math.sin(ang), by - head * 0.6 * math.cos(ang))
        right = (bx - head * 0.6 * math.sin(ang), by + head * 0.6 * math.cos(ang))
        self.poly([(x1, y1), left, right], fill=color, outline=None)

    def text(self, x, y, s, size=14, color=INK):
        font = ImageFont.truetype(FONT, int(size * self.k))
        self.d.text((x * self.k, y * self.k), s, font=font, fill=color, anchor="mm")

    def save(self, name):
        out = self.img.resize((self.size, self.size), Image.LANCZOS)
        out.save(os.path.join(HERE, "images", name), optimize=True)


# ---- motifs, in 32-unit coordinates -------------------------------------------------------

def bolt(c, x=16, y=16, s=1.0, color=STEEL):
    """A hexagon-headed bolt standing upright."""
    c.poly([(x - 7 * s, y - 12 * s), (x + 7 * s, y - 12 * s), (x + 7 * s, y - 6 * s), (x - 7 * s, y - 6 * s)],
           fill=color)
    c.line([(x - 2.3 * s, y - 12 * s), (x - 2.3 * s, y - 6 * s)], INK, 0.8)
    c.line([(x + 2.3 * s, y - 12 * s), (x + 2.3 * s, y - 6 * s)], INK, 0.8)
    c.poly([(x - 3.5 * s, y - 6 * s), (x + 3.5 * s, y - 6 * s), (x + 3.5 * s, y + 12 * s), (x - 3.5 * s, y + 12 * s)],
           fill=color)
    for k in range(5):
        yy = y - 3 * s + k * 3 * s
        c.line([(x - 3.5 * s, yy + 1.2 * s), (x + 3.5 * s, yy - 0.6 * s)], INK, 0.7)


def rivet(c, x=16, y=16, s=1.0, color=BRASS):
    c.d.pieslice(c.p([(x - 9 * s, y - 13 * s), (x + 9 * s, y + 1 * s)]), 180, 360, fill=color,
                 outline=INK, width=c.w(1.2))
    c.rect(x - 3.5 * s, y - 6 * s, x + 3.5 * s, y + 12 * s, fill=color)


def clamp(c, x=16, y=16, s=1.0, color=BLUE):
    """A C-clamp: frame, screw and pad."""
    c.line([(x + 6 * s, y - 11 * s), (x - 8 * s, y - 11 * s), (x - 8 * s, y + 11 * s), (x + 6 * s, y + 11 * s)],
           color, 4 * s)
    c.line([(x + 4 * s, y - 11 * s), (x + 4 * s, y + 4 * s)], INK, 2 * s)
    c.rect(x + 1 * s, y + 3 * s, x + 7 * s, y + 6 * s, fill=STEEL)
    c.line([(x + 1 * s, y - 14 * s), (x + 7 * s, y - 14 * s)], INK, 2 * s)


def probe(c, x=16, y=16, s=1.0, color=MAGENTA):
    """A measuring probe: a body, a needle and a ball tip."""
    c.rect(x - 3 * s, y - 14 * s, x + 3 * s, y - 2 * s, fill=color, radius=1.5 * s)
    c.line([(x, y - 2 * s), (x, y + 9 * s)], INK, 1.6 * s)
    c.ellipse(x, y + 11 * s, 2.6 * s, 2.6 * s, fill=RED)


def drill(c, x=16, y=16, s=1.0, color=STEEL):
    """A twist drill: shank and spiral flutes ending in a point."""
    c.rect(x - 3 * s, y - 14 * s, x + 3 * s, y - 6 * s, fill=STEEL_DARK)
    c.poly([(x - 3 * s, y - 6 * s), (x + 3 * s, y - 6 * s), (x + 3 * s, y + 9 * s), (x, y + 14 * s),
            (x - 3 * s, y + 9 * s)], fill=color)
    for k in range(4):
        yy = y - 5 * s + k * 3.6 * s
        c.line([(x - 3 * s, yy + 2.2 * s), (x + 3 * s, yy)], INK, 1.0)


def hole(c, x=16, y=16, r=8, fill=(210, 210, 210, 255)):
    c.ellipse(x, y, r, r, fill=fill, width=1.4)
    c.ellipse(x, y, r * 0.5, r * 0.5, fill=(60, 60, 60, 255), outline=None)


def droplet(c, x=16, y=16, s=1.0, color=(70, 150, 220, 255)):
    pts = []
    for k in range(0, 361, 10):
        a = math.radians(k)
        pts.append((x + 7 * s * math.sin(a), y + 4 * s - 7 * s * math.cos(a)))
    c.poly([(x, y - 13 * s)] + [pt for pt in pts if pt[1] > y - 1 * s], fill=color)


def gauge(c, x=16, y=17, r=11, color=GREEN):
    c.ellipse(x, y, r, r, fill=WHITE, width=1.6)
    c.arc(x, y, r - 3, 200, 340, color, 2.5)
    c.line([(x, y), (x + r * 0.55, y - r * 0.55)], RED, 1.8)
    c.ellipse(x, y, 1.8, 1.8, fill=INK, outline=None)


def badge(c, sign="+", color=GREEN):
    c.ellipse(25, 25, 6.2, 6.2, fill=color, outline=WHITE, width=1.0)
    c.line([(21.5, 25), (28.5, 25)], WHITE, 2.0)
    if sign == "+":
        c.line([(25, 21.5), (25, 28.5)], WHITE, 2.0)


def page(c, x0=7, y0=3, x1=25, y1=29, fold=6, fill=PAPER):
    c.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], fill=fill)
    c.poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], fill=(220, 220, 210, 255))


def folder(c, fill=YELLOW, open_=True):
    c.poly([(3, 8), (12, 8), (14, 11), (27, 11), (27, 27), (3, 27)], fill=(220, 170, 40, 255))
    if open_:
        c.poly([(6, 15), (30, 15), (27, 27), (3, 27)], fill=fill)


def disk(c, x=16, y=16, s=1.0, color=BLUE):
    c.poly([(x - 12 * s, y - 12 * s), (x + 9 * s, y - 12 * s), (x + 12 * s, y - 9 * s), (x + 12 * s, y + 12 * s),
            (x - 12 * s, y + 12 * s)], fill=color)
    c.rect(x - 7 * s, y - 12 * s, x + 6 * s, y - 4 * s, fill=WHITE, outline=None)
    c.rect(x + 2 * s, y - 11 * s, x + 5 * s, y - 5 * s, fill=INK, outline=None)
    c.rect(x - 8 * s, y + 1 * s, x + 8 * s, y + 12 * s, fill=(230, 230, 230, 255), width=0.8)


def camera(c, x=16, y=17, s=1.0):
    c.rect(x - 12 * s, y - 7 * s, x + 12 * s, y + 9 * s, fill=(70, 70, 80, 255), radius=2 * s)
    c.rect(x - 5 * s, y - 11 * s, x + 3 * s, y - 7 * s, fill=(70, 70, 80, 255))
    c.ellipse(x, y + 1 * s, 6 * s, 6 * s, fill=LIGHT_BLUE, outline=WHITE, width=1.2)
    c.ellipse(x + 8 * s, y - 4 * s, 1.3 * s, 1.3 * s, fill=YELLOW, outline=None)


def cube(c, face=None):
    """An isometric cube; face names the highlighted side."""
    top = [(16, 3), (28, 9), (16, 15), (4, 9)]
    left = [(4, 9), (16, 15), (16, 29), (4, 23)]
    right = [(16, 15), (28, 9), (28, 23), (16, 29)]
    shade = {"top": top, "front": left, "right": right}
    for name, pts, base in (("top", top, (225, 225, 225, 255)), ("front", left, (200, 200, 200, 255)),
                            ("right", right, (175, 175, 175, 255))):
        c.poly(pts, fill=base, width=1.0)
    if face in shade:
        c.poly(shade[face], fill=(60, 140, 230, 255), width=1.4)
    elif face in ("back", "left", "bot"):
        hidden = {"back": [(16, 3), (28, 9), (28, 23), (16, 17)], "left": [(4, 9), (16, 3), (16, 17), (4, 23)],
                  "bot": [(4, 23), (16, 17), (28, 23), (16, 29)]}[face]
        c.poly(hidden, fill=(60, 140, 230, 120), outline=(30, 90, 200, 255), width=1.2)
        c.line([(16, 17), (16, 3)] if face != "bot" else [(16, 17), (16, 29)], (30, 90, 200, 255), 0.8)


def magnifier(c, x=13, y=13, r=8, fill=(210, 230, 255, 255)):
    c.line([(x + r * 0.7, y + r * 0.7), (x + r * 1.7, y + r * 1.7)], INK, 3.5)
    c.ellipse(x, y, r, r, fill=fill, width=2.0)


def plates(c, gap=True):
    c.poly([(3, 9), (29, 5), (29, 10), (3, 14)], fill=STEEL)
    c.poly([(3, 19), (29, 21), (29, 26), (3, 24)], fill=STEEL_DARK)


def select_frame(c, color):
    for k in range(4):
        x = 3 + k * 6.5
        c.line([(x, 3), (x + 3.5, 3)], color, 1.6)
        c.line([(x, 29), (x + 3.5, 29)], color, 1.6)
        c.line([(3, x), (3, x + 3.5)], color, 1.6)
        c.line([(29, x), (29, x + 3.5)], color, 1.6)


def calc_button(c, color):
    c.rect(4, 4, 28, 28, fill=color, radius=5, width=1.4)
    c.line([(10, 13), (22, 13)], WHITE, 3)
    c.line([(10, 20), (22, 20)], WHITE, 3)


def rainbow_square(c, x0, y0, x1, y1, vertical=False, steps=12):
    for k in range(steps):
        t = k / (steps - 1)
        if vertical:
            ya = y1 - (y1 - y0) * (k + 1) / steps
            yb = y1 - (y1 - y0) * k / steps
            c.rect(x0, ya, x1, yb + 0.2, fill=rainbow(t), outline=None)
        else:
            xa = x0 + (x1 - x0) * k / steps
            c.rect(xa, y0, xa + (x1 - x0) / steps + 0.2, y1, fill=rainbow(t), outline=None)
    c.rect(x0, y0, x1, y1, fill=None, width=1.0)


def two_tone(c, x0, y0, x1, y1):
    c.rect(x0, y0, x1, (y0 + y1) / 2, fill=RED, outline=None)
    c.rect(x0, (y0 + y1) / 2, x1, y1, fill=BLUE, outline=None)
    c.rect(x0, y0, x1, y1, fill=None, width=1.0)


def circular_arrow(c, clockwise=True, color=BLUE):
    if clockwise:
        c.arc(16, 17, 10, 200, 500 - 360 + 360, color, 3)
        c.arrow(8, 10, 4, 17, color, 0.1, 6)
    else:
        c.arc(16, 17, 10, 40, 340, color, 3)
        c.arrow(24, 10, 28, 17, color, 0.1, 6)


# ---- the pictures -------------------------------------------------------------------------

def add(motif, color=None):
    def draw(c):
        motif(c, 13, 14, 0.85) if color is None else motif(c, 13, 14, 0.85, color)
        badge(c)
    return draw


def fastening(extra):
    def draw(c):
        bolt(c, 11, 16, 0.85)
        extra(c)
    return draw


def undo_redo(forward):
    def draw(c):
        if forward:
            c.arc(14, 19, 9, 200, 360, BLUE, 3.2)
            c.arc(14, 19, 9, 0, 20, BLUE, 3.2)
            c.arrow(22, 16, 24, 25, BLUE, 0.1, 7)
        else:
            c.arc(18, 19, 9, 180, 340, BLUE, 3.2)
            c.arc(18, 19, 9, 160, 180, BLUE, 3.2)
            c.arrow(10, 16, 8, 25, BLUE, 0.1, 7)
    return draw


def select_icon(kind, unselect):
    color = RED if unselect else GREEN
    def draw(c):
        select_frame(c, color)
        if kind == "a":  # all
            c.text(16, 16, "ALL", 9, color)
        elif kind == "i":  # items: fixtures
            bolt(c, 16, 16, 0.6)
        elif kind == "q":  # quadrangles
            c.poly([(8, 10), (24, 8), (22, 24), (9, 22)], fill=LIGHT_BLUE, width=1.4)
        elif kind == "s":  # single
            c.ellipse(16, 16, 4, 4, fill=color, outline=INK)
        elif kind == "g":  # fixture group
            bolt(c, 11, 16, 0.5)
            bolt(c, 21, 16, 0.5)
        if unselect:
            c.line([(6, 26), (26, 6)], RED, 2.0)
    return draw


def text_icon(s, color=INK, size=14, background=None):
    def draw(c):
        if background is not None:
            c.rect(3, 3, 29, 29, fill=background, radius=4)
        c.text(16, 16.5, s, size, color)
    return draw


def force_arrow(c):
    c.arrow(27, 3, 21, 13, RED, 2.4, 5)


def gap_marks(c):
    c.line([(18, 13), (29, 13)], BLUE, 1.5)
    c.line([(18, 19), (29, 19)], BLUE, 1.5)
    c.arrow(26, 8, 26, 13, RED, 1.3, 3)
    c.arrow(26, 24, 26, 19, RED, 1.3, 3)


def cam_view(face):
    def draw(c):
        cube(c, face)
    return draw


def pan(c):
    for (x0, y0, x1, y1) in ((16, 16, 16, 3), (16, 16, 16, 29), (16, 16, 3, 16), (16, 16, 29, 16)):
        c.arrow(x0, y0, x1, y1, BLUE, 2.2, 6)


def rotate(c):
    c.arc(16, 16, 11, 30, 330, BLUE, 3)
    c.arrow(25, 9, 27.5, 13.5, BLUE, 0.1, 7)
    c.ellipse(16, 16, 3, 3, fill=INK, outline=None)


def zoom_fit(c):
    magnifier(c, 13, 13, 8)
    c.rect(9, 9, 17, 17, fill=None, outline=BLUE, width=1.5)


def projection(c):
    c.poly([(3, 13), (12, 10), (12, 22), (3, 19)], fill=(200, 200, 200, 255))
    c.poly([(12, 10), (29, 4), (29, 28), (12, 22)], fill=LIGHT_BLUE)


def camera_file(load):
    def draw(c):
        camera(c, 14, 13, 0.7)
        if load:
            folder(c) if False else None
            c.arrow(24, 30, 24, 18, GREEN, 2.6, 6)
        else:
            disk(c, 24, 24, 0.42)
    return draw


def close_project(c):
    folder(c, open_=False)
    c.line([(17, 16), (29, 28)], RED, 3.2)
    c.line([(29, 16), (17, 28)], RED, 3.2)


def colors(c):
    c.ellipse(16, 16, 13, 11, fill=(235, 215, 180, 255), width=1.4)
    for (x, y, col) in ((9, 11, RED), (16, 8, YELLOW), (23, 11, GREEN), (24, 18, BLUE)):
        c.ellipse(x, y, 2.8, 2.8, fill=col, outline=None)
    c.ellipse(12, 20, 3, 3, fill=WHITE, width=1.0)


def copy_element(c):
    c.rect(4, 4, 19, 19, fill=PAPER, width=1.3)
    c.rect(12, 12, 28, 28, fill=PAPER, width=1.3)
    bolt(c, 20, 20, 0.4)


def copy_pattern(c):
    for i in range(3):
        for j in range(3):
            c.ellipse(7 + 9 * i, 7 + 9 * j, 2.8, 2.8, fill=BRASS if i + j < 3 else LIGHT_BLUE, width=0.9)


def deform3d(c):
    pts = [(3 + k, 16 + 6 * math.sin(k / 26 * 2 * math.pi)) for k in range(0, 27)]
    c.line(pts, BLUE, 2.5)
    pts2 = [(3 + k, 25 + 3 * math.sin(k / 26 * 2 * math.pi)) for k in range(0, 27)]
    c.line(pts2, GREY, 1.5)
    c.arrow(16, 5, 16, 12, RED, 1.6, 4)


def gap_arrows(c):
    plates(c)
    for x in (8, 16, 24):
        c.arrow(x, 13, x, 20, RED, 1.5, 3.5)


def gap_balls(c):
    plates(c)
    for x, col in ((8, BLUE), (16, GREEN), (24, RED)):
        c.ellipse(x, 17, 3, 3, fill=col, width=0.8)


def holes(c):
    for x, y in ((9, 9), (23, 9), (9, 23), (23, 23)):
        hole(c, x, y, 5.5)


def js(c):
    page(c)
    c.text(16, 19, "JS", 10, BLUE)


def light(c):
    c.ellipse(16, 12, 8, 8, fill=YELLOW, width=1.4)
    c.rect(12, 19, 20, 26, fill=GREY, width=1.2)
    c.line([(12, 22.5), (20, 22.5)], INK, 0.8)
    for a in (200, 250, 290, 340):
        r = math.radians(a)
        c.line([(16 + 10 * math.cos(r), 12 + 10 * math.sin(r)), (16 + 13.5 * math.cos(r), 12 + 13.5 * math.sin(r))],
               ORANGE, 1.6)


def measure(c):
    c.poly([(2, 20), (24, 4), (30, 12), (8, 28)], fill=YELLOW, width=1.2)
    for k in range(1, 7):
        x, y = 2 + k * 3.4, 20 - k * 2.5
        c.line([(x, y), (x + 2, y + 2.8)], INK, 1.0)


def multinet(c):
    for k, col in enumerate((LIGHT_BLUE, (160, 220, 160, 255), (240, 200, 150, 255))):
        y = 6 + 8 * k
        pts = [(4, y + 6), (14, y), (28, y + 2), (18, y + 8)]
        c.poly(pts, fill=col, width=1.0)
        c.line([(9, y + 3), (23, y + 5)], INK, 0.6)
        c.line([(16, y + 1), (11, y + 7)], INK, 0.6)


def no_texture(c):
    c.rect(4, 4, 28, 28, fill=(200, 200, 200, 255), width=1.4)
    c.line([(6, 26), (26, 6)], RED, 2.6)


def point_explore(c):
    magnifier(c)
    c.ellipse(13, 13, 2.5, 2.5, fill=RED, outline=None)


def pressure(binary):
    def draw(c):
        if binary:
            two_tone(c, 3, 3, 29, 29)
        else:
            rainbow_square(c, 3, 3, 29, 29)
        c.text(16, 16.5, "P", 16, WHITE)
    return draw


def gap_colour(binary):
    def draw(c):
        if binary:
            two_tone(c, 3, 3, 29, 29)
        else:
            rainbow_square(c, 3, 3, 29, 29)
        c.text(16, 16.5, "G", 16, WHITE)
    return draw


def test_fasteners(extra):
    def draw(c):
        bolt(c, 10, 16, 0.8)
        extra(c)
        c.line([(17, 26), (21, 30), (30, 19)], GREEN, 2.6)
    return draw


def toolbars(c):
    c.rect(3, 4, 29, 28, fill=WHITE, width=1.3)
    c.rect(3, 4, 29, 9, fill=BLUE, outline=None)
    for k in range(4):
        c.rect(5 + k * 6, 11, 9 + k * 6, 15, fill=GREY, outline=None)
    c.rect(3, 4, 29, 28, fill=None, width=1.3)


def arrange(kind):
    def draw(c):
        c.rect(3, 3, 29, 29, fill=(230, 236, 244, 255), width=1.0)
        for i in range(3):
            for j in range(3):
                filled = (i + j) % 2 == 0
                c.ellipse(8 + 8 * i, 8 + 8 * j, 2.6, 2.6, fill=BRASS if filled else WHITE, width=0.9)
        if kind == "gap":
            c.arrow(26, 20, 26, 27, RED, 1.6, 3.5)
        else:
            c.text(24, 24, "#", 10, RED)
    return draw


def new_file(c):
    page(c)
    badge(c)


def open_file(c):
    folder(c)


def save_file(c):
    disk(c)


def multi_call(*draws):
    def draw(c):
        for f in draws:
            f(c)
    return draw


def small(motif, **kw):
    return lambda c: motif(c, **kw)


def tab(motif):
    def draw(c):
        c.rect(2, 6, 30, 28, fill=(235, 235, 235, 255), radius=3, width=1.0)
        motif(c)
    return draw


def pause_go(kind):
    def draw(c):
        if kind == "run":
            c.poly([(9, 5), (26, 16), (9, 27)], fill=GREEN)
        elif kind == "go":
            c.poly([(6, 6), (17, 16), (6, 26)], fill=GREEN)
            c.poly([(16, 6), (27, 16), (16, 26)], fill=GREEN)
        elif kind == "continue":
            c.rect(5, 6, 9, 26, fill=GREEN)
            c.poly([(12, 6), (27, 16), (12, 26)], fill=GREEN)
        elif kind == "step":
            c.arc(14, 16, 8, 180, 360, BLUE, 2.6)
            c.arrow(22, 16, 22, 26, BLUE, 2.4, 6)
            c.ellipse(14, 27, 2, 2, fill=INK, outline=None)
        elif kind == "restart":
            c.arc(16, 16, 10, 60, 360, RED, 3)
            c.arrow(26, 16, 26, 6, RED, 0.1, 7)
    return draw


def bars(direction):
    def draw(c):
        if direction == "up":
            c.poly([(16, 5), (28, 20), (20, 20), (20, 27), (12, 27), (12, 20), (4, 20)], fill=GREEN)
        elif direction == "down":
            c.poly([(16, 27), (28, 12), (20, 12), (20, 5), (12, 5), (12, 12), (4, 12)], fill=GREEN)
        elif direction == "new":
            c.rect(5, 5, 27, 27, fill=GREEN, radius=4)
            c.line([(16, 10), (16, 22)], WHITE, 3.4)
            c.line([(10, 16), (22, 16)], WHITE, 3.4)
        else:
            c.rect(5, 5, 27, 27, fill=RED, radius=4)
            c.line([(10, 10), (22, 22)], WHITE, 3.4)
            c.line([(22, 10), (10, 22)], WHITE, 3.4)
    return draw


ICONS = {
    # tool bar and actions
    "tb_add_clamp.png": add(clamp),
    "tb_add_fastener.png": add(bolt),
    "tb_add_probe.png": add(probe),
    "tb_add_rivet.png": add(rivet),
    "tb_add_swirl.png": add(drill),
    "tb_arrange_by_gap.png": arrange("gap"),
    "tb_arrange_by_number.png": arrange("number"),
    "tb_calc_green.png": lambda c: calc_button(c, GREEN),
    "tb_calc_grey.png": lambda c: calc_button(c, GREY),
    "tb_calc_red.png": lambda c: calc_button(c, RED),
    "tb_cam_back.png": cam_view("back"),
    "tb_cam_bot.png": cam_view("bot"),
    "tb_cam_front.png": cam_view("front"),
    "tb_cam_iso.png": multi_call(cam_view(None), lambda c: c.line([(16, 15), (16, 29)], BLUE, 1.2)),
    "tb_cam_left.png": cam_view("left"),
    "tb_cam_pan.png": pan,
    "tb_cam_projection.png": projection,
    "tb_cam_right.png": cam_view("right"),
    "tb_cam_rotate.png": rotate,
    "tb_cam_top.png": cam_view("top"),
    "tb_cam_zoom_fit.png": zoom_fit,
    "tb_camera.png": lambda c: camera(c),
    "tb_cameraLoad.png": camera_file(True),
    "tb_cameraSave.png": camera_file(False),
    "tb_closeProj.png": close_project,
    "tb_colors.png": colors,
    "tb_copy_element.png": copy_element,
    "tb_copy_pattern.png": copy_pattern,
    "tb_deform3d.png": deform3d,
    "tb_fastening_force.png": fastening(force_arrow),
    "tb_fastening_gap.png": fastening(gap_marks),
    "tb_fastening_index.png": fastening(lambda c: c.text(24, 22, "#", 12, BLUE)),
    "tb_fastening_info.png": fastening(lambda c: c.text(24, 22, "i", 14, BLUE)),
    "tb_fastening_name.png": fastening(lambda c: c.text(23, 23, "A", 12, BLUE)),
    "tb_fastening_pos.png": fastening(lambda c: (c.ellipse(24, 22, 5, 5, fill=None, outline=RED, width=1.4),
                                                 c.line([(24, 15), (24, 29)], RED, 1.2),
                                                 c.line([(17, 22), (31, 22)], RED, 1.2))),
    "tb_fastening_pressure.png": fastening(lambda c: c.text(24, 22, "P", 12, RED)),
    "tb_fastening_type.png": fastening(lambda c: c.text(24, 22, "T", 12, BLUE)),
    "tb_gap_arrows.png": gap_arrows,
    "tb_gap_balls.png": gap_balls,
    "tb_gap_binary.png": gap_colour(True),
    "tb_gap_rainbow.png": gap_colour(False),
    "tb_holes.png": holes,
    "tb_js.png": js,
    "tb_light.png": light,
    "tb_measure_distance.png": measure,
    "tb_monitor.png": lambda c: gauge(c),
    "tb_mp.png": text_icon("MP", MAGENTA, 12),
    "tb_multinet.png": multinet,
    "tb_new.png": new_file,
    "tb_no_texture.png": no_texture,
    "tb_open.png": open_file,
    "tb_point_explore.png": point_explore,
    "tb_pressure_binary.png": pressure(True),
    "tb_pressure_rainbow.png": pressure(False),
    "tb_question.png": text_icon("?", WHITE, 20, BLUE),
    "tb_redo.png": undo_redo(True),
    "tb_save.png": save_file,
    "tb_select_fg.png": select_icon("g", False),
    "tb_select_sa.png": select_icon("a", False),
    "tb_select_si.png": select_icon("i", False),
    "tb_select_sq.png": select_icon("q", False),
    "tb_select_ss.png": select_icon("s", False),
    "tb_select_ua.png": select_icon("a", True),
    "tb_select_ui.png": select_icon("i", True),
    "tb_select_uq.png": select_icon("q", True),
    "tb_select_us.png": select_icon("s", True),
    "tb_test_fasteners_force.png": test_fasteners(force_arrow),
    "tb_test_fasteners_gap.png": test_fasteners(lambda c: c.text(23, 9, "G", 11, BLUE)),
    "tb_toolbars.png": toolbars,
    "tb_undo.png": undo_redo(False),
    # trees, dialogs and the script debugger
    "ico_bestfit_tab.png": tab(lambda c: (c.line([(5, 24), (27, 10)], BLUE, 2.0),
                                          [c.ellipse(x, y, 2.2, 2.2, fill=RED, outline=None)
                                           for x, y in ((8, 20), (14, 19), (20, 13), (25, 12))])),
    "ico_calc_pressure.png": pressure(False),
    "ico_calculate_forces.png": multi_call(lambda c: calc_button(c, GREEN), lambda c: c.arrow(28, 2, 21, 11, RED, 2.2, 5)),
    "ico_calculate_forces_in_nodes.png": multi_call(
        lambda c: [c.ellipse(x, y, 2.4, 2.4, fill=INK, outline=None) for x in (8, 16, 24) for y in (12, 24)],
        lambda c: [c.arrow(x, 2, x, 9, RED, 1.5, 3.5) for x in (8, 16, 24)]),
    "ico_clamp.png": lambda c: clamp(c),
    "ico_clump_tab.png": tab(lambda c: clamp(c, 16, 17, 0.7)),
    "ico_current.png": lambda c: (c.poly([(8, 6), (24, 16), (8, 26)], fill=YELLOW)),
    "ico_customize.png": lambda c: (c.ellipse(16, 16, 10, 10, fill=GREY, width=1.4),
                                    [c.line([(16 + 9 * math.cos(math.radians(a)), 16 + 9 * math.sin(math.radians(a))),
                                             (16 + 14 * math.cos(math.radians(a)), 16 + 14 * math.sin(math.radians(a)))],
                                            GREY, 4) for a in range(0, 360, 45)],
                                    c.ellipse(16, 16, 4, 4, fill=WHITE, width=1.2)),
    "ico_empty.png": lambda c: None,
    "ico_export_contact.png": multi_call(plates, lambda c: c.arrow(16, 16, 29, 16, GREEN, 2.6, 6)),
    "ico_export_net.png": multi_call(multinet, lambda c: c.arrow(18, 28, 30, 28, GREEN, 2.2, 5)),
    "ico_fastener.png": lambda c: bolt(c),
    "ico_fastenings.png": lambda c: (bolt(c, 10, 16, 0.75), bolt(c, 22, 16, 0.75)),
    "ico_gap_tab.png": tab(lambda c: (plates(c), c.arrow(16, 13, 16, 20, RED, 1.5, 3.5))),
    "ico_geo_tab.png": tab(lambda c: c.poly([(6, 12), (20, 9), (26, 18), (12, 24)], fill=LIGHT_BLUE, width=1.2)),
    "ico_geometry.png": lambda c: (c.poly([(4, 12), (20, 6), (28, 18), (12, 26)], fill=LIGHT_BLUE, width=1.4),
                                   c.line([(12, 9), (20, 22)], INK, 0.8), c.line([(8, 19), (24, 12)], INK, 0.8)),
    "ico_hole.png": lambda c: hole(c),
    "ico_hole_tab.png": tab(lambda c: hole(c, 16, 17, 7)),
    "ico_init_gap.png": multi_call(plates, lambda c: c.text(16, 16.5, "0", 9, RED)),
    "ico_monitor_grey.png": lambda c: gauge(c, color=GREY),
    "ico_monitor_magenta.png": lambda c: gauge(c, color=MAGENTA),
    "ico_probe.png": lambda c: probe(c),
    "ico_rivet.png": lambda c: rivet(c),
    "ico_s_continue.png": pause_go("continue"),
    "ico_s_go.png": pause_go("go"),
    "ico_s_restart.png": pause_go("restart"),
    "ico_s_run.png": pause_go("run"),
    "ico_s_step.png": pause_go("step"),
    "ico_script.png": js,
    "ico_sealant.png": lambda c: droplet(c),
    "ico_sealant_tab.png": tab(lambda c: droplet(c, 16, 17, 0.8)),
    "ico_swirl.png": lambda c: drill(c),
    # dialog buttons
    "btn_delete.png": bars("delete"),
    "btn_down.png": bars("down"),
    "btn_new.png": bars("new"),
    "btn_up.png": bars("up"),
}


def cursor(motif, plus=False, minus=False):
    """A cross-hair at the hot spot (the upper left) with the fixture beside it."""
    def draw(c):
        c.line([(0.5, 6), (11.5, 6)], WHITE, 2.6)
        c.line([(6, 0.5), (6, 11.5)], WHITE, 2.6)
        c.line([(0.5, 6), (11.5, 6)], INK, 1.2)
        c.line([(6, 0.5), (6, 11.5)], INK, 1.2)
        if motif is not None:
            motif(c)
        if plus or minus:
            c.ellipse(22, 22, 7, 7, fill=GREEN if plus else RED, outline=WHITE, width=1.2)
            c.line([(18, 22), (26, 22)], WHITE, 2.2)
            if plus:
                c.line([(22, 18), (22, 26)], WHITE, 2.2)
    return draw


CURSORS = {
    "cur_clamp.png": cursor(lambda c: clamp(c, 21, 20, 0.55)),
    "cur_drill.png": cursor(lambda c: drill(c, 21, 20, 0.6)),
    "cur_fastener.png": cursor(lambda c: bolt(c, 21, 20, 0.6)),
    "cur_minus.png": cursor(None, minus=True),
    "cur_plus.png": cursor(None, plus=True),
    "cur_probe.png": cursor(lambda c: probe(c, 21, 19, 0.6)),
    "cur_rivet.png": cursor(lambda c: rivet(c, 21, 20, 0.6)),
    "cur_zoom.png": cursor(lambda c: magnifier(c, 19, 19, 5.5)),
}
for n in range(1, 10):
    CURSORS["cur%d.png" % n] = cursor(lambda c, n=n: c.text(22, 22, str(n), 14, BLUE))

LETTERS = {"let_%s.png" % ch: text_icon(ch.upper(), col, 24)
           for ch, col in (("c", INK), ("d", INK), ("s", INK), ("x", RED), ("y", GREEN), ("z", BLUE))}


def write_pictures():
    os.makedirs(os.path.join(HERE, "images"), exist_ok=True)
    for table in (ICONS, CURSORS, LETTERS):
        for name, draw in table.items():
            c = Canvas()
            draw(c)
            c.save(name)

    # The vertical colour scale of the results, the background of the legend: a bar at the left,
    # red at the top and blue at the bottom, on a clear picture with room on its right for the six
    # value labels painted at the baselines y = 19 + 63 k from x = 30. The bar runs from the middle
    # of the top label (y = 12) to the middle of the bottom one (y = 327).
    scale = Image.new("RGBA", (140, 336), NONE)
    top, bottom = 12, 327
    for y in range(top, bottom + 1):
        col = rainbow(1.0 - (y - top) / float(bottom - top))
        for x in range(3, 25):
            scale.putpixel((x, y), col)
    ImageDraw.Draw(scale).rectangle([2, top - 1, 25, bottom + 1], outline=INK)
    scale.save(os.path.join(HERE, "images", "gapcolor_vert.png"), optimize=True)

    for name, letter in (("rainbow_g.png", "g"), ("rainbow_p.png", "p")):
        c = Canvas()
        rainbow_square(c, 2, 2, 30, 30)
        c.text(16, 15, letter, 18, WHITE)
        c.save(name)

    # Window icon and logo: a bolt through two plates.
    c = Canvas(64)
    c.rect(1, 1, 31, 31, fill=(30, 60, 110, 255), radius=6, outline=None)
    c.poly([(3, 11), (29, 8), (29, 13), (3, 16)], fill=(190, 200, 215, 255))
    c.poly([(3, 19), (29, 18), (29, 23), (3, 24)], fill=(150, 165, 185, 255))
    bolt(c, 16, 16, 0.9, BRASS)
    c.save("murvex_sim.png")

    logo = Canvas(128)
    logo.rect(2, 8, 30, 24, fill=(30, 60, 110, 255), radius=3, outline=None)
    logo.text(16, 16, "ZELT", 8, WHITE)
    logo.save("logo.png")
    mask = Image.open(os.path.join(HERE, "images", "logo.png")).split()[3]
    Image.merge("RGBA", (mask, mask, mask, Image.new("L", mask.size, 255))).save(
        os.path.join(HERE, "images", "logo_mask.png"), optimize=True)

    # Splash picture.
    w, h = 480, 270
    splash = Image.new("RGBA", (w, h))
    for y in range(h):
        t = y / (h - 1)
        col = (int(20 + 30 * t), int(45 + 50 * t), int(90 + 70 * t), 255)
        for x in range(w):
            splash.putpixel((x, y), col)
    d = ImageDraw.Draw(splash)
    d.polygon([(40, 150), (440, 120), (440, 140), (40, 172)], fill=(190, 200, 215, 255))
    d.polygon([(40, 182), (440, 166), (440, 186), (40, 204)], fill=(150, 165, 185, 255))
    for x in (120, 240, 360):
        d.rectangle([x - 9, 110, x + 9, 124], fill=(200, 160, 64, 255), outline=(40, 40, 48, 255))
        d.rectangle([x - 4, 124, x + 4, 220], fill=(200, 160, 64, 255), outline=(40, 40, 48, 255))
    d.text((w // 2, 60), "ZELT Simulator", font=ImageFont.truetype(FONT, 34), fill=(255, 255, 255, 255),
           anchor="mm")
    splash.save(os.path.join(HERE, "images", "t619.png"), optimize=True)

    # A 16 x 16 grid of the printable characters, 8 x 8 pixels each.
    atlas = Image.new("RGBA", (128, 128), NONE)
    d = ImageDraw.Draw(atlas)
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 8)
    for code in range(32, 127):
        x, y = (code % 16) * 8, (code // 16) * 8
        d.text((x + 4, y + 4), chr(code), font=font, fill=WHITE, anchor="mm")
    atlas.save(os.path.join(HERE, "images", "font.png"), optimize=True)


# ---- glyph models -------------------------------------------------------------------------

def cylinder(r, z0, z1, n, caps=(True, True), r1=None):
    """Triangles of a (possibly conical) ring of n sides from z0 to z1, with fan caps."""
    r1 = r if r1 is None else r1
    ring0 = [(r * math.cos(2 * math.pi * k / n), r * math.sin(2 * math.pi * k / n), z0) for k in range(n)]
    ring1 = [(r1 * math.cos(2 * math.pi * k / n), r1 * math.sin(2 * math.pi * k / n), z1) for k in range(n)]
    tris = []
    for k in range(n):
        a, b = ring0[k], ring0[(k + 1) % n]
        c, d = ring1[k], ring1[(k + 1) % n]
        tris += [(a, b, d), (a, d, c)]
    if caps[0]:
        tris += [(ring0[0], ring0[k + 1], ring0[k]) for k in range(1, n - 1)]
    if caps[1] and r1 > 0:
        tris += [(ring1[0], ring1[k], ring1[k + 1]) for k in range(1, n - 1)]
    return tris


def cone(r, z0, z1, n):
    base = [(r * math.cos(2 * math.pi * k / n), r * math.sin(2 * math.pi * k / n), z0) for k in range(n)]
    tip = (0.0, 0.0, z1)
    tris = [(base[k], base[(k + 1) % n], tip) for k in range(n)]
    tris += [(base[0], base[k + 1], base[k]) for k in range(1, n - 1)]
    return tris


def sphere(r, zc, slices, stacks):
    def pt(i, j):
        th = math.pi * i / stacks
        ph = 2 * math.pi * j / slices
        return (r * math.sin(th) * math.cos(ph), r * math.sin(th) * math.sin(ph), zc + r * math.cos(th))
    tris = []
    for i in range(stacks):
        for j in range(slices):
            a, b, c, d = pt(i, j), pt(i, j + 1), pt(i + 1, j), pt(i + 1, j + 1)
            if i > 0:
                tris.append((a, c, b))
            if i < stacks - 1:
                tris.append((b, c, d))
    return tris


def box(x0, y0, z0, x1, y1, z1):
    v = [(x, y, z) for z in (z0, z1) for y in (y0, y1) for x in (x0, x1)]
    quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    tris = []
    for a, b, c, d in quads:
        tris += [(v[a], v[b], v[c]), (v[a], v[c], v[d])]
    return tris


def helix_drill(r, length, turns, steps, profile):
    """A fluted drill body: a star-shaped section swept and twisted along z."""
    m = len(profile)
    rings = []
    for s in range(steps + 1):
        z = -length * s / steps
        twist = 2 * math.pi * turns * s / steps
        rings.append([(r * pr * math.cos(pa + twist), r * pr * math.sin(pa + twist), z) for pr, pa in profile])
    tris = []
    for s in range(steps):
        for k in range(m):
            a, b = rings[s][k], rings[s][(k + 1) % m]
            c, d = rings[s + 1][k], rings[s + 1][(k + 1) % m]
            tris += [(a, c, d), (a, d, b)]
    tip = (0.0, 0.0, -length - r)
    tris += [(rings[-1][k], tip, rings[-1][(k + 1) % m]) for k in range(m)]
    tris += [(rings[0][0], rings[0][k], rings[0][k + 1]) for k in range(1, m - 1)]
    return tris


def split_to(tris, count):
    """Splits the largest triangles at the middle of their longest edge until there are count."""
    def area(t):
        a, b, c = t
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        w = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        return math.sqrt(sum(x * x for x in w))
    tris = list(tris)
    assert len(tris) <= count, (len(tris), count)
    while len(tris) < count:
        i = max(range(len(tris)), key=lambda k: area(tris[k]))
        a, b, c = tris[i]
        edges = [(a, b, c), (b, c, a), (c, a, b)]
        p, q, o = max(edges, key=lambda e: sum((e[0][j] - e[1][j]) ** 2 for j in range(3)))
        mid = tuple((p[j] + q[j]) / 2 for j in range(3))
        tris[i] = (p, mid, o)
        tris.append((mid, q, o))
    return tris


def write_stl(name, tris, count):
    tris = split_to(tris, count)
    with open(os.path.join(HERE, "models", name), "wb") as f:
        f.write(("STL zelt fixture glyph " + name).encode("ascii").ljust(80, b" "))
        f.write(struct.pack("<I", len(tris)))
        for a, b, c in tris:
            u = [b[i] - a[i] for i in range(3)]
            v = [c[i] - a[i] for i in range(3)]
            n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
            length = math.sqrt(sum(x * x for x in n)) or 1.0
            f.write(struct.pack("<3f", *(x / length for x in n)))
            for p in (a, b, c):
                f.write(struct.pack("<3f", *p))
            f.write(b"\0\0")


def write_models():
    os.makedirs(os.path.join(HERE, "models"), exist_ok=True)
    # Glyphs stand on the hole axis z, the head above z = 0 and the body below it; unit size.
    rivet_low = cone(0.5, 0.0, 0.2, 6) + cylinder(0.2, -1.0, 0.0, 4, (True, False))
    write_stl("rivet0.stl", rivet_low, 24)
    write_stl("rivet2.stl", cone(0.55, 0.0, 0.35, 6) + cylinder(0.18, -0.7, 0.0, 4, (True, False)), 24)
    write_stl("fastener0.stl", cylinder(0.45, 0.0, 0.3, 6) + cylinder(0.2, -1.2, 0.0, 8, (True, False)), 48)
    write_stl("fastener1.stl", cylinder(0.45, 0.0, 0.3, 6) + cylinder(0.2, -1.2, 0.0, 24, (True, False)) +
              cylinder(0.42, -0.9, -0.6, 6) + cylinder(0.5, -0.6, -0.55, 15, (True, True)), 168)
    write_stl("fastener2.stl", cylinder(0.45, 0.0, 0.3, 6) + cylinder(0.2, -1.2, 0.0, 12, (True, False)) +
              cylinder(0.42, -0.9, -0.6, 6), 84)
    write_stl("fastener3.stl", cylinder(0.4, 0.0, 0.2, 3) + cylinder(0.15, -1.0, 0.0, 3, (True, False)), 18)
    write_stl("clamp0.stl", box(-0.3, -0.2, -0.5, 0.3, 0.2, 0.5), 14)
    write_stl("clamp2.stl", box(-0.15, -0.35, -0.8, 0.15, 0.35, 0.8), 14)
    write_stl("probe0.stl", cone(0.12, 0.0, -0.9, 8) + cylinder(0.25, 0.0, 0.6, 7, (True, True)), 41)
    write_stl("probe2.stl", sphere(0.15, -1.0, 6, 6) + cylinder(0.05, -1.0, 0.0, 6, (False, False)) +
              cylinder(0.25, 0.0, 0.7, 8), 120)
    star = []
    for k in range(8):
        star += [(1.0, 2 * math.pi * k / 8), (0.45, 2 * math.pi * (k + 0.5) / 8)]
    write_stl("swirl0.stl", helix_drill(0.2, 1.4, 2.0, 50, star) + cylinder(0.2, 0.0, 0.6, 16, (False, True)), 1709)
    fine = []
    for k in range(24):
        fine += [(1.0, 2 * math.pi * k / 24), (0.8, 2 * math.pi * (k + 0.25) / 24),
                 (0.45, 2 * math.pi * (k + 0.5) / 24), (0.8, 2 * math.pi * (k + 0.75) / 24)]
    write_stl("swirl2.stl", helix_drill(0.2, 1.4, 2.0, 66, fine) + cylinder(0.2, 0.0, 0.6, 32, (False, True)), 13124)
    write_stl("blackfix0.stl", cylinder(0.5, 0.0, 0.25, 8, (True, True), 0.35) +
              cylinder(0.2, -1.2, 0.0, 6, (True, False)), 48)
    write_stl("blackfix2.stl", cylinder(0.5, 0.0, 0.25, 12, (True, True), 0.35) +
              cylinder(0.2, -1.2, 0.0, 10, (True, False)), 84)
    write_stl("cross.stl", box(-0.5, -0.05, -0.05, 0.5, 0.05, 0.05) + box(-0.05, -0.5, -0.05, 0.05, 0.5, 0.05), 24)


# ---- default fastening library ------------------------------------------------------------

LIBRARY = [
    # type, name, parts, position, force, pressure, thickness, length, diameter, hole, colour
    ("FASTENER", "41-32-00-17-", 1, "1.1, 1.6, 0.41", "0, 0, 1000", "0.9", "300", "20", "3.2", "0", "170, 170, 31"),
    ("FASTENER", "41-48-00-17-", 1, "1.1, 1.6, 0.41", "0, 0, 120", "0.2", "700", "20", "4.8", "0", "170, 170, 31"),
    ("DRILL", "SmallDrill", 1, "1.6, 1.5, 0.5", "0, 0, -25", "0.2", "400", "10", "1", "0", None),
    ("DRILL", "LargeDrill", 1, "1.6, 1.5, 0.5", "0, 0, -90", "0.2", "400", "10", "1", "0", None),
    ("RIVET", "SmallRivet", 1, "1.6, 1.5, 0.5", "0, 0, 50", "0.2", "200", "10", "1", "0", "170, 170, 31"),
    ("FASTENER", "41-48-05-25-", 1, "1.6, 1.5, 0.5", "0, 0, 140", "0", "0", "30", "4.8", "0", "170, 170, 31"),
    ("FASTENER", "50-57-08-28-", 1, "1.6, 1.5, 0.5", "0, 0, 500", "0", "0", "43", "5.7", "0", "170, 170, 31"),
    ("FASTENER", "54-57-23-42-", 1, "0, 0, 0", "0, 0, 400", "0", "0", "47", "5.7", "0", "170, 170, 31"),
    ("FASTENER", "54-74-07-26-", 1, "0, 0, 0", "0, 0, 400", "0", "0", "31", "7.4", "0", "170, 170, 31"),
    ("FASTENER", "54-74-07-34-", 1, "0, 0, 0", "0, 0, 400", "0", "0", "31", "7.4", "0", "170, 170, 31"),
    ("FASTENER", "DATUM", 0, None, "0, 0, 650", "0", "0", "10", "10", "-1", "255, 0, 0"),
    ("FASTENER", "SLAVE", 0, None, "0, 0, 650", "0", "0", "10", "12", "-1", "0, 0, 255"),
]


def write_library():
    lines = ["numFixtures=%d" % len(LIBRARY)]
    for kind, name, parts, pos, force, pressure, thickness, length, diameter, hole_, colour in LIBRARY:
        lines += ["type=" + kind, "name=" + name, "normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=%d" % parts]
        lines += ["partIndex=0"] * parts
        if parts:
            lines += ["posStart=" + pos, "posEnd=" + pos]
        lines += ["force=" + force, "pressure=" + pressure, "thickness=" + thickness, "length=" + length,
                  "diameter=" + diameter, "holeIndex=" + hole_]
        if colour is not None:
            lines.append("color=" + colour)
    with open(os.path.join(HERE, "fixlib.dat"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("latin-1"))


def write_qrc():
    entries = []
    for folder in ("images", "models"):
        for name in sorted(os.listdir(os.path.join(HERE, folder))):
            entries.append('        <file alias="%s">%s/%s</file>' % (name, folder, name))
    entries.append("        <file>fixlib.dat</file>")
    text = '<!DOCTYPE RCC>\n<RCC version="1.0">\n    <qresource prefix="/">\n' + "\n".join(entries) + \
           "\n    </qresource>\n</RCC>\n"
    with open(os.path.join(HERE, "zelt.qrc"), "w") as f:
        f.write(text)
    return len(entries)


if __name__ == "__main__":
    write_pictures()
    write_models()
    write_library()
    print(write_qrc(), "resources")
