// The rewriting through the real engine, with the start tags its serializer reports, written
// back both ways (through the edits, and whole): a field name is filled only where it is the
// whole value, only where the engine has a start tag (SVG and MathML content included), every
// character of the page stays, and the page's ids stay as they are.
#include "site/CppWebBrowser.h"
#include "site/PageRewrite.h"
#include "tests/browser/Awaited.h"
#include "tests/browser/ReportPages.h"
#include "tests/browser/Rewriting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Each control of the form "f": name, value, disabled, style attribute.
const QString kControls =
    QStringLiteral("JSON.stringify([].map.call(document.getElementById('f').elements,"
                   "function(e){return [e.name,e.value,e.disabled,e.getAttribute('style')];}))");

// Every id of the document, in order.
const QString kIds = QStringLiteral(
    "JSON.stringify([].map.call(document.querySelectorAll('[id]'),function(e){return e.id;}))");

// For each field, the index of its form among the document's forms (-1: none).
const QString kForms =
    QStringLiteral("JSON.stringify([].map.call(document.body.querySelectorAll('button,fieldset,"
                   "input,object,output,select,textarea'),"
                   "function(e){return [].indexOf.call(document.forms,e.form);}))");

QJsonArray control(const QString& name, const QString& value, bool disabled = false,
                   const QJsonValue& style = QJsonValue::Null)
{
    return {name, value, disabled, style};
}

QJsonArray filled(const QString& name, const QString& value)
{
    return control(name, value, false, QStringLiteral("background:yellow"));
}

QJsonArray jsonArray(const QString& json) { return QJsonDocument::fromJson(json.toUtf8()).array(); }

std::string jsonText(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

site::EntrySnapshot reportEntry()
{
    site::EntrySnapshot e;
    e.call = u"JA1ABC";
    e.freq = u"7050";
    e.qth = u"Tokyo";
    e.comments = u"FB";
    e.password = u"pw";
    return e;
}

} // namespace

class EngineTags : public ::testing::Test {
protected:
    void SetUp() override
    {
        browser = std::make_unique<CppWebBrowser>();
        browser->resize(900, 700);
        browser->show();
    }

    QVariant js(const QString& script) { return pageAnswer(browser->view()->page(), script); }

    bool load(const QString& body)
    {
        QSignalSpy complete(browser.get(), &CppWebBrowser::documentComplete);
        browser->Navigate2(reportPageUrl(body));
        return complete.count() > 0 || complete.wait(30000);
    }

    // Loads the page, rewrites it with `e` and writes it back one way.
    bool rewrite(const QString& body, const site::EntrySnapshot& e, bool whole,
                 const QString& prepare = QString())
    {
        if (!load(body))
            return false;
        if (!prepare.isEmpty())
            js(prepare);
        const BodyRead read = readWithTags(*browser);
        return read.ok && rewriteAndWrite(*browser, read, e, whole);
    }

    static QString writeName(bool whole)
    {
        return whole ? QStringLiteral(", whole write") : QStringLiteral(", edits");
    }

    std::unique_ptr<CppWebBrowser> browser;
};

