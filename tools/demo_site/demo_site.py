#!/usr/bin/env python3
"""Demo posting site for Marlwick: a small loopback HTTP server with the report, search and
on-air pages of the posting site, in Shift_JIS and ASP.NET-style markup.

    demo_site.py --port 0 --password SECRET [--state-file reports.json] [--verbose]
                 [--pad-kb N] [--timing]

The first line on stdout is "PORT <n>" with the port actually bound. For benchmarks,
--pad-kb fills the submit page with recent reports to about N KB, and --timing has each
submit page report its load event, the moments its call-sign field is filled and its style
list highlighted, and the first frame after each: the server prints
"TIMING <page> <moment> <ms>" (moments in TIMING_EVENTS), counted on its own clock from the
page's request (and "TIMING <page> bytes <n>" when it serves the page). The paths under /fault/ answer as
a broken server would (see FAULTS). Python 3 standard library only.
"""

import argparse
import hmac
import http.server
import json
import os
import signal
import socket
import sys
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True  # keep the source folder clean when run from it
from site_pages import (MODE_ITEMS, STYLE_ITEMS, padding_reports, render_help_page,  # noqa: E402
                        render_onair_page, render_search_page, render_submit_page,
                        timing_script)

# Browsers read a page labelled shift_jis as Windows-31J, which Python calls cp932.
ENCODING = "cp932"
CONTENT_TYPE = "text/html; charset=shift_jis"

MAX_BODY = 64 * 1024
FIELD_LIMITS = {
    "txt_CallSignTo": 20, "txt_Freq": 20, "txt_QTH": 100, "txt_Comments": 200,
    "txt_CallSignFrom": 20, "txt_QTHFrom": 100,
}
MAX_SEARCH = 40
MAX_REPORTS = 10000     # oldest reports are dropped beyond this
ONAIR_ROWS = 100
SEARCH_ROWS = 200

DEFAULT_REPORTER_CALL = "JA1ZZZ"
DEFAULT_REPORTER_QTH = "東京都千代田区"
COOKIE_CALL = "ReporterCall"
COOKIE_QTH = "ReporterQTH"


def clean(text):
    """Control characters become blanks; leading and trailing blanks go."""
    return "".join(" " if ord(c) < 32 or c == "\x7f" else c for c in text).strip()


def parse_form(raw):
    """Decodes application/x-www-form-urlencoded bytes whose escapes stand for code page 932
    bytes. The first of repeated names wins; undecodable bytes become U+FFFD."""
    def decode(part):
        return urllib.parse.unquote_to_bytes(part.replace(b"+", b" ")).decode(ENCODING, "replace")

    fields = {}
    for pair in raw.split(b"&"):
        if pair:
            name, _, value = pair.partition(b"=")
            fields.setdefault(decode(name), decode(value))
    return fields


def read_cookies(header):
    cookies = {}
    for part in (header or "").split(";"):
        name, sep, value = part.strip().partition("=")
        if sep and name:
            cookies.setdefault(name, urllib.parse.unquote(value.strip(), "utf-8", "replace"))
    return cookies


def wildcard_match(pattern, text):
    """True when text matches pattern, where "*" stands for any run of characters. Case does
    not count. Linear backtracking, so no pattern can make it slow."""
    p, t = pattern.upper(), text.upper()
    pi = ti = 0
    star, mark = -1, 0
    while ti < len(t):
        if pi < len(p) and p[pi] == "*":
            star, mark = pi, ti
            pi += 1
        elif pi < len(p) and p[pi] == t[ti]:
            pi += 1
            ti += 1
        elif star >= 0:
            mark += 1
            pi, ti = star + 1, mark
        else:
            return False
    while pi < len(p) and p[pi] == "*":
        pi += 1
    return pi == len(p)


# Answers that give the browser no usable page, for trying how a client copes with them.
FAULTS = {
    "/fault/error.aspx": "error",              # 500 with the server's own error page
    "/fault/empty-error.aspx": "empty-error",  # 500 with an empty body
    "/fault/no-content.aspx": "no-content",    # 204
    "/fault/hang-up.aspx": "hang-up",          # connection closed without an answer
}
SERVER_ERROR_PAGE = """<html><head><title>Runtime Error</title></head>
<body bgcolor="white"><h1>Server Error in '/' Application.</h1>
<h2><i>Runtime Error</i></h2></body></html>
"""

