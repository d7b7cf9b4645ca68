/*
 * Reads the numbered UI texts from the resource database in two passes: it first chooses a text
 * column from the Language table and the caller's language, then fills the list from the Resource
 * table. Texts are answered by number, with one shared error text for any gap. Results are built
 * in a local copy and moved out only on success.
 */
#include "data/ResourceTexts.h"

#include <exception>

#include "data/DeviceDatabaseLoader.h"
#include "data/SqliteDb.h"
#include "data/SqliteException.h"
#include "data/Utf8ToAnsi.h"

namespace zmt {

namespace {
constexpr int kIdColumn = 0;
constexpr int kChineseColumn = 2;
// The highest text number taken (a bad row cannot make the table huge).
constexpr int kMaxTextNumber = 10000;
constexpr int kEnglishColumn = 3;
}  // namespace

std::string ResourceDatabasePath() {
    return DatabasePath("Resource.db");
}

bool LoadResourceTexts(const std::string& path, ResourceTexts& out, std::string* error,
                       int language) {
    ResourceTexts loaded;
    try {
        if (path.empty()) throw SqliteException(kSqliteWrapperError, "no usable file name");
        SqliteDb db;
        db.open(path, SqliteDb::OpenMode::ReadOnly);

        // 1. The selected language decides the text column; a later selected row wins.
        int column = kChineseColumn;
        // Each Language row whose column 2 is 1 may set the column. An id other than the two known
        // ones changes nothing, and with no such row the Chinese column stays chosen while
        // language stays 0.
        SqliteTable languages = db.loadTable("Select * from Language");
        for (int r = 0; r < languages.rowCount(); ++r) {
            languages.selectRow(r);
            if (languages.intCell(2) != 1) continue;
            const std::string id = languages.textCell(1);
            if (id == "ID_ENGLISH") {
                column = kEnglishColumn;
                loaded.language = kResourceEnglish;
            } else if (id == "ID_CHINESE_SIMPLED") {
                column = kChineseColumn;
                loaded.language = kResourceChinese;
            }
        }

        // An explicit 1 or 2 overrides what the table chose; any other value keeps it.
        if (language == kResourceEnglish || language == kResourceChinese) {
            column = language == kResourceEnglish ? kEnglishColumn : kChineseColumn;
            loaded.language = language;
        }

        // 2. One text per row, numbered by the row's Id (from 1); a number without a row
        //    holds the error text, a row numbered outside 1..kMaxTextNumber is left out.
        SqliteTable resources = db.loadTable("Select * from Resource");
        for (int r = 0; r < resources.rowCount(); ++r) {
            resources.selectRow(r);
            const int id = resources.intCell(kIdColumn);
            if (id < 1 || id > kMaxTextNumber) continue;
            // Growing fills the gaps with the error text: ids 3 then 1 give three entries, entry 2
            // holding kTextResourceError. A repeated id keeps its last row's text.
            if (loaded.texts.size() < static_cast<size_t>(id))
                loaded.texts.resize(static_cast<size_t>(id), kTextResourceError);
            loaded.texts[static_cast<size_t>(id) - 1] = Utf8ToAnsi(resources.textCell(column));
        }
        db.close();
    } catch (const std::exception& e) {
        if (error) {
            *error = "The language texts could not be read from " + path + " (" + e.what() +
                     "). Reinstall the program or restore its DataBase folder, then start "
                     "it again.";
        }
        return false;
    }
    out = std::move(loaded);
    return true;
}

const std::string& ResourceText(const std::vector<std::string>& texts, int n) {
    static const std::string kError = kTextResourceError;
    // A function-local static gives callers a reference that stays valid. An n of 0, an n past the
    // end and an empty stored text all answer it.
    if (n < 1 || static_cast<size_t>(n) > texts.size()) return kError;
    const std::string& text = texts[static_cast<size_t>(n) - 1];
    return text.empty() ? kError : text;
}

const std::string& ResourceText(const ResourceTexts& resources, int n) {
    return ResourceText(resources.texts, n);
}

}  // namespace zmt
