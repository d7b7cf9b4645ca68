#pragma once
// The control tree as JSON, the skin author's view of what a layout file built: class, name,
// user data, text, rectangle (client coordinates), visible, enabled and children of every
// control, plus "selected" for options and check boxes, "page" for tab layouts, "value" for
// progress bars and "items" (the count) for lists and combos.

#include <string>

#include "core/JsonText.h"  // JsonEscape

namespace zmt::ui {

class ControlUI;

std::string DumpTreeJson(ControlUI* root, int indent = 2);

}  // namespace zmt::ui
