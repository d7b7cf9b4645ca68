#pragma once
// The one window through which the program shows its numbered messages: the text of the
// number from the language resources, the number itself as error code, and OK and Cancel.
// Showing a box answers its result to the caller: 1 closed with the close control, 2 OK,
// 3 Cancel.

#include <cstddef>
#include <string>

#include "ui/sdl/SkinWindow.h"

namespace zmt {

class MessageBoxWnd : public ui::SkinWindow {
  public:
    MessageBoxWnd();
    std::string GetSkinFile() const override { return "MessageBox.xml"; }
    std::string_view GetWindowClassName() const override { return "UIMessageBoxWnd"; }
    void Notify(ui::Notification& msg) override;
    intptr_t HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) override;
    // Puts the error code and the text into the box.
    void SetMessage(int textIndex, const std::string& text);
    // Keeps `result` as the box's answer and closes the box (what its buttons do).
    void Answer(int result);
    bool Answered() const { return answered_; }
    int Result() const { return result_; }
    // Whether the box shows its text as a question (it ends with a question mark).
    bool IsQuestion() const { return question_; }

  protected:
    void OnCreate() override;

  private:
    ui::ControlUI* closeBtn_ = nullptr;  // "close_praph_btn", owned by the paint manager
    bool answered_ = false;
    int result_ = 1;
    bool question_ = false;
};

// Shows message `textIndex` modally, owned by `owner` (the main window or the modal window
// that asks), and returns when it has closed. The text comes from the context's message
// texts; a number outside them shows "Resource Database Error!". Answers the box's answer
// (a question's yes is 2). A box that could not be shown, or went away without an answer,
// answers 1 (no answer).
// Texts that end with a question mark are shown as questions; Enter answers OK, Escape
// Cancel.
int ShowMessageBox(int textIndex, ui::WindowBase* owner);
// The same with `detail` (the file and the reason of a failure, ...) on a line of its own
// after the text; an empty detail shows the text alone.
int ShowMessageBox(int textIndex, ui::WindowBase* owner, const std::string& detail);

// The message box with a look built into the program, for what must be told when the skin
// itself is missing or broken. Shows `text` modally without an error code; answers like
// ShowMessageBox.
int ShowBuiltinMessageBox(const std::string& text);
bool IsQuestionText(const std::string& text);

// What a box shows of `text`: a box lays its whole text out on every paint, so a long list
// (refused devices, refused entries, ...) shows its first kMaxMessageLines lines and then
// how many more there are, in the program's language ("... and 37 more" / "……另有 37 行"),
// and a line longer than kMaxMessageLineBytes is cut at a character boundary with "...".
inline constexpr std::size_t kMaxMessageLines = 15;
inline constexpr std::size_t kMaxMessageLineBytes = 300;
std::string BoundedMessageText(const std::string& text, bool chinese);

}  // namespace zmt
