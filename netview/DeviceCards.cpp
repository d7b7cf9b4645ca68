/*
 * Registers the card classes and their layout and automation properties, and keeps each card's
 * child controls in step with its station address, online flag, state and fault. The address is
 * drawn as three digit images cut from one strip, plus a position label on inverter cards. Every
 * state change goes through ShowState. ShowState first lets the stored fault code decide between
 * Online and Fault, then sets the progress bar and the caption. Only on an actual change does it
 * set the border and background. SetFault and SetOnline feed into ShowState, and the right-click
 * and focus handlers reach the parent NetBus for menus, the current device and the highlight.
 */
#include "netview/DeviceCards.h"

#include <cstdio>

#include "data/ProjectState.h"
#include "netview/NetBus.h"
#include "ui/Controls.h"

namespace zmt {

std::string DigitImage(int digit) {
    char text[260];
    // The source rectangle is the digit's slot in the strip: digit 3 gives source 93,0,124,43 at
    // 31 by 43 pixels.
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
                // A parsed value must still lie within the card's lowest..highest range, or
                // SetStationAddress refuses it and the property is not set.
                auto n = ui::ParseClampedInt(v, -1, kMaxAddress + 1);
                return n && c.SetStationAddress(*n);
            },
            [](C& c) { return std::to_string(c.MacAddress()); }, ui::kPropInTree)
        .Custom<C>(
            "addressrange", ui::PropType::Size,
            [](C& c, std::string_view v) {
                auto r = ui::ParseSize(v);
                // Rejects a negative low end, a high end above 255 and a reversed pair, so "1,247"
                // is taken and "10,5" is not; the current address is not re-checked against the
                // new range.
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
                // Goes through SetOnline, not SetOnlineFlag, so a changed value also updates the
                // bar and caption.
                auto n = ui::ParseClampedInt(v, 0, 1);
                if (!n) return false;
                c.SetOnline(*n);
                return true;
            },
            [](C& c) { return std::to_string(c.GetOnlineFlag()); }, ui::kPropInTree)
        .State<C>("state", ui::PropType::Text,
                  [](C& c) { return std::string(CardStateName(c.State())); })
        .State<C>("fault", ui::PropType::Text, [](C& c) { return c.FaultText(); })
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
    // Remembered so that digit children added later by AddAt are drawn with this address.
    addressShown_ = true;
    ShowStationAddress();
    return true;
}

void ZMT_Inventer::ShowStationAddress() {
    const int address = macAddress_;
    // Always three digits with leading zeros: 127 gives 1,2,7 and 5 gives 0,0,5.
    const int digits[3] = {address / 100, (address / 10) % 10, address % 10};
    for (int i = 0; i < 3; ++i) {
        auto* button = dynamic_cast<ui::ButtonUI*>(GetItemAt(kCardDigitChildren[i]));
        // A child at that index with another name is left untouched, so a different layout is not
        // painted over.
        if (button && button->GetName() == kCardDigitNames[i])
            button->SetNormalImage(DigitImage(digits[i]));
    }
    // Servo cards get no position label.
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
    // Redraws on every added child, because a layout sets the address before it builds the
    // children.
    if (addressShown_) ShowStationAddress();
    // The picture goes only onto the child that ends up at index 0.
    if (!picture_.empty() && added == GetItemAt(kCardPictureChild)) added->SetBkImage(picture_);
    return added;
}

void ZMT_Inventer::SetOnline(int value) {
    // An unchanged value returns before ShowState. ShowOnlineBar has no such check and always
    // re-runs ShowState.
    if (onlineFlag_.load() == value) return;
    onlineFlag_.store(value);
    ShowState(value == 1 ? CardState::Online : CardState::Offline);
}

void ZMT_Inventer::ShowOnlineBar(bool online) {
    ShowState(online ? CardState::Online : CardState::Offline);
}

const char* CardStateName(CardState state) {
    switch (state) {
        case CardState::Checking:
            return "checking";
        case CardState::Online:
            return "online";
        case CardState::Offline:
            return "offline";
        case CardState::Fault:
            return "fault";
        case CardState::NotConnected:
            break;
    }
    return "notconnected";
}

