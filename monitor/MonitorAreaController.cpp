/*
 * Binds the monitor groups' buttons to the controller's commands and passes the service's row
 * notices on to the area. It also words the status-bar text of a refused run command.
 */
#include "monitor/MonitorAreaController.h"

#include "monitor/MonitorModel.h"
#include "monitor/MonitorNet.h"

namespace zmt {

void MonitorAreaController::SetArea(MonitorNet* area) {
    area_ = area;
    if (!area_) return;
    MonitorGroupCommands commands;
    // Each lambda captures the controller and reads the command only at click time, so a command
    // set after SetArea still reaches the buttons, and an unset one leaves the click doing
    // nothing.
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

// Before an area is set, notices are dropped.
void MonitorAreaController::Apply(const MonitorRowNotice& notice) {
    if (area_) area_->Apply(notice);
}

namespace {
constexpr int kChinese = 2;  // the user's language: 1 English, 2 Chinese
}  // namespace

std::string CommandRefusedText(const CommandRefusedNotice& notice, int language) {
    const std::string station = std::to_string(notice.station);
    const std::string code = std::to_string(notice.exceptionCode);
    // Exception 4 (the drive could not act) is what a tripped drive answers.
    const bool fault = notice.exceptionCode == kExceptionFaultActive;
    // For example, station 3 refused with exception 2 reads "Station 3: run refused, exception 2".
    if (language == kChinese)
        return "站 " + station + "：运行命令被拒绝，" + (fault ? "故障未复位" : "异常 " + code);
    return "Station " + station + ": run refused, " +
           (fault ? "fault active" : "exception " + code);
}

}  // namespace zmt
