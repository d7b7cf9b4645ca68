#include "param/ParameterBatchRows.h"

#include "data/CellFormat.h"
#include "param/ListOption.h"
#include "ui/Controls.h"

namespace zmt {

namespace {

bool IsTicked(ListOption& row) {
    auto* check = dynamic_cast<ui::OptionUI*>(row.GetItemAt(kRowCheckBox));
    return check && check->IsSelected();
}

BatchRow RowOf(ListOption& row, int index, bool write) {
    BatchRow r;
    r.index = index;
    r.registerAddress = static_cast<uint16_t>(row.GetRegisterAddr());
    if (write) {
        // A cell that holds a message, no valid input for its code, or nothing at all (a
        // value never read, imported nor typed) is not written.
        const int32_t value = ParseCellValue(&row, &r.valid);
        r.valid = r.valid && WriteKindOf(row) != RowWriteKind::Nothing;
        r.value = static_cast<uint16_t>(value & 0xFFFF);
    }
    return r;
}

}  // namespace

RowWriteKind WriteKindOf(ListOption& row) {
    ValueCell* cell = row.Cell();
    if (!cell) return RowWriteKind::Nothing;
    // An empty cell holds nothing, whatever its code would make of it.
    const bool holds = cell->IsDropDown() ? cell->GetCurSel() >= 0 : !cell->GetText().empty();
    bool valid = false;
    const int32_t value = ParseCellValue(&row, &valid);
    if (!holds || !valid) return RowWriteKind::Nothing;
    // The program fills a cell only with the row's register; anything else was typed.
    switch (row.ValueOrigin()) {
        case RowValueOrigin::None:
            return RowWriteKind::Typed;
        case RowValueOrigin::Read:
            return value == row.GetRegister() ? RowWriteKind::Drive : RowWriteKind::Typed;
        case RowValueOrigin::Imported:
            return value == row.GetRegister() ? RowWriteKind::Imported : RowWriteKind::Typed;
    }
    return RowWriteKind::Nothing;
}

namespace {

ParameterBatch Empty(ui::ListUI& list) {
    ParameterBatch batch;
    batch.station = list.GetRegisterAddr();
    batch.listRows = list.GetCount();
    return batch;
}

}  // namespace

ParameterBatch RowBatch(ui::ListUI& list, int index, bool write) {
    ParameterBatch batch = Empty(list);
    if (index < 0 || index >= list.GetCount()) return batch;
    if (auto* row = dynamic_cast<ListOption*>(list.GetItemAt(index)))
        batch.rows.push_back(RowOf(*row, index, write));
    return batch;
}

ParameterBatch TickedBatch(ui::ListUI& list, bool write) {
    ParameterBatch batch = Empty(list);
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* row = dynamic_cast<ListOption*>(list.GetItemAt(i));
        if (row && IsTicked(*row)) batch.rows.push_back(RowOf(*row, i, write));
    }
    return batch;
}

}  // namespace zmt
