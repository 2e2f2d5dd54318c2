#!/usr/bin/env python3
"""Writes the game's sprites as SVG files into content/art/, and content/art/sprites.json.

Every picture of the world is drawn here from a handful of shapes in one palette, seen from above
and facing north (up), with a dark outline and a soft shadow falling to the south-east, so the set
reads as one. The committed SVG files are what the window loads; change a picture here and write
them again:

    python3 content/art/generate_art.py

sprites.json is the table the window reads: each sprite's frames, its size in world units and the
size it is rasterised at, and which sprite each kind of scene object wears.
"""

import json
import math
import pathlib
import random

ART_DIR = pathlib.Path(__file__).resolve().parent

OUTLINE = "#1b1d23"
SHADOW = "#0b0d10"
SHADOW_OPACITY = 0.3

# One palette for the whole set: earthy greens for our side, warm reds for theirs, muted ground.
P = {
    "skin": "#e2b58c", "skin_dark": "#b8875e",
    "olive": "#6b7f3e", "olive_dark": "#4d5e2b", "olive_light": "#8ea257",
    "teal": "#4f8070", "teal_dark": "#355a4e", "teal_light": "#75a693",
    "tan": "#9a8256", "tan_dark": "#6f5c39", "tan_light": "#bda375",
    "red": "#a8402f", "red_head": "#c23b2b", "red_dark": "#6e2720", "red_light": "#cf6448",
    "maroon": "#74302e", "maroon_dark": "#4a1c1c", "maroon_light": "#9c4a40",
    "orange": "#c26a34", "orange_dark": "#84431d", "orange_light": "#e0925a",
    "steel": "#5d646e", "steel_dark": "#3a3f47", "steel_light": "#8a929c",
    "gun": "#2f3238", "gun_light": "#565b64",
    "wood": "#a8733e", "wood_dark": "#74491f", "wood_light": "#c9955a",
    "asphalt": "#4d5157", "asphalt_dark": "#3f4247", "asphalt_light": "#5b6066",
    "pavement": "#8e8d86", "pavement_dark": "#7c7b74", "pavement_light": "#96958d",
    "sand": "#d9bf88", "sand_dark": "#c4a670", "sand_light": "#e8d3a2",
    "dirt": "#b8955f", "dirt_dark": "#9c7b48",
    "leaf": "#4f7d38", "leaf_dark": "#355a25", "leaf_light": "#74a24f",
    "roof_grey": "#7d838b", "roof_grey_dark": "#5f656c", "roof_red": "#a65a42",
    "roof_red_dark": "#7e4030", "adobe": "#cf9a66", "adobe_dark": "#a9774a",
    "yellow": "#e9b830", "yellow_dark": "#b0871a", "white": "#f2efe6", "cross": "#d23a32",
    "glass": "#7fb4d0", "glass_dark": "#4e7f9c", "cyan": "#5ee6ff", "flash": "#fff2a8",
    "flame": "#ffb43a", "gold": "#f2c230", "gold_dark": "#b98a12", "blue": "#3f7fe0",
    "green_mark": "#3fcf5a",
}



def fmt(value):
    return f"{value:.2f}".rstrip("0").rstrip(".") if isinstance(value, float) else str(value)


def attrs(**values):
    out = []
    for key, value in values.items():
        if value is None:
            continue
        out.append(f'{key.replace("_", "-")}="{fmt(value)}"')
    return " ".join(out)


def circle(cx, cy, r, fill, stroke=OUTLINE, sw=1.5, opacity=None):
    return f"<circle {attrs(cx=cx, cy=cy, r=r, fill=fill, stroke=stroke, stroke_width=sw if stroke else None, opacity=opacity)}/>"


def ellipse(cx, cy, rx, ry, fill, stroke=OUTLINE, sw=1.5, opacity=None):
    return f"<ellipse {attrs(cx=cx, cy=cy, rx=rx, ry=ry, fill=fill, stroke=stroke, stroke_width=sw if stroke else None, opacity=opacity)}/>"


def rect(x, y, w, h, fill, rx=0, stroke=OUTLINE, sw=1.5, opacity=None):
    return f"<rect {attrs(x=x, y=y, width=w, height=h, rx=rx or None, fill=fill, stroke=stroke, stroke_width=sw if stroke else None, opacity=opacity)}/>"


def path(d, fill, stroke=OUTLINE, sw=1.5, opacity=None, join="round"):
    return f"<path {attrs(d=d, fill=fill, stroke=stroke, stroke_width=sw if stroke else None, stroke_linejoin=join if stroke else None, opacity=opacity)}/>"


def line(x1, y1, x2, y2, colour, sw, cap="round", opacity=None):
    return f"<line {attrs(x1=x1, y1=y1, x2=x2, y2=y2, stroke=colour, stroke_width=sw, stroke_linecap=cap, opacity=opacity)}/>"


def limb(x1, y1, x2, y2, fill, width):
    """A thick rounded stroke with an outline: an arm, a barrel, a pipe."""
    return line(x1, y1, x2, y2, OUTLINE, width + 3) + line(x1, y1, x2, y2, fill, width)


def polygon(points, fill, stroke=OUTLINE, sw=1.5, opacity=None):
    pts = " ".join(f"{fmt(float(x))},{fmt(float(y))}" for x, y in points)
    return f"<polygon {attrs(points=pts, fill=fill, stroke=stroke, stroke_width=sw if stroke else None, stroke_linejoin='round' if stroke else None, opacity=opacity)}/>"


def group(body, transform=None, opacity=None):
    return f"<g {attrs(transform=transform, opacity=opacity)}>{body}</g>"


def shadow(body_shape):
    """The same silhouette, dark and soft, offset to the south-east."""
    return group(body_shape, transform="translate(2.5 3.5)", opacity=SHADOW_OPACITY)


def radial(gid, inner, outer, inner_opacity=1.0, outer_opacity=0.0):
    return (f'<radialGradient id="{gid}" cx="0.5" cy="0.5" r="0.5">'
            f'<stop offset="0" stop-color="{inner}" stop-opacity="{inner_opacity}"/>'
            f'<stop offset="1" stop-color="{outer}" stop-opacity="{outer_opacity}"/></radialGradient>')


def linear(gid, top, bottom, vertical=True):
    end = 'x2="0" y2="1"' if vertical else 'x2="1" y2="0"'
    return (f'<linearGradient id="{gid}" x1="0" y1="0" {end}>'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')


def svg(width, height, body, defs=""):
    defs_block = f"<defs>{defs}</defs>" if defs else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {width} {height}" '
            f'width="{width}" height="{height}">{defs_block}{body}</svg>\n')



SPRITES = {}


def sprite(name, frames, width, height, world, pixels, anchors=None):
    """Registers a sprite: `frames` is a list of SVG bodies (or full documents), `world` its width
    in world units, `pixels` the width it is rasterised at."""
    SPRITES[name] = {"frames": frames, "width": width, "height": height, "world": world,
                     "pixels": pixels, "anchors": anchors or {}}



