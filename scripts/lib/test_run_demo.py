#!/usr/bin/env python3
"""scripts/run's helpers: one demo password per checkout, and the terminal keeps Marlwick's
own lines only."""
import io
import os
import pathlib
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import run_demo  # noqa: E402


class DemoPassword(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.file = pathlib.Path(self.folder.name) / "demo-password"
        patcher = mock.patch.object(run_demo, "PASSWORD_FILE", self.file)
        patcher.start()
        self.addCleanup(patcher.stop)
        self.addCleanup(self.folder.cleanup)
        env = mock.patch.dict(os.environ)
        env.start()
        self.addCleanup(env.stop)
        os.environ.pop("MARLWICK_DEMO_PASSWORD", None)

    def test_made_once_and_kept_for_later_starts(self):
        first = run_demo.demo_password()
        self.assertEqual(run_demo.demo_password(), first)
        self.assertEqual(self.file.read_text().strip(), first)
        self.assertEqual(self.file.stat().st_mode & 0o777, 0o600)

    def test_environment_wins_and_is_not_stored(self):
        os.environ["MARLWICK_DEMO_PASSWORD"] = "given"
        self.assertEqual(run_demo.demo_password(), "given")
        self.assertFalse(self.file.exists())

    def test_unusable_stored_password_is_replaced(self):
        for stored in [b"", b"\xff\xfe", b"not hex\n", b"abc\n"]:
            with self.subTest(stored=stored):
                self.file.write_bytes(stored)
                made = run_demo.demo_password()
                self.assertRegex(made, r"^[0-9a-f]{6}$")
                self.assertEqual(run_demo.demo_password(), made)


@unittest.skipUnless(os.environ.get("MARLWICK_SETTINGS_TOOL"), "marlwick-settings not built")
class DemoSiteAddress(unittest.TestCase):
    """The demo's address goes into the settings file by the program's own rules."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.file = pathlib.Path(self.folder.name) / "marlwick.ini"
        self.tool = os.environ["MARLWICK_SETTINGS_TOOL"]

    def point(self, base):
        with mock.patch.object(sys, "stdout", io.StringIO()):
            run_demo.point_settings_at(base, self.file, self.tool)

    def test_address_set_and_replaced_keeping_the_rest(self):
        self.file.write_bytes("[Main]\r\nQTH=東京都\r\n[リンク]\r\nsite = http://127.0.0.1:1\r\n"
                              .encode("cp932"))
        self.point("http://127.0.0.1:4242")
        self.assertEqual(self.file.read_bytes().decode("cp932"),
                         "[Main]\r\nQTH=東京都\r\n[リンク]\r\nsite=http://127.0.0.1:4242\r\n")

    def test_new_file_gets_the_section(self):
        self.point("http://127.0.0.1:4242")
        self.assertEqual(self.file.read_bytes().decode("cp932"),
                         "[リンク]\r\nSite=http://127.0.0.1:4242\r\n")

    def test_another_site_is_left_alone(self):
        original = "[リンク]\r\nSite=https://sorrel.example\r\n".encode("cp932")
        self.file.write_bytes(original)
        self.point("http://127.0.0.1:4242")
        self.assertEqual(self.file.read_bytes(), original)


class TerminalLines(unittest.TestCase):
    def test_engine_notices_dropped_own_lines_kept(self):
        program_output = io.StringIO("Sandboxing disabled by user.\n"
                                     "marlwick: own line\n"
                                     "Sandboxing disabled by user. (not the notice)\n")
        terminal = io.StringIO()
        with mock.patch.object(sys, "stderr", terminal):
            run_demo.pass_own_lines(program_output)
        self.assertEqual(terminal.getvalue(),
                         "marlwick: own line\nSandboxing disabled by user. (not the notice)\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
