"""Pages of the demo posting site, as text ready for encoding in code page 932.

Marlwick finds the pages by their marker texts and fills the report form by plain text
substitution on the body as its browser pane serialises it, so the markers, field names and
option texts here are a contract: each page carries only its own marker, and the fields that
Marlwick fills have neither a value nor a style attribute of their own.
"""

import base64
import hashlib
import html

# The option texts equal Marlwick's list items exactly; its page rewriting matches them.
from field_items import MODE_ITEMS, STYLE_ITEMS

def _state_blob(seed, size):
    """Deterministic base64 text that looks like ASP.NET page state."""
    out, block = b"", seed.encode("ascii")
    while len(out) < size:
        block = hashlib.sha256(block).digest()
        out += block
    return base64.b64encode(out[:size]).decode("ascii")


VIEWSTATE = "/wEPDwUKMTY1NDU2MTA1Mg9kFgICAw9kFg" + _state_blob("submit-viewstate", 1536)
EVENTVALIDATION = "/wEdABTq" + _state_blob("submit-eventvalidation", 300)
SEARCH_VIEWSTATE = "/wEPDwULLTEzNjQ0MjE3NTNkZA" + _state_blob("search-viewstate", 120)
SEARCH_EVENTVALIDATION = "/wEdAAP" + _state_blob("search-eventvalidation", 60)


def esc(text):
    return html.escape(text, quote=True)


STYLESHEET = """<style type="text/css">
body { font-family: "ＭＳ Ｐゴシック", sans-serif; font-size: 12px; background-color: #f4f8ff; }
table.layout { border-collapse: collapse; }
td.menu { background-color: #1f3f7f; color: #ffffff; }
td.menu a { color: #ffffff; margin-right: 1.5em; }
td.label { background-color: #dde6f7; white-space: nowrap; }
input.call, input.freq { width: 120px; ime-mode: disabled; }
input.wide { width: 360px; }
.error { color: #cc0000; font-weight: bold; }
.info { color: #00660f; }
table.list td, table.list th { border: 1px solid #8899bb; padding: 2px 6px; }
</style>"""


def page(title, body, head=""):
    return """<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" \
"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" lang="ja" xml:lang="ja">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=shift_jis" />
<title>Sorrel デモ - %s</title>
%s%s
</head>
<body>
<!-- サイト共通ヘッダー -->
<table class="layout" width="780" border="0" cellspacing="0" cellpadding="4" summary="menu">
<tr><td class="menu"><b>Sorrel デモサイト</b>&nbsp;&nbsp;
<a href="onair.aspx" title="オンエアー一覧">オンエアー一覧</a>
<a href="submit.aspx" title="レポートを書く">レポート投稿</a>
<a href="search.aspx" title="DB検索">DB検索</a></td></tr>
</table>
%s
<div class="footer" style="margin-top: 12px; color: #666666;">Copyright (C) Sorrel demo. Marlwick の動作確認用サイトです。</div>
</body>
</html>
""" % (esc(title), STYLESHEET, head, body)


def hidden_fields(viewstate, validation):
    return """<div class="aspNetHidden">
<input type="hidden" name="__EVENTTARGET" id="__EVENTTARGET" value="" />
<input type="hidden" name="__EVENTARGUMENT" id="__EVENTARGUMENT" value="" />
<input type="hidden" name="__VIEWSTATE" id="__VIEWSTATE" value="%s" />
</div>
<div class="aspNetHidden">
<input type="hidden" name="__VIEWSTATEGENERATOR" id="__VIEWSTATEGENERATOR" value="CA0B0334" />
<input type="hidden" name="__EVENTVALIDATION" id="__EVENTVALIDATION" value="%s" />
</div>""" % (viewstate, validation)


FORM_SCRIPT = """<script type="text/javascript">
//<![CDATA[
var theForm = document.forms['form1'];
if (!theForm) {
    theForm = document.form1;
}
function __doPostBack(eventTarget, eventArgument) {
    if (!theForm.onsubmit || (theForm.onsubmit() != false)) {
        theForm.__EVENTTARGET.value = eventTarget;
        theForm.__EVENTARGUMENT.value = eventArgument;
        theForm.submit();
    }
}
function markChanged(el) {
    if (el.className.indexOf('changed') < 0) { el.className += ' changed'; }
}
function checkInput() {
    var call = document.getElementById('txt_CallSignTo');
    var msg = document.getElementById('lbl_Message');
    if (call && call.value.replace(/\\s+/g, '') == '') {
        if (msg) { msg.className = 'error'; msg.innerHTML = '運用局のコールサインを入力してください。'; }
        return false;
    }
    return true;
}
//]]>
</script>"""


def options(items):
    rows = []
    for index, text in enumerate(items):
        # ASP.NET marks the default item; a later "selected" still wins in the browser.
        mark = ' selected="selected"' if index == 0 else ""
        rows.append('<option%s value="%d">%s</option>' % (mark, index, esc(text)))
    return "\n".join(rows)


