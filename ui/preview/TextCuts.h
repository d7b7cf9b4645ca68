#pragma once
// Texts their controls cut: what the preview's --check-text and the automation's "cuts"
// report.

#include <functional>
#include <map>
#include <string>

#include "ui/ControlUI.h"
#include "ui/Geometry.h"
#include "ui/PaintManager.h"

namespace zmt::ui::preview {

// One text its control cuts: what the control shows and how much room the text needs.
struct CutText {
    std::string control;  // name, else CLASS#N as the automation names it
    std::string text;
    Size needed;     // the text's size in the control's font
    Size available;  // the control less its text padding
};

// Every control under `c` in tree order, the raw tree (a list's header and body included).
void WalkTree(ControlUI* c, const std::function<void(ControlUI*)>& visit);

// How the automation names `c`: its name, else its class and position in tree order.
std::string AutomationSpecOf(ControlUI* root, ControlUI* c);

// Adds the single-line texts of the window's visible labels, buttons, options and check
// boxes that do not fit their control, as laid out now, keyed by control and text. Texts
// that wrap, end in an ellipsis, are typed by the user or sit in a drop-down are not checked.
void CollectShownCutTexts(PaintManager& manager, std::map<std::string, CutText>& cuts);

}  // namespace zmt::ui::preview
