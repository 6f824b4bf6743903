#!/usr/bin/env python3
"""Writes the level files assets/levels/level*.json and assets/scenes.json from the compact level
descriptions below. Run by hand after changing a description (python3 tools/make_levels.py); the build
never runs it, and its output is committed.

What every level shares lives in assets/levels/common/ (included through common/game.json): layers,
tags, assets, the block and effect templates, the runner rig with both throwers, the camera, the
interface, the conveyor, the boiler gate, the final section with its wall, the pickup and the sound
registry. A level file holds its own layout only: block structures, gates, the boiler's and the wall's
numbers, the prize, and the wiring of the rig's holders, which the scene format lets only the level set.

Track geometry (world units, +z is the running direction): blocks are cubes of 0.5 (block size 1,
spacing 0.5); the runner starts at z 0; the conveyor runs from z -10 to the boiler gate; the final
section's trigger stands 12 past the boiler; its ten rows of cubes lie 8 to 44 past that trigger.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levelfmt  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

PALETTE = {"k": "black", "r": "red", "b": "blue", "g": "green", "y": "yellow", "o": "orange", "p": "purple",
           "c": "cyan", "w": "white", "n": "brown", "P": "pink", "d": "darkblue", "G": "darkgreen"}
STEP = 0.5  # block size 1 × spacing 0.5


# ---- block patterns: a list of layers (nearest first), each a list of rows (top first)

def solid(w, h, d, rows):
    """Horizontal bands, top first: `rows` gives one colour character per row, every layer alike."""
    return [[rows[r] * w for r in range(h)] for _ in range(d)]


def columns(w, h, d, cols):
    """Vertical bands across the structure, one colour character per column."""
    return [[cols[:w] for _ in range(h)] for _ in range(d)]


def layered(w, h, layers):
    """One colour per layer, front to back."""
    return [[c * w for _ in range(h)] for c in layers]


def checker(w, h, d, a, b):
    return [["".join(a if (x + y + z) % 2 == 0 else b for x in range(w)) for y in range(h)] for z in range(d)]


def framed(w, h, d, edge, inside, back):
    front = [edge * w] + [edge + inside * (w - 2) + edge for _ in range(h - 2)] + [edge * w]
    return [front] * (d - 1) + [[back * w] * h]


# Patterns of the first shipped levels, kept as they were laid out.
QUADS = [["rrrbb", "rrrbb", "ggyyy", "ggyyy"], ["rrrbb", "rrbbb", "gggyy", "ggyyy"],
         ["rrbbb", "rrbbb", "gggyy", "gggyy"]]
BOX = [["ooooo", "opppo", "opppo", "ooooo"], ["ooooo", "oppoo", "oppoo", "ooooo"],
       ["ooooo", "ooooo", "ooooo", "ooooo"], ["ccccc", "ccccc", "ccccc", "ccccc"]]
STEPS = [["wwnnn", "wwnnn", "PPPPP", "kkkkk"], ["wwwnn", "wwnnn", "PPPPP", "kkkkk"],
         ["wwwww", "nnnnn", "PPPkk", "kkkkk"]]
STRIPES = [["rbrbr", "brbrb", "rbrbr", "brbrb"], ["yyyyy"] * 4, ["ggggg"] * 4]


# ---- pieces

def S(x, z, pattern):
    return {"x": x, "z": z, "pattern": pattern}


def G(z, mode, number, plus, x=0.0, narrow=False):
    """An upgrade gate across the track (or, narrow, across one half of it)."""
    return {"kind": "gate", "z": z, "x": x, "mode": mode, "number": number, "plus": plus, "narrow": narrow}


def PAIR(z, left, right):
    """Two gates side by side; walking through one closes the other. left/right: (mode, number, plus)."""
    return {"kind": "pair", "z": z, "left": left, "right": right}


def structure(name, s):
    layers = s["pattern"]
    d = len(layers)
    h = len(layers[0])
    w = max(len(row) for layer in layers for row in layer)
    used = sorted({c for layer in layers for row in layer for c in row if c not in ". "})
    height = max(3.7, h * STEP + 0.2)
    return {
        "name": name, "layer": "HookableParent", "position": [s["x"], 0.25, s["z"]],
        # The structure as a whole, for the mode ray cast 2 above the hand: it spans every block.
        "components": [{"type": "BoxCollider", "center": [0, round(height / 2 - 0.25, 3), (d - 1) * STEP / 2],
                        "size": [w * STEP, round(height, 3), d * STEP], "isTrigger": True}],
        "blocks": {"template": "block", "size": [1, 1, 1], "spacing": STEP,
                   "palette": {c: PALETTE[c] for c in used}, "layers": layers},
    }


def gate(name, x, z, narrow, mode, number, plus, other=None):
    door = {"doorMode": mode, "doorMultiple": number, "doorPlus": plus}
    if other:
        door["doubleDoor"] = {"ref": "Gates/" + other + "/Collider"}
    ov = {"name": name, "position": [x, 0, z], "Door": door}
    # gateHalf spans one half of the track (2.8 wide), gate the whole of it.
    return {"instance": "gateHalf" if narrow else "gate", "overrides": ov}


def gates(level):
    out = []
    names = {}

    def name(mode, number):
        base = mode.capitalize() + ("Gate" if number >= 0 else "GateDown")
        names[base] = names.get(base, 0) + 1
        return base + str(names[base])

    for g in level.get("gates", []):
        if g["kind"] == "gate":
            out.append(gate(name(g["mode"], g["number"]), g["x"], g["z"], g["narrow"], g["mode"], g["number"],
                            g["plus"]))
        else:
            ln = name(g["left"][0], g["left"][1])
            rn = name(g["right"][0], g["right"][1])
            out.append(gate(ln, -1.5, g["z"], True, *g["left"], other=rn))
            out.append(gate(rn, 1.5, g["z"], True, *g["right"], other=ln))
    return out


def level_file(level):
    final_z = level["final"]
    boiler = level.get("boiler")
    back = level.get("back", False)
    hooks = level.get("hooks", "one")  # "one", "two" or the z of the double-hook pickup
    track_end = final_z + 50
    objects = [
        {"instance": "GameManager", "overrides": {"GameManager": {"TwoHookMode": hooks == "two"}}},
        {"name": "Dump", "tag": "dump"},
        {"name": "LineParent", "tag": "lineParent"},
        {"name": "FinalDump", "tag": "finalDump"},
        {"instance": "Track", "overrides": {"position": [0, -0.5, (track_end - 10) / 2], "scale": [6, 1, track_end + 10]}},
        {"instance": "Ground"},
    ]
    thrower = {}
    two = {}
    if back:
        thrower["Player"] = {"backMachine": True}
        two["TwoHookPlayer"] = {"backMachine": True}
    if hooks == "two":
        thrower["active"] = False
        two["active"] = True
    runner = {}
    if thrower:
        runner["Runner/Thrower"] = thrower
    if two:
        runner["Runner/TwoHooks"] = two
    objects += [
        {"instance": "Rig", "overrides": {"children": runner}} if runner else {"instance": "Rig"},
        {"instance": "UI", "overrides": {
            "InGameUI": {"levelEndPrizeMoney": level["prize"]},
            # The volume slider re-applies the saved volume to the registry's sounds on every change.
            "children": {"PausePanel/Settings/Volume": {"Slider": {
                "target": {"ref": "Audio", "component": "AudioManager"}, "onValueChanged": "ChangeVolume"}}}}},
        {"instance": "Audio"},
    ]
    if boiler:
        bz = boiler["z"]
        objects.append({"instance": "MachineParent", "overrides": {"children": {
            "Machine": {"position": [3.5, 0.04, (bz - 10) / 2], "scale": [1, 1, bz + 10]},
            "Frame": {"position": [0, 0, (bz - 10) / 2], "scale": [1, 1, bz + 10]}}}})
    g = gates(level)
    if g:
        objects.append({"name": "Gates", "children": g})
    if isinstance(hooks, (int, float)) and not isinstance(hooks, bool):
        objects.append({"instance": "Pickup", "overrides": {"position": [level.get("pickupX", 0), 0, hooks]}})
    for i, s in enumerate(level["structures"]):
        objects.append(structure("Structure" + chr(ord("A") + i), s))
    if boiler:
        l, m, r = boiler["doors"]
        objects.append({"instance": "BoilerGate", "overrides": {"position": [0, 0, boiler["z"]], "BoilerDoor": {
            "AddAnimFloat": boiler["fill"], "leftDoorNumber": l, "midleDoorNumber": m, "rightDoorNumber": r}}})
    objects.append({"instance": "Final", "overrides": {"position": [0, 0, final_z],
                                                       "children": {"Wall": {"finalCreate": {"healthList": level["wall"]}}}}})
    return {"name": level["name"], "include": ["levels/common/game.json"], "objects": objects}


# ---- the pack, in build-index order: a rising curve

LEVELS = [
    # 1: short and gentle: three small structures, a gate and a pair, a low wall.
    {"name": "level1", "prize": 100, "final": 88,
     "structures": [S(0.0, 20, QUADS), S(0.5, 38, BOX), S(-0.5, 58, STEPS)],
     "gates": [G(10, "power", 3, 1), PAIR(68, ("rate", 3, 1), ("rate", -1, 1))],
     "boiler": {"z": 76, "fill": 0.04, "doors": [3, 5, 10]},
     "wall": [5, 8, 10, 12, 15, 20, 25, 30, 40, 50]},
    # 2: gates of every stat, a pair side by side, negative gates that hook hits raise.
    {"name": "level2", "prize": 100, "final": 112,
     "structures": [S(0.0, 20, QUADS), S(-1.0, 40, BOX), S(0.5, 60, STEPS), S(0.0, 80, STRIPES)],
     "gates": [G(10, "power", 4, 1), PAIR(30, ("rate", 2, 1), ("range", -3, 2)), G(50, "range", 0, 0),
               G(68, "power", -3, 2), G(74, "power", 6, 1), G(90, "power", -4, 0)],
     "boiler": {"z": 100, "fill": 0.04, "doors": [3, 5, 10]},
     "wall": [10, 15, 20, 25, 30, 40, 50, 60, 80, 100]},
    # 3: two hooks from the start, wider structures to share between them.
    {"name": "level3", "prize": 120, "final": 118, "hooks": "two",
     "structures": [S(0.0, 18, columns(6, 5, 3, "rrbbgg")), S(-0.5, 36, framed(6, 5, 3, "o", "y", "c")),
                    S(0.5, 54, checker(6, 4, 3, "p", "w")), S(0.0, 72, solid(6, 6, 3, "kkrrgg")),
                    S(-0.5, 90, QUADS)],
     "gates": [G(10, "power", 3, 1), PAIR(28, ("power", 4, 1), ("rate", -2, 1)), G(46, "range", 3, 1),
               G(64, "power", -4, 2), G(82, "rate", 2, 1)],
     "boiler": {"z": 106, "fill": 0.03, "doors": [4, 6, 10]},
     "wall": [15, 20, 25, 30, 40, 50, 60, 80, 100, 150]},
    # 4: the double-hook pickup stands on the track: one hook up to it, two after it.
    {"name": "level4", "prize": 150, "final": 124, "hooks": 45,
     "structures": [S(0.0, 20, QUADS), S(0.5, 36, BOX), S(-0.5, 58, STEPS), S(0.5, 76, STRIPES),
                    S(0.0, 94, checker(6, 5, 3, "r", "y"))],
     "gates": [G(10, "power", 3, 1), G(28, "rate", 2, 1), PAIR(66, ("power", 6, 1), ("range", -3, 1)),
               G(86, "power", -3, 2), PAIR(104, ("rate", 2, 1), ("power", -4, 1))],
     "boiler": {"z": 112, "fill": 0.035, "doors": [4, 6, 10]},
     "wall": [15, 20, 25, 30, 40, 50, 60, 80, 100, 150]},
    # 5: throw-back with one hook: no belt; the blocks fly over the runner and burst behind it.
    {"name": "level5", "prize": 150, "final": 110, "back": True,
     "structures": [S(0.0, 18, QUADS), S(-0.5, 36, layered(6, 5, "gbyr")), S(0.5, 56, STEPS),
                    S(0.0, 76, framed(6, 5, 3, "k", "w", "p"))],
     "gates": [G(10, "power", 4, 1), G(46, "rate", 2, 1), PAIR(66, ("power", 5, 1), ("range", -4, 2)),
               PAIR(90, ("rate", -2, 1), ("rate", 3, 1))],
     "wall": [15, 20, 25, 30, 40, 50, 60, 80, 100, 150]},
    # 6: larger structures, two pairs, a boiler with big bonus doors.
    {"name": "level6", "prize": 180, "final": 136,
     "structures": [S(0.0, 18, solid(6, 6, 4, "rryybb")), S(-0.5, 38, framed(7, 6, 4, "g", "o", "k")),
                    S(0.5, 58, checker(7, 6, 3, "c", "P")), S(0.0, 78, layered(7, 6, "wnwn")),
                    S(-0.5, 98, columns(6, 7, 4, "ppyyrr"))],
     "gates": [G(10, "power", 4, 1), PAIR(30, ("power", 6, 1), ("power", -4, 1)), G(50, "rate", 2, 1),
               PAIR(70, ("range", -3, 2), ("range", 5, 1)), G(88, "power", -5, 2)],
     "boiler": {"z": 124, "fill": 0.03, "doors": [5, 8, 15]},
     "wall": [20, 30, 40, 50, 60, 80, 100, 130, 160, 200]},
    # 7: throw-back with two hooks from the start.
    {"name": "level7", "prize": 200, "final": 128, "hooks": "two", "back": True,
     "structures": [S(0.0, 18, columns(7, 6, 3, "rrggbbb")), S(0.5, 38, solid(6, 6, 4, "yyoopp")),
                    S(-0.5, 58, framed(7, 6, 4, "c", "w", "n")), S(0.0, 78, checker(7, 5, 4, "k", "y")),
                    S(0.5, 98, layered(6, 6, "rgbr"))],
     "gates": [G(10, "power", 5, 1), PAIR(28, ("rate", 3, 1), ("power", -5, 2)), G(48, "range", 4, 1),
               G(68, "power", -6, 3), PAIR(88, ("power", 8, 1), ("rate", -2, 1))],
     "wall": [25, 30, 40, 50, 60, 80, 100, 130, 170, 220]},
    # 8: a long single-hook stretch, then the pickup, then two hooks through the largest walls yet.
    {"name": "level8", "prize": 250, "final": 150, "hooks": 62,
     "structures": [S(0.0, 18, framed(6, 6, 4, "b", "r", "g")), S(-0.5, 38, solid(7, 6, 4, "yywwkk")),
                    S(0.5, 54, columns(6, 6, 3, "oopPPc")), S(0.0, 76, checker(8, 6, 4, "r", "b")),
                    S(-0.5, 96, layered(8, 7, "gyog")), S(0.5, 116, framed(8, 7, 4, "k", "c", "p"))],
     "gates": [G(10, "power", 5, 1), PAIR(28, ("power", -4, 2), ("rate", 2, 1)), G(46, "range", 3, 1),
               PAIR(68, ("power", 6, 1), ("range", -4, 1)), G(86, "power", -6, 2), G(106, "rate", 2, 1)],
     "boiler": {"z": 138, "fill": 0.025, "doors": [6, 10, 18]},
     "wall": [20, 30, 40, 50, 60, 80, 100, 130, 160, 250]},
    # 9: two hooks, many wide structures, gates that hook hits turn from negative to positive.
    {"name": "level9", "prize": 300, "final": 164, "hooks": "two",
     "structures": [S(0.0, 18, solid(8, 6, 4, "rrggbbyy")), S(-0.5, 38, checker(8, 7, 4, "o", "w")),
                    S(0.5, 58, framed(8, 7, 5, "p", "y", "k")), S(0.0, 78, columns(8, 7, 4, "rrPPccnn")),
                    S(-0.5, 98, layered(8, 7, "bgyrb")), S(0.5, 118, solid(8, 8, 4, "kkwwrrgg")),
                    S(0.0, 138, checker(8, 8, 4, "d", "y"))],
     "gates": [G(10, "power", 5, 1), PAIR(28, ("rate", -3, 2), ("power", 6, 1)), G(48, "range", -2, 2),
               PAIR(68, ("power", 8, 1), ("rate", 2, 1)), G(88, "power", -8, 3), PAIR(108, ("range", 4, 1),
               ("power", -6, 2)), G(128, "rate", 3, 1)],
     "boiler": {"z": 152, "fill": 0.02, "doors": [8, 12, 20]},
     "wall": [30, 45, 60, 80, 100, 130, 170, 220, 280, 350]},
    # 10: the finale: one hook, the pickup, two hooks through the largest structures, the hardest wall.
    {"name": "level10", "prize": 400, "final": 178, "hooks": 40,
     "structures": [S(0.0, 18, framed(8, 7, 4, "r", "y", "b")), S(-0.5, 34, checker(7, 6, 4, "g", "k")),
                    S(0.5, 56, solid(8, 8, 4, "oowwccpp")), S(0.0, 76, columns(8, 8, 5, "rrggyybb")),
                    S(-0.5, 96, layered(8, 8, "Pnwkc")), S(0.5, 116, framed(8, 8, 5, "d", "o", "g")),
                    S(0.0, 136, checker(8, 8, 5, "r", "w")), S(-0.5, 152, solid(8, 8, 4, "yybbrrkk"))],
     "gates": [G(10, "power", 6, 1), PAIR(26, ("power", -5, 2), ("rate", 2, 1)), G(46, "power", 5, 1),
               PAIR(66, ("rate", 3, 1), ("power", -6, 2)), G(86, "rate", -1, 1), PAIR(106, ("power", 10, 1),
               ("rate", -3, 1)), G(126, "power", -8, 3), G(146, "range", 3, 1)],
     "boiler": {"z": 166, "fill": 0.02, "doors": [10, 15, 25]},
     "wall": [30, 50, 70, 100, 130, 170, 220, 280, 340, 400]},
]

def main():
    count = len(LEVELS)
    for level in LEVELS:
        levelfmt.write(os.path.join(ROOT, "levels", level["name"] + ".json"), level_file(level))
    # The interface's levelCountOfGame is the build index of the last level.
    interface = os.path.join(ROOT, "levels", "common", "interface.json")
    with open(interface, encoding="utf-8") as f:
        ui = json.load(f)
    for c in ui["templates"]["UI"]["components"]:
        if c["type"] == "InGameUI":
            c["levelCountOfGame"] = count - 1
    levelfmt.write(interface, ui)
    with open(os.path.join(ROOT, "scenes.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps({"scenes": ["levels/" + lv["name"] + ".json" for lv in LEVELS]}) + "\n")


if __name__ == "__main__":
    main()
