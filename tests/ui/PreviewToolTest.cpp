// zmt-ui-preview as a skin author runs it: hand-written layouts, their dumps and reports.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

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

// Every layout file of both shipped skins builds; the only elements the preview does not
// know are the program's own panels (its main window creates them).
TEST(PreviewTool, BuildsEveryShippedLayoutOfBothSkins) {
    for (const char* lang : {"EN", "CN"}) {
        std::string skin = std::string(ZMT_SKIN_ROOT) + "/" + lang;
        for (const char* file :
             {"MainWindow.xml", "MessageBox.xml", "SampleSetting.xml", "SysMenu.xml"}) {
            SCOPED_TRACE(std::string(lang) + "/" + file);
            ToolRun r = Preview(skin + "/" + file + " --dump", true);
            EXPECT_EQ(r.status, 0) << r.out.substr(0, 400);
            std::string errors;
            size_t at = 0;
            while ((at = r.out.find(".xml:", at)) != std::string::npos) {
                size_t end = r.out.find('\n', at);
                std::string line = r.out.substr(at, end - at);
                if (!Has(line, "unknown element <NetBus>") &&
                    !Has(line, "unknown element <MonitorNet>") &&
                    !Has(line, "unknown element <SampleSetting>"))
                    errors += line + "\n";
                at = end;
            }
            EXPECT_EQ(errors, "");
        }
    }
    ToolRun menu = Preview(std::string(ZMT_SKIN_ROOT) + "/EN/SysMenu.xml --dump");
    EXPECT_TRUE(Has(menu.out, "\"name\": \"MenuExit\""));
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
