#include "data/DeviceDatabaseLoader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/SqliteDb.h"
#include "data/SqliteException.h"
#include "data/TextNumber.h"

namespace zmt {

namespace {

// A device database is a file from outside: whatever it holds, reading it must stay
// within these bounds. A real device has at most one parameter per 16-bit register.
constexpr int kMaxRowsPerTable = 65536;
constexpr int kMaxValueBytes = 1 << 20;              // one text, blob or row
constexpr size_t kMaxTotalBytes = size_t{64} << 20;  // all texts of one file together
constexpr long long kMaxSqliteSteps = 200'000'000;   // all statements of one file together
// Group membership compares every parameter with every group, and a parameter may be
// listed in several groups; both are bounded.
constexpr long long kMaxMembershipChecks = 1LL << 24;
constexpr size_t kMaxMemberships = size_t{1} << 20;

// Texts of the monitor and run-control tables are kept only below this length.
constexpr size_t kShortTextLimit = 260;

// One table of the file, read whole into memory like a result table, but with every
// bound checked while it is read. Cells read as SqliteTable's do: int cells take the
// leading integer of their text, except that a REAL is taken by its value (1.0e+20 is
// not 1).
class BoundedTable {
  public:
    BoundedTable(SqliteDb& db, const char* table, size_t& totalBytes) {
        RequireRealTable(db, table);
        SqliteQuery q = db.query(std::string("Select * from ") + table);
        columns_ = q.columnCount();
        for (; !q.atEnd(); q.next()) {
            if (static_cast<int>(rows_.size()) >= kMaxRowsPerTable) {
                throw SqliteException(kSqliteWrapperError,
                                      (std::string(table) + " has more than " +
                                       std::to_string(kMaxRowsPerTable) + " rows")
                                          .c_str());
            }
            std::vector<Cell>& row = rows_.emplace_back(static_cast<size_t>(columns_));
            for (int c = 0; c < columns_; ++c) {
                const int type = q.columnType(c);
                if (type == SqliteQuery::kTypeNull) continue;
                row[c].isNull = false;
                row[c].text = q.textColumn(c);
                if (type == SqliteQuery::kTypeFloat) {
                    row[c].real = true;
                    row[c].number = TruncateToInt32(std::strtod(row[c].text.c_str(), nullptr));
                }
                totalBytes += row[c].text.size();
            }
            if (totalBytes > kMaxTotalBytes) {
                throw SqliteException(kSqliteWrapperError, "the file's texts are too large");
            }
        }
    }

    int rowCount() const { return static_cast<int>(rows_.size()); }
    void selectRow(int row) { current_ = row; }
    int intCell(int column) const {
        const Cell& c = At(column);
        if (c.isNull) return 0;
        return c.real ? c.number : LeadingInt(c.text);
    }
    std::string textCell(int column) const { return At(column).text; }

  private:
    struct Cell {
        bool isNull = true;
        bool real = false;
        int32_t number = 0;
        std::string text;
    };

    // Only a table stored in the file is read: a view (which may recurse or build
    // gigabytes from a few bytes) or a virtual table is refused.
    static void RequireRealTable(SqliteDb& db, const char* table) {
        SqliteTable t =
            db.loadTable(std::string("SELECT type, sql FROM sqlite_master WHERE name = '") + table +
                         "' COLLATE NOCASE AND type IN ('table', 'view')");
        if (t.rowCount() == 0) {
            throw SqliteException(1, (std::string("no such table: ") + table).c_str());
        }
        std::string sql = t.textCell(1);
        for (char& ch : sql) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (t.textCell(0) != "table" || sql.rfind("CREATE VIRTUAL", 0) == 0) {
            throw SqliteException(kSqliteWrapperError,
                                  (std::string(table) + " is not a plain table").c_str());
        }
    }

