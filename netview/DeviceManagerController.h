#pragma once
// What the device manager window does with its controls ("DeviceManager.xml"), without a
// window system: it shows a device card's station address, probe timeout and timeout
// count, takes edited values as they are typed, and applies them with "JoinNet" (the
// station address only within the card's range). The window (DeviceManagerWnd) owns one
// and closes itself on "CancelOperate" and the close button.

#include <functional>
#include <memory>

#include "data/TextNumbers.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"

namespace zmt {

// A device card as the device manager edits it.
class ManagedDevice {
  public:
    virtual ~ManagedDevice() = default;
    virtual int StationAddress() const = 0;
    // Accepts an address only within the card's range; true when taken.
    virtual bool SetStationAddress(int address) = 0;
    virtual int ProbeTimeoutMs() const = 0;
    virtual void SetProbeTimeoutMs(int ms) = 0;
    virtual int TimeoutCount() const = 0;
    virtual void SetTimeoutCount(int n) = 0;
    virtual bool IsInverter() const = 0;
    virtual bool IsOnline() const = 0;
};

class DeviceManagerController : public ui::NotifyReceiver {
  public:
    // `manager` holds the built layout and outlives the controller; `close` closes the
    // window; `showMessage` shows a numbered text (why a station address was refused).
    DeviceManagerController(ui::PaintManager& manager, std::unique_ptr<ManagedDevice> device,
                            std::function<void()> close,
                            std::function<void(int text)> showMessage = {});

    // Creation: the card's values into the edits, the buttons from its online flag.
    void Init();
    void Notify(ui::Notification& msg) override;

    int EditedAddress() const { return address_; }
    int EditedTimeout() const { return timeout_; }
    int EditedCount() const { return count_; }

  private:
    void SetEnabled(const char* name, bool enabled);

    ui::PaintManager& manager_;
    std::unique_ptr<ManagedDevice> device_;
    std::function<void()> close_;
    std::function<void(int)> showMessage_;
    int address_ = 1;
    int timeout_ = 1000;
    int count_ = 5;
};

}  // namespace zmt