TEST_F(EngineTags, AFieldNameIsFilledOnlyWhereItIsTheWholeValue)
{
    const QString fields = QStringLiteral(
        "<input name=txt_CallSignTo><input name=txt_Freq><input name=txt_QTHFrom value=大阪>"
        "<input name=txt_QTH><input name=txt_Comments>"
        "<input type=password value=\"\" name=txt_Password><input type=submit value=番号検索 "
        "name=b>");
    const QJsonArray own = {
        filled(QStringLiteral("txt_CallSignTo"), QStringLiteral("JA1ABC")),
        filled(QStringLiteral("txt_Freq"), QStringLiteral("7050")),
        control(QStringLiteral("txt_QTHFrom"), QStringLiteral("大阪")),
        filled(QStringLiteral("txt_QTH"), QStringLiteral("Tokyo")),
        filled(QStringLiteral("txt_Comments"), QStringLiteral("FB")),
        filled(QStringLiteral("txt_Password"), QStringLiteral("pw")),
        control(QStringLiteral("b"), QStringLiteral("番号検索"), true),
    };
    struct Case {
        const char* name;
        QString neighbour; // behind the fields
        QString prepare;   // run in the page before the read
        QJsonArray control;
    } cases[] = {
        {"a digit behind",
         QStringLiteral("<input name=txt_Freq2 value=a>"),
         {},
         control(QStringLiteral("txt_Freq2"), QStringLiteral("a"))},
        {"a word behind",
         QStringLiteral("<input name=txt_Freq_unit value=kHz>"),
         {},
         control(QStringLiteral("txt_Freq_unit"), QStringLiteral("kHz"))},
        {"a NUL behind", QStringLiteral("<input id=n value=c>"),
         QStringLiteral("document.getElementById('n').name='txt_Comments\\0'"),
         control(QStringLiteral("txt_Comments") + QChar(0), QStringLiteral("c"))},
        {"a semicolon and more",
         QStringLiteral("<input name=txt_QTH;ubmi value=d>"),
         {},
         control(QStringLiteral("txt_QTH;ubmi"), QStringLiteral("d"))},
        {"a slash in the unquoted name",
         QStringLiteral("<input name=txt_CallSignTo/ value=e>"),
         {},
         control(QStringLiteral("txt_CallSignTo/"), QStringLiteral("e"))},
        {"a password field of another name",
         QStringLiteral("<input type=password value=\"\" name=txt_Password2>"),
         {},
         control(QStringLiteral("txt_Password2"), QString())},
        {"another button's text",
         QStringLiteral("<input type=submit value=番号検索2 name=b2>"),
         {},
         control(QStringLiteral("b2"), QStringLiteral("番号検索2"))},
    };
    for (const auto& c : cases) {
        for (const bool whole : {false, true}) {
            const std::string name = c.name + writeName(whole).toStdString();
            ASSERT_TRUE(rewrite(QStringLiteral("<form id=f>") + fields + c.neighbour
                                    + QStringLiteral("</form>"),
                                reportEntry(), whole, c.prepare))
                << name;
            QJsonArray expected = own;
            QJsonArray neighbour = c.control;
            // The parse makes a NUL in an attribute value U+FFFD, and the whole write parses.
            if (whole)
                neighbour[0] = neighbour[0].toString().replace(QChar(0), QChar(0xFFFD));
            expected.append(neighbour);
            EXPECT_EQ(jsonText(jsonArray(js(kControls).toString())), jsonText(expected)) << name;
        }
    }
}

TEST_F(EngineTags, EditsOnlyWhereTheEngineHasAStartTag)
{
    // The children of SVG and MathML style, script, title and textarea are markup: a search
    // text in an attribute value or a comment there is no field, and a "</style>" in them
    // ends nothing.
    const QString fields = QStringLiteral(
        "<form id=f><input name=txt_CallSignTo><input name=txt_Freq><input name=txt_QTH>"
        "<input name=txt_Comments><input type=password value=\"\" name=txt_Password></form>"
        "<script>function hit(){window.__hit=1;}</script>");
    site::EntrySnapshot e = reportEntry();
    e.call = u"${hit(/x/.source)}";
    e.qth = u"X ONCLICK HIDDEN Y";
    const QJsonArray controls = {
        filled(QStringLiteral("txt_CallSignTo"), QStringLiteral("${hit(/x/.source)}")),
        filled(QStringLiteral("txt_Freq"), QStringLiteral("7050")),
        filled(QStringLiteral("txt_QTH"), QStringLiteral("X ONCLICK HIDDEN Y")),
        filled(QStringLiteral("txt_Comments"), QStringLiteral("FB")),
        filled(QStringLiteral("txt_Password"), QStringLiteral("pw")),
    };
    struct Case {
        const char* name;
        QString foreign;
    } cases[] = {
        {"svg style, the call sign field in a handler",
         QStringLiteral("<svg><style><a onclick=\"`</style><input name=txt_CallSignTo>`\">"
                        "</a></style></svg>")},
        {"svg title, the QTH field in a comment",
         QStringLiteral("<svg><title><!--</title><a name=txt_QTH>--></title></svg>")},
        {"svg style, xmp in an attribute",
         QStringLiteral("<svg><style><a title=\"</style><xmp>\"></a></style></svg>")},
        {"math style", QStringLiteral("<math><style><mi title=\"</style><input name=txt_Freq>\">"
                                      "</mi></style></math>")},
        {"svg textarea",
         QStringLiteral("<svg><textarea><a title=\"</textarea><input name=txt_Comments>\">"
                        "</a></textarea></svg>")},
        {"svg script, the password field in a comment",
         QStringLiteral("<svg><script><!--</script><input type=password value=\"\" "
                        "name=txt_Password>--></script></svg>")},
    };
    const QString foreignMarkup = QStringLiteral("document.querySelector('svg,math').outerHTML");
    for (const auto& c : cases) {
        for (const bool whole : {false, true}) {
            const std::string name = c.name + writeName(whole).toStdString();
            ASSERT_TRUE(load(c.foreign + fields)) << name;
            const QString before = js(foreignMarkup).toString();
            const BodyRead read = readWithTags(*browser);
            ASSERT_TRUE(read.ok && rewriteAndWrite(*browser, read, e, whole)) << name;
            EXPECT_EQ(js(foreignMarkup).toString(), before) << name;
            EXPECT_EQ(jsonText(jsonArray(js(kControls).toString())), jsonText(controls)) << name;
            js(QStringLiteral("[].forEach.call(document.querySelectorAll('svg *,math *'),"
                              "function(x){x.dispatchEvent(new MouseEvent('click'));})"));
            EXPECT_FALSE(js(QStringLiteral("!!window.__hit")).toBool()) << name;
        }
    }
}

