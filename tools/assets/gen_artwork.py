#!/usr/bin/env python3
"""Draws the Cantorix editor artwork and writes it to src/win/.

Needs Python 3 with PIL (Debian: python3-pil, installed by `./run deps`; run it with
/usr/bin/python3 where another Python comes first on the PATH) and the Liberation fonts
(Debian: fonts-liberation).

    gen_artwork.py [--out DIR] [--preview FILE.png]

Writes bitmap128.bmp ... bitmap132.bmp, bitmap135.bmp ... bitmap143.bmp (24-bit uncompressed
Windows bitmaps) and Cantorix.rc into DIR (default: src/win next to this tool). The output is
byte-identical on every run: no time stamps, fixed fonts, no randomness.

--preview composes the panel as the editor shows it with the default program (knobs, lit
scale #1 button, all key LEDs lit, menus with sample text) so the look can be judged.

Sections:
  geometry     rectangles of the controls, the keys and the panels (the editor's layout)
  drawing      supersampled shapes, gradients, bevels, text
  panel        bitmap 128: frames, captions, keyboard, logo
  controls     bitmaps 129-132 and 135-143, built on crops of the panel where they must blend
  output       BMP writer, resource script, preview
"""

import argparse
import math
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

# ---------------------------------------------------------------------------------------------
# geometry (panel pixels; rectangles are left, top, right, bottom with right and bottom exclusive)

W, H = 439, 293

INHIBIT_HOTKEY_MENU = (9, 19, 90, 31)
SCALE_HOTKEY_MENU = (105, 19, 186, 31)
KEY_MENU = (193, 97, 232, 109)
SCALE1_MENU = (265, 97, 379, 109)
MIDI_MENU = (193, 149, 232, 161)
SCALE2_MENU = (265, 149, 379, 161)
NOTE_DISPLAY = (288, 45, 309, 57)
METER = (207, 62, 391, 70)
SCALE1_BUTTON = (391, 88, 413, 119)
SCALE2_BUTTON = (391, 140, 413, 171)
INHIBIT_BUTTON = (203, 222, 225, 253)
KNOBS = [(265, 210, 309, 244), (323, 210, 367, 244), (380, 210, 424, 244)]  # ratio, smoothing, calibration
FIELDS = [(272, 244, 299, 256), (330, 244, 357, 256), (388, 244, 415, 256)]
UNITS = ["%", "%", "Hz"]
KNOB_CAPTIONS = ["RATIO", "SMOOTHING", "CALIBRATE"]

KNOB_W, KNOB_H, KNOB_IMAGES = 44, 34, 37
KNOB_CENTRE = (21.5, 21.5)          # centre of pixel (21, 21), the knob's centre point
KNOB_SWEEP = 270.0                  # degrees, gap at the bottom
BUTTON_W, BUTTON_H = 22, 31
LED_W, LED_H = 14, 14

# Keys, index 0 = C ... 11 = B: (name, is_black, top). White keys 26 rows high, black keys 16.
KEYS = [("C", False, 244), ("C#", True, 235), ("D", False, 213), ("D#", True, 203),
        ("E", False, 182), ("F", False, 150), ("F#", True, 140), ("G", False, 118),
        ("G#", True, 108), ("A", False, 86), ("A#", True, 76), ("B", False, 55)]
WHITE_LED_OFFSET = (14, 6)          # from a white key's rectangle 87, top
BLACK_LED_OFFSET = (30, 0)          # from a black key's rectangle 33, top
WHITE_KEY_X, BLACK_KEY_X = 87, 33


def led_spot(index):
    """The LED rectangle of key `index` on the panel."""
    _, black, top = KEYS[index]
    if black:
        x, y = BLACK_KEY_X + BLACK_LED_OFFSET[0], top + BLACK_LED_OFFSET[1]
    else:
        x, y = WHITE_KEY_X + WHITE_LED_OFFSET[0], top + WHITE_LED_OFFSET[1]
    return (x, y, x + LED_W, y + LED_H)


# Painted keyboard: white keys run the full depth of the keyboard, black keys sit at its back
# (the left). Boundaries between white keys lie in the gaps between the key rectangles.
KB_LEFT, KB_WHITE_RIGHT, KB_BLACK_RIGHT = 31, 123, 78
WHITE_BOUNDS = [52, 83, 115, 147, 179, 210, 241, 273]   # top of B ... bottom of C; lines at inner ones

# Panels: header band, keyboard, and the three sections on the right.
HEADER = (0, 0, W, 37)
P_KEYS = (5, 40, 183, 288)
P_PITCH = (187, 40, 434, 80)
P_SCALE = (187, 83, 434, 180)
P_CORR = (187, 183, 434, 288)

# ---------------------------------------------------------------------------------------------
# colours

