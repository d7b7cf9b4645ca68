#include "data/DeviceDatabaseLoader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <exception>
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

std::string ShortText(const BoundedTable& t, int column) {
    std::string text = t.textCell(column);
    if (text.size() >= kShortTextLimit) text.clear();
    return text;
}

void LoadGroups(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget) {
    BoundedTable t(db, "OverView", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        auto g = std::make_unique<ParameterGroup>();
        g->number = t.intCell(0);
        g->code = t.textCell(1);
        if (g->code.size() > ParameterGroup::kCodeBytes) g->code.resize(ParameterGroup::kCodeBytes);
        g->title = t.textCell(2);
        g->extra = t.intCell(3);
        out.groups.push_back(std::move(g));
    }
}

void LoadOperateWords(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget) {
    BoundedTable t(db, "OperateWord", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.operateWords.push_back({t.intCell(1), ShortText(t, 2), t.intCell(3)});
    }
}

void LoadMonitorParams(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget) {
    BoundedTable t(db, "MonitorParam", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.monitorParams.push_back({ShortText(t, 2), t.intCell(3), ShortText(t, 4)});
    }
}

void LoadAlarmWords(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget) {
    BoundedTable t(db, "AlarmWord", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.alarmWords.push_back({t.intCell(1), ShortText(t, 2), t.intCell(3)});
    }
}

void LoadStateWords(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget) {
    BoundedTable t(db, "StateWord", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.stateWords.push_back({t.intCell(1), ShortText(t, 2), t.intCell(3), t.intCell(4)});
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

void LoadParameters(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget) {
    BoundedTable t(db, "Parameter", budget.totalBytes);
    out.parameters.reserve(static_cast<size_t>(t.rowCount()));
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        auto p = std::make_unique<ParameterRecord>();
        p->spare0 = t.intCell(0);
        p->code = t.textCell(1);
        p->registerAddress = t.intCell(2);
        p->name = t.textCell(3);
        p->minimum = t.intCell(4);
        p->maximum = t.intCell(5);
        p->defaultValue = t.intCell(6);
        p->dataTypeCode = t.textCell(7);
        p->minimumText = t.textCell(8);
        p->maximumText = t.textCell(9);
        p->defaultText = t.textCell(10);
        p->spare11 = t.intCell(11);
        p->noteText = t.textCell(12);
        AssignGroups(p.get(), out, budget);
        out.parameters.push_back(std::move(p));
    }
}

void LoadSelfDef(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget) {
    BoundedTable t(db, "SelfDef", budget.totalBytes);
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.selfDef.push_back({t.intCell(0), t.textCell(1), t.intCell(2), t.intCell(3),
                               t.intCell(4), t.intCell(5), t.textCell(6)});
    }
}

void LoadSelectList(SqliteDb& db, DeviceDatabase& out, LoadBudget& budget) {
    BoundedTable t(db, "SelectList", budget.totalBytes);
    out.selectList.reserve(static_cast<size_t>(t.rowCount()));
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.selectList.push_back(
            {t.intCell(0), t.intCell(1), t.textCell(2), t.intCell(3), t.textCell(4)});
    }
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
                       DatabaseTables tables) {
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
        // Groups first: every parameter finds its groups while it is read.
        LoadGroups(db, *database, budget);
        if (tables == DatabaseTables::All) {
            LoadOperateWords(db, *database, budget);
            LoadMonitorParams(db, *database, budget);
            LoadAlarmWords(db, *database, budget);
            LoadStateWords(db, *database, budget);
        }
        LoadParameters(db, *database, budget);
        if (tables == DatabaseTables::All) LoadSelfDef(db, *database, budget);
        LoadSelectList(db, *database, budget);
        db.close();
    } catch (const std::exception& e) {
        if (error) *error = path + ": " + e.what();
        return 0;
    }
    device->database = std::move(database);
    return 1;
}

}  // namespace zmt
