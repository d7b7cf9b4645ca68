// File dialogs: filter patterns, the folder listing (folders first, hidden entries left
// out), a pending answer, and a dialog driven to open a file and to save with the default
// extension.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "ScreenTestUtil.h"
#include "ui/automation/Answers.h"
#include "ui/sdl/FileDialog.h"
#include "ui/sdl/LoopInternal.h"

namespace zmt::ui::test {
namespace {

namespace fs = std::filesystem;

class FileDialogTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // One folder per process: ctest runs the cases of this fixture side by side.
        dir_ = ::testing::TempDir() + "zmt_file_dialog_" + std::to_string(::getpid());
        // A folder left behind by an earlier process with the same id is cleared first.
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/sub");
        fs::create_directories(dir_ + "/.hidden");
        for (const char* f : {"b.parameters", "a.parameters", "notes.txt", ".secret.parameters"})
            std::ofstream(dir_ + "/" + f) << "x";
    }
    void TearDown() override {
        fs::remove_all(dir_);
        ScreenTest::TearDown();
    }
    std::string dir_;
};

// Several patterns are separated by ";" with optional spaces; an empty filter and "*" match
// everything, and "*.parameters" has to match the end of the name, so ".bak" after it fails.
TEST_F(FileDialogTest, FilterPatterns) {
    struct Case {
        const char* name;
        const char* filter;
        bool match;
    } cases[] = {{"a.parameters", "*.parameters", true},
                 {"a.txt", "*.parameters", false},
                 {"a.txt", "*.parameters; *.txt", true},
                 {"x", "", true},
                 {"x.proj", "*", true},
                 {"a.parameters.bak", "*.parameters", false}};
    for (const auto& c : cases)
        EXPECT_EQ(MatchesFilter(c.name, c.filter), c.match) << c.name << " " << c.filter;
}

TEST_F(FileDialogTest, ListsFoldersFirstWithoutHiddenEntries) {
    // Folders come first with a trailing slash, then matching files in name order; notes.txt fails
    // the filter, and the hidden folder and hidden file are both left out.
    EXPECT_EQ(ListFolder(dir_, "*.parameters"),
              (std::vector<std::string>{"sub/", "a.parameters", "b.parameters"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(ListFolder(dir_ + "/missing", "*").empty());
}

TEST_F(FileDialogTest, PendingAnswerIsThePath) {
    automation::SetPendingAnswer("/tmp/x.parameters");
    // A pending path is returned as the dialog's result, and "0" gives no result.
    EXPECT_EQ(ShowFileDialog(nullptr, {}), std::optional<std::string>("/tmp/x.parameters"));
    automation::SetPendingAnswer("0");
    EXPECT_EQ(ShowFileDialog(nullptr, {}), std::nullopt);
}

TEST_F(FileDialogTest, OpenPicksAnExistingFileSaveAddsTheExtension) {
    FileDialogOptions open;
    open.folder = dir_;
    open.filter = "*.parameters";
    // ShowFileDialog blocks in its own loop, so the posted task runs while the dialog is the top
    // window; DoLayout gives the buttons their positions before they are clicked.
    PostTask([] {
        PaintManager* pm = detail::TopWindow()->GetPaintManager();
        pm->FindControl("fd_name")->SetText("missing.parameters");
        pm->DoLayout();
        pm->Click(pm->FindControl("fd_ok"));  // refused: no such file
        // After the refused name the dialog stays open, so the same task can type an existing name
        // and confirm again.
        pm->FindControl("fd_name")->SetText("b.parameters");
        pm->Click(pm->FindControl("fd_ok"));
    });
    EXPECT_EQ(ShowFileDialog(nullptr, open), std::optional<std::string>(dir_ + "/b.parameters"));

    FileDialogOptions save = open;
    save.mode = FileDialogMode::Save;
    // The typed name "new" has no extension, so "." and the default extension are added and the
    // result is joined to the folder.
    save.defaultExtension = "parameters";
    PostTask([] {
        PaintManager* pm = detail::TopWindow()->GetPaintManager();
        pm->FindControl("fd_name")->SetText("new");
        pm->DoLayout();
        pm->Click(pm->FindControl("fd_ok"));
    });
    EXPECT_EQ(ShowFileDialog(nullptr, save), std::optional<std::string>(dir_ + "/new.parameters"));

    PostTask([] {
        PaintManager* pm = detail::TopWindow()->GetPaintManager();
        pm->DoLayout();
        pm->Click(pm->FindControl("fd_cancel"));
    });
    // Cancel closes the dialog without a result.
    EXPECT_EQ(ShowFileDialog(nullptr, open), std::nullopt);
}

// The dialog speaks its caller's language: its caption, name label, buttons and the refusal
// of a missing file come from the options.
TEST_F(FileDialogTest, ItsWordsAreTheCallersLanguage) {
    FileDialogOptions open;
    open.folder = dir_;
    open.texts.open = "打开";
    open.texts.name = "名称：";
    open.texts.ok = "确定";
    open.texts.cancel = "取消";
    open.texts.noSuchFile = "文件不存在：";
    std::vector<std::string> seen;
    // seen is captured by reference, which is valid because the task runs before ShowFileDialog
    // returns.
    PostTask([&seen] {
        PaintManager* pm = detail::TopWindow()->GetPaintManager();
        for (const char* name : {"fd_title", "fd_name_label", "fd_ok", "fd_cancel"})
            seen.push_back(pm->FindControl(name)->GetText());
        pm->FindControl("fd_name")->SetText("missing.parameters");
        pm->DoLayout();
        pm->Click(pm->FindControl("fd_ok"));
        // The refusal text is the noSuchFile string followed by the typed name.
        seen.push_back(pm->FindControl("fd_status")->GetText());
        pm->Click(pm->FindControl("fd_cancel"));
    });
    EXPECT_EQ(ShowFileDialog(nullptr, open), std::nullopt);
    EXPECT_EQ(seen, (std::vector<std::string>{"打开", "名称：", "确定", "取消",
                                              "文件不存在：missing.parameters"}));
}

}  // namespace
}  // namespace zmt::ui::test
