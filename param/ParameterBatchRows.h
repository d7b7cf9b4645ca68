#pragma once
// Fills a parameter command's batch from the rows of "ParameterList" (UI thread).

#include "param/ParameterCommands.h"

namespace zmt {

namespace ui {
class ListUI;
}  // namespace ui

class ListOption;

// What the value cell of a row holds for a write: nothing (an empty cell, or no valid
// input: never written), the value read from the drive, the value an import put there, or
// a value the user typed or chose (over any of these).
enum class RowWriteKind { Nothing, Drive, Imported, Typed };
RowWriteKind WriteKindOf(ListOption& row);

// The batch of the row at `index` of `list` (no row when the index is out of range); for a
// write with its cell's value.
ParameterBatch RowBatch(ui::ListUI& list, int index, bool write);
// The batch of every ticked row of `list`, in list order; for a write with their values.
ParameterBatch TickedBatch(ui::ListUI& list, bool write);

}  // namespace zmt