    const Cell& At(int column) const {
        if (column < 0 || column >= columns_) {
            throw SqliteException(kSqliteWrapperError, "Invalid field index requested");
        }
        return rows_.at(static_cast<size_t>(current_))[static_cast<size_t>(column)];
    }

    int columns_ = 0;
    int current_ = 0;
    std::vector<std::vector<Cell>> rows_;
};

// What one load has spent so far.
struct LoadBudget {
    size_t totalBytes = 0;
    long long membershipChecks = 0;
    size_t memberships = 0;
};

std::string ShortText(std::string text) {
    if (text.size() >= kShortTextLimit) text.clear();
    return text;
}

std::string ShortText(const BoundedTable& t, int column) {
    return ShortText(t.textCell(column));
}

std::atomic<int> deviceTextLanguage{kDeviceTextsEnglish};

constexpr const char* kChineseTextTable = "ChineseText";

bool HasTable(SqliteDb& db, const char* table) {
    return db.loadTable(std::string("SELECT name FROM sqlite_master WHERE name = '") + table +
                        "' COLLATE NOCASE")
               .rowCount() > 0;
}

// The texts a read shows: the table's own, or for the Chinese program the ChineseText
// table's text of a field where it has a non-empty one. A row is named by its first
// column (Id, GroupNum for OverView) and a field by its column's name in the table.
class DeviceTexts {
  public:
    // Reads the ChineseText table when there is one; nothing for an English read.
    DeviceTexts(SqliteDb& db, int language, LoadBudget& budget) {
        if (language != kDeviceTextsChinese || !HasTable(db, kChineseTextTable)) return;
        BoundedTable t(db, kChineseTextTable, budget.totalBytes);
        for (int r = 0; r < t.rowCount(); ++r) {
            t.selectRow(r);
            std::string chinese = t.textCell(3);
            if (chinese.empty()) continue;
            // The first row of a field counts.
            texts_.emplace(Key(t.textCell(0), t.intCell(1), t.textCell(2)), std::move(chinese));
        }
    }

    // The text of `column` in the selected row of `t`, which is the table `table`;
    // `field` is the column's name.
    std::string Of(const BoundedTable& t, const char* table, int column, const char* field) const {
        if (!texts_.empty()) {
            const auto it = texts_.find(Key(table, t.intCell(0), field));
            if (it != texts_.end()) return it->second;
        }
        return t.textCell(column);
    }

    // As Of, but a text of kShortTextLimit bytes or more is kept empty.
    std::string Short(const BoundedTable& t, const char* table, int column,
                      const char* field) const {
        return ShortText(Of(t, table, column, field));
    }

  private:
    static std::string Key(const std::string& table, int32_t row, const std::string& field) {
        return table + '\x1f' + std::to_string(row) + '\x1f' + field;
    }

