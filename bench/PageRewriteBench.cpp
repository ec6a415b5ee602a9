// Rewriting a large report page: ASP.NET-style hidden state fields of several hundred KB,
// a long list of recent reports in Japanese, and the form the rewriting fills.
#include "site/DiagnosticDump.h"
#include "site/PageMarkup.h"
#include "site/PageRewrite.h"

#include "text/AnsiText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Converts a UTF-16 literal to the code-page bytes the page is built from, so the Japanese text
// sits in the page as the program would see it.
std::string A(std::u16string_view s) { return text::toAnsi(s); }

// Random base64 characters to fill the hidden state fields. The pick ranges over 0..63, the 64
// letters of `alphabet` without its terminating NUL.
std::string base64Noise(std::size_t size, std::mt19937& rng)
{
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::uniform_int_distribution<int> pick(0, 63);
    std::string s(size, 'A');
    for (char& c : s)
        c = alphabet[pick(rng)];
    return s;
}

std::string reportPage(std::size_t targetSize)
{
    // The fixed seed makes every benchmark and `main` build the same page for the same size.
    std::mt19937 rng(932);
    // The two hidden fields take 5/8 of the target before the form starts. For 1 << 20 that is
    // 524,288 plus 131,072 bytes of noise.
    std::string page = "<form id=form1 method=post action=./submit.aspx>"
                       "<input type=hidden name=__VIEWSTATE value=\""
                       + base64Noise(targetSize / 2, rng)
                       + "\"><input type=hidden name=__EVENTVALIDATION value=\""
                       + base64Noise(targetSize / 8, rng) + "\">";
    page += "<h2>" + A(u"レポートの書き込み") + "</h2><table class=entry>";
    page += "<tr><td>" + A(u"コールサイン")
            + "</td><td><input name=txt_CallSignTo size=12 maxlength=16></td></tr>";
    page += "<tr><td>" + A(u"周波数") + "</td><td><input name=txt_Freq size=10></td></tr>";
    page += "<tr><td>" + A(u"運用形態") + "</td><td><select name=sel_Style>";
    for (const char16_t* s : {u"選択なし", u"移動 (/P)", u"モービル (/M)", u"固定", u"QRP"})
        page += "<option>" + A(s) + "</option>";
    page += "</select></td></tr><tr><td>" + A(u"モード") + "</td><td><select name=sel_Mode>";
    for (const char16_t* s : {u"選択してください", u"SSB", u"CW", u"FM", u"AM", u"RTTY", u"FT8"})
        page += "<option>" + A(s) + "</option>";
    page += "</select></td></tr>";
    page += "<tr><td>QTH</td><td><input name=txt_QTHFrom size=20><input name=txt_QTH size=30>"
            "</td></tr><tr><td>"
            + A(u"コメント") + "</td><td><input name=txt_Comments size=60></td></tr>";
    page += "<tr><td>" + A(u"パスワード")
            + "</td><td><input type=password value=\"\" name=txt_Password size=8></td></tr>"
              "</table><input type=submit value="
            + A(u"番号検索") + "><input type=submit value=" + A(u"書き込む") + "></form>";

    // The recent reports below the form fill the rest.
    const std::string row = A(u"<tr><td>JA1ABC/1</td><td>7001.5</td><td>CW</td>"
                              u"<td>東京都八王子市 移動運用中</td><td>599 TNX FB</td></tr>");
    page += "<table class=recent>";
    // Rows are added until the size reaches the target, so the page ends up to one row plus
    // "</table>" longer than `targetSize`.
    while (page.size() < targetSize)
        page += row;
    page += "</table>";
    return page;
}

site::EntrySnapshot reportEntry()
{
    site::EntrySnapshot e;
    e.call = u"JA1ABC/1";
    e.freq = u"7001.5";
    e.style = u"移動 (/P)";
    e.mode = u"CW";
    e.qth = u"東京都 八王子市";
    e.comments = u"599 TNX \"FB\"";
    e.password = u"パス12";
    e.callColour = e.freqColour = e.modeColour = entry::FieldColour::Confirmed;
    return e;
}

// The page as the pane reads it: the text in UTF-16 and the serializer's list of its start
// tags, in UTF-16 positions.
struct ReadPage {
    std::u16string wide;
    std::u16string list;
};

// Builds the list the way the pane's serializer reports it. For each tag: the distance to its
// start, its attribute count, then three distances per attribute (name start, name end, value
// end), then the distance to the tag's end. Each distance is counted from the previous position.
// Example: a tag at unit 10 with one attribute whose name is 13..17, whose value ends at 22 and
// whose tag ends at 23 gives "10,1,3,4,5,1".
ReadPage readPage(const std::string& page)
{
    const site::PageTags tags = site::tagsOfMarkup(page);
    // Byte positions are collected in the same order the list is written below, so `units[k]`
    // pairs with the k-th entry.
    std::vector<std::size_t> bytes;
    for (const site::StartTag& t : tags.tags) {
        bytes.push_back(t.from);
        for (std::size_t i = 0; i < t.attributeCount; ++i) {
            const site::TagAttribute& a = tags.attributes[t.firstAttribute + i];
            bytes.insert(bytes.end(), {a.nameFrom, a.nameTo, a.valueTo});
        }
        bytes.push_back(t.to);
    }
    ReadPage r{text::fromAnsi(page), {}};
    // One UTF-16 position for each byte position in `bytes`, indexed in step with `k` in the loop
    // below.
    const std::vector<std::size_t> units = site::wideOffsets(r.wide, page, bytes);
    std::string list;
    std::size_t k = 0, last = 0;
    const auto add = [&](std::size_t n) {
        if (!list.empty())
            list += ',';
        list += std::to_string(n);
    };
    for (const site::StartTag& t : tags.tags) {
        add(units[k] - last);
        last = units[k++];
        add(t.attributeCount);
        // 3 * count + 1 distances: three for each attribute and one for the tag's end, matching
        // the order of `bytes`.
        for (std::size_t i = 0; i < 3 * t.attributeCount + 1; ++i) {
            add(units[k] - last);
            last = units[k++];
        }
    }
    // The list holds only digits and commas, so widening it byte by byte gives the same text in
    // UTF-16.
    r.list.assign(list.begin(), list.end());
    return r;
}

