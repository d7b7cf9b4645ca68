// Loading a device database: group membership, column reading, failures, file paths, and
// the databases we ship.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "data/CellFormat.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/Utf8ToAnsi.h"
#include "tests/data/TempDir.h"

namespace zmt {
namespace {

using test::MakeDatabase;
using test::TempDir;

// The minimal set of tables the full load reads. Column names differ from the shipped files
// because the loader reads columns by position. Parameter has 14 columns here.
const char* const kSchema =
    "CREATE TABLE OverView (n, code, title, extra);"
    "CREATE TABLE OperateWord (id, reg, caption, value);"
    "CREATE TABLE MonitorParam (id, unit, name, reg, type);"
    "CREATE TABLE AlarmWord (id, reg, name, number);"
    "CREATE TABLE StateWord (id, reg, name, ref, kind);"
    "CREATE TABLE Parameter (id, FunctionNum, reg, Describe, mn, mx, df, type, mnt, mxt, dft,"
    "  spare, note, help);"
    "CREATE TABLE SelfDef (id, name, reg, mn, mx, spare, type);"
    "CREATE TABLE SelectList (id, reg, extra, choice, text);";

// Builds one Parameter row with the code in FunctionNum and the register in the third column. The
// numeric limits are 0 to 100 with default 5 and type '1'. extra goes after the closing
// parenthesis and before the semicolon, so a caller can add clauses there.
std::string Param(const std::string& code, int reg, const std::string& extra = "") {
    return "INSERT INTO Parameter VALUES (1, '" + code + "', " + std::to_string(reg) +
           ", 'name', 0, 100, 5, '1', '0', '100', '5', 0, 'note', 'help')" + extra + ";";
}

// Each Load writes a fresh numbered file into the temporary directory. device_ keeps whatever the
// last successful load gave it, so later checks can compare database pointers.
class LoaderTest : public ::testing::Test {
  protected:
    // Builds a database from the schema plus `rows` and loads it into device_.
    int Load(const std::string& rows, std::string* error = nullptr) {
        // count_ is shared with the hostile-file loop, so no two files in one test share a name.
        const std::string path = dir_.File("dev" + std::to_string(++count_) + ".db");
        MakeDatabase(path, std::string(kSchema) + rows);
        return LoadDeviceDatabase(path, &device_, error);
    }
    // Dereferences without a check, so it is valid only after a load that returned 1.
    const DeviceDatabase& Db() const { return *device_.database; }
    static std::vector<std::string> Codes(const ParameterGroup& g) {
        std::vector<std::string> codes;
        // Codes come out in the group's list order, which the expected vectors spell out.
        for (const ParameterRecord* p : g.parameters) codes.push_back(p->code);
        return codes;
    }

    TempDir dir_;
    ProjectDevice device_;
    int count_ = 0;
};

TEST_F(LoaderTest, GroupMembershipByCodePrefix) {
    const struct {
        const char* name;
        std::string groups;
        std::vector<std::vector<std::string>> expected;  // codes per group
        std::vector<std::string> unlisted;
    } cases[] = {
        {"short code takes both",
         "INSERT INTO OverView VALUES (0, 'F0', 'all', 0);",
         {{"F00.01", "F01.05", "F01.051"}},
         {"F10.00", "P00.00"}},
        {"one group each",
         "INSERT INTO OverView VALUES (0, 'F00', 'a', 0);"
         "INSERT INTO OverView VALUES (1, 'F01', 'b', 0);",
         {{"F00.01"}, {"F01.05", "F01.051"}},
         {"F10.00", "P00.00"}},
        {"empty code takes nothing",
         "INSERT INTO OverView VALUES (0, '', 'any', 0);"
         "INSERT INTO OverView VALUES (1, NULL, 'null', 0);",
         {{}, {}},
         {"F00.01", "F01.05", "F01.051", "F10.00", "P00.00"}},
        {"9-byte code keeps 7 bytes",
         "INSERT INTO OverView VALUES (0, 'F01.051XY', 't', 0);",
         {{"F01.051"}},
         {"F00.01", "F01.05", "F10.00", "P00.00"}},
        {"case-sensitive",
         "INSERT INTO OverView VALUES (0, 'f00', 't', 0);",
         {{}},
         {"F00.01", "F01.05", "F01.051", "F10.00", "P00.00"}},
    };
    // Every case loads the same five parameters and only the OverView rows change. A group takes a
    // parameter when the group code is a prefix of the parameter code. 'F0' takes F00.01, F01.05
    // and F01.051 but not F10.00 or P00.00, and an empty or NULL code takes none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Load(c.groups + Param("F00.01", 1) + Param("F01.05", 261) +
                       Param("F01.051", 262) + Param("F10.00", 2560) + Param("P00.00", 0)),
                  1);
        ASSERT_EQ(Db().groups.size(), c.expected.size());
        for (size_t g = 0; g < c.expected.size(); ++g) {
            EXPECT_EQ(Codes(*Db().groups[g]), c.expected[g]);
        }
        std::vector<std::string> unlisted;
        for (const auto& p : Db().parameters) {
            // A parameter whose group pointer is null is listed by no group.
            if (!p->group) unlisted.push_back(p->code);
        }
        EXPECT_EQ(unlisted, c.unlisted);
        EXPECT_EQ(Db().parameters.size(), 5u);  // every record is owned once
    }
    // Db() now holds the last case's database, whose group keeps 'f00' as written: the case is not
    // folded.
    EXPECT_EQ(Db().groups[0]->code, "f00");
    // The group code itself is cut to 7 bytes, so 'F01.051XY' is stored as 'F01.051'. It is a
    // prefix of F01.051 but not of the shorter F01.05.
    ASSERT_EQ(Load("INSERT INTO OverView VALUES (0, 'F01.051XY', 't', 0);"), 1);
    EXPECT_EQ(Db().groups[0]->code, "F01.051");
}

TEST_F(LoaderTest, LastTakingGroupWins) {
    // Both 'F' and 'F00' are prefixes of F00.01. The record's group pointer names the later group,
    // while the earlier group's list still holds the same record.
    ASSERT_EQ(Load("INSERT INTO OverView VALUES (0, 'F', 'a', 0);"
                   "INSERT INTO OverView VALUES (1, 'F00', 'b', 0);" +
                   Param("F00.01", 1)),
              1);
    const ParameterRecord* p = Db().parameters[0].get();
    EXPECT_EQ(p->group, Db().groups[1].get());
    EXPECT_EQ(Db().groups[0]->parameters[0], p);  // the same record in both lists
}

