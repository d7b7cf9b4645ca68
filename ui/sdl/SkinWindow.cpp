/*
 * Builds the skinned window on top of WindowBase. At kCreate it builds the layout into the owned
 * paint manager and takes the window's sizes from it. HandleMessage answers the frame messages
 * itself (hit test, activation, min/max info, close) and hands everything else through PassOn,
 * first to the paint manager and then to the platform default. The window region and the
 * max/restore buttons follow the window's size and zoom state. RunSecondaryWindow creates, centres
 * and runs a window modally in one call.
 */
#include "ui/sdl/SkinWindow.h"

#include <SDL.h>

#include <cstdio>

#include "ui/LayoutBuilder.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt::ui {

SkinWindow::SkinWindow(WindowKind kind) : kind_(kind) {}

// DestroyWindow sends kDestroy and kNcDestroy through HandleMessage while paintManager_ is still
// alive; only after that does the window leave the notifier list.
SkinWindow::~SkinWindow() {
    // The native window goes before the paint manager and the controls it paints.
    if (GetNativeWindow()) DestroyWindow();
    paintManager_.RemoveNotifier(this);
}

// Only clicks on controls named minbtn, maxbtn and restorebtn are handled here. A derived Notify
// that does not call this one leaves those buttons without effect.
void SkinWindow::Notify(Notification& msg) {
    if (msg.type != notify::kClick || !msg.sender) return;
    const std::string& name = msg.sender->GetName();
    if (name == "minbtn")
        SendMessage(msg::kSysCommand, msg::kScMinimize);
    else if (name == "maxbtn")
        SendMessage(msg::kSysCommand, msg::kScMaximize);
    else if (name == "restorebtn")
        SendMessage(msg::kSysCommand, msg::kScRestore);
}

// Returning -1 makes WindowBase::Create destroy the window and report failure.
intptr_t SkinWindow::OnCreateMessage() {
    // 1. Build the layout (with the window's factory), 2. attach it, 3. receive its
    // notifications, 4. take the size the layout sets, 5. the window's own start-up.
    LayoutBuilder builder;
    // A non-empty built-in layout replaces the file, so the window can be built without the skin.
    const std::string builtin = GetSkinText();
    auto root =
        builtin.empty()
            ? builder.BuildFile(GetSkinFile(), GetControlFactory(), &paintManager_)
            : builder.BuildText(builtin, GetSkinFile(), GetControlFactory(), &paintManager_);
    // The builder's messages replace those of any earlier build; on failure they are also printed
    // below the error line.
    buildMessages_.clear();
    for (const auto& m : builder.Messages()) buildMessages_.push_back(m.ToString());
    if (!root) {
        std::fprintf(stderr, "%s: the layout file %s%s could not be built\n",
                     std::string(GetWindowClassName()).c_str(),
                     PaintManager::GetResourcePath().c_str(), GetSkinFile().c_str());
        for (const auto& m : buildMessages_) std::fprintf(stderr, "  %s\n", m.c_str());
        return -1;
    }
    paintManager_.AttachDialog(std::move(root));
    paintManager_.AddNotifier(this);
    // The layout's largest size bounds what the user can resize to; the smallest is kept by
    // the window itself (an X11 minimum-size hint lets some window managers move it).
    Size maxSize = paintManager_.GetMaxInfo();
    // A maximum is set only when the layout gives both a positive width and a positive height.
    if (GetNativeWindow() && maxSize.cx > 0 && maxSize.cy > 0)
        SDL_SetWindowMaximumSize(GetNativeWindow(), maxSize.cx, maxSize.cy);
    Size init = paintManager_.GetInitSize();
    // This runs before SetMinimumSize, so the initial size is raised only to whatever minimum was
    // set earlier.
    if (init.cx > 0 && init.cy > 0) ResizeClient(init);
    // The layout's smallest size ("mininfo") is the smallest the user may make the window.
    SetMinimumSize(paintManager_.GetMinInfo());
    // The paint manager takes the size the window really ended with, which ResizeClient may have
    // raised.
    paintManager_.SetClientSize(GetClientSize());
    // OnCreate runs with the layout attached and sized, so derived start-up can look up controls.
    OnCreate();
    return 0;
}

// `handled` is the starting value of the result. When the paint manager claims the message, that
// value (or whatever the manager set) is returned; otherwise DefWindowProc's answer is returned.
intptr_t SkinWindow::PassOn(uint32_t id, uintptr_t wParam, intptr_t lParam, intptr_t handled) {
    intptr_t result = handled;
    if (paintManager_.MessageHandler(id, wParam, lParam, result)) return result;
    return DefWindowProc(id, wParam, lParam);
}

