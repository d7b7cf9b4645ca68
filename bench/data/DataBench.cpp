// bench-data: time and peak memory of loading device databases — the shipped full
// inverter (target: under 20 ms and 5 MB) and a generated one with 5,000 parameters.
//
// Memory is the peak of live heap bytes during one load: the model's allocations
// (counted by replacing operator new) plus SQLite's own high-water mark.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "data/DeviceDatabaseLoader.h"
#include "data/SqliteDb.h"
#include "data/SqliteException.h"

namespace {

// Bytes currently held through the replaced operator new below, not counting the 16-byte headers;
// gPeak is the highest value gLive has reached since Measure last reset it.
std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};

// Adds the new block to the live total, then raises gPeak if needed. On failure
// compare_exchange_weak reloads `peak`, so the loop ends once the stored peak is at least `now`. A
// concurrent allocation therefore cannot lower it.
void Count(size_t bytes) {
    const size_t now = gLive.fetch_add(bytes) + bytes;
    size_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

// Every allocation carries its size in a 16-byte header so that delete can count it.
void* operator new(size_t size) {
    // The header is 16 bytes rather than sizeof(size_t) so that the pointer handed back keeps
    // malloc's alignment for types aligned up to 16 bytes.
    void* p = std::malloc(size + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<size_t*>(p) = size;
    // Only the requested size is counted; the header and malloc's own overhead are left out of the
    // peak.
    Count(size);
    return static_cast<char*>(p) + 16;
}
// Steps back over the header that operator new wrote to find the size to subtract. Every non-null
// pointer passed here must therefore come from the replaced operator new.
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    gLive.fetch_sub(*reinterpret_cast<size_t*>(base));
    std::free(base);
}
// The size argument is ignored because the header already records the size that was counted.
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}
// The array forms route through the scalar ones, so every allocation shares one header layout and
// one counter.
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete[](void* p, size_t) noexcept {
    operator delete(p);
}

namespace {

// The figures of one Measure call. `parameters` comes from the last run, peakMb is the largest
// peak over all runs, and the two times come from the sorted run times.
struct Result {
    size_t parameters = 0;
    double medianMs = 0;
    double maxMs = 0;
    double peakMb = 0;
};

// Loads `path` `runs` times, each into a fresh device, and exits the process on the first failed
// load. `runs` must be at least 1, or the median indexes an empty vector.
Result Measure(const std::string& path, int runs) {
    Result r;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // The device is declared inside the loop, so the previous load is freed before this run's
        // baseline is taken. Its own construction falls into the baseline.
        zmt::ProjectDevice device;
        // Resets the peak to the current live total, so that the peak reflects this run only.
        gPeak = gLive.load();
        const size_t base = gLive.load();
        // Passing 1 resets SQLite's high-water mark to its current usage. The later call with 0
        // reads the mark without resetting it, and subtracting sqliteBase leaves only the growth
        // during the load.
        sqlite3_memory_highwater(1);
        const size_t sqliteBase = static_cast<size_t>(sqlite3_memory_used());
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        if (zmt::LoadDeviceDatabase(path, &device, &error) != 1) {
            std::fprintf(stderr, "bench-data: %s\n", error.c_str());
            std::exit(1);
        }
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        // SQLite's default allocator calls malloc rather than operator new, so its bytes are not
        // in `heap` and the two figures are added. For example, 3 MiB of heap plus 1 MiB of SQLite
        // gives 4.0 MB.
        const size_t heap = gPeak.load() - base;
        const size_t sqlitePeak = static_cast<size_t>(sqlite3_memory_highwater(0)) - sqliteBase;
        r.peakMb = std::max(r.peakMb, static_cast<double>(heap + sqlitePeak) / (1024.0 * 1024.0));
        r.parameters = device.database->parameters.size();
    }
    // With 50 runs, the median is index 25 of the sorted times, which is the upper of the two
    // middle values. The worst time is the last element.
    std::sort(times.begin(), times.end());
    r.medianMs = times[times.size() / 2];
    r.maxMs = times.back();
    return r;
}

