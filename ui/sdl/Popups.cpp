// The combo box's drop-down list: a pop-up under the combo with one element per item, kept
// above the combo's window by the window manager (it is that window's drop-down); a click
// selects the item in the combo and closes the list, as do Return, Escape and a focus loss.
// The arrows, Home, End and letters go on changing the combo's value while the list is open.
// Tooltips: a control's tooltip text appears beside the pointer after it rested on the
// control for a moment, and goes on a press, when the pointer leaves or moves elsewhere.

#include <SDL.h>

#include <algorithm>

#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt::ui {

namespace {

constexpr int kDropItemHeight = 24;

class ComboDropWnd : public SkinWindow {
  public:
    ComboDropWnd(WindowHandle owner, ComboUI* combo) : owner_(owner), combo_(combo) {}
    std::string GetSkinFile() const override { return {}; }
    std::string_view GetWindowClassName() const override { return "ComboDropWnd"; }
    x11::PopupRole GetPopupRole() const override { return x11::PopupRole::DropDown; }

    // True while the combo is still part of its window.
    bool ComboAlive() const {
        if (!IsWindow(owner_) || !owner_->GetPaintManager()) return false;
        ControlUI* root = owner_->GetPaintManager()->GetRoot();
        ComboUI* combo = combo_;
        return root && root->FindControl([combo](ControlUI* c) { return c == combo; }, kFindAll);
    }

  protected:
    intptr_t OnCreateMessage() override {
        auto list = std::make_unique<ListUI>();
        list->SetBkColor(0xFFFFFFFF);
        list->SetBorderColor(0xFF7A7A7A);
        list->SetBorderSize(1);
        list->EnableScrollBar(true, false);
        list->GetHeader()->SetVisible(false);  // no columns: the items take all the room
        for (int i = 0; i < combo_->GetCount(); ++i) {
            auto item = std::make_unique<ListLabelElementUI>();
            item->SetText(combo_->GetItemAt(i)->GetText());
            item->SetFixedHeight(kDropItemHeight);
            list->Add(std::move(item));
        }
        list_ = list.get();
        Manager().AttachDialog(std::move(list));
        Manager().AddNotifier(this);
        if (combo_->GetCurSel() >= 0) list_->SelectItem(combo_->GetCurSel(), false);
        return 0;
    }

    void Notify(Notification& msg) override {
        if (msg.type != notify::kItemClick || !msg.sender) return;
        int index = list_ ? list_->GetItemIndex(msg.sender) : -1;
        if (index >= 0 && ComboAlive()) combo_->SelectItem(index);
        Close();
    }

    intptr_t HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) override {
        if (id == msg::kKeyDown) {
            const int key = static_cast<int>(wParam);
            if (key == kKeyEscape || key == kKeyReturn || key == kKeySpace || key == kKeyTab) {
                Close();
                return 0;
            }
            // The other keys are the combo's (arrows, Home, End, a letter): they change
            // its value while the list is open, and the list shows the new item.
            if (ComboAlive()) {
                UiEvent ev;
                ev.type = EventType::KeyDown;
                ev.sender = combo_;
                ev.key = key;
                combo_->DoEvent(ev);
                ShowSelection();
            }
            return 0;
        }
        if (id == msg::kKillFocus) {
            WindowHandle self = GetHWND();
            PostTask([self] {
                if (IsWindow(self)) self->Close();
            });
        }
        if (id == msg::kNcHitTest) return msg::kHtClient;
        return SkinWindow::HandleMessage(id, wParam, lParam);
    }

    // The list highlights the combo's item (after the combo's value changed).
    void ShowSelection() {
        if (!list_ || !ComboAlive()) return;
        const int sel = combo_->GetCurSel();
        if (sel < 0 || sel == list_->GetCurSel()) return;
        list_->SelectItem(sel, false);
        list_->EnsureVisible(sel);
    }

  private:
    WindowHandle owner_;
    ComboUI* combo_;  // checked with ComboAlive before use
    ListUI* list_ = nullptr;
};

WindowHandle WindowOfManager(PaintManager* pm) {
    // The paint manager was initialised with the native window; find its WindowBase.
    if (!pm || !pm->GetNativeWindow()) return nullptr;
    return detail::FindWindowById(SDL_GetWindowID(static_cast<SDL_Window*>(pm->GetNativeWindow())));
}

constexpr auto kToolTipDelay = std::chrono::milliseconds(500);
constexpr Point kToolTipOffset{12, 20};
constexpr int kToolTipGap = 4;

class ToolTipWnd : public SkinWindow {
  public:
    explicit ToolTipWnd(std::string text) : text_(std::move(text)) {}
    std::string GetSkinFile() const override { return {}; }
    std::string_view GetWindowClassName() const override { return "ToolTipWnd"; }
    x11::PopupRole GetPopupRole() const override { return x11::PopupRole::ToolTip; }

  protected:
    intptr_t OnCreateMessage() override {
        auto label = std::make_unique<LabelUI>();
        label->SetText(text_);
        label->SetBkColor(0xFFFFFFE1);
        label->SetBorderColor(0xFF767676);
        label->SetBorderSize(1);
        label->SetTextPadding({6, 2, 6, 2});
        Manager().AttachDialog(std::move(label));
        Size sz = Manager().MeasureText(text_, kDefaultFontId, 0, kTextSingleLine);
        ResizeClient({sz.cx + 14, sz.cy + 8});
        Manager().SetClientSize(GetClientSize());
        return 0;
    }
    intptr_t HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) override {
        if (id == msg::kNcHitTest) return msg::kHtClient;
        return SkinWindow::HandleMessage(id, wParam, lParam);
    }

  private:
    std::string text_;
};

