#pragma once
// Parameter sets in `.parameters` files: the document the parameter page writes (one
// `Infor` element, then every group of the device with the parameters its list shows) and
// the reader that takes a file back into ImportedParameters for the import window.
//
// Attribute values are escaped on writing, so a code or name holding '"', '&' or '<'
// always gives a file that reads back; a file written before escaping reads the same.
// Files are replaced atomically: a failed save leaves the previous file whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileAccess.h"  // WriteFileAtomically, the save of every file written here
#include "data/DeviceDatabase.h"

namespace zmt {

inline constexpr const char* kParameterFileExtension = ".parameters";
inline constexpr const char* kParameterFileFilter = "*.parameters";
// The largest file the reader takes.
inline constexpr size_t kMaxParameterFileBytes = 4194304;

// The `value` and `registeraddr` attributes of one FunCode as the file spells them, so that
// what is applied to a drive can insist on plain decimal numbers.
struct ImportedSpelling {
    std::string value;
    std::string registerAddress;
};

// The parameter set of a file as read: groups with records that carry only code, value and
// register address, and the station address the file names.
struct ImportedParameters {
    uint32_t stationAddress = 0;
    std::vector<std::unique_ptr<ParameterGroup>> groups;
    // Every record once; the groups point into it.
    std::vector<std::unique_ptr<ParameterRecord>> records;
    // The spelling of each record's numbers, in the order of `records`.
    std::vector<ImportedSpelling> spellings;

    void Clear() {
        groups.clear();
        records.clear();
        spellings.clear();
        stationAddress = 0;
    }
    size_t RecordCount() const { return records.size(); }
};

// The parameter file document of the parameter page: what the last file read named and
// where the last save went.
struct ParameterFileState {
    std::string databaseName;  // the DataBase attribute of the last file read
    std::string filePath;      // the path of the last save
    std::string deviceType;    // the DeviceType attribute of the last file read
    ImportedParameters imported;
};

// What the Infor element says.
struct ParameterFileHeader {
    uint32_t macAddress = 0;
    std::string deviceType;
    std::string database;
};

// A value a document holds that lies outside its parameter's database limits.
struct OutsideLimitsValue {
    std::string code;
    int32_t value = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
};

// What a composed document holds besides its text.
struct ParameterFileSummary {
    int saved = 0;                                  // FunCode elements written
    std::vector<std::string> unread;                // codes never read from the drive: left out
    std::vector<OutsideLimitsValue> outsideLimits;  // saved as the drive gave them
};

// The document for `database` (its groups in order). `rowCodes` are the code labels of
// the rows of the parameter list, in list order: a group lists, for each row whose code
// begins with the group's code, the group's records whose code begins the row's code, each
// record once in the whole document. A file holds what the drive holds: a record's value is
// written as it was read, also outside the database limits (counted in `summary`), and a
// record never read from the drive is left out (named in `summary`).
std::string ComposeParameterFile(const ParameterFileHeader& header, const DeviceDatabase& database,
                                 const std::vector<std::string>& rowCodes,
                                 ParameterFileSummary* summary = nullptr);

// `path` with ".parameters" appended when it does not already end so.
std::string WithParameterExtension(const std::string& path);
// `path` with `extension` (".txt") appended when it does not already end so.
std::string WithExtension(const std::string& path, std::string_view extension);

// How reading a file ended.
enum class ParameterFileRead {
    Loaded,      // an XML document, taken into the state
    Unreadable,  // the file cannot be opened or read
    Empty,       // the file holds nothing
    TooLarge,    // above kMaxParameterFileBytes
    NotXml,      // the text is no XML
};

// Reads the file at `path` whole (regular files only) and takes it into `state` with
// ReadParameterText. Nothing changes unless Loaded comes back.
ParameterFileRead ReadParameterFile(const std::string& path, ParameterFileState& state,
                                    std::string* error = nullptr);
// Takes XML `text` into `state`: when it parses, `state.imported` is emptied first; a root
// named "Parameters" then fills it (Infor: station, DataBase, DeviceType; Group: a new
// group, its code the first 7 bytes of GroupName; FunCode: a record of the current group,
// none before the first group). A document with another root leaves the database name and
// device type as they were. False (state untouched) when the text is no XML.
bool ReadParameterText(std::string_view text, ParameterFileState& state,
                       std::string* error = nullptr);

}  // namespace zmt