// A database with `count` parameters in 20 groups, a third of them with four choices.
std::string Generate(const std::string& path, int count) {
    // The whole script runs in one transaction, so the thousands of inserts commit once. The
    // tables not filled below exist only so that the loader finds them.
    std::string sql =
        "BEGIN;"
        "CREATE TABLE OverView (n, code, title, extra);"
        "CREATE TABLE OperateWord (id, reg, caption, value);"
        "CREATE TABLE MonitorParam (id, unit, name, reg, type);"
        "CREATE TABLE AlarmWord (id, reg, name, number);"
        "CREATE TABLE StateWord (id, reg, name, ref, kind);"
        "CREATE TABLE Parameter (id, FunctionNum, reg, Describe, mn, mx, df, type, mnt, mxt, "
        "dft, spare, note, help);"
        "CREATE TABLE SelfDef (id, name, reg, mn, mx, spare, type);"
        "CREATE TABLE SelectList (id, reg, extra, choice, text);";
    const int groups = 20;
    char line[512];
    for (int g = 0; g < groups; ++g) {
        std::snprintf(line, sizeof line, "INSERT INTO OverView VALUES (%d,'G%02d','Group %d',0);",
                      g, g, g);
        sql += line;
    }
    for (int i = 0; i < count; ++i) {
        // Parameters are dealt round-robin into the 20 groups. For example, i=45 gives g=5, pos=2,
        // reg=5*256+2=1282 and code 'G05.002'. Registers stay distinct while pos stays below 256,
        // that is, for count up to 5120.
        const int g = i % groups, pos = i / groups, reg = g * 256 + pos;
        std::snprintf(line, sizeof line,
                      "INSERT INTO Parameter VALUES (%d,'G%02d.%03d',%d,'Parameter number %d',0,"
                      "60000,5000,'0.01','0.00Hz','600.00Hz','50.00Hz',0,'A note','%s');",
                      i, g, pos, reg, i,
                      "A help text of a realistic length that explains what the parameter does.");
        sql += line;
        // Every third parameter (i = 0, 3, 6, ...) gets four SelectList rows keyed by its
        // register. The ids i*4+c do not collide between parameters.
        if (i % 3 == 0) {
            for (int c = 0; c < 4; ++c) {
                std::snprintf(line, sizeof line,
                              "INSERT INTO SelectList VALUES (%d,%d,'G%02d.%03d',%d,'Choice %d');",
                              i * 4 + c, reg, g, pos, c, c);
                sql += line;
            }
        }
    }
    // Twenty monitor values at registers 4096 to 4115, above any parameter register that 5000
    // parameters reach.
    for (int m = 0; m < 20; ++m) {
        std::snprintf(line, sizeof line,
                      "INSERT INTO MonitorParam VALUES (%d,'Hz','Value %d',%d,'0.01');", m, m,
                      4096 + m);
        sql += line;
    }
    sql += "COMMIT;";
    // Removes an earlier file first, since the CREATE TABLE statements would fail on tables that
    // already exist.
    std::filesystem::remove(path);
    zmt::SqliteDb db;
    db.open(path);
    db.execute(sql);
    db.close();
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric or zero argument gives atoi 0, which max raises to 1 run; with no argument, 50
    // runs are made.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const std::string full = zmt::DatabasePath("AV600.db");
    if (!std::filesystem::exists(full)) {
        std::fprintf(stderr, "bench-data: %s is missing; build the zmt_databases target\n",
                     full.c_str());
        return 1;
    }
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
    // string literal.
    char folder[] = "/tmp/zmt-bench-data-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string generated = Generate(std::string(folder) + "/Generated5000.db", 5000);

    // The results are discarded; these runs only bring the file into the page cache.
    Measure(full, 3);  // warm the page cache
    const Result a = Measure(full, runs);
    // The generated database gets a fifth of the runs, at least one: 50 runs give 10.
    const Result b = Measure(generated, std::max(1, runs / 5));
    std::filesystem::remove_all(folder);

    // "met" is printed only when both the median time is under 20 ms and the peak is under 5 MB.
    std::printf("load %-18s %5zu parameters: median %7.3f ms, worst %7.3f ms, peak %6.3f MB%s\n",
                "AV600.db", a.parameters, a.medianMs, a.maxMs, a.peakMb,
                a.medianMs < 20.0 && a.peakMb < 5.0 ? "  (target < 20 ms, < 5 MB: met)"
                                                    : "  (target < 20 ms, < 5 MB: MISSED)");
    std::printf("load %-18s %5zu parameters: median %7.3f ms, worst %7.3f ms, peak %6.3f MB\n",
                "generated", b.parameters, b.medianMs, b.maxMs, b.peakMb);
    return 0;
}
