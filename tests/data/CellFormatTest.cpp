// Display, validation and parsing of value cells for every data type code.
#include <gtest/gtest.h>

#include "data/CellFormat.h"

namespace zmt {
namespace {

std::string Display(int32_t raw, const char* code, int32_t min, int32_t max,
                    const std::string& before = "untouched") {
    PlainValueCell cell(before);
    PlainCellRow row;
    row.raw = raw;
    row.code = code;
    row.minimum = min;
    row.maximum = max;
    row.cell = &cell;
    FormatCellValue(&cell, &row);
    return cell.GetText();
}

std::string Validate(const std::string& typed, const char* code, int32_t min, int32_t max) {
    PlainValueCell cell(typed);
    ValidateCellInput(&cell, std::string(code), min, max);
    return cell.GetText();
}

TEST(FormatCellValueTest, EveryCode) {
    const struct {
        int32_t raw;
        const char* code;
        int32_t min, max;
        const char* shown;
    } cases[] = {
        {42, "1", 0, 100, "42"},
        {65436, "1", -100, 100, "65436"},            // no range test for code 1
        {0x100, "2", 0, 0xFFFF, "DataBase ERROR!"},  // more than two digits hold
        {0x1000, "3", 0, 0xFFFF, "DataBase ERROR!"},
        {0x0164, "6", 0, 0xFFFF, "DataBase ERROR!"},  // low byte 100: no two decimal digits
        {0xA5, "2", 0, 255, "A5"},
        {0x5, "2", 0, 255, "05"},
        {0x7F, "3", 0, 4095, "07F"},
        {4096, "3", 0, 4095, "DataBase ERROR!"},
        {0xBEEF, "4", 0, 65535, "BEEF"},
        {1111, "5", 0, 11111, "01111"},
        {0x0105, "6", 0, 0x6363, "01.05"},
        {0x1A30, "6", 0, 0x6363, "1A.48"},
        {123, "0.1", 0, 1000, "12.3"},
        {65535, "0.01", 0, 65535, "655.35"},
        {5, "0.01", 0, 65535, "0.05"},
        {65535, "0.001", 0, 65535, "65.535"},
        {12345, "0.0001", 0, 20000, "1.2345"},
        {-1, "0.01", 0, 100, "DataBase ERROR!"},
        {101, "0.1", 0, 100, "DataBase ERROR!"},
        {100, "0.1", 0, 100, "10.0"},
        {7, "7", 0, 100, "untouched"},  // unlisted code
        {7, "0.00001", 0, 100, "untouched"},
        {7, "", 0, 100, "untouched"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Display(c.raw, c.code, c.min, c.max), c.shown) << c.code << " " << c.raw;
    }
}

TEST(FormatCellValueTest, MissingPiecesLeaveTheCellAlone) {
    PlainValueCell cell("keep");
    PlainCellRow row;
    row.raw = 5;
    row.maximum = 10;
    FormatCellValue(&cell, &row);  // no code
    EXPECT_EQ(cell.GetText(), "keep");
    row.code = "1";
    FormatCellValue(nullptr, &row);
    FormatCellValue(&cell, nullptr);
    EXPECT_EQ(cell.GetText(), "keep");
}

TEST(ValidateCellInputTest, EveryCode) {
    const struct {
        const char* typed;
        const char* code;
        int32_t min, max;
        const char* result;
    } cases[] = {
        // "1": the leading integer, range-checked.
        {"42", "1", 0, 100, "42"},
        {"+7", "1", 0, 100, "7"},
        {" 42 ", "1", 0, 100, "42"},
        // Text that is no number of the code's form is an error, never 0.
        {"+7xyz", "1", 0, 100, "Input Error!"},
        {"abc", "1", 0, 100, "Input Error!"},
        {"abc", "1", 1, 100, "Input Error!"},
        {"", "1", 0, 100, "Input Error!"},
        {"ZZ", "2", 0, 255, "Input Error!"},
        {"0G", "2", 0, 255, "Input Error!"},
        {"12a45", "5", 0, 99999, "Input Error!"},
        {"-1234", "5", 0, 99999, "Input Error!"},
        {"0A.30", "6", 0, 0xFF63, "0A.30"},
        {"0a.30", "6", 0, 0xFF63, "0A.30"},
        {"0G.30", "6", 0, 0xFF63, "Input Error!"},
        {"05.3x", "6", 0, 0xFF63, "Input Error!"},
        {"abc", "0.01", 0, 1000, "Input Error!"},
        {"1.2.3", "0.01", 0, 1000, "Input Error!"},
        {".", "0.01", 0, 1000, "Input Error!"},
        {"1e", "0.01", 0, 1000, "Input Error!"},
        {"inf", "0.1", 0, 100, "Input Error!"},
        // Limits beyond 16 bits never let through a value written as another one.
        {"70000", "1", 0, 100000, "Value too large!"},
        {"-40000", "1", -100000, 0, "Value too small!"},
        {"-32768", "1", -100000, 0, "-32768"},
        {"7000.0", "0.1", 0, 100000, "Value too large!"},
        {"-5", "1", 0, 100, "Value too small!"},
        {"101", "1", 0, 100, "Value too large!"},
        {"99999999999", "1", 0, 100, "Value too large!"},
        // "2", "3", "4": exactly n hex digits; every right shift must reach the minimum.
        {"a5", "2", 0, 255, "A5"},
        {"A", "2", 0, 255, "Input not fit!"},
        {"0A", "2", 1, 255, "Value too small!"},
        {"1A", "2", 1, 255, "1A"},
        {"FF", "2", 0, 0x22, "Value too large!"},
        {"07f", "3", 0, 0x7F, "07F"},
        {"7f", "3", 0, 0x7F, "Input not fit!"},
        {"80F", "3", 0, 0x7F, "Value too large!"},
        {"beef", "4", 0, 0xFFFF, "BEEF"},
        {"12345", "4", 0, 0xFFFF, "Input not fit!"},
        // "5": each decimal digit has its own range.
        {"12345", "5", 0, 12345, "12345"},
        {"00000", "5", 0, 12345, "00000"},
        {"00099", "5", 0, 12345, "Value too large!"},
        {"10000", "5", 0, 12345, "10000"},
        {"1234", "5", 0, 12345, "Input not fit!"},
        {"11111", "5", 1, 22222, "11111"},
        {"11110", "5", 1, 22222, "Value too small!"},
        {"00000", "5", 100000, 200000, "Value too small!"},  // lower five digits all 0
        // "6": HH.DD, the high part hexadecimal and the low part decimal.
        {"04.50", "6", 0x0100, 0x0530, "Value too large!"},
        {"05.30", "6", 0x0100, 0x0530, "05.30"},
        {"0530", "6", 0x0100, 0x0530, "Input not fit!"},
        {"05,30", "6", 0x0100, 0x0530, "Input Error!"},
        {"00.10", "6", 0x0100, 0x0530, "Value too small!"},
        {"1F.00", "6", 0, 0x1A30, "Value too large!"},  // 0x1F is above 0x1A
        {"1A.30", "6", 0, 0x1A30, "1A.30"},
        // Fixed-point decimals.
        {"10", "0.01", 0, 1000, "10.00"},
        // Accepted text shows the value that is written: truncated, never above the
        // maximum (10.005 was shown as 10.01 and written as 1001 through single precision).
        {"10.005", "0.01", 0, 1000, "10.00"},
        {"10.005", "0.01", 0, 1001, "10.00"},
        {"0.0007", "0.0001", 0, 65535, "0.0007"},
        {".5", "0.1", 0, 100, "0.5"},
        {"5.", "0.1", 0, 100, "5.0"},
        {"-0.00", "0.01", 0, 100, "0.00"},
        {"10.02", "0.01", 0, 1000, "Value too large!"},
        {"-0.5", "0.01", 0, 1000, "Value too small!"},
        {"1.2345", "0.0001", 0, 20000, "1.2345"},
        {"2.5", "0.1", 0, 100, "2.5"},
        {"1e3", "0.1", 0, 100000, "1000.0"},
        {"1e30", "0.1", 0, 100, "Value too large!"},
        {"0.0015", "0.001", 0, 100, "0.001"},
        {"1e-3", "0.001", 0, 100, "0.001"},
        {"0.00001e5", "0.01", 0, 100, "1.00"},
        {"1e99999999", "0.01", 0, 100, "Value too large!"},
        // Unlisted codes leave the text.
        {"anything", "7", 0, 1, "anything"},
        {"anything", "", 0, 1, "anything"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Validate(c.typed, c.code, c.min, c.max), c.result)
            << "code " << c.code << " typed '" << c.typed << "'";
    }
    PlainValueCell cell("x");
    ValidateCellInput(&cell, nullptr, 0, 1);  // a row without a code
    EXPECT_EQ(cell.GetText(), "x");
}

TEST(ParseCellValueTest, EditBoxesAndDropDowns) {
    const struct {
        const char* text;
        const char* code;  // null: the row has no code
        int32_t value;
        bool valid;
    } cases[] = {
        {"42", "1", 42, true},
        {"-1", "1", -1, true},
        {"42abc", "1", 42, false},
        {"Value too large!", "1", 0, false},
        {"00099", "5", 99, true},
        {"99", "5", 99, false},
        {"a5", "2", 0xA5, true},
        {"07F", "3", 0x7F, true},
        {"7FZ", "3", 0x7F0, false},
        {"A", "2", 0xA0, false},  // a missing digit counts as 0
        {"ABC", "2", 0xAB, false},
        {"BEEF", "4", 0xBEEF, true},
        {"05.30", "6", 0x0500 + 30, true},  // the low part is decimal
        {"1A.48", "6", 0x1A00 + 48, true},
        {"05,30", "6", 0x0500 + 30, false},
        {"0530", "6", 0x0500, false},
        {"DataBase ERROR!", "6", 0xDA00 + 111, false},
        {"12.3", "0.1", 123, true},
        {"655.35", "0.01", 65535, true},
        {"0.05", "0.01", 5, true},
        {"65.535", "0.001", 65535, true},
        {"1.2345", "0.0001", 12345, true},
        {"10.019", "0.01", 1001, true},  // truncated toward zero
        {"0.29", "0.01", 29, true},      // not 28: the binary product lies just below 29
        {"1.13", "0.01", 113, true},
        {"-0.29", "0.01", -29, true},
        {"0.2899", "0.01", 28, true},
        {"8.2", "0.1", 82, true},
        {"0.0003", "0.0001", 3, true},
        {"-2.5", "0.1", -25, true},
        {"Input not fit!", "0.1", 0, false},
        {"", "0.1", 0, false},
        {"", "1", 0, false},
        {"ZZ", "2", 0, false},
        {"abc", "1", 0, false},
        {"12a45", "5", 12, false},
        {"abc", "0.01", 0, false},
        {"123456", "1", 123456, false},  // beyond the row's maximum
        {"12", "7", 0, true},            // unlisted code: written as 0
        {"12", nullptr, 0, true},
    };
    for (const auto& c : cases) {
        PlainValueCell cell(c.text);
        PlainCellRow row;
        if (c.code) row.code = c.code;
        row.minimum = -100000;
        row.maximum = 99999;
        row.cell = &cell;
        bool valid = !c.valid;
        EXPECT_EQ(ParseCellValue(&row, &valid), c.value) << c.code << " '" << c.text << "'";
        EXPECT_EQ(valid, c.valid) << c.code << " '" << c.text << "'";
    }

    // The row's own limits decide, as validation does: what is above the maximum after
    // truncation is never valid input.
    {
        PlainValueCell cell("10.005");
        PlainCellRow row;
        row.code = "0.01";
        row.maximum = 1000;
        row.cell = &cell;
        bool valid = false;
        EXPECT_EQ(ParseCellValue(&row, &valid), 1000);
        EXPECT_TRUE(valid);
        cell.SetText("10.02");
        ParseCellValue(&row, &valid);
        EXPECT_FALSE(valid);
    }

    PlainDropDownCell list(2);
    PlainCellRow row;
    row.code = "1";
    row.cell = &list;
    bool valid = false;
    EXPECT_EQ(ParseCellValue(&row, &valid), 2);
    EXPECT_TRUE(valid);
    list.SetCurSel(-1);
    const int32_t none = ParseCellValue(&row, &valid);
    EXPECT_EQ(none & 0xFFFF, 0xFFFF);  // goes out as 0xFFFF, and is flagged
    EXPECT_FALSE(valid);

    row.cell = nullptr;
    EXPECT_EQ(ParseCellValue(&row, &valid), 0);
    EXPECT_FALSE(valid);
    EXPECT_EQ(ParseCellValue(nullptr), 0);
}

TEST(HexHelpersTest, DigitsAndRangeCheck) {
    const std::pair<char, int> digits[] = {{'0', 0},  {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10},
                                           {'f', 15}, {'G', 0}, {'g', 0},  {' ', 0},  {'.', 0}};
    for (const auto& [c, v] : digits) EXPECT_EQ(HexDigitValue(c), v) << c;

    EXPECT_EQ(HexRangeCheck(0x1A, 255, 1, 2), 0);
    EXPECT_EQ(HexRangeCheck(0x0A, 255, 1, 2), -1);  // 0x0A >> 4 is 0
    EXPECT_EQ(HexRangeCheck(0x100, 255, 0, 3), 1);
    EXPECT_EQ(HexRangeCheck(0x100, 0x200, 0x10, 3), -1);  // 0x100 >> 8 is 1
    EXPECT_EQ(HexRangeCheck(5, 4, 6, 1), 1);              // above is checked first
}

TEST(ValidateThenParseTest, NormalisedTextIsWrittenAsTheDisplayedValue) {
    // What validation leaves in a cell parses back to the value that displays the same.
    const struct {
        const char* typed;
        const char* code;
        int32_t min, max;
    } cases[] = {{"a5", "2", 0, 255},
                 {"07f", "3", 0, 4095},
                 {"0012", "4", 0, 65535},
                 {"01234", "5", 0, 99999},
                 {"05.30", "6", 0, 0x6363},
                 {"12.34", "0.01", 0, 65535},
                 {"1.2345", "0.0001", 0, 20000},
                 {"3.3", "0.1", 0, 1000},
                 {"-42", "1", -100, 100}};
    for (const auto& c : cases) {
        PlainValueCell cell(c.typed);
        ValidateCellInput(&cell, std::string(c.code), c.min, c.max);
        PlainCellRow row;
        row.code = c.code;
        row.minimum = c.min;
        row.maximum = c.max;
        row.cell = &cell;
        bool valid = false;
        row.raw = ParseCellValue(&row, &valid);
        EXPECT_TRUE(valid) << c.code << " " << cell.GetText();
        if (row.raw >= 0) {
            EXPECT_EQ(Display(row.raw, c.code, c.min, c.max), cell.GetText()) << c.code;
        }
    }
}

TEST(CellRoundTripTest, EveryShownValueValidatesAndParsesBackToItself) {
    // Over every 16-bit register content and every code: a value cell left without typing
    // keeps its text, and writing it sends the value that was read. The limits are each
    // code's full range.
    const struct {
        const char* code;
        int32_t min, max;
        int shown;  // how many of the 65536 contents show a value
    } codes[] = {{"1", 0, 65535, 65536},     {"2", 0, 0xFF, 256},       {"3", 0, 0xFFF, 4096},
                 {"4", 0, 0xFFFF, 65536},    {"5", 0, 99999, 65536},    {"6", 0, 0xFF63, 256 * 100},
                 {"0.1", 0, 65535, 65536},   {"0.01", 0, 65535, 65536}, {"0.001", 0, 65535, 65536},
                 {"0.0001", 0, 65535, 65536}};
    for (const auto& c : codes) {
        int shown = 0;
        int failures = 0;
        for (int32_t raw = 0; raw <= 0xFFFF && failures < 5; ++raw) {
            const std::string text = Display(raw, c.code, c.min, c.max);
            if (text == kTextDatabaseError) continue;
            ++shown;
            PlainValueCell cell(text);
            ValidateCellInput(&cell, std::string(c.code), c.min, c.max);
            PlainCellRow row;
            row.code = c.code;
            row.minimum = c.min;
            row.maximum = c.max;
            row.cell = &cell;
            bool valid = false;
            const int32_t parsed = ParseCellValue(&row, &valid);
            if (cell.GetText() != text || parsed != raw || !valid) {
                ++failures;
                ADD_FAILURE() << "code " << c.code << " raw " << raw << " shows '" << text
                              << "', after leaving the cell '" << cell.GetText() << "', parsed "
                              << parsed << (valid ? "" : " (invalid)");
            }
        }
        EXPECT_EQ(shown, c.shown) << c.code;
    }
}

TEST(CellRoundTripTest, AcceptedTextIsWrittenWithinTheLimits) {
    // Typed decimals near the limits: whatever validation accepts parses to a value inside
    // them, and the normalised text shows that value.
    const char* typed[] = {"10.005", "10.0099",  "9.999999", "0.00999", "-0.001", "10.01",
                           "1e1",    "10.00001", "0.0049",   "10",      "1000e-2"};
    for (const char* code : {"0.1", "0.01", "0.001", "0.0001"}) {
        for (const char* t : typed) {
            PlainValueCell cell(t);
            ValidateCellInput(&cell, std::string(code), 0, 1000);
            PlainCellRow row;
            row.code = code;
            row.maximum = 1000;
            row.cell = &cell;
            bool valid = false;
            const int32_t v = ParseCellValue(&row, &valid);
            if (!valid) continue;  // a message
            EXPECT_GE(v, 0) << code << " " << t;
            EXPECT_LE(v, 1000) << code << " " << t;
            EXPECT_EQ(Display(v, code, 0, 1000), cell.GetText()) << code << " " << t;
        }
    }
}

}  // namespace
}  // namespace zmt