def person(look, stride, weapon=True):
    """A person seen from above, facing up, on a 64 x 64 box centred at (32, 34)."""
    c = look
    wide = c.get("wide", 1.0)
    sx = 15 * wide
    body = ""
    body += shadow(ellipse(32, 36, sx + 2, 12, SHADOW, stroke=None))
    # Boots peep out in front of and behind the shoulders as the legs swing.
    body += ellipse(25, 35 - stride, 4, 5.5, c["boot"])
    body += ellipse(39, 35 + stride, 4, 5.5, c["boot"])
    # Backpack or armour at the back, then the shoulders, lit from the north-west.
    body += rect(32 - 8 * wide, 37, 16 * wide, 10, c["pack"], rx=3)
    body += ellipse(32, 35, sx + 1.5, 9.5, c["body"], sw=2)
    body += ellipse(30, 32.5, sx - 3, 5, c["body_light"], stroke=None, opacity=0.55)
    # Pack straps over the shoulders.
    body += line(32 - 6 * wide, 28, 32 - 5 * wide, 40, c["pack"], 2.2)
    body += line(32 + 6 * wide, 28, 32 + 5 * wide, 40, c["pack"], 2.2)
    if c.get("plates"):
        body += rect(32 - sx + 1, 31, 7, 8, c["body_dark"], rx=2)
        body += rect(32 + sx - 8, 31, 7, 8, c["body_dark"], rx=2)
    if weapon:
        # Both hands forward on the gun, sleeves a shade darker than the shoulders.
        body += limb(32 - sx + 2, 33, 29, 22, c["body_dark"], 5.5)
        body += limb(32 + sx - 2, 33, 35, 24, c["body_dark"], 5.5)
        body += circle(29, 21.5, 2.7, c["skin"], sw=1.2)
        body += circle(35, 23.5, 2.7, c["skin"], sw=1.2)
    else:
        swing = stride * 0.6
        body += limb(32 - sx + 2, 34, 32 - sx, 40 + swing, c["body_dark"], 5.5)
        body += limb(32 + sx - 2, 34, 32 + sx, 40 - swing, c["body_dark"], 5.5)
        body += circle(32 - sx, 40 + swing, 2.6, c["skin"], sw=1.2)
        body += circle(32 + sx, 40 - swing, 2.6, c["skin"], sw=1.2)
    body += c["head"](32, 33)
    return body


def helmet(fill, light):
    def draw(x, y):
        return (circle(x, y, 7.4, OUTLINE, stroke=None, opacity=0.35) + circle(x, y, 6.8, fill, sw=1.8)
                + ellipse(x - 2, y - 2.5, 3, 2, light, stroke=None)
                + path(f"M {x - 6} {y + 2} Q {x} {y + 5.5} {x + 6} {y + 2}", "none", stroke=OUTLINE, sw=1))
    return draw


def boonie(fill, light):
    def draw(x, y):
        return (circle(x, y, 9.5, fill) + circle(x, y, 6, light)
                + path(f"M {x - 6} {y} Q {x} {y - 3} {x + 6} {y}", "none", stroke=OUTLINE, sw=1))
    return draw


def bare(skin, hair):
    def draw(x, y):
        return circle(x, y, 7, skin) + path(f"M {x - 6.5} {y + 2} Q {x} {y - 12} {x + 6.5} {y + 2} Q {x} {y + 5} {x - 6.5} {y + 2}", hair, sw=1)
    return draw


def cap(fill, light):
    def draw(x, y):
        return (circle(x, y, 7, fill) + path(f"M {x - 5} {y - 5} Q {x} {y - 12} {x + 5} {y - 5} Z", light)
                + ellipse(x - 2, y + 1, 2.5, 2, light, stroke=None))
    return draw


PLAYERS = {
    "soldier": {"body": P["olive"], "body_light": P["olive_light"], "body_dark": P["olive_dark"],
                "pack": P["olive_dark"], "boot": P["gun"], "skin": P["skin"],
                "head": helmet(P["olive_dark"], P["olive_light"])},
    "ranger": {"body": P["teal"], "body_light": P["teal_light"], "body_dark": P["teal_dark"],
               "pack": P["tan_dark"], "boot": P["gun"], "skin": P["skin"],
               "head": boonie(P["teal_dark"], P["teal"]), "wide": 0.9},
    "heavy": {"body": P["tan"], "body_light": P["tan_light"], "body_dark": P["tan_dark"],
              "pack": P["steel_dark"], "boot": P["gun"], "skin": P["skin_dark"], "plates": True,
              "head": helmet(P["steel"], P["steel_light"]), "wide": 1.2},
}

ENEMIES = {
    "grunt": {"body": P["red"], "body_light": P["red_light"], "body_dark": P["red_dark"],
              "pack": P["red_dark"], "boot": P["gun"], "skin": P["skin"],
              "head": helmet(P["red_head"], P["red_light"])},
    "brute": {"body": P["maroon"], "body_light": P["maroon_light"], "body_dark": P["maroon_dark"],
              "pack": P["steel_dark"], "boot": P["gun"], "skin": P["skin_dark"], "plates": True,
              "head": cap(P["red_head"], P["red_light"]), "wide": 1.3},
    "scout": {"body": P["orange"], "body_light": P["orange_light"], "body_dark": P["orange_dark"],
              "pack": P["orange_dark"], "boot": P["gun"], "skin": P["skin"],
              "head": cap(P["red_head"], P["orange_light"]), "wide": 0.85},
}

STRIDES = [6, 0, -6, 0]
# World units across a person's box (the body itself is about half of it).
PERSON_SIZE = 3.6


def enemy_rifle():
    return (rect(30.5, 6, 3, 10, P["gun"], sw=1.2) + rect(29.5, 15, 5, 10, P["gun_light"], rx=1, sw=1.2))


def fallen(look, phase):
    """An enemy going down: staggering back, on the ground, then still."""
    c = look
    wide = c.get("wide", 1.0)
    body = ""
    if phase == 0:
        inner = person(look, 0, weapon=False)
        return group(inner, transform="rotate(-18 32 34) translate(0 3) scale(1 0.94)")
    # Lying on the back, head to the south, arms thrown out; the gun lies beside.
    body += shadow(rect(18, 18, 28 * wide, 36, SHADOW, rx=10, stroke=None))
    body += rect(45, 12, 4, 18, P["gun"], sw=1.2, opacity=None)
    body += limb(24, 26, 14, 18, c["body"], 5)
    body += limb(40, 26, 50, 20, c["body"], 5)
    body += limb(27, 42, 24, 56, c["body_dark"], 6)
    body += limb(37, 42, 41, 56, c["body_dark"], 6)
    body += ellipse(25, 57, 3.5, 4, c["boot"])
    body += ellipse(41, 57, 3.5, 4, c["boot"])
    body += rect(32 - 10 * wide, 22, 20 * wide, 22, c["body"], rx=7)
    body += c["head"](32, 17)
    if phase == 2:
        body = group(body, opacity=0.85) + ellipse(32, 32, 22, 20, "#2a1a16", stroke=None, opacity=0.18)
    # Shot from the front, a body falls backwards: head to the south.
    return group(body, transform="rotate(180 32 34)")


