#include "netview/NetBus.h"

#include "data/ProjectDevice.h"
#include "data/ProjectState.h"
#include "ui/LayoutBuilder.h"

namespace zmt {

NetBus::NetBus(ProjectState& project)
    : project_(project), probeQueue_(std::make_unique<FrameQueue>(kProbeQueueCapacity)) {
    BuildCard(kBusCardLayoutFile, this);
}

NetBus::~NetBus() = default;

ZMT_UI_DEFINE_CLASS(NetBus) {
    return ui::ClassInfo::Make<NetBus, DiagramContainer>("NetBus", "NetBusUI")
        .Interface<NetBus>("NetBus")
        .State<NetBus>("cards", ui::PropType::Int,
                       [](NetBus& b) { return std::to_string(b.CardCount()); });
}

std::unique_ptr<ui::ControlUI> NetBus::CreateControl(std::string_view elementName) {
    if (elementName == "Inventer") return std::make_unique<ZMT_Inventer>();
    if (elementName == "Servo") return std::make_unique<ZMT_Servo>();
    return nullptr;
}

bool NetBus::IsMeasuredItem(ui::ControlUI* item) const {
    return item->GetInterface("DeviceCard") != nullptr;
}

ZMT_Inventer* NetBus::CardAt(int index) const {
    return AsDeviceCard(GetItemAt(index + kDiagramFixedChildren));
}

int NetBus::AddDeviceCard(const ProjectDevice& device, int address) {
    // 1. The card from the skin's card layout.
    ui::LayoutBuilder builder;
    std::unique_ptr<ui::ControlUI> root = builder.BuildFile(kDeviceCardLayoutFile, this, manager_);
    ZMT_Inventer* card = AsDeviceCard(root.get());
    if (!card) return 1;
    // 2. Offline, at its address.
    card->SetOnlineFlag(0);
    card->SetStationAddress(address);
    // 3. Onto the view.
    Add(std::move(root));
    card->SetFixedWidth(kDeviceCardSize);
    card->SetFixedHeight(kDeviceCardSize);
    card->SetPadding(kDeviceCardPadding);
    // 4. What the device is, and its picture.
    card->SetDeviceType(device.entry.type, device.entry.Picture, device.entry.Database);
    // 5. The online scan reads the first state word (servo cards are never probed), and
    //    the first alarm word tells a trip.
    if (!card->IsServo() && device.database && !device.database->stateWords.empty())
        card->SetProbeRegister(device.database->stateWords.front().registerAddress);
    if (device.database && !device.database->alarmWords.empty())
        card->SetAlarmRegister(device.database->alarmWords.front().registerAddress);
    // 6. No link is open before a connect: the card says so.
    card->ShowState(CardState::NotConnected);
    return 1;
}

void NetBus::HighlightCard(ZMT_Inventer* focused) {
    for (int i = 0; i < CardCount(); ++i) {
        ZMT_Inventer* card = CardAt(i);
        if (!card) continue;
        if (card == focused) {
            project_.SelectCurrentDevice(card->MacAddress());
            card->SetBkColor(SelectedHighlight);
        } else {
            card->SetBkColor(card->NormalBkColor());
        }
    }
    if (!monitorArea_ || !focused) return;
    for (int i = kDiagramFixedChildren; i < monitorArea_->GetCount(); ++i) {
        ui::ControlUI* group = monitorArea_->GetItemAt(i);
        const bool same = static_cast<int>(group->GetRegisterAddr()) == focused->MacAddress();
        group->SetBkColor(same ? SelectedHighlight : kMonitorGroupNormalColor);
    }
}

void NetBus::SetStateTexts(CardStateTexts texts) {
    stateTexts_ = std::move(texts);
    for (int i = 0; i < CardCount(); ++i)
        if (ZMT_Inventer* card = CardAt(i)) card->ShowState(card->State());
}

void NetBus::DoEvent(ui::UiEvent& event) {
    // 1. Scroll keys and wheel.
    if (HandleScrollEvent(event)) return;
    // 2. The bus area menu.
    if (event.type == ui::EventType::RightButtonDown && IsMouseEnabled()) {
        if (menus_) menus_->OpenBusAreaMenu(event.pt);
        return;
    }
    // 3. The online scan.
    if (event.type == ui::EventType::Timer && event.timerId == kScanTimerId && scanTick_) {
        scanTick_();
    }
    // 4. The container's own handling.
    DiagramContainer::DoEvent(event);
}

}  // namespace zmt
