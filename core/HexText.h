#pragma once
// Bytes as hexadecimal text ("01 03 00 10"), for the traces of the tools.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zmt {

inline std::string HexBytes(const uint8_t* bytes, std::size_t n) {
    std::string s;
    char t[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(t, sizeof t, i ? " %02X" : "%02X", bytes[i]);
        s += t;
    }
    return s;
}

}  // namespace zmt
