/*
 * Binds a program window to an SDL window. Create makes the native window (a shaped one under X11
 * when asked), registers it, wires the paint manager to it and sends the creation messages.
 * HandleNativeEvent turns each SDL event into messages that go through SendMessage to the virtual
 * HandleMessage and, by default, to DefWindowProc. Caption double clicks, caption drags, zoom and
 * keeping the caption on screen are handled here rather than left to the window manager. PaintNow
 * renders the paint manager's dirty rectangles into a Cairo back buffer and copies only those to
 * the window surface. The public API works in logical pixels; SDL values are device pixels, equal
 * to logical pixels times scale_.
 */
#include "ui/sdl/WindowBase.h"

#include <SDL.h>
#include <SDL_shape.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/WindowPattern.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt::ui {

// Tooltips (Popups.cpp).
void TrackToolTip(WindowBase* window, PaintManager* pm);
void HideToolTip();
void ForgetToolTipOwner(WindowBase* window);

namespace {

// A double click on the caption: two presses this close in time (ms) and place (pixels).
constexpr uint32_t kDoubleClickMs = 500;
// Compared against global device coordinates from SDL_GetGlobalMouseState.
constexpr int kDoubleClickSlop = 4;
// How much of a window's caption always stays on the screen (logical pixels).
constexpr int kReachableMargin = 80;

// Default look of window pixels no control paints.
constexpr Color kWindowBackground = 0xFFF0F0F0;
constexpr Color kSelectionColor = 0x803399FF;

// Letters are upper-cased, so SDLK_c (99) gives 99 - 97 + 65 = 67, the 'C' that HandleEditKey
// tests for. Digits keep their character code. Any other unlisted key gives 0, which the key
// handlers drop.
int KeyFromSdl(SDL_Keycode k) {
    switch (k) {
        case SDLK_BACKSPACE:
            return kKeyBack;
        case SDLK_TAB:
            return kKeyTab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return kKeyReturn;
        case SDLK_ESCAPE:
            return kKeyEscape;
        case SDLK_SPACE:
            return kKeySpace;
        case SDLK_PAGEUP:
            return kKeyPageUp;
        case SDLK_PAGEDOWN:
            return kKeyPageDown;
        case SDLK_END:
            return kKeyEnd;
        case SDLK_HOME:
            return kKeyHome;
        case SDLK_LEFT:
            return kKeyLeft;
        case SDLK_UP:
            return kKeyUp;
        case SDLK_RIGHT:
            return kKeyRight;
        case SDLK_DOWN:
            return kKeyDown;
        case SDLK_DELETE:
            return kKeyDelete;
        default:
            if (k >= 'a' && k <= 'z') return static_cast<int>(k - 'a' + 'A');
            if (k >= '0' && k <= '9') return static_cast<int>(k);
            return 0;
    }
}

// The KMOD masks cover both the left and the right key, so either one sets the flag.
unsigned ModsFromSdl(uint16_t m) {
    unsigned out = 0;
    if (m & KMOD_SHIFT) out |= kModShift;
    if (m & KMOD_CTRL) out |= kModControl;
    if (m & KMOD_ALT) out |= kModAlt;
    return out;
}

// A window moved by the pointer follows it once it went this far (device pixels) from the
// press on the caption.
constexpr int kDragThreshold = 4;

// Only the border codes become SDL resize areas. Client, caption and anything else stay
// SDL_HITTEST_NORMAL, so the press reaches the window as an ordinary button event.
SDL_HitTestResult HitTestToSdl(int ht) {
    switch (ht) {
        case msg::kHtCaption:
            // The press arrives as a click: the window takes double clicks and starts the
            // move only once the pointer is dragged (a move the window manager started on
            // a quick click went on after the release and made the window jump).
            return SDL_HITTEST_NORMAL;
        case msg::kHtLeft:
            return SDL_HITTEST_RESIZE_LEFT;
        case msg::kHtRight:
            return SDL_HITTEST_RESIZE_RIGHT;
        case msg::kHtTop:
            return SDL_HITTEST_RESIZE_TOP;
        case msg::kHtTopLeft:
            return SDL_HITTEST_RESIZE_TOPLEFT;
        case msg::kHtTopRight:
            return SDL_HITTEST_RESIZE_TOPRIGHT;
        case msg::kHtBottom:
            return SDL_HITTEST_RESIZE_BOTTOM;
        case msg::kHtBottomLeft:
            return SDL_HITTEST_RESIZE_BOTTOMLEFT;
        case msg::kHtBottomRight:
            return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
        default:
            return SDL_HITTEST_NORMAL;
    }
}

SDL_HitTestResult SDLCALL HitTestCallback(SDL_Window*, const SDL_Point* area, void* data) {
    auto* w = static_cast<WindowBase*>(data);
    // A window that is gone or does not take input gets normal behaviour and is never sent a
    // message.
    if (!IsWindow(w) || !detail::AcceptsInput(w)) return SDL_HITTEST_NORMAL;
    // SDL gives device pixels; dividing by the scale gives logical client coordinates, so at scale
    // 2 the point (100, 40) becomes (50, 20).
    Point client{static_cast<int>(area->x / w->Scale()), static_cast<int>(area->y / w->Scale())};
    return HitTestToSdl(
        static_cast<int>(w->SendMessage(msg::kNcHitTest, 0, msg::PackPoint(client))));
}

// UTF-8 helpers for the edit box's selection.
int CodePoints(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

EditUI* FocusedEdit(PaintManager* pm) {
    if (!pm || !pm->GetFocus()) return nullptr;
    return static_cast<EditUI*>(pm->GetFocus()->GetInterface("Edit"));
}

}  // namespace

WindowBase::WindowBase() = default;

WindowBase::~WindowBase() {
    // A window still alive is destroyed here with the full message sequence; the back buffer is
    // freed after that.
    if (native_ && !destroyed_) DestroyWindow();
    if (backBuffer_) cairo_surface_destroy(backBuffer_);
}

bool WindowBase::Create(WindowHandle owner, std::string_view name, uint32_t style, uint32_t exStyle,
                        const Rect& rc) {
    // One native window per object: a second Create fails while the first exists.
    if (native_) return false;
    std::string err;
    if (!InitBackend(&err)) return false;
    // An owner that is no longer a registered window is dropped, and the window is created
    // unowned.
    owner_ = IsWindow(owner) ? owner : nullptr;
    name_ = std::string(name);
    style_ = style;
    exStyle_ = exStyle;
    scale_ = BackendScale();
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (!(exStyle & style::kExToolWindow)) flags |= SDL_WINDOW_RESIZABLE;
    if (exStyle & style::kExToolWindow) flags |= SDL_WINDOW_UTILITY | SDL_WINDOW_SKIP_TASKBAR;
    if (exStyle & style::kExTopmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // kExNoActivate replaces every flag set above, so such a window is neither resizable, on top
    // nor a utility window.
    if (exStyle & style::kExNoActivate)
        flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_TOOLTIP;
    // Device size, at least 1 on each side: 350 x 500 at scale 1.5 gives 525 x 750.
    int w = std::max(1, static_cast<int>(rc.Width() * scale_));
    int h = std::max(1, static_cast<int>(rc.Height() * scale_));
    // Rounded corners need a shaped window; X11 has them (the SHAPE extension).
    if (WantsShape() && BackendDriver() == "x11" && !(flags & SDL_WINDOW_TOOLTIP)) {
        // This call takes unsigned positions, so negative ones are clamped to 0 here and the real
        // device position is set right after.
        native_ = SDL_CreateShapedWindow(name_.c_str(), static_cast<unsigned>(std::max(0, rc.left)),
                                         static_cast<unsigned>(std::max(0, rc.top)),
                                         static_cast<unsigned>(w), static_cast<unsigned>(h), flags);
        shaped_ = native_ != nullptr;
        if (native_)
            SDL_SetWindowPosition(native_, static_cast<int>(rc.left * scale_),
                                  static_cast<int>(rc.top * scale_));
    }
    if (!native_)
        native_ = SDL_CreateWindow(name_.c_str(), static_cast<int>(rc.left * scale_),
                                   static_cast<int>(rc.top * scale_), w, h, flags);
    if (!native_) return false;
    // A shaped window starts fixed-size; a desktop window is resizable all the same.
    if ((flags & SDL_WINDOW_RESIZABLE) && !(SDL_GetWindowFlags(native_) & SDL_WINDOW_RESIZABLE))
        SDL_SetWindowResizable(native_, SDL_TRUE);
    destroyed_ = false;
    // Before it is first mapped, so the window manager places and stacks it as the owner's.
    if (owner_ && owner_->native_) x11::SetPopupRole(native_, owner_->native_, GetPopupRole());
    detail::RegisterWindow(this);
    // The callback gets this and checks IsWindow before using it; DestroyWindow detaches it again.
    SDL_SetWindowHitTest(native_, HitTestCallback, this);
    // Wiring comes before kCreate so the layout built during creation can measure text and knows
    // its native window and starting size.
    if (PaintManager* pm = GetPaintManager()) {
        measurer_ = std::make_unique<MeasuringPainter>(pm);
        pm->SetTextMeasurer(&measurer_->Get());
        pm->Init(native_);
        // Tasks the paint manager queues wake the loop from its wait.
        pm->SetTaskWaker([] { detail::WakeLoop(); });
        pm->SetClientSize({rc.Width(), rc.Height()});
    }
    detail::BusyScope busy(this);
    SendMessage(msg::kNcCreate);
    // -1 from kCreate is failure; SkinWindow answers it when the layout cannot be built.
    if (SendMessage(msg::kCreate) == -1) {
        DestroyWindow();
        return false;
    }
    // A handler may have destroyed the window during kCreate, which leaves native_ null.
    if (!native_) return false;
    Size client = GetClientSize();
    // An explicit first kSize, so the region and layout are set even if the size never changes.
    SendMessage(msg::kSize, 0, msg::PackPoint({client.cx, client.cy}));
    if (style & style::kVisible) ShowWindow(true);
    return true;
}

void WindowBase::ShowWindow(bool show, bool takeFocus) {
    if (!native_) return;
    if (show) {
        SDL_ShowWindow(native_);
        if (takeFocus) SDL_RaiseWindow(native_);
        // The first paint after showing covers the whole window.
        if (PaintManager* pm = GetPaintManager()) pm->InvalidateAll();
    } else {
        SDL_HideWindow(native_);
    }
}

bool WindowBase::IsVisible() const {
    return native_ && (SDL_GetWindowFlags(native_) & SDL_WINDOW_SHOWN);
}

bool WindowBase::IsMinimized() const {
    return native_ && (SDL_GetWindowFlags(native_) & SDL_WINDOW_MINIMIZED);
}

// Answers -1 when there is no native window or a modal loop already runs for it. The result starts
// as kIdCancel, so a close without Close(result) or an ending quit yields cancel.
int WindowBase::ShowModal() {
    if (!native_ || modal_) return -1;
    modal_ = true;
    modalResult_ = kIdCancel;
    if (owner_ && owner_->GetNativeWindow())
        SDL_SetWindowModalFor(native_, owner_->GetNativeWindow());
    detail::PushModal(this);
    ShowWindow(true);
    MessageLoop& loop = MessageLoop::Instance();
    // RunUntil also returns when a quit is pending; the window is then destroyed below and the
    // quit stays pending.
    loop.RunUntil([this] { return destroyed_; });
    // A quit ends the dialog too; the quit stays pending for the outer loop.
    if (!destroyed_) DestroyWindow();
    detail::PopModal(this);
    // The owner may have gone while the dialog ran, so it is checked again before it is raised.
    if (owner_ && IsWindow(owner_) && owner_->GetNativeWindow())
        SDL_RaiseWindow(owner_->GetNativeWindow());
    modal_ = false;
    return modalResult_;
}

// Asynchronous: the result is stored now, and the posted kClose reaches DefWindowProc's
// DestroyWindow on a later turn unless a handler takes it. A second Close before then overwrites
// the result.
void WindowBase::Close(int result) {
    if (!native_ || destroyed_) return;
    modalResult_ = result;
    PostMessage(this, msg::kClose);
}

// destroyed_ is set first so reentrant calls from the handlers return at once. kDestroy is sent
// while the native window exists and kNcDestroy after it is gone. OnFinalMessage is the last call,
// and nothing of this object is touched after it.
void WindowBase::DestroyWindow() {
    if (!native_ || destroyed_) return;
    destroyed_ = true;
    // Tooltip state never keeps a window that is being destroyed as its owner.
    ForgetToolTipOwner(this);
    SendMessage(msg::kDestroy);
    // The hit-test callback is detached first, so SDL cannot call back with this pointer.
    SDL_SetWindowHitTest(native_, nullptr, nullptr);
    SDL_DestroyWindow(native_);
    native_ = nullptr;
    if (PaintManager* pm = GetPaintManager()) pm->SetTextMeasurer(nullptr);
    SendMessage(msg::kNcDestroy);
    detail::UnregisterWindow(this);
    OnFinalMessage();
}

// Each device value is divided and truncated on its own: at scale 1.5, x = 301 and w = 525 give
// left 200 and right 200 + 350 = 550.
Rect WindowBase::GetWindowRect() const {
    if (!native_) return {};
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(native_, &x, &y);
    SDL_GetWindowSize(native_, &w, &h);
    auto L = [this](int v) { return static_cast<int>(v / scale_); };
    return {L(x), L(y), L(x) + L(w), L(y) + L(h)};
}

// The window is frameless, so the client size is the window size.
Size WindowBase::GetClientSize() const {
    Rect r = GetWindowRect();
    return {r.Width(), r.Height()};
}

void WindowBase::SetWindowPos(const Rect& rc) {
    if (!native_) return;
    SDL_SetWindowPosition(native_, static_cast<int>(rc.left * scale_),
                          static_cast<int>(rc.top * scale_));
    // Only the position is set directly; the size goes through ResizeClient so the minimum and
    // kSize apply.
    ResizeClient({rc.Width(), rc.Height()});
}

// Non-positive sizes are ignored and the rest is raised to MinimumSize, so a 350 x 500 request
// with a 400 x 300 minimum gives 400 x 500. An unchanged device size sends no kSize and
// invalidates nothing.
void WindowBase::ResizeClient(Size size) {
    if (!native_ || size.cx <= 0 || size.cy <= 0) return;
    Size min = MinimumSize();
    size = {std::max(size.cx, min.cx), std::max(size.cy, min.cy)};
    int w = static_cast<int>(size.cx * scale_), h = static_cast<int>(size.cy * scale_);
    int cw = 0, ch = 0;
    SDL_GetWindowSize(native_, &cw, &ch);
    if (cw == w && ch == h) return;
    SDL_SetWindowSize(native_, w, h);
    // Drivers report the new size as an event later; the window takes it now.
    SendMessage(msg::kSize, 0, msg::PackPoint({size.cx, size.cy}));
    if (PaintManager* pm = GetPaintManager()) pm->InvalidateAll();
}

Rect WindowBase::GetDisplayBounds() const {
    int index = native_ ? SDL_GetWindowDisplayIndex(native_) : 0;
    if (index < 0) index = 0;
    // The preset rectangle stays when SDL cannot report the bounds.
    SDL_Rect r{0, 0, 1024, 768};
    SDL_GetDisplayBounds(index, &r);
    auto L = [this](int v) { return static_cast<int>(v / scale_); };
    return {L(r.x), L(r.y), L(r.x + r.w), L(r.y + r.h)};
}

Rect WindowBase::GetWorkArea() const {
    int index = native_ ? SDL_GetWindowDisplayIndex(native_) : 0;
    if (index < 0) index = 0;
    SDL_Rect r{0, 0, 1024, 768};
    // Usable bounds leave out desktop panels; the full bounds are used when SDL cannot tell them.
    if (SDL_GetDisplayUsableBounds(index, &r) != 0) SDL_GetDisplayBounds(index, &r);
    auto L = [this](int v) { return static_cast<int>(v / scale_); };
    return {L(r.x), L(r.y), L(r.x + r.w), L(r.y + r.h)};
}

// The point is converted to device pixels to find its display. Off every display, the window's
// display is used, and display 0 after that.
Rect WindowBase::WorkAreaAt(Point pt) const {
    SDL_Point p{static_cast<int>(pt.x * scale_), static_cast<int>(pt.y * scale_)};
    int index = SDL_GetPointDisplayIndex(&p);
    if (index < 0) index = native_ ? SDL_GetWindowDisplayIndex(native_) : 0;
    if (index < 0) index = 0;
    SDL_Rect r{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(index, &r) != 0) SDL_GetDisplayBounds(index, &r);
    auto L = [this](int v) { return static_cast<int>(v / scale_); };
    return {L(r.x), L(r.y), L(r.x + r.w), L(r.y + r.h)};
}

// Centres over a visible, non-minimised owner, otherwise over the work area, then clamps into the
// work area with the left and top edges winning. Example: area 0..1920, window width 600, owner at
// left 1600 with width 400 gives x = 1600 + (400 - 600) / 2 = 1500, clamped to 1320.
void WindowBase::CenterWindow() {
    if (!native_) return;
    Rect me = GetWindowRect();
    Rect area = GetWorkArea();
    Rect around = owner_ && IsWindow(owner_) && owner_->IsVisible() && !owner_->IsMinimized()
                      ? owner_->GetWindowRect()
                      : area;
    int x = around.left + (around.Width() - me.Width()) / 2;
    int y = around.top + (around.Height() - me.Height()) / 2;
    x = std::clamp(x, area.left, std::max(area.left, area.right - me.Width()));
    y = std::clamp(y, area.top, std::max(area.top, area.bottom - me.Height()));
    SDL_SetWindowPosition(native_, static_cast<int>(x * scale_), static_cast<int>(y * scale_));
}

// Synchronous: the handler runs before this returns and its answer is returned.
intptr_t WindowBase::SendMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    detail::BusyScope busy(this);
    return HandleMessage(id, wParam, lParam);
}

intptr_t WindowBase::HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    return DefWindowProc(id, wParam, lParam);
}