ACCENT = (66, 222, 128)             # LEDs, knob rings, logo mark
ACCENT_DIM = (28, 68, 46)
BACKDROP = (19, 20, 23)
PANEL_TOP, PANEL_BOTTOM = (47, 50, 56), (38, 40, 45)
HEADER_TOP, HEADER_BOTTOM = (33, 35, 40), (25, 26, 30)
CAPTION = (184, 190, 198)
CAPTION_DIM = (122, 128, 137)
DISPLAY_TOP, DISPLAY_BOTTOM = (9, 10, 12), (21, 23, 27)
TEXT_YELLOW = (255, 255, 0)

FONT_DIR = "/usr/share/fonts/truetype/liberation"
BOLD = os.path.join(FONT_DIR, "LiberationSans-Bold.ttf")
REGULAR = os.path.join(FONT_DIR, "LiberationSans-Regular.ttf")

SS = 4                              # supersampling factor for shapes


def font(path, size):
    return ImageFont.truetype(path, size)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lum(c):
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]


# ---------------------------------------------------------------------------------------------
# drawing: a canvas drawn at SS times the size, downsampled with a box filter

class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0)):
        self.w, self.h = w, h
        self.img = Image.new("RGB", (w * SS, h * SS), fill)
        self.d = ImageDraw.Draw(self.img)

    @staticmethod
    def s(v):
        return int(round(v * SS))

    def box(self, r):
        return [self.s(r[0]), self.s(r[1]), self.s(r[2]) - 1, self.s(r[3]) - 1]

    def rect(self, r, fill):
        self.d.rectangle(self.box(r), fill=fill)

    def rrect(self, r, radius, fill=None, outline=None, width=1):
        self.d.rounded_rectangle(self.box(r), radius=self.s(radius), fill=fill, outline=outline,
                                 width=self.s(width) if outline else 0)

    def vgrad(self, r, c0, c1, radius=0):
        """Vertical gradient c0 (top) to c1 (bottom) inside r, optionally with rounded corners."""
        x0, y0, x1, y1 = (self.s(v) for v in r)
        band = Image.new("RGB", (x1 - x0, y1 - y0))
        bd = ImageDraw.Draw(band)
        n = y1 - y0
        for y in range(n):
            bd.line([(0, y), (x1 - x0, y)], fill=mix(c0, c1, y / max(1, n - 1)))
        mask = Image.new("L", band.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, band.size[0] - 1, band.size[1] - 1],
                                               radius=self.s(radius), fill=255)
        self.img.paste(band, (x0, y0), mask)

    def paste_rgba(self, layer, at=(0, 0)):
        self.img.paste(layer, (self.s(at[0]), self.s(at[1])), layer)

    def result(self):
        return self.img.resize((self.w, self.h), Image.BOX)


def text_width(text, f, tracking=0.0):
    return sum(f.getlength(ch) for ch in text) + tracking * (len(text) - 1)


def draw_text(img, text, x, y, f, fill, tracking=0.0, anchor="l"):
    """Text at 1x with letter spacing; x is the left edge, centre or right edge per anchor,
    y the top of the capitals."""
    d = ImageDraw.Draw(img)
    w = text_width(text, f, tracking)
    if anchor == "c":
        x -= w / 2
    elif anchor == "r":
        x -= w
    cap_top = f.getbbox("H")[1]
    pos = x
    for ch in text:
        d.text((int(round(pos)), y - cap_top), ch, font=f, fill=fill)
        pos += f.getlength(ch) + tracking


def draw_text_up(img, text, cx, cy, f, fill, tracking=0.0):
    """Text turned a quarter to the left (reading upwards), centred on (cx, cy)."""
    w = int(math.ceil(text_width(text, f, tracking))) + 2
    asc, desc = f.getmetrics()
    layer = Image.new("L", (w, asc + desc + 2), 0)
    pos = 1.0
    for ch in text:
        ImageDraw.Draw(layer).text((int(round(pos)), 1), ch, font=f, fill=255)
        pos += f.getlength(ch) + tracking
    top, bottom = f.getbbox("H")[1] + 1, asc + 1
    layer = layer.crop((0, top, w, bottom)).transpose(Image.ROTATE_90)
    colour = Image.new("RGB", layer.size, fill)
    img.paste(colour, (int(round(cx - layer.width / 2)), int(round(cy - layer.height / 2))), layer)


def groove(img, x0, x1, y):
    """A horizontal engraved line: dark above, light below."""
    d = ImageDraw.Draw(img)
    d.line([(x0, y), (x1 - 1, y)], fill=(26, 28, 31))
    d.line([(x0, y + 1), (x1 - 1, y + 1)], fill=(58, 62, 68))


def bevel_in(img, r, dark=(12, 13, 15), light=(74, 78, 85)):
    """A one-pixel recess around r (outside it): shadow above and left, light below and right."""
    d = ImageDraw.Draw(img)
    x0, y0, x1, y1 = r
    d.line([(x0 - 1, y0 - 1), (x1, y0 - 1)], fill=dark)
    d.line([(x0 - 1, y0 - 1), (x0 - 1, y1)], fill=dark)
    d.line([(x0, y1), (x1, y1)], fill=light)
    d.line([(x1, y0), (x1, y1)], fill=light)


