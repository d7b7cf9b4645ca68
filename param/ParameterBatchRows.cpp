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
        // A cell that holds a message or no valid input for its code is not written.
        const int32_t value = ParseCellValue(&row, &r.valid);
        r.value = static_cast<uint16_t>(value & 0xFFFF);
    }
    return r;
}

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