// Reached from HandleMessage overrides and from PassOn when nothing else handled the message.
intptr_t WindowBase::DefWindowProc(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    switch (id) {
        case msg::kClose:
            DestroyWindow();
            return 0;
        case msg::kSysCommand:
            switch (wParam & 0xFFF0) {
                case msg::kScClose:
                    SendMessage(msg::kClose);
                    return 0;
                case msg::kScMinimize:
                    if (native_) SDL_MinimizeWindow(native_);
                    return 0;
                case msg::kScMaximize:
                    Zoom(true);
                    return 0;
                case msg::kScRestore:
                    // Restore brings back a minimised window first and only otherwise leaves the
                    // zoomed state.
                    if (IsMinimized())
                        SDL_RestoreWindow(native_);
                    else
                        Zoom(false);
                    return 0;
                default:
                    return 0;
            }
        case msg::kGetMinMaxInfo: {
            auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
            // Fills the maximum only when the handler chain has not set a width yet.
            if (info && info->maxSize.cx <= 0) {
                Rect area = GetWorkArea();
                info->maxPosition = {area.left, area.top};
                info->maxSize = {area.Width(), area.Height()};
            }
            return 0;
        }
        case msg::kNcHitTest:
            return msg::kHtClient;
        default:
            return 0;
    }
}

