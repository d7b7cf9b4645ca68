#include "netview/DeviceManagerController.h"

#include <string>

#include "comm/CommConfigFile.h"

namespace zmt {

namespace {
// The station addresses a drive can have.
constexpr int kLowestStationAddress = 1;
constexpr int kHighestStationAddress = 247;
}  // namespace

DeviceManagerController::DeviceManagerController(ui::PaintManager& manager,
                                                 std::unique_ptr<ManagedDevice> device,
                                                 std::function<void()> close,
                                                 std::function<void(int)> showMessage)
    : manager_(manager),
      device_(std::move(device)),
      close_(std::move(close)),
      showMessage_(std::move(showMessage)) {}

void DeviceManagerController::SetEnabled(const char* name, bool enabled) {
    if (ui::ControlUI* c = manager_.FindControl(name)) c->SetEnabled(enabled);
}

void DeviceManagerController::Init() {
    if (!device_) return;
    // 2. The card's values, shown in decimal.
    address_ = device_->StationAddress();
    timeout_ = device_->ProbeTimeoutMs();
    count_ = device_->TimeoutCount();
    if (ui::ControlUI* c = manager_.FindControl("CurrentMac")) c->SetText(std::to_string(address_));
    if (ui::ControlUI* c = manager_.FindControl("CurrentTimeout"))
        c->SetText(std::to_string(timeout_));
    if (ui::ControlUI* c = manager_.FindControl("CurrentTimeoutCount"))
        c->SetText(std::to_string(count_));
    // An inverter card's buttons follow its online flag.
    if (device_->IsInverter()) {
        const bool online = device_->IsOnline();
        SetEnabled("JoinNet", !online);
        SetEnabled("DetachNet", online);
    }
}

void DeviceManagerController::Notify(ui::Notification& msg) {
    if (msg.type == ui::notify::kWindowInit) {
        Init();
        return;
    }
    ui::ControlUI* sender = msg.sender;
    if (!sender) return;
    const std::string& name = sender->GetName();
    if (msg.type == ui::notify::kTextChanged) {
        // 3. Typed values are taken as they are typed.
        if (name == "CurrentMac")
            address_ = StrToIntA(sender->GetText());
        else if (name == "CurrentTimeout")
            timeout_ = StrToIntA(sender->GetText());
        else if (name == "CurrentTimeoutCount")
            count_ = StrToIntA(sender->GetText());
        return;
    }
    if (msg.type != ui::notify::kClick) return;
    if (name == "JoinNet") {
        // 4. Timeout and count always; the address only within the card's range and when
        //    no other device has it. A refused address is told, and the field shows the
        //    station the device keeps.
        if (device_) {
            device_->SetProbeTimeoutMs(timeout_);
            device_->SetTimeoutCount(count_);
            if (!device_->SetStationAddress(address_)) {
                const bool inRange =
                    address_ >= kLowestStationAddress && address_ <= kHighestStationAddress;
                address_ = device_->StationAddress();
                if (ui::ControlUI* c = manager_.FindControl("CurrentMac"))
                    c->SetText(std::to_string(address_));
                if (showMessage_)
                    showMessage_(inRange ? kTextAddressInUse : kTextAddressOutOfRange);
            }
        }
        SetEnabled("JoinNet", false);
        SetEnabled("DetachNet", true);
    } else if (name == "DetachNet") {
        // 5. Only the buttons change.
        SetEnabled("DetachNet", false);
        SetEnabled("JoinNet", true);
    } else if (name == "CancelOperate" || name == "close_praph_btn") {
        if (close_) close_();
    }
}

}  // namespace zmt