TEST_F(LoaderTest, ColumnsAreReadByPosition) {
    // Values are stored in types other than those the loader wants, to show the conversions. The
    // text '3' becomes group number 3, and the text '-7' becomes default -7.
    ASSERT_EQ(Load("INSERT INTO OverView VALUES ('3', 'F00', 'Basic', 9);"
                   "INSERT INTO Parameter VALUES (4, 'F00.02', '0x10', 'Long name', NULL, '12abc',"
                   "  '-7', '0.01', 'lo', 'hi', 'def', 11, 'a note', 'help text');"
                   "INSERT INTO SelectList VALUES (1, 5, 'F00.05', 1, 'Off');"
                   "INSERT INTO SelectList VALUES (2, 5, 'F00.05', 0, 'On');"
                   "INSERT INTO SelectList VALUES (3, 6, 'F00.06', 0, 'Other');"
                   "INSERT INTO MonitorParam VALUES (1, 'Hz', 'Output frequency', 4096, '0.01');"
                   "INSERT INTO StateWord VALUES (1, 8192, 'Running', 1, 1);"
                   "INSERT INTO AlarmWord VALUES (1, 8193, 'Overcurrent', 3);"
                   "INSERT INTO OperateWord VALUES (1, 8448, 'Forward', 1);"
                   "INSERT INTO SelfDef VALUES (2, 'Setpoint', 8449, 0, 60000, 4, '0.01');"),
              1);
    const DeviceDatabase& db = Db();
    ASSERT_EQ(db.groups.size(), 1u);
    EXPECT_EQ(db.groups[0]->number, 3);
    EXPECT_EQ(db.groups[0]->title, "Basic");
    EXPECT_EQ(db.groups[0]->extra, 9);
    // The first Parameter column lands in spare0 and the twelfth in spare11. value starts at 0
    // because no column is read into it.
    const ParameterRecord& p = *db.parameters[0];
    EXPECT_EQ(p.spare0, 4);
    EXPECT_EQ(p.registerAddress, 0);  // "0x10": the leading integer is 0
    EXPECT_EQ(p.name, "Long name");
    EXPECT_EQ(p.minimum, 0);   // NULL
    EXPECT_EQ(p.maximum, 12);  // text with leading digits
    EXPECT_EQ(p.defaultValue, -7);
    EXPECT_EQ(p.dataTypeCode, "0.01");
    EXPECT_EQ(p.minimumText, "lo");
    EXPECT_EQ(p.maximumText, "hi");
    EXPECT_EQ(p.defaultText, "def");
    EXPECT_EQ(p.spare11, 11);
    EXPECT_EQ(p.noteText, "a note");
    EXPECT_EQ(p.value, 0);

    // Choices keep the table order; the choice number column does not reorder them.
    const auto choices = db.ChoicesFor(5);
    // The F00.06 row has register 6, so only the two rows with register 5 are returned.
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0]->text, "Off");
    EXPECT_EQ(choices[1]->text, "On");
    EXPECT_EQ(choices[0]->choiceNumber, 1);

    // MonitorParam is read as id, unit, name, register and type, so the name comes from the third
    // column and the unit from the second.
    ASSERT_EQ(db.monitorParams.size(), 1u);
    EXPECT_EQ(db.monitorParams[0].name, "Output frequency");
    EXPECT_EQ(db.monitorParams[0].registerAddress, 4096);
    EXPECT_EQ(db.monitorParams[0].dataTypeCode, "0.01");
    EXPECT_EQ(db.monitorParams[0].unit, "Hz");
    // reference and testKind are the fourth and fifth StateWord columns.
    EXPECT_EQ(db.stateWords[0].reference, 1);
    EXPECT_EQ(db.stateWords[0].testKind, 1);
    EXPECT_EQ(db.alarmWords[0].number, 3);
    EXPECT_EQ(db.operateWords[0].caption, "Forward");
    EXPECT_EQ(db.operateWords[0].commandValue, 1);
    // SelfDef's first column becomes number, and its sixth becomes spare.
    EXPECT_EQ(db.selfDef[0].number, 2);
    EXPECT_EQ(db.selfDef[0].maximum, 60000);
    EXPECT_EQ(db.selfDef[0].spare, 4);
    EXPECT_EQ(db.selfDef[0].dataTypeCode, "0.01");
}

TEST_F(LoaderTest, ShortTextsAreKeptOnlyBelow260Bytes) {
    const std::string b259(259, 'a'), b260(260, 'b'), b300(300, 'c'), b5000(5000, 'd');
    // These tables keep a text only when it is shorter than 260 bytes. A longer one is emptied,
    // not cut, so 259 bytes stay while 260 and 300 bytes read as ''.
    ASSERT_EQ(Load("INSERT INTO OperateWord VALUES (1, 1, '" + b300 + "', 1);" +
                   "INSERT INTO OperateWord VALUES (2, 1, '" + b259 + "', 1);" +
                   "INSERT INTO MonitorParam VALUES (1, '', '" + b260 + "', 1, '" + b300 + "');" +
                   "INSERT INTO AlarmWord VALUES (1, 1, '" + b260 + "', 1);" +
                   "INSERT INTO StateWord VALUES (1, 1, '" + b300 + "', 1, 1);" +
                   "INSERT INTO Parameter VALUES (1, 'F', 1, '" + b5000 +
                   "', 0, 1, 0, '1', '', '', '', 0, '', '');"),
              1);
    EXPECT_EQ(Db().operateWords[0].caption, "");
    EXPECT_EQ(Db().operateWords[1].caption, b259);
    EXPECT_EQ(Db().monitorParams[0].name, "");
    // The 300-byte type text is emptied as well, so a data type code follows the same rule.
    EXPECT_EQ(Db().monitorParams[0].dataTypeCode, "");
    EXPECT_EQ(Db().alarmWords[0].name, "");
    EXPECT_EQ(Db().stateWords[0].name, "");
    EXPECT_EQ(Db().parameters[0]->name, b5000);  // parameter names are kept whole
}

