// zmt-cli params against the simulated drives. read: every parameter of the database with
// its value as the program shows it, block reads and single reads giving the same, a
// refused block read falling back to single reads, and what makes the exit status 1.
// save, diff, load and copy: a drive's set through a file to another drive and straight
// to others, with what differs or fails in the output and the exit status. A file reaches a
// drive only through the station's database; a saved file holds what the drive holds; every
// command works over RS-485, CAN and USB.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/CommFrame.h"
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
    const std::string regs =
        ::testing::TempDir() + std::to_string(::getpid()) + "-params-cli-regs.txt";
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

    // A station nobody answers: the first two blocks have no answer, and the station is not
    // asked on: the rest is not read, and stderr says why once.
    test::SimProcess sim({"--baud", "115200", "--drive", "1:KS300"});
    ASSERT_FALSE(sim.PtyPath().empty());
    const CliResult silent =
        ParamsRead(sim.PtyPath(), "2", "KS300.db", true, {"--timeout", "20", "--resends", "0"});
    EXPECT_EQ(silent.status, 1);
    const auto silentLines = Lines(silent.out);
    ASSERT_EQ(silentLines.size(), 49u) << silent.out;
    size_t unanswered = 0;
    for (const auto& line : silentLines) {
        const bool none = line.find(" no answer") != std::string::npos;
        unanswered += none ? 1 : 0;
        EXPECT_TRUE(none || line.find(" not read") != std::string::npos) << line;
    }
    EXPECT_GT(unanswered, 0u);
    EXPECT_LE(unanswered, 2 * kFrameMaxRegisters) << "two blocks at most";
    EXPECT_NE(silent.err.find("Station 2 does not answer."), std::string::npos) << silent.err;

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
    // Named for this process: another run of the tests may use the same folder.
    const std::string file =
        ::testing::TempDir() + std::to_string(::getpid()) + "-params-cli-drive1";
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
    const CliResult load =
        params({"load", file + ".parameters", "--station", "2", "--db", "AV600", "--verify"});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_NE(load.out.find("273 written, 0 failed, 0 differ, 0 refused"), std::string::npos)
        << load.out;
    const CliResult same = params({"diff", file + ".parameters", "--station", "2"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");

    // 4. Copy to station 3 and to a station nobody answers: station 3 then holds the file.
    //    (The link's own reply timeout: a loaded machine may keep the simulator from
    //    answering within a few tens of milliseconds, and an answer later than the timeout
    //    is rightly never taken.)
    const CliResult copy = params({"copy", "--from", "1", "--to", "3-4", "--db", "AV600", "--codes",
                                   "F00.05,F01.0*", "--resends", "0"});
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

// The text of a file.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A parameter file of `type` with the given FunCode elements in one group.
std::string WriteParameterFile(const std::string& name, const std::string& funCodes,
                               const std::string& type = "AV600") {
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters>\n"
                        << "<Infor MacAddress=\"1\" DeviceType=\"" << type << "\" DataBase=\""
                        << type << ".db\"/>\n<Group GroupName=\"F00\">\n"
                        << funCodes << "</Group>\n</Parameters>\n";
    return path;
}

std::string FunCode(const std::string& code, const std::string& value, const std::string& reg) {
    return "<FunCode FunCodeName=\"" + code + "\" value=\"" + value + "\" registeraddr=\"" + reg +
           "\"/>\n";
}

TEST(ParamsCli, LoadTakesAFileOnlyThroughTheStationsDatabase) {
    test::SimProcess sim({"--baud", "115200", "--drive", "1:AV600", "--drive", "4:AV200"});
    ASSERT_FALSE(sim.PtyPath().empty());
    const std::string port = sim.PtyPath();
    auto cli = [&](std::vector<std::string> args) {
        for (const std::string& a :
             {std::string("--port"), port, std::string("--baud"), std::string("115200")})
            args.push_back(a);
        return RunCli(args);
    };
    // What the drives hold where a hostile file points: the run command register 0x2100, the
    // registers 0 to 12 of station 1 and 0 to 9 of station 4.
    auto holds = [&] {
        return cli({"read", "--station", "1", "--register", "0x2100"}).out +
               cli({"read", "--station", "1", "--register", "0", "--registers", "10"}).out +
               cli({"read", "--station", "1", "--register", "10", "--registers", "3"}).out +
               cli({"read", "--station", "4", "--register", "0", "--registers", "10"}).out;
    };
    const std::string before = holds();
    ASSERT_NE(before.find("1 0x2100 0"), std::string::npos) << before;

    // 1. Each entry that does not fit AV600.db is refused with its reason; the one that fits
    //    is written and verified; the exit status says some were refused.
    const std::string hostile =
        WriteParameterFile("params-cli-hostile.parameters",
                           FunCode("F00.05", "1", "8448") + FunCode("F99.99", "1", "5") +
                               FunCode("F00.06", "-1", "6") + FunCode("F00.07", "1e9", "7") +
                               FunCode("F00.08", "NaN", "8") + FunCode("F00.09", "0x10", "9") +
                               FunCode("F00.12", "99999", "12") + FunCode("F00.13", "250", "13"));
    const CliResult load =
        cli({"params", "load", hostile, "--station", "1", "--db", "AV600", "--verify"});
    EXPECT_EQ(load.status, 1) << load.err;
    EXPECT_EQ(load.out, "1 written, 0 failed, 0 differ, 7 refused\n");
    for (const char* reason :
         {"refused F00.05: the file gives register \"8448\", the parameter's register is 5\n",
          "refused F99.99: no parameter of the device database has this code\n",
          "refused F00.06: the value -1 is outside the limits 5000 to 60000\n",
          "refused F00.07: the value \"1e9\" is not a whole decimal number\n",
          "refused F00.08: the value \"NaN\" is not a whole decimal number\n",
          "refused F00.09: the value \"0x10\" is not a whole decimal number\n",
          "refused F00.12: the value 99999 is outside the limits 0 to 65000\n"})
        EXPECT_NE(load.err.find(reason), std::string::npos) << reason << load.err;
    EXPECT_EQ(cli({"read", "--station", "1", "--register", "13"}).out, "1 0x000D 250\n");
    // Nothing else changed: the run command, F00.00-F00.12 and the AV200.
    const std::string after = holds();
    EXPECT_EQ(after, before);
    // diff shows the same refusals and compares only what fits.
    const CliResult diff = cli({"params", "diff", hostile, "--station", "1", "--db", "AV600"});
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(diff.out, "");
    EXPECT_NE(diff.err.find("refused F00.05: "), std::string::npos) << diff.err;

    // 2. A file that names a code twice is refused whole; load needs the station's database.
    const std::string twice =
        WriteParameterFile("params-cli-twice.parameters",
                           FunCode("F00.13", "300", "13") + FunCode("F00.13", "400", "13"));
    const CliResult repeated = cli({"params", "load", twice, "--station", "1", "--db", "AV600"});
    EXPECT_EQ(repeated.status, 2);
    EXPECT_NE(repeated.err.find("F00.13 appears 2 times in the file"), std::string::npos)
        << repeated.err;
    EXPECT_EQ(cli({"params", "load", hostile, "--station", "1"}).status, 2);
    EXPECT_EQ(holds(), after);

    // 3. An AV600 file into the AV200 at station 4 is refused with the reason; --force-type
    //    takes it, still only through AV200.db.
    const std::string av600 =
        WriteParameterFile("params-cli-av600.parameters",
                           FunCode("F00.02", "100", "2") + FunCode("F09.00", "1", "2304"));
    const CliResult other = cli({"params", "load", av600, "--station", "4", "--db", "AV200"});
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("The file is for the device type AV600 (AV600.db); the device at "
                             "station 4 is AV200 (AV200.db)."),
              std::string::npos)
        << other.err;
    EXPECT_EQ(holds(), after);
    const CliResult forced =
        cli({"params", "load", av600, "--station", "4", "--db", "AV200", "--force-type"});
    EXPECT_EQ(forced.out, "1 written, 0 failed, 0 differ, 1 refused\n") << forced.err;
    EXPECT_EQ(forced.status, 1);
    EXPECT_NE(forced.err.find("refused F09.00: no parameter of the device database"),
              std::string::npos)
        << forced.err;
    EXPECT_EQ(cli({"read", "--station", "4", "--register", "2"}).out, "4 0x0002 100\n");
    for (const std::string& f : {hostile, twice, av600}) std::remove(f.c_str());
}

TEST(ParamsCli, ASavedFileHoldsWhatTheDriveHolds) {
    // A drive that knows registers 0-13 of the AV600 only, F00.05 (0..60000) holding 65000.
    const std::string regs =
        ::testing::TempDir() + std::to_string(::getpid()) + "-params-cli-save-regs.txt";
    {
        std::ofstream out(regs);
        for (int r = 0; r < 14; ++r)
            out << r << " " << (r == 5 ? 65000 : r == 6 ? 5000 : r == 11 ? 60 : 1) << "\n";
    }
    test::SimProcess sim({"--baud", "115200", "--station", "1", "--registers", regs});
    ASSERT_FALSE(sim.PtyPath().empty());
    const std::string file =
        ::testing::TempDir() + std::to_string(::getpid()) + "-params-cli-save.parameters";
    const CliResult save = RunCli({"params", "save", "--station", "1", "--db", "AV600", file,
                                   "--port", sim.PtyPath(), "--baud", "115200"});
    std::remove(regs.c_str());
    // The 259 parameters the drive did not answer are left out, and the exit status says so.
    EXPECT_EQ(save.status, 1) << save.err;
    EXPECT_EQ(save.out.rfind("14 parameters saved to " + file +
                                 "; 1 of the values lie outside the database limits and are "
                                 "saved as the drive gave them: F00.05 = 65000 (limits 0 to "
                                 "60000); 259 not read, left out: F00.14 ",
                             0),
              0u)
        << save.out;
    const std::string text = Slurp(file);
    EXPECT_NE(text.find(R"(<FunCode FunCodeName="F00.05"  value="65000" registeraddr="5" />)"),
              std::string::npos);
    EXPECT_EQ(text.find("F00.14"), std::string::npos);
    EXPECT_EQ(text.find("F13."), std::string::npos);
    std::remove(file.c_str());
}

// Every params command over USB and CAN, as over RS-485; --trace shows the frames of every
// medium.
TEST(ParamsCli, EveryParamsCommandWorksOverUsbAndCan) {
    for (const char* medium : {"--usb", "--can"}) {
        SCOPED_TRACE(medium);
        const std::string sock = "/tmp/zmt-params-cli-" + std::string(medium + 2) + "-" +
                                 std::to_string(::getpid()) + ".sock";
        test::SimProcess sim({"--drive", "1-3:AV600"}, {medium, sock});
        ASSERT_FALSE(sim.PtyPath().empty());
        auto cli = [&](std::vector<std::string> args) {
            args.push_back(medium);
            args.push_back(sim.PtyPath());
            return RunCli(args);
        };
        ASSERT_EQ(cli({"write", "--station", "1", "--register", "5", "--value", "1234"}).status, 0);
        const CliResult read = cli({"params", "read", "--station", "1", "--db", "AV600.db"});
        EXPECT_EQ(read.status, 0) << read.err;
        const auto lines = Lines(read.out);
        ASSERT_EQ(lines.size(), 273u);
        EXPECT_EQ(lines[5], "F00.05 Digital frequency setting 12.34 Hz");
        EXPECT_EQ(read.out.find("no answer"), std::string::npos);

        const std::string file =
            ::testing::TempDir() + std::to_string(::getpid()) + "-params-cli-medium.parameters";
        const CliResult save = cli({"params", "save", "--station", "1", "--db", "AV600", file});
        EXPECT_EQ(save.status, 0) << save.err;
        const CliResult diff = cli({"params", "diff", file, "--station", "2"});
        EXPECT_EQ(diff.status, 1) << diff.err;
        EXPECT_EQ(diff.out, "F00.05 1234 5000\n");
        const CliResult load =
            cli({"params", "load", file, "--station", "2", "--db", "AV600", "--verify"});
        EXPECT_EQ(load.status, 0) << load.err;
        EXPECT_EQ(load.out, "273 written, 0 failed, 0 differ, 0 refused\n");
        const CliResult copy = cli(
            {"params", "copy", "--from", "1", "--to", "3", "--db", "AV600", "--codes", "F00.05"});
        EXPECT_EQ(copy.status, 0) << copy.out << copy.err;
        EXPECT_EQ(cli({"read", "--station", "3", "--register", "5"}).out, "3 0x0005 1234\n");
        std::remove(file.c_str());

        // The frames of one read on stderr: one sent, one received.
        const CliResult trace = cli({"read", "--station", "1", "--register", "5", "--trace"});
        EXPECT_EQ(trace.status, 0) << trace.err;
        EXPECT_NE(trace.err.find("] TX "), std::string::npos) << trace.err;
        EXPECT_NE(trace.err.find("] RX "), std::string::npos) << trace.err;
    }
}

}  // namespace
}  // namespace zmt
