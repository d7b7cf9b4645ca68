#pragma once
// A forward-only cursor over one compiled statement. Move-only; the destructor finalizes
// an owned statement and swallows any error.

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace zmt {

class SqliteQuery {
  public:
    // SQLite storage classes as columnType answers them.
    static constexpr int kTypeInteger = 1;
    static constexpr int kTypeFloat = 2;
    static constexpr int kTypeText = 3;
    static constexpr int kTypeBlob = 4;
    static constexpr int kTypeNull = 5;

    SqliteQuery() = default;
    SqliteQuery(sqlite3* db, sqlite3_stmt* statement, bool atEnd, bool ownsStatement = true);
    SqliteQuery(SqliteQuery&& other) noexcept;
    SqliteQuery& operator=(SqliteQuery&& other) noexcept;
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;
    virtual ~SqliteQuery();

    bool atEnd() const { return atEnd_; }
    int columnCount() const { return columnCount_; }
    // Steps to the next row; sets the end flag after the last one.
    void next();
    // The storage class of a column of the current row (kTypeNull for NULL).
    int columnType(int column) const;
    int intColumn(int column, int nullValue = 0) const;
    std::string textColumn(int column, const char* nullValue = "") const;
    // Finalizes the statement now instead of in the destructor.
    void finish();

  private:
    void requireStatement() const;
    void requireColumn(int column) const;
    void finalizeQuietly() noexcept;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    bool atEnd_ = true;
    int columnCount_ = 0;
    bool ownsStatement_ = false;
};

}  // namespace zmt
