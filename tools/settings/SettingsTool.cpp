// Reads or writes one key of a settings file by the program's own format rules, for the
// scripts that prepare a settings file (the demo's site address). Names and values are UTF-8
// on the command line and code page 932 in the file, as the program keeps them.
//
//   marlwick-settings FILE get SECTION KEY          prints the value (empty when missing)
//   marlwick-settings FILE set SECTION KEY VALUE    writes it; exit code 1 when refused

#include "app/ProfileFile.h"
#include "text/AnsiText.h"
#include "text/Utf8.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string ansi(std::string_view utf8) { return text::toAnsi(text::fromUtf8(utf8)); }

int usage()
{
    std::fputs("usage: marlwick-settings FILE get SECTION KEY\n"
               "       marlwick-settings FILE set SECTION KEY VALUE\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return usage();
    app::ProfileFile file{std::filesystem::path(argv[1])};
    const std::string_view command = argv[2];
    const std::string section = ansi(argv[3]);
    const std::string key = ansi(argv[4]);
    if (command == "get" && argc == 5) {
        const std::string value = text::toUtf8(text::fromAnsi(file.readString(section, key, "")));
        std::printf("%s\n", value.c_str());
        return 0;
    }
    if (command == "set" && argc == 6) {
        if (file.writeString(section, key, ansi(argv[5])))
            return 0;
        std::fprintf(stderr, "marlwick-settings: cannot write %s\n", argv[1]);
        return 1;
    }
    return usage();
}