// Negative parts become zero. ResizeClient and the SIZE_CHANGED handler apply the minimum, not SDL
// size hints.
void WindowBase::SetMinimumSize(Size size) {
    // Kept by the window itself: X11 size hints set on a window being placed move it.
    minSize_ = {std::max(0, size.cx), std::max(0, size.cy)};
}

// Capped to the work area: a 2000 x 300 minimum on a 1920 x 1040 area gives 1920 x 300.
Size WindowBase::MinimumSize() const {
    // Never larger than the screen, or the window could not be shown whole.
    Rect area = GetWorkArea();
    return {std::min(minSize_.cx, area.Width()), std::min(minSize_.cy, area.Height())};
}

// Only desktop windows take caption double clicks and drags, and only their moves are corrected.
bool WindowBase::IsDesktopWindow() const {
    return !(exStyle_ & (style::kExToolWindow | style::kExNoActivate));
}

// Runs on SDL_WINDOWEVENT_HIT_TEST. The pointer is read globally and converted to client logical
// coordinates, and only presses on the caption count. A second one within 500 ms and 4 device
// pixels of the first toggles zoom, and the stored press is cleared so a third does not toggle
// again.
void WindowBase::CaptionPressed() {
    // The window manager moves the window on a press on the caption, so that press never
    // arrives as a click: two of them in quick succession at one place are a double click,
    // which maximises or restores the window.
    if (!native_ || !IsDesktopWindow()) return;
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    Rect wr = GetWindowRect();
    Point client{static_cast<int>(gx / scale_) - wr.left, static_cast<int>(gy / scale_) - wr.top};
    if (SendMessage(msg::kNcHitTest, 0, msg::PackPoint(client)) != msg::kHtCaption) return;
    uint32_t now = SDL_GetTicks();
    // Zero ticks means no press is stored; the unsigned difference stays correct across a tick
    // wrap.
    if (captionPressTicks_ && now - captionPressTicks_ <= kDoubleClickMs &&
        std::abs(gx - captionPressPt_.x) <= kDoubleClickSlop &&
        std::abs(gy - captionPressPt_.y) <= kDoubleClickSlop) {
        captionPressTicks_ = 0;
        SendMessage(msg::kSysCommand, IsZoomed() ? msg::kScRestore : msg::kScMaximize);
        return;
    }
    captionPressTicks_ = now;
    captionPressPt_ = {gx, gy};
}

