#pragma once
// The small text markup of labels (showhtml="true"):
//   <b>bold</b>   <c #RRGGBB>coloured</c>  (also #AARRGGBB)   <i file.png>  an icon
//   <x 12>  12 pixels of horizontal space   <n>  a line break
// Tags nest; an unknown or malformed tag is shown as plain text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Geometry.h"

namespace zmt::ui {

struct MarkupRun {
    enum class Kind { Text, Icon, Space, LineBreak };
    Kind kind = Kind::Text;
    std::string text;            // Text: the characters; Icon: the image file
    int space = 0;               // Space: pixels
    std::optional<Color> color;  // Text: colour from an enclosing <c>
    bool bold = false;           // Text: inside <b>
    friend bool operator==(const MarkupRun&, const MarkupRun&) = default;
};

std::vector<MarkupRun> ParseMarkup(std::string_view text);

// The text without its tags (what a screen reader or a test compares).
std::string MarkupPlainText(std::string_view text);

}  // namespace zmt::ui
