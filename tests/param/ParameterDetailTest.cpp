// The detail window's data, read straight from a database file.

#include <gtest/gtest.h>

#include "TempDir.h"
#include "data/DeviceDatabaseLoader.h"
#include "param/ParameterDetail.h"

namespace zmt {
namespace {

// The Parameter table's schema used by every test here; each INSERT gives its fourteen columns in
// this order, so Address is the third value, the limit texts the ninth to eleventh and Help the
// last.
constexpr const char* kParameterTable =
    "CREATE TABLE Parameter (Id INTEGER, FunctionNum TEXT, Address INTEGER, Describe TEXT, "
    "MinValue INTEGER, MaxValue INTEGER, DefaultValue INTEGER, DataType TEXT, MinText TEXT, "
    "MaxText TEXT, DefaultText TEXT, Reserved INTEGER, Note TEXT, Help TEXT);";

// Rows 1 and 3 share address 5 and row 2 sits at address 6, so the read for address 5 must return
// exactly the two address-5 rows, in the order the file holds them, with the SQL NULL help of row
// 1 given as an empty string.
TEST(ParameterDetailTest, RowsOfTheAddressWithANullHelpTextShownEmpty) {
    test::TempDir dir;
    const std::string path = dir.File("d.db");
    test::MakeDatabase(path,
                       std::string(kParameterTable) +
                           "INSERT INTO Parameter VALUES (1, 'F00.05', 5, 'Frequency', 0, "
                           "60000, 5000, '0.01', '0.00Hz', '600.00Hz', '50.00Hz', 0, '', NULL);"
                           "INSERT INTO Parameter VALUES (2, 'F00.06', 6, 'Max', 0, 1, 0, "
                           "'1', '0', '1', '0', 0, '', 'other');"
                           "INSERT INTO Parameter VALUES (3, 'F09.05', 5, 'Again', 0, 1, 0, "
                           "'1', 'a', 'b', 'c', 0, '', 'second');");
    std::vector<ParameterDetail> details;
    std::string error;
    ASSERT_TRUE(ReadParameterDetails(path, 5, details, &error)) << error;
    // Two rows, not three: F00.06 at address 6 is left out, and F09.05 follows F00.05.
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0].code, "F00.05");
    EXPECT_EQ(details[0].minimumText, "0.00Hz");
    EXPECT_EQ(details[0].maximumText, "600.00Hz");
    EXPECT_EQ(details[0].defaultText, "50.00Hz");
    EXPECT_EQ(details[0].helpText, "");
    EXPECT_EQ(details[1].helpText, "second");
    // An address the file does not hold opens nothing.
    ASSERT_TRUE(ReadParameterDetails(path, 77, details, &error));
    // The read at address 77 still answers true and leaves the vector empty, so earlier results
    // are replaced rather than appended to.
    EXPECT_TRUE(details.empty());
}

// Chinese texts come from a ChineseText table keyed by table name, row Id and field; row 4 has
// Chinese Help, MinText and DefaultText but no MaxText, and the SelectList entry for the same row
// id and field must not be taken for the Parameter row.
TEST(ParameterDetailTest, TheChineseProgramShowsTheChineseHelpAndLimitTexts) {
    test::TempDir dir;
    const std::string path = dir.File("zh.db");
    test::MakeDatabase(
        path, std::string(kParameterTable) +
                  "INSERT INTO Parameter VALUES (4, 'P02.04', 5, 'Range', 0, 9, 7, '1', "
                  "'0pulses', '9pulses', '7pulses', 0, '', 'Positioning complete range.');"
                  "CREATE TABLE ChineseText (TableName TEXT, RowId INTEGER, Field TEXT, "
                  "Chinese TEXT);"
                  "INSERT INTO ChineseText VALUES ('Parameter', 4, 'Help', '定位完成幅度。');"
                  "INSERT INTO ChineseText VALUES ('Parameter', 4, 'MinText', '0脉冲');"
                  "INSERT INTO ChineseText VALUES ('Parameter', 4, 'DefaultText', '7脉冲');"
                  "INSERT INTO ChineseText VALUES ('SelectList', 4, 'Help', '别的表');");
    std::vector<ParameterDetail> details;
    std::string error;
    ASSERT_TRUE(ReadParameterDetails(path, 5, details, &error)) << error;
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].helpText, "Positioning complete range.");
    EXPECT_EQ(details[0].minimumText, "0pulses");
    // The language is set by a free function, not on an object, so it is put back to English
    // before any assertion can end the test; otherwise later reads would get Chinese texts.
    SetDeviceTextLanguage(kDeviceTextsChinese);
    const bool read = ReadParameterDetails(path, 5, details, &error);
    SetDeviceTextLanguage(kDeviceTextsEnglish);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].code, "P02.04");
    EXPECT_EQ(details[0].helpText, "定位完成幅度。");
    EXPECT_EQ(details[0].minimumText, "0脉冲");
    EXPECT_EQ(details[0].maximumText, "9pulses");  // no Chinese text: as the file has it
    EXPECT_EQ(details[0].defaultText, "7脉冲");
}

// Two ways to fail: a path with no file and a file without a Parameter table; both answer false
// and name the file in the error.
TEST(ParameterDetailTest, AnUnreadableFileIsToldWithItsNameAndReason) {
    test::TempDir dir;
    std::vector<ParameterDetail> details;
    std::string error;
    EXPECT_FALSE(ReadParameterDetails(dir.File("missing.db"), 5, details, &error));
    EXPECT_NE(error.find("missing.db"), std::string::npos) << error;
    const std::string noTable = dir.File("empty.db");
    test::MakeDatabase(noTable, "CREATE TABLE Other (a INTEGER);");
    EXPECT_FALSE(ReadParameterDetails(noTable, 5, details, &error));
    EXPECT_NE(error.find("empty.db"), std::string::npos) << error;
}

}  // namespace
}  // namespace zmt
