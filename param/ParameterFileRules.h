#pragma once
// What a parameter file may do to a device, and what the user is told about it. A file is
// applied only through the device database of the station it goes to: every FunCode must
// name a parameter of that database by its code, carry that parameter's register, and hold
// a plain decimal value within the parameter's limits. Entries that fail are refused one
// by one, each with its reason; a file that names a code twice is refused whole, and so is
// a file of another device type. Nothing outside the database's parameter table is ever
// written from a file. The command line and the import window apply the same rules.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/DeviceDatabase.h"
#include "param/ParameterFile.h"

namespace zmt {

// Why one FunCode of a file is not applied.
enum class EntryRefusal {
    UnknownCode,       // no parameter of the database has the code
    RegisterMismatch,  // registeraddr is not the parameter's register
    ValueNotDecimal,   // value is no plain decimal integer ("1e9", "0x10", "NaN", "")
    OutsideLimits,     // value outside the parameter's limits or a 16-bit register
};

struct RefusedEntry {
    EntryRefusal reason = EntryRefusal::UnknownCode;
    std::string code;
    std::string valueText;        // as the file spells it
    std::string registerText;     // as the file spells it
    int32_t registerAddress = 0;  // the parameter's own register
    int32_t minimum = 0;          // the parameter's limits
    int32_t maximum = 0;
};

struct AcceptedEntry {
    const ParameterRecord* record = nullptr;  // the database's parameter
    int32_t value = 0;                        // within its limits and a 16-bit register
};

// What of a file may be applied to a device, in file order.
struct ParameterFilePlan {
    std::string repeatedCode;  // the first code the file names more than once
    int repeats = 0;           // how often it names it
    std::vector<AcceptedEntry> accepted;
    std::vector<RefusedEntry> refused;

    // A repeated code refuses the whole file: nothing is accepted then.
    bool FileRefused() const { return !repeatedCode.empty(); }
};

// Checks every FunCode of `file` against `database`.
ParameterFilePlan PlanParameterFile(const ImportedParameters& file, const DeviceDatabase& database);

// Texts in the program's language (1 English, 2 Chinese).
// "F00.05: value "1e9" is not a whole decimal number".
std::string DescribeRefusal(const RefusedEntry& entry, int language);
// One line per refused entry, at most `maxLines`, then how many more there are.
std::string DescribeRefusals(const std::vector<RefusedEntry>& refused, int language,
                             size_t maxLines);
// Why a whole file is refused (a repeated code).
std::string DescribeFileRefusal(const ParameterFilePlan& plan, int language);

// Empty when the file is for a device of `deviceType` with the database `database` (the
// device at `station`); otherwise why it is not.
std::string DeviceTypeMismatch(const ParameterFileState& file, const std::string& deviceType,
                               const std::string& database, uint32_t station, int language);

// "273 parameters saved to PATH", with how many values lie outside the database limits and
// which (at most `maxListed` named, then how many more).
std::string DescribeSave(const ParameterFileSummary& summary, const std::string& path, int language,
                         size_t maxListed);
// Why an export stops: how many of the listed parameters were never read from the drive.
std::string DescribeUnread(const ParameterFileSummary& summary, int language, size_t maxListed);

}  // namespace zmt