def bigger(body):
    """People fill more of their box than their guns' reach needs."""
    return group(body, transform="translate(32 34) scale(1.2) translate(-32 -34)")


def add_people():
    for name, look in PLAYERS.items():
        # Every carrier shares one box size, so a gun drawn over it with the same placement fits.
        sprite(name, [bigger(person(look, s)) for s in STRIDES], 64, 64, PERSON_SIZE, 112,
               anchors={"hands": [32, 19]})
    for name, look in ENEMIES.items():
        frames = [bigger(person(look, s, weapon=True) + enemy_rifle()) for s in STRIDES]
        world = PERSON_SIZE * look.get("wide", 1.0) ** 0.5
        sprite(f"enemy_{name}", frames, 64, 64, world, 112, anchors={"muzzle": [32, 1]})
        sprite(f"enemy_{name}_death", [fallen(look, p) for p in range(3)], 64, 64, world, 112)



def gun_frame(parts):
    return parts


GUNS = {
    # name: (tip y, drawing)
    "gun_sidearm": (14, rect(30.5, 14, 3, 9, P["gun"], rx=1, sw=1.2)),
    "gun_pistol": (12, rect(30, 12, 4, 11, P["gun"], rx=1, sw=1.2) + rect(30.8, 12, 2.4, 3, P["gun_light"], stroke=None)),
    "gun_carbine": (5, rect(31, 5, 2.5, 10, P["gun"], sw=1.2) + rect(29.5, 14, 5, 13, P["gun_light"], rx=1, sw=1.2)
                    + rect(30, 19, 4, 5, P["gun"], sw=1)),
    "gun_shotgun": (4, rect(29.2, 4, 2.6, 14, P["gun"], sw=1.1) + rect(32.2, 4, 2.6, 14, P["gun"], sw=1.1)
                    + rect(29, 17, 6, 11, P["wood"], rx=1.5, sw=1.2)),
    "gun_rifle": (2, rect(31, 2, 2.5, 12, P["gun"], sw=1.2) + rect(29.5, 13, 5, 15, P["wood"], rx=1, sw=1.2)
                  + rect(30.2, 20, 3.6, 4, P["gun"], sw=1)),
    "gun_marksman": (0, rect(31, 0, 2.4, 14, P["gun"], sw=1.2) + rect(29.5, 13, 5, 15, P["steel"], rx=1, sw=1.2)
                     + rect(28.5, 15, 7, 6, P["gun"], rx=2, sw=1.2) + circle(32, 15, 1.5, P["glass"], sw=0.8)),
    "gun_machine_gun": (1, rect(30.7, 1, 3, 13, P["gun"], sw=1.2) + rect(29, 13, 6, 16, P["steel_dark"], rx=1, sw=1.2)
                        + rect(34, 17, 7, 7, P["olive_dark"], rx=1, sw=1.2)
                        + line(29, 8, 25, 4, P["gun"], 1.5) + line(35, 8, 39, 4, P["gun"], 1.5)),
    "gun_grenade_launcher": (5, rect(28.5, 5, 7, 14, P["olive_dark"], rx=3, sw=1.3) + circle(32, 6, 2.2, P["gun"], sw=1)
                             + rect(30, 18, 4, 10, P["gun"], rx=1, sw=1.2)),
    "gun_rail_gun": (0, rect(29.5, 0, 5, 27, P["steel_dark"], rx=1.5, sw=1.2)
                     + "".join(rect(28.5, y, 7, 2.4, P["cyan"], rx=1, sw=0.8) for y in (4, 9, 14))
                     + rect(31.2, 0, 1.6, 4, P["cyan"], stroke=None)),
}
# Which gun sprite each place in a player's weapon list wears: the two sidearms, then guns 0 to 7.
WEAPON_SLOTS = ["gun_sidearm", "gun_sidearm", "gun_pistol", "gun_carbine", "gun_shotgun", "gun_rifle",
                "gun_marksman", "gun_machine_gun", "gun_grenade_launcher", "gun_rail_gun"]


def side_view(kind):
    """A gun seen from its side for the shop, muzzle to the right, on a 160 x 64 box."""
    g, gl, w, st = P["gun"], P["gun_light"], P["wood"], P["steel"]
    b = ""
    if kind == "pistol":
        b += rect(58, 18, 52, 12, st, rx=2) + rect(60, 28, 14, 24, g, rx=3) + rect(74, 30, 10, 8, "none", rx=3)
        b += rect(100, 20, 12, 6, g, rx=1)
    elif kind == "carbine":
        b += polygon([(20, 26), (46, 24), (46, 38), (22, 44)], g) + rect(46, 22, 60, 14, st, rx=2)
        b += rect(106, 26, 34, 5, g) + rect(66, 36, 10, 18, g, rx=2) + rect(52, 36, 8, 14, g, rx=2)
        b += rect(60, 18, 30, 5, gl, rx=2)
    elif kind == "shotgun":
        b += polygon([(12, 28), (44, 26), (44, 38), (14, 46)], w) + rect(44, 24, 36, 14, st, rx=2)
        b += rect(80, 25, 64, 5, g) + rect(80, 31, 64, 5, g) + rect(92, 36, 30, 8, w, rx=3)
        b += rect(50, 38, 8, 12, g, rx=2)
    elif kind == "rifle":
        b += polygon([(10, 28), (44, 25), (44, 38), (12, 46)], w) + rect(44, 23, 56, 14, st, rx=2)
        b += rect(100, 27, 50, 5, g) + rect(62, 37, 10, 18, g, rx=2) + rect(48, 37, 8, 14, w, rx=2)
        b += rect(100, 33, 24, 6, w, rx=2)
    elif kind == "marksman":
        b += polygon([(6, 28), (40, 25), (40, 38), (8, 48)], st) + rect(40, 24, 58, 13, g, rx=2)
        b += rect(98, 28, 58, 4, g) + rect(52, 12, 40, 9, g, rx=4) + circle(92, 16.5, 4.5, P["glass"], sw=1.2)
        b += rect(66, 37, 9, 14, g, rx=2) + line(130, 32, 124, 50, g, 2) + line(130, 32, 136, 50, g, 2)
    elif kind == "machine_gun":
        b += polygon([(8, 28), (38, 24), (38, 40), (10, 46)], g) + rect(38, 20, 66, 20, P["steel_dark"], rx=3)
        b += rect(104, 26, 48, 7, g) + rect(104, 24, 30, 11, "none", rx=3)
        b += rect(58, 40, 26, 16, P["olive_dark"], rx=3) + line(140, 33, 132, 54, g, 2) + line(140, 33, 148, 54, g, 2)
    elif kind == "grenade_launcher":
        b += polygon([(14, 28), (44, 26), (44, 40), (16, 46)], g) + rect(44, 18, 80, 24, P["olive_dark"], rx=10)
        b += circle(124, 30, 10, g, sw=1.5) + circle(124, 30, 5, "#000000", stroke=None, opacity=0.6)
        b += rect(56, 42, 10, 14, g, rx=2)
    elif kind == "rail_gun":
        b += polygon([(10, 28), (40, 24), (40, 40), (12, 46)], P["steel_dark"]) + rect(40, 20, 110, 20, P["steel_dark"], rx=4)
        b += "".join(rect(x, 17, 8, 26, P["cyan"], rx=2, sw=1.2) for x in (70, 90, 110, 130))
        b += rect(150, 26, 8, 8, P["cyan"], rx=2, sw=1) + rect(56, 40, 10, 14, g, rx=2)
    else:  # sidearm
        b += rect(64, 22, 40, 10, st, rx=2) + rect(64, 30, 12, 20, g, rx=3)
    return shadow(group(b.replace(OUTLINE, SHADOW), transform="")) + b


