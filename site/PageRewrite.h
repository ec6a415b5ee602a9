#pragma once
// The rewriting of a loaded page of the posting site: from the body's HTML as code page 932
// text and the entry panel's values, the page kind, the Back button's state and the text to
// write back. Text substitution on the serialised body, only inside the start tags that the
// engine's own serializer reports with the text (PageTags): where an edit may go is what the
// engine parsed, never what a second reading of the text would make of it.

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

// Where the engine's elements stand in a page text, as the serializer that wrote the text
// knows them. A start tag runs from its "<" to behind its ">". An attribute runs from its
// name's first character to `nameTo`, the end of its name, and on to `valueTo`, the end of
// its value: a value follows a "=" at `nameTo` and includes its quotes; a bare attribute has
// none (`valueTo == nameTo`). Positions count in the units of the text described.
struct TagAttribute {
    std::size_t nameFrom, nameTo, valueTo;
    bool operator==(const TagAttribute&) const = default;
};
struct StartTag {
    std::size_t from, to;
    std::size_t firstAttribute, attributeCount; // a range of PageTags::attributes
    bool operator==(const StartTag&) const = default;
};
struct PageTags {
    std::vector<StartTag> tags; // in the order of the text, apart
    std::vector<TagAttribute> attributes;
    bool operator==(const PageTags&) const = default;
};

// The serializer's list of the start tags: decimal numbers separated by ",", for each tag the
// position of its "<", the number of its attributes, for each attribute the ends of its name
// and value after the start of its name, then the tag's end; each position given as its
// distance from the position before it. A list that breaks off or does not fit gives the
// tags before the fault.
PageTags decodePageTags(std::u16string_view list);

// `tags` of `wide` at the byte positions of `ansi`, which is `wide` converted to code page 932
// (text::toAnsi). A tag that does not fit the text is left out.
PageTags ansiPageTags(const PageTags& tags, std::u16string_view wide, std::string_view ansi);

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
// as short as the two texts allow, and each within one of the start tags the rewriting was
// given, behind the tag's name and before its closing ">". The result keeps its own copy of
// the loaded text and of the texts the edits insert, in memory proportional to the page plus
// the entry values.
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
// A search text counts only inside one of `tags` (positions in `ansiPage`; one that does not
// fit the text is ignored): a search text of attributes ("name=txt_Freq") must begin in an
// attribute's name, have its "=" where that name ends and end where an attribute's value
// ends, so the searched value is the whole value; an option's ">item<" must begin with a
// tag's closing ">". Everything else, attribute values, text, comments, raw text and end
// tags, is left alone. Without `fillPassword` the password field is left as the page has it.
RewriteResult rewritePage(std::string_view ansiPage, const PageTags& tags,
                          const EntrySnapshot& entry, bool fillPassword = true);

// The page as read, `loaded` (UTF-16), with the result's edits put in: every character outside
// an edit stays as read, those outside the code page included. `loadedAnsi` is `loaded` in
// code page 932, the text the result was made from.
std::u16string rewrittenWide(std::u16string_view loaded, std::string_view loadedAnsi,
                             const RewriteResult& result);

// The positions in `wide` of the given byte positions of `ansi`, which is `wide` converted to
// code page 932 (text::toAnsi). `bytePositions` ascend and lie on character boundaries.
std::vector<std::size_t> wideOffsets(std::u16string_view wide, std::string_view ansi,
                                     const std::vector<std::size_t>& bytePositions);

} // namespace site
