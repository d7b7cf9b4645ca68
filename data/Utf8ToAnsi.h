#pragma once
// Texts from the databases are UTF-8, and so is the display code page on this platform:
// the conversion drops a leading byte-order mark and keeps valid UTF-8. A byte that does
// not belong to a valid sequence becomes '?', the default character.

#include <cstddef>
#include <string>
#include <string_view>

namespace zmt {

std::string Utf8ToAnsi(const char* text, size_t length);
inline std::string Utf8ToAnsi(std::string_view text) {
    return Utf8ToAnsi(text.data(), text.size());
}

}  // namespace zmt
