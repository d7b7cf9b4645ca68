#include "ui/automation/Answers.h"

#include <mutex>

namespace zmt::ui::automation {

namespace {
std::mutex g_mutex;  // protects g_answer (set from the automation thread or the UI thread)
std::optional<std::string> g_answer;
}  // namespace

void SetPendingAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answer = std::move(answer);
}

std::optional<std::string> TakePendingAnswer() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::optional<std::string> out;
    out.swap(g_answer);
    return out;
}

bool HasPendingAnswer() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_answer.has_value();
}

}  // namespace zmt::ui::automation