# What a timed page reports (site_pages.timing_script).
TIMING_EVENTS = {"load", "filled", "styled", "load-frame", "filled-frame", "styled-frame"}

REPORT_KEYS = ("time", "call", "freq", "style", "mode", "qth", "comment", "reporter", "reporterQth")


class ReportStore:
    """The posted reports, oldest first, optionally kept in a JSON file that is rewritten
    whole (temporary file and rename) after every post."""

    def __init__(self, path=None):
        self._lock = threading.Lock()
        self._path = path
        self._reports = []
        if path:
            self._load()

    def _load(self):
        try:
            with open(self._path, "r", encoding="utf-8") as f:
                data = json.load(f)
            if not isinstance(data, dict) or not isinstance(data.get("reports"), list):
                raise ValueError("no report list")
        except FileNotFoundError:
            return
        except (OSError, ValueError) as e:
            # Keep the unreadable file for inspection instead of overwriting it later.
            aside = "%s.broken-%d" % (self._path, int(time.time()))
            print("demo_site: state file %s unreadable (%s); moved to %s"
                  % (self._path, e, aside), file=sys.stderr)
            try:
                os.replace(self._path, aside)
            except OSError:
                self._path = None
                print("demo_site: cannot move it aside; reports will not be saved",
                      file=sys.stderr)
            return
        for item in data["reports"]:
            if isinstance(item, dict) and all(isinstance(item.get(k, ""), str) for k in REPORT_KEYS):
                self._reports.append({k: item.get(k, "") for k in REPORT_KEYS})
        del self._reports[:-MAX_REPORTS]

    def _save(self):
        tmp = self._path + ".tmp"
        try:
            with open(tmp, "w", encoding="utf-8") as f:
                json.dump({"reports": self._reports}, f, ensure_ascii=False, indent=1)
                f.flush()
                os.fsync(f.fileno())
            os.replace(tmp, self._path)
        except OSError as e:
            print("demo_site: cannot save %s: %s" % (self._path, e), file=sys.stderr)

    def add(self, report):
        with self._lock:
            self._reports.append(report)
            del self._reports[:-MAX_REPORTS]
            if self._path:
                self._save()

    def newest(self, limit, pattern=None):
        with self._lock:
            found = [r for r in reversed(self._reports)
                     if pattern is None or wildcard_match(pattern, r["call"])]
        return found[:limit]


class DemoSiteServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port, password, store, verbose=False, pad_kb=0, timing=False):
        self.password = password
        self.store = store
        self.verbose = verbose
        self.padding = padding_reports(pad_kb * 1024) if pad_kb > 0 else []
        self.timing = timing
        self.timing_lock = threading.Lock()
        self.requested = {}  # page id -> monotonic time of its request
        super().__init__(("127.0.0.1", port), DemoSiteHandler)

    def handle_error(self, request, client_address):
        # Dropped connections are normal for a browser; a caller that never reads stderr
        # must not be able to block the server with tracebacks.
        if self.verbose:
            super().handle_error(request, client_address)


