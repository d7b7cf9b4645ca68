/*
 * Shows a layout file as a real window. RunOnScreen starts the backend and creates a PreviewWnd
 * over the layout. It then applies the requested size, texts and default font, and pumps the
 * window. After that it can report cut texts, write a PNG, and run the message loop with an
 * automation server until the window closes. PreviewWnd prints every notification as a JSON line
 * on stdout, and a click on a control whose name contains close, okbtn or cancelbtn closes it.
 * FindCutTexts measures every hidden page of each tab layout and then puts the shown page back.
 */
#include "ui/preview/Screen.h"

#include <cstdio>
#include <iostream>

#include <functional>
#include <map>
#include <set>

#include "ui/ComboUI.h"
#include "ui/ControlUI.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/Markup.h"
#include "ui/automation/AutomationServer.h"
#include "ui/preview/TextCuts.h"
#include "ui/preview/TreeDump.h"
#include "ui/sdl/Menu.h"
#include "ui/sdl/MessageLoop.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt::ui::preview {

namespace {

// Compares lowered copies of both strings byte by byte. An empty part matches any text, because
// finding an empty string succeeds at position 0.
bool ContainsNoCase(const std::string& text, const std::string& part) {
    std::string a = text, b = part;
    for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a.find(b) != std::string::npos;
}

// A window showing any layout. Every notification is printed as a line of JSON; a click on a
// close, OK or Cancel button (by its name) answers and closes the window.
class PreviewWnd : public SkinWindow {
  public:
    explicit PreviewWnd(std::string layout)
        : SkinWindow(WindowKind::Main), layout_(std::move(layout)) {}
    std::string GetSkinFile() const override { return layout_; }
    std::string_view GetWindowClassName() const override { return "UIPreview"; }
    ControlFactory* GetControlFactory() override { return &Factory(); }
    void Notify(Notification& msg) override {
        // A notification without a sender is printed with an empty sender name, and an empty name
        // never passes the close test below.
        std::string name = msg.sender ? msg.sender->GetName() : std::string();
        std::printf("{\"notify\":\"%s\",\"sender\":\"%s\"}\n", JsonEscape(msg.type).c_str(),
                    JsonEscape(name).c_str());
        // Flushed at once, so a process reading the pipe sees each line when it happens rather
        // than when the buffer fills.
        std::fflush(stdout);
        // Matching is by substring, ignoring case: a button named "btnClose" or "OKBtn" closes the
        // window, and its name is printed as the answer first.
        if (msg.type == notify::kClick &&
            (ContainsNoCase(name, "close") || ContainsNoCase(name, "okbtn") ||
             ContainsNoCase(name, "cancelbtn"))) {
            std::printf("{\"answer\":\"%s\"}\n", JsonEscape(name).c_str());
            std::fflush(stdout);
            // After the window is destroyed, the notification is not handed on to
            // SkinWindow::Notify.
            DestroyWindow();
            return;
        }
        SkinWindow::Notify(msg);
    }

  private:
    std::string layout_;
};

}  // namespace

// The map keyed by spec and text merges repeats. A control outside the tabs is measured once per
// page but reported once. DoLayout runs first, so positions match the page shown now.
std::vector<CutText> FindCutTexts(PaintManager& manager) {
    std::map<std::string, CutText> cuts;
    manager.DoLayout();
    CollectShownCutTexts(manager, cuts);
    std::vector<TabLayoutUI*> tabs;
    // Tab layouts are gathered before any page is switched, so the walk never runs over a tree
    // whose pages are changing.
    WalkTree(manager.GetRoot(), [&](ControlUI* c) {
        if (auto* t = static_cast<TabLayoutUI*>(c->GetInterface("TabLayout"))) tabs.push_back(t);
    });
    for (TabLayoutUI* tab : tabs) {
        const int shown = tab->GetCurSel();
        for (int page = 0; page < tab->GetCount(); ++page) {
            // The shown page was already measured by the first collection above.
            if (page == shown) continue;
            tab->SelectItem(page);
            manager.DoLayout();
            CollectShownCutTexts(manager, cuts);
        }
        // Selects the page that was shown before and lays out again, so the window looks as it did
        // before the check.
        tab->SelectItem(shown);
        manager.DoLayout();
    }
    std::vector<CutText> out;
    // The result comes out in map order, sorted by control spec and then by text.
    for (auto& [key, cut] : cuts) out.push_back(cut);
    return out;
}

