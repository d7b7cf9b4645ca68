// The message box: the three buttons close the box, which answers 1, 2 and 3; the
// text comes from the context's message texts with the number as error code, an unknown
// number shows the resource error text; both skins have every control; an answer given in
// advance closes the box at once; closing it from the window manager counts as the close
// control.

#include <gtest/gtest.h>

#include "ScreenTestUtil.h"
#include "app/AppContext.h"
#include "app/MessageBox.h"
#include "ui/automation/Answers.h"
#include "ui/sdl/LoopInternal.h"

namespace zmt::ui::test {
namespace {

class MessageBoxTest : public ScreenTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        PaintManager::SetResourcePath(std::string(ZMT_SKIN_ROOT) + "/" + GetParam());
        App().SetMessageTexts({"", "First message", "Second message"});
    }
    // Runs `inBox` inside the box's modal loop, then shows text `index` (with `detail`);
    // `shown` receives the text the box shows. Answers the box's answer.
    int Show(int index, std::function<void(WindowBase*)> inBox, const std::string& extra = {},
             std::string* shown = nullptr) {
        PostTask([inBox, shown] {
            WindowBase* box = detail::TopWindow();
            ASSERT_NE(box, nullptr);
            if (shown) *shown = box->GetPaintManager()->FindControl("Edit_HelpShow")->GetText();
            inBox(box);
        });
        return ShowMessageBox(index, nullptr, extra);
    }
};

TEST_P(MessageBoxTest, ButtonsAnswerTheirResults) {
    struct Case {
        const char* button;
        int result;
    } cases[] = {{"close_praph_btn", 1}, {"MessageBoxOKBtn", 2}, {"MessageBoxCancelBtn", 3}};
    for (const auto& c : cases) {
        std::string name;
        const int answer = Show(1, [&](WindowBase* box) {
            name = box->GetName();
            PaintManager* pm = box->GetPaintManager();
            pm->DoLayout();
            pm->Click(pm->FindControl(c.button));
        });
        EXPECT_EQ(name, "MessageBox");
        EXPECT_EQ(answer, c.result) << c.button;
        EXPECT_EQ(detail::TopWindow(), nullptr);
    }
}

TEST_P(MessageBoxTest, ShowsTextAndNumberOrTheResourceError) {
    struct Case {
        int index;
        const char* text;
    } cases[] = {{2, "Second message"},
                 {1, "First message"},
                 {3, "Resource Database Error!"},
                 {0, "Resource Database Error!"},
                 {-4, "Resource Database Error!"}};
    for (const auto& c : cases) {
        std::string code, text;
        Show(c.index, [&](WindowBase* box) {
            PaintManager* pm = box->GetPaintManager();
            code = pm->FindControl("Edit_ErrorCode")->GetText();
            text = pm->FindControl("Edit_HelpShow")->GetText();
            static_cast<MessageBoxWnd*>(box)->Answer(kResultOk);
        });
        EXPECT_EQ(code, std::to_string(c.index));
        EXPECT_EQ(text, c.text);
    }
}

TEST_P(MessageBoxTest, PendingAnswerAndWindowManagerClose) {
    automation::SetPendingAnswer("3");
    EXPECT_EQ(ShowMessageBox(1, nullptr), 3);
    EXPECT_FALSE(automation::HasPendingAnswer());

    // A box closed by the window manager answers like its close control.
    EXPECT_EQ(Show(1, [](WindowBase* box) { box->SendMessage(msg::kSysCommand, msg::kScClose); }),
              1);
}

TEST_P(MessageBoxTest, AnswersAreReturnedAndKeysAnswer) {
    struct Case {
        int key;
        int result;
    } cases[] = {{kKeyReturn, kResultOk}, {kKeyEscape, kResultCancel}};
    for (const auto& c : cases) {
        EXPECT_EQ(Show(1, [&](WindowBase* box) { box->SendMessage(msg::kKeyDown, c.key); }),
                  c.result);
    }
    int answer = 0;
    PostTask([] { static_cast<MessageBoxWnd*>(detail::TopWindow())->Answer(kResultCancel); });
    answer = ShowMessageBox(2, nullptr);
    EXPECT_EQ(answer, kResultCancel);
}

TEST_P(MessageBoxTest, QuestionsLookLikeQuestions) {
    App().SetMessageTexts({"", "The port is open.", "Switch now?", "现在切换吗？"});
    struct Case {
        int index;
        bool question;
    } cases[] = {{1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        bool question = !c.question, questionRow = !c.question, errorRow = c.question;
        Show(c.index, [&](WindowBase* box) {
            auto* mb = static_cast<MessageBoxWnd*>(box);
            question = mb->IsQuestion();
            questionRow = mb->Manager().FindControl("QuestionRow")->IsVisible();
            errorRow = mb->Manager().FindControl("ErrorCodeRow")->IsVisible();
            mb->Answer(kResultOk);
        });
        EXPECT_EQ(question, c.question) << c.index;
        EXPECT_EQ(questionRow, c.question) << c.index;
        EXPECT_EQ(errorRow, !c.question) << c.index;
    }
}

TEST_P(MessageBoxTest, ALongListShowsItsFirstLinesAndHowManyMore) {
    const bool chinese = std::string(GetParam()) == "CN";
    App().SetLanguage(chinese ? kLanguageChinese : kLanguageEnglish);
    // 38,000 refused devices, and one line far longer than a box can show.
    std::string detail(5000, 'w');
    for (int i = 0; i < 38000; ++i)
        detail += "\nAV600 @ " + std::to_string(i % 247 + 1) + ": taken";
    std::string text;
    Show(
        1, [](WindowBase* box) { static_cast<MessageBoxWnd*>(box)->Answer(kResultOk); }, detail,
        &text);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The message, the long line cut, the first devices, then the count of the rest.
    ASSERT_EQ(lines.size(), kMaxMessageLines + 1);
    EXPECT_EQ(lines[0], "First message");
    EXPECT_EQ(lines[1], std::string(kMaxMessageLineBytes, 'w') + "...");
    EXPECT_EQ(lines[2], "AV600 @ 1: taken");
    const std::string more = std::to_string(38002 - kMaxMessageLines);
    EXPECT_EQ(lines.back(), chinese ? "……另有 " + more + " 行" : "... and " + more + " more");
    App().SetLanguage(kLanguageEnglish);
}

TEST_P(MessageBoxTest, BoxThatCannotBeShownAnswersNoAnswer) {
    // A skin without the box's layout: the window cannot be created.
    PaintManager::SetResourcePath(std::string(ZMT_SKIN_ROOT) + "/no-such-skin");
    EXPECT_EQ(ShowMessageBox(22, nullptr), kResultClosed);
}

INSTANTIATE_TEST_SUITE_P(Skins, MessageBoxTest, ::testing::Values("EN", "CN"));

}  // namespace
}  // namespace zmt::ui::test
