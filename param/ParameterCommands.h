#pragma once
// The parameter service's commands: typed values the parameter page sends, each carrying
// the batch it is about. A batch is what the service needs of the page's rows (register,
// ticked, for a write the value and whether the cell holds valid input); the page fills it
// on the UI thread, so the service never reads a control. Each command keeps its message
// number.

#include <cstdint>
#include <variant>
#include <vector>

#include "core/MessageNumbers.h"

namespace zmt {

// One row of the parameter page as the service sees it.
struct BatchRow {
    int index = -1;                // the row's position in "ParameterList"
    uint16_t registerAddress = 0;  // its register
    bool valid = false;            // a write: the cell holds valid input for its code
    uint16_t value = 0;            // a write: the value to write
};

// The rows a command is about: one row, or every ticked row in list order.
struct ParameterBatch {
    uint32_t station = 0;  // the station the page shows
    int listRows = 0;      // how many rows the page's list has
    std::vector<BatchRow> rows;
};

struct ReadRowCommand {
    static constexpr int32_t kNumber = kMsgReadRow;
    ParameterBatch batch;
};
struct ReadSelectedCommand {
    static constexpr int32_t kNumber = kMsgReadSelected;
    ParameterBatch batch;
};
struct WriteRowCommand {
    static constexpr int32_t kNumber = kMsgWriteRow;
    ParameterBatch batch;
};
struct WriteSelectedCommand {
    static constexpr int32_t kNumber = kMsgWriteSelected;
    ParameterBatch batch;
};
// Stop touching the list until resumed.
struct PauseCommand {
    static constexpr int32_t kNumber = kMsgPause;
};
// The list was rebuilt; go on.
struct ResumeCommand {
    static constexpr int32_t kNumber = kMsgResume;
};

using ParameterCommand = std::variant<ReadRowCommand, ReadSelectedCommand, WriteRowCommand,
                                      WriteSelectedCommand, PauseCommand, ResumeCommand>;

}  // namespace zmt
