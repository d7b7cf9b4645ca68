/*
 * Builds the exception text from a result code's name, its number and an optional detail, so code
 * 5 with detail "locked" gives "SQLITE_BUSY[5]: locked".
 */
#include "data/SqliteException.h"

#include <sqlite3.h>

namespace zmt {

const char* codeName(int code) {
    static const char* const kNames[] = {
        "SQLITE_OK",       "SQLITE_ERROR",     "SQLITE_INTERNAL", "SQLITE_PERM",
        "SQLITE_ABORT",    "SQLITE_BUSY",      "SQLITE_LOCKED",   "SQLITE_NOMEM",
        "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR",    "SQLITE_CORRUPT",
        "SQLITE_NOTFOUND", "SQLITE_FULL",      "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",
        "SQLITE_EMPTY",    "SQLITE_SCHEMA",    "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS",    "SQLITE_AUTH",
        "SQLITE_FORMAT",   "SQLITE_RANGE",
    };
    // Codes 0 to 25 index the table directly. Any other code that is not 100, 101 or
    // kSqliteWrapperError answers UNKNOWN_ERROR.
    if (code >= 0 && code < static_cast<int>(sizeof kNames / sizeof kNames[0])) {
        return kNames[code];
    }
    switch (code) {
        case 100:
            return "SQLITE_ROW";
        case 101:
            return "SQLITE_DONE";
        case kSqliteWrapperError:
            return "WRAPPER_ERROR";
        default:
            return "UNKNOWN_ERROR";
    }
}

SqliteException::SqliteException(int code, const char* detail, DetailOwner owner) : code_(code) {
    message_ = codeName(code);
    message_ += '[';
    message_ += std::to_string(code);
    message_ += "]: ";
    if (detail) message_ += detail;
    // The detail is copied into message_ before sqlite3_free releases it, so the message holds no
    // pointer into SQLite's memory.
    if (detail && owner == DetailOwner::Sqlite) sqlite3_free(const_cast<char*>(detail));
}

SqliteException::~SqliteException() = default;

}  // namespace zmt
