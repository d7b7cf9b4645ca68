#pragma once
// The one block planner of the program: a set of registers to read becomes read requests of
// consecutive registers, each within the medium's limit. The parameter service, the monitor
// service and zmt-cli plan their reads with it.
//
// Registers are gathered in ascending order, whatever the order they are asked in; a register
// asked for twice is read once (its block covers both entries); a gap starts a new block, so
// no register nobody asked for is ever read; no block is longer than the limit (at least 1,
// at most kFrameMaxRegisters). The blocks go out in the order of their first entry, so
// registers asked in ascending order are read in that order, and one register a read keeps
// the order asked.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zmt {

struct RegisterBlock {
    uint16_t first = 0;  // the first register of the block
    uint8_t count = 0;   // consecutive registers from `first`
    // The indexes (into the planner's input) of the entries the block answers, in input
    // order within each register: an entry's value is word (its register - first).
    std::vector<size_t> entries;
};

// Plans `registers` into blocks of at most `maxCount` registers.
std::vector<RegisterBlock> PlanBlocks(const std::vector<uint16_t>& registers, size_t maxCount);

// The block limit of a medium: RS-485 reads up to ten registers in one request (when block
// reads are on); a CAN frame and a USB packet carry one.
size_t BlockLimit(bool mediumReadsBlocks);

}  // namespace zmt
