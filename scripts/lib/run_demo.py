#!/usr/bin/env python3
"""Starts the demo posting site on a free loopback port and Marlwick pointed at it.

Without a display, Marlwick gets its own Xvfb. The settings file beside the program is given
the demo site's address unless it already names another site.
"""
import os
import pathlib
import re
import secrets
import signal
import shutil
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
PROGRAM = ROOT / "build" / "marlwick"
SETTINGS = PROGRAM.with_suffix(".ini")
DEMO = ROOT / "tools" / "demo_site" / "demo_site.py"
DEMO_PASSWORD = os.environ.get("MARLWICK_DEMO_PASSWORD") or secrets.token_hex(3)
LOOPBACK = re.compile(r"^https?://(127\.0\.0\.1|localhost|\[::1\])(:\d+)?/?$", re.I)


def point_settings_at(base):
    """Sets リンク/Site to `base`, keeping a value that names a site other than a demo one."""
    section = "[リンク]"
    lines = []
    if SETTINGS.exists():
        lines = SETTINGS.read_bytes().decode("cp932", errors="replace").split("\r\n")
        if lines and lines[-1] == "":
            lines.pop()
    current = None
    in_section = False
    insert_at = None
    for i, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith("["):
            if in_section and insert_at is None:
                insert_at = i
            in_section = stripped.lower() == section.lower()
            continue
        if in_section and "=" in line and line.split("=", 1)[0].strip().lower() == "site":
            current = (i, line.split("=", 1)[1].strip())
    if current is not None:
        if current[1] and not LOOPBACK.match(current[1]):
            print(f"Settings name the site {current[1]}; leaving them as they are.")
            return
        lines[current[0]] = f"Site={base}"
    elif any(l.strip().lower() == section.lower() for l in lines):
        idx = insert_at if insert_at is not None else len(lines)
        lines.insert(idx, f"Site={base}")
    else:
        lines += [section, f"Site={base}"]
    tmp = SETTINGS.with_suffix(".ini.tmp")
    tmp.write_bytes(("\r\n".join(lines) + "\r\n").encode("cp932"))
    os.replace(tmp, SETTINGS)


def main():
    children = []
    env = dict(os.environ)
    try:
        if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
            xvfb = subprocess.Popen(["Xvfb", ":77", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    start_new_session=True)  # outlives a Ctrl+C until Marlwick has closed
            children.append(xvfb)
            env["DISPLAY"] = ":77"
            time.sleep(1)
            print("No display: Marlwick runs on Xvfb :77 (take a look with "
                  "`DISPLAY=:77 import -window root shot.png`).")
        demo = subprocess.Popen([sys.executable, str(DEMO), "--port", "0", "--password", DEMO_PASSWORD],
                                stdout=subprocess.PIPE, text=True, start_new_session=True)
        children.append(demo)
        first = demo.stdout.readline().split()
        if len(first) != 2 or first[0] != "PORT":
            sys.exit("The demo site did not start.")
        base = f"http://127.0.0.1:{first[1]}"
        print(f"Demo site at {base} (password: {DEMO_PASSWORD})")
        point_settings_at(base)
        program = subprocess.Popen([str(PROGRAM)] + sys.argv[1:], env=env)
        # Ending the script ends Marlwick the normal way (it saves its settings) before the
        # site and the display go.
        signal.signal(signal.SIGTERM, lambda *_: program.terminate())
        signal.signal(signal.SIGINT, lambda *_: program.terminate())
        return program.wait()
    finally:
        for child in reversed(children):
            child.terminate()
            try:
                child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                child.kill()


if __name__ == "__main__":
    sys.exit(main())
