// The settings file survives a save killed at any moment: a child saves all keys of the
// window over and over, alternating two known generations of values, and is killed with
// SIGKILL at random moments. Every time, the file left behind must be one that complete
// single-key writes can produce: never torn, every key old or new.

#ifndef _WIN32

#include "app/ProfileFile.h"
#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Key {
    std::string section;
    std::string name;
    std::string value[2]; // the two generations
};

// The keys of the window's save, in the order it writes them. The second generation makes
// some values much longer, so a file cut short or mixed would show.
std::vector<Key> savedKeys()
{
    std::vector<Key> keys = {
        {"Window", "Top", {"25", "1024"}},
        {"Window", "Left", {"25", "-8"}},
        {"Window", "Height", {"480", "1200"}},
        {"Window", "Width", {"640", "1920"}},
        {"Log", "Call", {"JA1ABC", "JH2XYZ,JA1ABC,7K3QRS,JR4AAA,JF5BBB"}},
        {"Log", "Freq", {"7.050", "14.200,7.050,21.300"}},
        {"Log", "Qth", {text::toAnsi(u"東京都"), text::toAnsi(u"大阪府堺市,東京都,ソ連")}},
        {"Log", "Comments", {"", std::string(3000, 'c')}},
        {"Main", "Call", {"JA1ABC", "JH2XYZ"}},
        {"Main", "Freq", {"7.050", "14.200"}},
        {"Main", "Style", {"0", "2"}},
        {"Main", "Mode", {"1", "5"}},
        {"Main", "Qth", {text::toAnsi(u"東京都"), text::toAnsi(u"大阪府堺市")}},
        {"Main", "Comments", {"tnx", text::toAnsi(u"表示テスト ") + std::string(500, 'x')}},
        {"Main", "Pass", {"AAAAsealedA", std::string(200, 'B')}},
        {"Main", "RmksSel", {"0", "2"}},
    };
    const char* const columns[] = {"No",  "Call", "Date", "Time",     "His",
                                   "My",  "Freq", "Mode", "Code",     "GL",
                                   "QSL", "Name", "QTH",  "Remarks1", "Remarks2"};
    int width = 31;
    for (const char* column : columns) {
        keys.push_back(
            {"ListWidth", column, {std::to_string(width), std::to_string(width + 1000)}});
        width += 17;
    }
    keys.push_back({"Hamlog", "Old_Version", {"5.3,5.2", "5.4,5.3,5.2,5.1,5.0"}});
    keys.push_back({text::toAnsi(u"リンク"), text::toAnsi(u"新ウィンドウ許可"), {"Y", "N"}});
    return keys;
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes complete single-key writes leave when the first `present` keys hold the values
// of `generation` (one per key, -1 beyond `present`), written in save order from nothing.
// Later writes replace in place, so the layout is that of the first pass.
std::string expectedBytes(const std::vector<Key>& keys, const std::vector<int>& generation)
{
    std::string content;
    for (std::size_t i = 0; i < keys.size() && generation[i] >= 0; ++i)
        app::writeProfileString(content, keys[i].section, keys[i].name,
                                keys[i].value[generation[i]]);
    return content;
}

// Where the saves stand: the save in progress writes `generation` and its next key is
// `next` (a cut save is carried on where it stopped, as writing the keys before it again
// would change nothing); `mixed` when the keys hold both generations.
struct State {
    int generation = 0;
    std::size_t next = 0;
    bool mixed = false;
};

// Checks the file's bytes; returns what is wrong, or "" when the file is a state that the
// child's sequence of complete writes can reach, described in `state`.
std::string checkFile(const std::string& bytes, const std::vector<Key>& keys, State* state)
{
    *state = State{};
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
        return "the file does not end with CR LF";

    // Line by line, without the library's reader: section headers and key=value lines only.
    std::map<std::string, std::map<std::string, int>> seen; // section -> key -> generation
    std::string section;
    bool inSection = false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        const std::string line = bytes.substr(start, end - start);
        start = end + 2;
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            return "a line holds a lone CR, LF or NUL: " + line;
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            if (seen.count(section))
                return "section twice: " + line;
            seen[section];
            inSection = true;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos)
            return "a line that is neither a header nor key=value: " + line;
        const std::string name = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        const Key* key = nullptr;
        for (const Key& k : keys)
            if (k.section == section && k.name == name)
                key = &k;
        if (!key)
            return "an unknown key: [" + section + "] " + name;
        if (seen[section].count(name))
            return "key twice: [" + section + "] " + name;
        if (value == key->value[0])
            seen[section][name] = 0;
        else if (value == key->value[1])
            seen[section][name] = 1;
        else
            return "a value of neither generation: [" + section + "] " + name + "="
                   + value.substr(0, 80);
    }

    // The keys present are a leading run of the save order; their generations switch at
    // most once (the save that was cut), and before the first pass ended all are the first.
    std::vector<int> generation(keys.size(), -1);
    std::size_t present = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto s = seen.find(keys[i].section);
        if (s == seen.end())
            break;
        const auto k = s->second.find(keys[i].name);
        if (k == s->second.end())
            break;
        generation[i] = k->second;
        ++present;
    }
    std::size_t total = 0;
    for (const auto& s : seen)
        total += s.second.size();
    if (total != present)
        return "keys are present out of the save order";
    int switches = 0;
    for (std::size_t i = 1; i < present; ++i)
        switches += generation[i] != generation[i - 1];
    if (switches > 1)
        return "the generations switch more than once: not a state of one cut save";
    if (present < keys.size() && (switches > 0 || (present > 0 && generation[0] != 0)))
        return "keys missing although a later generation was written";
    state->mixed = switches == 1;
    if (present < keys.size()) {
        state->next = present; // the first save, all of the first generation
    } else if (switches == 0) {
        state->generation = generation[0] ^ 1; // a save ended; the next one starts
    } else {
        state->generation = generation[0];
        while (generation[state->next] == generation[0])
            ++state->next;
    }

    // Byte for byte the state that complete writes give.
    if (bytes != expectedBytes(keys, generation))
        return "the bytes differ from the state complete writes give";

    // And the library's reader sees each key as one of the generations.
    for (std::size_t i = 0; i < present; ++i)
        if (app::readProfileString(bytes, keys[i].section, keys[i].name, "?")
            != keys[i].value[generation[i]])
            return "the reader sees another value for " + keys[i].name;
    return "";
}

