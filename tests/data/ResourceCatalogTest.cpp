// Resource texts (language selection, numbering, failures) and the device catalog.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/DeviceCatalog.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ResourceTexts.h"
#include "data/SqliteDb.h"
#include "data/TextNumbers.h"
#include "tests/data/TempDir.h"

namespace zmt {
namespace {

using test::MakeDatabase;
using test::TempDir;

// Builds the SQL for a resource database: a Language table with the given rows, then a Resource
// table with Ids 1 to `rows`. Row n holds "中文n" in Chinese and "english n" in English, so rows 3
// gives Ids 1, 2 and 3.
std::string ResourceSql(const std::string& languageRows, int rows) {
    std::string sql = "CREATE TABLE Language (LanguageIndex, LanguageId, Selected);" +
                      languageRows + "CREATE TABLE Resource (Id, Name, Chinese, English);";
    for (int i = 1; i <= rows; ++i) {
        sql += "INSERT INTO Resource VALUES (" + std::to_string(i) + ", 'n', '中文" +
               std::to_string(i) + "', 'english " + std::to_string(i) + "');";
    }
    return sql;
}

// The Selected column picks the language: index 1 reads English and index 2 Chinese. A later
// selected row wins over an earlier one, and a text '1' counts as selected. With no row selected,
// or an unknown id selected, the language is 0 and the Chinese column is read.
TEST(ResourceTextsTest, SelectedLanguageChoosesTheColumn) {
    const struct {
        const char* name;
        std::string rows;
        int language;
        const char* first;
    } cases[] = {
        {"English",
         "INSERT INTO Language VALUES (1, 'ID_ENGLISH', 1);"
         "INSERT INTO Language VALUES (2, 'ID_CHINESE_SIMPLED', 0);",
         1, "english 1"},
        {"Chinese",
         "INSERT INTO Language VALUES (1, 'ID_ENGLISH', 0);"
         "INSERT INTO Language VALUES (2, 'ID_CHINESE_SIMPLED', 1);",
         2, "中文1"},
        {"later selected row wins",
         "INSERT INTO Language VALUES (1, 'ID_ENGLISH', 1);"
         "INSERT INTO Language VALUES (2, 'ID_CHINESE_SIMPLED', '1');",
         2, "中文1"},
        {"none selected", "INSERT INTO Language VALUES (1, 'ID_ENGLISH', 0);", 0, "中文1"},
        {"unknown id selected", "INSERT INTO Language VALUES (3, 'ID_KLINGON', 1);", 0, "中文1"},
    };
    TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, so no earlier database carries over into the next case.
        const std::string path = dir.File("r" + std::to_string(++n) + ".db");
        MakeDatabase(path, ResourceSql(c.rows, 3));
        ResourceTexts texts;
        ASSERT_TRUE(LoadResourceTexts(path, texts));
        EXPECT_EQ(texts.language, c.language);
        ASSERT_EQ(texts.texts.size(), 3u);
        EXPECT_EQ(texts.texts[0], c.first);
    }
}

TEST(ResourceTextsTest, NumberingFromOne) {
    TempDir dir;
    const std::string path = dir.File("r.db");
    // English rows 1 to 26 come first. Row 27's English text starts with a UTF-8 byte order mark,
    // which must be dropped. Rows 31 and 29 follow out of order, then rows numbered 0, -3 and
    // 99999999.
    MakeDatabase(path, ResourceSql("INSERT INTO Language VALUES (1, 'ID_ENGLISH', 1);", 26) +
                           "INSERT INTO Resource VALUES (27, 'bom', '', '\xEF\xBB\xBF"
                           "with mark');"
                           // Numbered by Id, not by row: a gap, a row out of order, and rows
                           // whose number is none.
                           "INSERT INTO Resource VALUES (31, 'gap', '', 'after a gap');"
                           "INSERT INTO Resource VALUES (29, 'back', '', 'out of order');"
                           "INSERT INTO Resource VALUES (0, 'zero', '', 'zero');"
                           "INSERT INTO Resource VALUES (-3, 'neg', '', 'negative');"
                           "INSERT INTO Resource VALUES (99999999, 'far', '', 'far');");
    ResourceTexts texts;
    ASSERT_TRUE(LoadResourceTexts(path, texts));
    EXPECT_EQ(ResourceText(texts, 1), "english 1");
    EXPECT_EQ(ResourceText(texts, 26), "english 26");
    EXPECT_EQ(ResourceText(texts, 27), "with mark");
    EXPECT_EQ(ResourceText(texts, 29), "out of order");
    EXPECT_EQ(ResourceText(texts, 31), "after a gap");
    // The numbers 0, -1, the gaps 28 and 30, 32, 1000, and even 99999999, which has a row, all
    // give the error text instead of a row's text.
    for (int bad : {0, -1, 28, 30, 32, 1000, 99999999})
        EXPECT_EQ(ResourceText(texts, bad), "Resource Database Error!");

    ResourceTexts chinese;
    // Passing kResourceChinese reads the Chinese column even though the Language table selects
    // English.
    ASSERT_TRUE(LoadResourceTexts(path, chinese, nullptr, kResourceChinese));
    EXPECT_EQ(chinese.language, kResourceChinese);
    EXPECT_EQ(ResourceText(chinese, 2), "中文2");
}

// Each area of the program has its own range of numbers: a text is found by its row's Id
// whatever rows the table leaves out or lists first, and a number left out is the error.
TEST(ResourceTextsTest, TextsAreNumberedByTheirIdAcrossGaps) {
    // Rows 81 and 80 are inserted in reverse after rows 1 to 3, so lookup has to go by Id and not
    // by row position.
    TempDir dir;
    const std::string path = dir.File("r.db");
    MakeDatabase(path, ResourceSql("INSERT INTO Language VALUES (1, 'ID_ENGLISH', 1);", 3) +
                           "INSERT INTO Resource VALUES (81, 'b', '乙', 'eighty-one');"
                           "INSERT INTO Resource VALUES (80, 'a', '甲', 'eighty');");
    ResourceTexts texts;
    ASSERT_TRUE(LoadResourceTexts(path, texts));
    EXPECT_EQ(ResourceText(texts, 3), "english 3");
    EXPECT_EQ(ResourceText(texts, 80), "eighty");
    EXPECT_EQ(ResourceText(texts, 81), "eighty-one");
    for (int gap : {4, 50, 79, 82}) EXPECT_EQ(ResourceText(texts, gap), "Resource Database Error!");
}

// A missing database makes the load fail with an English message that names the path and says to
// reinstall, and the file must not be created by trying to open it. A database without the
// Resource table passes SQLite's own error text through. Neither failure touches the texts loaded
// before.
TEST(ResourceTextsTest, UnreadableDatabaseIsExplainedInEnglish) {
    TempDir dir;
    ResourceTexts texts;
    texts.texts = {"previous"};
    std::string error;
    const std::string missing = dir.File("Resource.db");
    EXPECT_FALSE(LoadResourceTexts(missing, texts, &error));
    EXPECT_NE(error.find("The language texts could not be read from " + missing),
              std::string::npos);
    EXPECT_NE(error.find("Reinstall"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));

    const std::string noResource = dir.File("half.db");
    MakeDatabase(noResource, "CREATE TABLE Language (a, b, c);");
    EXPECT_FALSE(LoadResourceTexts(noResource, texts, &error));
    EXPECT_NE(error.find("no such table: Resource"), std::string::npos) << error;
    EXPECT_EQ(texts.texts, std::vector<std::string>{"previous"});
}

// The numbers of the rows of the Resource table at `path`.
std::vector<int> TextNumbersOf(const std::string& path) {
    // Opens the database read-only and collects the Id column in the order the query returns the
    // rows.
    SqliteDb db;
    db.open(path, SqliteDb::OpenMode::ReadOnly);
    std::vector<int> numbers;
    for (SqliteQuery q = db.query("SELECT Id FROM Resource"); !q.atEnd(); q.next())
        numbers.push_back(q.intColumn(0));
    return numbers;
}

TEST(ShippedResourcesTest, EveryTextInBothLanguagesEnglishSelected) {
    // These tests use the databases shipped in the directory given by ZMT_BIN_DIR and are skipped
    // when it is unset.
    const std::string bin = test::BinDir();
    if (bin.empty()) GTEST_SKIP() << "ZMT_BIN_DIR not set";
    const std::string path = DatabasePath(bin, "Resource.db");
    ResourceTexts selected, english, chinese;
    // Loading without a language uses the selected row. The shipped file selects English, so its
    // texts must equal an explicit English load.
    ASSERT_TRUE(LoadResourceTexts(path, selected));
    ASSERT_TRUE(LoadResourceTexts(path, english, nullptr, kResourceEnglish));
    ASSERT_TRUE(LoadResourceTexts(path, chinese, nullptr, kResourceChinese));
    EXPECT_EQ(selected.language, kResourceEnglish);
    EXPECT_EQ(selected.texts, english.texts);
    // The 26 texts the windows use, 27: a language switch that could not be saved, 28-30:
    // the wizard's address range, range size and unreadable database, 31-33: a parameter
    // file not written, not read, and an import whose database cannot be read;
    // 34-36: a project not loaded, not saved, and its devices left out; 37: entries of a
    // parameter file left out of an import; 38: a station that does not answer, 39: a link
    // whose device went away; 40-44: the wizard's demonstration list; 45: a station found
    // by the bus search whose type cannot be told; 50-54: a device card's state, 55-56: the
    // open link's state in the status bar; 60-66: a setting whose value the drive
    // did not give, and why a read brought no value; 70-73: the copy window's refused stations (its
    // message and two headings) and a stopped run; 74: a "Write all" after an import, which
    // wrote only the imported and typed values; 80-85: the oscilloscope's axes and channel
    // choice. A text's number is its row's Id.
    const std::vector<int> numbers = TextNumbersOf(path);
    // The shipped table must have exactly 70 rows, so adding or removing a text means changing
    // this count too.
    ASSERT_EQ(numbers.size(), 70u);
    ASSERT_EQ(chinese.texts.size(), english.texts.size());
    // Every shipped Id must have a non-empty text in both languages, and the two texts must
    // differ, which catches a row left untranslated.
    for (int n : numbers) {
        EXPECT_FALSE(ResourceText(english, n).empty()) << n;
        EXPECT_FALSE(ResourceText(chinese, n).empty()) << n;
        EXPECT_NE(ResourceText(english, n), ResourceText(chinese, n)) << n;
    }
    // Id 14 is checked by its exact English text, "Connect".
    EXPECT_EQ(ResourceText(english, 14), "Connect");
}

// Every name of data/TextNumbers.h is the row of its key, and every row has one name.
TEST(ShippedResourcesTest, EveryNamedTextIsTheRowOfItsKey) {
    const std::string bin = test::BinDir();
    if (bin.empty()) GTEST_SKIP() << "ZMT_BIN_DIR not set";
    // Each constant from data/TextNumbers.h is paired with the Name its Resource row must carry.
    const struct {
        int number;
        const char* key;
    } kNamed[] = {
        {kTextReadButton, "ParamReadButton"},
        {kTextWriteButton, "ParamWriteButton"},
        {kTextDetailButton, "ParamDetailButton"},
        {kTextAskChangeCommType, "AskChangeCommType"},
        {kTextCanOrUsbOpen, "CanOrUsbOpen"},
        {kTextSerialOpen, "SerialOpen"},
        {kTextNoDeviceAtAddress, "NoDeviceAtAddress"},
        {kTextOtherDeviceType, "OtherDeviceType"},
        {kTextSerialNotOpen, "SerialNotOpen"},
        {kTextCanOrUsbNotOpen, "CanOrUsbNotOpen"},
        {kTextParameterCaption, "ParameterCaption"},
        {kTextMonitorCaption, "MonitorCaption"},
        {kTextStationCaption, "ParamTabCaption"},
        {kTextConnectCaption, "ConnectCaption"},
        {kTextDisconnectCaption, "DisconnectCaption"},
        {kTextProjectHasNoDevice, "ProjectHasNoDevice"},
        {kTextNoParameterArea, "NoParameterArea"},
        {kTextFileTypeNoMatch, "FileTypeNoMatch"},
        {kTextTransferRunning, "TransferRunning"},
        {kTextAlarmCaption, "AlarmCaption"},
        {kTextFileNoMatch, "FileNoMatch"},
        {kTextAskSwitchLanguage, "AskSwitchLanguage"},
        {kTextUsbOpenFailed, "UsbOpenFailed"},
        {kTextUsbNotConnected, "UsbNotOpen"},
        {kTextUsbOpen, "UsbOpen"},
        {kTextAddressInUse, "AddressInUse"},
        {kTextLanguageNotSaved, "LanguageNotSaved"},
        {kTextAddressOutOfRange, "AddressOutOfRange"},
        {kTextRangeTooLarge, "RangeTooLarge"},
        {kTextDatabaseUnreadable, "DatabaseUnreadable"},
        {kTextFileNotWritten, "FileNotWritten"},
        {kTextFileNotRead, "FileNotRead"},
        {kTextImportDatabaseUnreadable, "ImportDatabaseUnreadable"},
        {kTextProjectNotLoaded, "ProjectNotLoaded"},
        {kTextProjectNotSaved, "ProjectNotSaved"},
        {kTextDevicesSkipped, "DevicesSkipped"},
        {kTextImportEntriesRefused, "ImportEntriesRefused"},
        {kTextStationNoAnswer, "StationNoAnswer"},
        {kTextLinkLost, "LinkLost"},
        {kTextDemoInverters, "DemoInverters"},
        {kTextDemoServos, "DemoServos"},
        {kTextDemoCustomDevices, "DemoCustomDevices"},
        {kTextDemoCardSelection, "DemoCardSelection"},
        {kTextDemoLeafDescription, "DemoLeafDescription"},
        {kTextSearchTypeUnknown, "SearchTypeUnknown"},
        {kTextCardOnline, "CardOnline"},
        {kTextCardOffline, "CardOffline"},
        {kTextCardNotConnected, "CardNotConnected"},
        {kTextCardChecking, "CardChecking"},
        {kTextCardFault, "CardFault"},
        {kTextLinkConnected, "LinkConnected"},
        {kTextLinkNotConnected, "LinkNotConnected"},
        {kTextCopyStationsRefused, "CopyStationsRefused"},
        {kTextCopyOtherType, "CopyOtherType"},
        {kTextCopyNoDevice, "CopyNoDevice"},
        {kTextCopyStopped, "CopyStopped"},
        {kTextWroteImportedOnly, "WroteImportedOnly"},
        {kTextScopeTimeSeconds, "ScopeTimeSeconds"},
        {kTextScopeTimeMilliseconds, "ScopeTimeMilliseconds"},
        {kTextScopeScaledValue, "ScopeScaledValue"},
        {kTextScopeNoChannel, "ScopeNoChannel"},
        {kTextScopeSampleIndex, "ScopeSampleIndex"},
        {kTextScopeRawValue, "ScopeRawValue"},
        {kTextSettingNotRead, "SettingNotRead"},
        {kTextReplyNoAnswer, "ReplyNoAnswer"},
        {kTextReplyRefused, "ReplyRefused"},
        {kTextReplyCancelled, "ReplyCancelled"},
        {kTextReplyNotSent, "ReplyNotSent"},
        {kTextSettingReadFailed, "SettingReadFailed"},
        {kTextSettingValueUnknown, "SettingValueUnknown"},
    };
    SqliteDb db;
    db.open(DatabasePath(bin, "Resource.db"), SqliteDb::OpenMode::ReadOnly);
    // Maps each row's Id to its Name. keys[] yields an empty name for a number with no row, so a
    // constant without a row fails the name comparison.
    std::map<int, std::string> keys;
    for (SqliteQuery q = db.query("SELECT Id, Name FROM Resource"); !q.atEnd(); q.next())
        keys[q.intColumn(0)] = q.textColumn(1);
    std::set<int> named;
    for (const auto& n : kNamed) {
        EXPECT_EQ(keys[n.number], n.key) << n.number;
        // The set catches two constants sharing one number, and the size check afterwards catches
        // a row that has no constant.
        EXPECT_TRUE(named.insert(n.number).second) << n.number << " has two names";
    }
    EXPECT_EQ(named.size(), keys.size());
}

// Writes each group as "name(company):", then a space and the type of each entry, then ";". For
// example, Inventer from A with X and Y gives "Inventer(A): X Y;".
std::string Dump(const DeviceCatalog& catalog) {
    std::string out;
    for (const auto& g : catalog) {
        out += g->name + "(" + g->company + "):";
        for (const auto& e : g->entries) out += " " + e->type;
        out += ";";
    }
    return out;
}

// A group element with attributes opens a new group. A group element without attributes opens
// none, so its devices join the previous group. Devices before any group, or with no attributes,
// are dropped, but type="" still adds an entry with an empty type. Devices attach to the current
// group at any depth, even after its element has closed.
TEST(DeviceCatalogTest, WalkingTheDocument) {
    const struct {
        const char* name;
        const char* xml;
        const char* catalog;
    } cases[] = {
        {"plain",
         R"(<DeviceList><Inventer company="A"><Device type="X"/><Device type="Y"/></Inventer>
                     <Servo company="B"><Device type="S"/></Servo></DeviceList>)",
         "Inventer(A): X Y;Servo(B): S;"},
        {"group without attributes opens none",
         R"(<DeviceList><Servo company="B"/><Inventer><Device type="X"/></Inventer></DeviceList>)",
         "Servo(B): X;"},
        {"device before any group is ignored",
         R"(<DeviceList><Device type="lost"/><Servo company="B"/><Device type="S"/></DeviceList>)",
         "Servo(B): S;"},
        {"device without attributes is ignored",
         R"(<DeviceList><Servo company="B"><Device/><Device type=""/></Servo></DeviceList>)",
         "Servo(B): ;"},
        {"any depth, other elements ignored",
         R"(<DeviceList><Folder x="1"><Other><Inventer company="A"><Wrap><Device type="D"/></Wrap>
             </Inventer></Other></Folder><Device type="E"/></DeviceList>)",
         "Inventer(A): D E;"},
        {"empty", "<DeviceList/>", ""},
    };
    for (const auto& c : cases) {
        DeviceCatalog catalog;
        // Here the first argument is XML text with an empty directory; the later tests pass file
        // names instead.
        ASSERT_TRUE(LoadDeviceCatalog(c.xml, "", catalog)) << c.name;
        EXPECT_EQ(Dump(catalog), c.catalog) << c.name;
    }
}

