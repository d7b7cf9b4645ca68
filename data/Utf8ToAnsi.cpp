#include "data/Utf8ToAnsi.h"

namespace zmt {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid
// (overlong forms, surrogates and values above U+10FFFF are invalid).
size_t ValidSequenceLength(const unsigned char* s, size_t i, size_t n) {
    const unsigned char c = s[i];
    if (c < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > n) return 0;
    if (s[i + 1] < low || s[i + 1] > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (s[i + k] < 0x80 || s[i + k] > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string Utf8ToAnsi(const char* text, size_t length) {
    std::string out;
    if (!text) return out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    if (length > 2 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) i = 3;
    out.reserve(length - i);
    while (i < length) {
        const size_t n = ValidSequenceLength(s, i, length);
        if (n == 0) {
            out += '?';
            ++i;
        } else {
            out.append(text + i, n);
            i += n;
        }
    }
    return out;
}

}  // namespace zmt
