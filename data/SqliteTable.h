#pragma once
// A whole result set in memory, as sqlite3_get_table produces it: the first
// columnCount entries are the column names, then the rows, each entry a text or null.
// Move-only; moving hands the result array over.

#include <string>

namespace zmt {

class SqliteTable {
  public:
    SqliteTable() = default;
    SqliteTable(char** results, int rows, int columns);
    SqliteTable(SqliteTable&& other) noexcept;
    // Releases this table's array, takes the other's and its counters.
    SqliteTable& operator=(SqliteTable&& other) noexcept;
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;
    virtual ~SqliteTable();

    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }
    void selectRow(int row);
    // The text of a column of the current row, or null for a NULL entry.
    const char* cell(int column) const;
    bool isNull(int column) const { return cell(column) == nullptr; }
    // The leading decimal integer of the text (0 when there is none).
    int intCell(int column, int nullValue = 0) const;
    std::string textCell(int column, const char* nullValue = "") const;
    // Frees the result array; the table is empty afterwards.
    void release() noexcept;

  private:
    void requireResults() const;

    int columns_ = 0;
    int rows_ = 0;
    int currentRow_ = 0;
    char** results_ = nullptr;
};

}  // namespace zmt
