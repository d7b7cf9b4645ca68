/*
 * Checks an imported parameter set against a device database and words the outcomes in English or
 * Chinese. PlanParameterFile first refuses the whole file on any repeated code. It then sorts each
 * record into accepted or refused by looking up its code, comparing the file's spelled register
 * with the database register, and parsing the spelled value strictly. The Describe functions and
 * DeviceTypeMismatch turn plans, save summaries and header differences into messages. Every code
 * or text taken from a file passes through Shown, so messages stay bounded. Language 2 selects
 * Chinese; any other value gives English.
 */
#include "param/ParameterFileRules.h"

#include <optional>
#include <string_view>
#include <unordered_map>

namespace zmt {

namespace {

constexpr int kLanguageChinese = 2;
// The longest code a message repeats from a file (a hostile file may hold anything).
constexpr size_t kShownCodeBytes = 48;
// The lowest and highest number a 16-bit register holds (a negative value goes out in
// two's complement).
constexpr int64_t kRegisterLowest = -32768;
// Both register bounds apply on top of the parameter's own limits.
constexpr int64_t kRegisterHighest = 65535;
// Digits a plain decimal may have: more cannot be within any 32-bit limit.
constexpr size_t kMaxValueDigits = 10;
// A register text longer than five digits fails parsing and is reported as a register mismatch.
constexpr size_t kMaxRegisterDigits = 5;

bool Chinese(int language) {
    return language == kLanguageChinese;
}

// A plain decimal integer: an optional minus sign (when `signAllowed`) and 1 to `maxDigits`
// digits, nothing else (no blanks, no plus, no exponent, no hexadecimal).
std::optional<int64_t> PlainDecimal(std::string_view text, bool signAllowed, size_t maxDigits) {
    bool negative = false;
    // Only one leading '-' is removed: "-" alone is then empty and rejected, and "--5" fails at
    // the second '-'.
    if (signAllowed && !text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Leading zeros count toward the digit limit but are allowed: "0042" parses to 42.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    // At most 10 digits keeps v below 10^10, far inside int64.
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// `text` cut to a length a message can show, at a character boundary.
std::string Shown(const std::string& text) {
    if (text.size() <= kShownCodeBytes) return text;
    size_t end = kShownCodeBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // The ellipsis adds three bytes, so a cut text is at most 51 bytes.
    return text.substr(0, end) + "\xE2\x80\xA6";  // an ellipsis
}

std::string Joined(const std::vector<std::string>& items, int language) {
    std::string out;
    for (const std::string& item : items) {
        // Chinese lists are joined with a full-width comma, English lists with ", ".
        if (!out.empty()) out += Chinese(language) ? "，" : ", ";
        out += item;
    }
    return out;
}

// "and 5 more" after a cut list.
std::string More(size_t more, int language) {
    // Zero gives an empty string, so callers can append the result unconditionally.
    if (more == 0) return {};
    return Chinese(language) ? "，另有 " + std::to_string(more) + " 个"
                             : ", and " + std::to_string(more) + " more";
}

}  // namespace

ParameterFilePlan PlanParameterFile(const ImportedParameters& file,
                                    const DeviceDatabase& database) {
    ParameterFilePlan plan;
    // 1. A code named twice refuses the file: which of its values was meant is unknown.
    std::unordered_map<std::string_view, int> seen;
    seen.reserve(file.records.size());
    // The string_view keys view the file's own record codes, which outlive the map.
    for (const auto& record : file.records) ++seen[record->code];
    for (const auto& record : file.records) {
        // Example: codes A, B, A count A twice, so the plan returns at the first A with repeats 2
        // and nothing accepted or refused.
        if (seen[record->code] > 1) {
            plan.repeatedCode = record->code;
            plan.repeats = seen[record->code];
            return plan;
        }
    }
    // 2. Each entry through the database: its code, its register, its value.
    std::unordered_map<std::string_view, const ParameterRecord*> byCode;
    byCode.reserve(database.parameters.size());
    // emplace keeps the first database record when the database lists a code twice.
    for (const auto& record : database.parameters) byCode.emplace(record->code, record.get());
    // Without one spelling per record, the texts are rendered back from the parsed integers
    // instead.
    const bool spelled = file.spellings.size() == file.records.size();
    for (size_t i = 0; i < file.records.size(); ++i) {
        const ParameterRecord& entry = *file.records[i];
        RefusedEntry refused;
        refused.code = entry.code;
        refused.valueText = spelled ? file.spellings[i].value : std::to_string(entry.value);
        refused.registerText =
            spelled ? file.spellings[i].registerAddress : std::to_string(entry.registerAddress);
        // An unknown code is refused with register and limits left at 0.
        const auto found = byCode.find(entry.code);
        if (found == byCode.end()) {
            refused.reason = EntryRefusal::UnknownCode;
            plan.refused.push_back(std::move(refused));
            continue;
        }
        const ParameterRecord& parameter = *found->second;
        refused.registerAddress = parameter.registerAddress;
        refused.minimum = parameter.minimum;
        refused.maximum = parameter.maximum;
        // The register is compared as the file spells it: "0100" equals 100, but " 100" or
        // "100abc", which DecimalOf read as 100, are refused.
        const auto address = PlainDecimal(refused.registerText, false, kMaxRegisterDigits);
        if (!address || *address != parameter.registerAddress) {
            refused.reason = EntryRefusal::RegisterMismatch;
            plan.refused.push_back(std::move(refused));
            continue;
        }
        const auto value = PlainDecimal(refused.valueText, true, kMaxValueDigits);
        if (!value) {
            refused.reason = EntryRefusal::ValueNotDecimal;
            plan.refused.push_back(std::move(refused));
            continue;
        }
        // Example: 70000 with limits 0 to 99999 passes the parameter's limits but exceeds 65535,
        // so it is refused.
        if (*value < parameter.minimum || *value > parameter.maximum || *value < kRegisterLowest ||
            *value > kRegisterHighest) {
            refused.reason = EntryRefusal::OutsideLimits;
            plan.refused.push_back(std::move(refused));
            continue;
        }
        // The value lies within the 16-bit range here, so the cast to int32_t cannot truncate.
        plan.accepted.push_back({&parameter, static_cast<int32_t>(*value)});
    }
    return plan;
}

std::string DescribeRefusal(const RefusedEntry& e, int language) {
    const bool cn = Chinese(language);
    // An empty code is shown as "", so the message never begins with a bare colon.
    const std::string code = Shown(e.code.empty() ? std::string("\"\"") : e.code);
    switch (e.reason) {
        case EntryRefusal::UnknownCode:
            return code + (cn ? "：设备数据库中没有该参数"
                              : ": no parameter of the device "
                                "database has this code");
        case EntryRefusal::RegisterMismatch:
            return cn ? code + "：文件中的寄存器为“" + Shown(e.registerText) +
                            "”，该参数的寄存器为 " + std::to_string(e.registerAddress)
                      : code + ": the file gives register \"" + Shown(e.registerText) +
                            "\", the parameter's register is " + std::to_string(e.registerAddress);
        case EntryRefusal::ValueNotDecimal:
            return cn ? code + "：值“" + Shown(e.valueText) + "”不是十进制整数"
                      : code + ": the value \"" + Shown(e.valueText) +
                            "\" is not a whole decimal number";
        case EntryRefusal::OutsideLimits:
            return cn ? code + "：值 " + Shown(e.valueText) + " 超出限值 " +
                            std::to_string(e.minimum) + " 至 " + std::to_string(e.maximum)
                      : code + ": the value " + Shown(e.valueText) + " is outside the limits " +
                            std::to_string(e.minimum) + " to " + std::to_string(e.maximum);
    }
    // Reached only for a reason value outside the four enumerators.
    return code;
}

std::string DescribeRefusals(const std::vector<RefusedEntry>& refused, int language,
                             size_t maxLines) {
    std::string out;
    // Example: 7 refusals with maxLines 5 give five lines, then "... and 2 more".
    for (size_t i = 0; i < refused.size() && i < maxLines; ++i) {
        if (!out.empty()) out += "\n";
        out += DescribeRefusal(refused[i], language);
    }
    if (refused.size() > maxLines) {
        const size_t more = refused.size() - maxLines;
        out += Chinese(language) ? "\n……另有 " + std::to_string(more) + " 项"
                                 : "\n... and " + std::to_string(more) + " more";
    }
    return out;
}

std::string DescribeFileRefusal(const ParameterFilePlan& plan, int language) {
    if (!plan.FileRefused()) return {};
    // The same Shown cut applies here, because the repeated code comes from the file.
    const std::string code = Shown(plan.repeatedCode.empty() ? "\"\"" : plan.repeatedCode);
    return Chinese(language) ? "文件中 " + code + " 出现了 " + std::to_string(plan.repeats) +
                                   " 次；每个参数只能出现一次，因此整个文件都未采用"
                             : code + " appears " + std::to_string(plan.repeats) +
                                   " times in the file; a file names each parameter once, so "
                                   "none of it is taken";
}

std::string DeviceTypeMismatch(const ParameterFileState& file, const std::string& deviceType,
                               const std::string& database, uint32_t station, int language) {
    // Both the device type and the database name must match exactly; the station appears only in
    // the message.
    if (file.deviceType == deviceType && file.databaseName == database) return {};
    const bool cn = Chinese(language);
    const std::string device = deviceType + (cn ? "（" : " (") + database + (cn ? "）" : ")");
    const std::string at = std::to_string(station);
    // A file without a device type gets its own message, which leaves out the file's database
    // name.
    if (file.deviceType.empty()) {
        return cn ? "该文件未注明设备型号；站号 " + at + " 的设备是 " + device + "。"
                  : "The file names no device type; the device at station " + at + " is " + device +
                        ".";
    }
    // Names taken from the file pass through Shown; the device's own names are shown whole.
    const std::string named =
        Shown(file.deviceType) + (cn ? "（" : " (") + Shown(file.databaseName) + (cn ? "）" : ")");
    return cn ? "该文件适用于设备型号 " + named + "；站号 " + at + " 的设备是 " + device + "。"
              : "The file is for the device type " + named + "; the device at station " + at +
                    " is " + device + ".";
}

std::string DescribeSave(const ParameterFileSummary& summary, const std::string& path, int language,
                         size_t maxListed) {
    const bool cn = Chinese(language);
    std::string text = cn ? "已将 " + std::to_string(summary.saved) + " 个参数保存到 " + path
                          : std::to_string(summary.saved) + " parameters saved to " + path;
    // With no value outside the limits, the count sentence alone is returned.
    if (summary.outsideLimits.empty()) return text;
    std::vector<std::string> named;
    for (size_t i = 0; i < summary.outsideLimits.size() && i < maxListed; ++i) {
        const OutsideLimitsValue& v = summary.outsideLimits[i];
        named.push_back(Shown(v.code) + " = " + std::to_string(v.value) +
                        (cn ? "（限值 " : " (limits ") + std::to_string(v.minimum) +
                        (cn ? " 至 " : " to ") + std::to_string(v.maximum) + (cn ? "）" : ")"));
    }
    // Example: 12 values outside the limits with maxListed 10 name ten, then ", and 2 more".
    const size_t more = summary.outsideLimits.size() - named.size();
    const std::string count = std::to_string(summary.outsideLimits.size());
    return text +
           (cn ? "；其中 " + count + " 个值超出数据库限值，按驱动器给出的值保存："
               : "; " + count +
                     " of the values lie outside the database limits and are saved as "
                     "the drive gave them: ") +
           Joined(named, language) + More(more, language);
}

std::string DescribeUnread(const ParameterFileSummary& summary, int language, size_t maxListed) {
    const bool cn = Chinese(language);
    std::vector<std::string> named;
    for (size_t i = 0; i < summary.unread.size() && i < maxListed; ++i)
        named.push_back(Shown(summary.unread[i]));
    const size_t more = summary.unread.size() - named.size();
    const std::string count = std::to_string(summary.unread.size());
    // The total adds the unread codes to the saved count, which gives every record the composition
    // handled.
    const std::string total = std::to_string(summary.unread.size() + summary.saved);
    return cn ? "列表中的 " + total + " 个参数里有 " + count + " 个尚未从驱动器读取（" +
                    Joined(named, language) + More(more, language) +
                    "），因此未导出。请先“全部读取”，再导出。"
              : count + " of the " + total +
                    " parameters in the list have not been read from the drive (" +
                    Joined(named, language) + More(more, language) +
                    "), so nothing was exported. Read them first (Read all), then export again.";
}

}  // namespace zmt
