#pragma once
// Fills a parameter command's batch from the rows of "ParameterList" (UI thread).

#include "param/ParameterCommands.h"

namespace zmt {

namespace ui {
class ListUI;
}  // namespace ui

// The batch of the row at `index` of `list` (no row when the index is out of range); for a
// write with its cell's value.
ParameterBatch RowBatch(ui::ListUI& list, int index, bool write);
// The batch of every ticked row of `list`, in list order; for a write with their values.
ParameterBatch TickedBatch(ui::ListUI& list, bool write);

}  // namespace zmt
