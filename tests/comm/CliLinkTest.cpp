// zmt-cli read, write and bench against zmt-drive-sim: output lines and exit status.

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/comm/CliRun.h"
#include "tests/comm/SimProcess.h"

namespace zmt {
namespace {

// One simulator serves every case in order, so the cases depend on each other. "read back" and
// "values joined by =" expect 4660 at station 2 register 5 only because the "write" case stored it
// there.
TEST(ZmtCli, ReadWriteAndBenchReportAsDocumented) {
    test::SimProcess sim({"--station", "1,2"});
    ASSERT_FALSE(sim.PtyPath().empty());
    const std::string port = sim.PtyPath();
    // Expected exit status: 0 when answered, 1 on a timeout or exception, 2 for a bad, missing or
    // unknown argument, 3 when the port cannot be used.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;     // exact stdout, or the start of its last line for bench
        std::string errHas;  // a piece of stderr
    };
    // The simulator's registers hold their own address, so 0x10 and 0x11 read as 16 and 17. The
    // trace shows the request bytes: station 01, function 03, register 00 10, count 00 02. Written
    // values are echoed in decimal, so 0x1234 prints as 4660. Values and registers above 0xFFFF
    // are refused, as are -1, trailing text and a number too long for any integer. A count of 11
    // is refused just like 126.
    const Case cases[] = {
        {"read",
         {"read", "--port", port, "--timeout", "1000", "--station", "1", "--register", "0x10",
          "--registers", "2", "--trace"},
         0,
         "1 0x0010 16 17\n",
         "TX 01 03 00 10 00 02"},
        {"write",
         {"write", "--port", port, "--timeout", "1000", "--station", "2", "--register", "5",
          "--value", "0x1234"},
         0,
         "2 0x0005 4660\n",
         ""},
        {"read back",
         {"read", "--port", port, "--timeout", "1000", "--station", "2", "--register", "5"},
         0,
         "2 0x0005 4660\n",
         ""},
        {"timeout",
         {"read", "--port", port, "--station", "9", "--register", "1", "--timeout", "50"},
         1,
         "timeout\n",
         ""},
        {"exception",
         {"read", "--port", port, "--timeout", "1000", "--station", "1", "--register", "0xFFFF",
          "--registers", "2"},
         1,
         "exception 2\n",
         ""},
        {"bench",
         {"bench", "--port", port, "--timeout", "1000", "--station", "1", "--register", "0",
          "--repeat", "5"},
         0,
         "bench: 5 requests, median ",
         ""},
        {"usage", {"read", "--port", port, "--station", "1"}, 2, "", "usage: zmt-cli read"},
        {"bad number",
         {"write", "--port", port, "--station", "1", "--register", "1", "--value", "70000"},
         2,
         "",
         "--value"},
        {"register 65536",
         {"read", "--port", port, "--station", "1", "--register", "65536"},
         2,
         "",
         "--register"},
        {"register 0x10000",
         {"write", "--port", port, "--station", "1", "--register", "0x10000", "--value", "1"},
         2,
         "",
         "--register"},
        {"count above 125",
         {"read", "--port", port, "--station", "1", "--register", "1", "--registers", "126"},
         2,
         "",
         "--registers"},
        {"value 65536",
         {"write", "--port", port, "--station", "1", "--register", "1", "--value", "0x10000"},
         2,
         "",
         "--value"},
        {"negative value",
         {"write", "--port", port, "--station", "1", "--register", "1", "--value", "-1"},
         2,
         "",
         "--value"},
        {"number with trailing text",
         {"read", "--port", port, "--station", "1", "--register", "12abc"},
         2,
         "",
         "--register"},
        {"huge number",
         {"read", "--port", port, "--station", "1", "--register", "99999999999999999999999"},
         2,
         "",
         "--register"},
        {"too many registers",
         {"read", "--port", port, "--station", "1", "--register", "1", "--registers", "11"},
         2,
         "",
         "--registers"},
        // getopt_long's conventions: --opt=value, a value that looks like an option, and an
        // unknown option named as such wherever it stands.
        {"values joined by =",
         {"read", "--port=" + port, "--timeout=1000", "--station=2", "--register=5"},
         0,
         "2 0x0005 4660\n",
         ""},
        {"unknown option last",
         {"read", "--port", port, "--station", "1", "--register", "1", "--bogus"},
         2,
         "",
         "unknown option '--bogus'"},
        {"unknown option with =",
         {"read", "--port", port, "--bogus=1", "--station", "1", "--register", "1"},
         2,
         "",
         "unknown option '--bogus'"},
        {"option of another command",
         {"write", "--port", port, "--station", "1", "--register", "1", "--registers", "2"},
         2,
         "",
         "unknown option '--registers'"},
        {"flag with a value",
         {"read", "--port", port, "--station", "1", "--register", "1", "--trace=yes"},
         2,
         "",
         "--trace takes no value"},
        {"value missing",
         {"read", "--port", port, "--station", "1", "--register"},
         2,
         "",
         "--register needs a value"},
        {"port 11",
         {"read", "--port", "COM11", "--station", "1", "--register", "1"},
         3,
         "",
         "1 to 10"},
        {"missing device",
         {"read", "--port", "/dev/zmt-no-such-port", "--station", "1", "--register", "1"},
         3,
         "",
         "does not exist"},
    };
    // Runs each case as a separate CLI process against the same simulator.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Bench prints timings that vary from run to run. Only the start of its last "bench:" line
        // is compared, plus the presence of min and max somewhere in the output.
        if (std::string(c.name) == "bench") {
            auto last = r.out.rfind("bench:");
            ASSERT_NE(last, std::string::npos) << r.out;
            EXPECT_EQ(r.out.compare(last, c.out.size(), c.out), 0) << r.out;
            EXPECT_NE(r.out.find("min "), std::string::npos);
            EXPECT_NE(r.out.find("max "), std::string::npos);
        } else {
            // For error cases the expected stdout is empty, so nothing may be printed there.
            EXPECT_EQ(r.out, c.out);
        }
        // Stderr is checked only when the case names a piece of it.
        if (!c.errHas.empty()) {
            EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        }
    }
}

