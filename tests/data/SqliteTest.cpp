// The SQLite access layer: error texts, cursor and table bounds, NULL handling.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/SqliteDb.h"
#include "data/SqliteException.h"
#include "tests/data/TempDir.h"

namespace zmt {
namespace {

using test::MakeDatabase;
using test::TempDir;

// Runs `f` and answers the text of the SqliteException it throws ("" when none).
template <typename F>
std::string ThrownText(F&& f) {
    // Only SqliteException is caught, so any other exception leaves the lambda and fails the
    // calling test instead of turning into text.
    try {
        f();
    } catch (const SqliteException& e) {
        return e.what();
    }
    // An empty string means nothing was thrown; every expected text in this file is non-empty, so
    // the two cases cannot be confused.
    return "";
}

// Known codes map to their names, while gaps such as 26 to 99 and 102 to 999, negative codes and
// 1001 all map to UNKNOWN_ERROR; 1000 is the wrapper's own code.
TEST(SqliteExceptionTest, CodeNamesAndMessageLayout) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{0, "SQLITE_OK"},        {1, "SQLITE_ERROR"},    {5, "SQLITE_BUSY"},
                 {14, "SQLITE_CANTOPEN"}, {25, "SQLITE_RANGE"},   {26, "UNKNOWN_ERROR"},
                 {99, "UNKNOWN_ERROR"},   {100, "SQLITE_ROW"},    {101, "SQLITE_DONE"},
                 {102, "UNKNOWN_ERROR"},  {999, "UNKNOWN_ERROR"}, {1000, "WRAPPER_ERROR"},
                 {-1, "UNKNOWN_ERROR"},   {1001, "UNKNOWN_ERROR"}};
    for (const auto& c : cases) EXPECT_STREQ(codeName(c.code), c.name) << c.code;

    // The message layout is NAME[code]: text, built from the code's name, the number and the given
    // message.
    EXPECT_STREQ(SqliteException(1000, "Database not open").what(),
                 "WRAPPER_ERROR[1000]: Database not open");
    // A null message is accepted and leaves nothing after the colon and space.
    EXPECT_STREQ(SqliteException(1, nullptr).what(), "SQLITE_ERROR[1]: ");
    const SqliteException original(5, "busy");
    // The copy must keep both the formatted text and the numeric code, because what() on the copy
    // is read after the source could have gone.
    const SqliteException copy = original;
    EXPECT_STREQ(copy.what(), "SQLITE_BUSY[5]: busy");
    EXPECT_EQ(copy.errorCode(), 5);
}

class SqliteDbTest : public ::testing::Test {
  protected:
    // Every test gets a fresh file of three rows: an ordinary row, a row that is NULL in both
    // columns, and a row whose INTEGER column holds '12abc'.
    void SetUp() override {
        path_ = dir_.File("t.db");
        // The file is built with SQLite directly, so a fault in the layer under test cannot spoil
        // the fixture data.
        MakeDatabase(path_,
                     "CREATE TABLE T (a INTEGER, b TEXT);"
                     "INSERT INTO T VALUES (7, 'seven');"
                     "INSERT INTO T VALUES (NULL, NULL);"
                     "INSERT INTO T VALUES ('12abc', 'x');");
        // The layer opens a file that already exists here, so the default open mode is not what
        // creates it.
        db_.open(path_);
    }
    TempDir dir_;
    std::string path_;
    // Declared after dir_, so the connection is destroyed before the folder and its file are
    // removed.
    SqliteDb db_;
};

// execute, query and loadTable give the same wrapper error on a connection that was never opened.
TEST_F(SqliteDbTest, ClosedConnectionRefusesEveryOperation) {
    SqliteDb closed;
    const std::string expected = "WRAPPER_ERROR[1000]: Database not open";
    EXPECT_EQ(ThrownText([&] { closed.execute("select 1"); }), expected);
    EXPECT_EQ(ThrownText([&] { closed.query("select 1"); }), expected);
    EXPECT_EQ(ThrownText([&] { closed.loadTable("select 1"); }), expected);
    // close on a connection that is not open must neither throw nor fail.
    closed.close();  // a second close does nothing
    db_.close();
    db_.close();
    // After the fixture's open connection is closed, twice, it refuses work just like one that was
    // never opened.
    EXPECT_EQ(ThrownText([&] { db_.query("select 1"); }), expected);
}

