#pragma once
// The parameter copy: the ticked rows of the parameter page, with the raw values they
// hold, written to a list of other stations of the same device type. The controller does
// the work of the copy window ("ParamCopy.xml") without a window system: destinations by
// address range, the write requests (destination by destination, each receiving every
// parameter in list order, all queued at once), progress, and "ErrorOutput".
//
// A run: every write is answered by an echo, an exception or the link's no-answer frame,
// so a run always ends. Then every written parameter is read back from its destination
// and a value that differs is listed. "ErrorOutput" closes with a summary, and the report
// can be saved as a text file.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ChangeNotice.h"
#include "data/TextNumbers.h"
#include "param/CopyReport.h"
#include "ui/Notify.h"

namespace zmt {

class BusContext;
class ProjectState;
namespace ui {
class ControlUI;
class ListUI;
class PaintManager;
}  // namespace ui

// What the copy window needs of the window system.
class ParamCopyShell {
  public:
    virtual ~ParamCopyShell() = default;
    // Shows a numbered text (with a detail line) modally; answers the box's answer (1 closed,
    // 2 OK, 3 Cancel).
    virtual int ShowMessage(int textIndex, const std::string& detail = {}) = 0;
    // The save dialog for the report; nothing when cancelled.
    virtual std::optional<std::string> ChooseReportFile() = 0;
    virtual void Close() = 0;
};

class ParamCopyController {
  public:
    struct Environment {
        BusContext* bus = nullptr;        // RequestQueue, exchange, work mode
        ProjectState* project = nullptr;  // devices and the parameter-area device type
        // The number of the text to show when the link is not open (9, 10 or 24), or 0.
        std::function<int()> linkClosedText;
        // Clears the parameter service's ReceiveQueue and the active link's TransmitQueue.
        std::function<void()> clearServiceAndLink;
        // The numbered texts of the program's language (the refusals and the stop line);
        // unset: the English texts built in.
        std::function<std::string(int)> text;
    };
    enum class Phase { Idle, Writing, ReadingBack, Done };

    // `manager` holds the window's controls; it, `shell` and the environment's parts
    // outlive the controller.
    ParamCopyController(ui::PaintManager& manager, ParamCopyShell& shell, Environment env);

    // After the layout is built: one "CopyParamDest" element for every ticked row of the
    // main list `mainList` (code and name joined by two blanks, its register address and
    // its raw value). The element shows the value that will be written as the user reads
    // it (the choice's text, or the number and its unit) in its label "CopyValue_CODE".
    void Fill(ui::ListUI* mainList);
    void Notify(ui::Notification& msg);

    // The window's commands.
    // Every station of the range that holds a device of the open device's type is added
    // (once); the others are not, and one message lists them with the reason (another
    // type, no device). An address outside 1-247 refuses the range.
    void AddAddressRange();
    void RemoveSelectedAddress();
    void RemoveAllAddresses();
    void RemoveSelection();  // "CancelCopy"
    void StartCopy();        // "Button_ParamCopy"
    // "Button_ParamCopyCancel": while a run goes on it stops the run (what is still queued
    // is not sent, counted as cancelled) and keeps the report, which closes with the stop
    // and the summary; with no run going on it closes the window.
    void CancelRun();
    void CloseWindow();  // the close button
    void SaveReport();
    // Writes the report (the text of "ErrorOutput") to `path` (".txt" appended when it has
    // no such ending). False with the reason in `error`.
    bool WriteReport(const std::string& path, std::string* error) const;

    // A reply of the copy (UI thread, in arrival order).
    void ApplyReply(const CopyReplyNotice& reply);
    // The link went away: the run ends, what it had not had answered counted as not sent.
    void LinkLost();

    Phase GetPhase() const { return phase_; }
    int CopyDoneCount() const { return copyDoneCount_; }
    int Maximum() const { return maximum_; }
    const CopySummary& Summary() const { return summary_; }
    std::string Report() const;

  private:
    struct Pending {
        uint32_t station;
        uint16_t address;
        uint16_t value;  // written
    };
    ui::ControlUI* Find(const char* name) const;
    ui::ListUI* ListOf(const char* name) const;
    void SetRunButtons(bool enabled);
    void Append(const std::string& line);
    void Advance();
    void StartReadBack();
    void Finish();
    bool TakePending(std::deque<Pending>& from, const CopyReplyNotice& reply, Pending& out);
    void TopUp();
    void ClearBus();
    // Whether a no-answer frame's request went out at all (not cancelled, the link not lost).
    static bool SentAtAll(const CopyReplyNotice& reply);
    void CountUnsent(const CopyReplyNotice& reply, const Pending& p, bool readBack);
    std::string Text(int number, const char* english) const;

    ui::PaintManager& manager_;
    ParamCopyShell& shell_;
    Environment env_;
    int copyDoneCount_ = 0;
    int maximum_ = 0;
    Phase phase_ = Phase::Idle;
    CopySummary summary_;
    std::deque<Pending> writes_;      // writes without a reply yet, in queue order
    std::vector<Pending> confirmed_;  // writes the drives confirmed, to be read back
    std::deque<Pending> reads_;       // read-backs without a reply yet
    size_t queued_ = 0;               // how many of the phase's pending requests are queued
};

}  // namespace zmt