// The child: saves all keys, generation after generation, from where `state` stands, until
// it is killed. Writes 'R' to `report` when it starts and 'W' once its first write is
// complete. Exits 2 when a write fails.
[[noreturn]] void saveForever(const fs::path& file, const std::vector<Key>& keys, State state,
                              int report)
{
    ::alarm(20); // never outlive a parent that went away
    app::ProfileFile ini(file);
    if (::write(report, "R", 1) != 1)
        ::_exit(3);
    bool announced = false;
    for (int generation = state.generation;; generation ^= 1, state.next = 0) {
        for (std::size_t i = state.next; i < keys.size(); ++i) {
            if (!ini.writeString(keys[i].section, keys[i].name, keys[i].value[generation]))
                ::_exit(2);
            if (!announced) {
                announced = ::write(report, "W", 1) == 1;
                if (!announced)
                    ::_exit(3);
            }
        }
    }
}

// The child of the whole-save test: saves all keys as one write, the generations taking
// turns, until it is killed. Reports as saveForever does.
[[noreturn]] void saveWholeForever(const fs::path& file, const std::vector<Key>& keys, int report)
{
    ::alarm(20);
    app::ProfileFile ini(file);
    std::vector<app::ProfileWrite> saves[2];
    for (int generation = 0; generation < 2; ++generation)
        for (const Key& key : keys)
            saves[generation].push_back({key.section, key.name, key.value[generation]});
    if (::write(report, "R", 1) != 1)
        ::_exit(3);
    for (int generation = 0;; generation ^= 1) {
        if (!ini.writeStrings(saves[generation]))
            ::_exit(2);
        if (generation == 0 && ::write(report, "W", 1) != 1)
            ::_exit(3);
    }
}