def display_face(w, h):
    """Dark display background: a soft vertical gradient with an inner shadow at the top."""
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w - 1, y)], fill=mix(DISPLAY_TOP, DISPLAY_BOTTOM, y / max(1, h - 1)))
    d.line([(0, 0), (w - 1, 0)], fill=(4, 4, 5))
    d.line([(0, 0), (0, h - 1)], fill=(6, 6, 8))
    return img


# ---------------------------------------------------------------------------------------------
# panel (bitmap 128)

def white_key_shade(x):
    """Surface colour of a white key at column x: a little darker at the back (left), brightest
    just before the rounded front edge."""
    t = (x - KB_LEFT) / (KB_WHITE_RIGHT - KB_LEFT)
    if x >= KB_WHITE_RIGHT - 3:                 # the rounded front lip
        k = (x - (KB_WHITE_RIGHT - 3)) / 3
        return mix((236, 236, 233), (178, 178, 176), k)
    return mix((214, 215, 213), (245, 245, 242), min(1.0, t * 1.15))


def black_key_shade(x):
    """Surface colour of a black key at column x: deep black with a soft lift towards the front."""
    t = (x - KB_LEFT) / (KB_BLACK_RIGHT - KB_LEFT)
    if x >= KB_BLACK_RIGHT - 2:
        return (44, 45, 49)
    return mix((8, 8, 9), (27, 28, 31), t)


def draw_panel_frame(c, r, radius=5):
    """A raised panel: dark outline, subtle gradient, a highlight along the top edge."""
    x0, y0, x1, y1 = r
    c.rrect((x0 - 1, y0 - 1, x1 + 1, y1 + 1), radius + 1, fill=(11, 12, 14))
    c.vgrad(r, PANEL_TOP, PANEL_BOTTOM, radius=radius)
    c.rrect(r, radius, outline=(60, 64, 70), width=0.25)
    c.rect((x0 + radius, y0, x1 - radius, y0 + 0.5), (74, 78, 86))


def draw_keyboard(img):
    d = ImageDraw.Draw(img)
    top, bottom = WHITE_BOUNDS[0], WHITE_BOUNDS[-1]
    # White keys: shaded along x only, so that every LED spot on them is the same.
    for x in range(KB_LEFT, KB_WHITE_RIGHT):
        d.line([(x, top), (x, bottom - 1)], fill=white_key_shade(x))
    # Gaps between white keys: a dark line with a soft shadow row under it.
    for y in WHITE_BOUNDS[1:-1]:
        d.line([(KB_LEFT, y), (KB_WHITE_RIGHT - 1, y)], fill=(96, 97, 99))
        for x in range(KB_LEFT, KB_WHITE_RIGHT):
            d.point((x, y + 1), fill=mix(white_key_shade(x), (96, 97, 99), 0.35))
    # The bottom of C and the top of B are lightly shaded edges.
    for x in range(KB_LEFT, KB_WHITE_RIGHT):
        d.point((x, bottom - 1), fill=mix(white_key_shade(x), (90, 90, 92), 0.5))
        d.point((x, top), fill=mix(white_key_shade(x), (90, 90, 92), 0.4))
    # Black keys with a shadow on the white keys to their right and below.
    for _, black, ktop in KEYS:
        if not black:
            continue
        for dy in range(0, 18):
            for dx, a in ((0, 0.45), (1, 0.25), (2, 0.10)):
                x = KB_BLACK_RIGHT + dx
                y = ktop + dy
                base = img.getpixel((x, y))
                d.point((x, y), fill=mix(base, (40, 40, 42), a if dy < 16 else a * 0.5))
        for x in range(KB_LEFT, KB_BLACK_RIGHT):
            for dy, a in ((16, 0.35), (17, 0.15)):
                base = img.getpixel((x, ktop + dy))
                d.point((x, ktop + dy), fill=mix(base, (40, 40, 42), a))
        for x in range(KB_LEFT, KB_BLACK_RIGHT):
            for dy in range(16):
                # rounded top surface: a soft sheen in the upper rows, darker towards the edge
                lift = 14 * math.exp(-((dy - 3.5) / 2.6) ** 2) - (6 if dy >= 13 else 0)
                base = black_key_shade(x)
                d.point((x, ktop + dy), fill=tuple(max(0, min(255, int(round(v + lift)))) for v in base))
        # A faint sheen along the top and a dark lower edge give the key its volume.
        for x in range(KB_LEFT, KB_BLACK_RIGHT - 2):
            d.point((x, ktop + 15), fill=(3, 3, 4))
        d.line([(KB_BLACK_RIGHT - 1, ktop), (KB_BLACK_RIGHT - 1, ktop + 15)], fill=(58, 59, 64))


