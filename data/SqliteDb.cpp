#include "data/SqliteDb.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "core/FileAccess.h"
#include "data/SqliteException.h"

namespace zmt {

namespace {
constexpr const char* kNotOpen = "Database not open";
}  // namespace

SqliteDb::SqliteDb() = default;

SqliteDb::~SqliteDb() {
    close();
}

void SqliteDb::open(const std::string& path, OpenMode mode) {
    close();
    // Only a regular file: a FIFO would block the open for good. A missing one is SQLite's
    // to refuse or create.
    std::error_code ec;
    std::string why;
    if (std::filesystem::exists(path, ec) && !IsRegularFile(path, &why))
        throw SqliteException(SQLITE_CANTOPEN, why.c_str());
    // File names are UTF-8 throughout on this platform, so the path goes to SQLite as is.
    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY
                                                 : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite hands out a connection even on failure; it must be closed, and its
        // message copied before that.
        std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw SqliteException(rc, detail.c_str());
    }
    db_ = db;
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void SqliteDb::close() {
    if (!db_) return;
    // Statements still alive (a cursor kept by a caller) keep the connection as a zombie
    // until they are finalized; sqlite3_close_v2 handles that.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteDb::requireOpen() const {
    if (!db_) throw SqliteException(kSqliteWrapperError, kNotOpen);
}

int SqliteDb::execute(const std::string& sql) {
    requireOpen();
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        throw SqliteException(rc, error, SqliteException::DetailOwner::Sqlite);
    }
    sqlite3_free(error);
    return sqlite3_changes(db_);
}

SqliteQuery SqliteDb::query(const std::string& sql) {
    requireOpen();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) throw SqliteException(rc, nullptr);
    if (!statement) {
        // The text held no statement at all (blank or only a comment).
        throw SqliteException(kSqliteWrapperError, "Null Virtual Machine pointer");
    }
    const int step = sqlite3_step(statement);
    if (step == SQLITE_DONE) return SqliteQuery(db_, statement, true);
    if (step == SQLITE_ROW) return SqliteQuery(db_, statement, false);
    const int finalized = sqlite3_finalize(statement);
    throw SqliteException(finalized, sqlite3_errmsg(db_));
}

SqliteTable SqliteDb::loadTable(const std::string& sql) {
    requireOpen();
    char** results = nullptr;
    char* error = nullptr;
    int rows = 0;
    int columns = 0;
    const int rc = sqlite3_get_table(db_, sql.c_str(), &results, &rows, &columns, &error);
    if (rc != SQLITE_OK) {
        sqlite3_free_table(results);
        throw SqliteException(rc, error, SqliteException::DetailOwner::Sqlite);
    }
    sqlite3_free(error);
    return SqliteTable(results, rows, columns);
}

// SQLite calls this every kStepsPerCallback virtual-machine steps; non-zero interrupts.
namespace {
constexpr int kStepsPerCallback = 1000;
}  // namespace

int SqliteDb::CountSteps(void* self) {
    auto* db = static_cast<SqliteDb*>(self);
    db->stepsLeft_ -= kStepsPerCallback;
    return db->stepsLeft_ < 0 ? 1 : 0;
}

void SqliteDb::limitWork(int maxValueBytes, long long maxSteps) {
    requireOpen();
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, maxValueBytes);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    stepsLeft_ = maxSteps;
    sqlite3_progress_handler(db_, kStepsPerCallback, &SqliteDb::CountSteps, this);
}

void SqliteDb::setBusyTimeout(int milliseconds) {
    busyTimeoutMs_ = milliseconds;
    if (db_) sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

}  // namespace zmt
