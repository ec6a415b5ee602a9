#!/usr/bin/env python3
"""Tests of the demo posting site: runs the real server on a free loopback port and talks
HTTP to it. Python 3 standard library only."""

import glob
import html
import http.client
import os
import select
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
from html.parser import HTMLParser

from field_items import MODE_ITEMS, STYLE_ITEMS

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo_site.py")
PASSWORD = "demo-pw"


class DemoSite:
    """One server process on a port of its own choosing."""

    def __init__(self, state_file=None, extra=()):
        cmd = [sys.executable, SERVER, "--port", "0", "--password", PASSWORD] + list(extra)
        if state_file:
            cmd += ["--state-file", state_file]
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ready, _, _ = select.select([self.proc.stdout], [], [], 30)
        line = self.proc.stdout.readline().decode("ascii") if ready else ""
        if not line.startswith("PORT "):
            self.stop()
            raise RuntimeError("demo site did not start: %r" % line)
        self.port = int(line.split()[1])

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()

    def request(self, method, path, body=None, headers=None):
        """(status, headers, body bytes)."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            resp = conn.getresponse()
            return resp.status, resp.headers, resp.read()
        finally:
            conn.close()

    def get_text(self, path):
        status, headers, body = self.request("GET", path)
        if status != 200:
            raise AssertionError("GET %s gave %d" % (path, status))
        return body.decode("cp932")

    def post(self, fields):
        body = urllib.parse.urlencode(fields, encoding="cp932")
        return self.request("POST", "/submit.aspx", body,
                            {"Content-Type": "application/x-www-form-urlencoded"})


def report_form(call, password=PASSWORD, **extra):
    fields = {"__VIEWSTATE": "x", "txt_CallSignTo": call, "txt_Freq": "7001.5",
              "ddl_OperationMode": "5", "ddl_Mode": "2", "txt_QTH": "東京都港区",
              "txt_Comments": "599", "txt_Password": password, "btn_Submit": "書き込み"}
    fields.update(extra)
    return fields


# --- What the site serves -----------------------------------------------------------------
# How the browser pane reads these pages (its own serializer in the real engine) is tested by
# the browser suites; here the site's markup is parsed as it is served.


def body_of(text):
    """The markup between the body's tags, where the pane looks for the markers."""
    start = text.lower().index("<body")
    return text[text.index(">", start) + 1:text.lower().rindex("</body>")]


def has_input(text, **attrs):
    """Whether an input carries all the given attributes with these values."""
    return any(all(i.get(k) == v for k, v in attrs.items()) for i in FormReader(text).all)


def has_link(text, href, **attrs):
    class Links(HTMLParser):
        def __init__(self):
            super().__init__(convert_charrefs=True)
            self.found = False

        def handle_starttag(self, tag, a):
            a = dict(a)
            if tag == "a" and a.get("href") == href and all(a.get(k) == v for k, v in attrs.items()):
                self.found = True

    links = Links()
    links.feed(text)
    return links.found


