// COM numbers: pins from the user's file and the environment, and the ports found on the
// machine, on a made-up /sys and /dev.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/serial/SerialPortMap.h"

namespace fs = std::filesystem;

namespace zmt {
namespace {

// Accepts number=path and COMn = path, with spaces and trailing # comments, on lines or separated
// by commas; 11, x and an empty path each give one problem.
TEST(ParsePortPins, TakesNumbersOneToTenAndReportsTheRest) {
    std::vector<std::string> problems;
    auto pins = ParsePortPins(
        "# pins\n1=/dev/ttyUSB3\nCOM2 = /dev/pts/5  # the simulator\n11=/dev/x\nx=/dev/y\n3=\n"
        "10=/dev/ttyS1,1=/dev/ttyUSB4",
        "ports.conf", &problems);
    // Pins come back ordered by number, one for each number.
    ASSERT_EQ(pins.size(), 3u);
    EXPECT_EQ(pins[0].number, 1);
    // 1 is given twice; the second pin, from the comma list, replaces /dev/ttyUSB3.
    EXPECT_EQ(pins[0].path, "/dev/ttyUSB4");  // the later pin of a number wins
    EXPECT_EQ(pins[1].number, 2);
    EXPECT_EQ(pins[1].path, "/dev/pts/5");
    EXPECT_EQ(pins[2].number, 10);
    EXPECT_TRUE(pins[2].pinned);
    EXPECT_EQ(problems.size(), 3u);
    // Each problem names the source it came from, here "ports.conf".
    for (auto& p : problems) EXPECT_NE(p.find("ports.conf"), std::string::npos) << p;
}

// A made-up machine: two USB adapters (one with a stable by-id name), a real and a phantom
// legacy port, a virtual terminal.
class FakeMachine : public ::testing::Test {
  protected:
    // Each test builds its own tree under the temporary folder, named from the random seed and the
    // test's name; anything left from an earlier run is removed first.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("zmt-ports-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "dev/serial/by-id");
        // Adapter 1-1 has manufacturer, product and serial files, while adapter 1-2 has none of
        // them.
        const fs::path usb = root_ / "sys/devices/pci0/usb1/1-1";
        fs::create_directories(usb / "1-1:1.0/ttyUSB0");
        Write(usb / "manufacturer", "FTDI");
        Write(usb / "product", "FT232R USB UART");
        Write(usb / "serial", "A1B2");
        fs::create_directories(root_ / "sys/devices/pci0/usb1/1-2/1-2:1.0");
        fs::create_directories(root_ / "sys/devices/platform/serial8250");
        fs::create_directories(root_ / "sys/drivers/serial8250");
        // ttyUSB10 is created before ttyUSB0, so the expected order cannot come from the order of
        // creation.
        Tty("ttyUSB10", root_ / "sys/devices/pci0/usb1/1-2/1-2:1.0", "");
        Tty("ttyUSB0", usb / "1-1:1.0/ttyUSB0", "");
        // Both legacy ports hang off the same platform device; ttyS0's type "0" is the one the
        // fixture marks as having no hardware.
        Tty("ttyS1", root_ / "sys/devices/platform/serial8250", "4");
        Tty("ttyS0", root_ / "sys/devices/platform/serial8250", "0");  // no hardware
        // A class entry with no device link, which is not listed as a port.
        fs::create_directories(root_ / "sys/class/tty/tty1");          // no device
        // The platform device's driver link ends in a folder named serial8250, which shows up in
        // the description of ttyS1.
        fs::create_symlink(root_ / "sys/drivers/serial8250",
                           root_ / "sys/devices/platform/serial8250/driver");
        // The relative target resolves from dev/serial/by-id to dev/ttyUSB0, giving that adapter a
        // stable by-id name.
        fs::create_symlink("../../ttyUSB0",
                           root_ / "dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0");
        // All lookups go to the made-up tree; ports.conf does not exist until a test writes it.
        sources_.sysClassTty = (root_ / "sys/class/tty").string();
        sources_.devDir = (root_ / "dev").string();
        sources_.byIdDir = (root_ / "dev/serial/by-id").string();
        sources_.configFile = (root_ / "ports.conf").string();
        sources_.envSet = true;
    }
    void TearDown() override { fs::remove_all(root_); }

