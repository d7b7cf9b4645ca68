#pragma once
// The monitor area's controller in the main window: what the buttons of the monitor groups
// are bound to, and the monitor service's row notices (on the UI thread, in posting order).
// It takes nothing from the context: the window hands it the area and its commands.

#include <functional>
#include <string>

#include "core/ChangeNotice.h"
#include "monitor/MonitorArea.h"

namespace zmt {

class MonitorNet;

// The monitor area: run-control buttons, the write buttons of setting rows and the trend
// buttons, and the row updates the monitor service posts.
class MonitorAreaController {
  public:
    using RunCommand = std::function<void(InventerMonitorGroup& group, int record)>;
    using SettingWriteCommand =
        std::function<void(InventerMonitorGroup& group, MonitorListElement& row)>;
    using TrendCommand = std::function<void(InventerMonitorGroup& group)>;
    void SetRunControlCommand(RunCommand command) { runCommand_ = std::move(command); }
    void SetSettingRowWriteCommand(SettingWriteCommand command) {
        settingWriteCommand_ = std::move(command);
    }
    void SetTrendCommand(TrendCommand command) { trendCommand_ = std::move(command); }
    // The area; the buttons of its groups are bound to the commands above (set before or
    // after).
    void SetArea(MonitorNet* area);
    MonitorNet* Area() const { return area_; }
    void Apply(const MonitorRowNotice& notice);

  private:
    RunCommand runCommand_;
    SettingWriteCommand settingWriteCommand_;
    TrendCommand trendCommand_;
    MonitorNet* area_ = nullptr;  // owned by the control tree
};

// The status-bar text of a refused command, in the language `language` (2 Chinese, else English).
std::string CommandRefusedText(const CommandRefusedNotice& notice, int language);

}  // namespace zmt
