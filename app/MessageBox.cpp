#include "app/MessageBox.h"

#include <cstdio>
#include <string>

#include "app/AppContext.h"
#include "data/ResourceTexts.h"
#include "ui/automation/Answers.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt {

MessageBoxWnd::MessageBoxWnd() : ui::SkinWindow(ui::WindowKind::Secondary) {}

void MessageBoxWnd::OnCreate() {
    closeBtn_ = Manager().FindControl("close_praph_btn");
}

void MessageBoxWnd::SetMessage(int textIndex, const std::string& text) {
    if (ui::ControlUI* code = Manager().FindControl("Edit_ErrorCode"))
        code->SetText(std::to_string(textIndex));
    if (ui::ControlUI* help = Manager().FindControl("Edit_HelpShow")) help->SetText(text);
}

void MessageBoxWnd::Answer(int result) {
    App().SetMessageBoxResult(result);
    Close(result);
}

void MessageBoxWnd::Notify(ui::Notification& msg) {
    // "windowinit", "selectchanged", "textchanged", "itemselect" and "checkedchanged" do
    // nothing here; only the three buttons answer.
    if (msg.type != ui::notify::kClick || !msg.sender) return;
    if (msg.sender == closeBtn_)
        Answer(kResultClosed);
    else if (msg.sender->GetName() == "MessageBoxOKBtn")
        Answer(kResultOk);
    else if (msg.sender->GetName() == "MessageBoxCancelBtn")
        Answer(kResultCancel);
}

intptr_t MessageBoxWnd::HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    // Closing the box from the window manager (Alt+F4) answers like its close control, so a
    // question never reads a stale "yes" from an earlier box.
    if (id == ui::msg::kSysCommand && (wParam & 0xFFF0) == ui::msg::kScClose) {
        Answer(kResultClosed);
        return 0;
    }
    return SkinWindow::HandleMessage(id, wParam, lParam);
}

namespace {

// Text n of the context's message texts (index 0 unused), or the resource error text.
std::string MessageTextOf(int n) {
    const std::vector<std::string>& texts = App().GetMessageTexts();
    if (n >= 1 && static_cast<size_t>(n) < texts.size()) return texts[static_cast<size_t>(n)];
    return kTextResourceError;
}

}  // namespace

void ShowMessageBox(int textIndex, ui::WindowBase* owner) {
    ShowMessageBox(textIndex, owner, std::string());
}

void ShowMessageBox(int textIndex, ui::WindowBase* owner, const std::string& detail) {
    const std::string text =
        detail.empty() ? MessageTextOf(textIndex) : MessageTextOf(textIndex) + "\n" + detail;
    // 1. Create the box, 2. its native window owned by `owner`, named "MessageBox", with the
    // secondary-window settings, 3. centre it, 4. the text and the error code, 5. modally.
    auto* box = ui::AdoptWindow(std::make_unique<MessageBoxWnd>());
    uint32_t style = ui::kSecondaryWindowStyle & ~ui::style::kVisible;  // shown once centred
    if (!box->Create(
            ui::IsWindow(owner) ? owner : nullptr, "MessageBox", style, 0,
            {0, 0, ui::kSecondaryWindowInitialSize.cx, ui::kSecondaryWindowInitialSize.cy})) {
        std::fprintf(stderr, "message %d could not be shown: %s\n", textIndex, text.c_str());
        ui::detail::DiscardAdopted(box);
        return;
    }
    box->CenterWindow();
    box->SetMessage(textIndex, text);
    // An answer given in advance (automation) presses its button once the box is up.
    if (auto answer = ui::automation::TakePendingAnswer()) {
        int result = std::atoi(answer->c_str());
        if (result < kResultClosed || result > kResultCancel) result = kResultClosed;
        ui::WindowHandle handle = box->GetHWND();
        ui::PostTask([handle, box, result] {
            if (ui::IsWindow(handle)) box->Answer(result);
        });
    }
    box->ShowModal();
}

}  // namespace zmt