SHOP_GUNS = ["pistol", "carbine", "shotgun", "rifle", "marksman", "machine_gun", "grenade_launcher",
             "rail_gun"]


def add_guns():
    for kind in SHOP_GUNS:
        sprite(f"shop_{kind}", [side_view(kind)], 160, 64, 5.0, 240)
    for name, (tip, drawing) in GUNS.items():
        sprite(name, [bigger(drawing)], 64, 64, PERSON_SIZE, 112, anchors={"muzzle": [32, 34 + (tip - 34) * 1.2]})



def wheels(xs, ys, w=6, h=11):
    return "".join(rect(x - w / 2, y - h / 2, w, h, P["gun"], rx=2, sw=1.2) for x in xs for y in ys)


def truck():
    b = shadow(rect(8, 6, 48, 118, SHADOW, rx=6, stroke=None))
    b += wheels([9, 55], [26, 86, 104])
    b += rect(10, 6, 44, 30, P["olive"], rx=7)  # cab
    b += rect(14, 10, 36, 9, P["glass"], rx=3, sw=1.2)
    b += rect(14, 22, 36, 11, P["olive_light"], rx=2, sw=1)
    b += rect(8, 38, 48, 86, P["olive_dark"], rx=3)  # canvas cover
    b += "".join(line(10, y, 54, y, P["olive"], 2.5) for y in range(48, 122, 12))
    return b


def jeep():
    b = shadow(rect(8, 6, 40, 82, SHADOW, rx=8, stroke=None))
    b += wheels([9, 47], [22, 70])
    b += rect(10, 6, 36, 82, P["olive"], rx=9)
    b += rect(14, 10, 28, 12, P["olive_dark"], rx=4, sw=1.2)
    b += rect(13, 26, 30, 4, P["glass"], rx=2, sw=1)
    b += rect(15, 34, 11, 12, P["olive_dark"], rx=3, sw=1.2) + rect(30, 34, 11, 12, P["olive_dark"], rx=3, sw=1.2)
    b += rect(14, 52, 28, 30, P["olive_light"], rx=3, sw=1.2)
    b += circle(28, 67, 5, P["gun"], sw=1.2) + rect(27, 50, 2.5, 14, P["gun"], sw=1)
    return b


def bus():
    b = shadow(rect(6, 6, 52, 148, SHADOW, rx=8, stroke=None))
    b += wheels([7, 57], [30, 128], 6, 13)
    b += rect(6, 6, 52, 148, P["yellow"], rx=8)
    b += rect(10, 9, 44, 8, P["glass"], rx=3, sw=1.2)
    b += rect(12, 24, 40, 122, P["yellow_dark"], rx=4, sw=1.2)
    b += "".join(rect(16, y, 32, 12, P["steel_light"], rx=2, sw=1) for y in (32, 62, 92, 122))
    b += line(12, 150, 52, 150, P["steel_dark"], 2)
    return b


def convoy():
    return jeep() + group(truck(), transform="translate(0 100)") + group(truck(), transform="translate(0 232)")


def helicopter_body():
    b = shadow(path("M 48 14 C 68 14 72 40 70 62 C 68 80 58 90 52 92 L 52 150 L 44 150 L 44 92 C 38 90 28 80 26 62 C 24 40 28 14 48 14 Z", SHADOW, stroke=None))
    b += rect(22, 50, 52, 5, P["gun"], rx=2, sw=1.2)  # skids
    b += rect(22, 76, 52, 5, P["gun"], rx=2, sw=1.2)
    b += rect(44.5, 88, 7, 62, P["olive_dark"], rx=3)  # tail boom
    b += rect(36, 140, 24, 5, P["olive_dark"], rx=2)  # tail fin
    b += path("M 48 14 C 68 14 72 40 70 62 C 68 80 58 92 48 92 C 38 92 28 80 26 62 C 24 40 28 14 48 14 Z", P["olive"])
    b += path("M 48 18 C 60 18 64 30 64 38 L 32 38 C 32 30 36 18 48 18 Z", P["glass"], sw=1.2)
    b += path("M 40 24 C 43 21 47 20 50 21", "none", stroke=P["white"], sw=1.5)
    b += rect(38, 46, 20, 30, P["olive_dark"], rx=5, sw=1.2)
    b += circle(48, 58, 5, P["gun"], sw=1.2)
    b += rect(53, 144, 12, 3, P["gun"], sw=1)  # tail rotor
    return b


def rotor(frame):
    b = ""
    b += circle(80, 80, 74, P["steel_light"], stroke=None, opacity=0.1 if frame else 0.06)
    angle = frame * 45
    blades = "".join(group(rect(77, 6, 6, 74, P["gun"], rx=3, sw=1), transform=f"rotate({a + angle} 80 80)")
                     for a in (0, 90, 180, 270))
    b += group(blades, opacity=0.85)
    b += circle(80, 80, 6, P["steel"], sw=1.2)
    return b


def radar():
    b = shadow(circle(32, 34, 18, SHADOW, stroke=None))
    b += rect(20, 24, 24, 24, P["steel_dark"], rx=3)
    b += path("M 10 20 Q 32 4 54 20 L 50 26 Q 32 14 14 26 Z", P["steel_light"])
    b += limb(32, 22, 32, 36, P["steel"], 3)
    b += circle(32, 36, 4, P["cross"], sw=1.2)
    return b


def smoke(frame):
    rng = random.Random(7 + frame)
    b = ""
    for _ in range(6):
        x, y = 32 + rng.uniform(-12, 12), 32 + rng.uniform(-12, 12)
        r = rng.uniform(7, 13) * (1 + 0.15 * frame)
        b += circle(x, y, r, "#8a8d91", stroke=None, opacity=0.55 - 0.12 * frame)
        b += circle(x - 2, y - 2, r * 0.6, "#b3b6ba", stroke=None, opacity=0.5 - 0.12 * frame)
    return b


def add_vehicles():
    sprite("truck", [truck()], 64, 128, 3.0, 96)
    sprite("jeep", [jeep()], 56, 96, 2.4, 80)
    sprite("bus", [bus()], 64, 160, 3.2, 96)
    sprite("convoy", [convoy()], 64, 360, 3.0, 80)
    sprite("helicopter", [helicopter_body()], 96, 160, 6.0, 128)
    sprite("helicopter_rotor", [rotor(f) for f in range(2)], 160, 160, 10.0, 192)
    sprite("radar", [radar()], 64, 64, 3.0, 80)
    sprite("smoke", [smoke(f) for f in range(3)], 64, 64, 4.0, 80)



