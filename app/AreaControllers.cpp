/*
 * Turns the services' notices into calls on the main window's parameter page and monitor area, and
 * binds the monitor area's buttons to commands the controller holds. It also builds the status-bar
 * text for a refused run command.
 */
#include "app/AreaControllers.h"

#include "app/AppContext.h"
#include "app/MainFrameController.h"
#include "monitor/MonitorNet.h"

namespace zmt {

// Without a generation source every notice passes. With one, a notice is counted and reaches the
// sink only when its generation equals the current one.
void ParameterAreaController::Apply(const ParameterValueNotice& notice) {
    if (generation_ && notice.generation != generation_()) return;  // for an older list
    ++applied_;
    if (sink_) sink_(notice);
}

void MonitorAreaController::SetArea(MonitorNet* area) {
    area_ = area;
    if (!area_) return;
    MonitorGroupCommands commands;
    // The lambdas read the command members when a button is pressed, so a command set after
    // SetArea still takes effect and an unset one makes the button do nothing.
    commands.run = [this](InventerMonitorGroup& group, int record) {
        if (runCommand_) runCommand_(group, record);
    };
    commands.writeSetting = [this](InventerMonitorGroup& group, MonitorListElement& row) {
        if (settingWriteCommand_) settingWriteCommand_(group, row);
    };
    commands.trend = [this](InventerMonitorGroup& group) {
        if (trendCommand_) trendCommand_(group);
    };
    area_->SetCommands(std::move(commands));
}

void MonitorAreaController::Apply(const MonitorRowNotice& notice) {
    if (area_) area_->Apply(notice);
}

std::string CommandRefusedText(const CommandRefusedNotice& notice, int language) {
    const std::string station = std::to_string(notice.station);
    const std::string code = std::to_string(notice.exceptionCode);
    // Exception 4 (the drive could not act) is what a tripped drive answers.
    const bool fault = notice.exceptionCode == 4;
    if (language == kLanguageChinese)
        return "站 " + station + "：运行命令被拒绝，" + (fault ? "故障未复位" : "异常 " + code);
    return "Station " + station + ": run refused, " +
           (fault ? "fault active" : "exception " + code);
}

}  // namespace zmt
