// Closing with a large settings file: the 33 keys of a save written into a file that also
// holds 50 MB of lines the program does not know, and a save whose history value is 1 MB.
// "Batch" is the save as the program does it (one read, one replacement of the file);
// "PerKey" writes each key on its own, reading and replacing the whole file 33 times, for
// comparison. "Load" reads the 33 keys from one reading of the large file.
//
// Files are made in $TMPDIR (or /tmp) and flushed to the disk by every save, so the times
// include the disk.
#include "app/ProfileFile.h"
#include "text/AnsiText.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The keys of one save, in their order; `history` is the value of each history key.
std::vector<app::ProfileWrite> saveKeys(const std::string& history)
{
    std::vector<app::ProfileWrite> keys = {
        {"Window", "Top", "25"},
        {"Window", "Left", "25"},
        {"Window", "Height", "749"},
        {"Window", "Width", "817"},
    };
    for (const char* key : {"Call", "Freq", "Qth", "Comments"})
        keys.push_back({"Log", key, history});
    for (const char* key : {"Call", "Freq", "Style", "Mode", "Qth", "Comments", "Pass", "RmksSel"})
        keys.push_back({"Main", key, "0"});
    for (const char* column : {"No", "Call", "Date", "Time", "His", "My", "Freq", "Mode", "Code",
                               "GL", "QSL", "Name", "QTH", "Remarks1", "Remarks2"})
        keys.push_back({"ListWidth", column, "80"});
    keys.push_back({"Hamlog", "Old_Version", "5.21,5.22,5.23,5.24,5.25,5.26,5.27,5.28,5.29"});
    keys.push_back({text::toAnsi(u"リンク"), text::toAnsi(u"新ウィンドウ許可"), "Y"});
    return keys;
}

// A history value of about `size` bytes: call signs with their separators.
std::string historyOf(std::size_t size)
{
    std::string value;
    for (int n = 0; value.size() < size; ++n)
        value += "JA" + std::to_string(n % 10) + "ABC/" + std::to_string(n) + "\\r\\n";
    return value;
}

// 50 MB of another program's section: many keys of Japanese text.
std::string foreignLines(std::size_t size)
{
    std::string out = "[Other]\r\n";
    const std::string text = text::toAnsi(u"東京都八王子市 移動運用中 599 TNX FB");
    for (int n = 0; out.size() < size; ++n)
        out += "Note" + std::to_string(n) + "=" + text + "\r\n";
    return out;
}

class Scratch {
public:
    Scratch()
    {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("marlwick-bench-" + std::to_string(random()));
        fs::create_directories(folder_);
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path file(const std::string& content) const
    {
        const fs::path path = folder_ / "Marlwick.ini";
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    fs::path folder_;
};

constexpr std::size_t kLarge = 50u << 20;

void SaveLargeFileBatch(benchmark::State& state)
{
    Scratch scratch;
    app::ProfileFile file(scratch.file(foreignLines(kLarge)));
    const auto keys = saveKeys("JA1ABC\\r\\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(file.writeStrings(keys));
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * fs::file_size(file.path())));
}

void SaveLargeFilePerKey(benchmark::State& state)
{
    Scratch scratch;
    app::ProfileFile file(scratch.file(foreignLines(kLarge)));
    const auto keys = saveKeys("JA1ABC\\r\\n");
    for (auto _ : state)
        for (const auto& key : keys)
            benchmark::DoNotOptimize(file.writeString(key.section, key.key, key.value));
}

void LoadLargeFile(benchmark::State& state)
{
    Scratch scratch;
    app::ProfileFile file(scratch.file(foreignLines(kLarge)));
    const auto keys = saveKeys("");
    for (auto _ : state) {
        const app::ProfileDocument doc = file.load();
        for (const auto& key : keys)
            benchmark::DoNotOptimize(doc.readString(key.section, key.key, ""));
    }
}

void SaveMegabyteHistoryBatch(benchmark::State& state)
{
    Scratch scratch;
    app::ProfileFile file(scratch.file(""));
    const auto keys = saveKeys(historyOf(1u << 20));
    for (auto _ : state)
        benchmark::DoNotOptimize(file.writeStrings(keys));
}

void SaveMegabyteHistoryPerKey(benchmark::State& state)
{
    Scratch scratch;
    app::ProfileFile file(scratch.file(""));
    const auto keys = saveKeys(historyOf(1u << 20));
    for (auto _ : state)
        for (const auto& key : keys)
            benchmark::DoNotOptimize(file.writeString(key.section, key.key, key.value));
}

} // namespace

BENCHMARK(SaveLargeFileBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SaveLargeFilePerKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(LoadLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SaveMegabyteHistoryBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(SaveMegabyteHistoryPerKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