def crate(metal=False):
    face, dark, light = (P["steel"], P["steel_dark"], P["steel_light"]) if metal else (P["wood"], P["wood_dark"], P["wood_light"])
    b = shadow(rect(6, 6, 52, 52, SHADOW, rx=3, stroke=None))
    b += rect(6, 6, 52, 52, face, rx=3, sw=2)
    b += rect(12, 12, 40, 40, light if not metal else dark, rx=1, sw=1.2)
    if metal:
        b += "".join(line(16, y, 48, y, P["steel_light"], 2) for y in (20, 28, 36, 44))
    else:
        b += line(13, 13, 51, 51, dark, 5) + line(13, 13, 51, 51, face, 3)
        b += "".join(circle(x, y, 1.5, dark, stroke=None) for x in (10, 54) for y in (10, 54))
    return b


def supply_crate():
    b = crate(metal=True)
    b += rect(20, 26, 24, 12, P["olive_dark"], rx=2, sw=1.2)
    b += rect(28, 22, 8, 20, P["olive_dark"], rx=2, stroke=None)
    return b


def beacon(on):
    b = shadow(circle(24, 24, 12, SHADOW, stroke=None))
    if on:
        b += circle(24, 24, 22, P["flame"], stroke=None, opacity=0.25)
    b += circle(24, 24, 12, P["steel_dark"], sw=1.5)
    b += circle(24, 24, 7, P["flame"] if on else P["red_dark"], sw=1.2)
    b += circle(22, 22, 2.5, P["flash"] if on else P["red"], stroke=None)
    return b


def health_pack():
    b = shadow(rect(6, 10, 36, 30, SHADOW, rx=4, stroke=None))
    b += rect(6, 10, 36, 30, P["white"], rx=4, sw=2)
    b += rect(19, 6, 10, 5, P["steel"], rx=2, sw=1.2)
    b += rect(20, 15, 8, 20, P["cross"], stroke=None) + rect(14, 21, 20, 8, P["cross"], stroke=None)
    return b


def finish_point(frame):
    grow = 1.0 + 0.06 * frame
    b = circle(48, 48, 44 * grow, P["gold"], stroke=None, opacity=0.18)
    b += circle(48, 48, 38 * grow, "none", stroke=P["gold"], sw=5)
    b += circle(48, 48, 38 * grow, "none", stroke=OUTLINE, sw=1, opacity=0.6)
    for k in range(4):
        b += group(polygon([(48, 8), (42, 18), (54, 18)], P["gold"], sw=1.2), transform=f"rotate({k * 90} 48 48)")
    # A flag on a pole at the middle.
    b += shadow(polygon([(48, 48), (70, 40), (48, 32)], SHADOW, stroke=None))
    b += circle(48, 48, 4, P["gun"], sw=1)
    b += polygon([(48, 46), (70, 38), (48, 30)], P["cross"], sw=1.3)
    b += polygon([(52, 38), (62, 38), (52, 34)], P["white"], stroke=None)
    return b


def add_props():
    sprite("crate", [crate()], 64, 64, 2.1, 80)
    sprite("crate_metal", [crate(metal=True)], 64, 64, 2.1, 80)
    sprite("supply_crate", [supply_crate()], 64, 64, 2.1, 80)
    sprite("beacon", [beacon(True), beacon(False)], 48, 48, 1.6, 64)
    sprite("health_pack", [health_pack()], 48, 48, 1.6, 64)
    sprite("finish_point", [finish_point(f) for f in range(3)], 96, 96, 4.6, 128)



def ground_city():
    b = rect(0, 0, 128, 128, P["pavement"], stroke=None)
    for i in range(4):
        for j in range(4):
            shade = P["pavement_light"] if (i * 3 + j) % 5 == 0 else P["pavement"]
            b += rect(i * 32 + 1, j * 32 + 1, 30, 30, shade, stroke=P["pavement_dark"], sw=0.8, opacity=0.9)
    rng = random.Random(11)
    for _ in range(6):
        b += circle(rng.uniform(4, 124), rng.uniform(4, 124), rng.uniform(1, 2.5), P["pavement_dark"], stroke=None, opacity=0.6)
    b += path("M 70 40 L 76 46 L 74 52 L 82 58", "none", stroke=P["pavement_dark"], sw=1.2)
    b += circle(33, 96, 3, P["leaf_dark"], stroke=None, opacity=0.55) + circle(35, 95, 1.8, P["leaf"], stroke=None, opacity=0.55)
    return b


def ground_desert():
    b = rect(0, 0, 128, 128, P["sand"], stroke=None)
    rng = random.Random(5)
    for k in range(5):
        y = 14 + k * 26
        b += path(f"M 0 {y} Q 32 {y - 6} 64 {y} T 128 {y}", "none", stroke=P["sand_dark"], sw=2, opacity=0.55)
        b += path(f"M 0 {y + 3} Q 32 {y - 3} 64 {y + 3} T 128 {y + 3}", "none", stroke=P["sand_light"], sw=1.5, opacity=0.6)
    for _ in range(10):
        b += circle(rng.uniform(4, 124), rng.uniform(4, 124), rng.uniform(0.8, 2.2), P["dirt_dark"], stroke=None, opacity=0.7)
    return b


def road_city(cross=False):
    b = rect(0, 0, 128, 128, P["asphalt"], stroke=None)
    b += rect(0, 0, 10, 128, P["pavement_dark"], stroke=None) + rect(118, 0, 10, 128, P["pavement_dark"], stroke=None)
    b += line(10, 0, 10, 128, P["pavement_light"], 2) + line(118, 0, 118, 128, P["pavement_light"], 2)
    if cross:
        b = rect(0, 0, 128, 128, P["asphalt"], stroke=None)
        for k in range(6):
            b += rect(14 + k * 18, 4, 10, 14, P["white"], stroke=None, opacity=0.85)
            b += rect(14 + k * 18, 110, 10, 14, P["white"], stroke=None, opacity=0.85)
        for c in ((0, 0), (118, 0), (0, 118), (118, 118)):
            b += rect(c[0], c[1], 10, 10, P["pavement_dark"], stroke=None)
    else:
        for y in (8, 72):
            b += rect(62, y, 4, 40, P["yellow"], stroke=None)
    rng = random.Random(3 + cross)
    for _ in range(8):
        b += circle(rng.uniform(14, 114), rng.uniform(4, 124), rng.uniform(1, 3), P["asphalt_dark"], stroke=None)
    return b


def road_desert():
    b = rect(20, 0, 88, 128, P["dirt"], stroke=None, opacity=0.9)
    b += rect(14, 0, 8, 128, P["dirt"], stroke=None, opacity=0.45) + rect(106, 0, 8, 128, P["dirt"], stroke=None, opacity=0.45)
    for x in (38, 90):
        b += rect(x - 5, 0, 10, 128, P["dirt_dark"], stroke=None, opacity=0.6)
    rng = random.Random(8)
    for _ in range(10):
        b += circle(rng.uniform(24, 104), rng.uniform(4, 124), rng.uniform(1, 2.5), P["sand_dark"], stroke=None)
    return b


