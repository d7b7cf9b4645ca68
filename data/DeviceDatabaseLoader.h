#pragma once
// Where device databases live and how one is read into a ProjectDevice.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "data/ProjectDevice.h"

namespace zmt {

// Longest full path accepted for a database file, terminating zero included.
inline constexpr size_t kMaxDatabasePathBytes = 260;

// The folder of the running executable (no trailing '/').
const std::string& ProgramFolder();

// programFolder + "/DataBase/" + fileName. File names come from catalogs and project
// files, so only a plain file name is accepted: an empty name, one with '/', '\\', a
// zero byte or "..", or one whose full path does not fit kMaxDatabasePathBytes gives an
// empty text.
std::string DatabasePath(std::string_view fileName);
std::string DatabasePath(const std::string& programFolder, std::string_view fileName);

// The language device texts are read in: 1 English (the texts of the tables themselves),
// 2 Chinese (the ChineseText table's text for a field where it has one, the English text
// where it has none or the file has no such table). Numbers, codes, registers and limits
// are the same in every language.
inline constexpr int kDeviceTextsEnglish = 1;
inline constexpr int kDeviceTextsChinese = 2;

// The language LoadDeviceDatabase reads texts in when its caller names none: English
// unless the program has set its own language here once at start (the language is fixed
// for a run). Any value other than Chinese means English.
void SetDeviceTextLanguage(int language);
int DeviceTextLanguage();

// Which tables LoadDeviceDatabase reads: all of them, or only OverView, Parameter and
// SelectList (what the parameter import needs).
enum class DatabaseTables { All, ParametersOnly };

// Reads the device database at `path` into a new DeviceDatabase and gives it to the
// device in place of its previous one. Answers 1 when the file was read, 0 when no
// device was given or the file could not be read completely: then the device keeps its
// previous database untouched and `error` (when given) says which file and why. The file
// is opened read-only, so a missing file is reported and never created. Only a regular
// file is opened, only real tables are read (a view or virtual table is refused), and
// rows, text sizes and the total work are bounded, so a hostile file costs little.
// `language` is kDeviceTextsEnglish or kDeviceTextsChinese, 0 for DeviceTextLanguage(); an
// English read never opens the ChineseText table.
int LoadDeviceDatabase(const std::string& path, ProjectDevice* device, std::string* error = nullptr,
                       DatabaseTables tables = DatabaseTables::All, int language = 0);

// The Chinese texts of `table` in the database at `path` (its ChineseText rows), by the
// row's first column and the field's name; none when the file has no ChineseText table.
// False with the file and the reason in `error` when the file cannot be read.
using ChineseTexts = std::map<std::pair<int32_t, std::string>, std::string>;
bool ReadChineseTexts(const std::string& path, const std::string& table, ChineseTexts& out,
                      std::string* error = nullptr);

}  // namespace zmt
