#pragma once
// The main window's own controls that its layout names. The bus view and the monitor area
// are plain containers until their areas fill them; the sampling panel builds its own
// layout file.

#include <string>

#include "ui/ContainerUI.h"

namespace zmt {

// The bus view: children 0 and 1 are the PC and the communication card, device cards
// follow.
class BusViewPanel : public ui::ContainerUI {
  public:
    std::string_view GetClass() const override { return "NetBusUI"; }
};

// The monitor area: two fixed children, then one monitor group per monitored device.
class MonitorAreaPanel : public ui::ContainerUI {
  public:
    std::string_view GetClass() const override { return "MonitorNetUI"; }
};

// The sampling panel: builds "SampleSetting.xml" from the skin folder and holds its root
// as its only child; nothing when the file cannot be built.
class SampleSettingPanel : public ui::ContainerUI {
  public:
    static constexpr const char* kLayoutFile = "SampleSetting.xml";
    SampleSettingPanel();
    std::string_view GetClass() const override { return "SampleSettingUI"; }
    // Messages of the layout builder for the panel's file (empty when it built cleanly).
    const std::vector<std::string>& BuildMessages() const { return buildMessages_; }

  private:
    std::vector<std::string> buildMessages_;
};

}  // namespace zmt