std::uint32_t chosenSeed()
{
    if (const char* fixed = std::getenv("MARLWICK_KILL_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(fixed, nullptr, 10));
    return std::random_device{}();
}

// A folder kind to save in. On a disk each write waits for two flushes (some milliseconds),
// so the kills must reach further to land past the first write; in memory a write takes
// microseconds and the kills land all over the save.
struct Case {
    const char* name;
    fs::path (*base)();
    int rounds;
    double maxDelayMicroseconds;
    int secondsAllowed;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    {"Disk", [] { return fs::temp_directory_path(); }, 200, 40000.0, 4},
    {"Memory", [] { return fs::path("/dev/shm"); }, 200, 3000.0, 3},
};

class KillWhileSavingTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const fs::path base = GetParam().base();
        std::error_code ec;
        if (!fs::is_directory(base, ec))
            GTEST_SKIP() << base << " is not available";
        std::random_device random;
        folder_ =
            base / ("marlwick-killsave-" + std::to_string(random()) + std::to_string(random()));
        ASSERT_TRUE(fs::create_directories(folder_, ec)) << folder_;
        file_ = folder_ / "Marlwick.ini";
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!folder_.empty())
            fs::remove_all(folder_, ec);
    }

    // Entries of the folder other than the file; fails the test for any not named as the
    // writer names its temporary files.
    std::size_t temporaryFiles() const
    {
        static const std::regex temporary(R"(\.Marlwick\.ini\.tmp-[0-9a-f]{12})");
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name == "Marlwick.ini")
                continue;
            EXPECT_TRUE(std::regex_match(name, temporary)) << "stray file: " << name;
            EXPECT_TRUE(entry.is_regular_file()) << name;
            ++count;
        }
        return count;
    }

    fs::path folder_;
    fs::path file_;
};

TEST_P(KillWhileSavingTest, FileIsNeverTornAndEveryKeyIsOldOrNew)
{
    const Case& c = GetParam();
    const std::vector<Key> keys = savedKeys();
    ASSERT_EQ(keys.size(), 33u);

    const std::uint32_t seed = chosenSeed();
    std::cout << "[ seed     ] MARLWICK_KILL_SEED=" << seed << std::endl;
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("MARLWICK_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // From a microsecond up, spread evenly on a log scale.
    std::uniform_real_distribution<double> logDelay(0.0, std::log(c.maxDelayMicroseconds));

    // The rounds stop early on a very slow disk rather than run long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.secondsAllowed);
    bool firstWriteDone = false;
    int killedMidway = 0; // kills that left the keys between two generations
    std::set<std::pair<int, std::size_t>> placesCut;
    State state;
    int round = 0;
    for (; round < c.rounds && std::chrono::steady_clock::now() < deadline; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int report[2];
        ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << "fork: " << errno;
        if (child == 0) {
            ::close(report[0]);
            saveForever(file_, keys, state, report[1]);
        }
        ::close(report[1]);
        char ready = 0;
        const bool started = ::read(report[0], &ready, 1) == 1 && ready == 'R';
        // On a slow or busy disk the first write may outlast every random delay; now and
        // then one round waits for it, so some kill always lands behind a complete write.
        if (started && !firstWriteDone && round % 10 == 9)
            firstWriteDone = ::read(report[0], &ready, 1) == 1 && ready == 'W';

        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<long>(std::exp(logDelay(random)))));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        char byte = 0;
        while (::read(report[0], &byte, 1) == 1)
            firstWriteDone = firstWriteDone || byte == 'W';
        ::close(report[0]);

        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving child ended by itself (a write failed), status " << status;

        std::error_code ec;
        if (!fs::exists(file_, ec)) {
            ASSERT_FALSE(firstWriteDone) << "the file is gone after a completed write";
            continue;
        }
        const std::string bytes = contents(file_);
        ASSERT_EQ(checkFile(bytes, keys, &state), "") << "file of " << bytes.size() << " bytes";
        killedMidway += state.mixed;
        placesCut.insert({state.generation, state.next});
    }
    ASSERT_TRUE(firstWriteDone) << "no child got a write done; the delays are too short";

    const std::size_t leftovers = temporaryFiles();
    std::cout << "[ rounds   ] " << round << " kills, " << killedMidway
              << " left a save half done, " << placesCut.size() << " different places cut, "
              << leftovers << " temporary files left behind" << std::endl;
    RecordProperty("leftover_temporary_files", static_cast<int>(leftovers));

    // A save let run to its end still works beside the leftovers: the cut one is finished,
    // then a whole one of the other generation.
    app::ProfileFile ini(file_);
    for (int generation = state.generation, pass = 0; pass < 2;
         ++pass, generation ^= 1, state.next = 0)
        for (std::size_t i = state.next; i < keys.size(); ++i)
            ASSERT_TRUE(ini.writeString(keys[i].section, keys[i].name, keys[i].value[generation]));
    const int last = state.generation ^ 1;
    ASSERT_EQ(checkFile(contents(file_), keys, &state), "");
    EXPECT_FALSE(state.mixed);
    for (const Key& key : keys)
        EXPECT_EQ(ini.readString(key.section, key.name, "?"), key.value[last]) << key.name;
    // The temporary files of killed saves hold whole copies of the settings: a completed save
    // clears them away.
    EXPECT_EQ(temporaryFiles(), 0u) << "a completed save must leave no temporary file behind";
}

