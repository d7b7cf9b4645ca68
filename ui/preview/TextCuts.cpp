/*
 * Finds texts that overflow their controls. WalkTree visits controls in pre-order through each
 * container's raw items. CollectShownCutTexts measures each eligible visible label in its font on
 * one line and compares the size with the control's rectangle less its text padding.
 * AutomationSpecOf names each hit the way the automation finds controls. Hits go into a map the
 * caller owns, keyed by spec and text, so calls for several tab pages merge.
 */
#include "ui/preview/TextCuts.h"

#include "ui/Controls.h"
#include "ui/Markup.h"

namespace zmt::ui::preview {

// A container is visited before its items. The qualified ContainerUI:: calls skip any override, so
// items are walked exactly as the base container stores them.
void WalkTree(ControlUI* c, const std::function<void(ControlUI*)>& visit) {
    if (!c) return;
    visit(c);
    if (auto* container = static_cast<ContainerUI*>(c->GetInterface("Container")))
        for (int i = 0; i < container->ContainerUI::GetCount(); ++i)
            WalkTree(container->ContainerUI::GetItemAt(i), visit);
}

namespace {

// Looks only at ancestors, not at the control itself.
bool InsideCombo(ControlUI* c) {
    for (ControlUI* p = c->GetParent(); p; p = p->GetParent())
        if (p->GetInterface("Combo")) return true;
    return false;
}

}  // namespace

// How the automation names `c` when it has no name: its class and position in tree order.
std::string AutomationSpecOf(ControlUI* root, ControlUI* c) {
    if (!c->GetName().empty()) return c->GetName();
    // index counts the controls of c's class that come before c in tree order. With two unnamed
    // controls of its class before it, c is named CLASS#2.
    int index = 0;
    bool found = false;
    WalkTree(root, [&](ControlUI* x) {
        if (found || x->GetClass() != c->GetClass()) return;
        if (x == c)
            found = true;
        else
            ++index;
    });
    return std::string(c->GetClass()) + "#" + std::to_string(index);
}

void CollectShownCutTexts(PaintManager& manager, std::map<std::string, CutText>& cuts) {
    ControlUI* root = manager.GetRoot();
    WalkTree(root, [&](ControlUI* c) {
        auto* label = static_cast<LabelUI*>(c->GetInterface("Label"));
        if (!label || !c->IsVisible() || c->GetText().empty()) return;
        if (c->GetInterface("Edit") || c->GetInterface("Progress") || c->GetInterface("Text"))
            return;
        if (InsideCombo(c)) return;
        const unsigned style = c->GetTextStyle();
        // Wrapping and ellipsized texts are laid out to fit, and multi-line texts are not
        // single-line texts, so all three are skipped.
        if (style & (kTextWordBreak | kTextEndEllipsis)) return;
        if (c->GetText().find('\n') != std::string::npos) return;
        const std::string plain =
            label->IsShowHtml() ? MarkupPlainText(c->GetText()) : c->GetText();
        // Measured at width 0, so nothing wraps; HTML texts are measured as their plain text,
        // without markup.
        const Size need = manager.MeasureText(plain, c->GetFont(), 0, style | kTextSingleLine);
        const Rect room = c->GetPos().Deflate(c->GetTextPadding());
        // One pixel of rounding is not a cut.
        if (need.cx <= room.Width() + 1 && need.cy <= room.Height() + 1) return;
        const std::string spec = AutomationSpecOf(root, c);
        // The key is the spec, a newline, then the text. emplace keeps the first entry for a key,
        // so the same cut on another page is not added twice.
        cuts.emplace(spec + "\n" + c->GetText(),
                     CutText{spec, c->GetText(), need, {room.Width(), room.Height()}});
    });
}

}  // namespace zmt::ui::preview
