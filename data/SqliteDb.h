#pragma once
// One SQLite connection. Every failure is thrown as SqliteException; the connection is
// closed by the destructor.

#include <string>

#include "data/SqliteQuery.h"
#include "data/SqliteTable.h"

struct sqlite3;

namespace zmt {

class SqliteDb {
  public:
    // How open() treats the file: the default reads and writes and creates a missing
    // file; ReadOnly never changes or creates anything.
    enum class OpenMode { ReadWriteCreate, ReadOnly };

    static constexpr int kDefaultBusyTimeoutMs = 60000;

    SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    virtual ~SqliteDb();

    // Opens the file (closing a connection that is already open) and applies the busy
    // timeout.
    void open(const std::string& path, OpenMode mode = OpenMode::ReadWriteCreate);
    // Closes the connection if one is open; a second call does nothing.
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs statements that return no rows; answers the number of rows changed by the last.
    int execute(const std::string& sql);
    // A cursor on the first row of the result (at end when there is none).
    SqliteQuery query(const std::string& sql);
    // All rows of the result in memory, current row 0.
    SqliteTable loadTable(const std::string& sql);
    // Stores the timeout and hands it to SQLite at once when a connection is open.
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return busyTimeoutMs_; }

    // Bounds what the open connection may cost when it reads a file nobody vouches for:
    // no text, blob or row longer than `maxValueBytes` (SQLITE_TOOBIG), and at most about
    // `maxSteps` virtual-machine steps over all statements (SQLITE_INTERRUPT). Functions
    // in the file's schema (views, generated columns) may not run with side effects.
    void limitWork(int maxValueBytes, long long maxSteps);

  private:
    void requireOpen() const;
    static int CountSteps(void* self);

    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
    long long stepsLeft_ = 0;  // limitWork's budget; only SQLite's callback on this thread
};

}  // namespace zmt