def sharp_sign(c, cx, cy, size, fill):
    """A sharp sign centred at (cx, cy), `size` pixels high (drawn as strokes)."""
    h = size
    sw = max(0.9, size * 0.11)
    for dx in (-0.18, 0.18):
        x = cx + dx * h
        c.d.polygon([(c.s(x - sw / 2), c.s(cy - h / 2 + 0.06 * h * (1 if dx < 0 else 0))),
                     (c.s(x + sw / 2), c.s(cy - h / 2 + 0.06 * h * (1 if dx < 0 else 0))),
                     (c.s(x + sw / 2), c.s(cy + h / 2 - 0.06 * h * (0 if dx < 0 else 1))),
                     (c.s(x - sw / 2), c.s(cy + h / 2 - 0.06 * h * (0 if dx < 0 else 1)))], fill=fill)
    bw = size * 0.17
    for dy in (-0.17, 0.17):
        y = cy + dy * h
        x0, x1 = cx - 0.36 * h, cx + 0.36 * h
        c.d.polygon([(c.s(x0), c.s(y + 0.08 * h - bw / 2)), (c.s(x1), c.s(y - 0.08 * h - bw / 2)),
                     (c.s(x1), c.s(y - 0.08 * h + bw / 2)), (c.s(x0), c.s(y + 0.08 * h + bw / 2))],
                    fill=fill)


def flat_sign(c, cx, cy, size, fill):
    """A flat sign centred at (cx, cy), `size` pixels high: a stem and a leaf-shaped bowl that
    closes onto the stem at its foot."""
    h = size
    sw = max(0.9, size * 0.11)
    stem_x = cx - 0.22 * h
    mask = Image.new("L", c.img.size, 0)
    md = ImageDraw.Draw(mask)
    md.rectangle([c.s(stem_x - sw / 2), c.s(cy - h / 2), c.s(stem_x + sw / 2), c.s(cy + h / 2)],
                 fill=255)

    def bowl(y0, y1, width, value):
        pts = []
        for k in range(33):
            t = k / 32
            pts.append((stem_x + width * math.sin(math.pi * t) ** 0.7 * (1 - 0.45 * t),
                        y0 + (y1 - y0) * t))
        pts.append((stem_x, y1))
        pts.append((stem_x, y0))
        md.polygon([(c.s(x), c.s(y)) for x, y in pts], fill=value)

    top, foot = cy - 0.02 * h, cy + h / 2
    bowl(top, foot, 0.62 * h, 255)
    bowl(top + 0.16 * h, foot - 0.1 * h, 0.62 * h - 1.7 * sw, 0)
    md.rectangle([c.s(stem_x - sw / 2), c.s(cy - h / 2), c.s(stem_x + sw / 2), c.s(cy + h / 2)],
                 fill=255)
    c.img.paste(Image.new("RGB", c.img.size, fill), (0, 0), mask)


def logo_mark(c, x, y, size):
    """The Cantorix mark: a wavering pitch line caught on three rising note steps, in a tile."""
    c.rrect((x, y, x + size, y + size), size * 0.22, fill=(14, 15, 18), outline=(72, 77, 85),
            width=0.5)
    bar_h = size * 0.11
    for x0, x1, yc in ((0.13, 0.36, 0.72), (0.39, 0.61, 0.50), (0.64, 0.87, 0.28)):
        c.rrect((x + x0 * size, y + yc * size - bar_h / 2, x + x1 * size, y + yc * size + bar_h / 2),
                bar_h / 2, fill=ACCENT)
    wav = []
    for i in range(61):
        t = i / 60
        px = 0.12 + 0.76 * t
        py = 0.78 - 0.56 * t + 0.08 * math.sin(t * math.pi * 3.0 + 0.4)
        wav.append((c.s(x + px * size), c.s(y + py * size)))
    c.d.line(wav, fill=(205, 210, 218), width=c.s(size * 0.04), joint="curve")