    static void Write(const fs::path& p, const std::string& text) {
        // A newline follows each value, as in the files under /sys.
        std::ofstream(p) << text << "\n";
    }
    void Tty(const std::string& name, const fs::path& device, const std::string& type) {
        fs::create_directories(root_ / "sys/class/tty" / name);
        fs::create_symlink(device, root_ / "sys/class/tty" / name / "device");
        if (!type.empty()) Write(root_ / "sys/class/tty" / name / "type", type);
        // An empty file in dev stands for the device node.
        Write(root_ / "dev" / name, "");
    }
    std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }

    fs::path root_;
    SerialPortSources sources_;
};

TEST_F(FakeMachine, UsbAdaptersComeFirstUnderStableNamesWithoutPhantoms) {
    auto ports = ListSerialPortMap(sources_);
    // Three ports: ttyS0 and tty1 are left out.
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].number, 1);
    // The adapter with a by-id link is listed under that name, not under dev/ttyUSB0.
    EXPECT_EQ(ports[0].path, Dev("serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"));
    EXPECT_NE(ports[0].description.find("FTDI FT232R USB UART"), std::string::npos);
    // The description joins manufacturer and product, and also names the kernel device.
    EXPECT_NE(ports[0].description.find("ttyUSB0"), std::string::npos);
    EXPECT_EQ(ports[1].number, 2);
    EXPECT_EQ(ports[1].path, Dev("ttyUSB10"));
    EXPECT_EQ(ports[2].number, 3);
    EXPECT_EQ(ports[2].path, Dev("ttyS1"));
    EXPECT_NE(ports[2].description.find("serial8250"), std::string::npos);
    // A port found on the machine is not pinned.
    EXPECT_FALSE(ports[2].pinned);
    EXPECT_EQ(SerialPortPath(3, sources_), Dev("ttyS1"));
    // Numbers with no port, and numbers above 10, give an empty path.
    EXPECT_EQ(SerialPortPath(4, sources_), "");
    EXPECT_EQ(SerialPortPath(11, sources_), "");
}

TEST_F(FakeMachine, PinsTakeTheirNumbersAndTheEnvironmentWinsOverTheFile) {
    // The file pins 1, 2 and 5; /dev/pts/7 is pinned even though the fixture never creates it.
    Write(root_ / "ports.conf", "1=/dev/pts/7\n2=" + Dev("ttyS1") + "\n5=/dev/pts/8");
    // The environment pins 5 as well, and its path wins over the file's.
    sources_.envValue = "5=/dev/pts/9";
    std::vector<std::string> problems;
    auto ports = ListSerialPortMap(sources_, &problems);
    EXPECT_TRUE(problems.empty());
    std::vector<std::pair<int, std::string>> got;
    for (auto& p : ports) got.emplace_back(p.number, p.path);
    // Pinned numbers keep their places, and the ports found on the machine fill the free numbers 3
    // and 4 in their usual order.
    const std::vector<std::pair<int, std::string>> want = {
        {1, "/dev/pts/7"},
        {2, Dev("ttyS1")},  // pinned, so not listed a second time
        {3, Dev("serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0")},
        {4, Dev("ttyUSB10")},
        {5, "/dev/pts/9"},
    };
    EXPECT_EQ(got, want);
    // A pin's description names where it came from, and for /dev/pts/7 it also says "missing".
    EXPECT_NE(ports[0].description.find("ports.conf"), std::string::npos);
    EXPECT_NE(ports[0].description.find("missing"), std::string::npos);
    // The fifth entry's description names the environment variable, since that is where its path
    // came from.
    EXPECT_NE(ports[4].description.find("ZMT_SERIAL_PORTS"), std::string::npos);
}

TEST(SerialPortMap, MachineWithoutPortsGivesAnEmptyList) {
    SerialPortSources none;
    none.sysClassTty = "/nonexistent/zmt/sys";
    none.byIdDir = "/nonexistent/zmt/by-id";
    none.configFile = "/nonexistent/zmt/ports.conf";
    none.envSet = true;
    // Folders that do not exist give an empty list, with no exception.
    EXPECT_TRUE(ListSerialPortMap(none).empty());
}

}  // namespace
}  // namespace zmt
