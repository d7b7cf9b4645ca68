/*
 * Builds the sampling panel from its layout file and keeps the builder's messages. The built root
 * becomes the panel's only child; the panel stays empty when nothing was built.
 */
#include "app/MainControls.h"

#include "ui/LayoutBuilder.h"

namespace zmt {

SampleSettingPanel::SampleSettingPanel() {
    ui::LayoutBuilder builder;
    std::unique_ptr<ui::ControlUI> root = builder.BuildFile(kLayoutFile);
    for (const auto& m : builder.Messages()) buildMessages_.push_back(m.ToString());
    if (root) {
        Add(std::move(root));
    } else {
        RemoveAll();
    }
}

}  // namespace zmt
