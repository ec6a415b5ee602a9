#pragma once
// Pages written by hand have no engine to report their start tags: the tests rewrite them with
// the start tags that the reference tokenizer (site/PageMarkup.h) finds in their text.

#include "site/PageMarkup.h"
#include "site/PageRewrite.h"

#include <string_view>

inline site::RewriteResult rewriteMarkup(std::string_view page, const site::EntrySnapshot& entry,
                                         bool fillPassword = true)
{
    return site::rewritePage(page, site::tagsOfMarkup(page), entry, fillPassword);
}
