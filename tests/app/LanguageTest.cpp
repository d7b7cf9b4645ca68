// The system menu's items and language marks, and the language switch with its guard,
// its question and the update of the resource database.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/LanguageMenu.h"
#include "app/LanguageStore.h"
#include "app/LanguageSwitch.h"
#include "data/ResourceTexts.h"
#include "data/SqliteDb.h"
#include "tests/app/MainWindowFixture.h"
#include "ui/Controls.h"
#include "ui/ListUI.h"

namespace zmt::test {
namespace {

namespace fs = std::filesystem;

// A copy of the shipped Resource.db in a folder of its own.
class ResourceDbCopy {
  public:
    // Each copy gets its own folder named from the process id and a counter shared by every copy
    // in the process, so the copies made one after another (one per switch case) never share a
    // file; the third copy in process 4242 lands in "zmt-lang-4242-2".
    ResourceDbCopy() {
        dir_ = fs::temp_directory_path() /
               ("zmt-lang-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(dir_);
        path_ = (dir_ / "Resource.db").string();
        // The shipped database is looked up under ZMT_BIN_DIR; when the variable is unset the
        // source becomes "/DataBase/Resource.db" at the filesystem root, and a copy_file that
        // finds no source throws, failing the test as the copy is constructed.
        const char* bin = std::getenv("ZMT_BIN_DIR");
        source_ = std::string(bin ? bin : "") + "/DataBase/Resource.db";
        fs::copy_file(source_, path_, fs::copy_options::overwrite_existing);
    }
    ~ResourceDbCopy() {
        // The error_code overloads keep the destructor from throwing; owner permissions are
        // restored first because a switch case may have made the file read-only with chmod 0444.
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, ec);
        // Removing the folder also removes a ".user" tree created beside the copy, since that tree
        // lies inside dir_.
        fs::remove_all(dir_, ec);
    }
    const std::string& Path() const { return path_; }
    // Selected flags of LanguageIndex 1 and 2.
    std::pair<int, int> Selected() const {
        SqliteDb db;
        db.open(path_, SqliteDb::OpenMode::ReadOnly);
        auto t =
            db.loadTable("select LanguageIndex, Selected from Language order by LanguageIndex");
        // Rows are read in index order; LanguageIndex 1 fills the first slot and any other index
        // the second, and a missing row leaves its -1, so a database without row 2 reads as (1,
        // -1).
        std::pair<int, int> r{-1, -1};
        for (int i = 0; i < t.rowCount(); ++i) {
            t.selectRow(i);
            (t.intCell(0) == 1 ? r.first : r.second) = t.intCell(1);
        }
        return r;
    }

