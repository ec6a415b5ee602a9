#!/usr/bin/env python3
"""Starts the demo posting site on a free loopback port and Marlwick pointed at it.

Without a display, Marlwick gets its own Xvfb. The settings file beside the program is given
the demo site's address unless it already names another site. The demo password is made once
per checkout and kept beside the build (build/demo-password), so the password Marlwick saved
last time still works; MARLWICK_DEMO_PASSWORD overrides it. With --simlogger the simulated
Hamlog runs under Wine with tools/simlogger/sample.log, for trying the Hamlog button.
"""
import os
import pathlib
import re
import secrets
import signal
import shutil
import subprocess
import sys
import threading

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
PROGRAM = BUILD / "marlwick"
SETTINGS = PROGRAM.with_suffix(".ini")
SETTINGS_TOOL = BUILD / "marlwick-settings"
DEMO = ROOT / "tools" / "demo_site" / "demo_site.py"
PASSWORD_FILE = BUILD / "demo-password"
SIMLOGGER = ROOT / "build-win32" / "win32bin" / "marlwick-simlogger.exe"
SAMPLE_LOG = ROOT / "tools" / "simlogger" / "sample.log"
LOOPBACK = re.compile(r"^https?://(127\.0\.0\.1|localhost|\[::1\])(:\d+)?/?$", re.I)


def demo_password():
    """MARLWICK_DEMO_PASSWORD, else the checkout's own, made at the first run."""
    given = os.environ.get("MARLWICK_DEMO_PASSWORD")
    if given:
        return given
    try:
        kept = PASSWORD_FILE.read_text(encoding="ascii").strip()
        if re.fullmatch(r"[0-9a-f]{6,64}", kept):
            return kept
    except (OSError, UnicodeDecodeError):
        pass
    made = secrets.token_hex(3)
    fd = os.open(PASSWORD_FILE, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="ascii") as out:
        out.write(made + "\n")
    return made


def quiet_engine(env):
    """Keeps the terminal for Marlwick's own lines: no engine settings dump, no warning about
    a missing runtime folder, no Chromium log below its fatal level."""
    rules = env.get("QT_LOGGING_RULES", "")
    env["QT_LOGGING_RULES"] = ";".join(r for r in [rules, "qt.webenginecontext.info=false"] if r)
    flags = env.get("QTWEBENGINE_CHROMIUM_FLAGS", "")
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = (flags + " --log-level=3").strip()
    runtime = env.get("XDG_RUNTIME_DIR")
    if not runtime or not os.path.isdir(runtime):
        private = pathlib.Path(f"/tmp/runtime-{os.getuid()}")
        private.mkdir(mode=0o700, exist_ok=True)
        if private.stat().st_uid == os.getuid() and not private.is_symlink():
            private.chmod(0o700)
            env["XDG_RUNTIME_DIR"] = str(private)


# The engine's own notice when the scripts turn its sandbox off (as root).
ENGINE_LINES = {"Sandboxing disabled by user."}


def pass_own_lines(stream):
    """Copies Marlwick's error output to ours, without the engine's notices."""
    for line in stream:
        if line.rstrip("\n") not in ENGINE_LINES:
            sys.stderr.write(line)
            sys.stderr.flush()


def start_simlogger(env):
    """The simulated Hamlog under Wine, in the same Wine prefix as Marlwick's helper."""
    if not SIMLOGGER.exists() or not shutil.which("wine"):
        sys.exit("The simulated logger needs Wine and the Windows build (scripts/run --simlogger).")
    wine_env = dict(env, WINEDEBUG="-all", LC_ALL="ja_JP.UTF-8")
    logger = subprocess.Popen(["wine", str(SIMLOGGER), f"--log={SAMPLE_LOG}", "--input=1", "--select=2"],
                              env=wine_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    print("Simulated Hamlog started under Wine with tools/simlogger/sample.log "
          "(press the Hamlog button).")
    return logger


def point_settings_at(base, settings=None, tool=None):
    """Sets リンク/Site to `base`, keeping a value that names a site other than a demo one.
    The file is read and written by the program's own rules (marlwick-settings)."""
    settings = settings or SETTINGS
    tool = tool or SETTINGS_TOOL
    current = subprocess.run([str(tool), str(settings), "get", "リンク", "Site"], check=True,
                             capture_output=True, text=True).stdout.rstrip("\n")
    if current and not LOOPBACK.match(current):
        print(f"Settings name the site {current}; leaving them as they are.")
        return
    subprocess.run([str(tool), str(settings), "set", "リンク", "Site", base], check=True)


def start_xvfb():
    """A display of our own on the first free number (Xvfb picks it and tells us)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stderr=subprocess.DEVNULL,  # its probing of busy display numbers
                            start_new_session=True)  # outlives a Ctrl+C until Marlwick has closed
    os.close(write_end)
    with os.fdopen(read_end) as answer:
        number = answer.readline().strip()
    if not number.isdigit():
        xvfb.kill()
        sys.exit("Xvfb did not start.")
    return xvfb, f":{number}"


def main():
    children = []
    env = dict(os.environ)
    args = sys.argv[1:]
    with_simlogger = "--simlogger" in args
    args = [a for a in args if a != "--simlogger"]
    password = demo_password()
    quiet_engine(env)
    try:
        if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
            xvfb, display = start_xvfb()
            children.append(xvfb)
            env["DISPLAY"] = display
            print(f"No display: Marlwick runs on Xvfb {display} (take a look with "
                  f"`DISPLAY={display} import -window root shot.png`).")
        demo = subprocess.Popen([sys.executable, str(DEMO), "--port", "0", "--password", password],
                                stdout=subprocess.PIPE, text=True, start_new_session=True)
        children.append(demo)
        first = demo.stdout.readline().split()
        if len(first) != 2 or first[0] != "PORT":
            sys.exit("The demo site did not start.")
        base = f"http://127.0.0.1:{first[1]}"
        print(f"Demo site at {base} (password: {password})")
        point_settings_at(base)
        if with_simlogger:
            children.append(start_simlogger(env))
        program = subprocess.Popen([str(PROGRAM)] + args, env=env, stderr=subprocess.PIPE,
                                   text=True, errors="replace")
        copier = threading.Thread(target=pass_own_lines, args=(program.stderr,), daemon=True)
        copier.start()
        # Ending the script ends Marlwick the normal way (it saves its settings) before the
        # site and the display go.
        signal.signal(signal.SIGTERM, lambda *_: program.terminate())
        signal.signal(signal.SIGINT, lambda *_: program.terminate())
        status = program.wait()
        copier.join(timeout=2)
        return status
    finally:
        for child in reversed(children):
            child.terminate()
            try:
                child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                child.kill()


if __name__ == "__main__":
    sys.exit(main())
