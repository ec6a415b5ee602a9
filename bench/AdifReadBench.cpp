// The ADIF log read at each press of the Hamlog button: the ten newest records of a log of
// 100,000 records, from the file (in the page cache) to Hamlog's fields. The goal is at most
// 50 ms; the whole file read forward is shown beside it for scale. Then logs shaped to be slow
// to read (bench/AdifShapes.h), up to the 16 MiB the reader reads at most: the goal is at most
// 200 ms whatever the log holds. Sizes: --benchmark_filter=Hostile/.*/122880 and so on.
#include "bench/AdifShapes.h"
#include "logger/AdifLog.h"

#include "text/AnsiText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string field(std::string_view name, std::string_view value)
{
    return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + std::string(value)
           + " ";
}

// A log as WSJT-X writes it, or with Japanese names and remarks in code page 932.
fs::path writeLog(bool japanese)
{
    const fs::path path =
        fs::temp_directory_path()
        / ("marlwick-bench-" + std::to_string(::getpid()) + (japanese ? "-cp932.adi" : ".adi"));
    std::ofstream out(path, std::ios::binary);
    out << "ADIF Export\n<adif_ver:5>3.1.1\n<programid:6>WSJT-X\n<eoh>\n";
    const std::string name = text::toAnsi(u"太郎");
    const std::string remarks = text::toAnsi(u"□10東京都-23,道の駅八王子滝山 移動運用");
    char time[8];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(time, sizeof time, "%02d%02d%02d", i / 3600 % 24, i / 60 % 60, i % 60);
        std::string record = field("call", "JA" + std::to_string(i)) + field("gridsquare", "PM95")
                             + field("mode", "FT8") + field("rst_sent", "-10")
                             + field("rst_rcvd", "+03") + field("qso_date", "20240501")
                             + field("time_on", time) + field("qso_date_off", "20240501")
                             + field("time_off", time) + field("band", "20m")
                             + field("freq", "14.075500") + field("station_callsign", "JA1XYZ")
                             + field("my_gridsquare", "PM96");
        if (japanese)
            record += field("name", name) + field("comment", remarks);
        out << record << "<eor>\n";
    }
    return path;
}

void readLastTen(benchmark::State& state, bool japanese)
{
    const fs::path path = writeLog(japanese);
    state.counters["file_MB"] = double(fs::file_size(path)) / 1e6;
    for (auto _ : state) {
        const auto contacts = logger::lastAdifContactsInFile(path);
        if (contacts.size() != 10)
            state.SkipWithError("not ten records");
        benchmark::DoNotOptimize(contacts);
    }
    fs::remove(path);
}

void BM_LastTenOf100000Records(benchmark::State& state) { readLastTen(state, false); }
void BM_LastTenOf100000RecordsCp932(benchmark::State& state) { readLastTen(state, true); }

// For scale: the same file read whole, as a forward reader would have to.
void BM_WholeFileReadForward(benchmark::State& state)
{
    const fs::path path = writeLog(false);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto contacts = logger::lastAdifContactsInText(all);
        benchmark::DoNotOptimize(contacts);
    }
    fs::remove(path);
}

void BM_Hostile(benchmark::State& state, bench::AdifShape shape)
{
    const fs::path path = fs::temp_directory_path()
                          / ("marlwick-bench-hostile-" + std::to_string(::getpid()) + ".adi");
    std::ofstream(path, std::ios::binary) << bench::adifLog(shape, std::size_t(state.range(0)));
    state.counters["file_MB"] = double(fs::file_size(path)) / 1e6;
    std::size_t records = 0;
    for (auto _ : state) {
        const auto contacts = logger::lastAdifContactsInFile(path);
        records = contacts.size();
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["records"] = double(records);
    fs::remove(path);
}

void hostileSizes(benchmark::internal::Benchmark* b)
{
    for (long size : {120L << 10, 240L << 10, 480L << 10, 960L << 10, 16L << 20})
        b->Arg(size);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(BM_Hostile, past_the_end, bench::AdifShape::pastTheEnd)->Apply(hostileSizes);
BENCHMARK_CAPTURE(BM_Hostile, field_names, bench::AdifShape::fieldNames)->Apply(hostileSizes);
BENCHMARK_CAPTURE(BM_Hostile, eors_then_tags, bench::AdifShape::eorsThenTags)->Apply(hostileSizes);
BENCHMARK_CAPTURE(BM_Hostile, out_of_step, bench::AdifShape::outOfStep)->Apply(hostileSizes);
BENCHMARK_CAPTURE(BM_Hostile, wide_text, bench::AdifShape::wideText)->Apply(hostileSizes);
BENCHMARK_CAPTURE(BM_Hostile, bracket_runs, bench::AdifShape::bracketRuns)->Apply(hostileSizes);
BENCHMARK(BM_LastTenOf100000Records)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastTenOf100000RecordsCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFileReadForward)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