// Every failing load must return 0, fill error, and leave device_.database pointing at the very
// same object.
TEST_F(LoaderTest, UnreadableFileLeavesTheDeviceAsItWas) {
    ASSERT_EQ(Load("INSERT INTO OverView VALUES (0, 'F00', 'a', 0);" + Param("F00.01", 1)), 1);
    const DeviceDatabase* before = device_.database.get();
    std::string error;

    // A missing table.
    const std::string noSelfDef = dir_.File("noselfdef.db");
    // These tables are empty, so their single columns are never read. The only failure is the
    // missing SelfDef table.
    MakeDatabase(noSelfDef,
                 "CREATE TABLE OverView (a,b,c,d); CREATE TABLE OperateWord (a);"
                 "CREATE TABLE MonitorParam (a); CREATE TABLE AlarmWord (a);"
                 "CREATE TABLE StateWord (a); CREATE TABLE Parameter (a);"
                 "CREATE TABLE SelectList (a);");
    EXPECT_EQ(LoadDeviceDatabase(noSelfDef, &device_, &error), 0);
    // The error is the path, the SQLite result name with its number, and the message.
    EXPECT_EQ(error, noSelfDef + ": SQLITE_ERROR[1]: no such table: SelfDef");
    EXPECT_EQ(device_.database.get(), before);
    // The earlier one-parameter database is still in place.
    EXPECT_EQ(device_.database->parameters.size(), 1u);

    // A missing file is reported and not created.
    const std::string missing = dir_.File("missing.db");
    EXPECT_EQ(LoadDeviceDatabase(missing, &device_, &error), 0);
    EXPECT_NE(error.find(missing + ": SQLITE_CANTOPEN[14]"), std::string::npos) << error;
    // A failed load never creates the file.
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Not a database at all.
    const std::string garbage = dir_.File("garbage.db");
    {
        // Enough bytes that the file is opened and then rejected by its content rather than by its
        // size.
        std::FILE* f = std::fopen(garbage.c_str(), "wb");
        std::fputs("this is not an SQLite file, just some text long enough to be read", f);
        std::fclose(f);
    }
    EXPECT_EQ(LoadDeviceDatabase(garbage, &device_, &error), 0);
    EXPECT_NE(error.find("file is not a database"), std::string::npos) << error;
    EXPECT_EQ(device_.database.get(), before);

    // A null device is refused.
    EXPECT_EQ(LoadDeviceDatabase(noSelfDef, nullptr, &error), 0);
    // DatabasePath gives an empty string for a name with a directory part, and loading that path
    // reports that no usable name was given.
    EXPECT_EQ(LoadDeviceDatabase(DatabasePath("../x.db"), &device_, &error), 0);
    EXPECT_EQ(error, "no usable database file name");
    EXPECT_EQ(device_.database.get(), before);
}

TEST_F(LoaderTest, RealNumbersAreReadByTheirValue) {
    // REAL values are converted by value and saturated. -3.9 becomes -3, 2.7 becomes 2, and 1e20
    // or -1e20 become the int32 limits instead of being read from their text.
    ASSERT_EQ(Load("INSERT INTO Parameter VALUES (1, 'F00.01', 2.0, 'n', -3.9, 1.0e+20, 2.7,"
                   "  '1', '', '', '', -1.0e+20, '', '');"),
              1);
    const ParameterRecord& p = *Db().parameters[0];
    EXPECT_EQ(p.registerAddress, 2);
    EXPECT_EQ(p.minimum, -3);
    EXPECT_EQ(p.maximum, INT32_MAX);  // not 1, the leading digit of "1.0e+20"
    EXPECT_EQ(p.defaultValue, 2);
    EXPECT_EQ(p.spare11, INT32_MIN);
}

// Each crafted file must fail with a specific message and leave device_ on its earlier database.
// Views are refused before any row is read, so an endless recursive view never runs.
TEST_F(LoaderTest, HostileFilesAreRefusedQuicklyAndTheDeviceKeepsItsDatabase) {
    ASSERT_EQ(Load("INSERT INTO OverView VALUES (0, 'F00', 'a', 0);" + Param("F00.01", 1)), 1);
    const DeviceDatabase* before = device_.database.get();
    // Every table except Parameter, so each case can supply its own Parameter.
    const std::string others =
        "CREATE TABLE OverView (n, code, title, extra);"
        "CREATE TABLE OperateWord (id, reg, caption, value);"
        "CREATE TABLE MonitorParam (id, unit, name, reg, type);"
        "CREATE TABLE AlarmWord (id, reg, name, number);"
        "CREATE TABLE StateWord (id, reg, name, ref, kind);"
        "CREATE TABLE SelfDef (id, name, reg, mn, mx, spare, type);"
        "CREATE TABLE SelectList (id, reg, extra, choice, text);";
    // The start of a recursive counter from 1. Each use appends its WHERE bound and the statement
    // that reads c, so 'i < 5000' yields the rows 1 to 5000.
    const std::string rows = "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c ";
    // The cases are: a recursive view and a huge-blob view, refused as not plain tables; a
    // generated 400-million-byte blob; 100 rows each generating a 1,000,000-byte text; 65537
    // SelectList rows; and 5000 groups all coded 'F' against 5000 parameters, which is 25 million
    // prefix tests.
    const struct {
        const char* name;
        std::string sql;
        const char* error;
    } cases[] = {
        {"recursive view",
         others + "CREATE VIEW Parameter AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL "
                  "SELECT x + 1 FROM r) SELECT x, 'F', x, 'n', 0, 1, 0, '1', '', '', '', 0, '', '' "
                  "FROM r;",
         "Parameter is not a plain table"},
        {"view of a huge blob",
         others + "CREATE VIEW Parameter AS SELECT 1, 'F', 1, zeroblob(400000000), 0, 1, 0, '1', "
                  "'', '', '', 0, '', '';",
         "Parameter is not a plain table"},
        {"generated huge blob",
         others + "CREATE TABLE Parameter (id, FunctionNum, reg, Describe, mn, mx, df, type, mnt, "
                  "mxt, dft, spare, note, help AS (zeroblob(400000000)));"
                  "INSERT INTO Parameter (id) VALUES (1);",
         "too big"},
        {"generated texts beyond the total",
         others +
             "CREATE TABLE Parameter (id, FunctionNum, reg, Describe, mn, mx, df, type, mnt, "
             "mxt, dft, spare, note, help AS (printf('%.*c', 1000000, 'x')));" +
             rows + "WHERE i < 100) INSERT INTO Parameter (id) SELECT i FROM c;",
         "too large"},
        {"too many rows",
         std::string(kSchema) + rows +
             "WHERE i < 65537) INSERT INTO SelectList SELECT i, i, '', 0, 'x' FROM c;",
         "SelectList has more than 65536 rows"},
        {"groups times parameters",
         std::string(kSchema) + rows +
             "WHERE i < 5000) INSERT INTO OverView SELECT i, 'F', 't', 0 FROM c;" + rows +
             "WHERE i < 5000) INSERT INTO Parameter SELECT i, 'F' || i, i, 'n', 0, 1, 0, '1', '', "
             "'', '', 0, '', '' FROM c;",
         "too many group"},
    };
    // Each case gets a fresh file name through the shared count_. The expected words only have to
    // appear somewhere in error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File(std::string("hostile") + std::to_string(++count_));
        MakeDatabase(path, c.sql);
        std::string error;
        EXPECT_EQ(LoadDeviceDatabase(path, &device_, &error), 0);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(device_.database.get(), before);
    }

    // Many groups with an empty code put nothing anywhere.
    const std::string empty = dir_.File("emptycodes.db");
    // 2000 groups by 2000 parameters load here because empty codes take nothing, so no group holds
    // a parameter.
    MakeDatabase(empty, std::string(kSchema) + rows +
                            "WHERE i < 2000) INSERT INTO OverView SELECT i, '', 't', 0 FROM c;" +
                            rows +
                            "WHERE i < 2000) INSERT INTO Parameter SELECT i, 'F' || i, i, 'n', 0, "
                            "1, 0, '1', '', '', '', 0, '', '' FROM c;");
    // ASSERT, because the Db() checks that follow need the new database.
    ASSERT_EQ(LoadDeviceDatabase(empty, &device_), 1);
    EXPECT_EQ(Db().groups.size(), 2000u);
    EXPECT_EQ(Db().parameters.size(), 2000u);
    for (const auto& g : Db().groups) EXPECT_TRUE(g->parameters.empty());
    // The new 2000-group database becomes the one that the remaining refusals must keep.
    before = device_.database.get();

    // A FIFO is no file to open: it would wait for a writer forever.
    const std::string fifo = dir_.File("fifo.db");
    // 0600 lets only the owner read and write. The exact message shows that the FIFO is refused by
    // its file type, and a directory path is refused as well.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    EXPECT_EQ(LoadDeviceDatabase(fifo, &device_, &error), 0);
    EXPECT_EQ(error, fifo + ": not a regular file");
    EXPECT_EQ(LoadDeviceDatabase(dir_.Path().string(), &device_, &error), 0);
    EXPECT_EQ(device_.database.get(), before);
}

