/*
 * Sorts the entry indexes by register, then walks them, extending the last block while each
 * register repeats its last register or directly follows it. A new block starts at a gap or at the
 * limit. The blocks are then reordered by their earliest entry index.
 */
#include "core/BlockPlanner.h"

#include <algorithm>
#include <numeric>

#include "core/CommFrame.h"

namespace zmt {

size_t BlockLimit(bool mediumReadsBlocks) {
    return mediumReadsBlocks ? kFrameMaxRegisters : 1;
}

std::vector<RegisterBlock> PlanBlocks(const std::vector<uint16_t>& registers, size_t maxCount) {
    // A maxCount of 0 still gives blocks of one register.
    const size_t limit = std::clamp<size_t>(maxCount, 1, kFrameMaxRegisters);
    // Entries in register order; entries of one register keep their input order.
    std::vector<size_t> order(registers.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return registers[a] < registers[b]; });
    std::vector<RegisterBlock> blocks;
    for (size_t index : order) {
        const uint16_t reg = registers[index];
        if (!blocks.empty()) {
            RegisterBlock& last = blocks.back();
            const uint32_t end = uint32_t{last.first} + last.count;  // one past the last
            // Registers {5,6,6,9} with limit 10: 5 opens a block, 6 makes its count 2, the second
            // 6 only adds its entry, and 9 leaves a gap and opens a new block.
            if (reg + 1u == end) {  // the block's last register again
                last.entries.push_back(index);
                continue;
            }
            // A full block makes the next consecutive register start a new block even without a
            // gap.
            if (reg == end && last.count < limit) {
                ++last.count;
                last.entries.push_back(index);
                continue;
            }
        }
        blocks.push_back({reg, 1, {index}});
    }
    // In the order asked: by each block's first entry.
    const auto firstEntry = [](const RegisterBlock& b) {
        return *std::min_element(b.entries.begin(), b.entries.end());
    };
    std::stable_sort(blocks.begin(), blocks.end(),
                     [&](const RegisterBlock& a, const RegisterBlock& b) {
                         return firstEntry(a) < firstEntry(b);
                     });
    return blocks;
}

}  // namespace zmt
