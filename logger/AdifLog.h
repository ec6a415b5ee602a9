#pragma once
// The newest contacts of an ADIF log (the .adi form): an optional header of free text and
// fields closed by <EOH>, then records of fields closed by <EOR>. A field is
// <NAME:LENGTH> or <NAME:LENGTH:TYPE> followed by its data; names are case-insensitive.
//
// Only the end of the file is read, backwards in chunks, so a log of any size answers at
// once. The text is UTF-8 when what was read is valid UTF-8, else code page 932. A length
// counts characters (UTF-16 units in UTF-8, as WSJT-X writes it; bytes in code page 932);
// where that count does not end at a field boundary and the other count does, the other one
// is taken, since writers differ. The time taken grows with the bytes read and no faster,
// whatever they hold.

#include "logger/OtherContacts.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace logger {

// Random access to the bytes of a log.
class AdifSource {
public:
    virtual ~AdifSource() = default;
    // The byte count to read up to, taken once; nothing when the log cannot be read.
    virtual std::optional<std::uint64_t> size() = 0;
    // Exactly `count` bytes from `offset` into `out`; false when they cannot be read.
    virtual bool read(std::uint64_t offset, char* out, std::size_t count) = 0;
};

struct AdifReadLimits {
    std::size_t chunk = 64 * 1024;
    // The most read from the end: records further back are not looked for.
    std::size_t maxRead = 16 * 1024 * 1024;
};

// The last `count` complete records, newest first, in Hamlog's fields, each with its start
// from QSO_DATE and TIME_ON (UTC, to the second) and its FREQ in Hz: Call; Date and Time in
// Japan time from the start; His RST_SENT, My RST_RCVD; Freq from FREQ; Mode the
// SUBMODE where there is one (not for SSB, whose submodes are sidebands), else MODE;
// GL GRIDSQUARE; Name; QTH; Remarks1 COMMENT; Remarks2 NOTES. Bytes written behind the size
// taken at the start (a log that grows meanwhile) and a last record without its <EOR> are
// left out. A source that cannot be read gives no records.
std::vector<OtherContact> lastAdifContacts(AdifSource& source,
                                           std::size_t count = otherContactCount,
                                           const AdifReadLimits& limits = {});

// How a log file could be opened.
enum class AdifFileState {
    read,       // opened and read (its records may still be none)
    missing,    // no such file
    unreadable, // there, but not to be opened for reading
    notRegular, // a folder, a pipe, a device
};
struct AdifFileRead {
    AdifFileState state = AdifFileState::missing;
    std::vector<OtherContact> contacts;
};

// The same from a log file, opened for reading only and without waiting, then looked at:
// anything but a regular file (a folder, a pipe or device that could block, also one put in
// the file's place while it is opened) gives no records. A symbolic link is followed.
AdifFileRead readAdifFile(const std::filesystem::path& file, std::size_t count = otherContactCount);
std::vector<OtherContact> lastAdifContactsInFile(const std::filesystem::path& file,
                                                 std::size_t count = otherContactCount);

// The same from bytes in memory.
std::vector<OtherContact> lastAdifContactsInText(std::string_view log,
                                                 std::size_t count = otherContactCount,
                                                 const AdifReadLimits& limits = {});

} // namespace logger