// Only Menu and MenuElement, compared without case, are made here; every other element name yields
// null.
std::unique_ptr<ControlUI> PreviewFactory::CreateControl(std::string_view elementName) {
    if (EqualsNoCase(elementName, "Menu")) return std::make_unique<MenuList>();
    if (EqualsNoCase(elementName, "MenuElement")) return std::make_unique<MenuElement>();
    return nullptr;
}

// One function-local instance, built on first use and shared by every caller.
PreviewFactory& Factory() {
    static PreviewFactory factory;
    return factory;
}

// Exit codes: 1 when the backend, window, font, screenshot or automation server fails; 3 when any
// text is cut and the screenshot did not fail afterwards; otherwise 0.
int RunOnScreen(const ScreenOptions& options) {
    std::string error;
    if (!InitBackend(&error)) {
        std::fprintf(stderr, "zmt-ui-preview: %s\n", error.c_str());
        return 1;
    }
    PreviewWnd window(options.layout);
    // An 800x600 client rectangle at 100,100 is only the creation size. ResizeClient below sets a
    // requested size, and the window is centred before it is shown.
    Rect rc{100, 100, 100 + 800, 100 + 600};
    uint32_t style = style::kPopup | style::kClipChildren | style::kClipSiblings;
    if (!window.Create(nullptr, "Preview", style, 0, rc)) {
        std::fprintf(stderr, "zmt-ui-preview: the window could not be created\n");
        return 1;
    }
    // The messages the window collected while building its layout go to stderr, one per line.
    for (const std::string& m : window.BuildMessages()) std::fprintf(stderr, "%s\n", m.c_str());
    // If either dimension is zero or less, the window keeps the size it got from the layout.
    if (options.size.cx > 0 && options.size.cy > 0) window.ResizeClient(options.size);
    // Texts are set in the order given, so a name given twice with --set ends with its last text.
    // An unknown name is reported but does not stop the run.
    for (const auto& [name, text] : options.texts) {
        if (ControlUI* c = window.Manager().FindControl(name))
            c->SetText(text);
        else
            std::fprintf(stderr, "zmt-ui-preview: --set: no control named %s\n", name.c_str());
    }
    // A missing font ends the run with 1 before anything is measured or drawn.
    if (options.fontId >= 0) {
        const FontInfo* font = window.Manager().GetFont(options.fontId);
        if (!font) {
            std::fprintf(stderr, "zmt-ui-preview: the layout has no font %d\n", options.fontId);
            return 1;
        }
        window.Manager().SetDefaultFont(*font);
    }
    // Runs after every change above, so the cut-text check and the screenshot see the new size,
    // texts and font.
    window.Manager().Pump();
    int rcode = 0;
    if (options.checkText) {
        for (const CutText& cut : FindCutTexts(window.Manager())) {
            std::printf("%s: text cut: %s \"%s\" needs %dx%d, has %dx%d\n", options.layout.c_str(),
                        cut.control.c_str(), cut.text.c_str(), cut.needed.cx, cut.needed.cy,
                        cut.available.cx, cut.available.cy);
            // Each cut sets exit code 3; a failed screenshot below can still turn it into 1.
            rcode = 3;
        }
        std::fflush(stdout);
    }
    // The whole window is invalidated and painted at once, so the screenshot holds a full frame
    // rather than only the dirty parts.
    window.Manager().InvalidateAll();
    window.PaintNow();
    if (!options.png.empty()) {
        if (!window.SaveScreenshot(options.png)) {
            std::fprintf(stderr, "zmt-ui-preview: cannot write %s\n", options.png.c_str());
            rcode = 1;
        }
    }
    // The server is started only when a socket path is given. Stop is called after the loop in
    // either case.
    if (options.show) {
        automation::AutomationServer server;
        if (!options.automation.empty() && !server.Start(options.automation, &error)) {
            std::fprintf(stderr, "zmt-ui-preview: %s\n", error.c_str());
            return 1;
        }
        window.CenterWindow();
        window.ShowWindow(true);
        // The preview window is the main window: closing it posts the quit message.
        MessageLoop::Instance().Run();
        server.Stop();
    }
    // With --show the native window may already be gone after a closing click, so it is destroyed
    // here only if it still exists.
    if (window.GetNativeWindow()) window.DestroyWindow();
    return rcode;
}

}  // namespace zmt::ui::preview