class DemoSiteHandler(http.server.BaseHTTPRequestHandler):
    server_version = "SorrelDemo/1.0"
    protocol_version = "HTTP/1.1"
    timeout = 30    # a silent client cannot hold a thread for ever

    def version_string(self):
        return self.server_version

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)

    # Paths are case-insensitive, as on IIS.
    def _route(self):
        path, _, query = self.path.partition("?")
        query = query.partition("#")[0]
        return path.lower(), query.encode("latin-1", "replace")

    def do_GET(self):
        path, query = self._route()
        if path == "/":
            self._redirect(302, "/onair.aspx")
        elif path == "/submit.aspx":
            started = time.monotonic()
            call, qth, cookies = self._reporter()
            head = ""
            if self.server.timing:
                with self.server.timing_lock:
                    page_id = len(self.server.requested) + 1
                    self.server.requested[page_id] = started
                head = timing_script(page_id)
            text = render_submit_page(call, qth, recent=self.server.padding, head=head)
            if self.server.timing:
                print("TIMING %d bytes %d" % (page_id, len(text.encode(ENCODING, "xmlcharrefreplace"))),
                      flush=True)
            self._send_page(text, cookies=cookies)
        elif path == "/__timing" and self.server.timing:
            self._timing(parse_form(query))
        elif path == "/search.aspx":
            self._search(parse_form(query))
        elif path == "/onair.aspx":
            self._send_page(render_onair_page(self.server.store.newest(ONAIR_ROWS)))
        elif path == "/help.aspx":
            self._send_page(render_help_page())
        elif path in FAULTS:
            self._fault(FAULTS[path])
        else:
            self.send_error(404, "Not Found")

    def do_HEAD(self):
        self.do_GET()

    def do_POST(self):
        path, _ = self._route()
        if path != "/submit.aspx":
            known = path in ("/", "/search.aspx", "/onair.aspx", "/help.aspx")
            self.send_error(405 if known else 404)
            return
        raw = self._read_body()
        if raw is not None:
            self._post_report(parse_form(raw))

    def _read_body(self):
        """The request body, or None after an error answer."""
        if self.headers.get("Transfer-Encoding"):
            self.send_error(411, "Content-Length required")
            return None
        length = self.headers.get("Content-Length")
        if length is None:
            self.send_error(411, "Content-Length required")
            return None
        length = length.strip()
        size = int(length) if length.isascii() and length.isdigit() else -1
        if size < 0:
            self.send_error(400, "Bad Content-Length")
            return None
        if size > MAX_BODY:
            self.send_error(413, "Request body too large")
            return None
        if self.headers.get_content_type() != "application/x-www-form-urlencoded":
            self.send_error(415, "Form data expected")
            return None
        raw = self.rfile.read(size)
        if len(raw) < size:
            self.close_connection = True
            return None
        return raw

    def _reporter(self):
        """Reporter call and QTH from the cookies, with the Set-Cookie lines that give a
        first-time visitor the demo defaults."""
        cookies = read_cookies(self.headers.get("Cookie"))
        call = clean(cookies.get(COOKIE_CALL, ""))[:FIELD_LIMITS["txt_CallSignFrom"]]
        qth = clean(cookies.get(COOKIE_QTH, ""))[:FIELD_LIMITS["txt_QTHFrom"]]
        if call and qth:
            return call, qth, []
        call = call or DEFAULT_REPORTER_CALL
        qth = qth or DEFAULT_REPORTER_QTH
        return call, qth, self._reporter_cookies(call, qth)

    @staticmethod
    def _reporter_cookies(call, qth):
        attrs = "; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax"
        return ["%s=%s%s" % (COOKIE_CALL, urllib.parse.quote(call, safe=""), attrs),
                "%s=%s%s" % (COOKIE_QTH, urllib.parse.quote(qth, safe=""), attrs)]

    def _post_report(self, fields):
        cookie_call, cookie_qth, _ = self._reporter()
        if "btn_NumSearch" in fields and "btn_Submit" not in fields:
            self._send_page(render_submit_page(
                cookie_call, cookie_qth, ["番号検索はこのデモサイトでは使えません。"]))
            return

        values = {name: clean(fields.get(name, "")) for name in FIELD_LIMITS}
        errors = []
        given = fields.get("txt_Password", "").encode("utf-8")
        if not hmac.compare_digest(given, self.server.password.encode("utf-8")):
            errors.append("パスワードが違います。")
        if not values["txt_CallSignTo"]:
            errors.append("運用局のコールサインを入力してください。")
        for name, limit in FIELD_LIMITS.items():
            if len(values[name]) > limit:
                errors.append("入力が長すぎます (%s は %d 文字まで)。" % (name, limit))
        style = self._item(fields, "ddl_OperationMode", STYLE_ITEMS)
        mode = self._item(fields, "ddl_Mode", MODE_ITEMS)
        if style is None or mode is None:
            errors.append("運用スタイルまたは運用モードの値が正しくありません。")
        reporter = values["txt_CallSignFrom"] or cookie_call
        reporter_qth = values["txt_QTHFrom"] or cookie_qth
        if errors:
            # The form comes back empty, as on the real site; Marlwick fills it again.
            self._send_page(render_submit_page(cookie_call, cookie_qth, errors, "error"))
            return

        self.server.store.add({
            "time": time.strftime("%Y/%m/%d %H:%M:%S"),
            "call": values["txt_CallSignTo"], "freq": values["txt_Freq"],
            "style": style, "mode": mode, "qth": values["txt_QTH"],
            "comment": values["txt_Comments"], "reporter": reporter,
            "reporterQth": reporter_qth,
        })
        self._redirect(303, "/onair.aspx", self._reporter_cookies(reporter, reporter_qth))

    @staticmethod
    def _item(fields, name, items):
        """The option text for the posted code; the placeholder when the field is absent,
        None for a code that is not on the page."""
        code = fields.get(name, "0").strip()
        if code.isascii() and code.isdigit() and int(code) < len(items):
            return items[int(code)]
        return None

    def _timing(self, fields):
        now = time.monotonic()
        page_id, event = fields.get("id", ""), fields.get("ev", "")
        with self.server.timing_lock:
            started = self.server.requested.get(int(page_id)) if page_id.isdigit() else None
            if started is not None and event in TIMING_EVENTS:
                print("TIMING %s %s %.1f" % (page_id, event, (now - started) * 1000), flush=True)
        self.send_response(204)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _search(self, fields):
        if "txt_CallSignTo" not in fields:
            self._send_page(render_search_page())
            return
        query = clean(fields["txt_CallSignTo"])
        if not query:
            self._send_page(render_search_page(query, message="コールサインを入力してください。"))
        elif len(query) > MAX_SEARCH:
            self._send_page(render_search_page(query[:MAX_SEARCH],
                                               message="検索文字列が長すぎます。"))
        else:
            self._send_page(render_search_page(query, self.server.store.newest(SEARCH_ROWS, query)))

    def _fault(self, kind):
        if kind == "hang-up":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif kind == "no-content":
            self.send_response(204)
            self.end_headers()
        elif kind == "empty-error":
            self.send_response(500)
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self._send_page(SERVER_ERROR_PAGE, status=500)

    def _send_page(self, text, status=200, cookies=()):
        body = text.encode(ENCODING, "xmlcharrefreplace")
        self.send_response(status)
        self.send_header("Content-Type", CONTENT_TYPE)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "private, no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("X-AspNet-Version", "4.0.30319")
        for cookie in cookies:
            self.send_header("Set-Cookie", cookie)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _redirect(self, status, location, cookies=()):
        self.send_response(status)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        for cookie in cookies:
            self.send_header("Set-Cookie", cookie)
        self.end_headers()