TEST_F(EngineTags, EveryCharacterOfThePageStays)
{
    // Characters outside the code page in a field's value, in text and in an attribute, and a
    // form with a listener of the page's own.
    const QString page =
        QStringLiteral("<p title=\"½ ①\">— naïve © 😀</p><form id=f><input type=hidden name=h "
                       "value=\"Müller € ©\">%1<input name=txt_Comments></form>"
                       "<script>document.getElementById('f').addEventListener('submit',function(e){"
                       "e.preventDefault();window.__own=1;});</script>");
    const QString pageTexts = QStringLiteral("JSON.stringify([document.querySelector('p').title,"
                                             "document.querySelector('p').textContent])");
    const QJsonArray texts = {QStringLiteral("½ ①"), QStringLiteral("— naïve © 😀")};
    struct Case {
        const char* name;
        QString field;    // holds txt_Freq
        QString prepare;  // run in the page before the read
        bool wholeForced; // the edits cannot be made element by element
        QJsonArray control;
    } cases[] = {
        {"a field with a sloppy quote",
         QStringLiteral("<input name=txt_Freq style=\"width:9em;\"\">"),
         {},
         false,
         control(QStringLiteral("txt_Freq"), QStringLiteral("7050"), false,
                 QStringLiteral("width:9em;"))},
        {"a plain field",
         QStringLiteral("<input name=txt_Freq>"),
         {},
         false,
         filled(QStringLiteral("txt_Freq"), QStringLiteral("7050"))},
        // Elements a script made that the parser cannot make again: the only pages that still
        // take the whole write.
        {"an image element made by a script", QStringLiteral("<input name=txt_Freq>"),
         QStringLiteral("var i=document.createElement('image');i.setAttribute('name','txt_Freq');"
                        "document.getElementById('f').appendChild(i);"),
         true, filled(QStringLiteral("txt_Freq"), QStringLiteral("7050"))},
        {"an input element of an upper-case name made by a script",
         QStringLiteral("<input name=txt_Freq>"),
         QStringLiteral("var i=document.createElementNS('http://www.w3.org/1999/xhtml','INPUT');"
                        "i.setAttribute('name','txt_Freq');"
                        "document.getElementById('f').appendChild(i);"),
         true, filled(QStringLiteral("txt_Freq"), QStringLiteral("7050"))},
    };
    for (const auto& c : cases) {
        for (const bool whole : {false, true}) {
            const std::string name = c.name + writeName(whole).toStdString();
            ASSERT_TRUE(load(page.arg(c.field))) << name;
            js(c.prepare + QStringLiteral(";document.getElementById('f').__kept=1;"));
            const BodyRead read = readWithTags(*browser);
            ASSERT_TRUE(read.ok && rewriteAndWrite(*browser, read, reportEntry(), whole)) << name;
            const QJsonArray controls = jsonArray(js(kControls).toString());
            ASSERT_GE(controls.size(), 3) << name;
            EXPECT_EQ(jsonText(controls[0].toArray()),
                      jsonText(control(QStringLiteral("h"), QStringLiteral("Müller € ©"))))
                << name;
            EXPECT_EQ(jsonText(controls[1].toArray()), jsonText(c.control)) << name;
            EXPECT_EQ(jsonText(controls[2].toArray()),
                      jsonText(filled(QStringLiteral("txt_Comments"), QStringLiteral("FB"))))
                << name;
            EXPECT_EQ(jsonText(jsonArray(js(pageTexts).toString())), jsonText(texts)) << name;
            // Through the edits the form stays the page's own, with its listener.
            const bool kept = !whole && !c.wholeForced;
            EXPECT_EQ(js(QStringLiteral("document.getElementById('f').__kept===1")).toBool(), kept)
                << name;
            if (kept) {
                js(QStringLiteral("document.getElementById('f').requestSubmit()"));
                EXPECT_TRUE(js(QStringLiteral("window.__own===1")).toBool()) << name;
            }
        }
    }
}