// ZMT_SERIAL_PORTS pins COM numbers to device paths as "number=path"; here COM7 is pinned to
// /dev/pts/77. It is set only around this one run, so no other test sees it.
TEST(ZmtCli, PortsListsPinnedNumbers) {
    ::setenv("ZMT_SERIAL_PORTS", "7=/dev/pts/77", 1);
    CliResult r = RunCli({"ports"});
    ::unsetenv("ZMT_SERIAL_PORTS");
    EXPECT_EQ(r.status, 0);
    // The listing is tab-separated: the COM name, the path, and where the pin came from.
    EXPECT_NE(r.out.find("COM7\t/dev/pts/77\tpinned by ZMT_SERIAL_PORTS"), std::string::npos)
        << r.out;
}

// The shipped texts leave numbers out between the areas' ranges: those are not printed.
TEST(ZmtCli, TextsListsEveryNumberedTextAndNoGap) {
    // The same checks hold for both shipped languages.
    for (const char* language : {"en", "cn"}) {
        const CliResult r = RunCli({"texts", "--language", language});
        EXPECT_EQ(r.status, 0) << r.err;
        // This text must not appear in either listing.
        EXPECT_EQ(r.out.find("Resource Database Error!"), std::string::npos) << r.out;
        // 46 falls in a gap between ranges and must not be printed, while 45 and 50 on either side
        // must be.
        EXPECT_EQ(r.out.find("\n46: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\n45: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\n50: "), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace zmt

namespace zmt {
namespace {

TEST(ZmtCli, OverTheSimulatedCanAdapter) {
    // The process id in the socket path keeps runs side by side from sharing a simulator.
    const std::string sock = "/tmp/zmt-cli-can-" + std::to_string(::getpid()) + ".sock";
    test::SimProcess sim({"--station", "1,2"}, {"--can", sock});
    // With --can the simulator reports its socket path where it would otherwise give a terminal.
    ASSERT_EQ(sim.PtyPath(), sock);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;     // start of stdout
        std::string errHas;  // a piece of stderr
    };
    // 0x0102 reads as 258 because the register holds its own address. Asking for two registers is
    // a usage error, since a CAN answer carries one. 300 kbit/s has no timing pair, matching the
    // codec table. A target without a simulator socket fails with status 3, and a plain name is
    // taken as an interface, so zmtnocan7 is reported missing.
    const Case cases[] = {
        {"read",
         {"read", "--can", sock, "--station", "1", "--register", "0x0102"},
         0,
         "1 0x0102 258\n",
         ""},
        {"write",
         {"write", "--can", sock, "--station", "2", "--register", "5", "--value", "7"},
         0,
         "2 0x0005 7\n",
         ""},
        {"silent station",
         {"read", "--can", sock, "--station", "9", "--register", "1"},
         1,
         "timeout\n",
         ""},
        {"several registers",
         {"read", "--can", sock, "--station", "1", "--register", "1", "--registers", "2"},
         2,
         "",
         "one register at a time"},
        {"bit rate without timing",
         {"read", "--can", sock, "--bitrate", "300", "--station", "1", "--register", "1"},
         2,
         "",
         "--bitrate"},
        {"no simulator",
         {"read", "--can", sock + ".none", "--station", "1", "--register", "1"},
         3,
         "",
         "is zmt-drive-sim --can"},
        {"missing interface",
         {"read", "--can", "zmtnocan7", "--station", "1", "--register", "1"},
         3,
         "",
         "zmtnocan7 does not exist"},
        {"bench",
         {"bench", "--can", sock, "--station", "1", "--register", "0", "--repeat", "20"},
         0,
         "min ",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Only the start of stdout is compared; an empty expected start matches any output.
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
        if (!c.errHas.empty()) {
            EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        }
        // Over CAN, bench output must also contain the phrase about runtime.
        if (c.args[0] == "bench") {
            EXPECT_NE(r.out.find("runtime beyond it"), std::string::npos) << r.out;
        }
    }
}

// The bus search finds exactly the stations of the plant, each once, and says how many it
// asked; a station outside the range is not asked.
TEST(CliScan, FindsExactlyThePlantsStations) {
    // Drives sit at stations 1 to 3, 5 and 40, all at 115200 baud.
    test::SimProcess sim(
        {"--baud", "115200", "--drive", "1-3:AV600", "--drive", "5:KS300", "--drive", "40:AV200"});
    ASSERT_FALSE(sim.PtyPath().empty());
    // Asking up to station 30 with no --from asks 30 stations, so the search starts at 1. Station
    // 40 lies outside the range and is not asked, which leaves 4 answered, listed in station order
    // before the summary line.
    CliResult r = RunCli(
        {"scan", "--port", sim.PtyPath(), "--baud", "115200", "--to", "30", "--timeout", "20"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string expected = "1 answered\n2 answered\n3 answered\n5 answered\n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << r.out;
    EXPECT_NE(r.out.find("scan: 30 stations, 4 answered, "), std::string::npos) << r.out;

    // 38 to 41 takes in only station 40, so its line comes first.
    r = RunCli({"scan", "--port", sim.PtyPath(), "--baud", "115200", "--from", "38", "--to", "41"});
    EXPECT_EQ(r.out.substr(0, 11), "40 answered") << r.out;
    // Nothing answers: status 1; a range upside down: usage.
    r = RunCli({"scan", "--port", sim.PtyPath(), "--baud", "115200", "--from", "6", "--to", "8"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("scan: 3 stations, 0 answered"), std::string::npos) << r.out;
    // A start above the end is a usage error.
    EXPECT_EQ(RunCli({"scan", "--port", sim.PtyPath(), "--from", "9", "--to", "8"}).status, 2);
}

// Over the simulated CAN adapter the search finds the same stations.
TEST(CliScan, FindsThePlantsStationsOverCan) {
    // The process id again keeps the socket apart from other runs.
    const std::string sock = "/tmp/zmt-cli-scan-can-" + std::to_string(::getpid()) + ".sock";
    test::SimProcess sim({"--drive", "2-3:AV600", "--drive", "7:KS300"}, {"--can", sock});
    ASSERT_FALSE(sim.PtyPath().empty());
    // Stations 1 to 10 contain the drives at 2, 3 and 7, so 3 of the 10 answer.
    CliResult r = RunCli({"scan", "--can", sock, "--to", "10", "--timeout", "20"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string expected = "2 answered\n3 answered\n7 answered\n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << r.out;
    EXPECT_NE(r.out.find("scan: 10 stations, 3 answered, "), std::string::npos) << r.out;
}

// --stats: one line per station asked, counting answers, exceptions and timeouts apart.
TEST(CliStats, CountsWhatEachStationAnswered) {
    // A single drive at station 1.
    test::SimProcess sim({"--baud", "115200", "--drive", "1:AV600"});
    ASSERT_FALSE(sim.PtyPath().empty());
    // All 20 reads of 0x2000 are answered, so every other count is 0 and the median reply is a
    // number.
    CliResult r = RunCli({"bench", "--port", sim.PtyPath(), "--baud", "115200", "--station", "1",
                          "--register", "0x2000", "--repeat", "20", "--stats"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("stats 1: requests 20, answers 20, timeouts 0, exceptions 0, CRC errors "
                         "0, wrong station 0, median reply "),
              std::string::npos)
        << r.out;
    // "-" stands in the median place only when no reply time exists.
    EXPECT_EQ(r.out.find("median reply -"), std::string::npos) << r.out;
    // An unknown register: an exception is an answer; a silent station times out.
    r = RunCli({"read", "--port", sim.PtyPath(), "--baud", "115200", "--station", "1", "--register",
                "0x7777", "--stats"});
    // An exception reply counts both as an answer and as an exception.
    EXPECT_NE(r.out.find("stats 1: requests 1, answers 1, timeouts 0, exceptions 1,"),
              std::string::npos)
        << r.out;
    // With one resend, silent station 9 still counts one request, not two attempts, and one
    // timeout.
    r = RunCli({"read", "--port", sim.PtyPath(), "--baud", "115200", "--station", "9", "--register",
                "1", "--resends", "1", "--stats"});
    EXPECT_NE(r.out.find("stats 9: requests 1, answers 0, timeouts 1, exceptions 0,"),
              std::string::npos)
        << r.out;
    // With no answer there is no reply time, so the median shows "-".
    EXPECT_NE(r.out.find("median reply -"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zmt