def office(roof, roof_dark):
    b = shadow(rect(8, 8, 176, 176, SHADOW, stroke=None))
    b += group(rect(0, 0, 176, 176, SHADOW, stroke=None), transform="translate(14 16)", opacity=0.25)
    b += rect(8, 8, 176, 176, roof, sw=2.5)
    b += rect(16, 16, 160, 160, roof_dark, stroke=None, opacity=0.35)
    b += rect(20, 20, 152, 152, roof, sw=1.2)
    b += rect(36, 36, 44, 32, P["steel_light"], rx=2, sw=1.5) + circle(58, 52, 10, P["steel_dark"], sw=1.2)
    b += rect(110, 110, 44, 44, P["steel"], rx=2, sw=1.5)
    b += "".join(line(114, y, 150, y, P["steel_dark"], 2) for y in (118, 126, 134, 142, 150))
    b += rect(120, 40, 30, 22, roof_dark, rx=2, sw=1.2)
    return b


def house_desert():
    b = shadow(rect(8, 8, 144, 112, SHADOW, stroke=None))
    b += group(rect(0, 0, 144, 112, SHADOW, stroke=None), transform="translate(12 14)", opacity=0.25)
    b += rect(8, 8, 144, 112, P["adobe"], rx=4, sw=2.5)
    b += rect(16, 16, 128, 96, P["adobe_dark"], rx=2, stroke=None, opacity=0.35)
    b += rect(20, 20, 120, 88, P["adobe"], rx=2, sw=1.2)
    b += rect(100, 30, 28, 28, P["adobe_dark"], rx=2, sw=1.5)
    b += circle(50, 70, 12, P["steel_light"], sw=1.5) + circle(50, 70, 5, P["steel"], sw=1)
    b += rect(28, 96, 40, 8, P["wood"], rx=2, sw=1.2)
    return b


def tree_city():
    b = shadow(circle(32, 32, 26, SHADOW, stroke=None))
    b += circle(32, 32, 26, P["leaf_dark"], sw=2)
    for x, y, r in ((24, 24, 12), (40, 26, 11), (30, 40, 12), (42, 40, 9)):
        b += circle(x, y, r, P["leaf"], stroke=P["leaf_dark"], sw=1.2)
    b += circle(26, 22, 5, P["leaf_light"], stroke=None)
    return b


def palm():
    b = shadow(circle(32, 32, 24, SHADOW, stroke=None))
    for k in range(7):
        b += group(path("M 32 32 Q 38 16 32 4 Q 26 16 32 32 Z", P["leaf"], sw=1.3)
                   + line(32, 30, 32, 8, P["leaf_dark"], 1.2), transform=f"rotate({k * 360 / 7 + 10} 32 32)")
    b += circle(32, 32, 5, P["wood_dark"], sw=1.2)
    return b


def shrub():
    b = shadow(circle(16, 16, 12, SHADOW, stroke=None))
    for x, y, r in ((12, 14, 7), (20, 13, 6), (16, 20, 7)):
        b += circle(x, y, r, "#8b8f4a", stroke=OUTLINE, sw=1.2)
    b += circle(13, 12, 2.5, "#a9ae62", stroke=None)
    return b


def rock():
    b = shadow(polygon([(8, 26), (14, 10), (30, 6), (42, 16), (40, 34), (22, 40)], SHADOW, stroke=None))
    b += polygon([(8, 26), (14, 10), (30, 6), (42, 16), (40, 34), (22, 40)], "#9b8468", sw=1.8)
    b += polygon([(14, 12), (30, 8), (34, 18), (20, 22)], "#b59e80", stroke=None)
    return b


def car(colour, dark):
    b = shadow(rect(6, 4, 36, 88, SHADOW, rx=12, stroke=None))
    b += wheels([7, 41], [24, 72], 5, 12)
    b += rect(6, 4, 36, 88, colour, rx=12, sw=2)
    b += rect(11, 24, 26, 12, P["glass"], rx=4, sw=1.3)  # windscreen
    b += rect(11, 37, 26, 30, dark, rx=4, sw=1.3)  # roof
    b += rect(12, 68, 24, 9, P["glass_dark"], rx=3, sw=1.2)  # rear window
    b += rect(9, 6, 8, 4, P["flash"], rx=2, sw=1) + rect(31, 6, 8, 4, P["flash"], rx=2, sw=1)
    b += rect(10, 87, 7, 3, P["cross"], rx=1, stroke=None) + rect(31, 87, 7, 3, P["cross"], rx=1, stroke=None)
    b += path("M 14 12 Q 24 9 34 12", "none", stroke="#ffffff", sw=1.2)
    return b


def dune():
    b = ellipse(64, 34, 60, 26, P["sand_dark"], stroke=None, opacity=0.35)
    b += ellipse(58, 28, 50, 18, P["sand_light"], stroke=None, opacity=0.45)
    b += path("M 10 36 Q 60 14 118 34", "none", stroke=P["sand_light"], sw=2, opacity=0.6)
    return b


def oil_stain():
    return (ellipse(32, 32, 26, 18, "#2e3136", stroke=None, opacity=0.35)
            + ellipse(38, 28, 12, 8, "#2e3136", stroke=None, opacity=0.3))


def barrier():
    b = shadow(rect(4, 10, 88, 12, SHADOW, rx=3, stroke=None))
    b += rect(4, 10, 88, 12, P["pavement_light"], rx=3, sw=1.8)
    b += "".join(rect(10 + k * 20, 12, 10, 8, P["cross"], stroke=None) for k in range(4))
    return b


def add_world():
    sprite("ground_city", [ground_city()], 128, 128, 8.0, 128)
    sprite("ground_desert", [ground_desert()], 128, 128, 8.0, 128)
    sprite("road_city", [road_city()], 128, 128, 8.0, 128)
    sprite("road_city_cross", [road_city(cross=True)], 128, 128, 8.0, 128)
    sprite("road_desert", [road_desert()], 128, 128, 8.0, 128)
    sprite("building_office", [office(P["roof_grey"], P["roof_grey_dark"])], 192, 192, 12.0, 192)
    sprite("building_brick", [office(P["roof_red"], P["roof_red_dark"])], 192, 192, 12.0, 192)
    sprite("house_desert", [house_desert()], 160, 128, 10.0, 160)
    sprite("tree", [tree_city()], 64, 64, 4.0, 80)
    sprite("palm", [palm()], 64, 64, 4.4, 80)
    sprite("shrub", [shrub()], 32, 32, 1.6, 40)
    sprite("rock", [rock()], 48, 48, 2.2, 56)
    sprite("barrier", [barrier()], 96, 32, 4.0, 96)
    sprite("car_red", [car(P["red_light"], P["red"])], 48, 96, 2.3, 64)
    sprite("car_blue", [car("#4f79b8", "#35578c")], 48, 96, 2.3, 64)
    sprite("car_white", [car(P["white"], P["steel_light"])], 48, 96, 2.3, 64)
    sprite("dune", [dune()], 128, 64, 12.0, 128)
    sprite("oil_stain", [oil_stain()], 64, 64, 3.0, 48)



def marker_dot(fill):
    return circle(12, 12, 8, fill, sw=2) + circle(10, 10, 3, "#ffffff", stroke=None, opacity=0.45)


