/*
 * Gives row-and-column access to the flat array that sqlite3_get_table fills. selectRow moves the
 * current row, cell computes the entry past the header row, and intCell and textCell turn that
 * entry into a number or a string. The array is freed by release, which the destructor and move
 * assignment call.
 */
#include "data/SqliteTable.h"

#include <sqlite3.h>

#include <utility>

#include "data/SqliteException.h"
#include "data/TextNumber.h"

namespace zmt {

SqliteTable::SqliteTable(char** results, int rows, int columns)
    : columns_(columns), rows_(rows), currentRow_(0), results_(results) {}

// The source keeps its counters but loses the array, so its later reads throw "Null Results
// pointer".
SqliteTable::SqliteTable(SqliteTable&& other) noexcept
    : columns_(other.columns_),
      rows_(other.rows_),
      currentRow_(other.currentRow_),
      results_(std::exchange(other.results_, nullptr)) {}

SqliteTable& SqliteTable::operator=(SqliteTable&& other) noexcept {
    if (this != &other) {
        release();
        results_ = std::exchange(other.results_, nullptr);
        columns_ = other.columns_;
        rows_ = other.rows_;
        currentRow_ = other.currentRow_;
    }
    return *this;
}

SqliteTable::~SqliteTable() {
    release();
}

void SqliteTable::release() noexcept {
    if (results_) sqlite3_free_table(results_);
    results_ = nullptr;
}

void SqliteTable::requireResults() const {
    if (!results_) throw SqliteException(kSqliteWrapperError, "Null Results pointer");
}

void SqliteTable::selectRow(int row) {
    requireResults();
    if (row < 0 || row >= rows_) {
        throw SqliteException(kSqliteWrapperError, "Invalid row index requested");
    }
    currentRow_ = row;
}

// The row index is offset by one for the header row: with 3 columns, column 2 of row 1 is entry (1
// + 1) * 3 + 2 = 8.
const char* SqliteTable::cell(int column) const {
    requireResults();
    if (column < 0 || column >= columns_) {
        throw SqliteException(kSqliteWrapperError, "Invalid field index requested");
    }
    // An empty result may still hold its header (empty_result_callbacks): there is no
    // current row to read then.
    if (currentRow_ < 0 || currentRow_ >= rows_) {
        throw SqliteException(kSqliteWrapperError, "Invalid row index requested");
    }
    // Entry 0 .. columns-1 are the column names.
    return results_[static_cast<size_t>(currentRow_ + 1) * static_cast<size_t>(columns_) +
                    static_cast<size_t>(column)];
}

int SqliteTable::intCell(int column, int nullValue) const {
    const char* text = cell(column);
    // Text goes through LeadingInt, so "12 rpm" gives 12 and "abc" gives 0; only a NULL entry
    // gives nullValue.
    return text ? LeadingInt(text) : nullValue;
}

std::string SqliteTable::textCell(int column, const char* nullValue) const {
    const char* text = cell(column);
    if (text) return text;
    return nullValue ? nullValue : "";
}

}  // namespace zmt
