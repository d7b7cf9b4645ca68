#include "param/ParameterRowView.h"

#include <mutex>
#include <string_view>
#include <vector>

#include "data/CellFormat.h"
#include "data/DeviceDatabase.h"
#include "data/ProjectState.h"
#include "param/ListOption.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/TreeViewUI.h"

namespace zmt {

namespace {
// The value cells' width when every text fits (the rows are built at this width), and the
// most they grow to for a long choice (it keeps the row's buttons in view at 1280 pixels;
// the choice's whole text is the cell's tooltip).
constexpr int kValueCellMinWidth = 180;
constexpr int kValueCellMaxWidth = 260;
}  // namespace

ParameterRowView::ParameterRowView(ui::PaintManager& manager, ProjectState* project)
    : manager_(manager), project_(project) {}

ui::ListUI* ParameterRowView::List() const {
    return dynamic_cast<ui::ListUI*>(manager_.FindControl("ParameterList"));
}

void ParameterRowView::ListRebuilt() {
    openedBySearch_.clear();  // the tree was built anew
    ApplyFilter();
    FitColumns();
}

void ParameterRowView::FitColumns() {
    ui::ListUI* list = List();
    if (!list) return;
    // The value cells are as wide as the widest choice of a drop-down needs in the current
    // font (never narrower than the row's own width), all alike so the column stays even.
    int width = kValueCellMinWidth;
    std::vector<ui::ControlUI*> cells;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i));
        ui::ControlUI* cell = row ? row->GetItemAt(kRowValue) : nullptr;
        if (!cell) continue;
        cells.push_back(cell);
        auto* combo = dynamic_cast<ui::ComboUI*>(cell);
        if (!combo) continue;
        const ui::Rect& pad = combo->GetTextPadding();
        for (int k = 0; k < combo->GetCount(); ++k) {
            const ui::ControlUI* item = combo->GetItemAt(k);
            if (!item) continue;
            const ui::Size text =
                manager_.MeasureText(item->GetText(), combo->GetFont(), 0, ui::kTextSingleLine);
            width =
                std::max(width, std::min(text.cx + pad.left + pad.right + 4, kValueCellMaxWidth));
        }
    }
    for (ui::ControlUI* cell : cells) {
        if (cell->GetFixedWidth() != width) cell->SetFixedWidth(width);
        if (auto* combo = dynamic_cast<ui::ComboUI*>(cell)) {
            for (int k = 0; k < combo->GetCount(); ++k)
                if (ui::ControlUI* item = combo->GetItemAt(k)) item->SetFixedWidth(width);
        }
    }
    list->FitColumnsToText();
}

namespace {

// A changed row shows its code and value in the skins' accent blue (a colour, not another
// font, so that the large font switch keeps every value the same size).
constexpr ui::Color kChangedColor = 0xFF0B5CAD;
constexpr ui::Color kPlainColor = 0;  // the control's default colour

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool Holds(std::string_view text, const std::string& lowerNeedle) {
    return lowerNeedle.empty() || Lower(text).find(lowerNeedle) != std::string::npos;
}

}  // namespace

const ParameterRecord* ParameterRowView::RecordOf(const ListOption* row) const {
    ui::ListUI* list = List();
    if (!row || !list || !project_) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(project_->DeviceListLock());
    for (auto& device : project_->Devices()) {
        if (device->database && device->database->stationAddress == list->GetRegisterAddr())
            return device->database->FindParameter(static_cast<int32_t>(row->GetRegisterAddr()));
    }
    return nullptr;
}

bool ParameterRowView::IsChanged(const ListOption* row) const {
    const ParameterRecord* record = RecordOf(row);
    return record && row->GetRegister() != record->defaultValue;
}

int ParameterRowView::ChangedCount() const {
    ui::ListUI* list = List();
    int changed = 0;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        if (auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i)); row && IsChanged(row))
            ++changed;
    }
    return changed;
}

void ParameterRowView::MarkChanged(ListOption* row) {
    const bool changed = IsChanged(row);
    for (int child : {kRowCode, kRowValue}) {
        if (ui::ControlUI* c = row->GetItemAt(child))
            c->SetTextColor(changed ? kChangedColor : kPlainColor);
    }
    if (changedOnly_) row->SetVisible(RowMatches(row));
}

bool ParameterRowView::RowMatches(ListOption* row) const {
    if (changedOnly_ && !IsChanged(row)) return false;
    if (filterText_.empty()) return true;
    for (int child : {kRowCode, kRowName}) {
        if (ui::ControlUI* label = row->GetItemAt(child);
            label && Holds(label->GetText(), filterText_))
            return true;
    }
    return false;
}

void ParameterRowView::SetFilter(std::string text, bool changedOnly) {
    filterText_ = Lower(text);
    changedOnly_ = changedOnly;
    ApplyFilter();
}

void ParameterRowView::ApplyFilter() {
    // 1. The rows.
    if (ui::ListUI* list = List()) {
        for (int i = 0; i < list->GetCount(); ++i) {
            if (auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i)))
                row->SetVisible(RowMatches(row));
        }
    }
    // 2. The tree: a parameter node by its text ("code name"); a group by its matching
    //    parameters, or whole when its own code or title matches. While searching, groups
    //    with matches open; when the search is cleared, the groups it opened close again,
    //    so the tree is as the user left it.
    auto* tree = dynamic_cast<ui::TreeViewUI*>(manager_.FindControl("ParamsettingTree"));
    if (!tree) return;
    if (filterText_.empty() && !openedBySearch_.empty()) {
        for (int g = 0; g < tree->GetCount(); ++g) {
            auto* group = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(g));
            if (group && openedBySearch_.count(group)) group->Expand(false);
        }
        openedBySearch_.clear();
    }
    for (int g = 0; g < tree->GetCount(); ++g) {
        auto* group = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(g));
        if (!group) continue;
        const bool groupMatches =
            Holds(group->GetItemText(), filterText_) || Holds(group->GetToolTip(), filterText_);
        int shown = 0;
        for (int c = 0; c < group->GetCountChild(); ++c) {
            ui::TreeNodeUI* node = group->GetChildNode(c);
            if (!node) continue;
            const bool show = groupMatches || Holds(node->GetItemText(), filterText_);
            node->SetVisible(show);
            if (show) ++shown;
        }
        group->SetVisible(groupMatches || shown > 0);
        if (!filterText_.empty() && shown > 0 && !groupMatches && !group->IsExpanded()) {
            group->Expand(true);
            openedBySearch_.insert(group);
        }
    }
}

ListOption* ParameterRowView::RowAt(uint16_t address) const {
    ui::ListUI* list = List();
    if (!list) return nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i));
        if (row && static_cast<uint16_t>(row->GetRegisterAddr()) == address) return row;
    }
    return nullptr;
}

void ParameterRowView::ShowValue(ListOption* row, uint16_t value, bool storeRegister) {
    if (storeRegister) {
        row->SetRegister(value);
        row->SetValueOrigin(RowValueOrigin::Read);
    }
    row->SetBkColor(0);
    MarkChanged(row);
    ValueCell* cell = row->Cell();
    if (!cell) return;
    if (cell->IsDropDown()) {
        // The choice at the position read, when there is one; no notification.
        auto* combo = dynamic_cast<ui::ComboUI*>(row->GetItemAt(kRowValue));
        if (combo && value < combo->GetCount()) combo->SelectItem(value, false);
        return;
    }
    FormatCellValue(cell, row);
}

}  // namespace zmt
