#pragma once
// Text as it may stand in an XML attribute value between double quotes.

#include <string>
#include <string_view>

namespace zmt {

// `text` with '&', '<', '>' and '"' written as entity references, and tab, line feed and
// carriage return as character references (attribute reading would turn them into blanks).
// Other control characters cannot stand in XML 1.0 at all and are left out, so that the
// document can always be read back.
std::string EscapeXmlAttribute(std::string_view text);

}  // namespace zmt