// Answers true when the press is on the caption and consumed, so no kLButtonDown is sent for it.
// An SDL double click toggles zoom. A single press arms a drag, recording the window position and
// the press in screen device coordinates.
bool WindowBase::CaptionButtonDown(Point client, int clicks, Point device) {
    if (!native_ || !IsDesktopWindow() ||
        SendMessage(msg::kNcHitTest, 0, msg::PackPoint(client)) != msg::kHtCaption)
        return false;
    captionDrag_ = false;
    if (clicks >= 2) {
        SendMessage(msg::kSysCommand, IsZoomed() ? msg::kScRestore : msg::kScMaximize);
        return true;
    }
    captionDrag_ = true;
    captionDragSelf_ = false;
    // Screen positions from the event (the global pointer state may lag behind it).
    SDL_GetWindowPosition(native_, &captionDragWindow_.x, &captionDragWindow_.y);
    captionDragFrom_ = {captionDragWindow_.x + device.x, captionDragWindow_.y + device.y};
    return true;
}

// Called on every motion event; a motion with the button released ends an armed drag. Nothing
// moves until the pointer leaves a 4-pixel square. Then the window manager is asked to move the
// window, and if it accepts, this drag ends. Otherwise the window follows the pointer itself: with
// the window at (100, 50), the press at (300, 60) and the pointer at (320, 65), it goes to (120,
// 55).
void WindowBase::CaptionDragMotion(bool buttonHeld, Point device) {
    if (!captionDrag_ || !native_) return;
    if (!buttonHeld) {
        captionDrag_ = false;
        return;
    }
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(native_, &wx, &wy);
    // The current window position plus the event's window coordinates gives screen coordinates
    // that stay right while the window moves.
    const int gx = wx + device.x, gy = wy + device.y;
    const int dx = gx - captionDragFrom_.x, dy = gy - captionDragFrom_.y;
    if (!captionDragSelf_) {
        if (std::abs(dx) <= kDragThreshold && std::abs(dy) <= kDragThreshold) return;
        // The window manager moves the window from here on, as it moves its own windows,
        // counting from the press so the window keeps to the pointer.
        if (x11::StartWindowMove(native_, captionDragFrom_.x, captionDragFrom_.y)) {
            captionDrag_ = false;
            return;
        }
        captionDragSelf_ = true;
    }
    SDL_SetWindowPosition(native_, captionDragWindow_.x + dx, captionDragWindow_.y + dy);
}