struct ToolTipState {
    WindowHandle owner = nullptr;
    ControlUI* control = nullptr;  // compared only, never dereferenced after it changed
    int timer = 0;
    WindowHandle tip = nullptr;
};
ToolTipState& Tip() {
    static ToolTipState state;
    return state;
}

}  // namespace

void HideToolTip() {
    ToolTipState& t = Tip();
    if (t.timer) MessageLoop::Instance().KillTimer(t.timer);
    t.timer = 0;
    if (IsWindow(t.tip)) t.tip->DestroyWindow();
    t.tip = nullptr;
    t.owner = nullptr;
    t.control = nullptr;
}

void ForgetToolTipOwner(WindowBase* window) {
    if (Tip().owner == window) HideToolTip();
}

void TrackToolTip(WindowBase* window, PaintManager* pm) {
    ToolTipState& t = Tip();
    ControlUI* hot = pm->GetHot();
    if (window == t.owner && hot == t.control) {
        // The tip stays while the pointer moves over its control, unless what it must keep
        // clear (a chart's cursor box, which follows the pointer) has moved under it: then
        // it goes, and comes back beside that area once the pointer rests again.
        std::optional<Rect> keep = hot ? hot->ToolTipKeepClear() : std::nullopt;
        if (!keep || !IsWindow(t.tip)) return;
        Rect wr = window->GetWindowRect();
        if (!t.tip->GetWindowRect().Intersects(keep->Offset(wr.left, wr.top))) return;
    }
    HideToolTip();
    if (!hot || hot->GetToolTip().empty()) return;
    t.owner = window;
    t.control = hot;
    t.timer = MessageLoop::Instance().SetTimer(kToolTipDelay, [] {
        ToolTipState& s = Tip();
        MessageLoop::Instance().KillTimer(s.timer);
        s.timer = 0;
        if (!IsWindow(s.owner) || !s.owner->GetPaintManager() ||
            s.owner->GetPaintManager()->GetHot() != s.control)
            return;
        PaintManager* opm = s.owner->GetPaintManager();
        Rect wr = s.owner->GetWindowRect();
        Point at{wr.left + opm->GetMousePos().x + kToolTipOffset.x,
                 wr.top + opm->GetMousePos().y + kToolTipOffset.y};
        auto* tip = AdoptWindow(std::make_unique<ToolTipWnd>(s.control->GetToolTip()));
        if (!tip->Create(s.owner, "ToolTip", style::kPopup,
                         style::kExNoActivate | style::kExTopmost,
                         {at.x, at.y, at.x + 10, at.y + 10})) {
            detail::DiscardAdopted(tip);
            return;
        }
        // The tip stays on the screen (left of the edge it would cross, above the pointer
        // when there is no room below it) and off what its control keeps clear.
        Rect tr = tip->GetWindowRect();
        std::optional<Rect> keep = s.control->ToolTipKeepClear();
        if (keep) keep = keep->Offset(wr.left, wr.top);
        const Point pointer{wr.left + opm->GetMousePos().x, wr.top + opm->GetMousePos().y};
        Rect placed = PlaceToolTip({tr.Width(), tr.Height()}, {tr.left, tr.top}, pointer,
                                   s.owner->GetDisplayBounds(), keep, kToolTipGap);
        if (placed != tr) tip->SetWindowPos(placed);
        tip->ShowWindow(true, false);
        s.tip = tip;
    });
}

void InstallPopupHandlers() {
    ComboUI::SetDropDownHandler([](ComboUI* combo) {
        WindowHandle owner = WindowOfManager(combo->GetManager());
        if (!owner || combo->GetCount() == 0) return;
        Rect wr = owner->GetWindowRect();
        const Rect& pos = combo->GetPos();
        int height = std::min(combo->GetCount() * kDropItemHeight + 2,
                              std::max(combo->GetDropBoxSize().bottom, kDropItemHeight + 2));
        Rect rc{wr.left + pos.left, wr.top + pos.bottom, wr.left + pos.right,
                wr.top + pos.bottom + height};
        // On the screen: above the combo when there is no room below it, and inside the
        // screen's sides.
        Rect screen = owner->WorkAreaAt({rc.left, rc.top});
        if (rc.bottom > screen.bottom && wr.top + pos.top - height >= screen.top)
            rc = {rc.left, wr.top + pos.top - height, rc.right, wr.top + pos.top};
        int shift = std::min(0, screen.right - rc.right);
        shift = std::max(shift, screen.left - rc.left);
        rc = {rc.left + shift, rc.top, rc.right + shift, rc.bottom};
        auto* drop = AdoptWindow(std::make_unique<ComboDropWnd>(owner, combo));
        if (!drop->Create(owner, "ComboDrop", style::kPopup,
                          style::kExToolWindow | style::kExTopmost, rc)) {
            detail::DiscardAdopted(drop);
            return;
        }
        drop->ShowWindow(true, true);
    });
}

}  // namespace zmt::ui
