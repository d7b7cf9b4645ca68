#pragma once
// The main window's own controls that its layout names: the sampling panel builds its own
// layout file. (The bus view and the monitor area are their areas' own classes.)

#include <string>

#include "ui/ContainerUI.h"

namespace zmt {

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