// Everything a load gives, one line per record; `texts` false leaves out every text a
// user reads, so that two languages can be compared in what must stay the same.
std::string Dump(const DeviceDatabase& db, bool texts) {
    // Group lines carry the parameter count, so differences in membership show without listing
    // codes.
    std::ostringstream o;
    // t hides user texts when texts is false, while codes, data type codes and SelectList's
    // extraText are always written.
    auto t = [&](const std::string& s) { return texts ? s : std::string("-"); };
    for (const auto& g : db.groups) {
        o << "G " << g->number << ' ' << g->code << ' ' << t(g->title) << ' ' << g->extra << ' '
          << g->parameters.size() << '\n';
    }
    for (const auto& p : db.parameters) {
        o << "P " << p->spare0 << ' ' << p->code << ' ' << p->registerAddress << ' ' << t(p->name)
          << ' ' << p->minimum << ' ' << p->maximum << ' ' << p->defaultValue << ' '
          << p->dataTypeCode << ' ' << t(p->minimumText) << ' ' << t(p->maximumText) << ' '
          << t(p->defaultText) << ' ' << p->spare11 << ' ' << t(p->noteText) << ' '
          << (p->group ? p->group->number : -1) << '\n';
    }
    for (const auto& c : db.selectList) {
        o << "C " << c.number << ' ' << c.registerAddress << ' ' << c.extraText << ' '
          << c.choiceNumber << ' ' << t(c.text) << '\n';
    }
    for (const auto& m : db.monitorParams)
        o << "M " << t(m.name) << ' ' << m.registerAddress << ' ' << m.dataTypeCode << '\n';
    for (const auto& w : db.stateWords) {
        o << "S " << w.registerAddress << ' ' << t(w.name) << ' ' << w.reference << ' '
          << w.testKind << '\n';
    }
    for (const auto& w : db.alarmWords)
        o << "A " << w.registerAddress << ' ' << t(w.name) << ' ' << w.number << '\n';
    for (const auto& w : db.operateWords)
        o << "O " << w.registerAddress << ' ' << t(w.caption) << ' ' << w.commandValue << '\n';
    for (const auto& d : db.selfDef) {
        o << "D " << d.number << ' ' << t(d.name) << ' ' << d.registerAddress << ' ' << d.minimum
          << ' ' << d.maximum << ' ' << d.spare << ' ' << d.dataTypeCode << '\n';
    }
    return o.str();
}

// One row of every table; each row's first column is 7, the ChineseText key.
const char* const kOneOfEach =
    "INSERT INTO OverView VALUES (7, 'F00', 'Basic settings', 0);"
    "INSERT INTO Parameter VALUES (7, 'F00.01', 1, 'Run command source', 0, 2, 0, '1', "
    "  '0pulses', '2pulses', '0pulses', 0, 'Stop to change', 'help');"
    "INSERT INTO SelectList VALUES (7, 1, 'F00.01', 0, 'Keypad');"
    "INSERT INTO MonitorParam VALUES (7, 'Hz', 'Output frequency', 4096, '0.01');"
    "INSERT INTO StateWord VALUES (7, 8192, 'Running', 1, 1);"
    "INSERT INTO AlarmWord VALUES (7, 8193, 'Undervoltage', 7);"
    "INSERT INTO OperateWord VALUES (7, 8448, 'Forward', 1);"
    "INSERT INTO SelfDef VALUES (7, 'Frequency setpoint', 8449, 0, 60000, 0, '0.01');";

// ChineseText keys a translated text by table name, the row's first-column value and a field name.
// These field names are the ones the loader looks up, such as MinText, not kSchema's column names.
const char* const kChineseTexts =
    "CREATE TABLE ChineseText (TableName TEXT, RowId INTEGER, Field TEXT, Chinese TEXT);"
    "INSERT INTO ChineseText VALUES ('OverView', 7, 'GroupName', '基本参数');"
    "INSERT INTO ChineseText VALUES ('Parameter', 7, 'Describe', '运行指令来源');"
    "INSERT INTO ChineseText VALUES ('Parameter', 7, 'Note', '停机时才能修改');"
    "INSERT INTO ChineseText VALUES ('Parameter', 7, 'MinText', '0脉冲');"
    "INSERT INTO ChineseText VALUES ('Parameter', 7, 'MaxText', '2脉冲');"
    "INSERT INTO ChineseText VALUES ('Parameter', 7, 'Help', '帮助');"
    "INSERT INTO ChineseText VALUES ('SelectList', 7, 'ChoiceText', '操作面板');"
    "INSERT INTO ChineseText VALUES ('MonitorParam', 7, 'Name', '输出频率');"
    "INSERT INTO ChineseText VALUES ('MonitorParam', 7, 'Unit', '赫兹');"
    "INSERT INTO ChineseText VALUES ('StateWord', 7, 'Name', '运行中');"
    "INSERT INTO ChineseText VALUES ('AlarmWord', 7, 'Name', '欠电压');"
    "INSERT INTO ChineseText VALUES ('OperateWord', 7, 'Caption', '正转');"
    "INSERT INTO ChineseText VALUES ('SelfDef', 7, 'Name', '频率给定');"
    // A second row of a field does not count, an empty text and a text for another row,
    // table or field change nothing.
    "INSERT INTO ChineseText VALUES ('OverView', 7, 'GroupName', '第二行');"
    "INSERT INTO ChineseText VALUES ('Parameter', 7, 'DefaultText', '');"
    "INSERT INTO ChineseText VALUES ('StateWord', 8, 'Name', '别的行');"
    "INSERT INTO ChineseText VALUES ('Parameter', 7, 'Code', 'F99.99');"
    "INSERT INTO ChineseText VALUES ('Alarm', 7, 'Name', '别的表');";

