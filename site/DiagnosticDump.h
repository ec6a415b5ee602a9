#pragma once
// The diagnostic dump: with the "/textout" switch, each loaded page goes to two text files in
// the program's folder, as loaded (stage 1) and after the rewriting (stage 2), with the site
// password masked. The previous file of each stage survives once as a ".bak" beside it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace site {

// True when any argument, the program path at index 0 included, equals "/textout" once its
// letters A to Z are made lower case.
bool dumpSwitchGiven(const std::vector<std::string>& args);

// The page text with every character of the password value replaced by "*": in each start
// tag whose "name" is "txt_Password", the value of its "value" attribute, quoted or not and
// before or after the name; and wherever the text holds "\" name=txt_Password", the
// characters between it and the nearest "value=\"" before it (and behind the previous such
// occurrence). A character reference there ("&amp;", "&#61;") is one escaped character of the
// password and gives one "*", so the mask is as long as the password.
std::string maskPassword(std::string_view ansiPage);

// Writes the masked page text for `stage` (1 or 2) to programDir/MarlwickDbg_<stage>.txt,
// byte for byte, readable by the owner only (as is the backup), after moving an existing
// file of that name to MarlwickDbg_<stage>.bak.
// Without the switch in `args` nothing is touched. Never throws and reports nothing: a step
// that fails is skipped.
void dumpPage(int stage, std::string_view ansiPage, const std::filesystem::path& programDir,
              const std::vector<std::string>& args);

} // namespace site