// Runs on SDL_WINDOWEVENT_MOVED. A zoomed window found away from its zoom rectangle with no button
// held is put back, at most twice per zoom (Zoom resets the count). With the left button held, the
// user dragged it: it leaves the zoomed state and takes its restored size where it is.
void WindowBase::Moved() {
    if (!native_ || !IsDesktopWindow() || IsMinimized()) return;
    Rect r = GetWindowRect();
    const bool dragging = SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK;
    // A zoomed window the user drags away by its caption is no longer zoomed: it takes its
    // restored size where it is dropped.
    if (zoomed_ && (r.left != zoomRect_.left || r.top != zoomRect_.top)) {
        if (!dragging) {
            // The window manager placed the zoomed window elsewhere: it goes back (twice at
            // most, so a manager that insists is not fought forever).
            if (zoomReplaced_ >= 2) return;
            ++zoomReplaced_;
            SDL_SetWindowPosition(native_, static_cast<int>(zoomRect_.left * scale_),
                                  static_cast<int>(zoomRect_.top * scale_));
            return;
        }
        zoomed_ = false;
        ResizeClient({restoreRect_.Width(), restoreRect_.Height()});
        OnZoomChanged();
    }
    // The reachability check waits while the button is held; a motion without the button or the
    // end of a caption drag runs it.
    reachPending_ = true;
    if (!dragging) KeepReachable();
}

// Keeps at least 80 logical pixels of the window's width inside the area, and its top between the
// area's top and 80 above its bottom. An area of 0..1920 and a width of 600 allow x from -520 to
// 1840. The std::max keeps each clamp range valid on a narrow area.
void WindowBase::KeepReachable() {
    if (!reachPending_ || !native_) return;
    reachPending_ = false;
    // The caption stays reachable: never above the work area, and a part of it on screen.
    Rect r = GetWindowRect();
    Rect area = GetWorkArea();
    int x = std::clamp(r.left, area.left - r.Width() + kReachableMargin,
                       std::max(area.left, area.right - kReachableMargin));
    int y = std::clamp(r.top, area.top, std::max(area.top, area.bottom - kReachableMargin));
    if (x != r.left || y != r.top)
        SDL_SetWindowPosition(native_, static_cast<int>(x * scale_), static_cast<int>(y * scale_));
}

// The zoom rectangle comes from kGetMinMaxInfo through HandleMessage; without a positive maximum
// size nothing happens. This method does not call OnZoomChanged; SkinWindow's kSysCommand handling
// updates the buttons.
void WindowBase::Zoom(bool zoom) {
    if (!native_ || zoom == zoomed_) return;
    if (zoom) {
        MinMaxInfo info{};
        SendMessage(msg::kGetMinMaxInfo, 0, reinterpret_cast<intptr_t>(&info));
        if (info.maxSize.cx <= 0 || info.maxSize.cy <= 0) return;
        restoreRect_ = GetWindowRect();
        // A window as large as the work area would look the same restored: it is restored
        // to four fifths of it (never below its smallest size), centred.
        const Rect area = GetWorkArea();
        // Example: a 1920 x 1040 work area gives a restored size of 1536 x 832, placed 192 and 104
        // pixels in from the area's corner.
        if (restoreRect_.Width() >= area.Width() && restoreRect_.Height() >= area.Height()) {
            const Size min = MinimumSize();
            const int w = std::max(min.cx, area.Width() * 4 / 5);
            const int h = std::max(min.cy, area.Height() * 4 / 5);
            const int x = area.left + (area.Width() - w) / 2,
                      y = area.top + (area.Height() - h) / 2;
            restoreRect_ = {x, y, x + w, y + h};
        }
        zoomed_ = true;
        zoomReplaced_ = 0;
        zoomRect_ = {info.maxPosition.x, info.maxPosition.y, info.maxPosition.x + info.maxSize.cx,
                     info.maxPosition.y + info.maxSize.cy};
        SetWindowPos(zoomRect_);
    } else {
        zoomed_ = false;
        SetWindowPos(restoreRect_);
    }
}

