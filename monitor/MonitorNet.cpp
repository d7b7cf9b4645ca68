/*
 * The monitor area control: it registers its class with the UI library, builds its card layout
 * when constructed, and passes group adds, removals, moves and clears to free functions that also
 * update the shared MonitorModel. Adding, moving and the menu's clear take the project's device
 * list lock first. Row notices from the service are drawn through ApplyMonitorRow with the area's
 * texts. A press on a group selects its device and, for a left press, colours that group and the
 * bus view's card of the same station.
 */
#include "monitor/MonitorNet.h"

#include <mutex>

#include "ui/UiEvent.h"

namespace zmt {

ZMT_UI_DEFINE_CLASS(MonitorNet) {
    return ui::ClassInfo::Make<MonitorNet, ui::ContainerUI>("MonitorNet", "MonitorNetUI")
        .Interface<MonitorNet>("MonitorNet");
}

MonitorNet::MonitorNet(ProjectState& project) : project_(project) {
    BuildCard(kMonitorCardLayoutFile, this);
}

std::unique_ptr<ui::ControlUI> MonitorNet::CreateControl(std::string_view elementName) {
    MonitorControlFactory groups;
    return groups.CreateControl(elementName);
}

// Only children of these two classes count as measured items for the diagram layout.
bool MonitorNet::IsMeasuredItem(ui::ControlUI* item) const {
    const std::string_view c = item->GetClass();
    return c == "InventerMonitorGroupUI" || c == "ZMT_SERVO";
}

// Scrolling is tried first so that the container never sees a scroll key or wheel; a right click
// opens the menu only when the mouse is enabled and an opener is set, and otherwise falls through
// to the container.
void MonitorNet::DoEvent(ui::UiEvent& event) {
    // 1. Scroll keys and wheel.
    if (HandleScrollEvent(event)) return;
    // 2. The area's menu.
    if (event.type == ui::EventType::RightButtonDown && IsMouseEnabled() && menuOpener_) {
        menuOpener_(event.pt);
        return;
    }
    // 3. The container's own handling.
    ui::ContainerUI::DoEvent(event);
}

bool MonitorNet::MenuCommand(std::string_view item) {
    if (item != kMonitorMenuClearArea) return false;
    // The service walks its model under the device list lock; the groups go under it too.
    std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
    ClearMonitorArea();
    return true;
}

int MonitorNet::AddMonitorGroup(int kind, int address) {
    std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
    const int result =
        zmt::AddMonitorGroup(*this, kind, address, project_, model_.get(), texts_, commands_);
    // The free function appends the new group, so it is the last one; its press callback is set
    // here because the callback calls back into this area.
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

void MonitorNet::FitGroupsToText() {
    for (InventerMonitorGroup* g : MonitorGroups(*this)) FitGroupToText(*g);
    NeedUpdate();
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

bool MonitorNet::MoveMonitorGroup(int from, int to) {
    std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
    const bool moved = zmt::MoveMonitorGroup(*this, from, to, model_.get());
    if (moved) NeedUpdate();
    return moved;
}

void MonitorNet::Apply(const MonitorRowNotice& notice) {
    ApplyMonitorRow(*this, notice, texts_);
}

// Every press makes the group's station current; only a left press goes on to recolour.
void MonitorNet::OnGroupPressed(InventerMonitorGroup& group, InventerMonitorGroup::Press press) {
    project_.SelectCurrentDevice(group.macAddress);
    if (press != InventerMonitorGroup::Press::Left) return;
    for (InventerMonitorGroup* g : MonitorGroups(*this))
        g->SetBkColor(g == &group ? kSelectedHighlight : kGroupBackground);
    if (!busView_) return;
    // The scan starts at kMonitorAreaGroupsFrom, so the bus view's leading children are never
    // recoloured.
    for (int i = kMonitorAreaGroupsFrom; i < busView_->GetCount(); ++i) {
        ui::ControlUI* card = busView_->GetItemAt(i);
        // Without a cardStation_ callback every card reads as -1 and keeps its colour.
        const int station = cardStation_ ? cardStation_(card) : -1;
        if (station < 0) continue;
        card->SetBkColor(station == group.macAddress ? kSelectedHighlight : kCardBackground);
    }
}

}  // namespace zmt
