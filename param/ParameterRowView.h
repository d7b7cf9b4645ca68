#pragma once
// What the parameter page's rows show: a value applied to a row (register, background,
// value cell), the rows whose value differs from the parameter's default (the accent
// colour), and the filter of the search box and "Changed only" over the rows and the tree.
// Part of the parameter area (UI thread only).

#include <cstdint>
#include <set>
#include <string>

namespace zmt {

class ListOption;
class ProjectState;
struct ParameterRecord;
namespace ui {
class ListUI;
class PaintManager;
class TreeNodeUI;
}  // namespace ui

class ParameterRowView {
  public:
    // `project` may be null (no row then has a record).
    ParameterRowView(ui::PaintManager& manager, ProjectState* project);

    // The search text (kept in lower case) and "Changed only"; applied at once.
    void SetFilter(std::string text, bool changedOnly);
    // The rows (and the tree) were built anew: the filter is applied to them and the
    // columns fit their texts.
    void ListRebuilt();
    // The columns widen to the names, values and notes the rows show in the current font.
    void FitColumns();
    // The tree was built anew: the groups the search opened are forgotten.
    void ForgetOpenedGroups() { openedBySearch_.clear(); }
    void ApplyFilter();
    const std::string& FilterText() const { return filterText_; }
    bool ChangedOnly() const { return changedOnly_; }

    // The parameter behind a row of the list (the open device's record), or null.
    const ParameterRecord* RecordOf(const ListOption* row) const;
    bool IsChanged(const ListOption* row) const;
    int ChangedCount() const;
    // Marks the row as changed or not, and shows or hides it by the filter.
    void MarkChanged(ListOption* row);
    bool RowMatches(ListOption* row) const;

    // The first row with this register address; null when none.
    ListOption* RowAt(uint16_t address) const;
    // Shows raw value `value` in the row: register, background, value cell.
    void ShowValue(ListOption* row, uint16_t value, bool storeRegister);

  private:
    ui::ListUI* List() const;

    ui::PaintManager& manager_;
    ProjectState* project_;
    // The search text in lower case.
    std::string filterText_;
    bool changedOnly_ = false;
    // Groups of the tree the search opened (compared, never dereferenced); they close when
    // the search is cleared.
    std::set<const ui::TreeNodeUI*> openedBySearch_;
};

}  // namespace zmt