class FormReader(HTMLParser):
    """Inputs by name, the first of duplicate attributes kept."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.inputs = {}
        self.all = []
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attrs):
        first = {}
        for name, value in attrs:
            first.setdefault(name, value)
        if tag == "input":
            self.all.append(first)
            if "name" in first:
                self.inputs.setdefault(first["name"], first)


# The marker text by which the browser pane tells each page apart.
MARKERS = {"onair": "最新オンエアー情報", "result": "[検索結果]", "search": "データベース検索",
           "report": "レポートの書き込み"}


def option_texts(text, select_name):
    class Options(HTMLParser):
        def __init__(self):
            super().__init__(convert_charrefs=True)
            self.inside = self.in_option = False
            self.texts = []

        def handle_starttag(self, tag, attrs):
            if tag == "select":
                self.inside = dict(attrs).get("name") == select_name
            self.in_option = self.inside and tag == "option"

        def handle_data(self, data):
            if self.in_option:
                self.texts.append(data)
                self.in_option = False

    parser = Options()
    parser.feed(text)
    return parser.texts


# --- Tests -----------------------------------------------------------------------------

class SiteTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.site = DemoSite(os.path.join(cls.tmp.name, "reports.json"))

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()
        cls.tmp.cleanup()


class PageTest(SiteTestCase):
    def test_pages_are_shift_jis_with_their_markers(self):
        class Case:
            def __init__(self, name, path, kind, inputs=(), links=(), texts=()):
                self.name, self.path, self.kind = name, path, kind
                self.inputs, self.links, self.texts = inputs, links, texts

        cases = [
            Case("report page", "/submit.aspx", "report", [dict(name="txt_CallSignTo")]),
            Case("report page any case", "/Submit.ASPX", "report"),
            Case("database search page", "/search.aspx", "search",
                 [dict(name="txt_CallSignTo"), dict(type="submit", value="番号検索"),
                  dict(value="検索")]),
            Case("search result page", "/search.aspx?txt_CallSignTo=JA1%2A&btn_Search=%8C%9F%8D%F5",
                 "result", texts=["データベース検索"]),
            Case("on-air list", "/onair.aspx", "onair",
                 links=[("help.aspx", {"target": "_blank"}), ("submit.aspx", {})]),
            Case("help page", "/help.aspx", "other"),
        ]
        for case in cases:
            with self.subTest(case.name):
                status, headers, raw = self.site.request("GET", case.path)
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], "text/html; charset=shift_jis")
                text = raw.decode("cp932")
                self.assertIn('content="text/html; charset=shift_jis"', text)
                body = body_of(text)
                if case.kind in MARKERS:
                    self.assertIn(MARKERS[case.kind], body)
                else:
                    self.assertFalse([m for m in MARKERS.values() if m in body])
                # Back stays enabled everywhere but on the report page.
                self.assertEqual("レポートの書き込み" in body, case.kind == "report")
                for t in case.texts:
                    self.assertIn(t, body)
                for attrs in case.inputs:
                    self.assertTrue(has_input(body, **attrs), attrs)
                for href, attrs in case.links:
                    self.assertTrue(has_link(body, href, **attrs), href)

    def test_report_page_markup(self):
        status, headers, raw = self.site.request("GET", "/submit.aspx")
        self.assertEqual(status, 200)
        self.assertTrue(any(c.startswith("ReporterQTH=") for c in headers.get_all("Set-Cookie")))
        text = raw.decode("cp932")
        body = body_of(text)
        self.assertTrue(has_input(body, name="txt_Password", type="password", value=""))
        self.assertTrue(has_input(body, type="submit", value="番号検索"))
        self.assertTrue(has_input(body, type="submit", value="書き込み"))
        for needed in ["onclick=", "onchange=", "<script", "<!--", "<table", "__EVENTVALIDATION"]:
            self.assertIn(needed, body)
        inputs = FormReader(body).inputs
        self.assertGreater(len(inputs["__VIEWSTATE"]["value"]), 1000)
        for name in ("txt_CallSignTo", "txt_Freq", "txt_QTH", "txt_Comments"):
            self.assertNotIn("value", inputs[name], name)
            self.assertNotIn("style", inputs[name], name)
        self.assertEqual(inputs["txt_QTHFrom"]["value"], "東京都千代田区")
        self.assertEqual(option_texts(text, "ddl_OperationMode"), list(STYLE_ITEMS))
        self.assertEqual(option_texts(text, "ddl_Mode"), list(MODE_ITEMS))

    def test_reporter_fields_come_from_the_cookies(self):
        cookie = "ReporterCall=JR2XYZ; ReporterQTH=" + urllib.parse.quote("愛知県<名古屋>市")
        status, headers, raw = self.site.request("GET", "/submit.aspx", headers={"Cookie": cookie})
        self.assertEqual(status, 200)
        self.assertIsNone(headers["Set-Cookie"])
        inputs = FormReader(raw.decode("cp932")).inputs
        self.assertEqual(inputs["txt_CallSignFrom"]["value"], "JR2XYZ")
        self.assertEqual(inputs["txt_QTHFrom"]["value"], "愛知県<名古屋>市")
        self.assertNotIn("<名古屋>", raw.decode("cp932"))


class PostingTest(SiteTestCase):
    def onair(self):
        return self.site.get_text("/onair.aspx")

    def test_right_password_stores_and_lists_newest_first(self):
        comment = '<script>alert("x")</script> & 移動 599'
        status, headers, _ = self.site.post(report_form(
            "JA1NEW/1", txt_Comments=comment, ddl_OperationMode="7", ddl_Mode="13",
            txt_QTH="北海道札幌市", txt_CallSignFrom="JR2XYZ"))
        self.assertEqual(status, 303)
        self.assertEqual(headers["Location"], "/onair.aspx")
        self.assertIn("ReporterCall=JR2XYZ", headers["Set-Cookie"])
        status, _, _ = self.site.post(report_form("JA1NEWER"))
        self.assertEqual(status, 303)

        page = self.onair()
        for shown in ("JA1NEW/1", "北海道札幌市", "FT8", "設置場所 - ５０Ｗを超える局の設備の場所より",
                      html.escape(comment), "JR2XYZ"):
            self.assertIn(shown, page)
        self.assertNotIn("<script>alert", page)
        self.assertLess(page.index("JA1NEWER"), page.index("JA1NEW/1"))

    def test_refused_posts_show_the_report_page_and_store_nothing(self):
        class Case:
            def __init__(self, name, fields, message):
                self.name, self.fields, self.message = name, fields, message

        cases = [
            Case("wrong password", report_form("JA1BAD", password="nope"), "パスワードが違います"),
            Case("empty password", report_form("JA1BAD", password=""), "パスワードが違います"),
            Case("password differs in case", report_form("JA1BAD", password=PASSWORD.upper()),
                 "パスワードが違います"),
            Case("no call sign", report_form(" "), "コールサインを入力"),
            Case("style code not on the page", report_form("JA1BAD", ddl_OperationMode="11"),
                 "値が正しくありません"),
            Case("mode code not a number", report_form("JA1BAD", ddl_Mode="CW"),
                 "値が正しくありません"),
            Case("comment too long", report_form("JA1BAD", txt_Comments="あ" * 201), "長すぎます"),
            Case("number search button", dict(report_form("JA1BAD"), btn_NumSearch="番号検索",
                                                btn_Submit=None), "番号検索"),
        ]
        for case in cases:
            with self.subTest(case.name):
                fields = {k: v for k, v in case.fields.items() if v is not None}
                status, _, raw = self.site.post(fields)
                self.assertEqual(status, 200)
                body = body_of(raw.decode("cp932"))
                self.assertIn(MARKERS["report"], body)
                self.assertIn(case.message, body)
                self.assertTrue(has_input(body, name="txt_Password", value=""))
                self.assertNotIn("JA1BAD", self.onair())

    def test_bad_requests_are_refused(self):
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        cases = [
            ("unknown path", "GET", "/default.aspx", None, {}, 404),
            ("post to the on-air list", "POST", "/onair.aspx", "a=1", form, 405),
            ("body too large", "POST", "/submit.aspx", None,
             dict(form, **{"Content-Length": "10000000"}), 413),
            ("content length not a number", "POST", "/submit.aspx", None,
             dict(form, **{"Content-Length": "abc"}), 400),
            ("not a form", "POST", "/submit.aspx", "--x\r\n",
             {"Content-Type": "multipart/form-data; boundary=x"}, 415),
        ]
        for name, method, path, body, headers, expected in cases:
            with self.subTest(name):
                status, _, _ = self.site.request(method, path, body, headers)
                self.assertEqual(status, expected)

    def test_fault_paths_answer_as_a_broken_server(self):
        cases = [
            ("error page", "/fault/error.aspx", 500, b"Server Error"),
            ("empty error", "/fault/empty-error.aspx", 500, b""),
            ("no content", "/fault/no-content.aspx", 204, b""),
        ]
        for name, path, expected, body in cases:
            with self.subTest(name):
                status, _, raw = self.site.request("GET", path)
                self.assertEqual(status, expected)
                self.assertEqual(bool(raw), bool(body))
                self.assertIn(body, raw)
        with self.assertRaises(http.client.RemoteDisconnected):
            self.site.request("GET", "/fault/hang-up.aspx")
        self.assertEqual(self.site.request("GET", "/help.aspx")[0], 200)  # still serving

    def test_root_redirects_to_the_onair_list(self):
        status, headers, _ = self.site.request("GET", "/")
        self.assertEqual(status, 302)
        self.assertEqual(headers["Location"], "/onair.aspx")

    def test_broken_shift_jis_is_stored_with_replacement_characters(self):
        body = "txt_CallSignTo=JA1ODD&txt_Comments=%82%FF%81&txt_Password=" + PASSWORD
        status, _, _ = self.site.request("POST", "/submit.aspx", body,
                                         {"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(status, 303)
        page = self.onair()
        self.assertIn("JA1ODD", page)
        self.assertIn("&#65533;", page)


class SearchTest(SiteTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for call in ("JA1AAA", "JA1BBB/1", "JH1CCC", "7K1DDD"):
            status, _, _ = cls.site.post(report_form(call))
            assert status == 303, call

    def search(self, query):
        text = self.site.get_text("/search.aspx?" + urllib.parse.urlencode(
            {"txt_CallSignTo": query, "btn_Search": "検索"}, encoding="cp932"))
        self.assertIn(MARKERS["result"], body_of(text))
        return text

    def test_wildcard_search(self):
        cases = [
            ("prefix", "JA1*", ["JA1AAA", "JA1BBB/1"], ["JH1CCC", "7K1DDD"]),
            ("lower case", "ja1a*", ["JA1AAA"], ["JA1BBB/1"]),
            ("call sign without suffix", "JA1BBB*", ["JA1BBB/1"], ["JA1AAA"]),
            ("star inside", "J*1C*", ["JH1CCC"], ["JA1AAA"]),
            ("exact", "7K1DDD", ["7K1DDD"], ["JA1AAA"]),
            ("exact is not a prefix", "JA1BBB", [], ["JA1BBB/1"]),
            ("only stars", "***", ["JA1AAA", "7K1DDD"], []),
        ]
        for name, query, found, absent in cases:
            with self.subTest(name):
                text = self.search(query)
                for call in found:
                    self.assertIn("<b>%s</b>" % call, text)
                for call in absent:
                    self.assertNotIn("<b>%s</b>" % call, text)

    def test_query_is_escaped_on_the_result_page(self):
        text = self.search('<img src=x onerror="y">*')
        self.assertNotIn("<img src=x", text)
        self.assertIn("&lt;img src=x", text)


class StateFileTest(unittest.TestCase):
    def test_reports_survive_a_restart(self):
        with tempfile.TemporaryDirectory() as tmp:
            state = os.path.join(tmp, "reports.json")
            site = DemoSite(state)
            try:
                self.assertEqual(site.post(report_form("JA1KEEP", txt_QTH="京都府"))[0], 303)
            finally:
                site.stop()
            site = DemoSite(state)
            try:
                page = site.get_text("/onair.aspx")
                self.assertIn("JA1KEEP", page)
                self.assertIn("京都府", page)
            finally:
                site.stop()

    def test_unreadable_state_file_is_kept_aside(self):
        with tempfile.TemporaryDirectory() as tmp:
            state = os.path.join(tmp, "reports.json")
            with open(state, "w", encoding="utf-8") as f:
                f.write('{"reports": [ {"call": "JA1OLD"')
            site = DemoSite(state)
            try:
                self.assertNotIn("JA1OLD", site.get_text("/onair.aspx"))
                self.assertEqual(site.post(report_form("JA1NEXT"))[0], 303)
            finally:
                site.stop()
            broken = glob.glob(state + ".broken-*")
            self.assertEqual(len(broken), 1)
            with open(broken[0], encoding="utf-8") as f:
                self.assertIn("JA1OLD", f.read())


class BenchmarkOptionTest(unittest.TestCase):
    def test_padded_page_with_timing_is_still_one_report_page(self):
        site = DemoSite(extra=["--pad-kb", "80", "--timing"])
        try:
            text = site.get_text("/submit.aspx")
            self.assertTrue(78 * 1024 < len(text.encode("cp932")) < 90 * 1024)
            body = body_of(text)
            self.assertIn(MARKERS["report"], body)
            self.assertGreater(body.count('<td class="mode">CW</td>'), 50)
            self.assertEqual(len([i for i in FormReader(body).all if i.get("name") == "txt_CallSignTo"]), 1)
            self.assertIn("/__timing?id=1&ev=", text)
            self.assertEqual(site.request("GET", "/__timing?id=1&ev=load")[0], 204)
            ready, _, _ = select.select([site.proc.stdout], [], [], 10)
            self.assertTrue(ready)
            self.assertEqual(site.proc.stdout.readline().decode("ascii"),
                             "TIMING 1 bytes %d\n" % len(text.encode("cp932")))
            self.assertRegex(site.proc.stdout.readline().decode("ascii"), r"^TIMING 1 load \d+\.\d$")
            # Unknown pages and events are answered and not reported.
            self.assertEqual(site.request("GET", "/__timing?id=99&ev=load")[0], 204)
        finally:
            site.stop()
        plain = DemoSite()
        try:
            self.assertEqual(plain.request("GET", "/__timing?id=1&ev=load")[0], 404)
            self.assertNotIn("__timing", plain.get_text("/submit.aspx"))
        finally:
            plain.stop()


if __name__ == "__main__":
    unittest.main()