TEST_F(LoaderTest, TheChineseProgramReadsTheChineseTextsAndNothingElseChanges) {
    // The same file is loaded in both languages. The Chinese load replaces each user text that has
    // a non-empty ChineseText row, and nothing else changes.
    const std::string path = dir_.File("texts.db");
    MakeDatabase(path, std::string(kSchema) + kOneOfEach + kChineseTexts);
    ProjectDevice english, chinese, byDefault;
    std::string error;
    ASSERT_EQ(LoadDeviceDatabase(path, &english, &error, DatabaseTables::All, kDeviceTextsEnglish),
              1)
        << error;
    ASSERT_EQ(LoadDeviceDatabase(path, &chinese, &error, DatabaseTables::All, kDeviceTextsChinese),
              1)
        << error;
    const DeviceDatabase& en = *english.database;
    const DeviceDatabase& zh = *chinese.database;
    EXPECT_EQ(en.groups[0]->title, "Basic settings");
    EXPECT_EQ(en.parameters[0]->name, "Run command source");
    EXPECT_EQ(en.parameters[0]->noteText, "Stop to change");
    EXPECT_EQ(en.parameters[0]->minimumText, "0pulses");
    EXPECT_EQ(en.selectList[0].text, "Keypad");
    EXPECT_EQ(en.alarmWords[0].name, "Undervoltage");
    EXPECT_EQ(en.operateWords[0].caption, "Forward");

    EXPECT_EQ(zh.groups[0]->title, "基本参数");
    EXPECT_EQ(zh.parameters[0]->name, "运行指令来源");
    EXPECT_EQ(zh.parameters[0]->noteText, "停机时才能修改");
    EXPECT_EQ(zh.parameters[0]->minimumText, "0脉冲");
    EXPECT_EQ(zh.parameters[0]->maximumText, "2脉冲");
    EXPECT_EQ(zh.parameters[0]->defaultText, "0pulses");  // its Chinese text is empty
    // The 'Code' row is ignored, so codes are never translated.
    EXPECT_EQ(zh.parameters[0]->code, "F00.01");
    EXPECT_EQ(zh.selectList[0].text, "操作面板");
    EXPECT_EQ(zh.monitorParams[0].name, "输出频率");
    EXPECT_EQ(en.monitorParams[0].unit, "Hz");
    EXPECT_EQ(zh.monitorParams[0].unit, "赫兹");
    EXPECT_EQ(zh.stateWords[0].name, "运行中");
    EXPECT_EQ(zh.alarmWords[0].name, "欠电压");
    EXPECT_EQ(zh.operateWords[0].caption, "正转");
    EXPECT_EQ(zh.selfDef[0].name, "频率给定");
    EXPECT_EQ(Dump(zh, false), Dump(en, false));
    // The import's parameters-only read gets the same texts.
    ProjectDevice import;
    // ParametersOnly applies the parameter and choice texts too.
    ASSERT_EQ(LoadDeviceDatabase(path, &import, &error, DatabaseTables::ParametersOnly,
                                 kDeviceTextsChinese),
              1);
    EXPECT_EQ(import.database->parameters[0]->name, "运行指令来源");
    EXPECT_EQ(import.database->selectList[0].text, "操作面板");

    // A caller that names no language gets the program's.
    EXPECT_EQ(DeviceTextLanguage(), kDeviceTextsEnglish);
    // A load without a language argument follows the global set by SetDeviceTextLanguage, read at
    // each load.
    ASSERT_EQ(LoadDeviceDatabase(path, &byDefault, &error), 1);
    EXPECT_EQ(Dump(*byDefault.database, true), Dump(en, true));
    SetDeviceTextLanguage(kDeviceTextsChinese);
    ASSERT_EQ(LoadDeviceDatabase(path, &byDefault, &error), 1);
    // The global is set back to English at once, so other tests still see the default.
    SetDeviceTextLanguage(kDeviceTextsEnglish);
    EXPECT_EQ(Dump(*byDefault.database, true), Dump(zh, true));

    ChineseTexts parameterTexts;
    // Every non-empty Parameter row comes back keyed by row id and field, including Code, which
    // the loader ignores. The empty DefaultText row is absent.
    ASSERT_TRUE(ReadChineseTexts(path, "Parameter", parameterTexts, &error)) << error;
    EXPECT_EQ(parameterTexts, (ChineseTexts{{{7, "Describe"}, "运行指令来源"},
                                            {{7, "Note"}, "停机时才能修改"},
                                            {{7, "MinText"}, "0脉冲"},
                                            {{7, "MaxText"}, "2脉冲"},
                                            {{7, "Help"}, "帮助"},
                                            {{7, "Code"}, "F99.99"}}));
}

TEST_F(LoaderTest, WithoutChineseTextsTheChineseProgramLoadsTheFileAsBefore) {
    // Without a ChineseText table the Chinese load matches the English one exactly, texts
    // included.
    const std::string plain = dir_.File("plain.db");
    MakeDatabase(plain, std::string(kSchema) + kOneOfEach);
    ProjectDevice english, chinese;
    std::string error;
    ASSERT_EQ(LoadDeviceDatabase(plain, &english, &error, DatabaseTables::All, kDeviceTextsEnglish),
              1);
    ASSERT_EQ(LoadDeviceDatabase(plain, &chinese, &error, DatabaseTables::All, kDeviceTextsChinese),
              1)
        << error;
    EXPECT_EQ(Dump(*chinese.database, true), Dump(*english.database, true));
    // Filled in advance, so the check shows that ReadChineseTexts empties the map and does not
    // only add to it.
    ChineseTexts texts{{{1, "Help"}, "stale"}};
    ASSERT_TRUE(ReadChineseTexts(plain, "Parameter", texts, &error)) << error;
    EXPECT_TRUE(texts.empty());

    // A ChineseText that is a view is refused like any other table, but only by the
    // Chinese program: the English one never reads it.
    const std::string view = dir_.File("view.db");
    MakeDatabase(view, std::string(kSchema) + kOneOfEach +
                           "CREATE VIEW ChineseText AS SELECT 'OverView', 7, 'GroupName', 'x';");
    ASSERT_EQ(LoadDeviceDatabase(view, &english, &error, DatabaseTables::All, kDeviceTextsEnglish),
              1);
    error.clear();
    // The same file loaded in English succeeds, so the refusal comes only from reading the view as
    // ChineseText.
    EXPECT_EQ(LoadDeviceDatabase(view, &chinese, &error, DatabaseTables::All, kDeviceTextsChinese),
              0);
    EXPECT_NE(error.find("ChineseText is not a plain table"), std::string::npos) << error;
    EXPECT_EQ(chinese.database->groups[0]->title, "Basic settings");  // kept as it was
}

