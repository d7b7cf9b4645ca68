#pragma once
// The monitor area: the PC and the card at the top, one monitor group per monitored drive
// below. It keeps the monitor service's model in step with its groups, applies the
// service's row notices, and colours the clicked group and the matching device card.

#include <functional>
#include <memory>
#include <string>

#include "core/ChangeNotice.h"
#include "data/ProjectState.h"
#include "monitor/MonitorArea.h"
#include "monitor/MonitorModel.h"
#include "ui/ContainerUI.h"

namespace zmt {

class MonitorNet : public ui::ContainerUI {
    ZMT_UI_DECLARE_CLASS(MonitorNet)

  public:
    // `project` outlives the area.
    explicit MonitorNet(ProjectState& project) : project_(project) {}


    // The monitor service's model (shared: the area may outlive the service).
    void SetModel(std::shared_ptr<MonitorModel> model) { model_ = std::move(model); }
    MonitorModel* Model() const { return model_.get(); }
    void SetTexts(MonitorGroupTexts texts) { texts_ = std::move(texts); }
    // The bus view whose cards share the focus colour (children from 2; may be null).
    // `cardStation` answers a card's station address (-1: not a device card).
    void SetBusView(ui::ContainerUI* busView, std::function<int(ui::ControlUI*)> cardStation) {
        busView_ = busView;
        cardStation_ = std::move(cardStation);
    }

    // Appends a group for station `address` (1, 2 or 3; see the free function). Takes the
    // device list lock.
    int AddMonitorGroup(int kind, int address);
    // Whether a group of station `address` is shown.
    bool IsMonitored(int address);
    void ClearMonitorArea();
    bool RemoveMonitorGroup(int address);
    void Apply(const MonitorRowNotice& notice);

    // A group was pressed: left colours it and the matching card and makes its station
    // current; right only makes it current.
    void OnGroupPressed(InventerMonitorGroup& group, InventerMonitorGroup::Press press);

  private:
    ProjectState& project_;
    std::shared_ptr<MonitorModel> model_;
    MonitorGroupTexts texts_;
    ui::ContainerUI* busView_ = nullptr;  // owned by the control tree; may be null
    std::function<int(ui::ControlUI*)> cardStation_;
};

}  // namespace zmt
