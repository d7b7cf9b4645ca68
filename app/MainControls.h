#pragma once
// The main window's own controls that its layout names. The monitor area is a plain
// container until its area fills it; the sampling panel builds its own layout file.

#include <string>

#include "ui/ContainerUI.h"

namespace zmt {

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