TEST_F(LoaderTest, ParametersOnlyReadsThreeTables) {
    // ParametersOnly needs only OverView, SelectList and Parameter. A 13-column Parameter is
    // enough here, so this mode reads no fourteenth column.
    const std::string path = dir_.File("three.db");
    MakeDatabase(path,
                 "CREATE TABLE OverView (a,b,c,d); CREATE TABLE SelectList (a,b,c,d,e);"
                 "CREATE TABLE Parameter (a,b,c,d,e,f,g,h,i,j,k,l,m);"
                 "INSERT INTO OverView VALUES (0, 'F', 't', 0);"
                 "INSERT INTO Parameter VALUES (0, 'F00.00', 0,'n',0,1,0,'1','','','',0,'');");
    EXPECT_EQ(LoadDeviceDatabase(path, &device_, nullptr, DatabaseTables::ParametersOnly), 1);
    EXPECT_EQ(Db().groups[0]->parameters.size(), 1u);
    EXPECT_EQ(Db().parameters[0]->name, "n");

    // A table with fewer columns than the loader reads is reported.
    std::string error;
    const std::string narrow = dir_.File("narrow.db");
    MakeDatabase(narrow,
                 "CREATE TABLE OverView (a,b,c,d); CREATE TABLE SelectList (a,b,c,d,e);"
                 "CREATE TABLE Parameter (a,b,c); INSERT INTO Parameter VALUES (0, 'F', 0);");
    EXPECT_EQ(LoadDeviceDatabase(narrow, &device_, &error, DatabaseTables::ParametersOnly), 0);
    // The loader's own errors are reported as WRAPPER_ERROR[1000]. The name check below shows that
    // device_ still has the earlier database.
    EXPECT_EQ(error, narrow + ": WRAPPER_ERROR[1000]: Invalid field index requested");
    EXPECT_EQ(Db().parameters[0]->name, "n");
}

TEST(DatabasePathTest, OnlyPlainFileNamesThatFit) {
    // The folder, 'DataBase' and a bare file name are joined with one slash even when the folder
    // ends with one. A name that is empty, '.', '..', contains '..', a slash, a backslash or a NUL
    // byte, or that makes the path too long, gives ''.
    EXPECT_EQ(DatabasePath("/opt/zmt", "AV600.db"), "/opt/zmt/DataBase/AV600.db");
    EXPECT_EQ(DatabasePath("/opt/zmt/", "AV600.db"), "/opt/zmt/DataBase/AV600.db");
    EXPECT_EQ(DatabasePath("/opt/zmt", "a..b.db"), "");
    for (const char* bad :
         {"", ".", "..", "../Resource.db", "sub/x.db", "/etc/passwd", "..\\x.db", "x\\y.db"}) {
        EXPECT_EQ(DatabasePath("/opt/zmt", bad), "") << bad;
    }
    EXPECT_EQ(DatabasePath("/opt/zmt", std::string_view("a\0b", 3)), "");
    // 259 bytes plus the terminating zero fit; one more does not.
    const std::string folder = "/f";
    // '/f/DataBase/' is 12 bytes, so with 259 usable bytes room is 247 and the path built from it
    // is exactly 259 bytes long.
    const size_t room = kMaxDatabasePathBytes - 1 - std::string("/f/DataBase/").size();
    EXPECT_EQ(DatabasePath(folder, std::string(room, 'n')).size(), kMaxDatabasePathBytes - 1);
    EXPECT_EQ(DatabasePath(folder, std::string(room + 1, 'n')), "");
    // The one-argument form joins onto ProgramFolder().
    EXPECT_EQ(DatabasePath("Resource.db"), ProgramFolder() + "/DataBase/Resource.db");
}

TEST(Utf8ToAnsiTest, StripsByteOrderMarkAndKeepsValidText) {
    // Valid UTF-8 passes through and a leading three-byte mark is dropped. Each byte of an
    // invalid, overlong, surrogate, out-of-range or cut-short sequence becomes one '?'.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "abc",
         "abc"},
        {"\xEF\xBB\xBF", ""},  // a mark alone (3 bytes) is skipped too
        {"\xEF\xBB", "??"},    // 2 bytes: no mark, an incomplete sequence
        {"频率 Hz", "频率 Hz"},
        {"°C", "°C"},
        {"a\xFF"
         "b",
         "a?b"},
        {"\xC0\xAF", "??"},            // overlong
        {"\xED\xA0\x80", "???"},       // surrogate
        {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
        {"\xE4\xB8", "??"},            // cut short
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.in), c.out) << c.in;
    // A null pointer gives an empty string whatever the length.
    EXPECT_EQ(Utf8ToAnsi(nullptr, 5), "");
}

