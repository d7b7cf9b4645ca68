#pragma once
// The preview on screen: renders a layout offscreen into a PNG, or opens it as a real window
// until it is closed (with the automation interface when a socket is given).

#include <string>
#include <utility>
#include <vector>

#include "ui/Geometry.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"
#include "ui/preview/TextCuts.h"

namespace zmt::ui::preview {

struct ScreenOptions {
    std::string layout;      // absolute path of the layout file
    Size size;               // client size; (0, 0) = the layout's own
    std::string png;         // write the rendering here (empty: none)
    bool show = false;       // open a window until it is closed
    std::string automation;  // socket path for --show (empty: off)
    std::vector<std::pair<std::string, std::string>> texts;  // control name, text to set
    int fontId = -1;         // the window's default font becomes this font of the layout
    bool checkText = false;  // report texts their controls cut (on every page of every tab)
};

// Creates the elements the library's own windows know beyond the builder's classes (the
// menu window's Menu and MenuElement), so that every shipped layout builds in the preview.
class PreviewFactory : public ControlFactory {
  public:
    std::unique_ptr<ControlUI> CreateControl(std::string_view elementName) override;
};
PreviewFactory& Factory();

// The single-line texts of the window's visible labels, buttons, options and check boxes
// that do not fit their control, on every page of every tab layout (pages are switched and
// put back). Texts that wrap, end in an ellipsis or are typed by the user are not checked.
std::vector<CutText> FindCutTexts(PaintManager& manager);

// Answers the process exit code.
int RunOnScreen(const ScreenOptions& options);

}  // namespace zmt::ui::preview