def message_block(messages, css):
    text = "<br />".join(esc(m) for m in messages)
    return '<span id="lbl_Message" class="%s">%s</span>' % (css, text)


# The fields Marlwick fills carry no value and no style attribute of their own: its rewriting
# inserts both behind the name, and a second attribute of the same name would be ignored.
def render_submit_page(reporter_call, reporter_qth, messages=(), css="info", recent=(), head=""):
    body = """<form name="form1" method="post" action="./submit.aspx" id="form1" autocomplete="off">
%s
%s
<!-- レポート入力フォーム (ここから) -->
<table class="layout" width="780" border="0" cellspacing="2" cellpadding="4" summary="report">
<tr><td colspan="3"><h2 class="pageTitle">レポートの書き込み</h2>
%s</td></tr>
<tr>
  <td class="label">運用局コールサイン</td>
  <td><input maxlength="20" id="txt_CallSignTo" class="call" tabindex="1" autocomplete="off" onchange="markChanged(this);" name="txt_CallSignTo" type="text" />
  <input type="submit" name="btn_NumSearch" value="番号検索" id="btn_NumSearch" class="button" title="JCC/JCG 番号で検索" /></td>
  <td class="hint">例: JA1ABC/1</td>
</tr>
<tr>
  <td class="label">周波数 (kHz)</td>
  <td><input name="txt_Freq" type="text" maxlength="20" id="txt_Freq" class="freq" tabindex="2" autocomplete="off" /></td>
  <td class="hint">例: 7001.5 (CW は 0.1kHz 単位まで)</td>
</tr>
<tr>
  <td class="label">運用スタイル</td>
  <td><select name="ddl_OperationMode" id="ddl_OperationMode" tabindex="3" onchange="markChanged(this);">
%s
</select></td>
  <td class="hint">&nbsp;</td>
</tr>
<tr>
  <td class="label">運用モード</td>
  <td><select name="ddl_Mode" id="ddl_Mode" tabindex="4" onchange="markChanged(this);">
%s
</select></td>
  <td class="hint">&nbsp;</td>
</tr>
<tr>
  <td class="label">運用場所 (QTH)</td>
  <td><input name="txt_QTH" type="text" maxlength="100" id="txt_QTH" class="wide" tabindex="5" autocomplete="off" /></td>
  <td class="hint">都道府県・市区町村など</td>
</tr>
<tr>
  <td class="label">コメント</td>
  <td><input name="txt_Comments" type="text" maxlength="200" id="txt_Comments" class="wide" tabindex="6" autocomplete="off" /></td>
  <td class="hint">&nbsp;</td>
</tr>
<tr>
  <td class="label">レポーター</td>
  <td><input name="txt_CallSignFrom" type="text" value="%s" maxlength="20" id="txt_CallSignFrom" class="call" tabindex="7" />
  <input name="txt_QTHFrom" type="text" value="%s" maxlength="100" id="txt_QTHFrom" class="wide" tabindex="8" /></td>
  <td class="hint">クッキーに保存されます</td>
</tr>
<tr>
  <td class="label">パスワード</td>
  <td><input name="txt_Password" type="password" value="" maxlength="32" id="txt_Password" class="call" tabindex="9" autocomplete="off" /></td>
  <td class="hint">&nbsp;</td>
</tr>
<tr>
  <td colspan="3" align="center"><input type="submit" name="btn_Submit" value="書き込み" onclick="return checkInput();" id="btn_Submit" class="button" tabindex="10" />
  <input type="reset" name="btn_Reset" value="クリア" id="btn_Reset" class="button" /></td>
</tr>
</table>
<!-- レポート入力フォーム (ここまで) -->
</form>
%s""" % (hidden_fields(VIEWSTATE, EVENTVALIDATION), FORM_SCRIPT,
              message_block(messages, css), options(STYLE_ITEMS), options(MODE_ITEMS),
              esc(reporter_call), esc(reporter_qth),
              report_table(recent, "") if recent else "")
    return page("レポートの書き込み", body, head)


def report_table(reports, empty_text):
    if not reports:
        return '<p class="empty">%s</p>' % esc(empty_text)
    rows = ['<table class="list" border="0" cellspacing="0" summary="reports">',
            "<tr><th>日時</th><th>コールサイン</th><th>周波数 (kHz)</th><th>モード</th>"
            "<th>運用スタイル</th><th>QTH</th><th>コメント</th><th>レポーター</th></tr>"]
    for r in reports:
        rows.append(
            '<tr class="report"><td class="time">%s</td><td class="call"><b>%s</b></td>'
            '<td class="freq">%s</td><td class="mode">%s</td><td class="style">%s</td>'
            '<td class="qth">%s</td><td class="comment">%s</td><td class="reporter">%s (%s)</td></tr>'
            % tuple(esc(r[k]) for k in ("time", "call", "freq", "mode", "style", "qth",
                                         "comment", "reporter", "reporterQth")))
    rows.append("</table>")
    return "\n".join(rows)


