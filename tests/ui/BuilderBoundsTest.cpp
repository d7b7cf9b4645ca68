// The layout reader is bounded: the controls one build makes, the files it reads (regular
// files of at most 4 MiB only), and defaults of the window reach included files too.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "tests/ui/UiTestUtil.h"
#include "ui/ContainerUI.h"
#include "ui/XmlTree.h"

namespace zmt::ui {
namespace {

// A folder of its own under /tmp, removed with its files.
struct TempFolder {
    std::string path;
    TempFolder() {
        // mkdtemp fills in the trailing XXXXXX in place, so the template has to be a writable
        // array and not a string literal.
        char tmpl[] = "/tmp/zmt-ui-bounds-XXXXXX";
        path = mkdtemp(tmpl);
    }
    // The path is single-quoted for the shell, so the folder and every file written into it are
    // removed together.
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete on disk before its full path is returned and used.
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name) << text;
        return path + "/" + name;
    }
};

// Puts each message on its own line, so one find can search them all and a failed expectation can
// print the whole report.
std::string Joined(const LayoutBuilder& b) {
    std::string out;
    for (const auto& m : b.Messages()) out += m.ToString() + "\n";
    return out;
}

TEST(BuilderBounds, ASelfIncludeStopsAtTheControlLimit) {
    TempFolder dir;
    // The file includes itself six times at every level, so the tree would grow without end. The
    // build must stop at the control limit and say so.
    std::string file = dir.Write(
        "self.xml",
        "<VerticalLayout>\n<Include source=\"self.xml\" count=\"6\"/>\n</VerticalLayout>\n");
    // Runs once with a small limit and once with the builder's default limit.
    for (int limit : {2000, LayoutBuilder::kDefaultControlLimit}) {
        LayoutBuilder builder;
        builder.SetControlLimit(limit);
        auto start = std::chrono::steady_clock::now();
        auto root = builder.BuildFile(file);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_NE(root, nullptr);
        int controls = 0;
        // The callback counts each control and returns false, so the search never stops early and
        // walks the whole tree.
        root->FindControl([&](ControlUI*) { return ++controls, false; }, kFindAll);
        EXPECT_LE(controls, limit);
        std::string messages = Joined(builder);
        EXPECT_NE(
            messages.find(": the layout builds more than " + std::to_string(limit) + " controls"),
            std::string::npos)
            << messages;
        // Reaching the limit must not flood the report: at most kMaxMessages plus two messages.
        EXPECT_LE(builder.Messages().size(), LayoutBuilder::kMaxMessages + 2);
        EXPECT_LT(seconds, 60.0);  // bounded, not minutes
    }
}

TEST(BuilderBounds, OnlyRegularFilesOfAtMost4MiBAreRead) {
    TempFolder dir;
    // A named pipe would block a reader until a writer opened it, so it has to be refused without
    // being read.
    ASSERT_EQ(mkfifo((dir.path + "/fifo.xml").c_str(), 0600), 0);
    // 5u << 20 is 5 MiB of text, past the 4194304-byte (4 MiB) bound.
    std::string big =
        dir.Write("big.xml", "<Control text=\"" + std::string(5u << 20, 'x') + "\"/>");
    std::string host = dir.Write("host.xml",
                                 "<VerticalLayout>\n"
                                 "<Include source=\"/dev/zero\"/>\n"
                                 "<Include source=\"fifo.xml\"/>\n"
                                 "<Include source=\"big.xml\"/>\n"
                                 "<Include source=\"" +
                                     dir.path +
                                     "\"/>\n"
                                     "<Control name=\"after\"/>\n"
                                     "</VerticalLayout>\n");
    LayoutBuilder builder;
    auto root = builder.BuildFile(host);
    ASSERT_NE(root, nullptr);
    std::string messages = Joined(builder);
    EXPECT_NE(messages.find("host.xml:2: cannot include /dev/zero: /dev/zero: not a regular file"),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find("host.xml:3: cannot include fifo.xml"), std::string::npos);
    EXPECT_NE(messages.find("host.xml:4: cannot include big.xml"), std::string::npos);
    EXPECT_NE(messages.find("is larger than 4194304 bytes"), std::string::npos);
    EXPECT_NE(messages.find("host.xml:5: cannot include"), std::string::npos);
    // Only "after" may appear as a child, so no refused include adds anything to the layout.
    EXPECT_EQ(dynamic_cast<ContainerUI&>(*root).GetCount(), 1);

    // Each refused path is refused again when it is built directly or loaded as an XmlDocument,
    // and the document must leave a non-empty error.
    for (const std::string& path : {std::string("/dev/zero"), dir.path + "/fifo.xml", big}) {
        LayoutBuilder b;
        EXPECT_EQ(b.BuildFile(path), nullptr);
        XmlDocument doc;
        EXPECT_FALSE(doc.LoadFromFile(path)) << path;
        EXPECT_FALSE(doc.GetLastError().empty());
    }
}

TEST(BuilderBounds, DefaultsOfTheWindowApplyInsideIncludedFiles) {
    TempFolder dir;
    dir.Write("row.xml", "<HorizontalLayout><Button name=\"inner\"/></HorizontalLayout>");
    // The window's Default gives every Button a height of 30. The button inside row.xml must get
    // it too, not only the one written in main.xml.
    std::string main = dir.Write("main.xml", R"(<Window size="200,100">
  <Default name="Button" value="height=&quot;30&quot;"/>
  <VerticalLayout><Include source="row.xml"/><Button name="outer"/></VerticalLayout>
</Window>)");
    ManualClock clock;
    PaintManager pm(&clock);
    LayoutBuilder builder;
    auto root = builder.BuildFile(main, nullptr, &pm);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(builder.Messages().empty()) << Joined(builder);
    // AttachDialog takes the root over from the builder; controls are looked up by name only after
    // that.
    pm.AttachDialog(std::move(root));
    EXPECT_EQ(pm.FindControl("outer")->GetFixedHeight(), 30);
    EXPECT_EQ(pm.FindControl("inner")->GetFixedHeight(), 30);
}

}  // namespace
}  // namespace zmt::ui
