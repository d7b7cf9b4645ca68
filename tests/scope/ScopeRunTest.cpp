// Runs written as CSV and read back, files that are not runs, and the history of runs.

#include <gtest/gtest.h>

#include <fstream>

#include "scope/ScopeRun.h"
#include "tests/data/TempDir.h"

namespace zmt {
namespace {

// Channel 3 holds 65535, the largest uint16_t, and the others hold j * 100 + s, so row 0 reads
// 0,0,1,2,65535 and row 249 of channel 2 reads 24902.
ScopeRun SomeRun() {
    ScopeRun run;
    run.settings.sampleBaudRate = 500;
    run.settings.sampleCounts = 200;
    run.settings.channels = {3, 1, 255, 0};
    run.station = 1;
    run.recordedAt = std::chrono::system_clock::from_time_t(1800000000);
    for (int s = 0; s < kScopeChannels; ++s)
        for (int j = 0; j < kScopeSamples; ++j)
            run.samples[static_cast<size_t>(s)][static_cast<size_t>(j)] =
                static_cast<uint16_t>(s == 3 ? 65535 : j * 100 + s);
    return run;
}

TEST(ScopeRunTest, ARunSavedAsCsvReadsBackTheSame) {
    const ScopeRun run = SomeRun();
    const std::string csv = RunToCsv(run);
    // The settings in the header, then the index and the four channels.
    EXPECT_NE(csv.find("# sample rate,500\n"), std::string::npos);
    EXPECT_NE(csv.find("# channels,3,1,255,0\n"), std::string::npos);
    EXPECT_NE(csv.find("index,channel 1,channel 2,channel 3,channel 4\n0,0,1,2,65535\n"),
              std::string::npos);

    test::TempDir dir;
    const std::string path = dir.File("run.csv");
    std::string error;
    // Streaming `error` into the assertion shows the reason for a failed save or load.
    ASSERT_TRUE(SaveRunFile(run, path, &error)) << error;
    auto back = LoadRunFile(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->settings, run.settings);
    EXPECT_EQ(back->samples, run.samples);
    EXPECT_EQ(back->recordedAt, run.recordedAt);
    // A loaded run keeps the path it came from, and its caption is the file name alone.
    EXPECT_EQ(back->source, path);
    EXPECT_EQ(RunCaption(*back), "run.csv");
}

TEST(ScopeRunTest, WhatIsNotARunIsRefusedWithItsLine) {
    const std::string good = RunToCsv(SomeRun());
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "250 samples expected, 0 found"},
        {"a row missing", replace("249,", "#249,"), "250 samples expected, 249 found"},
        {"a row too many", good + "250,1,2,3,4\n", "line 258: index 250 expected"},
        {"a value too large", replace("\n7,700,", "\n7,65536,"), "line 15: a value of 0"},
        {"a negative value", replace("\n7,700,", "\n7,-1,"), "line 15: a value of 0"},
        {"three channels", replace("\n7,700,701,702,65535", "\n7,700,701,702"),
         "line 15: an index and four values"},
        {"index out of order", replace("\n7,", "\n8,"), "line 15: index 7 expected"},
        {"no column titles", replace("index,channel 1", "x"), "the column titles are missing"},
        {"bad channel number", replace("# channels,3,1,255,0", "# channels,3,1,256,0"),
         "bad channel number"},
        {"text in a number", replace("\n7,700,", "\n7,7x0,"), "line 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(RunFromCsv(c.text, &error));
        // Only a fragment of the message is matched, so the wording around it can change.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Windows line ends and a missing header are fine.
    std::string crlf;
    // Inserts a carriage return before each newline to make Windows line ends.
    for (char ch : good) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    EXPECT_TRUE(RunFromCsv(crlf));
    // Starting at the column titles drops every header line; the settings then come from
    // elsewhere.
    EXPECT_TRUE(RunFromCsv(good.substr(good.find("index,"))));
}

TEST(ScopeRunTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    test::TempDir dir;
    std::string error;
    // /dev/zero is not a regular file, and the path on the next line is a directory; both are
    // refused before any reading.
    EXPECT_FALSE(LoadRunFile("/dev/zero", &error));
    EXPECT_FALSE(LoadRunFile(dir.Path().string(), &error));
    const std::string big = dir.File("big.csv");
    // One byte over the limit is enough to be refused.
    std::ofstream(big) << std::string(kMaxRunFileBytes + 1, '#');
    EXPECT_FALSE(LoadRunFile(big, &error));
    EXPECT_NE(error.find("larger"), std::string::npos) << error;
    // A save into a folder that does not exist fails and leaves nothing behind.
    EXPECT_FALSE(SaveRunFile(SomeRun(), dir.File("no/such/run.csv"), &error));
}

// Seven runs go in, so the two oldest, runs[0] and runs[1], drop out.
TEST(ScopeRunTest, TheHistoryKeepsTheLastFiveNewestFirst) {
    RunHistory h;
    std::vector<std::shared_ptr<const ScopeRun>> runs;
    for (int i = 0; i < 7; ++i) {
        runs.push_back(std::make_shared<ScopeRun>());
        h.Add(runs.back());
    }
    ASSERT_EQ(h.Size(), 5u);
    // Pointers are compared, so this checks that the same objects are kept, not equal copies.
    EXPECT_EQ(h.At(0), runs[6]);
    EXPECT_EQ(h.At(4), runs[2]);
    // An index past the last kept run answers nullptr rather than failing.
    EXPECT_EQ(h.At(5), nullptr);
}

}  // namespace
}  // namespace zmt
