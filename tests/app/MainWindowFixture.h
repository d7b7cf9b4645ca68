/*
 * Builds the main window's layout headless from a skin folder into a PaintManager, with
 * MainFrameController acting as the layout's control factory and as a notifier, while FakeShell
 * stands in for the window system. FakeShell records each quit, message, text, dialog and opened
 * window, answers message boxes and path dialogs from queues the test fills beforehand, and
 * reports a link as open according to three per-medium flags. A test sets those flags and queues,
 * drives the window with Click, SendNotify or controller messages, and then checks what the shell
 * recorded. The members are constructed in declaration order, so context and manager exist before
 * shell and controller are built from them.
 */
#pragma once
// The main window's layout built headless into a paint manager, with its controller and a
// shell double that records what the window system would have done.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/MainFrameController.h"
#include "comm/Link.h"
#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"

namespace zmt::test {

inline std::string SkinFolder(const std::string& language) {
    // "EN" gives ZMT_SOURCE_DIR followed by "/resources/skin/2.0/EN".
    return std::string(ZMT_SOURCE_DIR) + "/resources/skin/2.0/" + language;
}

class FakeShell : public MainFrameShell {
  public:
    explicit FakeShell(AppContext&) {}

    void PostQuit(int code) override { quits.push_back(code); }
    void Minimize() override { ++minimized; }
    // Records the message and answers it with the next prepared result (1 when none).
    int ShowMessage(int textIndex) override {
        messages.push_back(textIndex);
        int result = kResultClosed;
        if (!answers.empty()) {
            result = answers.front();
            answers.pop_front();
        }
        return result;
    }
    // Records the text; `whileShown` runs as if the modal box's loop ran posted tasks.
    void ShowText(const std::string& text, const std::string& caption) override {
        texts.push_back(caption + ":" + text);
        if (whileShown) whileShown();
    }
    void ShowMessageWithDetail(int textIndex, const std::string& detail) override {
        // The detail is recorded, and then the text index also goes through ShowMessage, so it
        // appears in messages as well and consumes one prepared answer.
        details.emplace_back(textIndex, detail);
        ShowMessage(textIndex);
    }
    void OpenNetSettings() override { ++settingsOpened; }
    void OpenDeviceManager(ui::ControlUI* card) override { deviceManagerCards.push_back(card); }
    void OpenBusSearch() override { ++searchesOpened; }
    void OpenNewProject() override {
        ++wizardsOpened;
        // Runs while the wizard counts as open, letting a test act in the middle of the command.
        if (onNewProject) onNewProject();
    }
    // Answers with the next prepared path (cancelled when none).
    std::optional<std::string> AskProjectPath(ProjectDialog dialog) override {
        projectDialogs.push_back(dialog);
        if (projectPaths.empty()) return std::nullopt;
        std::optional<std::string> path = projectPaths.front();
        projectPaths.pop_front();
        return path;
    }
    // Open as the flag of its medium says.
    bool IsLinkOpen(const Link& link) const override {
        // The link's card type is compared against each medium in index order, and the flag at the
        // matching index answers; the array has to follow MediumAt's order, and a type matching no
        // medium reports closed.
        const bool* open[] = {&rs485Open, &canOpen, &usbOpen};
        for (int i = 0; i < kMediaCount; ++i)
            if (MediumAt(i).cardType == link.Medium().cardType) return *open[i];
        return false;
    }

    std::vector<int> quits;
    int minimized = 0;
    std::vector<int> messages;
    // A deque so the answers are taken front-first in the order the test prepared them.
    std::deque<int> answers;
    std::vector<std::string> texts;
    std::function<void()> whileShown;
    std::vector<ui::ControlUI*> deviceManagerCards;
    int wizardsOpened = 0;
    std::function<void()> onNewProject;  // what the wizard does while it is open
    std::vector<std::pair<int, std::string>> details;
    int settingsOpened = 0;
    std::vector<ProjectDialog> projectDialogs;
    // nullopt entries queue a cancelled dialog among the prepared paths.
    std::deque<std::optional<std::string>> projectPaths;
    int searchesOpened = 0;
    bool rs485Open = false;
    bool canOpen = false;
    bool usbOpen = false;
};

class MainWindowFixture {
  public:
    explicit MainWindowFixture(const std::string& language = "EN")
        : shell(context), controller(manager, shell, &context) {
        ui::PaintManager::SetResourcePath(SkinFolder(language));
        // Thirty texts, all empty except the two link captions the layout test checks.
        std::vector<std::string> texts(30);
        texts[kTextConnectCaption] = "Connect";
        texts[kTextDisconnectCaption] = "Disconnect";
        context.SetMessageTexts(texts);
        // The language starts as English whatever skin folder is used.
        context.SetLanguage(kLanguageEnglish);
        ui::LayoutBuilder builder;
        // The controller is the factory for the layout's own control classes.
        auto root = builder.BuildFile("MainWindow.xml", &controller, &manager);
        for (const auto& m : builder.Messages()) buildMessages.push_back(m.ToString());
        // Recorded rather than asserted, so a layout test can check it and print the build
        // messages.
        built = root != nullptr;
        manager.AttachDialog(std::move(root));
        // The destructor removes this notifier before any member is destroyed, so the manager
        // never holds a pointer to the controller once it is gone.
        manager.AddNotifier(&controller);
        manager.SetClientSize({1280, 800});
        controller.OnLayoutAttached();
        manager.Pump();  // "windowinit", layout
    }
    ~MainWindowFixture() { manager.RemoveNotifier(&controller); }

    ui::ControlUI* Find(const std::string& name) const { return manager.FindControl(name); }
    void Click(const std::string& name) {
        ui::ControlUI* c = Find(name);
        ASSERT_NE(c, nullptr) << name;
        // Sends the click notification directly, without the option group's selection handling
        // that manager.Click goes through.
        manager.SendNotify(c, ui::notify::kClick);
    }

    AppContext context;
    ui::PaintManager manager;
    FakeShell shell;
    MainFrameController controller;
    std::vector<std::string> buildMessages;
    bool built = false;
};

}  // namespace zmt::test
