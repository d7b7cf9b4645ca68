#include "param/ListOption.h"

#include "ui/ComboUI.h"
#include "ui/Controls.h"

namespace zmt {

namespace {

// Inset of a label from both edges of its column.
constexpr int kLabelColumnInset = 5;

enum class Placement { Centred, Label, None };

Placement PlacementOf(ui::ControlUI* child) {
    // Buttons (check boxes among them), edit boxes and drop-down lists sit centred at their
    // fixed size; plain labels span the column. Edits and buttons are labels too, so they
    // are asked for first.
    if (child->GetInterface("Button") || child->GetInterface("Edit") ||
        child->GetInterface("Combo"))
        return Placement::Centred;
    if (child->GetInterface("Label")) return Placement::Label;
    return Placement::None;
}

}  // namespace

// --- value cell ------------------------------------------------------------------------------

ui::ControlUI* RowValueCell::Control() const {
    return row_->GetItemAt(child_);
}

std::string RowValueCell::GetText() const {
    ui::ControlUI* c = Control();
    return c ? c->GetText() : std::string();
}

void RowValueCell::SetText(const std::string& text) {
    if (ui::ControlUI* c = Control()) c->SetText(text);
}

bool RowValueCell::IsDropDown() const {
    ui::ControlUI* c = Control();
    return c && c->GetInterface("Combo");
}

int RowValueCell::GetCurSel() const {
    auto* combo = dynamic_cast<ui::ComboUI*>(Control());
    return combo ? combo->GetCurSel() : -1;
}

// --- rows ------------------------------------------------------------------------------------

ValueCell* ParameterRowBase::Cell() const {
    return cell_.Control() ? &cell_ : nullptr;
}

void ParameterRowBase::SetPos(const ui::Rect& rc, bool needInvalidate) {
    // The row takes its own rectangle first, then places its children in the columns.
    ControlUI::SetPos(rc, needInvalidate);
    if (items_.empty()) return;
    ui::ListUI* list = GetOwner();
    if (!list) return;
    const int rowHeight = rc.Height();
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        ui::ControlUI* child = items_[i].get();
        if (!child->IsOwnVisible()) continue;
        const ui::Rect column = list->GetColumnRect(i);
        if (column.IsEmpty()) continue;  // no such column
        switch (PlacementOf(child)) {
            case Placement::Centred: {
                const int w = child->GetFixedWidth();
                const int h = child->GetFixedHeight();
                const int left = column.left + (column.Width() - w) / 2;
                const int top = rc.top + (rowHeight - h) / 2;
                child->SetPos({left, top, left + w, top + h}, needInvalidate);
                break;
            }
            case Placement::Label: {
                const int h = child->GetFixedHeight();
                const int top = rc.top + (rowHeight - h) / 2;
                child->SetPos({column.left + kLabelColumnInset, top,
                               column.right - kLabelColumnInset, top + h},
                              needInvalidate);
                break;
            }
            case Placement::None:
                break;
        }
    }
}

void* ListOption::GetInterface(std::string_view name) {
    if (name == "ListOption") return this;
    return ParameterRowBase::GetInterface(name);
}

void* ParameterInputItem::GetInterface(std::string_view name) {
    if (name == "ParameterInputItem") return this;
    return ParameterRowBase::GetInterface(name);
}

}  // namespace zmt
