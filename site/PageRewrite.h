#pragma once
// The rewriting of a loaded page of the posting site: from the body's HTML as code page 932
// text and the entry panel's values, the page kind, the Back button's state and the text to
// write back. Text substitution on the serialised body, only where a search text is markup of
// a start tag (site/PageMarkup.h tells where that is).

#include "entry/FieldColour.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace site {

enum class PageKind { OnAirList, SearchResult, DatabaseSearch, Report, Other };

// The kind named by the first marker found, tried in the order on-air list, search result,
// database search, report; Other when the page holds none of them.
PageKind pageKindOf(std::string_view ansiPage);

// The entry panel as it stands when the page has loaded. Texts are UTF-16 as shown in the
// fields; `style` and `mode` are the texts of the selected list items (empty when none is).
struct EntrySnapshot {
    std::u16string call, freq, style, mode, qth, comments, password;
    entry::FieldColour callColour = entry::FieldColour::Attention;
    entry::FieldColour freqColour = entry::FieldColour::Attention;
    entry::FieldColour styleColour = entry::FieldColour::Attention;
    entry::FieldColour modeColour = entry::FieldColour::Attention;
    entry::FieldColour qthColour = entry::FieldColour::Attention;
    entry::FieldColour commentsColour = entry::FieldColour::Attention;
    entry::FieldColour passwordColour = entry::FieldColour::Attention;
};

// One change that turns the page as loaded into the rewritten page: bytes [from, to) of the
// loaded text are replaced by `text`. Both ends lie on character boundaries. `text` lives in
// the RewriteResult the edit came with: the many fields that take one value share one text.
struct PageEdit {
    std::size_t from;
    std::size_t to;
    std::string_view text;
    bool operator==(const PageEdit&) const = default;
};

// `text()` is the page text after the edits (the page as loaded on kinds that are not
// rewritten); `writeBack` is true on the report and database search pages, whether or not
// an edit matched; `backEnabled` is false whenever the report marker occurs in the page.
// `edits` lead from the loaded text to `text()`: ascending, apart, none without effect, each
// as short as the two texts allow, and each within one start tag of the loaded page, between
// its name and its closing ">". The result keeps its own copy of the loaded text and of the
// texts the edits insert, in memory proportional to the page plus the entry values.
struct RewriteResult {
    PageKind kind = PageKind::Other;
    bool backEnabled = true;
    bool writeBack = false;
    std::vector<PageEdit> edits;
    std::shared_ptr<const std::string> loaded;
    std::vector<std::shared_ptr<const std::string>> pieces; // what `edits` point into

    std::string text() const;
};

// Fills the site's form fields with the trimmed entry values, each highlighted in its field's
// colour, and selects the site's options. A value always reaches its field exactly: one that
// could leave its attribute is written quoted and escaped, so the rest of the markup stays.
// A search text counts only where it is markup of a start tag: a field name must begin among
// a tag's attributes, an option's ">item<" must begin with a start tag's closing ">"; an
// occurrence inside an attribute value, a comment or raw text (script, style) is left alone.
// Without `fillPassword` the password field is left as the page has it.
RewriteResult rewritePage(std::string_view ansiPage, const EntrySnapshot& entry,
                          bool fillPassword = true);

// The positions in `wide` of the given byte positions of `ansi`, which is `wide` converted to
// code page 932 (text::toAnsi). `bytePositions` ascend and lie on character boundaries.
std::vector<std::size_t> wideOffsets(std::u16string_view wide, std::string_view ansi,
                                     const std::vector<std::size_t>& bytePositions);

} // namespace site