def make_panel():
    c = Canvas(W, H, BACKDROP)
    # Header band.
    c.vgrad(HEADER, HEADER_TOP, HEADER_BOTTOM)
    c.rect((0, HEADER[3] - 1, W, HEADER[3]), (10, 11, 13))
    c.rect((0, HEADER[3] - 2, W, HEADER[3] - 1), (41, 44, 49))
    for p in (P_KEYS, P_PITCH, P_SCALE, P_CORR):
        draw_panel_frame(c, p)
    # Keyboard bed.
    c.rrect((KB_LEFT - 6, WHITE_BOUNDS[0] - 6, KB_WHITE_RIGHT + 5, WHITE_BOUNDS[-1] + 6), 4,
            fill=(13, 14, 16), outline=(66, 70, 77), width=0.5)
    c.rect((KB_LEFT - 1, WHITE_BOUNDS[0] - 1, KB_WHITE_RIGHT + 1, WHITE_BOUNDS[-1] + 1), (4, 4, 5))
    # Meter signs.
    cy = (METER[1] + METER[3]) / 2
    flat_sign(c, METER[0] - 7.5, cy - 1.5, 12.5, CAPTION)
    sharp_sign(c, METER[2] + 8.5, cy, 10, CAPTION)
    logo_mark(c, 286, 6, 25)
    img = c.result()

    # Pixel-exact work at 1x: keyboard, recesses, ticks, captions.
    draw_keyboard(img)
    d = ImageDraw.Draw(img)
    for r in (INHIBIT_HOTKEY_MENU, SCALE_HOTKEY_MENU, KEY_MENU, SCALE1_MENU, MIDI_MENU,
              SCALE2_MENU, NOTE_DISPLAY, METER, SCALE1_BUTTON, SCALE2_BUTTON, INHIBIT_BUTTON):
        bevel_in(img, r)
    # Fields under the knobs: dark readouts with the program's digits on them. The top row of
    # the recess is inside the field, so the knob rectangles above stay plain panel.
    for r in FIELDS:
        img.paste(display_face(r[2] - r[0], r[3] - r[1]), r[:2])
        d.line([(r[0] - 1, r[1]), (r[0] - 1, r[3])], fill=(12, 13, 15))
        d.line([(r[0] - 1, r[3]), (r[2], r[3])], fill=(74, 78, 85))
        d.line([(r[2], r[1]), (r[2], r[3])], fill=(74, 78, 85))
    # Cent ticks under the meter: -50, -25, 0, +25, +50.
    for k in range(5):
        x = METER[0] + 4 + round(k * (METER[2] - METER[0] - 8) / 4)
        length = 3 if k in (0, 2, 4) else 2
        d.line([(x, METER[3] + 2), (x, METER[3] + 1 + length)], fill=CAPTION_DIM)

    cap = font(BOLD, 8)
    small = font(BOLD, 7)
    centre = lambda r: (r[0] + r[2]) / 2
    draw_text(img, "INHIBIT HOTKEY", centre(INHIBIT_HOTKEY_MENU), 9, cap, CAPTION, 0.6, "c")
    draw_text(img, "SCALE HOTKEY", centre(SCALE_HOTKEY_MENU), 9, cap, CAPTION, 0.6, "c")
    draw_text(img, "INPUT PITCH", METER[0], 47, cap, CAPTION, 0.6)
    draw_text(img, "CENTS", METER[2], 47, small, CAPTION_DIM, 0.6, "r")
    draw_text(img, "KEY", KEY_MENU[0], 88, cap, CAPTION, 0.6)
    draw_text(img, "SCALE #1", SCALE1_MENU[0], 88, cap, CAPTION, 0.6)
    draw_text(img, "MIDI CHAN", MIDI_MENU[0], 140, cap, CAPTION, 0.6)
    draw_text(img, "SCALE #2", SCALE2_MENU[0], 140, cap, CAPTION, 0.6)
    draw_text(img, "INHIBIT", centre(INHIBIT_BUTTON), 212, cap, CAPTION, 0.6, "c")
    for r, text in zip(KNOBS, KNOB_CAPTIONS):
        draw_text(img, text, r[0] + KNOB_CENTRE[0], 200, cap, CAPTION, 0.3, "c")
    for r, text in zip(FIELDS, UNITS):
        draw_text(img, text, centre(r), 259, small, CAPTION_DIM, 0.4, "c")
    for name, black, top in KEYS:
        if not black:
            draw_text(img, name, KB_WHITE_RIGHT + 11, top + 10, small, CAPTION_DIM, 0, "c")
    draw_text_up(img, "SCALE NOTES", 164, (WHITE_BOUNDS[0] + WHITE_BOUNDS[-1]) / 2, cap,
                 CAPTION_DIM, 1.2)
    groove(img, KEY_MENU[0], SCALE1_BUTTON[2], 127)
    # Logo: mark, name, and what it does.
    draw_text(img, "Cantorix", 317, 7, font(BOLD, 20), (232, 235, 240), 0.2)
    draw_text(img, "AUTOMATIC PITCH CORRECTION", 318, 27, font(BOLD, 6), CAPTION_DIM, 0.5)
    return img


# ---------------------------------------------------------------------------------------------
# controls

def crop(img, r):
    return img.crop(r).convert("RGB")


def same_background(panel, rects):
    first = crop(panel, rects[0]).tobytes()
    for r in rects[1:]:
        if crop(panel, r).tobytes() != first:
            raise SystemExit("gen_artwork: the panel differs behind %s and %s" % (rects[0], r))
    return crop(panel, rects[0])