// The buffer matches the window's device size, at least 1 x 1. A new buffer starts blank, so the
// whole window is invalidated.
void WindowBase::EnsureBackBuffer() {
    if (!native_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(native_, &w, &h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (backBuffer_ && cairo_image_surface_get_width(backBuffer_) == w &&
        cairo_image_surface_get_height(backBuffer_) == h)
        return;
    if (backBuffer_) cairo_surface_destroy(backBuffer_);
    backBuffer_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (PaintManager* pm = GetPaintManager()) pm->InvalidateAll();
}

// Answers the number of dirty rectangles drawn, and 0 when nothing was dirty. The order is shape,
// layout, taking the dirty rectangles, rendering each one at the scale, then presenting only
// those.
int WindowBase::PaintNow() {
    PaintManager* pm = GetPaintManager();
    if (!native_ || !pm) return 0;
    // The caret, selection and composition of the focused edit box are painted over it.
    EditUI* edit = FocusedEdit(pm);
    // Runs before the early return so a size change reshapes the window even when nothing is
    // dirty.
    ApplyShape();
    if (!pm->HasDirtyRects() && !pm->IsLayoutNeeded()) return 0;
    EnsureBackBuffer();
    if (!backBuffer_) return 0;
    // Layout comes before TakeDirtyRects, so rectangles it invalidates are painted in this same
    // pass.
    pm->DoLayout();
    std::vector<Rect> dirty = pm->TakeDirtyRects();
    if (dirty.empty()) return 0;
    // Client size in logical pixels, derived from the buffer's device size.
    Size client{static_cast<int>(cairo_image_surface_get_width(backBuffer_) / scale_),
                static_cast<int>(cairo_image_surface_get_height(backBuffer_) / scale_)};
    Rect clientRect{0, 0, client.cx, client.cy};

    cairo_t* cr = cairo_create(backBuffer_);
    // Painting uses logical coordinates, and Cairo scales them to device pixels.
    cairo_scale(cr, scale_, scale_);
    if (!textCache_) textCache_ = MakeTextCache();
    CairoPainter painter(cr, pm, textCache_);
    int drawn = 0;
    for (const Rect& r0 : dirty) {
        Rect r = r0.Intersect(clientRect);
        if (r.IsEmpty()) continue;
        ++drawn;
        // Outside the rounded corners the window is transparent; without them the opaque
        // background below covers the whole rectangle anyway.
        if (regionCorner_.cx > 0 && regionCorner_.cy > 0) {
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
            cairo_fill(cr);
            cairo_restore(cr);
        }
        // The rounded clip covers the client rectangle grown by one pixel, with the window's
        // corner size.
        painter.PushClip({0, 0, client.cx + 1, client.cy + 1}, regionCorner_);
        painter.FillRect(r, kWindowBackground);
        pm->Paint(painter, r);
        painter.PopClip();
        // The caret, selection and composition of the focused edit box.
        if (edit && edit->IsVisible() && edit->GetPos().Intersects(r)) {
            Rect tr = edit->GetPos().Deflate(edit->GetTextPadding());
            painter.PushClip(edit->GetPos().Intersect(r), {});
            // In password mode one '*' stands for each code point, so caret positions in code
            // points map onto the masked text.
            const std::string shown =
                edit->IsPasswordMode()
                    ? std::string(static_cast<size_t>(CodePoints(edit->GetText())), '*')
                    : edit->GetText();
            int caretX = tr.left + painter.TextOffset(shown, edit->GetFont(), edit->GetCaret());
            // The selection spans the anchor and caret offsets in either order.
            if (edit->HasSelection()) {
                int ax = tr.left +
                         painter.TextOffset(shown, edit->GetFont(), edit->GetSelectionAnchor());
                painter.FillRect(
                    {std::min(ax, caretX), tr.top + 2, std::max(ax, caretX), tr.bottom - 2},
                    kSelectionColor);
            }
            const std::string& composition = edit->GetComposition();
            // Input-method composition text is drawn at the caret on white with an underline, and
            // the caret moves to its end.
            if (!composition.empty()) {
                Size sz = painter.MeasureText(composition, edit->GetFont(), 0, kTextSingleLine);
                Rect cr2{caretX, tr.top, caretX + sz.cx, tr.bottom};
                painter.FillRect(cr2, 0xFFFFFFFF);
                painter.DrawText(cr2, composition, edit->GetFont(), 0xFF000000,
                                 kTextLeft | kTextVCenter | kTextSingleLine);
                painter.DrawLine({cr2.left, tr.bottom - 3}, {cr2.right, tr.bottom - 3}, 1,
                                 0xFF000000);
                caretX = cr2.right;
            }
            // Read-only edit boxes show their selection but no caret.
            if (!edit->IsReadOnly())
                painter.DrawLine({caretX, tr.top + 3}, {caretX, tr.bottom - 3}, 1, 0xFF000000);
            painter.PopClip();
            // Gives SDL the caret rectangle in device pixels, so the input method can place its
            // window there.
            SDL_Rect ir{static_cast<int>(caretX * scale_), static_cast<int>(tr.top * scale_), 1,
                        static_cast<int>(tr.Height() * scale_)};
            SDL_SetTextInputRect(&ir);
        }
    }
    cairo_destroy(cr);
    // The pixel data is read directly below, so pending Cairo drawing is flushed first.
    cairo_surface_flush(backBuffer_);
    ++paintCount_;

    // Present: copy the redrawn rectangles to the window.
    SDL_Surface* target = SDL_GetWindowSurface(native_);
    // Without a window surface the drawn rectangles are still counted.
    if (!target) return drawn;
    // The back buffer's pixels are 32-bit ARGB; a window surface of 32-bit RGB (the usual
    // one) has the same layout with the alpha byte ignored, so the buffer is handed over as
    // that format and the blit copies rows instead of converting every pixel.
    const Uint32 format = target->format->format == SDL_PIXELFORMAT_RGB888
                              ? SDL_PIXELFORMAT_RGB888
                              : SDL_PIXELFORMAT_ARGB8888;
    // This wraps the buffer's memory rather than copying it, and is freed before the buffer can
    // change.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(backBuffer_), cairo_image_surface_get_width(backBuffer_),
        cairo_image_surface_get_height(backBuffer_), 32,
        cairo_image_surface_get_stride(backBuffer_), format);
    if (!src) return drawn;
    // No blending, so the pixels are copied, not alpha-blended onto the target.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    std::vector<SDL_Rect> rects;
    for (const Rect& r0 : dirty) {
        Rect r = r0.Intersect(clientRect);
        if (r.IsEmpty()) continue;
        // Scaled to device pixels with one extra pixel for rounding: a 10-pixel side at scale 1.5
        // gives ceil(15) + 1 = 16. The blit clips dr to the target and writes the real area back,
        // and that area is what gets updated.
        SDL_Rect sr{static_cast<int>(r.left * scale_), static_cast<int>(r.top * scale_),
                    static_cast<int>(std::ceil(r.Width() * scale_)) + 1,
                    static_cast<int>(std::ceil(r.Height() * scale_)) + 1};
        SDL_Rect dr = sr;
        SDL_BlitSurface(src, &sr, target, &dr);
        rects.push_back(dr);
    }
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurfaceRects(native_, rects.data(), static_cast<int>(rects.size()));
    return drawn;
}

// True only for a focused edit box that is visible, enabled and writable.
bool WindowBase::WantsTextInput() {
    EditUI* edit = FocusedEdit(GetPaintManager());
    return native_ && edit && !edit->IsReadOnly() && edit->IsEnabled() && edit->IsVisible();
}

// Forgetting shapeSize_ makes the next ApplyShape build a new mask; everything is repainted for
// the new corners.
void WindowBase::SetRegionCorner(Size corner) {
    if (corner == regionCorner_) return;
    regionCorner_ = corner;
    shapeSize_ = {};
    if (PaintManager* pm = GetPaintManager()) pm->InvalidateAll();
}

// The mask has the window's device size and is opaque except for corner-box pixels outside the
// rounded region; SDL binarizes its alpha at 128. shapeSize_ is set only when SDL accepts the
// shape, so a failure is retried on the next paint.
void WindowBase::ApplyShape() {
    if (!shaped_ || !native_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(native_, &w, &h);
    if (w <= 0 || h <= 0 || (shapeSize_ == Size{w, h})) return;
    SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mask) return;
    SDL_FillRect(mask, nullptr, 0xFFFFFFFF);
    if (regionCorner_.cx > 0 && regionCorner_.cy > 0) {
        // Only the four corner boxes can lie outside the rounded rectangle.
        RoundRegion region{{0, 0, w + 1, h + 1},
                           {static_cast<int>(regionCorner_.cx * scale_),
                            static_cast<int>(regionCorner_.cy * scale_)}};
        int cx = std::min(w, region.corner.cx), cy = std::min(h, region.corner.cy);
        SDL_LockSurface(mask);
        for (int y = 0; y < h; ++y) {
            // Rows between the top and bottom corner bands cannot hold a transparent pixel and are
            // skipped.
            if (y >= cy && y < h - cy) continue;
            auto* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(mask->pixels) +
                                                    y * mask->pitch);
            for (int x = 0; x < w; ++x) {
                if (x >= cx && x < w - cx) continue;
                if (!RegionContains(region, {x, y})) row[x] = 0;
            }
        }
        SDL_UnlockSurface(mask);
    }
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    if (SDL_SetWindowShape(native_, mask, &mode) == 0) shapeSize_ = {w, h};
    SDL_FreeSurface(mask);
}

