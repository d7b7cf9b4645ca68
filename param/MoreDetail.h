#pragma once
// The parameter detail window: code, limits, default and help text of one parameter,
// modal over the main window. Its close control, OK and Cancel close it with 1, 2 and 3,
// which showing it answers.

#include "param/ParameterDetail.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt {

inline constexpr int kDetailClosed = 1;
inline constexpr int kDetailOk = 2;
inline constexpr int kDetailCancel = 3;

class MoreDetail : public ui::SkinWindow {
  public:
    MoreDetail();
    std::string GetSkinFile() const override { return "MoreDetail.xml"; }
    std::string_view GetWindowClassName() const override { return "UIMoreDetailWnd"; }
    void Notify(ui::Notification& msg) override;
    void Fill(const ParameterDetail& detail);
    void Answer(int result);
};

// Shows `detail` modally, owned by `owner`; returns the window's result when it has closed.
int ShowMoreDetail(const ParameterDetail& detail, ui::WindowBase* owner);

}  // namespace zmt
