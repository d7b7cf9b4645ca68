// zmt-cli params against the simulated drives. read: every parameter of the database with
// its value as the program shows it, block reads and single reads giving the same, a
// refused block read falling back to single reads, and what makes the exit status 1.
// save, diff, load and copy: a drive's set through a file to another drive and straight
// to others, with what differs or fails in the output and the exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/comm/CliRun.h"
#include "tests/comm/SimProcess.h"

namespace zmt {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The read of `db` from station `station`, with block reads on or off for that run.
CliResult ParamsRead(const std::string& port, const std::string& station, const std::string& db,
                     bool blocks, std::vector<std::string> extra = {}) {
    ::setenv("ZMT_BLOCK_READS", blocks ? "on" : "off", 1);
    std::vector<std::string> args{"params", "read",      "--port", port,   "--baud",
                                  "115200", "--station", station,  "--db", db};
    args.insert(args.end(), extra.begin(), extra.end());
    CliResult r = RunCli(args);
    ::unsetenv("ZMT_BLOCK_READS");
    return r;
}

TEST(ParamsCli, ReadsEveryParameterAsTheProgramShowsIt) {
    test::SimProcess sim({"--baud", "115200", "--drive", "1:AV600"});
    ASSERT_FALSE(sim.PtyPath().empty());
    const std::string port = sim.PtyPath();
    // A changed value, so that the read shows the drive's value and not the default.
    CliResult w = RunCli({"write", "--port", port, "--baud", "115200", "--station", "1",
                          "--register", "5", "--value", "1234"});
    ASSERT_EQ(w.status, 0) << w.err;

    const CliResult blocks = ParamsRead(port, "1", "AV600.db", true);
    ASSERT_EQ(blocks.status, 0) << blocks.err;
    const auto lines = Lines(blocks.out);
    ASSERT_EQ(lines.size(), 273u);
    EXPECT_EQ(lines[0], "F00.00 Control mode V/f control");  // a choice: its text
    EXPECT_EQ(lines[5], "F00.05 Digital frequency setting 12.34 Hz");
    EXPECT_EQ(lines[12], "F00.12 Acceleration time 1 10.0 s");
    // Not a terminal: no progress line.
    EXPECT_EQ(blocks.err.find("read "), std::string::npos) << blocks.err;

    // One register at a time gives the same.
    const CliResult singles = ParamsRead(port, "1", "AV600.db", false);
    EXPECT_EQ(singles.status, 0) << singles.err;
    EXPECT_EQ(singles.out, blocks.out);

    // JSON: the raw value beside the text.
    const CliResult json = ParamsRead(port, "1", "AV600.db", true, {"--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.front(), '[');
    EXPECT_NE(json.out.find(R"({"code":"F00.05","register":5,"name":"Digital frequency setting",)"
                            R"("raw":1234,"value":"12.34 Hz"})"),
              std::string::npos)
        << json.out.substr(0, 400);
}

TEST(ParamsCli, RefusedBlocksFallBackAndFailuresSetTheExitStatus) {
    // A drive that knows only registers 0-4: the first block is refused, then every
    // register is read alone; the unknown ones are exceptions.
    const std::string regs = ::testing::TempDir() + "params-cli-regs.txt";
    {
        std::ofstream out(regs);
        for (int r = 0; r < 5; ++r) out << r << " " << 7 << "\n";
    }
    test::SimProcess narrow({"--baud", "115200", "--station", "1", "--registers", regs});
    ASSERT_FALSE(narrow.PtyPath().empty());
    const CliResult r = ParamsRead(narrow.PtyPath(), "1", "KS300.db", true);
    EXPECT_EQ(r.status, 1) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 49u) << r.out;
    std::remove(regs.c_str());
    // Registers 0-4 carry values (7 is beyond P00.00's choices: the number is shown); the
    // others were refused one by one.
    EXPECT_EQ(lines[0], "P00.00 Control mode 7");
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool refused = lines[i].find(" exception 2") != std::string::npos;
        EXPECT_EQ(refused, i >= 5) << lines[i];
    }

    // A station nobody answers: every parameter has no answer.
    test::SimProcess sim({"--baud", "115200", "--drive", "1:KS300"});
    ASSERT_FALSE(sim.PtyPath().empty());
    const CliResult silent =
        ParamsRead(sim.PtyPath(), "2", "KS300.db", true, {"--timeout", "20", "--resends", "0"});
    EXPECT_EQ(silent.status, 1);
    for (const auto& line : Lines(silent.out))
        EXPECT_NE(line.find(" no answer"), std::string::npos) << line;

    // Usage and file errors: status 2, the port is not needed for them.
    EXPECT_EQ(RunCli({"params", "read", "--port", sim.PtyPath(), "--station", "1"}).status, 2);
    EXPECT_EQ(RunCli({"params", "write"}).status, 2);
    const CliResult missing =
        RunCli({"params", "read", "--port", sim.PtyPath(), "--station", "1", "--db", "NoSuch.db"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("NoSuch.db"), std::string::npos) << missing.err;
}

TEST(ParamsCli, SaveDiffLoadAndCopyCarryASetBetweenDrives) {
    test::SimProcess sim({"--baud", "115200", "--drive", "1-3:AV600"});
    ASSERT_FALSE(sim.PtyPath().empty());
    const std::string port = sim.PtyPath();
    auto params = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "params");
        for (const std::string& a :
             {std::string("--port"), port, std::string("--baud"), std::string("115200")})
            args.push_back(a);
        return RunCli(args);
    };
    CliResult w = RunCli({"write", "--port", port, "--baud", "115200", "--station", "1",
                          "--register", "5", "--value", "1234"});
    ASSERT_EQ(w.status, 0) << w.err;

