#pragma once
// The pattern every window of the program follows: a frameless window that owns one paint
// manager, builds its content from a layout file of the skin at creation, registers itself
// as notification receiver, draws its own caption (the layout's caption rectangle drags the
// window, the size box margins resize it), keeps a rounded-corner region from the layout
// and answers the native frame messages itself.
//
// A window class derives from SkinWindow, names its layout file and class name, handles
// notifications in Notify and does its own start-up in OnCreate. The main window sets
// WindowKind::Main (other hit-test classes, quit on destroy) and may override HandleMessage
// for its own messages, handing everything else to SkinWindow::HandleMessage.

#include <memory>
#include <optional>
#include <string>

#include "ui/Notify.h"
#include "ui/PaintManager.h"
#include "ui/WindowPattern.h"
#include "ui/sdl/WindowBase.h"

namespace zmt::ui {

enum class WindowKind { Main, Secondary };

class SkinWindow : public WindowBase, public NotifyReceiver {
  public:
    explicit SkinWindow(WindowKind kind = WindowKind::Secondary);
    ~SkinWindow() override;

    PaintManager* GetPaintManager() override { return &paintManager_; }
    PaintManager& Manager() { return paintManager_; }
    unsigned GetClassStyle() const override { return 8; }
    bool WantsShape() const override { return true; }
    WindowKind Kind() const { return kind_; }

    // The layout file of the window, relative to the skin folder.
    virtual std::string GetSkinFile() const = 0;
    // A layout built into the program, used instead of the file when not empty (windows
    // that must show even when the skin is missing).
    virtual std::string GetSkinText() const { return {}; }
    // The factory given to the layout builder for unknown element classes (none by default).
    virtual ControlFactory* GetControlFactory() { return nullptr; }
    // The window's own start-up, after the layout is attached.
    virtual void OnCreate() {}
    // Notifications of the window's controls. The base does nothing.
    void Notify(Notification& msg) override;

    intptr_t HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) override;
    // "Passed on": the paint manager's message handler, then the platform default; the
    // handler's own result is kept when the paint manager does not claim the message.
    intptr_t PassOn(uint32_t id, uintptr_t wParam, intptr_t lParam, intptr_t handled = 0);

    // The hit test of the pattern for a point in client coordinates.
    int HitTest(Point client) const;
    // The current window region (nullopt: rectangular).
    const std::optional<RoundRegion>& Region() const { return region_; }
    // Messages of the layout builder (unknown elements, attributes) from the last build.
    const std::vector<std::string>& BuildMessages() const { return buildMessages_; }

  protected:
    virtual intptr_t OnCreateMessage();
    void OnZoomChanged() override;
    void UpdateRegion();
    void UpdateZoomButtons();

    PaintManager paintManager_;

  private:
    WindowKind kind_;
    std::optional<RoundRegion> region_;
    std::vector<std::string> buildMessages_;
};

// Opens a secondary window the way every caller does: create it owned by `owner` with
// `name`, the secondary style, at (0, 0) 350 x 500 (the layout then sets the size), centre
// it and show it modally. Answers the modal result; -1 when the window could not be
// created. The window is adopted by the loop and gone when this returns.
int RunSecondaryWindow(std::unique_ptr<SkinWindow> window, WindowHandle owner,
                       std::string_view name);

}  // namespace zmt::ui
