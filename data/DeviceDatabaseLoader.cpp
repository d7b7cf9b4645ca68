#include "data/DeviceDatabaseLoader.h"

#include <unistd.h>

#include <climits>
#include <exception>
#include <memory>
#include <string>

#include "data/SqliteDb.h"
#include "data/SqliteException.h"

namespace zmt {

namespace {

// Texts of the monitor and run-control tables are kept only below this length.
constexpr size_t kShortTextLimit = 260;

std::string ShortText(const SqliteTable& t, int column) {
    std::string text = t.textCell(column);
    if (text.size() >= kShortTextLimit) text.clear();
    return text;
}

void LoadGroups(SqliteDb& db, DeviceDatabase& out) {
    SqliteTable t = db.loadTable("Select * from OverView");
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

void LoadOperateWords(SqliteDb& db, DeviceDatabase& out) {
    SqliteTable t = db.loadTable("Select * from OperateWord");
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.operateWords.push_back({t.intCell(1), ShortText(t, 2), t.intCell(3)});
    }
}

void LoadMonitorParams(SqliteDb& db, DeviceDatabase& out) {
    SqliteTable t = db.loadTable("Select * from MonitorParam");
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.monitorParams.push_back({ShortText(t, 2), t.intCell(3), ShortText(t, 4)});
    }
}

void LoadAlarmWords(SqliteDb& db, DeviceDatabase& out) {
    SqliteTable t = db.loadTable("Select * from AlarmWord");
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.alarmWords.push_back({t.intCell(1), ShortText(t, 2), t.intCell(3)});
    }
}

void LoadStateWords(SqliteDb& db, DeviceDatabase& out) {
    SqliteTable t = db.loadTable("Select * from StateWord");
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.stateWords.push_back({t.intCell(1), ShortText(t, 2), t.intCell(3), t.intCell(4)});
    }
}

// A group takes a record when the group's code is a prefix of the record's code; an
// empty group code takes every record. The last group that takes it becomes its group.
void AssignGroups(ParameterRecord* p, DeviceDatabase& out) {
    for (auto& g : out.groups) {
        if (p->code.compare(0, g->code.size(), g->code) == 0 && p->code.size() >= g->code.size()) {
            g->parameters.push_back(p);
            p->group = g.get();
        }
    }
}

void LoadParameters(SqliteDb& db, DeviceDatabase& out) {
    SqliteTable t = db.loadTable("Select * from Parameter");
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
        AssignGroups(p.get(), out);
        out.parameters.push_back(std::move(p));
    }
}

void LoadSelfDef(SqliteDb& db, DeviceDatabase& out) {
    SqliteTable t = db.loadTable("Select * from SelfDef");
    for (int r = 0; r < t.rowCount(); ++r) {
        t.selectRow(r);
        out.selfDef.push_back({t.intCell(0), t.textCell(1), t.intCell(2), t.intCell(3),
                               t.intCell(4), t.intCell(5), t.textCell(6)});
    }
}

void LoadSelectList(SqliteDb& db, DeviceDatabase& out) {
    SqliteTable t = db.loadTable("Select * from SelectList");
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
    auto database = std::make_unique<DeviceDatabase>();
    try {
        SqliteDb db;
        db.open(path, SqliteDb::OpenMode::ReadOnly);
        // Groups first: every parameter finds its groups while it is read.
        LoadGroups(db, *database);
        if (tables == DatabaseTables::All) {
            LoadOperateWords(db, *database);
            LoadMonitorParams(db, *database);
            LoadAlarmWords(db, *database);
            LoadStateWords(db, *database);
        }
        LoadParameters(db, *database);
        if (tables == DatabaseTables::All) LoadSelfDef(db, *database);
        LoadSelectList(db, *database);
        db.close();
    } catch (const std::exception& e) {
        if (error) *error = path + ": " + e.what();
        return 0;
    }
    device->database = std::move(database);
    return 1;
}

}  // namespace zmt
