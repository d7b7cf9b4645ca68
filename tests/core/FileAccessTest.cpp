// The one way files are read and saved: no reader waits on a FIFO or reads past its limit,
// a save keeps the mode of the file it replaces, and what a killed save left behind is
// recognised by its name and removed by the next save into that folder.

#include "core/FileAccess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zmt {
namespace {

namespace fs = std::filesystem;

class Folder {
  public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "zmt-files-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::string path_;
};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(FileAccessTest, OnlyRegularFilesWithinTheLimitAreRead) {
    Folder dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(dir.File("ten")) << "0123456789";
    const struct {
        std::string path;
        std::size_t limit;
        FileRead result;
        const char* told;
    } cases[] = {
        {dir.File("ten"), 10, FileRead::Ok, ""},
        {dir.File("ten"), 9, FileRead::TooLarge, "larger than 9 bytes"},
        {fifo, 100, FileRead::NotRegular, "not a regular file"},  // no writer: never waits
        {dir.File(""), 100, FileRead::NotRegular, "not a regular file"},
        {"/dev/zero", 100, FileRead::NotRegular, "not a regular file"},
        {dir.File("missing"), 100, FileRead::Missing, "No such file"},
    };
    for (const auto& c : cases) {
        std::string text = "stale", error;
        EXPECT_EQ(ReadFileBounded(c.path, c.limit, text, &error), c.result) << c.path;
        if (c.result == FileRead::Ok) {
            EXPECT_EQ(text, "0123456789");
        } else {
            EXPECT_TRUE(text.empty()) << c.path;
            EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.told), std::string::npos) << error;
        }
    }
    EXPECT_TRUE(IsRegularFile(dir.File("ten")));
    EXPECT_FALSE(IsRegularFile(fifo));
}

TEST(FileAccessTest, ASaveKeepsTheModeOfTheFileItReplaces) {
    Folder dir;
    const std::string path = dir.File("plant.ZMTProj");
    for (const mode_t mode : {0600, 0640, 0664, 0444}) {
        ASSERT_TRUE(WriteFileAtomically(path, "before"));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(path, "after", &error)) << error;
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(Contents(path), "after");
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        fs::remove(path);
    }
    // A new file gets what the umask allows.
    const mode_t old = ::umask(077);
    ASSERT_TRUE(WriteFileAtomically(dir.File("private"), "x"));
    ::umask(022);
    ASSERT_TRUE(WriteFileAtomically(dir.File("shared"), "x"));
    ::umask(old);
    EXPECT_EQ(ModeOf(dir.File("private")), 0600u);
    EXPECT_EQ(ModeOf(dir.File("shared")), 0644u);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"private", "shared"}));
}

// A child starts a save and is killed by SIGKILL in the middle of writing it.
pid_t KilledSave(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Writing past the size limit raises SIGXFSZ, whose handler ends the child by SIGKILL
        // with its temporary half written.
        struct sigaction onLimit {};
        onLimit.sa_handler = [](int) { ::raise(SIGKILL); };
        ::sigaction(SIGXFSZ, &onLimit, nullptr);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        WriteFileAtomically(path, std::string(100000, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    return child;
}

TEST(FileAccessTest, WhatAKilledSaveLeftIsRemovedByTheNextSaveToThatFolder) {
    Folder dir;
    const std::string path = dir.File("drive.parameters");
    ASSERT_TRUE(WriteFileAtomically(path, "kept"));
    const pid_t dead = KilledSave(path);
    // The temporary is recognisable by its name; the file itself is untouched.
    const std::string left = "." + std::string("drive.parameters") +
                             std::string(kSaveTemporaryMarker) + std::to_string(dead) + "-";
    std::vector<std::string> names = dir.Names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(left, 0), 0u) << names[0];
    EXPECT_EQ(Contents(path), "kept");
    // A save in progress in a running process (here: the parent's) is never touched, nor a
    // file that only looks like a temporary.
    const std::string running = dir.File(".other" + std::string(kSaveTemporaryMarker) +
                                         std::to_string(::getppid()) + "-abcdef");
    const std::string lookalike = dir.File(".notes" + std::string(kSaveTemporaryMarker) + "x");
    std::ofstream(running) << "saving";
    std::ofstream(lookalike) << "mine";
    // The next save into the folder, of any file, clears the killed save's temporary.
    ASSERT_TRUE(WriteFileAtomically(dir.File("report.txt"), "report"));
    names = dir.Names();
    EXPECT_EQ(names, (std::vector<std::string>{".notes" + std::string(kSaveTemporaryMarker) + "x",
                                               ".other" + std::string(kSaveTemporaryMarker) +
                                                   std::to_string(::getppid()) + "-abcdef",
                                               "drive.parameters", "report.txt"}));
}

TEST(FileAccessTest, AFailedSaveKeepsTheOldFileAndLeavesNothing) {
    Folder dir;
    const std::string path = dir.File("settings.xml");
    ASSERT_TRUE(WriteFileAtomically(path, "old"));
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir.File("settings.xml/inside"), "x", &error));
    EXPECT_FALSE(WriteFileAtomically(dir.File("missing/settings.xml"), "x", &error));
    EXPECT_NE(error.find("missing/settings.xml: "), std::string::npos) << error;
    EXPECT_FALSE(WriteFileAtomically(dir.File(""), "x", &error));
    EXPECT_FALSE(WriteFileAtomically("", "x", &error));
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"settings.xml"});
}

}  // namespace
}  // namespace zmt