intptr_t SkinWindow::HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    switch (id) {
        case msg::kCreate:
            return OnCreateMessage();
        case msg::kDestroy:
            // Destroying the main window posts a quit with code 0; the message still reaches the
            // paint manager.
            if (kind_ == WindowKind::Main) PostQuitMessage(0);
            return PassOn(id, wParam, lParam);
        case msg::kSize:
            // The rounded region is recomputed for the new size before the paint manager sees the
            // message.
            UpdateRegion();
            return PassOn(id, wParam, lParam);
        case msg::kGetMinMaxInfo: {
            // lParam points at a MinMaxInfo filled in by the sender (Zoom). Values set here stop
            // DefWindowProc from overwriting them, because it fills only when maxSize.cx <= 0.
            auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
            if (info) {
                Rect area = GetWorkArea();
                // The main window maximises onto the work area; the other windows to the
                // display's corner with the work area's size.
                Rect display = GetDisplayBounds();
                info->maxPosition = kind_ == WindowKind::Main ? Point{area.left, area.top}
                                                              : Point{display.left, display.top};
                info->maxSize = {area.Width(), area.Height()};
            }
            return PassOn(id, wParam, lParam);
        }
        // The layout draws the frame, so the non-client size and paint messages end here with 0.
        case msg::kNcCalcSize:
        case msg::kNcPaint:
            return 0;
        case msg::kNcHitTest:
            // lParam packs a point in client logical coordinates.
            return HitTest(msg::UnpackPoint(lParam));
        case msg::kNcActivate:
            // Answers 1 when wParam is 0 and 0 otherwise. A minimised window also passes the
            // message on, with that value as the starting result.
            if (IsMinimized()) return PassOn(id, wParam, lParam, wParam == 0 ? 1 : 0);
            return wParam == 0 ? 1 : 0;
        case msg::kSysCommand: {
            // Both the system menu's close and the native close button (SDL_WINDOWEVENT_CLOSE is
            // turned into kScClose) arrive here. The main window only posts a quit and is not
            // destroyed here.
            if ((wParam & 0xFFF0) == msg::kScClose) {
                if (kind_ == WindowKind::Main) {
                    PostQuitMessage(0);
                    return 0;
                }
                // A secondary window closes itself; the program goes on.
                SendMessage(msg::kClose);
                return 0;
            }
            // The zoom state is compared around the default handler so the buttons change only
            // when maximise or restore actually changed it; minimise leaves them as they are.
            bool wasZoomed = IsZoomed();
            intptr_t r = DefWindowProc(id, wParam, lParam);
            if (wasZoomed != IsZoomed()) UpdateZoomButtons();
            return r;
        }
        default:
            return PassOn(id, wParam, lParam);
    }
}

// Main and secondary windows start from different defaults. The layout then supplies the client
// rectangle, the size box margins and the caption rectangle, along with a lookup of the control
// class under a point.
int SkinWindow::HitTest(Point client) const {
    HitTestInput in =
        kind_ == WindowKind::Main ? MainWindowHitTestDefaults() : SecondaryWindowHitTestDefaults();
    Size size = paintManager_.GetClientSize();
    in.pt = client;
    in.client = {0, 0, size.cx, size.cy};
    in.zoomed = IsZoomed();
    in.sizeBox = paintManager_.GetSizeBox();
    in.caption = paintManager_.GetCaptionRect();
    // The lambda captures this and is used only during the WindowHitTest call below.
    in.classAt = [this](Point p) -> std::string_view {
        ControlUI* c = paintManager_.FindControl(p);
        return c ? c->GetClass() : std::string_view();
    };
    return WindowHitTest(in);
}

// Runs on every kSize, but only a changed region invalidates the window and passes the corner size
// to WindowBase; a nullopt region gives a zero corner, which means square corners.
void SkinWindow::UpdateRegion() {
    Size size = GetClientSize();
    auto region = RoundCornerRegion(size, paintManager_.GetRoundCorner(), IsMinimized());
    if (region != region_) {
        region_ = region;
        SetRegionCorner(region ? region->corner : Size{});
        paintManager_.InvalidateAll();
    }
}

void SkinWindow::OnZoomChanged() {
    UpdateZoomButtons();
}

// Either button may be absent from the layout; when both exist, exactly one of them is shown.
void SkinWindow::UpdateZoomButtons() {
    ControlUI* maxBtn = paintManager_.FindControl("maxbtn");
    ControlUI* restoreBtn = paintManager_.FindControl("restorebtn");
    if (maxBtn) maxBtn->SetVisible(!IsZoomed());
    if (restoreBtn) restoreBtn->SetVisible(IsZoomed());
}

int RunSecondaryWindow(std::unique_ptr<SkinWindow> window, WindowHandle owner,
                       std::string_view name) {
    SkinWindow* raw = AdoptWindow(std::move(window));
    // Shown by ShowModal once centred, so it never flashes at (0, 0).
    uint32_t style = kSecondaryWindowStyle & ~style::kVisible;
    if (!raw->Create(owner, name, style, 0,
                     {0, 0, kSecondaryWindowInitialSize.cx, kSecondaryWindowInitialSize.cy})) {
        // A failed Create hands the adopted window back for disposal, and the call answers -1.
        detail::DiscardAdopted(raw);
        return -1;
    }
    raw->CenterWindow();
    // ShowModal runs a nested loop until the window is destroyed and answers kIdCancel unless
    // Close stored another result.
    return raw->ShowModal();
}

}  // namespace zmt::ui