// What the program does with the pane's read before the rewriting: the list decoded and its
// positions moved to the bytes of the code page text.
void BM_TagsToCodePage(benchmark::State& state)
{
    const std::string page = reportPage(static_cast<std::size_t>(state.range(0)));
    // The read is prepared outside the timed loop, so each iteration measures only decoding the
    // list and moving its positions to code-page bytes.
    const ReadPage read = readPage(page);
    for (auto _ : state) {
        const site::PageTags tags =
            site::ansiPageTags(site::decodePageTags(read.list), read.wide, page);
        benchmark::DoNotOptimize(tags.tags.data());
    }
    // Reports throughput as page bytes per iteration, so runs at different sizes can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations())
                            * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_TagsToCodePage)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_RewriteReportPage(benchmark::State& state)
{
    const std::string page = reportPage(static_cast<std::size_t>(state.range(0)));
    // In the program the engine's serializer reports the start tags with the text.
    const site::PageTags tags = site::tagsOfMarkup(page);
    const site::EntrySnapshot e = reportEntry();
    for (auto _ : state) {
        auto r = site::rewritePage(page, tags, e);
        benchmark::DoNotOptimize(r.text().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations())
                            * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_RewriteReportPage)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The yardstick: ten plain memmem scans of the same page for the rewriting's search texts,
// counting every occurrence.
std::size_t tenMemmemScans(const std::string& page)
{
    // Built once, on the first call. The code-page conversions of the Japanese patterns happen
    // then and not on later calls.
    static const std::vector<std::string> patterns = {"name=txt_CallSignTo",
                                                      "name=txt_Freq",
                                                      A(u">移動 (/P)<"),
                                                      ">CW<",
                                                      "txt_QTHFrom",
                                                      "name=txt_QTH",
                                                      "txt_***From",
                                                      "name=txt_Comments",
                                                      "value=\"\" name=txt_Password",
                                                      A(u"type=submit value=番号検索")};
    std::size_t found = 0;
    for (const std::string& p : patterns) {
        const char* at = page.data();
        const char* end = page.data() + page.size();
        // Each search resumes just past the previous match, so overlapping occurrences are not
        // counted.
        while (const void* hit =
                   memmem(at, static_cast<std::size_t>(end - at), p.data(), p.size())) {
            ++found;
            at = static_cast<const char*>(hit) + p.size();
        }
    }
    return found;
}

void BM_TenMemmemScans(benchmark::State& state)
{
    const std::string page = reportPage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tenMemmemScans(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations())
                            * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_TenMemmemScans)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_MaskRewrittenPage(benchmark::State& state)
{
    const std::string loaded = reportPage(static_cast<std::size_t>(state.range(0)));
    // The page is rewritten with `reportEntry()` first, so masking runs on the page as it stands
    // after the form is filled.
    const std::string page =
        site::rewritePage(loaded, site::tagsOfMarkup(loaded), reportEntry()).text();
    for (auto _ : state) {
        auto masked = site::maskPassword(page);
        benchmark::DoNotOptimize(masked.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations())
                            * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_MaskRewrittenPage)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Median CPU milliseconds of `f` over `runs` calls.
template <typename F> double medianCpuMs(int runs, F f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        timespec a{}, b{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        f();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        ms.push_back(double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // The element at index size / 2 of the sorted times. With 5 runs that is the third smallest.
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Runs every registered benchmark first, then the custom ratio measurement below.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio the goal is set in, from interleaved runs so that load on the machine hits
    // both alike.
    const std::string page = reportPage(1 << 20);
    const ReadPage read = readPage(page);
    const site::EntrySnapshot e = reportEntry();
    std::vector<double> rewrite, scans;
    // Each round takes a 5-call median of the rewrite, then of the scans. Alternating the two
    // means a burst of machine load tends to slow both rather than one.
    for (int round = 0; round < 15; ++round) {
        rewrite.push_back(medianCpuMs(5, [&] {
            // This timed path starts from the serializer's list, as the program does.
            // `BM_RewriteReportPage` starts from `tagsOfMarkup` instead.
            const site::PageTags tags =
                site::ansiPageTags(site::decodePageTags(read.list), read.wide, page);
            benchmark::DoNotOptimize(site::rewritePage(page, tags, e).text().data());
        }));
        scans.push_back(medianCpuMs(5, [&] { benchmark::DoNotOptimize(tenMemmemScans(page)); }));
    }
    std::sort(rewrite.begin(), rewrite.end());
    std::sort(scans.begin(), scans.end());
    // The median of the 15 round medians (index 7) for each. For example, a rewrite at 6 ms and
    // scans at 2 ms prints a ratio of 3.00.
    const double r = rewrite[rewrite.size() / 2], m = scans[scans.size() / 2];
    std::printf(
        "rewriting of a 1 MB page, with its tags taken from the serializer's list: %.2f ms CPU, "
        "ten memmem scans: %.2f ms CPU, ratio %.2f\n",
        r, m, r / m);
    return 0;
}
