#pragma once

#include <string>
#include <string_view>

namespace app {

// The instance guard's name for a program file: "BrannochMarlwick" followed by the full
// path, then every "\" (and on Linux every "/"), then ":", then "." replaced by "_", letter
// case kept. Two paths that differ only in those characters share a name.
std::string instanceGuardName(std::string_view programPath);

} // namespace app
