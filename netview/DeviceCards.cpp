#include "netview/DeviceCards.h"

#include <cstdio>

#include "data/ProjectState.h"
#include "netview/NetBus.h"
#include "ui/Controls.h"

namespace zmt {

std::string DigitImage(int digit) {
    char text[260];
    std::snprintf(text, sizeof text, "file='%s' dest= '0,0,%d,%d' source='%d,%d,%d,%d' ",
                  kDigitStripFile, kDigitWidth, kDigitHeight, digit * kDigitWidth, 0,
                  digit * kDigitWidth + kDigitWidth, kDigitHeight);
    return text;
}

ZMT_Inventer* AsDeviceCard(ui::ControlUI* control) {
    return control ? static_cast<ZMT_Inventer*>(control->GetInterface("DeviceCard")) : nullptr;
}

void* ZMT_Inventer::GetInterface(std::string_view name) {
    if (name == "DeviceCard") return this;
    return ui::ContainerUI::GetInterface(name);
}

bool ZMT_Inventer::SetStationAddress(int address) {
    if (address < lowestAddress_ || address > highestAddress_) return false;
    macAddress_ = address;
    const int digits[3] = {address / 100, (address / 10) % 10, address % 10};
    for (int i = 0; i < 3; ++i) {
        auto* button = dynamic_cast<ui::ButtonUI*>(GetItemAt(kCardDigitChildren[i]));
        if (button && button->GetName() == kCardDigitNames[i])
            button->SetNormalImage(DigitImage(digits[i]));
    }
    if (!IsServo()) {
        ui::ControlUI* count = GetItemAt(kCardCountChild);
        if (count && count->GetName() == kCardCountName) {
            char text[32];
            std::snprintf(text, sizeof text, "-  %d  -", address);
            count->SetText(text);
        }
    }
    return true;
}

void ZMT_Inventer::SetOnline(int value) {
    if (onlineFlag_.load() == value) return;
    onlineFlag_.store(value);
    ui::ControlUI* child = GetItemAt(kCardProgressChild);
    if (child && child->GetClass() == "ProgressUI")
        static_cast<ui::ProgressUI*>(child)->SetValue(value == 1 ? 100 : 0);
}

void ZMT_Inventer::SetDeviceType(std::string type, std::string picture, std::string database) {
    typeName_ = std::move(type);
    picture_ = std::move(picture);
    database_ = std::move(database);
    if (ui::ControlUI* pictureControl = GetItemAt(kCardPictureChild))
        pictureControl->SetBkImage(picture_);
}

bool ZMT_Inventer::OpenMenuOnRightButton(ui::UiEvent& event) {
    if (event.type != ui::EventType::RightButtonDown) return false;
    auto* bus = dynamic_cast<NetBus*>(GetParent());
    if (bus && bus->Menus()) bus->Menus()->OpenDeviceMenu(this, event.pt);
    if (bus && !IsServo()) bus->Project().SelectCurrentDevice(macAddress_);
    return true;
}

void ZMT_Inventer::DoEvent(ui::UiEvent& event) {
    if (!IsMouseEnabled()) {
        ui::ContainerUI::DoEvent(event);
        return;
    }
    if (OpenMenuOnRightButton(event)) return;
    ui::ContainerUI::DoEvent(event);
    if (event.type == ui::EventType::SetFocus) {
        if (auto* bus = dynamic_cast<NetBus*>(GetParent())) bus->HighlightCard(this);
    }
}

void ZMT_Servo::DoEvent(ui::UiEvent& event) {
    if (IsMouseEnabled() && OpenMenuOnRightButton(event)) return;
    ui::ContainerUI::DoEvent(event);
}

}  // namespace zmt
