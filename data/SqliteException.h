#pragma once
// The one exception type of the database layer. Its text is always
// "<code name>[<code>]: <detail>".

#include <exception>
#include <string>

namespace zmt {

// The layer's own error code (checks made by the wrapper, not by SQLite).
inline constexpr int kSqliteWrapperError = 1000;

// Name of an SQLite result code ("SQLITE_BUSY", ...); "UNKNOWN_ERROR" for any other.
const char* codeName(int code);

class SqliteException : public std::exception {
  public:
    enum class DetailOwner { Caller, Sqlite };

    // `detail` may be null. With DetailOwner::Sqlite the detail was allocated by SQLite
    // and is released with sqlite3_free as soon as the message is built.
    SqliteException(int code, const char* detail, DetailOwner owner = DetailOwner::Caller);
    SqliteException(const SqliteException&) = default;
    SqliteException& operator=(const SqliteException&) = default;
    virtual ~SqliteException();

    int errorCode() const { return code_; }
    const std::string& errorMessage() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    int code_;
    std::string message_;
};

}  // namespace zmt
