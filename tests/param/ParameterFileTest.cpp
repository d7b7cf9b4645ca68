// Parameter files: the exact document, escaping, the extension rule, the reader's rules,
// atomic saves, and a round trip for every shipped device database.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/DeviceDatabaseLoader.h"
#include "param/ParameterFile.h"
#include "param/ParameterFileRules.h"

namespace zmt {
namespace {

namespace fs = std::filesystem;

// Empty when ZMT_BIN_DIR is unset.
std::string BinDir() {
    const char* bin = std::getenv("ZMT_BIN_DIR");
    return bin ? bin : "";
}

// A scratch folder of its own, removed afterwards.
struct ScratchDir {
    fs::path path;
    // Named by process id and a counter, so several ScratchDirs in one run, and concurrent test
    // processes, get folders of their own.
    ScratchDir() {
        path = fs::temp_directory_path() /
               ("zmt-param-file-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path);
    }
    // Owner rights are given back first because a test may leave the folder without write
    // permission, which would make remove_all fail; the error_code overloads keep the destructor
    // from throwing.
    ~ScratchDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    // Joins a file name onto the folder and answers it as a string, so dir / "x" can be passed
    // straight to functions taking std::string.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    static inline int counter = 0;
};

// Reads the whole file as bytes; a missing file gives an empty string, since nothing is inserted
// from a stream that failed to open.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two groups: F00 with F00.00 (0..100, default 5) and F00.01 (10..20, default 12), F01 with
// F01.00 (0..3000, default 50).
DeviceDatabase SmallDatabase() {
    DeviceDatabase db;
    struct Spec {
        int group;
        const char* code;
        int32_t address, min, max, def;
    };
    // Each Spec names its group by index into db.groups, so the groups are built in the first loop
    // before any record refers to them.
    const Spec specs[] = {
        {0, "F00.00", 0, 0, 100, 5}, {0, "F00.01", 1, 10, 20, 12}, {1, "F01.00", 256, 0, 3000, 50}};
    for (const char* code : {"F00", "F01"}) {
        auto g = std::make_unique<ParameterGroup>();
        g->code = code;
        db.groups.push_back(std::move(g));
    }
    for (const Spec& s : specs) {
        auto r = std::make_unique<ParameterRecord>();
        r->code = s.code;
        r->registerAddress = s.address;
        r->minimum = s.min;
        r->maximum = s.max;
        r->defaultValue = s.def;
        // Each record points at its group and the group lists it, while db.parameters owns it; the
        // raw pointers stay valid after the move because moving a unique_ptr keeps the same
        // object.
        r->group = db.groups[static_cast<size_t>(s.group)].get();
        r->group->parameters.push_back(r.get());
        db.parameters.push_back(std::move(r));
    }
    return db;
}

// The list of codes decides what is written and the values are saved as they were read: one within
// limits, one above them, and an unread one that is only reported.
TEST(ParameterFileTest, TheDocumentIsWrittenPieceByPieceWithTheValuesAsRead) {
    DeviceDatabase db = SmallDatabase();
    db.parameters[0]->value = 42;  // read, within limits
    db.parameters[0]->valueRead = true;
    db.parameters[1]->value = 0;     // never read: left out, never saved as 0 or a default
    db.parameters[2]->value = 5000;  // read above the maximum: saved as the drive gave it
    db.parameters[2]->valueRead = true;
    ParameterFileSummary summary;
    const std::string doc = ComposeParameterFile({7, "AV600", "AV600.db"}, db,
                                                 {"F00.00", "F00.01", "F01.00"}, &summary);
    // The exact bytes are pinned, including CRLF line ends, the space before CRLF after the
    // declaration and the Infor element, and the doubled spaces inside Group and FunCode, so any
    // change to the layout fails here.
    EXPECT_EQ(doc,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n"
              "<Parameters>\r\n"
              "<Infor MacAddress=\"7\" DeviceType=\"AV600\" DataBase=\"AV600.db\"/> \r\n"
              "<Group GroupName=\"F00\"  >\r\n"
              "<FunCode FunCodeName=\"F00.00\"  value=\"42\" registeraddr=\"0\" />\r\n"
              "</Group>\r\n"
              "<Group GroupName=\"F01\"  >\r\n"
              "<FunCode FunCodeName=\"F01.00\"  value=\"5000\" registeraddr=\"256\" />\r\n"
              "</Group>\r\n"
              "</Parameters>\r\n");
    EXPECT_EQ(summary.saved, 2);
    EXPECT_EQ(summary.unread, std::vector<std::string>{"F00.01"});
    ASSERT_EQ(summary.outsideLimits.size(), 1u);
    EXPECT_EQ(summary.outsideLimits[0].code, "F01.00");
    EXPECT_EQ(summary.outsideLimits[0].value, 5000);
    // The third argument selects the language, 1 for English and 2 for Chinese, as the two texts
    // show; the outside-limits entry is told with its value and both limits.
    EXPECT_EQ(DescribeSave(summary, "d.parameters", 1, 8),
              "2 parameters saved to d.parameters; 1 of the values lie outside the database "
              "limits and are saved as the drive gave them: F01.00 = 5000 (limits 0 to 3000)");
    EXPECT_EQ(DescribeSave(summary, "d.parameters", 2, 8),
              "已将 2 个参数保存到 d.parameters；其中 1 个值超出数据库限值，按驱动器给出的值保存："
              "F01.00 = 5000（限值 0 至 3000）");
    // The count of 3 matches the three codes passed to ComposeParameterFile, and the unread code
    // is named in the text.
    EXPECT_EQ(DescribeUnread(summary, 1, 8),
              "1 of the 3 parameters in the list have not been read from the drive (F00.01), so "
              "nothing was exported. Read them first (Read all), then export again.");
}

// Rows are chosen by the list, not by the groups, and every group of the database is written even
// when no listed row belongs to it.
TEST(ParameterFileTest, OnlyTheListedRowsAreSavedEachOnceAndEveryGroupIsWritten) {
    DeviceDatabase db = SmallDatabase();
    for (auto& r : db.parameters) r->valueRead = true;
    db.parameters[1]->value = 12;
    // The rows of F01 were removed from the list: its group stays, empty. F00.01 is listed
    // twice and by a group that takes every code: it is written once all the same.
    auto every = std::make_unique<ParameterGroup>();
    // The extra group has no code and lists F00.01 a second time, so a walk over the groups meets
    // that record twice; the document must still hold it once.
    every->parameters.push_back(db.parameters[1].get());
    db.groups.push_back(std::move(every));
    // F00.01 is also listed twice; repeats in the list and across groups both collapse to one
    // FunCode.
    const std::string doc = ComposeParameterFile({1, "T", "T.db"}, db, {"F00.01", "F00.01"});
    EXPECT_EQ(doc.find("F00.00"), std::string::npos);
    EXPECT_NE(doc.find("FunCodeName=\"F00.01\""), std::string::npos);
    // F01 keeps its Group element with nothing between the tags, so group positions survive a
    // round trip even when a group holds no listed row.
    EXPECT_NE(doc.find("<Group GroupName=\"F01\"  >\r\n</Group>\r\n"), std::string::npos);
    ParameterFileState state;
    ASSERT_TRUE(ReadParameterText(doc, state));
    // Three groups come back: F00, the empty F01 at index 1, and the codeless one; across them
    // there is a single record, carrying the saved value 12.
    ASSERT_EQ(state.imported.groups.size(), 3u);
    EXPECT_EQ(state.imported.groups[1]->parameters.size(), 0u);
    ASSERT_EQ(state.imported.RecordCount(), 1u);
    EXPECT_EQ(state.imported.records[0]->value, 12);
    // What the device's own file holds applies to it whole.
    const ParameterFilePlan plan = PlanParameterFile(state.imported, db);
    EXPECT_FALSE(plan.FileRefused());
    EXPECT_TRUE(plan.refused.empty());
    ASSERT_EQ(plan.accepted.size(), 1u);
    EXPECT_EQ(plan.accepted[0].record, db.parameters[1].get());
}

// The extension rule: ".parameters" is added unless the name already ends in it.
TEST(ParameterFileTest, TheExtensionIsAppendedOnlyWhenMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"drive1", "drive1.parameters"},
        {"drive1.parameters", "drive1.parameters"},
        {"/tmp/a.b/drive", "/tmp/a.b/drive.parameters"},
        {"drive.parameters.bak", "drive.parameters.bak.parameters"},
        {"drive.PARAMETERS", "drive.PARAMETERS.parameters"},
    };
    // Only an exact, case-sensitive ".parameters" at the very end counts; a dot in a folder name,
    // a later suffix such as ".bak" or an upper-case extension all get it appended.
    for (const auto& [chosen, written] : cases) EXPECT_EQ(WithParameterExtension(chosen), written);
    EXPECT_EQ(WithExtension("report", ".txt"), "report.txt");
    EXPECT_EQ(WithExtension("report.txt", ".txt"), "report.txt");
}

// The group code, a parameter code, the device type and the database name carry &, quote and <, so
// escaping is tested on the way out and on the way back in.
TEST(ParameterFileTest, CodesThatNeedEscapingReadBackAndOldFilesReadTheSame) {
    DeviceDatabase db = SmallDatabase();
    for (auto& r : db.parameters) r->valueRead = true;
    db.parameters[0]->code = "F&\"<.0>";
    db.groups[0]->code = "F&\"<";
    const std::string doc =
        ComposeParameterFile({3, "A\"&<B", "x&y.db"}, db, {db.parameters[0]->code, "F00.01"});
    ParameterFileState state;
    ASSERT_TRUE(ReadParameterText(doc, state));
    EXPECT_EQ(state.deviceType, "A\"&<B");
    EXPECT_EQ(state.databaseName, "x&y.db");
    ASSERT_GE(state.imported.RecordCount(), 1u);
    EXPECT_EQ(state.imported.records[0]->code, "F&\"<.0>");
    EXPECT_EQ(state.imported.groups[0]->code, "F&\"<");

    // A file written without escaping (plain codes) reads as it always did.
    const std::string old =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n<Parameters>\r\n"
        "<Infor MacAddress=\"9\" DeviceType=\"AV200\" DataBase=\"AV200.db\"/> \r\n"
        "<Group GroupName=\"F00\"  >\r\n"
        "<FunCode FunCodeName=\"F00.03\"  value=\"-3\" registeraddr=\"3\" />\r\n"
        "</Group>\r\n</Parameters>\r\n";
    ParameterFileState again;
    ASSERT_TRUE(ReadParameterText(old, again));
    // MacAddress becomes the imported station address; the negative value and the register are
    // read back as numbers.
    EXPECT_EQ(again.imported.stationAddress, 9u);
    EXPECT_EQ(again.deviceType, "AV200");
    ASSERT_EQ(again.imported.RecordCount(), 1u);
    EXPECT_EQ(again.imported.records[0]->value, -3);
    EXPECT_EQ(again.imported.records[0]->registerAddress, 3);
}

// Names set before the reads show which inputs keep them and which replace them.
TEST(ParameterFileTest, TheReaderFollowsTheDocumentAndKeepsStateOnBadInput) {
    ParameterFileState state;
    state.databaseName = "AV600.db";
    state.deviceType = "AV600";
    ASSERT_TRUE(ReadParameterText(
        "<Parameters><FunCode FunCodeName=\"X\" value=\"1\" registeraddr=\"1\"/>"
        "<Wrap><Group GroupName=\"F0123456789\"><FunCode FunCodeName=\"F01.00\" value=\"7x\" "
        "registeraddr=\"256\"/></Group></Wrap></Parameters>",
        state));
    // A FunCode before any group is ignored; nested elements are walked; GroupName keeps 7
    // bytes; numbers read like the C library.
    ASSERT_EQ(state.imported.groups.size(), 1u);
    // The first seven bytes of "F0123456789" are "F012345".
    EXPECT_EQ(state.imported.groups[0]->code, "F012345");
    ASSERT_EQ(state.imported.RecordCount(), 1u);
    // "7x" gives 7: reading stops at the first non-digit instead of refusing the entry.
    EXPECT_EQ(state.imported.records[0]->value, 7);
    EXPECT_EQ(state.databaseName, "AV600.db");  // no Infor: kept

    // Another root empties the import and keeps the names.
    ASSERT_TRUE(ReadParameterText("<Project><Infor DataBase=\"other.db\"/></Project>", state));
    EXPECT_EQ(state.imported.RecordCount(), 0u);
    EXPECT_EQ(state.databaseName, "AV600.db");
    EXPECT_EQ(state.deviceType, "AV600");

    // Text that is no XML changes nothing.
    ASSERT_TRUE(ReadParameterText(
        "<Parameters><Group GroupName=\"F00\"><FunCode FunCodeName=\"A\" value=\"1\" "
        "registeraddr=\"1\"/></Group></Parameters>",
        state));
    // The broken text answers false and the one record of the previous successful read stays, so
    // the state changes only on a read that parses.
    EXPECT_FALSE(ReadParameterText("<Parameters><Group", state));
    EXPECT_EQ(state.imported.RecordCount(), 1u);
}

// Each way a file cannot be taken has its own result.
TEST(ParameterFileTest, FilesThatCannotBeTakenAreRefusedWithTheirReason) {
    ScratchDir dir;
    ParameterFileState state;
    std::string error;
    EXPECT_EQ(ReadParameterFile(dir / "missing.parameters", state, &error),
              ParameterFileRead::Unreadable);
    // A zero-byte file is Empty, not NotXml.
    std::ofstream(dir / "empty.parameters").close();
    EXPECT_EQ(ReadParameterFile(dir / "empty.parameters", state, &error), ParameterFileRead::Empty);
    {
        std::ofstream big(dir / "big.parameters", std::ios::binary);
        // The content exceeds kMaxParameterFileBytes by the length of its two tags; the document
        // is well formed, so it is refused for its size alone.
        big << "<Parameters>" << std::string(kMaxParameterFileBytes, ' ') << "</Parameters>";
    }
    EXPECT_EQ(ReadParameterFile(dir / "big.parameters", state, &error),
              ParameterFileRead::TooLarge);
    // A path that names a folder is Unreadable, the same result as a missing file.
    EXPECT_EQ(ReadParameterFile(dir.path.string(), state, &error), ParameterFileRead::Unreadable);
    // The ofstream is a temporary destroyed at the end of this statement, so the text is flushed
    // and closed before the next line reads it.
    std::ofstream(dir / "text.parameters") << "not xml <";
    EXPECT_EQ(ReadParameterFile(dir / "text.parameters", state, &error), ParameterFileRead::NotXml);
    // The NotXml error names the file.
    EXPECT_NE(error.find("text.parameters"), std::string::npos) << error;
}

// Saving replaces a file whole, and a save that fails leaves the earlier content in place.
TEST(ParameterFileTest, AFailedSaveKeepsThePreviousFile) {
    ScratchDir dir;
    const std::string path = dir / "drive.parameters";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "first", &error)) << error;
    ASSERT_TRUE(WriteFileAtomically(path, "second", &error)) << error;
    // The second save replaced the first content entirely.
    EXPECT_EQ(ReadAll(path), "second");
    // A folder that cannot be written: the save fails, says why, and the file stays.
    if (::geteuid() != 0) {
        // Read and search but no write on the folder: nothing new can be created in it, while the
        // existing file itself is untouched; the save must fail and name the path.
        fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(WriteFileAtomically(path, "third", &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        // Write access is restored before the check and before the destructor's cleanup.
        fs::permissions(dir.path, fs::perms::owner_all);
        EXPECT_EQ(ReadAll(path), "second");
    }
    // Saving onto a path that is a folder fails too.
    EXPECT_FALSE(WriteFileAtomically(dir.path.string(), "x", &error));
    // Nothing is left behind beside the file.
    int entries = 0;
    // Exactly one regular file remains, drive.parameters, so neither the good saves nor the failed
    // ones leave other files in the folder.
    for (const auto& e : fs::directory_iterator(dir.path)) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

// One FunCode of group F00 as a file may spell it.
std::string FunCode(const std::string& code, const std::string& value, const std::string& reg) {
    // Values go in unescaped and as given, so a case can spell any raw attribute text, empty ones
    // included.
    return "<FunCode FunCodeName=\"" + code + "\" value=\"" + value + "\" registeraddr=\"" + reg +
           "\"/>";
}
// Wraps FunCodes in a document for an AV600 at station 1 with the single group F00, the shape
// every rules case reads.
std::string FileOf(const std::string& funCodes) {
    return "<Parameters><Infor MacAddress=\"1\" DeviceType=\"AV600\" DataBase=\"AV600.db\"/>"
           "<Group GroupName=\"F00\">" +
           funCodes + "</Group></Parameters>";
}

// Each entry is judged against the database record of its code: register, value spelling and
// limits, each refusal with its own reason.
TEST(ParameterFileRulesTest, AnEntryIsAppliedOnlyThroughTheDatabase) {
    // F00.00: 0..100 at register 0; F00.01: 10..20 at 1; F01.00: 0..3000 at 256.
    const DeviceDatabase db = SmallDatabase();
    struct Case {
        std::string code, value, reg;
        // Empty means the entry must be accepted with the value in accepted; accepted is not
        // checked otherwise.
        std::optional<EntryRefusal> refused;  // none: accepted
        int32_t accepted = 0;
    };
    // Registers must match as plain decimal: "-0", "0x0" and "" are refused though the first two
    // mean 0. Values take leading zeros ("007" is 7) and a minus sign ("-1" reaches the limit
    // check), but no plus, space, hex, exponent or decimal point; a value too large for 32 bits is
    // not decimal rather than outside limits. "65546" for F00.01 is refused although 65546 - 65536
    // = 10 would lie within 10..20.
    const Case cases[] = {
        {"F00.00", "42", "0", std::nullopt, 42},
        {"F00.00", "0", "0", std::nullopt, 0},
        {"F00.00", "007", "0", std::nullopt, 7},
        {"F01.00", "3000", "256", std::nullopt, 3000},
        // Another register than the parameter's (the run command's, say): never written.
        {"F00.00", "1", "8448", EntryRefusal::RegisterMismatch},
        {"F00.00", "1", "0x0", EntryRefusal::RegisterMismatch},
        {"F00.00", "1", "", EntryRefusal::RegisterMismatch},
        {"F00.00", "1", "-0", EntryRefusal::RegisterMismatch},
        {"F99.99", "1", "0", EntryRefusal::UnknownCode},
        {"f00.00", "1", "0", EntryRefusal::UnknownCode},
        // Values that are no plain decimal integer.
        {"F00.00", "1e9", "0", EntryRefusal::ValueNotDecimal},
        {"F00.00", "NaN", "0", EntryRefusal::ValueNotDecimal},
        {"F00.00", "0x10", "0", EntryRefusal::ValueNotDecimal},
        {"F00.00", "", "0", EntryRefusal::ValueNotDecimal},
        {"F00.00", " 5", "0", EntryRefusal::ValueNotDecimal},
        {"F00.00", "+5", "0", EntryRefusal::ValueNotDecimal},
        {"F00.00", "5.0", "0", EntryRefusal::ValueNotDecimal},
        {"F00.00", "99999999999999999999", "0", EntryRefusal::ValueNotDecimal},
        // Outside the limits (and thereby never truncated to 16 bits).
        {"F01.00", "99999", "256", EntryRefusal::OutsideLimits},
        {"F00.00", "-1", "0", EntryRefusal::OutsideLimits},
        {"F00.00", "101", "0", EntryRefusal::OutsideLimits},
        {"F00.01", "9", "1", EntryRefusal::OutsideLimits},
        {"F00.01", "65546", "1", EntryRefusal::OutsideLimits},
    };
    // Each case builds its own file and state, so no entry sees another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + " value=" + c.value + " registeraddr=" + c.reg);
        ParameterFileState state;
        ASSERT_TRUE(ReadParameterText(FileOf(FunCode(c.code, c.value, c.reg)), state));
        const ParameterFilePlan plan = PlanParameterFile(state.imported, db);
        // A single entry never refuses the file whole; a refusal here is for that entry alone.
        ASSERT_FALSE(plan.FileRefused());
        if (c.refused) {
            EXPECT_TRUE(plan.accepted.empty());
            ASSERT_EQ(plan.refused.size(), 1u);
            EXPECT_EQ(plan.refused[0].reason, *c.refused);
            // Every reason is told in both languages.
            for (int language : {1, 2}) {
                const std::string text = DescribeRefusal(plan.refused[0], language);
                EXPECT_EQ(text.rfind(c.code, 0), 0u) << text;
                EXPECT_GT(text.size(), c.code.size() + 5) << text;
            }
            EXPECT_NE(DescribeRefusal(plan.refused[0], 1), DescribeRefusal(plan.refused[0], 2));
        } else {
            EXPECT_TRUE(plan.refused.empty());
            ASSERT_EQ(plan.accepted.size(), 1u);
            EXPECT_EQ(plan.accepted[0].record->code, c.code);
            EXPECT_EQ(plan.accepted[0].value, c.accepted);
        }
    }
    ParameterFileState state;
    // The refusal text quotes the register exactly as the file gives it, beside the parameter's
    // own register number.
    ASSERT_TRUE(ReadParameterText(FileOf(FunCode("F00.00", "1", "8448")), state));
    EXPECT_EQ(DescribeRefusal(PlanParameterFile(state.imported, db).refused[0], 1),
              "F00.00: the file gives register \"8448\", the parameter's register is 0");
}

// A repeated code refuses the whole file, whatever the other entries hold.
TEST(ParameterFileRulesTest, AFileThatNamesACodeTwiceIsRefusedWhole) {
    const DeviceDatabase db = SmallDatabase();
    ParameterFileState state;
    // F00.01 alone would be accepted, yet nothing is taken because F00.00 appears twice;
    // repeatedCode names that code and repeats counts its copies.
    ASSERT_TRUE(ReadParameterText(FileOf(FunCode("F00.01", "12", "1") +
                                         FunCode("F00.00", "1", "0") + FunCode("F00.00", "2", "0")),
                                  state));
    ParameterFilePlan plan = PlanParameterFile(state.imported, db);
    EXPECT_TRUE(plan.FileRefused());
    EXPECT_EQ(plan.repeatedCode, "F00.00");
    EXPECT_EQ(plan.repeats, 2);
    EXPECT_TRUE(plan.accepted.empty());
    EXPECT_EQ(DescribeFileRefusal(plan, 1),
              "F00.00 appears 2 times in the file; a file names each parameter once, so none of "
              "it is taken");
    // 50,000 copies of one code: refused at once, not written 50,000 times.
    std::string many;
    // 50,000 identical entries of one code in a single group.
    for (int i = 0; i < 50000; ++i) many += FunCode("F00.00", "1", "0");
    ASSERT_TRUE(ReadParameterText(FileOf(many), state));
    plan = PlanParameterFile(state.imported, db);
    // Every copy is counted and still none is accepted.
    EXPECT_EQ(plan.repeats, 50000);
    EXPECT_TRUE(plan.accepted.empty());
}

// An empty answer means the file fits the device; otherwise the text names both types and
// databases and the station.
TEST(ParameterFileRulesTest, AFileOfAnotherDeviceTypeIsNamedAsSuch) {
    ParameterFileState file;
    file.deviceType = "AV600";
    file.databaseName = "AV600.db";
    // Type and database name must both agree: a differing database name alone also yields a text.
    EXPECT_EQ(DeviceTypeMismatch(file, "AV600", "AV600.db", 4, 1), "");
    EXPECT_EQ(DeviceTypeMismatch(file, "AV200", "AV200.db", 4, 1),
              "The file is for the device type AV600 (AV600.db); the device at station 4 is "
              "AV200 (AV200.db).");
    EXPECT_EQ(DeviceTypeMismatch(file, "AV200", "AV200.db", 4, 2),
              "该文件适用于设备型号 AV600（AV600.db）；站号 4 的设备是 AV200（AV200.db）。");
    EXPECT_NE(DeviceTypeMismatch(file, "AV600", "Other.db", 4, 1), "");
    // With no device type in the file, the text tells that the file names none instead of
    // comparing.
    file.deviceType.clear();
    EXPECT_EQ(DeviceTypeMismatch(file, "AV600", "AV600.db", 4, 1).rfind("The file names no ", 0),
              0u);
}

// Every shipped database, with codes and names that need escaping, saved and read back.
TEST(ParameterFileTest, EveryShippedDatabaseRoundTrips) {
    ScratchDir dir;
    // For each shipped database every row, grouped as the database holds them, is saved and read
    // back.
    for (const char* name : {"AV600.db", "AV200.db", "KS300.db"}) {
        SCOPED_TRACE(name);
        ProjectDevice device;
        std::string error;
        ASSERT_EQ(LoadDeviceDatabase(BinDir() + "/DataBase/" + name, &device, &error), 1) << error;
        DeviceDatabase& db = *device.database;
        std::vector<std::string> rows;
        std::map<int32_t, int32_t> expected;  // register -> value saved
        int i = 0;
        for (const auto& group : db.groups) {
            for (ParameterRecord* r : group->parameters) {
                // Every seventh code gets &, " and < appended in the database itself, so the
                // listed code and the record still match when the file is composed.
                if (i % 7 == 0) r->code += "&\"<";  // must survive the file
                // Alternately a value inside the limits and one above them, both saved as
                // read.
                r->value = i % 2 == 0 ? r->minimum : r->maximum + 1;
                r->valueRead = true;
                rows.push_back(r->code);
                // Keyed by register because codes are altered; were two rows to share a register,
                // the later row's value would be the one expected for both.
                expected[r->registerAddress] = r->value;
                ++i;
            }
        }
        const std::string path = dir / (std::string(name) + ".parameters");
        // The device type "T&<\"" needs escaping too, and station 5 must come back as the station
        // address.
        ASSERT_TRUE(
            WriteFileAtomically(path, ComposeParameterFile({5, "T&<\"", name}, db, rows), &error))
            << error;
        ParameterFileState state;
        ASSERT_EQ(ReadParameterFile(path, state, &error), ParameterFileRead::Loaded) << error;
        EXPECT_EQ(state.imported.stationAddress, 5u);
        EXPECT_EQ(state.databaseName, name);
        EXPECT_EQ(state.deviceType, "T&<\"");
        // Groups and their rows come back in the same order and numbers, and the total over groups
        // must equal the database's record count, so no row is lost or written twice.
        ASSERT_EQ(state.imported.groups.size(), db.groups.size());
        size_t records = 0;
        for (size_t g = 0; g < db.groups.size(); ++g) {
            const auto& read = state.imported.groups[g]->parameters;
            const auto& written = db.groups[g]->parameters;
            EXPECT_EQ(state.imported.groups[g]->code, db.groups[g]->code);
            ASSERT_EQ(read.size(), written.size()) << db.groups[g]->code;
            for (size_t p = 0; p < read.size(); ++p) {
                EXPECT_EQ(read[p]->code, written[p]->code);
                EXPECT_EQ(read[p]->registerAddress, written[p]->registerAddress);
                EXPECT_EQ(read[p]->value, expected[written[p]->registerAddress]);
                ++records;
            }
        }
        EXPECT_EQ(records, db.parameters.size());
    }
}

}  // namespace
}  // namespace zmt
