#pragma once
// The settings file's format: a Windows profile (INI) file in code page 932, read and written
// with the rules of GetPrivateProfileString / WritePrivateProfileString, so that a file written
// by the Windows build reads the same here and the other way round.
//
// Reading rules (checked against Wine 8's profile functions, which the Windows build is tested
// under):
// - A line is split at CR LF, a lone CR or a lone LF. Lines are trimmed of white space
//   (tab, LF, VT, FF, CR, space and the DOS end-of-file mark 0x1A; not other control codes,
//   not the full-width space). Blank lines mean nothing.
// - A line that starts with "[" and holds a "]" opens a section named by the trimmed text up to
//   its last "]"; text behind that "]" is ignored. A "[" line without "]" is an ordinary line.
// - Any other line is a key: its trimmed text before the first "=" is the name, the trimmed
//   text after it the value. A line without "=" is a key that has no value: it is found, but
//   reads as the default. Comment lines (";...") are keys whose names no caller asks for.
// - Lines before the first section belong to a section with the empty name.
// - Names match without regard to the case of ASCII letters; a double-byte character matches
//   only itself (so a trail byte such as the "N" in "ク" is never folded).
// - Only the first section of a name is consulted, and in it only the first key of a name.
// - A value whose first and last characters are the same quotation mark (" or ') loses that
//   pair; quotes inside the value stay.
// - A value is read whole (Windows' 2047-character reader buffer does not apply) and ends at
//   a NUL byte, as the C strings of the Windows functions do.
// - A UTF-8 or UTF-16 (either byte order) byte-order mark makes the file that encoding; names
//   and values still travel as code page 932 at this interface. Without a mark the file is
//   code page 932. A UTF-16 file of odd length has lost its last byte's partner: that byte is
//   no character and is dropped.
//
// Writing rules:
// - A UTF-16 file stays UTF-16 with its mark, as Windows keeps it. Windows knows no UTF-8
//   mark: it reads such a file as code page 932 (the mark then spoils the first line) and
//   writes code page 932 into it. The first write therefore turns a UTF-8 file into code page
//   932 as a whole, mark dropped, so that every stored value stays readable to both programs
//   and the file never mixes two encodings (text the code page lacks becomes "?").
// - An existing key (the first of its name in the first section of its name) is replaced in
//   place, keeping the name as the file spells it. A new key goes after the last non-blank
//   line of its section; a new section is appended at the end of the file. New lines end
//   with CR LF.
// - Every other line of the file is kept byte for byte (Wine rewrites the whole file in its
//   own canonical form, dropping blank lines; Windows and this writer keep the user's layout).
// - A CR, LF or NUL inside a value would end the line and let the value add keys of its own;
//   each such byte is written as a space instead.
// - Each write persists the whole file: a temporary file in the same folder is written,
//   flushed to the disk and renamed over the file, so a crash leaves either the old or the new
//   file, never a torn one. Several keys can be persisted as one such write (writeStrings).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// A profile file's bytes held in memory, read and changed key by key by the rules above.
// Each change leaves the bytes that writeProfileString would leave; the text is parsed once,
// so many keys of a large file cost one pass instead of one per key.
class ProfileDocument {
public:
    // The text encoding, from the byte-order mark.
    enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

    ProfileDocument() : ProfileDocument(std::string()) {}
    explicit ProfileDocument(std::string content);

    // As readProfileString / readProfileNumber on the current bytes.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    long readInt(std::string_view section, std::string_view key, long defaultValue) const;
    // Whether a section of this name is there, with keys or without.
    bool hasSection(std::string_view section) const;

    // As writeProfileString: false, and nothing changed, when the names are refused.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes as they now stand.
    std::string bytes() const;

private:
    enum class Kind : unsigned char { Blank, Section, Key };
    enum class Break : unsigned char { None, Cr, Lf, CrLf };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // A line refers to its bytes instead of holding them, so a large file costs little more
    // than its own size: an unchanged line lies in source_, a written one in owned_.
    struct Line {
        std::size_t begin = 0; // of the raw text (file encoding, no break)
        std::size_t size = 0;
        std::size_t owned = kNone; // index in owned_, or kNone for source_
        std::size_t view = kNone;  // index in views_ of its code page 932 text, or kNone
                                   // when the raw text is that text
        std::size_t nameBegin = 0; // the trimmed name of a section or key, in the view
        std::size_t nameSize = 0;
        Break brk = Break::None;
        Kind kind = Kind::Blank;
    };
    struct Place {
        bool sectionFound = false;
        std::size_t keyLine = kNone;
        std::size_t insertAt = 0;
    };

