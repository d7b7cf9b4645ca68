/*
 * Wraps a prepared statement that SqliteDb::query has already stepped once, so the cursor starts
 * on the first row or at end. next() steps further, and the column readers check the statement and
 * the column index before asking SQLite. Whether finish() or the destructor finalizes the
 * statement depends on ownsStatement_.
 */
#include "data/SqliteQuery.h"

#include <sqlite3.h>

#include <utility>

#include "data/SqliteException.h"

namespace zmt {

namespace {
constexpr const char* kNoStatement = "Null Virtual Machine pointer";
constexpr const char* kBadField = "Invalid field index requested";
}  // namespace

// The column count is read once here; requireColumn compares against it for every row.
SqliteQuery::SqliteQuery(sqlite3* db, sqlite3_stmt* statement, bool atEnd, bool ownsStatement)
    : db_(db),
      statement_(statement),
      atEnd_(atEnd),
      columnCount_(statement ? sqlite3_column_count(statement) : 0),
      ownsStatement_(ownsStatement) {}

// The moved-from cursor is left at end with no statement and no ownership, so its destructor
// finalizes nothing.
SqliteQuery::SqliteQuery(SqliteQuery&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      statement_(std::exchange(other.statement_, nullptr)),
      atEnd_(std::exchange(other.atEnd_, true)),
      columnCount_(std::exchange(other.columnCount_, 0)),
      ownsStatement_(std::exchange(other.ownsStatement_, false)) {}

SqliteQuery& SqliteQuery::operator=(SqliteQuery&& other) noexcept {
    if (this != &other) {
        // The statement this cursor holds is finalized before the other's is taken over, so it is
        // not leaked.
        finalizeQuietly();
        db_ = std::exchange(other.db_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
        atEnd_ = std::exchange(other.atEnd_, true);
        columnCount_ = std::exchange(other.columnCount_, 0);
        ownsStatement_ = std::exchange(other.ownsStatement_, false);
    }
    return *this;
}

SqliteQuery::~SqliteQuery() {
    finalizeQuietly();
}

void SqliteQuery::finalizeQuietly() noexcept {
    if (ownsStatement_ && statement_) sqlite3_finalize(statement_);
    statement_ = nullptr;
}

void SqliteQuery::requireStatement() const {
    if (!statement_) throw SqliteException(kSqliteWrapperError, kNoStatement);
}

void SqliteQuery::requireColumn(int column) const {
    requireStatement();
    if (column < 0 || column >= columnCount_) {
        throw SqliteException(kSqliteWrapperError, kBadField);
    }
}

void SqliteQuery::next() {
    requireStatement();
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_DONE) {
        atEnd_ = true;
    } else if (rc == SQLITE_ROW) {
        atEnd_ = false;
    } else {
        // On a step error the statement is finalized and cleared, so any later call throws "Null
        // Virtual Machine pointer". The thrown code is finalize's result, and the text is the
        // connection's last error message.
        const int finalized = sqlite3_finalize(statement_);
        statement_ = nullptr;
        throw SqliteException(finalized, sqlite3_errmsg(db_));
    }
}

int SqliteQuery::columnType(int column) const {
    requireColumn(column);
    return sqlite3_column_type(statement_, column);
}

int SqliteQuery::intColumn(int column, int nullValue) const {
    // A NULL cell answers nullValue rather than SQLite's own conversion to 0.
    if (columnType(column) == SQLITE_NULL) return nullValue;
    return sqlite3_column_int(statement_, column);
}

std::string SqliteQuery::textColumn(int column, const char* nullValue) const {
    if (columnType(column) == SQLITE_NULL) return nullValue ? nullValue : "";
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? text : "";
}

void SqliteQuery::finish() {
    if (!ownsStatement_ || !statement_) return;
    const int rc = sqlite3_finalize(statement_);
    statement_ = nullptr;
    if (rc != SQLITE_OK) throw SqliteException(rc, sqlite3_errmsg(db_));
}

}  // namespace zmt
