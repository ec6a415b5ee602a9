// marlwick-wine-helper.exe: runs under Wine beside the logger and lets Marlwick on Linux use
// the logger's windows. It speaks the line protocol of logger/HelperProtocol.h on its standard
// input and output, doing the window search and the copy-data sends from a hidden window of its
// own.

#include "logger/HelperProtocol.h"
#include "logger/win32/ReplyReceiver.h"
#include "logger/win32/Win32Transport.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

// One line of standard input without its line end; false at the end of input.
bool readLine(std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(stdin)) != EOF) {
        if (c == '\n')
            return true;
        line += static_cast<char>(c);
    }
    return !line.empty();
}

void writeLine(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main()
{
    // Bytes as they are: no CR added before the line ends.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);

    logger::ReplyWindow replyWindow;
    logger::Win32Transport transport(replyWindow.handle(), replyWindow.receiver());
    writeLine(logger::helper::kBanner);
    logger::helper::serve(transport, readLine, writeLine);
    return 0;
}