def parse_args(argv):
    def port_number(text):
        value = int(text)
        if not 0 <= value <= 65535:
            raise argparse.ArgumentTypeError("port must be 0..65535")
        return value

    parser = argparse.ArgumentParser(description="Demo posting site for Marlwick (127.0.0.1 only).")
    parser.add_argument("port", nargs="?", type=port_number, help="port, 0 picks a free one")
    parser.add_argument("--port", dest="port_option", type=port_number,
                        help="port, 0 picks a free one (default 0)")
    parser.add_argument("--password", required=True, help="the demo site password")
    parser.add_argument("--state-file", help="JSON file that keeps the posted reports")
    parser.add_argument("--verbose", action="store_true", help="log each request on stderr")
    parser.add_argument("--pad-kb", type=int, default=0,
                        help="pad the submit page with recent reports to about this many KB")
    parser.add_argument("--timing", action="store_true",
                        help="submit pages report their load and fill times (benchmarks)")
    args = parser.parse_args(argv)
    if args.port is not None and args.port_option is not None and args.port != args.port_option:
        parser.error("two different ports given")
    if not args.password:
        parser.error("the password must not be empty")
    args.port = args.port if args.port is not None else (args.port_option or 0)
    return args


def main(argv=None):
    args = parse_args(argv)
    store = ReportStore(args.state_file)
    try:
        server = DemoSiteServer(args.port, args.password, store, args.verbose,
                                args.pad_kb, args.timing)
    except OSError as e:
        print("demo_site: cannot listen on 127.0.0.1:%d: %s" % (args.port, e), file=sys.stderr)
        return 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
