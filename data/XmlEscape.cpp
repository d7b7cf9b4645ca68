/*
 * Walks the text once and appends each character or its replacement. The output is reserved at the
 * input's size and grows past it only when references are written.
 */
#include "data/XmlEscape.h"

namespace zmt {

std::string EscapeXmlAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                // The unsigned cast makes bytes 0x80 and up count as large, so UTF-8 lead and
                // continuation bytes pass through unchanged; only the remaining C0 control
                // characters are dropped.
                if (static_cast<unsigned char>(c) < 0x20) break;
                out += c;
        }
    }
    return out;
}

}  // namespace zmt
