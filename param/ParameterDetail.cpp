/*
 * Reads the detail rows for one register address straight from a device database file. A read-only
 * query walks the whole Parameter table and keeps the rows whose address column matches. Their
 * texts are converted from UTF-8 to the local code page. When the device texts are Chinese, the
 * limit, default and help texts are replaced by the Chinese texts keyed by the row's first column.
 */
#include "param/ParameterDetail.h"

#include "data/DeviceDatabaseLoader.h"
#include "data/SqliteDb.h"
#include "data/SqliteException.h"
#include "data/Utf8ToAnsi.h"

namespace zmt {

namespace {

// Columns of the Parameter table.
constexpr int kColumnCode = 1;
constexpr int kColumnAddress = 2;
constexpr int kColumnMinimumText = 8;
constexpr int kColumnMaximumText = 9;
constexpr int kColumnDefaultText = 10;
constexpr int kColumnHelpText = 13;

// A column past the row's width gives an empty string, so a table with fewer columns still yields
// a detail, with blank fields.
std::string TextOf(const SqliteQuery& q, int column) {
    if (column >= q.columnCount()) return {};
    return Utf8ToAnsi(q.textColumn(column));
}

}  // namespace

bool ReadParameterDetails(const std::string& path, int32_t address,
                          std::vector<ParameterDetail>& out, std::string* error) {
    out.clear();
    ChineseTexts chinese;  // the Chinese program's texts of the Parameter rows
    if (DeviceTextLanguage() == kDeviceTextsChinese &&
        !ReadChineseTexts(path, "Parameter", chinese, error))
        return false;
    try {
        SqliteDb db;
        db.open(path, SqliteDb::OpenMode::ReadOnly);
        SqliteQuery q = db.query("Select * from Parameter");
        for (; !q.atEnd(); q.next()) {
            // A row too short to hold the address column cannot match and is skipped; every row of
            // the table is examined.
            if (q.columnCount() <= kColumnAddress || q.intColumn(kColumnAddress) != address)
                continue;
            out.push_back({TextOf(q, kColumnCode), TextOf(q, kColumnMinimumText),
                           TextOf(q, kColumnMaximumText), TextOf(q, kColumnDefaultText),
                           TextOf(q, kColumnHelpText)});
            ParameterDetail& d = out.back();
            for (auto [field, text] : {std::pair{"MinText", &d.minimumText},
                                       {"MaxText", &d.maximumText},
                                       {"DefaultText", &d.defaultText},
                                       {"Help", &d.helpText}}) {
                // The key is column 0 together with the field name; a field without a Chinese text
                // keeps the value read from its own column.
                const auto it = chinese.find({q.intColumn(0), field});
                if (it != chinese.end()) *text = Utf8ToAnsi(it->second);
            }
        }
        q.finish();
        db.close();
    } catch (const SqliteException& e) {
        // A failed query leaves no partial list behind, only the error text.
        out.clear();
        if (error) *error = path + ": " + e.what();
        return false;
    }
    return true;
}

}  // namespace zmt