def marker_player():
    return polygon([(12, 2), (21, 21), (12, 16), (3, 21)], P["blue"], sw=1.8)


def marker_health():
    return (circle(12, 12, 9, P["white"], sw=1.6) + rect(10, 6, 4, 12, P["green_mark"], stroke=None)
            + rect(6, 10, 12, 4, P["green_mark"], stroke=None))


def marker_finish():
    return polygon([(12, 1), (15, 9), (23, 9), (17, 14), (19, 22), (12, 17), (5, 22), (7, 14), (1, 9), (9, 9)],
                   P["gold"], sw=1.5)


def muzzle_flash(frame):
    size = [1.0, 0.75, 0.45][frame]
    b = ellipse(16, 30 - 8 * size, 12 * size, 18 * size, P["flame"], stroke=None, opacity=0.55)
    b += polygon([(16, 46 - 44 * size), (21, 30), (16, 36), (11, 30)], P["flash"], stroke=None)
    b += polygon([(16, 40), (28 * size + 4, 26), (16, 32)], P["flame"], stroke=None, opacity=0.8)
    b += polygon([(16, 40), (28 - 28 * size - 0, 26), (16, 32)], P["flame"], stroke=None, opacity=0.8)
    b += circle(16, 38, 6 * size + 2, "#ffffff", stroke=None, opacity=0.9)
    return b


def tracer():
    return (rect(2, 0, 4, 64, P["flame"], rx=2, stroke=None, opacity=0.0)
            + path("M 4 0 L 6 50 Q 4 64 2 50 Z", P["flash"], stroke=None, opacity=0.95)
            + rect(3.2, 4, 1.6, 52, "#ffffff", rx=0.8, stroke=None))


def spark(frame):
    reach = [8, 12, 15][frame]
    fade = [1.0, 0.75, 0.4][frame]
    b = circle(16, 16, 6 - frame * 1.5, "#ffffff", stroke=None, opacity=fade)
    for k in range(6):
        a = math.radians(k * 60 + 15 * frame)
        b += line(16 + math.cos(a) * 3, 16 + math.sin(a) * 3, 16 + math.cos(a) * reach, 16 + math.sin(a) * reach,
                  P["flame"], 2.2, opacity=fade)
    return b


def hit_flash():
    return circle(16, 16, 14, P["flash"], stroke=None, opacity=0.5) + circle(16, 16, 7, "#ffffff", stroke=None, opacity=0.8)


def headshot_mark():
    b = circle(24, 24, 17, "none", stroke=P["cross"], sw=3.5)
    b += circle(24, 24, 17, "none", stroke=OUTLINE, sw=1, opacity=0.6)
    for k in range(4):
        b += group(polygon([(24, 1), (27.5, 11), (20.5, 11)], P["cross"], sw=1.2), transform=f"rotate({k * 90} 24 24)")
    b += circle(24, 24, 4, P["cross"], sw=1.2)
    return b


def coin(frame):
    squash = [1.0, 0.6, 0.18, 0.6][frame]
    b = ellipse(16, 16, 13 * squash, 13, P["gold"], sw=1.8)
    if squash > 0.3:
        b += ellipse(16, 16, 9 * squash, 9, "none", stroke=P["gold_dark"], sw=1.5)
        b += rect(16 - 1.5 * squash, 10, 3 * squash, 12, P["gold_dark"], stroke=None)
        b += ellipse(16 - 4 * squash, 11, 3 * squash, 2.5, "#fff3b0", stroke=None, opacity=0.8)
    return b


def lock():
    b = shadow(rect(14, 28, 36, 28, SHADOW, rx=5, stroke=None))
    b += path("M 20 30 L 20 20 Q 20 8 32 8 Q 44 8 44 20 L 44 30", "none", stroke=OUTLINE, sw=8)
    b += path("M 20 30 L 20 20 Q 20 8 32 8 Q 44 8 44 20 L 44 30", "none", stroke=P["steel_light"], sw=5)
    b += rect(14, 28, 36, 28, P["gold"], rx=5, sw=2)
    b += rect(18, 31, 28, 4, "#fff3b0", rx=2, stroke=None, opacity=0.7)
    b += circle(32, 40, 4, OUTLINE, stroke=None) + rect(30.5, 41, 3, 9, OUTLINE, stroke=None)
    return b


def level_lock():
    """A locked level's button: dimmed, with a lock in its corner so its number still reads."""
    b = rect(2, 2, 60, 60, "#15171c", rx=6, stroke=None, opacity=0.55)
    b += group(lock(), transform="translate(34 34) scale(0.42)")
    return b


def portrait(name):
    look = PLAYERS[name]
    gun = {"soldier": "gun_rifle", "ranger": "gun_marksman", "heavy": "gun_machine_gun"}[name]
    body = rect(3, 3, 90, 90, "url(#back)", rx=14, sw=3)
    body += circle(48, 50, 34, look["body_dark"], stroke=None, opacity=0.45)
    body += group(person(look, 0) + GUNS[gun][1], transform="translate(48 52) scale(1.45) translate(-32 -34)")
    return svg(96, 96, body, defs=linear("back", look["body_light"], look["body_dark"]))


def icon():
    """The game's badge: a soldier from above inside a gunsight, on an olive shield."""
    body = rect(8, 8, 240, 240, "url(#badge)", rx=48, sw=8)
    body += rect(24, 24, 208, 208, "none", rx=36, stroke=P["olive_light"], sw=4)
    body += circle(128, 128, 86, "none", stroke=P["gold"], sw=10)
    body += circle(128, 128, 86, "none", stroke=OUTLINE, sw=2)
    for k in range(4):
        body += group(rect(122, 26, 12, 44, P["gold"], rx=4, sw=3), transform=f"rotate({k * 90} 128 128)")
    body += group(person(PLAYERS["soldier"], 4) + GUNS["gun_rifle"][1], transform="translate(128 140) scale(3.1) translate(-32 -34)")
    return svg(256, 256, body, defs=linear("badge", P["olive"], P["olive_dark"]))


def add_effects():
    sprite("marker_enemy", [marker_dot(P["cross"])], 24, 24, 1.0, 24)
    sprite("marker_squad", [marker_dot(P["olive_light"])], 24, 24, 1.0, 24)
    sprite("marker_player", [marker_player()], 24, 24, 1.0, 24)
    sprite("marker_health", [marker_health()], 24, 24, 1.0, 24)
    sprite("marker_finish", [marker_finish()], 24, 24, 1.0, 24)
    sprite("muzzle_flash", [muzzle_flash(f) for f in range(3)], 32, 48, 0.9, 48, anchors={"base": [16, 44]})
    sprite("tracer", [tracer()], 8, 64, 0.18, 8)
    sprite("spark", [spark(f) for f in range(3)], 32, 32, 0.9, 40)
    sprite("hit_flash", [hit_flash()], 32, 32, 1.2, 40)
    sprite("headshot_mark", [headshot_mark()], 48, 48, 1.6, 64)
    sprite("coin", [coin(f) for f in range(4)], 32, 32, 0.8, 32)
    sprite("lock", [lock()], 64, 64, 1.0, 96)
    sprite("level_lock", [level_lock()], 64, 64, 1.0, 160)
    for name in PLAYERS:
        sprite(f"portrait_{name}", [portrait(name)], 96, 96, 1.0, 128)



