#pragma once
// What the main window does after a load, step by step, for the browser tests: read the body
// with the engine's start tags, rewrite it, and write it back through the edits or whole.

#include "qt/AnsiQString.h"
#include "site/CppWebBrowser.h"
#include "site/PageRewrite.h"
#include "tests/browser/Awaited.h"

#include <string_view>

struct BodyRead {
    bool ok = false;
    QString html;
    site::PageTags tags; // in the units of `html`
    quint64 token = 0;
};

inline BodyRead readWithTags(CppWebBrowser& pane)
{
    BodyRead r;
    Awaited read;
    pane.readBodyWithTags([&, answered = read.notifier()](
                              const QString& html, const site::PageTags& tags, quint64 token) {
        r = {!html.isNull(), html, tags, token};
        answered();
    });
    if (!read.wait())
        r.ok = false;
    return r;
}

inline std::u16string_view wideOf(const QString& s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Rewrites what `read` gave with `entry` and writes it back: through the edits, or with the
// whole write of the text as read with the edits put in. Whether the page took it.
inline bool rewriteAndWrite(CppWebBrowser& pane, const BodyRead& read,
                            const site::EntrySnapshot& entry, bool whole)
{
    const std::string page = ansiOf(read.html);
    site::RewriteResult result =
        site::rewritePage(page, site::ansiPageTags(read.tags, wideOf(read.html), page), entry);
    bool written = false;
    Awaited done;
    const auto finished = [&, answered = done.notifier()](bool ok) {
        written = ok;
        answered();
    };
    if (whole)
        pane.writeBody(
            QString::fromStdU16String(site::rewrittenWide(wideOf(read.html), page, result)),
            read.token, finished);
    else
        pane.writeRewritten(read.html, page, std::move(result), read.token, finished);
    return done.wait() && written;
}