  private:
    // Shared by all copies and only ever incremented, so no two folders made by one process get
    // the same name.
    static inline int counter_ = 0;
    fs::path dir_;
    std::string path_;
    std::string source_;
};

TEST(LanguageStoreTest, StoresEitherLanguageAndRefusesWhatItMustNotTouch) {
    ResourceDbCopy db;
    // The shipped database selects index 1; each successful store sets exactly one row, so storing
    // 2 and then 1 flips the pair to (0, 1) and back to (1, 0).
    ASSERT_EQ(db.Selected(), std::make_pair(1, 0));
    EXPECT_TRUE(StoreSelectedLanguage(db.Path(), 2));
    EXPECT_EQ(db.Selected(), std::make_pair(0, 1));
    EXPECT_TRUE(StoreSelectedLanguage(db.Path(), 1));
    EXPECT_EQ(db.Selected(), std::make_pair(1, 0));

    std::string error;
    // Index 3 has no Language row, so the store is refused.
    EXPECT_FALSE(StoreSelectedLanguage(db.Path(), 3, &error));
    const std::string missing = db.Path() + ".missing";
    EXPECT_FALSE(StoreSelectedLanguage(missing, 2, &error));
    // The store must fail without creating the file it was given.
    EXPECT_FALSE(fs::exists(missing)) << "a missing database must not be created";
    // A file that is not a database, and one without the Language rows.
    const std::string junk = db.Path() + ".junk";
    std::ofstream(junk) << "not a database";
    EXPECT_FALSE(StoreSelectedLanguage(junk, 2, &error));
    {
        // The row is deleted through a second handle whose scope ends before the store below opens
        // the file.
        SqliteDb other;
        other.open(db.Path());
        other.execute("delete from Language where LanguageIndex = 2");
    }
    EXPECT_FALSE(StoreSelectedLanguage(db.Path(), 2, &error));
    // Storing 2 fails because row 2 is gone, and row 1 still reads 1: the clearing of the other
    // flag did not survive the failure.
    EXPECT_EQ(db.Selected(), std::make_pair(1, -1)) << "the failed update is rolled back";
}

// --- the switch in the main window
// ----------------------------------------------------------------

struct SwitchCase {
    const char* what;
    bool rs485, can, usb;
    // Consumed front-first by FakeShell; a message box shown after the list runs out answers 1.
    std::vector<int> answers;   // message box results in order
    std::vector<int> messages;  // texts shown
    // True when the switch goes through: quit code 0 is posted and the context language becomes
    // Chinese.
    bool quits;
    // The database copy is made read-only with chmod 0444 before the switch.
    bool readOnly;
    // When false, an empty path is given as the user language file.
    bool userFolder = true;  // the user has a settings folder
};

TEST(LanguageSwitchTest, GuardQuestionStoreAndQuit) {
    // With any link open only that medium's message shows and no question is asked. Otherwise text
    // 22 is asked, and only answer 2 stores and quits. With a read-only database the choice goes
    // to the user file; without a user folder message 27 follows and the switch is not made.
    const SwitchCase cases[] = {
        {"rs485 open", true, false, false, {}, {6}, false, false},
        {"can open", false, true, false, {}, {5}, false, false},
        {"usb open", false, false, true, {}, {25}, false, false},
        {"closed with the close control", false, false, false, {1}, {22}, false, false},
        {"cancel", false, false, false, {3}, {22}, false, false},
        {"ok", false, false, false, {2}, {22}, true, false},
        // The program folder cannot be written: the choice is the user's own.
        {"ok, read-only database", false, false, false, {2}, {22}, true, true},
        {"ok, read-only database, no user folder",
         false,
         false,
         false,
         {2, 2},
         {22, 27},
         false,
         true,
         false},
    };
    for (const SwitchCase& c : cases) {
        MainWindowFixture w;
        ResourceDbCopy db;
        w.controller.Language().SetResourceDatabasePath(db.Path());
        // The user file sits beside the database copy, inside the copy's folder, so the copy's
        // destructor removes it.
        const std::string userFile = db.Path() + ".user/zmt-drive-studio/language";
        w.controller.Language().SetUserLanguagePath(c.userFolder ? userFile : std::string());
        if (c.readOnly) {
            ASSERT_EQ(::chmod(db.Path().c_str(), 0444), 0);
        }
        w.shell.rs485Open = c.rs485;
        w.shell.canOpen = c.can;
        w.shell.usbOpen = c.usb;
        w.shell.answers.assign(c.answers.begin(), c.answers.end());
        // The menu's English-to-Chinese command, then the posted message.
        w.context.SetLanguage(kLanguageEnglish);
        // The menu command only reports the switch; the guard, the question and the store run when
        // the posted UM_SWITCH_LANGUAGE is handled, which returns true in every case.
        ASSERT_EQ(SysMenuCommand(w.context, kSysMenuChinese), SysMenuAction::SwitchLanguage);
        EXPECT_TRUE(w.controller.HandleOwnMessage(UM_SWITCH_LANGUAGE, 0, 0));
        EXPECT_EQ(w.shell.messages, c.messages) << c.what;
        // The database changes only when the answer is 2 and the file is writable; the user file
        // holds 2 only when the answer is 2 and the database is read-only, and reads 0 in all
        // other cases.
        const bool inDb = c.quits && !c.readOnly;
        EXPECT_EQ(db.Selected(), inDb ? std::make_pair(0, 1) : std::make_pair(1, 0)) << c.what;
        EXPECT_EQ(ReadUserLanguage(userFile), c.quits && c.readOnly ? 2 : 0) << c.what;
        if (c.quits) {
            EXPECT_EQ(w.shell.quits, std::vector<int>{0}) << c.what;
            EXPECT_EQ(w.context.GetLanguage(), kLanguageChinese) << c.what;
        } else {
            EXPECT_TRUE(w.shell.quits.empty()) << c.what;
            EXPECT_EQ(w.context.GetLanguage(), kLanguageEnglish) << c.what;
        }
    }
}

// The user's own choice is read first; a switch stored in a writable database drops it.
TEST(LanguageStoreTest, UserChoiceIsReadFirstAndDroppedWhenTheDatabaseTakesIt) {
    ResourceDbCopy db;
    const std::string userFile = db.Path() + ".user/zmt-drive-studio/language";
    // With no file yet the user choice reads 0.
    EXPECT_EQ(ReadUserLanguage(userFile), 0);
    ASSERT_TRUE(WriteUserLanguage(userFile, 2));
    EXPECT_EQ(ReadUserLanguage(userFile), 2);
    ResourceTexts texts;
    // The user's choice is passed to the loader, so the loaded texts are language 2 although the
    // database still selects 1.
    ASSERT_TRUE(LoadResourceTexts(db.Path(), texts, nullptr, ReadUserLanguage(userFile)));
    EXPECT_EQ(texts.language, 2);
    // Storing into the writable database clears the user file (it reads 0 again) and sets the
    // database flags.
    ASSERT_TRUE(StoreLanguageChoice(db.Path(), userFile, 1));
    EXPECT_EQ(ReadUserLanguage(userFile), 0);
    EXPECT_EQ(db.Selected(), std::make_pair(1, 0));
    { std::ofstream(userFile) << "7\n"; }
    EXPECT_EQ(ReadUserLanguage(userFile), 0);
    std::error_code ec;
    fs::remove_all(db.Path() + ".user", ec);
}

TEST(LanguageSwitchTest, AcceptedSwitchToEnglish) {
    MainWindowFixture w;
    ResourceDbCopy db;
    // The copy starts with Chinese (index 2) stored, so accepting English has to move the flag
    // back to row 1.
    ASSERT_TRUE(StoreSelectedLanguage(db.Path(), 2));
    w.controller.Language().SetResourceDatabasePath(db.Path());
    w.context.SetLanguage(kLanguageChinese);
    // Answer 2 accepts the question.
    w.shell.answers = {2};
    ASSERT_EQ(SysMenuCommand(w.context, kSysMenuEnglish), SysMenuAction::SwitchLanguage);
    w.controller.HandleOwnMessage(UM_SWITCH_LANGUAGE, 0, 0);
    EXPECT_EQ(db.Selected(), std::make_pair(1, 0));
    EXPECT_EQ(w.shell.quits, std::vector<int>{0});
}

// A language item returns SwitchLanguage and changes the context's language only when it differs
// from the current one; language 0 does not switch with MenuChinese, and the exit item returns
// Quit without touching the language.
TEST(SysMenuTest, CommandsChangeTheLanguageOnlyWhenItIsTheOther) {
    AppContext ctx;
    struct Case {
        int language;
        const char* item;
        SysMenuAction action;
        int after;
    };
    const Case cases[] = {
        {1, "MenuChinese", SysMenuAction::SwitchLanguage, 2},
        {2, "MenuChinese", SysMenuAction::None, 2},
        {2, "MenuEnglish", SysMenuAction::SwitchLanguage, 1},
        {1, "MenuEnglish", SysMenuAction::None, 1},
        {1, "MenuExit", SysMenuAction::Quit, 1},
        {1, "MenuSeparator", SysMenuAction::None, 1},
        {1, "MenuVersion", SysMenuAction::None, 1},
        {0, "MenuChinese", SysMenuAction::None, 0},
    };
    for (const Case& c : cases) {
        ctx.SetLanguage(c.language);
        EXPECT_EQ(SysMenuCommand(ctx, c.item), c.action) << c.language << " " << c.item;
        EXPECT_EQ(ctx.GetLanguage(), c.after) << c.language << " " << c.item;
    }
}

// The menu layout built with stand-ins for the menu classes: a list and its rows.
class MenuStandIns : public ui::ControlFactory {
  public:
    std::unique_ptr<ui::ControlUI> CreateControl(std::string_view name) override {
        if (ui::EqualsNoCase(name, "Menu")) return ui::LayoutBuilder::CreateBuiltin("List");
        if (ui::EqualsNoCase(name, "MenuElement"))
            return ui::LayoutBuilder::CreateBuiltin("ListContainerElement");
        return nullptr;
    }
};

class SysMenuLayoutTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SysMenuLayoutTest, TheItemsTheMenuActsOnAreThereAndTheActiveLanguageIsMarked) {
    // The resource path is static, so each skin's layout file is found under that skin's folder.
    ui::PaintManager::SetResourcePath(SkinFolder(GetParam()));
    ui::PaintManager menu;
    MenuStandIns factory;
    ui::LayoutBuilder builder;
    auto root = builder.BuildFile(kSysMenuLayoutFile, &factory, &menu);
    ASSERT_NE(root, nullptr);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(builder.Messages().empty()) << builder.Messages().front().ToString();
    menu.AttachDialog(std::move(root));
    auto* list = dynamic_cast<ui::ListUI*>(menu.GetRoot());
    ASSERT_NE(list, nullptr);
    // Five rows in the menu's list.
    ASSERT_EQ(list->GetCount(), 5);
    // The items are found by name, each a row of the menu's list.
    auto item = [&](std::string_view name) {
        ui::ControlUI* c = menu.FindControl(name);
        EXPECT_NE(c, nullptr) << name;
        // A missing item fails both checks; -1 keeps the index check from calling GetItemItem on
        // null.
        EXPECT_GE(c ? list->GetItemIndex(c) : -1, 0) << name;
        return c;
    };
    // Each language row carries an option whose selection marks the active language.
    EXPECT_EQ(menu.FindSubControlByName(item(kSysMenuChinese), "SelectChinese")->GetClass(),
              "OptionUI");
    EXPECT_EQ(menu.FindSubControlByName(item(kSysMenuEnglish), "SelectEnglish")->GetClass(),
              "OptionUI");
    item(kSysMenuExit);

    auto selected = [&](const char* name) {
        // The cast relies on both options being OptionUI, which the checks above have established.
        return static_cast<ui::OptionUI*>(menu.FindControl(name))->IsSelected();
    };
    MarkActiveLanguage(menu, kLanguageChinese);
    EXPECT_TRUE(selected("SelectChinese"));
    EXPECT_FALSE(selected("SelectEnglish"));
    MarkActiveLanguage(menu, kLanguageEnglish);
    EXPECT_FALSE(selected("SelectChinese"));
    EXPECT_TRUE(selected("SelectEnglish"));
    // With index 0 the English option stays selected.
    MarkActiveLanguage(menu, 0);
    EXPECT_TRUE(selected("SelectEnglish"));
}

// Both the English and the Chinese skin must provide the same menu items.
INSTANTIATE_TEST_SUITE_P(BothSkins, SysMenuLayoutTest, ::testing::Values("EN", "CN"));

}  // namespace
}  // namespace zmt::test