def layout(kind):
    """What surrounds a level's ground: roads through the middle and buildings and trees around
    the rim, out of the fighting ring (enemies and finish points stand within 24 units)."""
    rng = random.Random(kind)
    decor = []
    if kind == "city":
        for k in range(-6, 7):
            if k == 0:
                decor.append({"sprite": "road_city_cross", "at": [0, 0]})
                continue
            decor.append({"sprite": "road_city", "at": [0, k * 8]})
            decor.append({"sprite": "road_city", "at": [k * 8, 0], "angle": 90})
        for _ in range(10):
            decor.append({"sprite": "oil_stain", "at": [rng.choice([-1, 1]) * rng.uniform(0.5, 2.5),
                                                          round(rng.uniform(-44, 44), 1)],
                          "angle": rng.randrange(360)})
        # Cars parked along the kerbs, out of the crossing.
        for i, z in enumerate((-38, -31, 27, 35, 42)):
            decor.append({"sprite": ["car_red", "car_blue", "car_white"][i % 3],
                          "at": [2.6 if i % 2 else -2.6, z], "angle": 0 if i % 2 else 180})
        for i, x in enumerate((-41, -29, 30, 39)):
            decor.append({"sprite": ["car_white", "car_red", "car_blue"][i % 3],
                          "at": [x, 2.6 if i % 2 else -2.6], "angle": 90 if i % 2 else 270})
        spots = [(x, z) for x in (-34, -20, 20, 34) for z in (-34, -20, 20, 34) if max(abs(x), abs(z)) >= 30]
        for i, (x, z) in enumerate(spots):
            decor.append({"sprite": "building_office" if i % 3 else "building_brick", "at": [x, z],
                          "angle": 90 * rng.randrange(4)})
        for _ in range(14):
            a = rng.uniform(0, 2 * math.pi)
            r = rng.uniform(25, 27)
            x, z = r * math.cos(a), r * math.sin(a)
            if min(abs(x), abs(z)) < 6:
                continue
            decor.append({"sprite": "tree", "at": [round(x, 1), round(z, 1)], "angle": rng.randrange(360)})
        decor.append({"sprite": "barrier", "at": [0, 44], "angle": 90})
        decor.append({"sprite": "barrier", "at": [44, 0]})
    else:
        for k in range(-6, 7):
            decor.append({"sprite": "road_desert", "at": [0, k * 8]})
        for _ in range(12):
            decor.append({"sprite": "dune", "at": [round(rng.uniform(-44, 44), 1), round(rng.uniform(-44, 44), 1)],
                          "angle": rng.choice([0, 8, -8, 180])})
        houses = ((-30, -28), (32, -30), (-32, 30), (30, 32), (-40, 4), (40, -6))
        for x, z in houses:
            decor.append({"sprite": "house_desert", "at": [x, z], "angle": 90 * rng.randrange(4)})
        for _ in range(30):
            a = rng.uniform(0, 2 * math.pi)
            r = rng.uniform(24, 44)
            x, z = r * math.cos(a), r * math.sin(a)
            if abs(x) < 6 or any(math.hypot(x - hx, z - hz) < 8 for hx, hz in houses):
                continue
            what = rng.choice(["palm", "shrub", "shrub", "rock", "rock"])
            decor.append({"sprite": what, "at": [round(x, 1), round(z, 1)], "angle": rng.randrange(360)})
    return decor



def object_rules():
    """Which sprite a scene object wears: the first rule whose every given test holds."""
    rules = []
    for name in ("Soldier", "Ranger", "Heavy"):
        rules.append({"component": "ShooterPlayer", "name": name, "sprite": name.lower()})
    rules.append({"component": "ShooterPlayer", "sprite": "soldier"})
    for name in ("Grunt", "Brute", "Scout"):
        rules.append({"tag": "Enemy", "name": name, "sprite": f"enemy_{name.lower()}",
                      "death": f"enemy_{name.lower()}_death"})
    rules.append({"tag": "Enemy", "sprite": "enemy_grunt", "death": "enemy_grunt_death"})
    rules += [
        {"component": "HealthPickup", "sprite": "health_pack"},
        {"name": "Supplies", "sprite": "supply_crate"},
        {"name_prefix": "Crate", "sprite": "crate"},
        {"name": "Beacon", "sprite": "beacon"},
        {"name_prefix": "Finish", "sprite": "finish_point"},
        {"name": "Convoy", "sprite": "convoy"},
        {"name": "Helicopter", "sprite": "helicopter", "overlay": "helicopter_rotor", "spin": 900},
        {"name": "Radar", "sprite": "radar"},
        {"name": "Smoke", "sprite": "smoke"},
        {"name": "Bus", "sprite": "bus"},
        {"name": "Truck", "sprite": "truck"},
        {"name": "Jeep", "sprite": "jeep"},
    ]
    return rules


def main():
    add_people()
    add_guns()
    add_vehicles()
    add_props()
    add_world()
    add_effects()
    for old in ART_DIR.glob("*.svg"):
        old.unlink()
    table = {}
    for name, entry in SPRITES.items():
        files = []
        for index, frame in enumerate(entry["frames"]):
            file = f"{name}.svg" if len(entry["frames"]) == 1 else f"{name}_{index}.svg"
            text = frame if frame.startswith("<svg") else svg(entry["width"], entry["height"], frame)
            (ART_DIR / file).write_text(text, encoding="utf-8")
            files.append(file)
        record = {"files": files, "size": [entry["width"], entry["height"]], "world": entry["world"],
                  "pixels": entry["pixels"]}
        if entry["anchors"]:
            record["anchors"] = entry["anchors"]
        table[name] = record
    (ART_DIR / "icon.svg").write_text(icon(), encoding="utf-8")
    content = {
        "sprites": table,
        "objects": object_rules(),
        "weapons": WEAPON_SLOTS,
        "markers": {"enemy_dot": "marker_enemy", "health_dot": "marker_health",
                    "player": "marker_player", "finish": "marker_finish", "squad": "marker_squad"},
        "pictures": {"lock": "level_lock", "portrait_soldier": "portrait_soldier",
                     "portrait_ranger": "portrait_ranger", "portrait_heavy": "portrait_heavy"},
        # The first level's landing intro runs while its intro camera is on.
        "intro": {"while_active": "LandCamera", "sprite": "helicopter", "overlay": "helicopter_rotor",
                  "spin": 900, "seconds": 11},
        # The cut scene has no player to follow: the convoy rolls in from the west along a road.
        "views": {"CutScenZombie": {"ground": "ground_city", "origin": [0, 0, 20], "focus": [0, 0, 26],
                                    "zoom": 12}},
        "grounds": {
            "ground_city": {"tile": "ground_city", "decor": layout("city")},
            "ground_desert": {"tile": "ground_desert", "decor": layout("desert")},
        },
    }
    (ART_DIR / "sprites.json").write_text(json.dumps(content, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