def check_border(img, bg, what, tolerance=3):
    """An image blitted over the panel must meet it without a visible seam: its outermost rows
    and columns stay within `tolerance` of the panel behind."""
    w, h = img.size
    worst = 0
    for x in range(w):
        for y in range(h):
            if x in (0, w - 1) or y in (0, h - 1):
                a, b = img.getpixel((x, y)), bg.getpixel((x, y))
                worst = max(worst, max(abs(a[i] - b[i]) for i in range(3)))
    if worst > tolerance:
        raise SystemExit("gen_artwork: %s leaves a seam of %d levels at its border" % (what, worst))


def supersampled(bg):
    return bg.resize((bg.width * SS, bg.height * SS), Image.NEAREST)


def glow(layer, radius):
    return layer.filter(ImageFilter.GaussianBlur(radius * SS))


def led(c, cx, cy, r, lit, surround, halo_size=1.9):
    """A round LED at (cx, cy): lit = accent with a halo, dark = a dim lens."""
    if lit:
        # halo: a radial falloff that reaches zero at halo_size * r
        halo = Image.new("RGBA", c.img.size, ACCENT + (0,))
        hr = r * halo_size
        for py in range(max(0, c.s(cy - hr)), min(c.img.height, c.s(cy + hr) + 1)):
            for px in range(max(0, c.s(cx - hr)), min(c.img.width, c.s(cx + hr) + 1)):
                dist = math.hypot((px + 0.5) / SS - cx, (py + 0.5) / SS - cy)
                if dist < hr:
                    halo.putpixel((px, py), ACCENT + (int(round(120 * (1 - dist / hr) ** 2)),))
        c.paste_rgba(halo)
        c.d.ellipse([c.s(cx - r), c.s(cy - r), c.s(cx + r), c.s(cy + r)], fill=mix(ACCENT, (0, 0, 0), 0.35))
        c.d.ellipse([c.s(cx - r * 0.78), c.s(cy - r * 0.78), c.s(cx + r * 0.78), c.s(cy + r * 0.78)],
                    fill=ACCENT)
        c.d.ellipse([c.s(cx - r * 0.42), c.s(cy - r * 0.5), c.s(cx + r * 0.18), c.s(cy - r * 0.05)],
                    fill=mix(ACCENT, (255, 255, 255), 0.6))
    else:
        c.d.ellipse([c.s(cx - r), c.s(cy - r), c.s(cx + r), c.s(cy + r)], fill=mix(surround, (0, 0, 0), 0.5))
        c.d.ellipse([c.s(cx - r * 0.78), c.s(cy - r * 0.78), c.s(cx + r * 0.78), c.s(cy + r * 0.78)],
                    fill=ACCENT_DIM)
        c.d.ellipse([c.s(cx - r * 0.4), c.s(cy - r * 0.5), c.s(cx + r * 0.15), c.s(cy - r * 0.1)],
                    fill=mix(ACCENT_DIM, (255, 255, 255), 0.15))


def make_button():
    """Bitmap 129: two 22x31 images, a dark then a lit LED over a square push button, on the
    dark floor of the button's window."""
    out = Image.new("RGB", (BUTTON_W, 2 * BUTTON_H))
    floor = (20, 21, 24)
    for lit in (0, 1):
        c = Canvas(BUTTON_W, BUTTON_H, floor)
        c.vgrad((0, 0, BUTTON_W, BUTTON_H), (17, 18, 21), (25, 27, 31))
        led(c, 11, 5.5, 2.6, lit, (20, 21, 24))
        # button: drop shadow, body, bevelled cap
        c.rrect((3, 11.5, 20, 29.5), 2.5, fill=(8, 8, 10))
        c.rrect((3, 11, 19, 28), 2.2, fill=(14, 15, 17))
        c.vgrad((3.5, 11.5, 18.5, 27.5), (92, 97, 105), (50, 53, 59), radius=2)
        c.vgrad((4.5, 12.5, 17.5, 26.5), (74, 78, 85), (58, 61, 67), radius=1.5)
        img = c.result()
        out.paste(img, (0, lit * BUTTON_H))
    return out


def make_key_leds(panel):
    """Bitmaps 131 (black keys) and 132 (white keys): the key surface as painted (off) over the
    same surface with a green dot (on)."""
    out = []
    for black in (True, False):
        spots = [led_spot(i) for i, k in enumerate(KEYS) if k[1] == black]
        bg = same_background(panel, spots)
        img = Image.new("RGB", (LED_W, 2 * LED_H))
        img.paste(bg, (0, 0))
        c = Canvas(LED_W, LED_H)
        c.img = supersampled(bg)
        c.d = ImageDraw.Draw(c.img)
        cx = LED_W / 2 + (0.5 if black else 0)
        cy = (LED_H / 2 - 0.5) if black else LED_H / 2
        led(c, cx, cy, 3.3, True, bg.getpixel((7, 7)), halo_size=1.85)
        lit = c.result()
        check_border(lit, bg, "the lit key LED")
        img.paste(lit, (0, LED_H))
        out.append(img)
    return out


