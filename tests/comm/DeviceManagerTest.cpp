// The device manager window headless, from both skins: what it shows of a card, the
// buttons by the online flag, and what "JoinNet" applies.

#include <gtest/gtest.h>

#include "netview/DeviceManagerController.h"
#include "ui/LayoutBuilder.h"

namespace zmt {
namespace {

// The test owns this card state and FakeDevice holds it by reference. The test can therefore read
// back what the controller applied. The defaults 7, 1000 and 5 are the values the first test
// expects in the fields.
struct CardState {
    int address = 7;
    int timeout = 1000;
    int count = 5;
    bool inverter = true;
    bool online = false;
    int refuse = -1;  // an address another device has
};

class FakeDevice : public ManagedDevice {
  public:
    explicit FakeDevice(CardState& s) : s_(s) {}
    int StationAddress() const override { return s_.address; }
    // A rejected address leaves the state untouched. For example, 300 fails the range check, and 9
    // fails once refuse is 9.
    bool SetStationAddress(int a) override {
        if (a < 0 || a > 255 || a == s_.refuse) return false;  // the card's range, or taken
        s_.address = a;
        return true;
    }
    int ProbeTimeoutMs() const override { return s_.timeout; }
    void SetProbeTimeoutMs(int ms) override { s_.timeout = ms; }
    int TimeoutCount() const override { return s_.count; }
    void SetTimeoutCount(int n) override { s_.count = n; }
    bool IsInverter() const override { return s_.inverter; }
    bool IsOnline() const override { return s_.online; }

  private:
    CardState& s_;
};

// Builds DeviceManager.xml without a screen and wires a controller to a FakeDevice. The close
// callback counts in closed, and each message text id is appended to shown.
class Window {
  public:
    Window(CardState& card, const std::string& language = "EN") {
        // The skin folder is chosen by language and must be set before BuildFile reads the layout.
        ui::PaintManager::SetResourcePath(std::string(ZMT_SOURCE_DIR) + "/resources/skin/2.0/" +
                                          language);
        ui::LayoutBuilder builder;
        auto root = builder.BuildFile("DeviceManager.xml", nullptr, &manager);
        // built is false if the builder returned no root or reported any message.
        built = root != nullptr && builder.Messages().empty();
        manager.AttachDialog(std::move(root));
        controller = std::make_unique<DeviceManagerController>(
            manager, std::make_unique<FakeDevice>(card), [this] { ++closed; },
            [this](int text) { shown.push_back(text); });
        // The controller is registered as notifier before Init. The destructor removes it before
        // the members are destroyed.
        manager.AddNotifier(controller.get());
        controller->Init();
    }
    ~Window() { manager.RemoveNotifier(controller.get()); }
    ui::ControlUI* Find(const char* name) { return manager.FindControl(name); }
    // Sets the text and then sends kTextChanged, as an edit by hand would.
    void Type(const char* name, const std::string& text) {
        Find(name)->SetText(text);
        manager.SendNotify(Find(name), ui::notify::kTextChanged);
    }
    void Click(const char* name) { manager.SendNotify(Find(name), ui::notify::kClick); }

    ui::PaintManager manager;
    std::unique_ptr<DeviceManagerController> controller;
    bool built = false;
    int closed = 0;
    std::vector<int> shown;
};

TEST(DeviceManager, ShowsTheCardAndItsButtonsInBothSkins) {
    for (const char* language : {"EN", "CN"}) {
        for (bool online : {false, true}) {
            CardState card;
            card.online = online;
            Window w(card, language);
            ASSERT_TRUE(w.built) << language;
            EXPECT_EQ(w.Find("CurrentMac")->GetText(), "7");
            EXPECT_EQ(w.Find("CurrentTimeout")->GetText(), "1000");
            EXPECT_EQ(w.Find("CurrentTimeoutCount")->GetText(), "5");
            // JoinNet is enabled only while the card is offline, and DetachNet only while it is
            // online.
            EXPECT_EQ(w.Find("JoinNet")->IsEnabled(), !online);
            EXPECT_EQ(w.Find("DetachNet")->IsEnabled(), online);
            w.Click("CancelOperate");
            w.Click("close_praph_btn");
            // Both buttons run the close callback, so closed reaches 2.
            EXPECT_EQ(w.closed, 2);
        }
    }
}

TEST(DeviceManager, JoinAppliesTimeoutAndCountAndAnAddressOnlyInRange) {
    CardState card;
    Window w(card);
    // 300 is above FakeDevice's 255 limit, so SetStationAddress refuses it.
    w.Type("CurrentMac", "300");
    w.Type("CurrentTimeout", "250");
    w.Type("CurrentTimeoutCount", "3");
    w.Click("JoinNet");
    EXPECT_EQ(card.address, 7);  // outside the card's range: unchanged, and told
    EXPECT_EQ(w.shown, std::vector<int>{kTextAddressOutOfRange});
    EXPECT_EQ(w.Find("CurrentMac")->GetText(), "7");
    EXPECT_EQ(card.timeout, 250);
    EXPECT_EQ(card.count, 3);
    // card.online never changes, so this button state comes from the controller alone.
    EXPECT_FALSE(w.Find("JoinNet")->IsEnabled());
    EXPECT_TRUE(w.Find("DetachNet")->IsEnabled());
    w.Click("DetachNet");
    EXPECT_TRUE(w.Find("JoinNet")->IsEnabled());
    EXPECT_FALSE(w.Find("DetachNet")->IsEnabled());
    w.Type("CurrentMac", "12");
    w.Click("JoinNet");
    EXPECT_EQ(card.address, 12);
    // The accepted address adds no message, so shown still holds only the range message.
    EXPECT_EQ(w.shown.size(), 1u);
}

// An address the device cannot take within 1-247 (another device has it) is told as such.
TEST(DeviceManager, ATakenAddressIsToldAndTheFieldShowsTheStationKept) {
    CardState card;
    Window w(card);
    // Set after the window is built. 9 is within range, so only the refusal makes it fail.
    card.refuse = 9;
    w.Type("CurrentMac", "9");
    w.Click("JoinNet");
    EXPECT_EQ(card.address, 7);
    EXPECT_EQ(w.shown, std::vector<int>{kTextAddressInUse});
    EXPECT_EQ(w.Find("CurrentMac")->GetText(), "7");
}

}  // namespace
}  // namespace zmt
