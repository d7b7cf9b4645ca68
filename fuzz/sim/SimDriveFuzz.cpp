// The simulator's outside inputs: its command line, register and state files, and the
// register requests a master sends to a drive. The first byte picks which.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/drive/DrivePlant.h"

using namespace zmt;
using namespace zmt::sim;

namespace {

// Builds a small in-memory database with parameters, self-defined entries, operate words,
// monitors, state words and alarm words, so the plant has registers to serve without a database
// file.
std::shared_ptr<const DeviceDatabase> SmallDatabase() {
    auto db = std::make_shared<DeviceDatabase>();
    // Each call appends one parameter: name, register, minimum, maximum, default and data type
    // code.
    auto param = [&](const char* name, int32_t reg, int32_t mn, int32_t mx, int32_t def,
                     const char* type) {
        auto p = std::make_unique<ParameterRecord>();
        p->name = name;
        p->registerAddress = reg;
        p->minimum = mn;
        p->maximum = mx;
        p->defaultValue = def;
        p->dataTypeCode = type;
        db->parameters.push_back(std::move(p));
    };
    param("Maximum frequency", 6, 5000, 60000, 5000, "0.01");
    param("Acceleration time 1", 12, 0, 65000, 10, "0.1");
    param("Deceleration time 1", 13, 0, 65000, 0, "0.1");
    param("Number of pole pairs", 518, 1, 32, 2, "1");
    param("Offset", 20, -100, 100, -5, "1");
    param("Latest fault type", 3328, 0, 3, 0, "1");
    param("Clash", 0x0180, 0, 10, 0, "1");  // loses to the oscilloscope
    // The second self-defined entry reuses register 12, which is also "Acceleration time 1".
    db->selfDef.push_back({1, "Frequency setpoint", 8449, 0, 60000, 0, "0.01"});
    db->selfDef.push_back({2, "Acceleration time", 12, 0, 65000, 0, "0.1"});
    // Every command word goes to register 8448 and differs only by value, so case 2 below can send
    // any of them with value % 8.
    db->operateWords = {{8448, "Forward", 1}, {8448, "Reverse", 2}, {8448, "Jog Rev", 4},
                        {8448, "Stop", 6},    {8448, "Coast", 5},   {8448, "Reset", 7}};
    const char* monitors[][2] = {{"Output frequency", "0.01"},
                                 {"Output current", "0.01"},
                                 {"DC bus voltage", "0.1"},
                                 {"Motor speed", "1"},
                                 {"Heat-sink temperature", "0.1"},
                                 {"Input terminals", "3"},
                                 {"Encoder single-turn position", "4"},
                                 {"Status bits", "4"}};
    // The eight monitors take consecutive registers from 4096 to 4103, in the order listed.
    int reg = 4096;
    for (auto& m : monitors) db->monitorParams.push_back({m[0], reg++, m[1], ""});
    db->stateWords = {{8192, "Running", 1, 1}, {8192, "Fault", 16, 1}, {8192, "Standby", 8, 0}};
    db->alarmWords = {{8193, "Overcurrent during acceleration", 1},
                      {8193, "Overcurrent at constant speed", 3},
                      {8193, "Heat-sink overheat", 2}};
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // Mode 0 parses a command line, 1 a register file, 2 a state file and 3 a request stream; the
    // selector byte is consumed before any of them reads.
    const uint8_t mode = data[0] % 4;
    ++data;
    --size;
    if (mode == 0) {
        // A command line: NUL-separated arguments.
        std::vector<std::string> args{"zmt-drive-sim"};
        std::string cur;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == 0) {
                args.push_back(cur);
                cur.clear();
            } else {
                cur += static_cast<char>(data[i]);
            }
        }
        // The text after the last NUL is always kept, so an empty input still gives one empty
        // argument.
        args.push_back(cur);
        std::vector<char*> argv;
        // The pointers point into the strings in args, so args must not change until parsing is
        // done; the trailing null ends argv as a C main expects.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        SimOptions o;
        std::string error;
        ParseSimOptions(static_cast<int>(args.size()), argv.data(), o, error);
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (mode == 1) {
        std::map<uint16_t, uint16_t> values;
        std::string error;
        ParseRegisterText(text, "fuzz", values, error);
        return 0;
    }
    // Static, so the database is built once and shared by every run and by both drives.
    static const auto db = SmallDatabase();
    DrivePlant plant;
    // Two stations sharing one database give the state text more than one drive to refer to.
    plant.Add(1, db);
    plant.Add(2, db);
    if (mode == 2) {
        std::string error;
        // The state is written out again only after it was accepted.
        if (plant.ApplyStateText(text, error)) (void)plant.StateText();
        return 0;
    }
    // Requests: op, address (2), value (2), time step (1).
    Drive& d = *plant.Find(1);
    d.ArmTrip("overcurrent", 0.5);
    int64_t now = 0;
    // Sized for the largest count that value % 126 can ask for, which is 125.
    uint16_t values[125];
    // Each request takes 6 bytes; a tail shorter than that is ignored.
    for (size_t i = 0; i + 6 <= size; i += 6) {
        const uint8_t op = data[i];
        const uint16_t address = static_cast<uint16_t>(data[i + 1] << 8 | data[i + 2]);
        const uint16_t value = static_cast<uint16_t>(data[i + 3] << 8 | data[i + 4]);
        // With the top bit of op set, the last byte counts in steps of 10000, otherwise 100; a
        // byte of 5 advances now by 50000 or 500.
        now += (op & 0x80) ? data[i + 5] * 10000LL : data[i + 5] * 100LL;
        switch (op % 4) {
            case 0:
                d.Read(address, value % 126, values, now);
                break;
            case 1:
                d.Write(address, value, now);
                break;
            case 2:
                // Oscilloscope and command registers, with bytes exchanged where needed.
                d.Write(static_cast<uint16_t>(0x0180 + address % 7), value, now);
                // value % 8 covers every command value listed above and the unlisted values 0 and
                // 3.
                d.Write(8448, static_cast<uint16_t>(value % 8), now);
                break;
            case 3:
                // Odd addresses trip with "overheat", even ones with "3".
                d.TripNow(address % 2 ? "overheat" : "3", now);
                break;
        }
    }
    return 0;
}