// The databases we ship: complete, consistent with the register convention and with
// their own limits and texts.
TEST(ShippedDatabaseTest, LoadAndFollowTheConventions) {
    // BinDir comes from ZMT_BIN_DIR. Without it the shipped files cannot be found and the test is
    // skipped.
    const std::string bin = test::BinDir();
    if (bin.empty()) GTEST_SKIP() << "ZMT_BIN_DIR not set";
    const struct {
        const char* file;
        size_t minParameters;
        size_t minGroups;
    } files[] = {{"AV600.db", 200, 10}, {"AV200.db", 40, 5}, {"KS300.db", 40, 5}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        ProjectDevice device;
        std::string error;
        ASSERT_EQ(LoadDeviceDatabase(DatabasePath(bin, f.file), &device, &error), 1) << error;
        const DeviceDatabase& db = *device.database;
        EXPECT_GE(db.parameters.size(), f.minParameters);
        EXPECT_GE(db.groups.size(), f.minGroups);
        EXPECT_FALSE(db.monitorParams.empty());
        EXPECT_FALSE(db.stateWords.empty());
        EXPECT_FALSE(db.alarmWords.empty());
        EXPECT_FALSE(db.operateWords.empty());
        EXPECT_FALSE(db.selfDef.empty());
        std::set<std::string> codes;
        for (size_t g = 0; g < db.groups.size(); ++g) {
            const ParameterGroup& group = *db.groups[g];
            for (size_t i = 0; i < group.parameters.size(); ++i) {
                const ParameterRecord& p = *group.parameters[i];
                SCOPED_TRACE(p.code);
                // Register convention: the group index times 256 plus the position in the group,
                // so the third parameter of group 2 is at 514.
                EXPECT_EQ(p.registerAddress, static_cast<int>(g * 256 + i));
                EXPECT_EQ(p.group, &group);
                EXPECT_LE(p.minimum, p.defaultValue);
                EXPECT_LE(p.defaultValue, p.maximum);
                EXPECT_GE(p.minimum, 0);
                EXPECT_LE(p.maximum, 0xFFFF);
                EXPECT_TRUE(IsKnownDataTypeCode(p.dataTypeCode));
                EXPECT_FALSE(p.name.empty());
                EXPECT_FALSE(p.defaultText.empty());
                const auto choices = db.ChoicesFor(p.registerAddress);
                if (!choices.empty()) {
                    // A drop-down lists one choice for each value from 0 to maximum, so maximum 2
                    // needs three choices.
                    EXPECT_EQ(choices.size(), static_cast<size_t>(p.maximum + 1));
                }
                // A note that numbers the values ("0: ..., 1: ...") belongs to a list.
                if (p.noteText.rfind("0:", 0) == 0 && p.noteText.find("1:") != std::string::npos) {
                    EXPECT_FALSE(choices.empty());
                }
                // Settings made of digits with a range each are code "5": a hexadecimal
                // code would accept digits up to F in every place.
                if (p.noteText.find("Units") != std::string::npos ||
                    p.noteText.find("digit") != std::string::npos) {
                    // Such a note marks a setting whose decimal digits each have their own range.
                    EXPECT_EQ(p.dataTypeCode, "5");
                }
                // The texts shown for the limits and the default start with what the
                // value cell shows for them.
                const std::pair<int32_t, const std::string*> shown[] = {
                    {p.minimum, &p.minimumText},
                    {p.maximum, &p.maximumText},
                    {p.defaultValue, &p.defaultText}};
                for (const auto& [value, text] : shown) {
                    // Every limit and default must show a value, never the database error text.
                    const auto cell = FormatRawValue(value, p.dataTypeCode, p.minimum, p.maximum);
                    ASSERT_TRUE(cell.has_value());
                    // rfind at position 0 tests whether the text starts with the cell, so '0.00Hz'
                    // starts with the cell '0.00'.
                    EXPECT_EQ(text->rfind(*cell, 0), 0u) << *text << " for " << value;
                    if (cell->find('.') != std::string::npos && text->size() > cell->size()) {
                        // "48.01/s" read as 48.0 with a unit "1/s" is no unit text.
                        EXPECT_FALSE(
                            std::isdigit(static_cast<unsigned char>((*text)[cell->size()])))
                            << *text;
                    }
                }
                // Codes are collected across all groups, so the set shows which display codes this
                // file uses.
                codes.insert(p.dataTypeCode);
            }
        }
        for (const auto& p : db.parameters) EXPECT_NE(p->group, nullptr) << p->code;
        if (std::string(f.file) == "AV600.db") {
            EXPECT_EQ(codes.size(), 10u);  // every display code is used
        }
        // No monitor value uses code 6.
        for (const auto& m : db.monitorParams) EXPECT_NE(m.dataTypeCode, "6") << m.name;
    }
}

// Rows of a query on the database at `path`, every cell as text (NULL as "").
std::vector<std::vector<std::string>> Rows(const std::string& path, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    // The file is opened read-only. A failed open or query only gives fewer rows.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int n, char** cells, char**) {
                // Each callback call appends one row, with NULL cells as empty strings. Returning
                // 0 lets the query go on.
                auto& r = static_cast<std::vector<std::vector<std::string>>*>(out)->emplace_back();
                for (int i = 0; i < n; ++i) r.emplace_back(cells[i] ? cells[i] : "");
                return 0;
            },
            &rows, nullptr);
    }
    // Closed even when the open failed, because SQLite can hand back a handle on failure.
    sqlite3_close(db);
    return rows;
}

// The English a Chinese device text may keep: units, terminal and signal names, parts and
// protocols, gains' symbols, and the placeholder n of "bit n".
const std::set<std::string> kKeptWords = {
    "Hz",  "kHz",    "V",    "A",    "mA",     "kW",   "kWh",  "W",   "mH",      "rpm",
    "s",   "ms",     "h",    "PPR",  "bit",    "kbit", "Mbit", "AI",  "AI1",     "AI2",
    "AO",  "AO1",    "AO2",  "DI",   "DIn",    "DI1",  "DI2",  "DI3", "DI4",     "DI5",
    "DI6", "DI7",    "DO1",  "DO2",  "PID",    "PLC",  "DC",   "CAN", "CANlink", "USB",
    "RAM", "EEPROM", "DSP",  "FPGA", "Modbus", "RTU",  "AVR",  "ABZ", "CW",      "CCW",
    "FWD", "REV",    "STOP", "UP",   "DOWN",   "TA",   "TB",   "TC",  "RA",      "RC",
    "Kp",  "Ki",     "Kp1",  "Kp2",  "Ti1",    "Ti2",  "Td1",  "Td2", "n"};
// Forms kept whole: V/f, the MF.K key, function codes (F00.08) and groups (F00, F(n)),
// frame formats (8-N-1), phases A/B, degrees Celsius, hexadecimal limits (07F, FFFF), S curves
// A and B and the G/P drive ratings.
const std::regex kKeptForms(
    "V/f|MF\\.K|F\\d\\d(\\.\\d\\d)?|F\\(n\\)|\\d-[NEO]-\\d|A/"
    "B|°C|\\b((?=[0-9A-F]*\\d)[0-9A-F]{2,4}|FFFF)\\b|"
    "S 曲线( [AB])?|[GP] 型");

