// zmt-ui-preview as a skin author runs it: hand-written layouts, their dumps and reports.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs the tool with `args` (stderr joined to stdout when `withErrors`).
ToolRun Preview(const std::string& args, bool withErrors = false) {
    const char* bin = std::getenv("ZMT_BIN_DIR");
    std::string cmd = std::string(bin ? bin : ".") + "/zmt-ui-preview " + args +
                      (withErrors ? " 2>&1" : " 2>/dev/null");
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string Layout(const char* name) {
    return std::string(ZMT_UI_TEST_LAYOUTS) + "/" + name;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(PreviewTool, DumpsAHandWrittenParameterPage) {
    ToolRun r = Preview(Layout("param_area.xml") + " --dump");
    ASSERT_EQ(r.status, 0) << r.out;
    // The window's own size, the tree on the left, the list beside it with eleven columns.
    EXPECT_TRUE(Has(r.out,
                    "\"name\": \"page\",\n  \"userdata\": \"\",\n  \"text\": \"\",\n"
                    "  \"rect\": [0, 0, 900, 500]"))
        << r.out.substr(0, 400);
    EXPECT_TRUE(Has(r.out, "\"name\": \"ParamsettingTree\""));
    EXPECT_TRUE(Has(r.out, "\"rect\": [0, 32, 220, 478]"));
    EXPECT_TRUE(Has(r.out, "\"name\": \"ParameterList\""));
    EXPECT_TRUE(Has(r.out, "\"rect\": [220, 32, 900, 478]"));
    EXPECT_TRUE(Has(r.out, "\"text\": \"Default\",\n"));
    EXPECT_TRUE(Has(r.out, "\"items\": 0"));
    EXPECT_TRUE(Has(r.out, "\"name\": \"WriteSelected\""));
    EXPECT_TRUE(Has(r.out, "\"enabled\": false"));
    EXPECT_TRUE(Has(r.out, "\"value\": 0"));
}

// Every layout file of both shipped skins builds, and no text is cut by its control: at the
// window's own size and at its smallest, in both languages, and the main window also with
// the large font of its font switch. The only elements the preview does not know are the
// program's own classes (their windows' control factories create them; the layouts they
// are built from are checked on their own).
TEST(PreviewTool, EveryShippedLayoutBuildsAndShowsItsTextsWhole) {
    const std::set<std::string> programElements = {"NetBus",
                                                   "MonitorNet",
                                                   "SampleSetting",
                                                   "Inventer",
                                                   "Servo",
                                                   "FriendList",
                                                   "InventerMonitorGroup",
                                                   "MonitorList",
                                                   "MonitorListElement",
                                                   "PollCheckBox",
                                                   "TrendChart"};
    int files = 0;
    for (const char* lang : {"EN", "CN"}) {
        const fs::path skin = fs::path(ZMT_SKIN_ROOT) / lang;
        for (const auto& entry : fs::directory_iterator(skin)) {
            const std::string file = entry.path().filename().string();
            if (entry.path().extension() != ".xml" || file == "DeviceList.xml") continue;
            std::vector<std::string> runs = {""};
            if (file == "MainWindow.xml") runs = {"", " --font 0", " --size 1000x600 --font 0"};
            for (const std::string& extra : runs) {
                SCOPED_TRACE(std::string(lang) + "/" + file + extra);
                ++files;
                ToolRun r = Preview(entry.path().string() + " --check-text" + extra, true);
                std::string errors;
                std::istringstream lines(r.out);
                for (std::string line; std::getline(lines, line);) {
                    if (!Has(line, ".xml") || Has(line, "nothing was built")) continue;
                    const size_t open = line.find("unknown element <");
                    if (open != std::string::npos &&
                        programElements.count(
                            line.substr(open + 17, line.find('>', open) - open - 17)))
                        continue;
                    errors += line + "\n";
                }
                EXPECT_EQ(errors, "");
                // A card or a monitor group is itself a program class: nothing to build here.
                if (Has(r.out, "nothing was built")) continue;
                EXPECT_EQ(r.status, 0) << r.out.substr(0, 400);
            }
        }
    }
    EXPECT_GT(files, 40);
    ToolRun menu = Preview(std::string(ZMT_SKIN_ROOT) + "/EN/SysMenu.xml --dump");
    EXPECT_TRUE(Has(menu.out, "\"name\": \"MenuExit\""));
}

// The check finds a cut text and names its control; a font the layout lacks is refused.
TEST(PreviewTool, TextCheckNamesWhatIsCut) {
    ToolRun r = Preview(Layout("cut_text.xml") + " --check-text", true);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_TRUE(Has(r.out, "text cut: narrow \"Remove ticked\" needs ")) << r.out;
    EXPECT_TRUE(Has(r.out, "text cut: LabelUI#1 \"A heading that is far too long\"")) << r.out;
    EXPECT_FALSE(Has(r.out, "\"Fits\"")) << r.out;
    EXPECT_FALSE(Has(r.out, "\"Hidden page text that is far too long\"")) << r.out;
    EXPECT_TRUE(Has(r.out, "\"Second page text that is far too long\"")) << r.out;
    EXPECT_EQ(Preview(Layout("cut_text.xml") + " --check-text --font 7").status, 1);
}

TEST(PreviewTool, SizeOptionAndReportsOfUnknownElements) {
    ToolRun r = Preview(Layout("window.xml") + " --size 500x400 --dump", true);
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.out, "window.xml:37: unknown element <Bogus>")) << r.out.substr(0, 300);
    EXPECT_TRUE(Has(r.out, "window.xml:38: unknown attribute 'colour' of <Label>"));
    EXPECT_TRUE(Has(r.out, "\"rect\": [0, 0, 500, 400]"));
    EXPECT_TRUE(Has(r.out, "\"page\": 1"));
    EXPECT_TRUE(Has(r.out, "\"selected\": true"));
    EXPECT_TRUE(Has(r.out, "\"items\": 2"));
}

TEST(PreviewTool, BadArgumentsAndMissingFiles) {
    EXPECT_EQ(Preview("").status, 2);
    EXPECT_EQ(Preview(Layout("window.xml") + " --size 12 --dump").status, 2);
    EXPECT_EQ(Preview(Layout("window.xml") + " --bogus").status, 2);
    ToolRun missing = Preview(Layout("no-such-file.xml") + " --dump", true);
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Has(missing.out, "cannot read the layout file"));
}

}  // namespace