// A save of all keys at once, killed anywhere, leaves the old file or the new one whole.
TEST_P(KillWhileSavingTest, WholeSaveLeavesTheOldFileOrTheNew)
{
    const Case& c = GetParam();
    const std::vector<Key> keys = savedKeys();
    std::string whole[2];
    for (int generation = 0; generation < 2; ++generation)
        whole[generation] = expectedBytes(keys, std::vector<int>(keys.size(), generation));
    ASSERT_NE(whole[0], whole[1]);

    const std::uint32_t seed = chosenSeed();
    std::cout << "[ seed     ] MARLWICK_KILL_SEED=" << seed << std::endl;
    SCOPED_TRACE("MARLWICK_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> logDelay(0.0, std::log(c.maxDelayMicroseconds));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.secondsAllowed);
    bool firstWriteDone = false;
    int seen[2] = {0, 0};
    int round = 0;
    for (; round < c.rounds && std::chrono::steady_clock::now() < deadline; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int report[2];
        ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << "fork: " << errno;
        if (child == 0) {
            ::close(report[0]);
            saveWholeForever(file_, keys, report[1]);
        }
        ::close(report[1]);
        char ready = 0;
        const bool started = ::read(report[0], &ready, 1) == 1 && ready == 'R';
        // On a slow or busy disk the first write may outlast every random delay; now and
        // then one round waits for it, so some kill always lands behind a complete write.
        if (started && !firstWriteDone && round % 10 == 9)
            firstWriteDone = ::read(report[0], &ready, 1) == 1 && ready == 'W';
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<long>(std::exp(logDelay(random)))));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        char byte = 0;
        while (::read(report[0], &byte, 1) == 1)
            firstWriteDone = firstWriteDone || byte == 'W';
        ::close(report[0]);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving child ended by itself (a write failed), status " << status;

        std::error_code ec;
        if (!fs::exists(file_, ec)) {
            ASSERT_FALSE(firstWriteDone) << "the file is gone after a completed save";
            continue;
        }
        const std::string bytes = contents(file_);
        ASSERT_TRUE(bytes == whole[0] || bytes == whole[1])
            << "neither the old nor the new file (" << bytes.size() << " bytes)";
        ++seen[bytes == whole[1]];
    }
    ASSERT_TRUE(firstWriteDone) << "no child got a save done; the delays are too short";
    std::cout << "[ rounds   ] " << round << " kills; file left at the first generation " << seen[0]
              << " times, at the second " << seen[1] << " times" << std::endl;
    temporaryFiles(); // only the writer's own temporary names
}

INSTANTIATE_TEST_SUITE_P(Folders, KillWhileSavingTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

#endif // _WIN32