// The words of `text` that are neither kept words nor part of a kept form.
std::string EnglishLeftIn(const std::string& text) {
    // Kept forms are first replaced by spaces so that pieces like F00.08 or 8-N-1 leave no letters
    // behind. Each word then starts at a letter and runs over letters and digits, so 'AI1 low'
    // yields the words AI1 and low and leaves only low.
    const std::string rest = std::regex_replace(text, kKeptForms, " ");
    std::string left;
    for (size_t i = 0; i < rest.size();) {
        // Bytes of Chinese characters are not letters in the default C locale, so they are
        // skipped.
        if (!std::isalpha(static_cast<unsigned char>(rest[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < rest.size() && std::isalnum(static_cast<unsigned char>(rest[end]))) ++end;
        const std::string word = rest.substr(i, end - i);
        if (!kKeptWords.count(word)) left += (left.empty() ? "" : " ") + word;
        i = end;
    }
    return left;
}

TEST(ShippedDatabaseTest, EveryTextAUserReadsHasItsChineseText) {
    // The helper is checked before the skip, so these checks run even without the shipped files.
    EXPECT_EQ(EnglishLeftIn("上限频率（F00.08）0.00Hz～600.00Hz，8-N-1，S 曲线 A，V/f"), "");
    EXPECT_EQ(EnglishLeftIn("Forward 正转"), "Forward");
    EXPECT_EQ(EnglishLeftIn("AI1 low"), "low");
    const std::string bin = test::BinDir();
    if (bin.empty()) GTEST_SKIP() << "ZMT_BIN_DIR not set";
    for (const char* file : {"AV600.db", "AV200.db", "KS300.db"}) {
        SCOPED_TRACE(file);
        const std::string path = DatabasePath(bin, file);
        ProjectDevice english, chinese;
        std::string error;
        ASSERT_EQ(
            LoadDeviceDatabase(path, &english, &error, DatabaseTables::All, kDeviceTextsEnglish), 1)
            << error;
        ASSERT_EQ(
            LoadDeviceDatabase(path, &chinese, &error, DatabaseTables::All, kDeviceTextsChinese), 1)
            << error;
        const DeviceDatabase& en = *english.database;
        const DeviceDatabase& zh = *chinese.database;
        EXPECT_EQ(Dump(zh, false), Dump(en, false));  // only texts differ

        // Every English text has a Chinese one, neither empty nor English.
        std::vector<std::pair<const std::string*, const std::string*>> texts;
        // Pairs are matched by index, relying on both loads giving the same order, which the dump
        // comparison has just checked.
        for (size_t i = 0; i < en.groups.size(); ++i)
            texts.emplace_back(&en.groups[i]->title, &zh.groups[i]->title);
        for (size_t i = 0; i < en.parameters.size(); ++i) {
            const ParameterRecord& e = *en.parameters[i];
            const ParameterRecord& z = *zh.parameters[i];
            texts.emplace_back(&e.name, &z.name);
            texts.emplace_back(&e.noteText, &z.noteText);
            texts.emplace_back(&e.minimumText, &z.minimumText);
            texts.emplace_back(&e.maximumText, &z.maximumText);
            texts.emplace_back(&e.defaultText, &z.defaultText);
        }
        for (size_t i = 0; i < en.selectList.size(); ++i)
            texts.emplace_back(&en.selectList[i].text, &zh.selectList[i].text);
        for (size_t i = 0; i < en.monitorParams.size(); ++i) {
            texts.emplace_back(&en.monitorParams[i].name, &zh.monitorParams[i].name);
            texts.emplace_back(&en.monitorParams[i].unit, &zh.monitorParams[i].unit);
        }
        for (size_t i = 0; i < en.stateWords.size(); ++i)
            texts.emplace_back(&en.stateWords[i].name, &zh.stateWords[i].name);
        for (size_t i = 0; i < en.alarmWords.size(); ++i)
            texts.emplace_back(&en.alarmWords[i].name, &zh.alarmWords[i].name);
        for (size_t i = 0; i < en.operateWords.size(); ++i)
            texts.emplace_back(&en.operateWords[i].caption, &zh.operateWords[i].caption);
        for (size_t i = 0; i < en.selfDef.size(); ++i)
            texts.emplace_back(&en.selfDef[i].name, &zh.selfDef[i].name);
        // Help texts and the monitor values' units are read from the file where they are
        // shown.
        ChineseTexts help;
        // Help texts are not stored in the loaded records, so they are read directly, as the help
        // display does.
        ASSERT_TRUE(ReadChineseTexts(path, "Parameter", help, &error)) << error;
        std::vector<std::string> helpEnglish, helpChinese;
        for (const auto& row : Rows(path, "SELECT Id, Help FROM Parameter WHERE Help <> ''")) {
            helpEnglish.push_back(row[1]);
            const auto it = help.find({std::stoi(row[0]), "Help"});
            // A missing Chinese help text gives '', which then fails the non-empty check.
            helpChinese.push_back(it == help.end() ? std::string() : it->second);
        }
        for (const auto& row : Rows(path,
                                    "SELECT m.Unit, IFNULL(c.Chinese, '') FROM MonitorParam m "
                                    "LEFT JOIN ChineseText c ON c.TableName = 'MonitorParam' "
                                    "AND c.RowId = m.Id AND c.Field = 'Unit'")) {
            helpEnglish.push_back(row[0]);
            // A unit without a Chinese row keeps its English text, so it passes only if each of
            // its words is a kept word such as Hz.
            helpChinese.push_back(row[1].empty() ? row[0] : row[1]);
        }
        ASSERT_FALSE(helpEnglish.empty());
        for (size_t i = 0; i < helpEnglish.size(); ++i)
            texts.emplace_back(&helpEnglish[i], &helpChinese[i]);
        for (const auto& [e, z] : texts) {
            // An empty English text needs no translation.
            if (e->empty()) continue;
            EXPECT_FALSE(z->empty()) << *e;
            EXPECT_EQ(EnglishLeftIn(*z), "") << *e << " -> " << *z;
        }

        // Every Chinese text belongs to a field of a row the file has.
        for (const auto& row :
             Rows(path, "SELECT TableName, RowId, Field, Chinese FROM ChineseText")) {
            SCOPED_TRACE(row[0] + " " + row[1] + " " + row[2]);
            const auto columns = Rows(path, "SELECT name FROM pragma_table_info('" + row[0] + "')");
            ASSERT_FALSE(columns.empty());
            bool known = false;
            for (const auto& c : columns) known = known || c[0] == row[2];
            EXPECT_TRUE(known);
            // The row id is matched against the table's first column, the key that ChineseText
            // uses.
            const auto found = Rows(path, "SELECT count(*) FROM " + row[0] + " WHERE " +
                                              columns[0][0] + " = " + row[1]);
            EXPECT_EQ(found.at(0).at(0), "1");
        }
        // No table, row and field may have two Chinese texts, since only one of them would count.
        EXPECT_EQ(Rows(path,
                       "SELECT TableName, RowId, Field FROM ChineseText GROUP BY TableName, RowId, "
                       "Field HAVING count(*) > 1")
                      .size(),
                  0u);
    }
}

}  // namespace
}  // namespace zmt