    // 1. Station 1 into a file (the extension added).
    const std::string file = ::testing::TempDir() + "params-cli-drive1";
    const CliResult save = params({"save", "--station", "1", "--db", "AV600", file});
    ASSERT_EQ(save.status, 0) << save.err;
    std::ifstream in(file + ".parameters");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(R"(<FunCode FunCodeName="F00.05"  value="1234" registeraddr="5" />)"),
              std::string::npos);

    // 2. Station 2 differs in F00.05 only.
    const CliResult diff = params({"diff", file + ".parameters", "--station", "2"});
    EXPECT_EQ(diff.status, 1) << diff.err;
    const auto lines = Lines(diff.out);
    ASSERT_EQ(lines.size(), 1u) << diff.out;
    EXPECT_EQ(lines[0].rfind("F00.05 1234 ", 0), 0u) << lines[0];

    // 3. Loaded and verified, station 2 then holds the file.
    const CliResult load = params({"load", file + ".parameters", "--station", "2", "--verify"});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_NE(load.out.find(" written, 0 failed, 0 differ"), std::string::npos) << load.out;
    const CliResult same = params({"diff", file + ".parameters", "--station", "2"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");

    // 4. Copy to station 3 and to a station nobody answers: station 3 then holds the file.
    const CliResult copy = params({"copy", "--from", "1", "--to", "3-4", "--db", "AV600", "--codes",
                                   "F00.05,F01.0*", "--timeout", "20", "--resends", "0"});
    EXPECT_EQ(copy.status, 1) << copy.err;
    const auto report = Lines(copy.out);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.front(), "Address=4, F00.05 no answer");
    int parameters = 0, written = 0, errors = 0, differ = -1;
    ASSERT_EQ(std::sscanf(report.back().c_str(),
                          "2 stations, %d parameters, %d written, %d errors, %d differ",
                          &parameters, &written, &errors, &differ),
              4)
        << report.back();
    EXPECT_GT(parameters, 1);
    EXPECT_EQ(written, parameters);
    EXPECT_EQ(errors, parameters);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(params({"diff", file + ".parameters", "--station", "3"}).status, 0);
    std::remove((file + ".parameters").c_str());
}

}  // namespace
}  // namespace zmt
