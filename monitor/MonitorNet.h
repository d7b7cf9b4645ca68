#pragma once
// The monitor area: the diagram of the installation (the PC and the communication card at
// the top, the bus wire down the right) with one monitor group per monitored drive hanging
// below, one group per row, centred on its row wire. It keeps the monitor service's model
// in step with its groups, applies the service's row notices, colours the clicked group
// and the matching device card, and opens its own menu on a right click.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/ChangeNotice.h"
#include "data/ProjectState.h"
#include "monitor/DiagramContainer.h"
#include "monitor/MonitorArea.h"
#include "monitor/MonitorModel.h"
#include "ui/ContainerUI.h"

namespace zmt {

inline constexpr const char* kMonitorCardLayoutFile = "NetCardEx.xml";
// The item of the monitor area's menu ("MonitorAreaMenu.xml") that removes every group.
inline constexpr std::string_view kMonitorMenuClearArea = "MenuClearMonitorArea";

class MonitorNet : public DiagramContainer, public ui::ControlFactory {
    ZMT_UI_DECLARE_CLASS(MonitorNet)

  public:
    // `project` outlives the area. The card comes from "NetCardEx.xml" of the current skin.
    explicit MonitorNet(ProjectState& project);

    void DoEvent(ui::UiEvent& event) override;
    // The area's creation callback: the group classes; anything else is the library's.
    std::unique_ptr<ui::ControlUI> CreateControl(std::string_view elementName) override;
    // Opens the area's menu at a point in the window's client coordinates (right click).
    void SetMenuOpener(std::function<void(ui::Point)> opener) { menuOpener_ = std::move(opener); }
    // Runs the item of the area's menu named `item` ("MenuClearMonitorArea" removes every
    // group). True when it acted.
    bool MenuCommand(std::string_view item);

    // The monitor service's model (shared: the area may outlive the service).
    void SetModel(std::shared_ptr<MonitorModel> model) { model_ = std::move(model); }
    MonitorModel* Model() const { return model_.get(); }
    void SetTexts(MonitorGroupTexts texts) { texts_ = std::move(texts); }
    // What the buttons of the groups built from now on do.
    void SetCommands(MonitorGroupCommands commands) { commands_ = std::move(commands); }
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
    // The fonts changed: every group fits its texts again.
    void FitGroupsToText();
    bool RemoveMonitorGroup(int address);
    // The group of station `from` follows its drive to `to`; takes the device list lock.
    bool MoveMonitorGroup(int from, int to);
    void Apply(const MonitorRowNotice& notice);

    // A group was pressed: left colours it and the matching card and makes its station
    // current; right only makes it current.
    void OnGroupPressed(InventerMonitorGroup& group, InventerMonitorGroup::Press press);

  protected:
    bool IsMeasuredItem(ui::ControlUI* item) const override;
    RowPlacement GetRowPlacement() const override { return RowPlacement::Centred; }

  private:
    ProjectState& project_;
    std::function<void(ui::Point)> menuOpener_;
    std::shared_ptr<MonitorModel> model_;
    MonitorGroupTexts texts_;
    MonitorGroupCommands commands_;
    ui::ContainerUI* busView_ = nullptr;  // owned by the control tree; may be null
    std::function<int(ui::ControlUI*)> cardStation_;
};

}  // namespace zmt
