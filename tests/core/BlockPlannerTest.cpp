/*
 * Checks PlanBlocks, which groups requested register addresses into blocks of consecutive
 * registers and records, for each block, which positions of the request list it serves. Written
 * turns a plan into one string, so a single comparison checks each block's start, its length and
 * its indices. The cases cover gaps, the per-block limit (zero is treated as one, and no block is
 * longer than ten), unsorted and repeated addresses, and the wrap from 0xFFFF to 0.
 */
#include "core/BlockPlanner.h"

#include <gtest/gtest.h>

#include <string>

using namespace zmt;

namespace {

// A plan written as "first+count:entries first+count:entries ...", entries comma-separated.
std::string Written(const std::vector<RegisterBlock>& blocks) {
    std::string out;
    for (const RegisterBlock& b : blocks) {
        if (!out.empty()) out += ' ';
        char head[32];
        // The start is printed in hex without a prefix, so a block of five at 0x1000 begins
        // "1000+5:".
        std::snprintf(head, sizeof head, "%X+%u:", b.first, b.count);
        out += head;
        // Entries are positions in the request list, grouped by address within the block: for {7,
        // 8, 7, 8, 9}, register 7 serves positions 0 and 2, register 8 serves 1 and 3, and
        // register 9 serves 4, which gives "7+3:0,2,1,3,4".
        for (size_t i = 0; i < b.entries.size(); ++i)
            out += (i ? "," : "") + std::to_string(b.entries[i]);
    }
    return out;
}

}  // namespace

TEST(BlockPlanner, Blocks) {
    struct Case {
        const char* what;
        std::vector<uint16_t> registers;
        size_t limit;
        const char* plan;
    };
    const Case cases[] = {
        {"nothing", {}, 10, ""},
        {"one", {0x1000}, 10, "1000+1:0"},
        {"consecutive", {0x1000, 0x1001, 0x1002, 0x1003, 0x1004}, 10, "1000+5:0,1,2,3,4"},
        {"a gap splits", {0x1000, 0x1001, 0x1003, 0x1004}, 10, "1000+2:0,1 1003+2:2,3"},
        {"limit", {1, 2, 3, 4, 5}, 2, "1+2:0,1 3+2:2,3 5+1:4"},
        {"limit one (CAN, USB)", {1, 2, 3}, 1, "1+1:0 2+1:1 3+1:2"},
        {"limit 0 counts as one", {1, 2}, 0, "1+1:0 2+1:1"},
        {"at most ten a frame",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         64,
         "0+10:0,1,2,3,4,5,6,7,8,9 A+2:10,11"},
        {"unsorted", {0x1002, 0x1000, 0x1001, 0x2000}, 10, "1000+3:1,2,0 2000+1:3"},
        {"blocks in the order asked",
         {0x2000, 0x1000, 0x1001, 0x2001},
         10,
         "2000+2:0,3 1000+2:1,2"},
        {"one a read keeps the order asked", {3, 1, 2}, 1, "3+1:0 1+1:1 2+1:2"},
        {"duplicates read once", {7, 8, 7, 8, 9}, 10, "7+3:0,2,1,3,4"},
        {"a duplicate at a full block's end", {1, 2, 2}, 2, "1+2:0,1,2"},
        {"the last register", {0xFFFE, 0xFFFF, 0}, 10, "FFFE+2:0,1 0+1:2"},
    };
    // An empty plan writes as "", so the "nothing" case expects no blocks at all.
    for (const Case& c : cases)
        EXPECT_EQ(Written(PlanBlocks(c.registers, c.limit)), c.plan) << c.what;
}