TEST_F(SqliteDbTest, CompileErrorHasNoDetailAndRuntimeErrorsCarrySqliteText) {
    // A statement that does not compile yields SQLITE_ERROR with no text after the colon.
    EXPECT_EQ(ThrownText([&] { db_.query("SELEC * FROM T"); }), "SQLITE_ERROR[1]: ");
    // Errors hit while running a statement through loadTable or execute carry SQLite's own message
    // after the code.
    EXPECT_EQ(ThrownText([&] { db_.loadTable("select * from Missing"); }),
              "SQLITE_ERROR[1]: no such table: Missing");
    EXPECT_EQ(ThrownText([&] { db_.execute("insert into Missing values (1)"); }),
              "SQLITE_ERROR[1]: no such table: Missing");
}

TEST_F(SqliteDbTest, ExecuteAnswersRowsChangedByTheLastStatement) {
    // Two statements in one call: the first changes all three rows and the second only the row
    // with a = 7, so the answer 1 shows that only the last statement's count is returned.
    EXPECT_EQ(db_.execute("update T set b = 'y'; update T set b = 'z' where a = 7"), 1);
    EXPECT_EQ(db_.loadTable("select b from T where a = 7").textCell(0), "z");
}

TEST_F(SqliteDbTest, CursorWalksRowsAndChecksBounds) {
    // A query with no matching row is already at its end as soon as it is made, before any next().
    SqliteQuery none = db_.query("select * from T where a = 1000");
    EXPECT_TRUE(none.atEnd());

    SqliteQuery q = db_.query("select a, b from T");
    ASSERT_FALSE(q.atEnd());
    EXPECT_EQ(q.intColumn(0), 7);
    EXPECT_EQ(q.textColumn(1), "seven");
    EXPECT_EQ(q.columnType(0), SqliteQuery::kTypeInteger);
    // The row has two columns, so 0 and 1 are valid and both -1 and 2 are refused.
    for (int bad : {-1, 2}) {
        EXPECT_EQ(ThrownText([&] { q.columnType(bad); }),
                  "WRAPPER_ERROR[1000]: Invalid field index requested");
    }
    // The second row is all NULL: its type reads as NULL, the integer as 0 and the text as empty.
    q.next();
    EXPECT_EQ(q.columnType(0), SqliteQuery::kTypeNull);
    EXPECT_EQ(q.intColumn(0), 0);
    EXPECT_EQ(q.textColumn(1), "");
    q.next();
    // '12abc' is not a well-formed integer, so the INTEGER column keeps it as text and intColumn
    // reads its leading digits, giving 12.
    EXPECT_EQ(q.intColumn(0), 12);  // text with leading digits
    q.next();
    EXPECT_TRUE(q.atEnd());
    // finish() drops the statement, so a later next() finds none and throws instead of stepping.
    q.finish();
    EXPECT_EQ(ThrownText([&] { q.next(); }), "WRAPPER_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(SqliteDbTest, TableSkipsHeaderChecksBoundsAndReadsNulls) {
    SqliteTable t = db_.loadTable("select a, b from T");
    // rowCount counts data rows only; the column-name row that comes first is not included.
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_STREQ(t.cell(0), "7");  // row 0 is data, not the header
    EXPECT_EQ(t.textCell(1), "seven");
    // Column bounds are checked before any cell is read: for two columns, -1 and 2 throw.
    for (int bad : {-1, 2}) {
        EXPECT_EQ(ThrownText([&] { t.cell(bad); }),
                  "WRAPPER_ERROR[1000]: Invalid field index requested");
    }
    t.selectRow(1);
    EXPECT_TRUE(t.isNull(0));
    EXPECT_EQ(t.intCell(0), 0);
    EXPECT_EQ(t.textCell(1), "");
    // The second argument is returned in place of a NULL cell, so a NULL here gives -5 instead of
    // 0.
    EXPECT_EQ(t.intCell(0, -5), -5);
    t.selectRow(2);
    EXPECT_EQ(t.intCell(0), 12);
    EXPECT_EQ(t.intCell(1), 0);  // no leading digits
    // With three rows the valid indexes are 0 to 2, so -1 and 3 both throw.
    for (int bad : {-1, 3}) {
        EXPECT_EQ(ThrownText([&] { t.selectRow(bad); }),
                  "WRAPPER_ERROR[1000]: Invalid row index requested");
    }

    // An empty result has no row 0, so selecting it throws instead of leaving the table empty.
    SqliteTable empty = db_.loadTable("select * from T where a = 1000");
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(ThrownText([&] { empty.selectRow(0); }),
              "WRAPPER_ERROR[1000]: Invalid row index requested");

    // With empty_result_callbacks the empty result still carries its column names: the
    // table has columns but no row, and no cell may be read past the header.
    db_.execute("PRAGMA empty_result_callbacks = ON");
    // Here the column count is 2 but there are no data rows, so reading a valid column fails on
    // the row check rather than the field check.
    SqliteTable headerOnly = db_.loadTable("select * from T where a = 1000");
    EXPECT_EQ(headerOnly.rowCount(), 0);
    EXPECT_EQ(headerOnly.columnCount(), 2);
    for (int column : {0, 1}) {
        EXPECT_EQ(ThrownText([&] { headerOnly.cell(column); }),
                  "WRAPPER_ERROR[1000]: Invalid row index requested");
        EXPECT_EQ(ThrownText([&] { headerOnly.intCell(column); }),
                  "WRAPPER_ERROR[1000]: Invalid row index requested");
    }

    // Assignment moves the result array; the source keeps none.
    empty = std::move(t);
    // The target takes all three rows of t.
    EXPECT_EQ(empty.rowCount(), 3);
    EXPECT_EQ(empty.textCell(1), "x");  // current row came along
    // release() frees the result array, so the next cell read finds no results and throws.
    empty.release();
    EXPECT_EQ(ThrownText([&] { empty.cell(0); }), "WRAPPER_ERROR[1000]: Null Results pointer");
}

// Opening in the default mode creates a missing file; in read-only mode it fails and creates
// nothing.
TEST(SqliteOpenTest, MissingFileIsCreatedUnlessReadOnly) {
    TempDir dir;
    const std::string created = dir.File("new.db");
    SqliteDb db;
    db.open(created);
    EXPECT_TRUE(std::filesystem::exists(created));
    // The new file holds no tables, so a read from a table fails with SQLite's no such table
    // message, which shows the connection is open.
    EXPECT_EQ(ThrownText([&] { db.loadTable("Select * from OverView"); }),
              "SQLITE_ERROR[1]: no such table: OverView");

    const std::string missing = dir.File("missing.db");
    SqliteDb readOnly;
    // The read-only open fails with SQLite's can't-open code and message and leaves the object
    // closed.
    EXPECT_EQ(ThrownText([&] { readOnly.open(missing, SqliteDb::OpenMode::ReadOnly); }),
              "SQLITE_CANTOPEN[14]: unable to open database file");
    EXPECT_FALSE(readOnly.isOpen());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(SqliteOpenTest, BusyTimeoutIsKept) {
    SqliteDb db;
    // A new connection reports 60000 until setBusyTimeout changes it; the value set is read back
    // unchanged.
    EXPECT_EQ(db.busyTimeout(), 60000);
    db.setBusyTimeout(250);
    EXPECT_EQ(db.busyTimeout(), 250);
}

}  // namespace
}  // namespace zmt