    std::map<std::string, std::string> texts_;
};

void LoadGroups(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget, const DeviceTexts& texts) {
    BoundedTable t(db, "OverView", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        auto g = std::make_unique<ParameterGroup>();
        g->number = t.intCell(0);
        g->code = t.textCell(1);
        if (g->code.size() > ParameterGroup::kCodeBytes) g->code.resize(ParameterGroup::kCodeBytes);
        g->title = texts.Of(t, "OverView", 2, "GroupName");
        g->extra = t.intCell(3);
        out.groups.push_back(std::move(g));
    }
}

void LoadOperateWords(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget,
                      const DeviceTexts& texts) {
    BoundedTable t(db, "OperateWord", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.operateWords.push_back(
            {t.intCell(1), texts.Short(t, "OperateWord", 2, "Caption"), t.intCell(3)});
    }
}

void LoadMonitorParams(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget,
                       const DeviceTexts& texts) {
    BoundedTable t(db, "MonitorParam", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.monitorParams.push_back({texts.Short(t, "MonitorParam", 2, "Name"), t.intCell(3),
                                     ShortText(t, 4), texts.Short(t, "MonitorParam", 1, "Unit")});
    }
}

void LoadAlarmWords(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget,
                    const DeviceTexts& texts) {
    BoundedTable t(db, "AlarmWord", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.alarmWords.push_back(
            {t.intCell(1), texts.Short(t, "AlarmWord", 2, "Name"), t.intCell(3)});
    }
}

void LoadStateWords(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget,
                    const DeviceTexts& texts) {
    BoundedTable t(db, "StateWord", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.stateWords.push_back(
            {t.intCell(1), texts.Short(t, "StateWord", 2, "Name"), t.intCell(3), t.intCell(4)});
    }
}

// A group takes a record when the group's code is a prefix of the record's code; an
// empty group code takes nothing (it would put every record into the group, and a file
// of many such groups into memory many times over). The last group that takes it
// becomes its group.
void AssignGroups(ParameterRecord* p, DeviceDatabase& out, LoadBudget& budget) {
    budget.membershipChecks += static_cast<long long>(out.groups.size());
    if (budget.membershipChecks > kMaxMembershipChecks) {
        throw SqliteException(kSqliteWrapperError, "too many groups and parameters");
    }
    for (auto& g : out.groups) {
        if (g->code.empty() || p->code.size() < g->code.size() ||
            p->code.compare(0, g->code.size(), g->code) != 0) {
            continue;
        }
        if (++budget.memberships > kMaxMemberships) {
            throw SqliteException(kSqliteWrapperError, "too many group memberships");
        }
        g->parameters.push_back(p);
        p->group = g.get();
    }
}

void LoadParameters(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget,
                    const DeviceTexts& texts) {
    BoundedTable t(db, "Parameter", budget.totalBytes);
    out.parameters.reserve(static_cast<size_t>(t.rowCount()));
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        auto p = std::make_unique<ParameterRecord>();
        p->spare0 = t.intCell(0);
        p->code = t.textCell(1);
        p->registerAddress = t.intCell(2);
        p->name = texts.Of(t, "Parameter", 3, "Describe");
        p->minimum = t.intCell(4);
        p->maximum = t.intCell(5);
        p->defaultValue = t.intCell(6);
        p->dataTypeCode = t.textCell(7);
        // A limit's number never changes with the language, only a unit written in words.
        p->minimumText = texts.Of(t, "Parameter", 8, "MinText");
        p->maximumText = texts.Of(t, "Parameter", 9, "MaxText");
        p->defaultText = texts.Of(t, "Parameter", 10, "DefaultText");
        p->spare11 = t.intCell(11);
        p->noteText = texts.Of(t, "Parameter", 12, "Note");
        AssignGroups(p.get(), out, budget);
        out.parameters.push_back(std::move(p));
    }
}

void LoadSelfDef(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget, const DeviceTexts& texts) {
    BoundedTable t(db, "SelfDef", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.selfDef.push_back({t.intCell(0), texts.Of(t, "SelfDef", 1, "Name"), t.intCell(2),
                               t.intCell(3), t.intCell(4), t.intCell(5), t.textCell(6)});
    }
}

void LoadSelectList(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget,
                    const DeviceTexts& texts) {
    BoundedTable t(db, "SelectList", budget.totalBytes);
    out.selectList.reserve(static_cast<size_t>(t.rowCount()));
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.selectList.push_back({t.intCell(0), t.intCell(1), t.textCell(2), t.intCell(3),
                                  texts.Of(t, "SelectList", 4, "ChoiceText")});
    }
}

// The first row of the Identification table, when the database has one.
void LoadIdentity(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget) {
    if (!HasTable(db, "Identification")) return;
    BoundedTable t(db, "Identification", budget.totalBytes);
    if (t.rowCount() < 1) return;
    t.selectRow(0);
    const int32_t reg = t.intCell(0);
    const int32_t value = t.intCell(1);
    // A register and a value that a Modbus read can carry, else the type cannot be told.
    if (reg < 0 || reg > 0xFFFF || value < 0 || value > 0xFFFF) return;
    out.identity = DeviceIdentity{reg, value};
}

}  // namespace