def knob_body(cx, cy, r_body, r_cap):
    """The knob without its pointer, supersampled, as an RGBA layer of one knob image: a soft
    drop shadow, a rim lit from above, and a cap with a highlight towards the upper left."""
    size = (KNOB_W * SS, KNOB_H * SS)
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    shadow = Image.new("RGBA", size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).ellipse([(cx - r_body - 0.5) * SS, (cy - r_body + 0.5) * SS,
                                    (cx + r_body + 0.5) * SS, (cy + r_body + 0.9) * SS],
                                   fill=(0, 0, 0, 170))
    layer = Image.alpha_composite(layer, glow(shadow, 0.5))
    body = Image.new("RGBA", size, (0, 0, 0, 0))
    hx, hy = cx - 0.35 * r_cap, cy - 0.5 * r_cap
    for py in range(size[1]):
        y = (py + 0.5) / SS
        for px in range(size[0]):
            x = (px + 0.5) / SS
            d = math.hypot(x - cx, y - cy)
            if d > r_body + 1.0 / SS:
                continue
            alpha = max(0.0, min(1.0, (r_body - d) * SS + 0.5))
            if d > r_cap:
                # rim: lit at the top, dark at the bottom, a fine dark edge outside
                t = (y - (cy - r_body)) / (2 * r_body)
                col = mix((118, 124, 133), (26, 28, 32), t)
                if d > r_body - 0.45:
                    col = mix(col, (10, 10, 12), 0.6)
            else:
                h = math.hypot(x - hx, y - hy) / (1.6 * r_cap)
                col = mix((84, 89, 97), (38, 40, 45), min(1.0, h))
                if d > r_cap - 0.5:
                    col = mix(col, (22, 23, 26), 0.55)
            body.putpixel((px, py), col + (int(round(255 * alpha)),))
    return Image.alpha_composite(layer, body)


def knob_angle(v):
    """Pointer angle in degrees clockwise from the top for value v in 0..1."""
    return -KNOB_SWEEP / 2 + KNOB_SWEEP * v