// Device attributes are copied by name, unknown ones are ignored, and kind stays empty because the
// file gives none.
TEST(DeviceCatalogTest, AttributesAndFailures) {
    DeviceCatalog catalog;
    ASSERT_TRUE(LoadDeviceCatalog(
        R"(<DeviceList><Inventer company="A" extra="x"><Device company="C" type="T" Picture="p.png"
            CommType="COM-CANBUS-USB" Version="1.00" Database="T.db" other="o"/></Inventer></DeviceList>)",
        "", catalog));
    ASSERT_EQ(catalog.size(), 1u);
    const CatalogEntry& e = *catalog[0]->entries[0];
    EXPECT_EQ(e.company, "C");
    EXPECT_EQ(e.type, "T");
    EXPECT_EQ(e.Picture, "p.png");
    EXPECT_EQ(e.Database, "T.db");
    EXPECT_EQ(e.Version, "1.00");
    EXPECT_EQ(e.CommType, "COM-CANBUS-USB");
    EXPECT_EQ(e.kind, "");

    // Failures leave the catalog as it was.
    std::string error;
    // Unclosed XML, a root other than DeviceList, and a file that cannot be found each return
    // false with an error, while the catalog keeps the one group loaded before.
    for (const char* bad :
         {"<DeviceList><Inventer>", "<Other><Inventer company='A'/></Other>", "no-such-file.xml"}) {
        EXPECT_FALSE(LoadDeviceCatalog(bad, "/nonexistent", catalog, &error)) << bad;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Dump(catalog), "Inventer(A): T;");
    }
}

