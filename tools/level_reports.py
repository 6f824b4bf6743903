#!/usr/bin/env python3
"""Headless reports of every shipped level, recorded into a folder and compared between two folders.

  tools/level_reports.py record OUT_DIR [--hookrun PATH] [--seconds 300]
  tools/level_reports.py compare BEFORE_DIR AFTER_DIR

`record` plays each level of assets/scenes.json (`--level N`) with the steering bot from a fresh
data folder and writes OUT_DIR/level<N>.json, the report without `wallSeconds` (the only field that
may differ between two runs of the same program on the same level files).

`compare` prints the levels whose reports differ, with the first differing paths, and exits 1 when
any does. Meant for checking that a change that should only make the game faster leaves what
happens untouched.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def scene_count():
    with open(os.path.join(ROOT, "assets", "scenes.json")) as f:
        return len(json.load(f)["scenes"])


def record(args):
    os.makedirs(args.out, exist_ok=True)
    for level in range(scene_count()):
        with tempfile.TemporaryDirectory() as data:
            run = subprocess.run([args.hookrun, "--headless", "--autoplay", "--level", str(level), "--data-dir", data,
                                  "--seconds", str(args.seconds), "--report", "-"],
                                 capture_output=True, text=True, check=False)
        if run.returncode != 0:
            sys.exit(f"level {level}: hookrun exited with {run.returncode}: {run.stderr.strip()}")
        report = json.loads(run.stdout)
        wall = report.pop("wallSeconds", None)
        with open(os.path.join(args.out, f"level{level}.json"), "w") as f:
            json.dump(report, f, indent=1, sort_keys=True)
            f.write("\n")
        state = report.get("singletons", {}).get("GameManager", {}).get("state")
        print(f"level {level}: {report['scene']['name']}, state {state}, {report['frames']} frames, "
              f"wall {wall:.3f} s")


def differences(a, b, path="", out=None, limit=10):
    out = [] if out is None else out
    if len(out) >= limit:
        return out
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            if k not in a or k not in b:
                out.append(f"{path}/{k}: only in {'after' if k in b else 'before'}")
            else:
                differences(a[k], b[k], f"{path}/{k}", out, limit)
    elif isinstance(a, list) and isinstance(b, list):
        for i, (x, y) in enumerate(zip(a, b)):
            differences(x, y, f"{path}[{i}]", out, limit)
        if len(a) != len(b):
            out.append(f"{path}: {len(a)} items before, {len(b)} after")
    elif a != b:
        out.append(f"{path}: {json.dumps(a)[:120]} before, {json.dumps(b)[:120]} after")
    return out


def compare(args):
    names = sorted(n for n in os.listdir(args.before) if n.endswith(".json"))
    differ = False
    for name in names:
        other = os.path.join(args.after, name)
        if not os.path.exists(other):
            print(f"{name}: missing in {args.after}")
            differ = True
            continue
        with open(os.path.join(args.before, name)) as f:
            a = json.load(f)
        with open(other) as f:
            b = json.load(f)
        diff = differences(a, b)
        if diff:
            differ = True
            print(f"{name}: differs")
            for line in diff:
                print("  " + line)
        else:
            print(f"{name}: same")
    sys.exit(1 if differ else 0)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    r = sub.add_parser("record")
    r.add_argument("out")
    r.add_argument("--hookrun", default=os.path.join(ROOT, "build", "release", "app", "hookrun"))
    r.add_argument("--seconds", type=float, default=300.0)
    c = sub.add_parser("compare")
    c.add_argument("before")
    c.add_argument("after")
    args = p.parse_args()
    record(args) if args.cmd == "record" else compare(args)


if __name__ == "__main__":
    main()
