/*
 * Writes a control tree as indented JSON text. Dump writes one object per control: its fixed
 * fields first, then the properties flagged for the tree, then its children recursively inside a
 * "children" array. DumpTreeJson starts at level 0 and ends the text with a newline. A null root
 * gives the JSON literal null.
 */
#include "ui/preview/TreeDump.h"

#include <cstdio>

#include "ui/ComboUI.h"
#include "ui/ContainerUI.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/ListUI.h"

namespace zmt::ui {
namespace {

// level sets the indent of the closing brace, and fields go one step deeper. Children are written
// at level + 2 because they sit inside the array. With indent 2, the root's fields are at 2
// spaces, a child's brace at 4 and its fields at 6.
void Dump(ControlUI* c, int indent, int level, std::string& out) {
    std::string pad(static_cast<size_t>(indent * level), ' ');
    std::string inner(static_cast<size_t>(indent * (level + 1)), ' ');
    const Rect& r = c->GetPos();
    out += "{\n";
    out += inner + "\"class\": \"" + JsonEscape(std::string(c->GetClass())) + "\",\n";
    out += inner + "\"name\": \"" + JsonEscape(c->GetName()) + "\",\n";
    out += inner + "\"userdata\": \"" + JsonEscape(c->GetUserData()) + "\",\n";
    out += inner + "\"text\": \"" + JsonEscape(c->GetText()) + "\",\n";
    out += inner + "\"rect\": [" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "],\n";
    out += inner + "\"visible\": " + (c->IsVisible() ? "true" : "false") + ",\n";
    out += inner + "\"enabled\": " + (c->IsEnabled() ? "true" : "false") + ",\n";
    // State the property table marks for tree views ("selected", "page", "value", "items").
    for (const PropertyInfo* p : c->GetClassInfo().AllProperties()) {
        // Only properties flagged kPropInTree that have a getter are written.
        if (!(p->flags & kPropInTree) || !p->get) continue;
        std::string v = p->get(*c);
        // Int and Bool values are written bare, exactly as the getter returns them; values of
        // every other type are escaped and quoted.
        bool bare = p->type == PropType::Int || p->type == PropType::Bool;
        out += inner + "\"" + JsonEscape(p->name) +
               "\": " + (bare ? v : "\"" + JsonEscape(v) + "\"") + ",\n";
    }
    out += inner + "\"children\": [";
    auto* container = static_cast<ContainerUI*>(c->GetInterface("Container"));
    // The raw tree: a list shows its header and body, a tree node its row and child box.
    int count = container ? container->ContainerUI::GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        // Each child starts on a new line, and every child after the first is preceded by a comma
        // ending the previous one.
        out += i == 0 ? "\n" + inner + std::string(static_cast<size_t>(indent), ' ')
                      : ",\n" + inner + std::string(static_cast<size_t>(indent), ' ');
        Dump(container->ContainerUI::GetItemAt(i), indent, level + 2, out);
    }
    // A control with no items gets [] on the same line.
    if (count > 0) out += "\n" + inner;
    out += "]\n" + pad + "}";
}

}  // namespace

std::string DumpTreeJson(ControlUI* root, int indent) {
    if (!root) return "null\n";
    std::string out;
    Dump(root, indent, 0, out);
    out += "\n";
    return out;
}

}  // namespace zmt::ui
