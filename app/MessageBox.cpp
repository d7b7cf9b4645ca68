#include "app/MessageBox.h"

#include <algorithm>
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

bool IsQuestionText(const std::string& text) {
    // Questions end with a question mark, Latin or full-width.
    std::string t = text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n' || t.back() == '\r')) t.pop_back();
    static const std::string kFullWidthQuestion = "\xEF\xBC\x9F";  // U+FF1F
    return (!t.empty() && t.back() == '?') ||
           (t.size() >= 3 && t.compare(t.size() - 3, 3, kFullWidthQuestion) == 0);
}

std::string BoundedMessageText(const std::string& text, bool chinese) {
    std::string out;
    std::size_t shown = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // 1. Beyond the first lines: how many more there are (a final line end starts none).
        if (shown == kMaxMessageLines) {
            std::size_t more =
                static_cast<std::size_t>(std::count(text.begin() + start, text.end(), '\n'));
            if (text.back() != '\n') ++more;
            out += chinese ? "\n……另有 " + std::to_string(more) + " 行"
                           : "\n... and " + std::to_string(more) + " more";
            return out;
        }
        // 2. A line, cut at a character boundary when it is too long.
        std::size_t length = end - start;
        const bool cut = length > kMaxMessageLineBytes;
        if (cut) {
            length = kMaxMessageLineBytes;
            while (length > 0 && (static_cast<unsigned char>(text[start + length]) & 0xC0) == 0x80)
                --length;
        }
        if (shown > 0) out += '\n';
        out.append(text, start, length);
        if (cut) out += "...";
        ++shown;
        start = end + 1;
    }
    return out;
}

void MessageBoxWnd::SetMessage(int textIndex, const std::string& text) {
    if (ui::ControlUI* code = Manager().FindControl("Edit_ErrorCode"))
        code->SetText(std::to_string(textIndex));
    if (ui::ControlUI* help = Manager().FindControl("Edit_HelpShow"))
        help->SetText(BoundedMessageText(text, App().GetLanguage() == kLanguageChinese));
    // A question is not an error: its own title, icon and wording instead of the error code.
    question_ = IsQuestionText(text);
    auto show = [this](const char* name, bool visible) {
        if (ui::ControlUI* c = Manager().FindControl(name)) c->SetVisible(visible);
    };
    show("MessageBoxTitle", !question_);
    show("ErrorCodeRow", !question_);
    show("QuestionBoxTitle", question_);
    show("QuestionRow", question_);
}

void MessageBoxWnd::Answer(int result) {
    if (answered_) return;
    answered_ = true;
    result_ = result;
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
    // Closing the box from the window manager (Alt+F4) answers like its close control.
    if (id == ui::msg::kSysCommand && (wParam & 0xFFF0) == ui::msg::kScClose) {
        Answer(kResultClosed);
        return 0;
    }
    // Enter answers OK, Escape cancels.
    if (id == ui::msg::kKeyDown && static_cast<int>(wParam) == ui::kKeyReturn) {
        Answer(kResultOk);
        return 0;
    }
    if (id == ui::msg::kKeyDown && static_cast<int>(wParam) == ui::kKeyEscape) {
        Answer(kResultCancel);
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

namespace {

// The English message box of the skin, built into the program (colours only, no images).
constexpr const char* kBuiltinMessageBox = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="460,230" caption="0,0,0,34">
    <Font id="0" name="DejaVu Sans" size="13" default="true" />
    <Font id="1" name="DejaVu Sans" size="14" bold="true" />
    <VerticalLayout bkcolor="#FFFFFFFF" bordercolor="#FF2D6BA9" bordersize="1">
        <HorizontalLayout height="34" bkcolor="#FF2D6BA9">
            <Label name="MessageBoxTitle" text="ZMT Drive Studio cannot start" font="1" textcolor="#FFFFFFFF" textpadding="14,0,0,0" />
            <Button name="close_praph_btn" width="40" text="X" font="1" textcolor="#FFFFFFFF" hotbkcolor="#FFD64545" />
        </HorizontalLayout>
        <HorizontalLayout inset="18,14,18,4">
            <RichEdit name="Edit_HelpShow" readonly="true" textcolor="#FF1F2D3D" bkcolor="#FFFFFFFF" />
        </HorizontalLayout>
        <HorizontalLayout height="52" inset="18,10,18,14">
            <Control />
            <Button name="MessageBoxOKBtn" text="OK" width="92" textcolor="#FFFFFFFF" bkcolor="#FF2D6BA9" hotbkcolor="#FF3B7DBE" bordercolor="#FF24588C" bordersize="1" />
        </HorizontalLayout>
    </VerticalLayout>
</Window>)";

class BuiltinMessageBoxWnd : public MessageBoxWnd {
  public:
    std::string GetSkinText() const override { return kBuiltinMessageBox; }
    std::string GetSkinFile() const override { return "built-in MessageBox.xml"; }
};

}  // namespace

int ShowBuiltinMessageBox(const std::string& text) {
    auto* box = ui::AdoptWindow(std::make_unique<BuiltinMessageBoxWnd>());
    const uint32_t style = ui::kSecondaryWindowStyle & ~ui::style::kVisible;
    if (!box->Create(
            nullptr, "MessageBox", style, 0,
            {0, 0, ui::kSecondaryWindowInitialSize.cx, ui::kSecondaryWindowInitialSize.cy})) {
        ui::detail::DiscardAdopted(box);
        return kResultClosed;
    }
    box->CenterWindow();
    if (ui::ControlUI* help = box->Manager().FindControl("Edit_HelpShow"))
        help->SetText(BoundedMessageText(text, false));  // the built-in box is English
    if (auto answer = ui::automation::TakePendingAnswer()) {
        int result = std::atoi(answer->c_str());
        if (result < kResultClosed || result > kResultCancel) result = kResultClosed;
        ui::WindowHandle handle = box->GetHWND();
        ui::PostTask([handle, box, result] {
            if (ui::IsWindow(handle)) box->Answer(result);
        });
    }
    box->ShowModal();
    return box->Answered() ? box->Result() : kResultClosed;
}

int ShowMessageBox(int textIndex, ui::WindowBase* owner) {
    return ShowMessageBox(textIndex, owner, std::string());
}

int ShowMessageBox(int textIndex, ui::WindowBase* owner, const std::string& detail) {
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
        return kResultClosed;  // no box, no answer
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
    // The box is kept alive by the loop until this modal call has returned. A box that went
    // away without an answer (a quit ended it) counts as closed.
    return box->Answered() ? box->Result() : kResultClosed;
}

}  // namespace zmt