// 100000 nested elements lie between the group and the device, and the device must still join
// Servo(B) without the walk running out of stack.
TEST(DeviceCatalogTest, DeepNestingDoesNotExhaustTheStack) {
    std::string xml = "<DeviceList><Servo company='B'/>";
    for (int i = 0; i < 100000; ++i) xml += "<a x='1'>";
    xml += "<Device type='deep'/>";
    for (int i = 0; i < 100000; ++i) xml += "</a>";
    xml += "</DeviceList>";
    DeviceCatalog catalog;
    ASSERT_TRUE(LoadDeviceCatalog(xml, "", catalog));
    EXPECT_EQ(Dump(catalog), "Servo(B): deep;");
}

TEST(ShippedCatalogTest, BothLanguagesListTheShippedDatabases) {
    const std::string bin = test::BinDir();
    if (bin.empty()) GTEST_SKIP() << "ZMT_BIN_DIR not set";
    std::vector<std::string> types[2];
    int i = 0;
    // The English and Chinese catalogs are each read from their own directory under skin/2.0.
    for (const char* language : {"EN", "CN"}) {
        DeviceCatalog catalog;
        std::string error;
        ASSERT_TRUE(
            LoadDeviceCatalog("DeviceList.xml", bin + "/skin/2.0/" + language, catalog, &error))
            << error;
        // Each catalog must have exactly two groups, Inventer first and Servo second. Every entry
        // must name the same communication types and version, and must point to a database that
        // exists in the shipped directory.
        ASSERT_EQ(catalog.size(), 2u);
        EXPECT_EQ(catalog[0]->name, "Inventer");
        EXPECT_EQ(catalog[1]->name, "Servo");
        for (const auto& g : catalog) {
            for (const auto& e : g->entries) {
                types[i].push_back(e->type);
                EXPECT_EQ(e->CommType, "COM-CANBUS-USB");
                EXPECT_EQ(e->Version, "1.00");
                EXPECT_TRUE(std::filesystem::exists(DatabasePath(bin, e->Database))) << e->Database;
            }
        }
        ++i;
    }
    // Both languages must list the same types in the same order, three in all.
    EXPECT_EQ(types[0], types[1]);  // the same types, so projects open in either language
    EXPECT_EQ(types[0].size(), 3u);
}

}  // namespace
}  // namespace zmt
