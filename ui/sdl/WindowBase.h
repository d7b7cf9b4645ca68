#pragma once
// A native window of the UI library: an SDL window whose events arrive as the library's
// window messages (ui/Messages.h) at HandleMessage. Creation sends kNcCreate and kCreate,
// Close sends kClose, destruction kDestroy and finally kNcDestroy, after which
// OnFinalMessage runs. ShowModal runs a nested message loop until the window is gone while
// input to every other window (its owner included) is dropped; other windows keep painting.
//
// Native frame messages: kNcHitTest carries the pointer in client coordinates in lParam and
// answers one of the msg::kHt* values; kNcRButtonDown (a right press on the caption)
// carries the pointer in screen coordinates; kGetMinMaxInfo points lParam at a MinMaxInfo.
//
// Lifetime: a window object is owned by its creator, or handed to the message loop with
// AdoptWindow(); an adopted window is destroyed by the loop after its final message (the
// way a window "deletes itself").

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/Geometry.h"
#include "ui/Messages.h"
#include "ui/sdl/X11Glue.h"

struct SDL_Window;
struct SDL_Surface;
typedef struct _cairo_surface cairo_surface_t;

namespace zmt::ui {

class PaintManager;

// Window style bits (Create's `style` and `exStyle`).
namespace style {
inline constexpr uint32_t kPopup = 0x80000000;
inline constexpr uint32_t kVisible = 0x10000000;
inline constexpr uint32_t kClipSiblings = 0x04000000;
inline constexpr uint32_t kClipChildren = 0x02000000;
inline constexpr uint32_t kCaption = 0x00C00000;
inline constexpr uint32_t kSysMenu = 0x00080000;
inline constexpr uint32_t kThickFrame = 0x00040000;
// Extended style bits.
inline constexpr uint32_t kExTopmost = 0x00000008;
inline constexpr uint32_t kExToolWindow = 0x00000080;
inline constexpr uint32_t kExNoActivate = 0x08000000;  // never takes the focus (tooltips)
}  // namespace style

// Style of every secondary window (pop-up, visible, clip siblings and children, caption,
// system menu), and its size before the layout file sets the real one.
inline constexpr uint32_t kSecondaryWindowStyle = 0x96C80000;
inline constexpr Size kSecondaryWindowInitialSize{350, 500};

// Results of ShowModal for windows closed without an explicit result.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// kGetMinMaxInfo: lParam points to this structure; the handler fills it in (screen
// coordinates, logical pixels).
struct MinMaxInfo {
    Point maxPosition;
    Size maxSize;
    Size minTrackSize;
    Size maxTrackSize;
};

class WindowBase;
using WindowHandle = WindowBase*;

class WindowBase {
  public:
    WindowBase();
    virtual ~WindowBase();
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    // Creates the native window owned by `owner` (may be null) with the window name `name`
    // at `rc` (screen coordinates, logical pixels). Sends kNcCreate and kCreate before it
    // answers; a window with style::kVisible is shown. False when the native window could
    // not be created.
    bool Create(WindowHandle owner, std::string_view name, uint32_t style, uint32_t exStyle,
                const Rect& rc);
    WindowHandle GetHWND() { return native_ ? this : nullptr; }
    SDL_Window* GetNativeWindow() const { return native_; }
    WindowHandle GetOwner() const { return owner_; }
    const std::string& GetName() const { return name_; }
    uint32_t GetStyle() const { return style_; }
    uint32_t GetExStyle() const { return exStyle_; }
    // The class name and class style of the window's kind ("UIMainFrame", 8, ...).
    virtual std::string_view GetWindowClassName() const { return "UIWindow"; }
    virtual unsigned GetClassStyle() const { return 0; }
    // The paint manager that paints this window, or nullptr (nothing is painted).
    virtual PaintManager* GetPaintManager() { return nullptr; }

    void ShowWindow(bool show = true, bool takeFocus = true);
    bool IsVisible() const;
    // Runs a nested loop until the window is destroyed; answers the result given to Close
    // (kIdCancel when it went away otherwise, -1 when it could not be shown). A quit posted
    // meanwhile ends the nested loop too and stays pending for the outer loop.
    int ShowModal();
    bool IsModal() const { return modal_; }
    // Asks the window to close: kClose is posted; its default handling destroys the window.
    void Close(int result = kIdOk);
    // Destroys the native window now (kDestroy, then kNcDestroy and OnFinalMessage).
    void DestroyWindow();
    // Centres the window over its owner, or over the work area of its display.
    void CenterWindow();

    Rect GetWindowRect() const;  // screen coordinates
    Size GetClientSize() const;
    void SetWindowPos(const Rect& rc);
    void ResizeClient(Size size);
    bool IsZoomed() const { return zoomed_; }
    // The smallest size the window may be given (capped at the work area); a window the
    // user makes smaller goes back to it.
    void SetMinimumSize(Size size);
    Size MinimumSize() const;
    bool IsMinimized() const;
    // The work area of the display the window is on (the primary display when none).
    Rect GetWorkArea() const;
    // The work area of the display that holds the screen point `pt` (the nearest display
    // when none does).
    Rect WorkAreaAt(Point pt) const;
    Rect GetDisplayBounds() const;