def make_knob_strip(panel, bipolar):
    """Bitmaps 130 and 135: 37 knob images of 44x34 for values i/36. The ring fills from the
    minimum (130) or from the top centre (135) to the pointer."""
    bg = same_background(panel, KNOBS)
    cx, cy = KNOB_CENTRE
    r_ring, ring_w = 13.6, 2.4
    r_body = 10.0
    rc = r_body - 1.4
    body = knob_body(cx, cy, r_body, rc)
    strip = Image.new("RGB", (KNOB_W, KNOB_H * KNOB_IMAGES))
    for i in range(KNOB_IMAGES):
        v = i / (KNOB_IMAGES - 1)
        c = Canvas(KNOB_W, KNOB_H)
        c.img = supersampled(bg)
        c.d = ImageDraw.Draw(c.img)
        ring_box = [c.s(cx - r_ring - ring_w / 2), c.s(cy - r_ring - ring_w / 2),
                    c.s(cx + r_ring + ring_w / 2), c.s(cy + r_ring + ring_w / 2)]
        a0, a1 = knob_angle(0) - 90, knob_angle(1) - 90   # PIL: degrees from 3 o'clock, clockwise
        c.d.arc(ring_box, a0, a1, fill=(14, 15, 17), width=c.s(ring_w))
        c.d.arc(ring_box, a0, a1, fill=ACCENT_DIM, width=c.s(ring_w * 0.45))
        # the lit part
        start = knob_angle(0.5 if bipolar else 0) - 90
        end = knob_angle(v) - 90
        lo, hi = min(start, end), max(start, end)
        if hi - lo > 0.5:
            halo = Image.new("RGBA", c.img.size, ACCENT + (0,))
            ImageDraw.Draw(halo).arc(ring_box, lo, hi, fill=ACCENT + (150,), width=c.s(ring_w))
            c.paste_rgba(glow(halo, 0.9))
            c.d.arc(ring_box, lo, hi, fill=ACCENT, width=c.s(ring_w * 0.8))
        elif bipolar:
            # centre detent: a short lit mark so the centre reads as "on"
            c.d.arc(ring_box, -91.5, -88.5, fill=ACCENT, width=c.s(ring_w * 0.8))
        # body: shadow, bevelled rim, cap (the same in every image)
        c.paste_rgba(body)
        # pointer
        a = math.radians(knob_angle(v))
        dx, dy = math.sin(a), -math.cos(a)
        p0 = (c.s(cx + dx * 3.0), c.s(cy + dy * 3.0))
        p1 = (c.s(cx + dx * (rc - 0.7)), c.s(cy + dy * (rc - 0.7)))
        c.d.line([(p0[0], p0[1] + SS // 2), (p1[0], p1[1] + SS // 2)], fill=(16, 17, 19),
                 width=c.s(1.8))
        c.d.line([p0, p1], fill=(240, 243, 246), width=c.s(1.6))
        image = c.result()
        check_border(image, bg, "knob image %d" % i)
        strip.paste(image, (0, i * KNOB_H))
    return strip


def make_meter_bar():
    """Bitmap 143: a grey bar, black at both ends and lightest in the middle."""
    w, h = METER[2] - METER[0], METER[3] - METER[1]
    img = Image.new("RGB", (w, h))
    for x in range(w):
        t = math.sin(math.pi * x / (w - 1))
        g = t ** 0.8
        for y in range(h):
            shade = 1.0 - 0.18 * abs(y - (h - 1) / 2) / ((h - 1) / 2)
            v = int(round(128 * g * shade))
            img.putpixel((x, y), (v, v, min(255, int(round(v * 1.04)))))
    return img


# ---------------------------------------------------------------------------------------------
# output

def bmp_bytes(img):
    """A 24-bit uncompressed Windows bitmap: file header, info header, bottom-up BGR rows padded
    to four bytes."""
    img = img.convert("RGB")
    w, h = img.size
    row = (w * 3 + 3) & ~3
    pixels = bytearray()
    raw = img.tobytes()
    for y in range(h - 1, -1, -1):
        line = raw[y * w * 3:(y + 1) * w * 3]
        bgr = bytearray(len(line))
        bgr[0::3], bgr[1::3], bgr[2::3] = line[2::3], line[1::3], line[0::3]
        pixels += bgr + b"\0" * (row - w * 3)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + bytes(pixels)


def build():
    panel = make_panel()
    black_led, white_led = make_key_leds(panel)
    knob = make_knob_strip(panel, bipolar=False)
    cal_knob = make_knob_strip(panel, bipolar=True)
    displays = {
        136: display_face(81, 12), 137: display_face(81, 12),
        138: display_face(114, 12), 139: display_face(114, 12),
        140: display_face(39, 12), 141: display_face(39, 12),
        142: display_face(21, 12),
    }
    bitmaps = {128: panel, 129: make_button(), 130: knob, 131: black_led, 132: white_led,
               135: cal_knob, 143: make_meter_bar()}
    bitmaps.update(displays)
    return dict(sorted(bitmaps.items()))


def yellow_text(img, r, text):
    """Sample text as the editor draws it: centred, yellow, a small sans face."""
    f = font(REGULAR, 9)
    d = ImageDraw.Draw(img)
    x0, y0, x1, y1 = r
    w = f.getlength(text)
    asc, desc = f.getmetrics()
    d.text((x0 + (x1 - x0 - w) / 2, y0 + (y1 - y0 - (asc + desc)) / 2 + 0.5), text, font=f,
           fill=TEXT_YELLOW)


def preview(bitmaps):
    img = bitmaps[128].copy()

    def blit(bmp, r, sy=0):
        img.paste(bmp.crop((0, sy, r[2] - r[0], sy + r[3] - r[1])), r[:2])

    cal_image = round(25 / 51 * 36)
    for r, strip, image in ((KNOBS[0], bitmaps[130], 36), (KNOBS[1], bitmaps[130], 36),
                            (KNOBS[2], bitmaps[135], cal_image)):
        blit(strip, r, image * KNOB_H)
    blit(bitmaps[129], INHIBIT_BUTTON, 0)
    blit(bitmaps[129], SCALE1_BUTTON, BUTTON_H)
    blit(bitmaps[129], SCALE2_BUTTON, 0)
    for i in range(12):
        blit(bitmaps[131 if KEYS[i][1] else 132], led_spot(i), LED_H)
    for bid, r, text in ((138, SCALE1_MENU, "CHROMATIC"), (139, SCALE2_MENU, "MAJOR"),
                         (140, KEY_MENU, "C"), (141, MIDI_MENU, "1"),
                         (136, INHIBIT_HOTKEY_MENU, "MOUSE"), (137, SCALE_HOTKEY_MENU, "NONE"),
                         (142, NOTE_DISPLAY, "")):
        blit(bitmaps[bid], r)
        if text:
            yellow_text(img, r, text)
    blit(bitmaps[143], METER)
    for r, text in zip(FIELDS, ("100", "100", "440")):
        yellow_text(img, r, text)
    return img


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "src", "win"))
    ap.add_argument("--preview", metavar="FILE.png")
    args = ap.parse_args()
    bitmaps = build()
    os.makedirs(args.out, exist_ok=True)
    rc = ["// Editor bitmaps, loaded by resource number. Written by tools/assets/gen_artwork.py."]
    for bid, img in bitmaps.items():
        name = "bitmap%d.bmp" % bid
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(bmp_bytes(img))
        rc.append('%d BITMAP "%s"' % (bid, name))
    with open(os.path.join(args.out, "Cantorix.rc"), "w", newline="\n") as f:
        f.write("\n".join(rc) + "\n")
    if args.preview:
        preview(bitmaps).save(args.preview, optimize=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
