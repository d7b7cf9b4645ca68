#pragma once
// Pre-answers for the next message box or file dialog, set by the automation interface's
// `answer` command (or by a test). A dialog takes the answer when it opens and closes with
// it at once, through the same path a user's click takes.

#include <optional>
#include <string>

namespace zmt::ui::automation {

// Stores an answer for the next dialog (a result number, or a path for a file dialog).
void SetPendingAnswer(std::string answer);
// Takes the pending answer, if any (the next dialog then finds none).
std::optional<std::string> TakePendingAnswer();
bool HasPendingAnswer();

}  // namespace zmt::ui::automation