const std::string& ProgramFolder() {
    static const std::string folder = [] {
        char buffer[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) return std::string(".");
        std::string path(buffer, static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return std::string(".");
        return slash == 0 ? std::string("/") : path.substr(0, slash);
    }();
    return folder;
}

void SetDeviceTextLanguage(int language) {
    deviceTextLanguage =
        language == kDeviceTextsChinese ? kDeviceTextsChinese : kDeviceTextsEnglish;
}

int DeviceTextLanguage() {
    return deviceTextLanguage;
}

std::string DatabasePath(std::string_view fileName) {
    return DatabasePath(ProgramFolder(), fileName);
}

std::string DatabasePath(const std::string& programFolder, std::string_view fileName) {
    if (fileName.empty() || fileName == "." ||
        fileName.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
        fileName.find("..") != std::string_view::npos) {
        return {};
    }
    std::string path = programFolder;
    if (path.empty() || path.back() != '/') path += '/';
    path += "DataBase/";
    path += fileName;
    if (path.size() + 1 > kMaxDatabasePathBytes) return {};
    return path;
}

int LoadDeviceDatabase(const std::string& path, ProjectDevice* device, std::string* error,
                       DatabaseTables tables, int language) {
    if (language == 0) language = DeviceTextLanguage();
    if (!device) {
        if (error) *error = "no device given";
        return 0;
    }
    if (path.empty()) {
        // DatabasePath refused the file name (a path in it, or too long).
        if (error) *error = "no usable database file name";
        return 0;
    }
    // Only a regular file: opening a FIFO or a device would wait for a writer forever.
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (error) *error = path + ": not a regular file";
        return 0;
    }
    auto database = std::make_unique<DeviceDatabase>();
    try {
        SqliteDb db;
        db.open(path, SqliteDb::OpenMode::ReadOnly);
        db.limitWork(kMaxValueBytes, kMaxSqliteSteps);
        LoadBudget budget;
        const DeviceTexts texts(db, language, budget);
        // Groups first: every parameter finds its groups while it is read.
        LoadGroups(db, *database, budget, texts);
        if (tables == DatabaseTables::All) {
            LoadOperateWords(db, *database, budget, texts);
            LoadMonitorParams(db, *database, budget, texts);
            LoadAlarmWords(db, *database, budget, texts);
            LoadStateWords(db, *database, budget, texts);
        }
        LoadParameters(db, *database, budget, texts);
        if (tables == DatabaseTables::All) LoadSelfDef(db, *database, budget, texts);
        LoadSelectList(db, *database, budget, texts);
        LoadIdentity(db, *database, budget);
        db.close();
    } catch (const std::exception& e) {
        if (error) *error = path + ": " + e.what();
        return 0;
    }
    device->database = std::move(database);
    return 1;
}

bool ReadChineseTexts(const std::string& path, const std::string& table, ChineseTexts& out,
                      std::string* error) {
    out.clear();
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (error) *error = path + ": not a regular file";
        return false;
    }
    try {
        SqliteDb db;
        db.open(path, SqliteDb::OpenMode::ReadOnly);
        db.limitWork(kMaxValueBytes, kMaxSqliteSteps);
        if (HasTable(db, kChineseTextTable)) {
            size_t totalBytes = 0;
            BoundedTable t(db, kChineseTextTable, totalBytes);
            for (int r = 0; r < t.rowCount(); ++r) {
                t.selectRow(r);
                if (t.textCell(0) != table) continue;
                std::string chinese = t.textCell(3);
                if (!chinese.empty())
                    out.emplace(std::make_pair(t.intCell(1), t.textCell(2)), std::move(chinese));
            }
        }
        db.close();
    } catch (const std::exception& e) {
        out.clear();
        if (error) *error = path + ": " + e.what();
        return false;
    }
    return true;
}

}  // namespace zmt
