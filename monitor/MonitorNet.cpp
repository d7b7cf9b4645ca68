#include "monitor/MonitorNet.h"

#include <mutex>

namespace zmt {

ZMT_UI_DEFINE_CLASS(MonitorNet) {
    return ui::ClassInfo::Make<MonitorNet, ui::ContainerUI>("MonitorNet", "MonitorNetUI")
        .Interface<MonitorNet>("MonitorNet");
}

int MonitorNet::AddMonitorGroup(int kind, int address) {
    std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
    const int result = zmt::AddMonitorGroup(*this, kind, address, project_, model_.get(), texts_);
    auto groups = MonitorGroups(*this);
    if (!groups.empty()) {
        groups.back()->SetPressed([this](InventerMonitorGroup& g, InventerMonitorGroup::Press p) {
            OnGroupPressed(g, p);
        });
    }
    NeedUpdate();
    return result;
}

bool MonitorNet::IsMonitored(int address) {
    for (InventerMonitorGroup* g : MonitorGroups(*this))
        if (g->macAddress == address) return true;
    return false;
}

void MonitorNet::ClearMonitorArea() {
    zmt::ClearMonitorArea(*this, model_.get());
    NeedUpdate();
}

bool MonitorNet::RemoveMonitorGroup(int address) {
    const bool removed = zmt::RemoveMonitorGroup(*this, address, model_.get());
    if (removed) NeedUpdate();
    return removed;
}

void MonitorNet::Apply(const MonitorRowNotice& notice) {
    ApplyMonitorRow(*this, notice);
}

void MonitorNet::OnGroupPressed(InventerMonitorGroup& group, InventerMonitorGroup::Press press) {
    project_.SelectCurrentDevice(group.macAddress);
    if (press != InventerMonitorGroup::Press::Left) return;
    for (InventerMonitorGroup* g : MonitorGroups(*this))
        g->SetBkColor(g == &group ? kSelectedHighlight : kGroupBackground);
    if (!busView_) return;
    for (int i = kMonitorAreaGroupsFrom; i < busView_->GetCount(); ++i) {
        ui::ControlUI* card = busView_->GetItemAt(i);
        const int station = cardStation_ ? cardStation_(card) : -1;
        if (station < 0) continue;
        card->SetBkColor(station == group.macAddress ? kSelectedHighlight : kCardBackground);
    }
}

}  // namespace zmt
