#include "app/AreaControllers.h"

#include "app/AppContext.h"
#include "app/MainFrameController.h"
#include "monitor/MonitorNet.h"

namespace zmt {

namespace {
ui::ControlUI* GreatGrandparent(ui::ControlUI* c) {
    ui::ControlUI* p = c->GetParent();
    if (!p) return nullptr;
    p = p->GetParent();
    if (!p) return nullptr;
    return p->GetParent();
}
}  // namespace

bool ParameterAreaController::OnClick(ui::ControlUI* sender) {
    ui::ControlUI* parent = sender->GetParent();
    if (parent && parent->GetClass() == "ListOptionUI") {
        if (rowCommand_) rowCommand_(sender);
        return true;
    }
    return false;
}

void ParameterAreaController::Apply(const ParameterValueNotice& notice) {
    if (generation_ && notice.generation != generation_()) return;  // for an older list
    ++applied_;
    if (sink_) sink_(notice);
}

bool MonitorAreaController::OnClick(ui::ControlUI* sender) {
    ui::ControlUI* parent = sender->GetParent();
    if (parent && parent->GetUserData() == "RunControlGroup") {
        if (runCommand_) runCommand_(sender);
        return true;
    }
    if (parent && parent->GetUserData() == "TrendGroup") {
        if (trendCommand_) trendCommand_(sender);
        return true;
    }
    ui::ControlUI* ggp = GreatGrandparent(sender);
    if (ggp && ggp->GetUserData() == "CommunicationSetting") {
        if (settingWriteCommand_) settingWriteCommand_(sender);
        return true;
    }
    return false;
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
