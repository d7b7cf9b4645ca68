/*
 * Shows one parameter's code, limits, default and help text in five edit controls, and closes with
 * a result number when one of its three buttons is clicked. ShowMoreDetail creates the window
 * hidden, centres it, fills it and runs it modally, then returns that number.
 */
#include "param/MoreDetail.h"

#include <cstdio>

#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt {

MoreDetail::MoreDetail() : ui::SkinWindow(ui::WindowKind::Secondary) {}

void MoreDetail::Fill(const ParameterDetail& detail) {
    // Each pair is a control name and the text it shows. A control the skin lacks is skipped at
    // the lookup below, not treated as an error.
    const std::pair<const char*, const std::string*> fields[] = {
        {"Edit_FunctionCode", &detail.code}, {"Edit_Min", &detail.minimumText},
        {"Edit_Max", &detail.maximumText},   {"Edit_Default", &detail.defaultText},
        {"Edit_HelpShow", &detail.helpText},
    };
    for (const auto& [name, text] : fields) {
        if (ui::ControlUI* c = Manager().FindControl(name)) c->SetText(*text);
    }
}

void MoreDetail::Answer(int result) {
    Close(result);
}

void MoreDetail::Notify(ui::Notification& msg) {
    // Only clicks count, and only clicks that name a sender; any other notification leaves the
    // window open.
    if (msg.type != ui::notify::kClick || !msg.sender) return;
    const std::string& name = msg.sender->GetName();
    if (name == "close_praph_btn")
        Answer(kDetailClosed);
    else if (name == "MessageBoxOKBtn")
        Answer(kDetailOk);
    else if (name == "MessageBoxCancelBtn")
        Answer(kDetailCancel);
}

int ShowMoreDetail(const ParameterDetail& detail, ui::WindowBase* owner) {
    auto* window = ui::AdoptWindow(std::make_unique<MoreDetail>());
    const uint32_t style = ui::kSecondaryWindowStyle & ~ui::style::kVisible;  // shown centred
    // The owner is passed only while it is still a window; otherwise the detail window is created
    // without one.
    if (!window->Create(
            ui::IsWindow(owner) ? owner : nullptr, "MessageBox", style, 0,
            {0, 0, ui::kSecondaryWindowInitialSize.cx, ui::kSecondaryWindowInitialSize.cy})) {
        std::fprintf(stderr, "the detail of %s could not be shown\n", detail.code.c_str());
        // When creation fails, the adopted window is dropped and the call answers kDetailClosed,
        // as if the user had closed the window.
        ui::detail::DiscardAdopted(window);
        return kDetailClosed;
    }
    window->CenterWindow();
    window->Fill(detail);
    return window->ShowModal();
}

}  // namespace zmt