TEST_F(EngineTags, APagesIdsStay)
{
    // Forms inside a table: parsed again, their fields are no longer theirs, and the whole
    // write ties them back through the form attribute.
    struct Case {
        const char* name;
        QString body;
        bool tied; // whether the whole write can tie the fields back
    } cases[] = {
        {"an earlier element with the form's id",
         QStringLiteral("<p id=f>x</p><table><form id=f><tr><td>"
                        "<input name=txt_Freq></td></tr></table>"),
         false},
        {"the page's own id of the program's pattern, a form without id",
         QStringLiteral("<p id=marlwick-form-0>x</p><table><form><tr><td>"
                        "<input name=txt_Freq></td></tr></table>"),
         true},
        {"a field naming a form id that no element has",
         QStringLiteral("<input name=o form=marlwick-form-0><table><form><tr><td>"
                        "<input name=txt_Freq></td></tr></table>"),
         true},
        {"two forms, one with an id",
         QStringLiteral("<table><form id=g><tr><td><input name=txt_Freq></td></tr>"
                        "</table></form><table><form><tr><td><input name=txt_QTH></td></tr>"
                        "</table>"),
         true},
    };
    for (const auto& c : cases) {
        for (const bool whole : {false, true}) {
            const std::string name = c.name + writeName(whole).toStdString();
            ASSERT_TRUE(load(c.body)) << name;
            // The field is its form's, though the form does not hold it.
            ASSERT_TRUE(
                js(QStringLiteral("!!document.querySelector('[name=txt_Freq]').form")).toBool())
                << name;
            const QString forms = js(kForms).toString();
            const QJsonArray ids = jsonArray(js(kIds).toString());
            const BodyRead read = readWithTags(*browser);
            ASSERT_TRUE(read.ok && rewriteAndWrite(*browser, read, reportEntry(), whole)) << name;
            // The page's ids in their places; a form that had none may have got one that no
            // other element has.
            const QJsonArray idsAfter = jsonArray(js(kIds).toString());
            QJsonArray pageIds;
            for (const QJsonValue& id : idsAfter) {
                if (!ids.contains(id)) {
                    EXPECT_TRUE(id.toString().startsWith(QStringLiteral("marlwick-form-"))) << name;
                    EXPECT_EQ(std::count(idsAfter.begin(), idsAfter.end(), id), 1) << name;
                } else {
                    pageIds.append(id);
                }
            }
            EXPECT_EQ(jsonText(pageIds), jsonText(ids)) << name;
            if (!whole || c.tied) {
                EXPECT_EQ(js(kForms).toString(), forms) << name;
            }
            EXPECT_EQ(
                js(QStringLiteral("document.querySelector('[name=txt_Freq]').value")).toString(),
                QStringLiteral("7050"))
                << name;
        }
    }
}
