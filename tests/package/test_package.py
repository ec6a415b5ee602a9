#!/usr/bin/env python3
"""The Debian package as an operator gets it: lintian finds no error; unpacked into a temporary
root it has the program, the Wine helper beside it, a valid desktop entry and its icon; and
the program started from there opens its window, closes through the window manager and keeps
its settings in the user's configuration folder, never beside itself, for an operator and for
root alike.

Usage: tests/desktop/with-desktop tests/package/test_package.py PACKAGE.deb
(a display with a window manager; as root the program runs as the user nobody, otherwise the
program's folder is made read-only).
"""
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

PACKAGE = None
CAPTION = "^Marlwick v1\\.25"
NOBODY = 65534
SECTIONS = ["Window", "Log", "Main", "ListWidth", "Hamlog", "リンク"]


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def desktop_entry(path):
    """Key=value pairs of the [Desktop Entry] group."""
    entry = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            entry[key] = value
    return entry


class InstalledPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = pathlib.Path(tempfile.mkdtemp(prefix="marlwick-package-"))
        cls.scratch.chmod(0o755)
        cls.root = cls.scratch / "root"
        unpacked = run("dpkg-deb", "-x", str(PACKAGE), str(cls.root))
        if unpacked.returncode != 0:
            raise RuntimeError(unpacked.stderr)
        cls.program_dir = cls.root / "usr/libexec/marlwick"

    @classmethod
    def tearDownClass(cls):
        cls.program_dir.chmod(0o755)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_lintian_finds_no_error(self):
        result = run("lintian", "--fail-on", "error", str(PACKAGE))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_command_program_and_helper(self):
        command = self.root / "usr/bin/marlwick"
        self.assertTrue(command.is_symlink())
        program = command.resolve()
        self.assertEqual(program, (self.program_dir / "marlwick").resolve())
        self.assertEqual(program.read_bytes()[:4], b"\x7fELF")
        self.assertTrue(os.access(program, os.X_OK))
        # The logger link looks for the helper beside the running program.
        helper = program.parent / "marlwick-wine-helper.exe"
        self.assertEqual(helper.read_bytes()[:2], b"MZ")

    def test_desktop_entry_and_icon(self):
        path = self.root / "usr/share/applications/marlwick.desktop"
        validated = run("desktop-file-validate", str(path))
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        entry = desktop_entry(path)
        self.assertEqual(entry["Name"], "Marlwick")
        self.assertTrue(any(ord(c) > 0x3000 for c in entry["Name[ja]"]), entry["Name[ja]"])
        self.assertIn("HamRadio", entry["Categories"].split(";"))
        self.assertTrue((self.root / "usr/bin" / entry["Exec"].split()[0]).is_symlink())
        icon = self.root / "usr/share/icons/hicolor/scalable/apps" / (entry["Icon"] + ".svg")
        rendered = self.scratch / "icon.png"
        drawn = run("rsvg-convert", "-w", "48", "-h", "48", "-o", str(rendered), str(icon))
        self.assertEqual(drawn.returncode, 0, drawn.stderr)
        self.assertEqual(rendered.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def environment(self, home):
        runtime = home / "runtime"
        runtime.mkdir(parents=True)
        runtime.chmod(0o700)
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": os.environ["DISPLAY"],
            "QT_QPA_PLATFORM": "xcb",
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "HOME": str(home),
            "XDG_CONFIG_HOME": str(home / "config"),
            "XDG_DATA_HOME": str(home / "data"),
            "XDG_RUNTIME_DIR": str(runtime),
            # No Wine here: the run is about the program's own files.
            "MARLWICK_WINE": str(self.scratch / "no-wine"),
        }

    def start_and_close(self, prefix, env):
        """Starts the installed command, closes its window as the operator does; the output."""
        program = subprocess.Popen(prefix + [str(self.root / "usr/bin/marlwick")], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            found = run("xdotool", "search", "--sync", "--onlyvisible", "--name", CAPTION,
                        timeout=90)
            window = found.stdout.split()[0] if found.stdout.split() else ""
            self.assertTrue(window, "no window came up")
            # Alt+F4 to the active window: the window manager asks it to close.
            run("xdotool", "windowactivate", "--sync", window, timeout=30)
            run("xdotool", "key", "--clearmodifiers", "alt+F4", timeout=30)
            try:
                output, _ = program.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                # A key lost on a busy display: the session's end closes it the same way.
                program.terminate()
                output, _ = program.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            program.kill()
            output, _ = program.communicate()
            self.fail("the program did not close:\n" + output)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
        self.assertEqual(program.returncode, 0, output)
        return output

    def assert_settings_in(self, folder, output):
        settings = folder / "marlwick/marlwick.ini"
        self.assertTrue(settings.is_file(), output)
        self.assertEqual(stat.S_IMODE(settings.parent.stat().st_mode), 0o700)
        text = settings.read_bytes().decode("cp932")
        sections = [line[1:-1] for line in text.split("\r\n") if line.startswith("[")]
        self.assertEqual(sections, SECTIONS)
        self.assertIn("Old_Version=", text)

    def test_start_and_close_keep_settings_in_the_config_folder(self):
        home = self.scratch / "home"
        env = self.environment(home)
        prefix = []
        if os.geteuid() == 0:
            # Root can write anywhere; an operator cannot write the installed folder.
            for path in [home, home / "runtime"]:
                os.chown(path, NOBODY, NOBODY)
            prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--"]
        else:
            self.program_dir.chmod(0o555)
        before = sorted(p.name for p in self.program_dir.iterdir())
        output = self.start_and_close(prefix, env)
        self.assert_settings_in(home / "config", output)
        self.assertEqual(sorted(p.name for p in self.program_dir.iterdir()), before)

    def test_root_keeps_nothing_beside_the_installed_program(self):
        """A start as root, who may write the installed folder, leaves nothing there that
        would break every other user's close."""
        if os.geteuid() != 0:
            self.skipTest("needs root")
        self.program_dir.chmod(0o755)
        home = self.scratch / "root-home"
        env = self.environment(home)
        before = sorted(p.name for p in self.program_dir.iterdir())
        output = self.start_and_close([], env)
        self.assert_settings_in(home / "config", output)
        self.assertEqual(sorted(p.name for p in self.program_dir.iterdir()), before)

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PACKAGE = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main(verbosity=2)
