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

ZMT_UI_DEFINE_CLASS(ZMT_Inventer) {
    using C = ZMT_Inventer;
    constexpr int kMaxAddress = 255;
    return ui::ClassInfo::Make<C, ui::ContainerUI>("Inventer", "ZMT_INVENTER")
        .Interface<C>("DeviceCard")
        .Interface<C>("Inventer")
        .Custom<C>(
            "macaddress", ui::PropType::Int,
            [](C& c, std::string_view v) {
                auto n = ui::ParseClampedInt(v, -1, kMaxAddress + 1);
                return n && c.SetStationAddress(*n);
            },
            [](C& c) { return std::to_string(c.MacAddress()); }, ui::kPropInTree)
        .Custom<C>(
            "addressrange", ui::PropType::Size,
            [](C& c, std::string_view v) {
                auto r = ui::ParseSize(v);
                if (!r || r->cx < 0 || r->cy > kMaxAddress || r->cx > r->cy) return false;
                c.SetAddressRange(r->cx, r->cy);
                return true;
            },
            [](C& c) {
                return std::to_string(c.LowestAddress()) + "," + std::to_string(c.HighestAddress());
            })
        .Custom<C>(
            "online", ui::PropType::Int,
            [](C& c, std::string_view v) {
                auto n = ui::ParseClampedInt(v, 0, 1);
                if (!n) return false;
                c.SetOnline(*n);
                return true;
            },
            [](C& c) { return std::to_string(c.GetOnlineFlag()); }, ui::kPropInTree)
        .Int<C>("probetimeout", &C::SetProbeTimeoutMs, &C::ProbeTimeoutMs, 1, 60000)
        .Int<C>("timeoutcount", &C::SetTimeoutCount, &C::TimeoutCount, 1, 1000)
        .Int<C>("probereg", &C::SetProbeRegister, &C::ProbeRegister, 0, 0xFFFF)
        .Text<C>("devicetype", &C::SetTypeName, &C::TypeName, ui::kPropInTree)
        .Text<C>("picture", &C::SetPicture, &C::Picture)
        .Text<C>("database", &C::SetDatabase, &C::Database);
}

ZMT_UI_DEFINE_CLASS(ZMT_Servo) {
    return ui::ClassInfo::Make<ZMT_Servo, ZMT_Inventer>("Servo", "ZMT_SERVO")
        .Interface<ZMT_Servo>("Servo");
}

void RegisterDeviceCardClasses() {
    ui::RegisterControlClass(ZMT_Inventer::StaticClassInfo());
    ui::RegisterControlClass(ZMT_Servo::StaticClassInfo());
}

void ZMT_Inventer::SetAddressRange(int lowest, int highest) {
    lowestAddress_ = lowest;
    highestAddress_ = highest;
}

bool ZMT_Inventer::SetStationAddress(int address) {
    if (address < lowestAddress_ || address > highestAddress_) return false;
    macAddress_ = address;
    addressShown_ = true;
    ShowStationAddress();
    return true;
}

void ZMT_Inventer::ShowStationAddress() {
    const int address = macAddress_;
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
}

ui::ControlUI* ZMT_Inventer::AddAt(std::unique_ptr<ui::ControlUI> control, int index) {
    ui::ControlUI* added = ui::ContainerUI::AddAt(std::move(control), index);
    if (!added) return nullptr;
    if (addressShown_) ShowStationAddress();
    if (!picture_.empty() && added == GetItemAt(kCardPictureChild)) added->SetBkImage(picture_);
    return added;
}

void ZMT_Inventer::SetOnline(int value) {
    if (onlineFlag_.load() == value) return;
    onlineFlag_.store(value);
    ui::ControlUI* child = GetItemAt(kCardProgressChild);
    if (child && child->GetClass() == "ProgressUI")
        static_cast<ui::ProgressUI*>(child)->SetValue(value == 1 ? 100 : 0);
}

void ZMT_Inventer::ShowOnlineBar(bool online) {
    ui::ControlUI* child = GetItemAt(kCardProgressChild);
    if (!child || child->GetClass() != "ProgressUI") return;
    auto* bar = static_cast<ui::ProgressUI*>(child);
    const int value = online ? 100 : 0;
    if (bar->GetValue() != value) bar->SetValue(value);
}

void ZMT_Inventer::SetDeviceType(std::string type, std::string picture, std::string database) {
    typeName_ = std::move(type);
    database_ = std::move(database);
    SetPicture(std::move(picture));
}

void ZMT_Inventer::SetPicture(std::string picture) {
    picture_ = std::move(picture);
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