def render_onair_page(reports):
    body = """<h2 class="pageTitle">最新オンエアー情報</h2>
<p><a href="submit.aspx">レポートを書く</a> |
<a href="help.aspx" target="_blank" onclick="return true;">使い方 (別ウィンドウ)</a></p>
%s""" % report_table(reports, "まだレポートはありません。")
    return page("最新オンエアー情報", body)


def render_search_page(query=None, reports=(), message=""):
    result = ""
    if query is not None:
        result = '<h3 class="result">[検索結果]</h3>\n'
        if message:
            result += '<p class="error">%s</p>' % esc(message)
        else:
            result += "<p>「%s」: %d 件</p>\n%s" % (
                esc(query), len(reports), report_table(reports, "該当するレポートはありません。"))
    value = ' value="%s"' % esc(query) if query else ""
    body = """<form name="form1" method="get" action="./search.aspx" id="form1">
%s
<h2 class="pageTitle">データベース検索</h2>
<table class="layout" border="0" cellspacing="2" cellpadding="4" summary="search">
<tr>
  <td class="label">コールサイン</td>
  <td><input maxlength="40" id="txt_CallSignTo" class="call" autocomplete="off" name="txt_CallSignTo" type="text"%s />
  <input type="submit" name="btn_NumSearch" value="番号検索" id="btn_NumSearch" class="button" />
  <input type="submit" name="btn_Search" value="検索" id="btn_Search" class="button" onclick="this.form.__EVENTTARGET.value='btn_Search';" /></td>
  <td class="hint">「*」は任意の文字列 (例: JA1*)</td>
</tr>
</table>
</form>
%s""" % (hidden_fields(SEARCH_VIEWSTATE, SEARCH_EVENTVALIDATION), value, result)
    return page("データベース検索", body)


def render_help_page():
    body = """<h2 class="pageTitle">使い方</h2>
<p>レポート投稿ページで運用局のコールサイン、周波数、運用スタイル、運用モード、QTH、コメントを
入力し、パスワードを入れて「書き込み」を押してください。</p>
<p>DB検索ではコールサインの一部と「*」で検索できます。</p>
<p><a href="javascript:window.close();">閉じる</a></p>"""
    return page("ヘルプ", body)


def padding_reports(size):
    """Made-up recent reports, as many as make the submit page about `size` bytes long (a
    busy page lists hundreds below its form)."""
    modes, styles = ("CW", "SSB", "FT8", "FM"), ("移動運用", "固定", "QRP", "モービル (/M)")
    sample = _padding_report(0, modes, styles)
    row = (len(report_table([sample] * 2, "").encode("cp932"))
           - len(report_table([sample], "").encode("cp932")))
    base = len(render_submit_page("JA1ZZZ", "東京都千代田区").encode("cp932"))
    return [_padding_report(i, modes, styles) for i in range(max(0, (size - base) // row))]


def _padding_report(i, modes, styles):
    return {"time": "2026/12/%02d %02d:%02d:%02d" % (1 + i % 28, i % 24, i % 60, i * 7 % 60),
            "call": "JA%dA%s/%d" % (i % 10, chr(65 + i % 26) * 2, i % 10),
            "freq": "%d.%d" % (7001 + i % 90, i % 10), "mode": modes[i % len(modes)],
            "style": styles[i % len(styles)], "qth": "東京都八王子市 高尾山 %d" % i,
            "comment": "599 TNX FB QSO %d" % i, "reporter": "JR%dXYZ" % (i % 10),
            "reporterQth": "神奈川県横浜市"}


def timing_script(page_id):
    """Reports moments of the page's life to the server (whose clock times them): its own load
    event ("load"), the call-sign field first seen filled ("filled"), and the style list first
    seen with a background of its own ("styled"). Layout is forced first, so each moment
    includes it. Each moment is reported again as "<moment>-frame" once the engine has
    produced the next frame after it (a hidden page produces none until it is shown)."""
    return """<script type="text/javascript">
(function () {
    var seen = {};
    function beacon(ev) {
        var r = new XMLHttpRequest();
        r.open("GET", "/__timing?id=%d&ev=" + ev, true);
        r.send();
    }
    function mark(ev) {
        if (seen[ev]) return;
        seen[ev] = true;
        document.body && document.body.offsetHeight;
        beacon(ev);
        requestAnimationFrame(function () {
            // Behind the frame whose start this callback is.
            var c = new MessageChannel();
            c.port1.onmessage = function () { beacon(ev + "-frame"); };
            c.port2.postMessage(0);
        });
    }
    new MutationObserver(function () {
        var f = document.querySelector("input[name=txt_CallSignTo]");
        if (f && f.value !== "") mark("filled");
        var s = document.querySelector("select[name=ddl_OperationMode]");
        if (s && s.style.backgroundColor) mark("styled");
    }).observe(document, {subtree: true, childList: true, attributes: true});
    window.addEventListener("load", function () { mark("load"); });
})();
</script>""" % page_id