void ZMT_Inventer::ShowState(CardState state) {
    // The stored fault code overrides the requested state: Online with code 12 shows Fault, and
    // Fault with code 0 shows Online.
    if (state == CardState::Online && faultCode_ != 0) state = CardState::Fault;
    if (state == CardState::Fault && faultCode_ == 0) state = CardState::Online;
    // Compared after that correction, so the border and background below are touched only on a
    // real change.
    const bool changed = state != state_;
    state_ = state;
    static const CardStateTexts kDefaultTexts;
    auto* bus = dynamic_cast<NetBus*>(GetParent());
    // Uses the parent bus's texts when there is one, otherwise the English defaults.
    const CardStateTexts& texts = bus ? bus->StateTexts() : kDefaultTexts;
    std::string words;
    ui::Color color = kCardIdleColor;
    switch (state) {
        case CardState::NotConnected:
            words = texts.notConnected;
            break;
        case CardState::Checking:
            words = texts.checking;
            break;
        case CardState::Online:
            words = texts.online;
            color = kCardOnlineColor;
            break;
        case CardState::Offline:
            words = texts.offline;
            color = kCardOfflineColor;
            break;
        case CardState::Fault:
            words =
                faultText_.empty() ? texts.fault + " " + std::to_string(faultCode_) : faultText_;
            color = kCardFaultColor;
            break;
    }
    // 1. The bar: full while the station answers, in the state's colour.
    ui::ControlUI* child = GetItemAt(kCardProgressChild);
    // The class name is checked before the unchecked cast.
    if (child && child->GetClass() == "ProgressUI") {
        auto* bar = static_cast<ui::ProgressUI*>(child);
        const bool answers = state == CardState::Online || state == CardState::Fault;
        const int value = answers ? 100 : 0;
        if (bar->GetValue() != value) bar->SetValue(value);
        // The colour is set only while the station answers; at 0 the bar keeps its last colour.
        if (answers && bar->GetForeColor() != color) bar->SetForeColor(color);
    }
    // 2. The words.
    ui::ControlUI* caption = GetItemAt(kCardStateChild);
    if (caption && caption->GetName() == kCardStateName) {
        if (caption->GetText() != words) caption->SetText(words);
        if (caption->GetTextColor() != color) caption->SetTextColor(color);
    }
    // 3. A tripped card turns the fault colour (its border, and its background unless it is
    //    the focused card).
    if (!changed) return;
    const bool fault = state == CardState::Fault;
    SetBorderColor(fault ? kCardFaultColor : kCardBorderColor);
    SetBorderSize(fault ? kCardFaultBorderSize : 1);
    // The focused card keeps its highlight background; any other card gets the fault or normal
    // background.
    if (GetBkColor() != SelectedHighlight) SetBkColor(NormalBkColor());
}

void ZMT_Inventer::SetFault(int code, std::string text) {
    // Identical code and text return early, so repeated reads of the same alarm cost nothing.
    if (code == faultCode_ && text == faultText_) return;
    faultCode_ = code;
    faultText_ = std::move(text);
    // An answering card shows the fault (or its end) at once.
    if (state_ == CardState::Online || state_ == CardState::Fault) {
        // Forcing a different stored state makes ShowState see a change, so the border and
        // background are recomputed. Cards that are not answering pick up the fault the next time
        // Online is shown.
        state_ = CardState::Checking;  // so the colours are set again
        ShowState(CardState::Online);
    }
}

ui::Color ZMT_Inventer::NormalBkColor() const {
    return state_ == CardState::Fault ? kCardFaultBkColor : kCardNormalColor;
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
    // The menu opens first; only inverter cards then make their device current.
    if (bus && !IsServo()) bus->Project().SelectCurrentDevice(macAddress_);
    return true;
}

void ZMT_Inventer::DoEvent(ui::UiEvent& event) {
    if (!IsMouseEnabled()) {
        ui::ContainerUI::DoEvent(event);
        return;
    }
    // A right button is consumed here and never reaches the container's handling.
    if (OpenMenuOnRightButton(event)) return;
    ui::ContainerUI::DoEvent(event);
    // The focus highlight is asked for after the container has handled the event.
    if (event.type == ui::EventType::SetFocus) {
        if (auto* bus = dynamic_cast<NetBus*>(GetParent())) bus->HighlightCard(this);
    }
}

// Servo cards open the menu but get no focus highlight.
void ZMT_Servo::DoEvent(ui::UiEvent& event) {
    if (IsMouseEnabled() && OpenMenuOnRightButton(event)) return;
    ui::ContainerUI::DoEvent(event);
}

}  // namespace zmt