// Paints first if the window never painted, then writes the back buffer as a PNG at device
// resolution; answers true only when Cairo reports success.
bool WindowBase::SaveScreenshot(const std::string& path) {
    if (!backBuffer_) {
        if (PaintManager* pm = GetPaintManager()) pm->InvalidateAll();
        PaintNow();
    }
    if (!backBuffer_) return false;
    return cairo_surface_write_to_png(backBuffer_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void WindowBase::HandleNativeEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    PaintManager* pm = GetPaintManager();
    // Converts SDL device coordinates to logical pixels by dividing by the scale and truncating.
    auto L = [this](float v) { return static_cast<int>(v / scale_); };
    switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                    if (pm) pm->InvalidateAll();
                    break;
                // SDL reports a press on an area the hit-test callback answered; CaptionPressed
                // checks whether it was the caption.
                case SDL_WINDOWEVENT_HIT_TEST:
                    CaptionPressed();
                    break;
                case SDL_WINDOWEVENT_MOVED:
                    Moved();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    Size s = GetClientSize();
                    Size min = MinimumSize();
                    // A window resized below its minimum while neither zoomed nor minimised is
                    // sized back. ResizeClient sends kSize itself, hence the break.
                    if (!zoomed_ && !IsMinimized() && (s.cx < min.cx || s.cy < min.cy)) {
                        // Made smaller than the layout allows: back to the smallest size.
                        ResizeClient({std::max(s.cx, min.cx), std::max(s.cy, min.cy)});
                        break;
                    }
                    SendMessage(msg::kSize, 0, msg::PackPoint({s.cx, s.cy}));
                    if (pm) pm->InvalidateAll();
                    break;
                }
                case SDL_WINDOWEVENT_CLOSE:
                    // The native close goes through kSysCommand, so SkinWindow's main/secondary
                    // close rule applies.
                    SendMessage(msg::kSysCommand, msg::kScClose);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    SendMessage(msg::kActivate, 1);
                    SendMessage(msg::kSetFocus);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    SendMessage(msg::kActivate, 0);
                    SendMessage(msg::kKillFocus);
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    HideToolTip();
                    SendMessage(msg::kMouseLeave);
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEMOTION:
            // A drag of the window has ended once the pointer moves in it with no button held.
            if (reachPending_ && !(e.motion.state & SDL_BUTTON_LMASK)) KeepReachable();
            CaptionDragMotion(e.motion.state & SDL_BUTTON_LMASK, {e.motion.x, e.motion.y});
            SendMessage(msg::kMouseMove, 0, msg::PackPoint({L(e.motion.x), L(e.motion.y)}));
            // Tracking comes after kMouseMove so the paint manager's hot control is current;
            // native_ is checked again because the handlers may have destroyed the window.
            if (native_ && pm) TrackToolTip(this, pm);
            break;
        case SDL_MOUSEBUTTONDOWN: {
            HideToolTip();
            Point p{L(e.button.x), L(e.button.y)};
            if (e.button.button == SDL_BUTTON_LEFT) {
                // A press consumed by the caption sends no button message.
                if (CaptionButtonDown(p, e.button.clicks, {e.button.x, e.button.y})) break;
                SendMessage(e.button.clicks >= 2 ? msg::kLButtonDblClk : msg::kLButtonDown, 0,
                            msg::PackPoint(p));
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                // A right click on the caption is a non-client click (the system menu).
                if (SendMessage(msg::kNcHitTest, 0, msg::PackPoint(p)) == msg::kHtCaption) {
                    Rect wr = GetWindowRect();
                    SendMessage(msg::kNcRButtonDown, msg::kHtCaption,
                                msg::PackPoint({wr.left + p.x, wr.top + p.y}));
                } else {
                    SendMessage(msg::kRButtonDown, 0, msg::PackPoint(p));
                }
            }
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            Point p{L(e.button.x), L(e.button.y)};
            // The release that ends a caption press is not sent as kLButtonUp.
            if (e.button.button == SDL_BUTTON_LEFT && captionDrag_) {
                // The press was the caption's: the drag (if any) ends where it is.
                captionDrag_ = false;
                if (captionDragSelf_) KeepReachable();
            } else if (e.button.button == SDL_BUTTON_LEFT) {
                SendMessage(msg::kLButtonUp, 0, msg::PackPoint(p));
            } else if (e.button.button == SDL_BUTTON_RIGHT)
                SendMessage(msg::kRButtonUp, 0, msg::PackPoint(p));
            break;
        }
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.y;
            // Flipped wheel values are negated so a positive count always means the same
            // direction; horizontal wheel motion is not handled.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches)
                SendMessage(msg::kMouseWheel,
                            static_cast<uintptr_t>(static_cast<intptr_t>(notches)));
            break;
        }
        case SDL_KEYDOWN: {
            int key = KeyFromSdl(e.key.keysym.sym);
            unsigned mods = ModsFromSdl(e.key.keysym.mod);
            // Edit keys come first. Tab then goes straight to the paint manager, and any other
            // non-zero key becomes kKeyDown.
            if (pm && HandleEditKey(key, mods)) break;
            if (key == kKeyTab && pm) {
                pm->KeyDown(kKeyTab, mods);  // Shift+Tab goes backwards
                break;
            }
            if (key) SendMessage(msg::kKeyDown, static_cast<uintptr_t>(key));
            break;
        }
        case SDL_KEYUP: {
            int key = KeyFromSdl(e.key.keysym.sym);
            if (key) SendMessage(msg::kKeyUp, static_cast<uintptr_t>(key));
            break;
        }
        case SDL_TEXTINPUT: {
            if (EditUI* edit = FocusedEdit(pm)) {
                // Committed text replaces the composition and the selection before it is typed.
                edit->SetComposition({});
                edit->DeleteSelection();
            }
            if (pm) pm->TypeText(e.text.text);
            break;
        }
        case SDL_TEXTEDITING: {
            if (EditUI* edit = FocusedEdit(pm)) edit->SetComposition(e.edit.text);
            break;
        }
        default:
            break;
    }
}

