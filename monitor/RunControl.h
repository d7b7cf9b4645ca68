#pragma once
// Acting on a drive from its monitor group: the run-control buttons (one per OperateWord
// row of the drive's database) and the setting rows' write buttons. A command takes the
// requests waiting in the active link's transmit queue out (each is answered to its sender
// as cancelled, so a batch running meanwhile ends) and goes onto the priority request
// queue, ahead of every waiting request; its answer is not awaited (a refusal comes back
// as a notice of the monitor service).

#include <cstdint>
#include <functional>
#include <string>

#include "core/FrameQueue.h"
#include "data/ProjectState.h"
#include "data/TextNumbers.h"
#include "ui/ControlUI.h"

namespace zmt {

// What a command needs of the rest of the program (UI thread).
struct RunControlEnv {
    ProjectState* project = nullptr;
    FrameQueue* priorityQueue = nullptr;
    // 0 when the active link is open, else the numbered text that says it is not.
    std::function<int()> linkClosedText;
    // Takes every request out of the active link's transmit queue, each answered to whoever
    // sent it as cancelled; false when the active link has no link thread.
    std::function<bool()> cancelLinkQueue;
    std::function<void(int textIndex)> showMessage;
    // Told of every command sent (station, register).
    std::function<void(uint32_t, uint16_t)> commandSent;
    // The user's language (1 English, 2 Chinese) and where a refused setting write is told
    // (the status bar); either may be unset.
    std::function<int()> language;
    std::function<void(const std::string&)> tell;
    // Numbered text `n` in the user's language (unset: the English of the few texts used).
    std::function<std::string(int n)> text;
};

class InventerMonitorGroup;
class MonitorListElement;

// A run-control button was clicked: writes the value of OperateWord record `record` of the
// group's device to its register. True when the command was queued.
bool SendRunCommand(const InventerMonitorGroup& group, int record, const RunControlEnv& env);
// A setting row's write button was clicked: writes the row's edit field's value when the field's
// validation accepts it for the row's type code and limits. An empty field, a message the
// validation left in it ("Value too large!", "Input Error!"), text of another form, or a
// row without a known type code writes nothing: the field's tooltip and `env.tell` say
// why, and the answer is false.
bool WriteSettingRow(const InventerMonitorGroup& group, MonitorListElement& row,
                     const RunControlEnv& env);
// Why a setting row's text is not written, in `language`: "Station 1, Acceleration time:
// nothing written, the field is empty."
std::string SettingNotWrittenText(int station, const std::string& setting, const std::string& why,
                                  int language);
// A setting row's edit field lost the focus: its text is checked and normalised by the
// row's type code and limits, or replaced by the message. Nothing is sent. A field that
// says the drive's value could not be read is left as it is.
void ValidateSettingRow(ui::ControlUI* edit);
// A setting row's edit field got the focus: a field that says the drive's value could not
// be read is emptied for the user's value.
void SettingFieldFocused(ui::ControlUI* edit);
// The user typed into a setting row's edit field: the text is the user's own from now on
// (a read of the drive no longer replaces it) until it is written.
void SettingFieldTyped(ui::ControlUI* edit);

}  // namespace zmt