    // Sends a message now (on the UI thread) and answers HandleMessage's result.
    intptr_t SendMessage(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
    // The window procedure. The base answers through DefWindowProc.
    virtual intptr_t HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam);
    // The platform default: kClose destroys, kSysCommand minimises, maximises, restores or
    // closes, kGetMinMaxInfo gives the work area, kNcHitTest answers client.
    intptr_t DefWindowProc(uint32_t id, uintptr_t wParam, intptr_t lParam);

    // Number of frames presented (benchmarks and tests).
    uint64_t PaintCount() const { return paintCount_; }
    // The back buffer of the last paint (ARGB32, client size times the display scale);
    // nullptr before the first paint.
    cairo_surface_t* BackBuffer() const { return backBuffer_; }
    // Writes the back buffer to a PNG file. False on failure.
    bool SaveScreenshot(const std::string& path);
    // Paints the dirty rectangles of the paint manager now and presents them; answers how
    // many rectangles were drawn. The loop calls this once per turn.
    int PaintNow();
    // True while an editable edit box has the focus (text input and the IME are then on).
    bool WantsTextInput();
    // Display scale: logical pixels times this are device pixels.
    float Scale() const { return scale_; }

  protected:
    // Called after kNcDestroy, when the native window is gone.
    virtual void OnFinalMessage() {}
    // Called when the user ended the zoomed state by dragging the window away.
    virtual void OnZoomChanged() {}
    // The window's region is a rounded rectangle with this corner ellipse ((0, 0): a plain
    // rectangle). Pixels outside it are left transparent, and where the display supports
    // shaped windows (X11) they are cut out of the window.
    void SetRegionCorner(Size corner);
    // Whether the window is created as a shaped window where the display supports it.
    virtual bool WantsShape() const { return false; }
    // What the window is to its owner's window (a drop-down, a menu, a tooltip): such a
    // window is marked as the owner's for the window manager, which keeps it above the owner.
    virtual x11::PopupRole GetPopupRole() const { return x11::PopupRole::Normal; }

  private:
    friend class MessageLoop;
    void HandleNativeEvent(const void* sdlEvent);
    void EnsureBackBuffer();
    void ApplyShape();
    void Zoom(bool zoom);
    // Main and secondary windows (not tooltips, menus or drop-downs).
    bool IsDesktopWindow() const;
    void CaptionPressed();
    // A left press at `client` (`device`: the same point in device pixels): true when it
    // fell on the caption and was taken (a double click zooms, a single one may start a drag).
    bool CaptionButtonDown(Point client, int clicks, Point device);
    // The pointer moved to `device` (window coordinates, device pixels).
    void CaptionDragMotion(bool buttonHeld, Point device);
    void Moved();
    void KeepReachable();
    // Selection, clipboard and caret keys of the focused edit box; true when handled.
    bool HandleEditKey(int key, unsigned mods);

    SDL_Window* native_ = nullptr;
    WindowHandle owner_ = nullptr;
    std::string name_;
    uint32_t style_ = 0;
    uint32_t exStyle_ = 0;
    bool modal_ = false;
    bool zoomed_ = false;
    bool destroyed_ = false;
    int modalResult_ = kIdCancel;
    Rect restoreRect_;
    Rect zoomRect_;                   // where the window was put when zoomed
    int zoomReplaced_ = 0;            // times it was put back there since
    uint32_t captionPressTicks_ = 0;  // the last press on the caption (double clicks)
    Point captionPressPt_;
    // A press on the caption that may become a drag: where the pointer and the window were
    // (device pixels, screen coordinates), and whether the window follows the pointer itself
    // (no window manager took the move).
    bool captionDrag_ = false;
    bool captionDragSelf_ = false;
    Point captionDragFrom_, captionDragWindow_;
    Size minSize_;
    bool reachPending_ = false;  // moved: check that the caption can still be reached
    float scale_ = 1.0f;
    Size regionCorner_;
    bool shaped_ = false;                    // created as a shaped window
    Size shapeSize_;                         // device size the current shape was made for
    cairo_surface_t* backBuffer_ = nullptr;  // owned
    std::unique_ptr<class MeasuringPainter> measurer_;  // the paint manager's text measurer
    std::shared_ptr<class TextCache> textCache_;        // laid-out texts of this window
    uint64_t paintCount_ = 0;
    uint32_t lastClickTicks_ = 0;
    Point lastClickPt_{-100, -100};
};

// Hands a window to the message loop, which destroys it after its final message. Answers
// the window.
WindowBase* AdoptWindow(std::unique_ptr<WindowBase> window);
template <class W>
W* AdoptWindow(std::unique_ptr<W> window) {
    W* raw = window.get();
    AdoptWindow(std::unique_ptr<WindowBase>(std::move(window)));
    return raw;
}

// True while `window` names a live native window of this process.
bool IsWindow(WindowHandle window);

}  // namespace zmt::ui