// Answers true when the key was used by the focused, enabled edit box. Ctrl+A selects everything
// (caret at the end, anchor at 0). Ctrl+C and Ctrl+X copy the selection except in password mode,
// and Ctrl+X on a writable box with no selection cuts the whole text. Ctrl+V replaces the
// selection. Other Ctrl keys are not consumed.
bool WindowBase::HandleEditKey(int key, unsigned mods) {
    PaintManager* pm = GetPaintManager();
    EditUI* edit = FocusedEdit(pm);
    if (!edit || !edit->IsEnabled()) return false;
    int len = CodePoints(edit->GetText());
    if (mods & kModControl) {
        switch (key) {
            case 'A':
                edit->SetCaret(len);
                edit->SetSelectionAnchor(0);
                break;
            case 'C':
            case 'X':
                if (!edit->IsPasswordMode()) SDL_SetClipboardText(edit->GetSelectedText().c_str());
                if (key == 'X' && !edit->IsReadOnly()) {
                    if (!edit->HasSelection()) {
                        edit->SetCaret(len);
                        edit->SetSelectionAnchor(0);
                    }
                    edit->DeleteSelection();
                }
                break;
            case 'V':
                if (!edit->IsReadOnly() && SDL_HasClipboardText()) {
                    char* clip = SDL_GetClipboardText();
                    edit->DeleteSelection();
                    if (clip) pm->TypeText(clip);
                    SDL_free(clip);
                }
                break;
            default:
                return false;
        }
        edit->Invalidate();
        return true;
    }
    bool moving = key == kKeyLeft || key == kKeyRight || key == kKeyHome || key == kKeyEnd;
    // The anchor is taken before the paint manager moves the caret and put back afterwards. With
    // the caret at 3 and no selection, Shift+Right leaves anchor 3 and caret 4.
    if (moving && (mods & kModShift)) {
        int anchor =
            edit->GetSelectionAnchor() >= 0 ? edit->GetSelectionAnchor() : edit->GetCaret();
        pm->KeyDown(key, mods);
        edit->SetSelectionAnchor(anchor);
        edit->Invalidate();
        return true;
    }
    // Back or Delete with a selection only removes the selection.
    if ((key == kKeyBack || key == kKeyDelete) && edit->DeleteSelection()) return true;
    // Plain moves and deletions drop the selection (anchor -1) before the paint manager handles
    // the key.
    if (moving || key == kKeyBack || key == kKeyDelete) {
        edit->SetSelectionAnchor(-1);
        pm->KeyDown(key, mods);
        edit->Invalidate();
        return true;
    }
    return false;
}

}  // namespace zmt::ui
