#pragma once
// The bus view: the diagram of the installation with the project's devices as cards, side
// by side in rows under the PC, the communication card and the bus wire. It also keeps the
// probe queue of the online scan.

#include <functional>
#include <memory>

#include "core/FrameQueue.h"
#include "monitor/DiagramContainer.h"
#include "netview/DeviceCards.h"

namespace zmt {

class ProjectState;
struct ProjectDevice;

inline constexpr const char* kBusCardLayoutFile = "485NetCard.xml";
inline constexpr const char* kDeviceCardLayoutFile = "SingleDevice.xml";
// Size and padding of a device card on the bus view.
inline constexpr int kDeviceCardSize = 200;
inline constexpr ui::Rect kDeviceCardPadding{10, 0, 0, 0};
// The online scan's timer on the view.
inline constexpr int kScanTimerId = 0;

// What the bus view asks of the window system: its popup menus, at a point in the window's
// client coordinates.
class BusViewMenus {
  public:
    virtual ~BusViewMenus() = default;
    virtual void OpenDeviceMenu(ZMT_Inventer* card, ui::Point clientPt) = 0;
    virtual void OpenBusAreaMenu(ui::Point clientPt) = 0;
};

class NetBus : public DiagramContainer, public ui::ControlFactory {
    ZMT_UI_DECLARE_CLASS(NetBus)

  public:
    // `project` holds the devices and the current device; it outlives the view.
    explicit NetBus(ProjectState& project);
    ~NetBus() override;

    void DoEvent(ui::UiEvent& event) override;

    // The view's creation callback: "Inventer" and "Servo". (The communication card of
    // "485NetCard.xml" is a layout of plain controls: the card object belongs to the links.)
    std::unique_ptr<ui::ControlUI> CreateControl(std::string_view elementName) override;

    // Appends a card for `device` at station `address` (built from "SingleDevice.xml");
    // answers 1, also when nothing could be built. The caller holds the device list lock.
    int AddDeviceCard(const ProjectDevice& device, int address);
    // The cards, children from 2 on, in bus order.
    int CardCount() const { return GetCount() - kDiagramFixedChildren; }
    ZMT_Inventer* CardAt(int index) const;

    // Focus moved to `card`: it becomes the current device and is highlighted here and in
    // the monitor area; every other card and group loses the highlight.
    void HighlightCard(ZMT_Inventer* card);

    FrameQueue& ProbeQueue() { return *probeQueue_; }
    void SetMenus(BusViewMenus* menus) { menus_ = menus; }
    BusViewMenus* Menus() const { return menus_; }
    // The monitor area, whose groups (children from 2) follow the highlight.
    void SetMonitorArea(ui::ContainerUI* area) { monitorArea_ = area; }
    // One tick of the online scan (run on the scan timer's event).
    void SetScanTick(std::function<void()> tick) { scanTick_ = std::move(tick); }
    ProjectState& Project() const { return project_; }
    // The words of the cards' states, in the program's language; the cards show them anew.
    void SetStateTexts(CardStateTexts texts);
    const CardStateTexts& StateTexts() const { return stateTexts_; }

  protected:
    bool IsMeasuredItem(ui::ControlUI* item) const override;
    RowPlacement GetRowPlacement() const override { return RowPlacement::SideBySide; }

  private:
    ProjectState& project_;  // outlives the view
    std::unique_ptr<FrameQueue> probeQueue_;
    BusViewMenus* menus_ = nullptr;           // not owned; outlives the view
    ui::ContainerUI* monitorArea_ = nullptr;  // not owned; a sibling in the same tree
    std::function<void()> scanTick_;
    CardStateTexts stateTexts_;
};

}  // namespace zmt