    std::string_view rawOf(const Line& line) const;
    std::string_view viewOf(const Line& line) const;
    std::string_view nameOf(const Line& line) const;
    std::string_view breakBytes(Break brk) const;
    void describe(Line& line);
    void setRaw(Line& line, std::string raw);
    Place locate(std::string_view section, std::string_view key) const;
    void toCodePage();

    Encoding encoding_ = Encoding::Ansi;
    std::string bom_;
    std::string source_;
    std::vector<std::string> owned_;
    std::vector<std::string> views_;
    std::string breaks_[4]; // the bytes of each Break in the file's encoding
    std::vector<Line> lines_;
};

// One key to set.
struct ProfileWrite {
    std::string section;
    std::string key;
    std::string value;
};

// The value of `key` in `section` of the profile text `content` (file bytes, byte-order mark
// included), by the reading rules above; `defaultValue` when the key is missing or has no
// "=". The default is treated as Windows treats it: trailing spaces removed (the first
// character always stays) and one pair of enclosing quotes removed.
std::string readProfileString(std::string_view content, std::string_view section,
                              std::string_view key, std::string_view defaultValue);

// `value` read as a whole number: optional sign, then decimal digits or "0x"/"0X" with at
// most eight hexadecimal digits (taken as a 32-bit pattern, so 0xFFFFFFFF is -1), within the
// 32-bit range. Anything else (empty, "12abc", "1.5", out of range) gives `defaultValue`.
// This is the framework's integer reading over the profile string (GetPrivateProfileInt itself
// would read "12abc" as 12 and "abc" as 0), so a damaged value falls back to its default.
long readProfileNumber(std::string_view value, long defaultValue);

// `content` with `key` in `section` set to `value` by the writing rules above. Returns false
// (and leaves `content` as it was) when the names cannot be written: a name with a CR, LF or
// NUL, an empty key, a key with "=" or a key that starts with "[" (it would read as a section).
// Names are trimmed as the reader trims them.
bool writeProfileString(std::string& content, std::string_view section, std::string_view key,
                        std::string_view value);

// One profile file on disk. Nothing is cached: every read loads the file afresh, every write
// loads, changes and persists it, so hand edits made between calls are seen. A missing file
// reads as empty; the first write creates it.
class ProfileFile {
public:
    explicit ProfileFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    // The key's value (code page 932), or `defaultValue`. A file that is missing or cannot be
    // read gives the default.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // The key's value as a whole number (readProfileNumber), or `defaultValue` when the key
    // is missing or its value is not a whole number.
    long readInt(std::string_view section, std::string_view key, long defaultValue) const;

    // Sets the key and persists the whole file. False when the file exists but cannot be read
    // (it is then left alone rather than replaced), when the names are refused, or when the
    // new file cannot be written, flushed or renamed into place (a write-protected folder);
    // the old file is then unchanged.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);

    // writeString of the decimal form of `value`.
    bool writeInt(std::string_view section, std::string_view key, long value);

    // The writes in their order, each as writeString would make it, persisted as one write:
    // the file is read once and replaced once, so a crash leaves the old file or the new one
    // with every key, never a part of them. A write whose names are refused stops the batch
    // there: the writes before it are persisted, the ones from it on are not, and the result
    // is false. False as well, with the old file unchanged, for the failures of writeString.
    bool writeStrings(const std::vector<ProfileWrite>& writes);

    // The file as it is now, for many reads from one snapshot; empty when it is missing or
    // cannot be read.
    ProfileDocument load() const;

private:
    bool staleTemporariesRemoved_ = false;
    std::filesystem::path path_;
};

} // namespace app
