/*
 * Turns an XML layout into a tree of controls and reports problems as file:line messages.
 * BuildFile reads the file and BuildText parses it. BuildTree gives a Window root's attributes,
 * fonts and default lists to the PaintManager and builds its root control. BuildControl creates
 * each control from the class registry or the factory, applies defaults and then its own
 * attributes, and recurses through BuildChildren, which also expands Include elements. file_ and
 * baseDir_ name the file being read and are saved and restored around nested files. BeginBuild and
 * EndBuild nest, so only the outermost build resets the budget, message limit and include cache.
 */
#include "ui/LayoutBuilder.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "ui/ChartUI.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/ListUI.h"
#include "ui/PaintManager.h"
#include "ui/TreeViewUI.h"

namespace zmt::ui {
namespace {

// Includes may nest at most this many levels; each level also adds one to the control depth
// checked in BuildControl.
constexpr int kMaxIncludeDepth = 8;
constexpr int kMaxIncludeCount = 100;

std::string DirName(const std::string& path) {
    // Keeps the trailing slash so a name can be appended: "skin/main.xml" gives "skin/". A path
    // without '/' gives an empty string, and includes then fall back to the resource path.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string BuildMessage::ToString() const {
    return file + ":" + std::to_string(line) + ": " + text;
}

void RegisterBuiltinControlClasses() {
    static std::once_flag once;
    // call_once registers the classes a single time, however often or from however many threads
    // this is called.
    std::call_once(once, [] {
        for (const ClassInfo* info : {
                 &ControlUI::StaticClassInfo(),
                 &ContainerUI::StaticClassInfo(),
                 &VerticalLayoutUI::StaticClassInfo(),
                 &HorizontalLayoutUI::StaticClassInfo(),
                 &TabLayoutUI::StaticClassInfo(),
                 &LabelUI::StaticClassInfo(),
                 &TextUI::StaticClassInfo(),
                 &ButtonUI::StaticClassInfo(),
                 &OptionUI::StaticClassInfo(),
                 &CheckBoxUI::StaticClassInfo(),
                 &EditUI::StaticClassInfo(),
                 &RichEditUI::StaticClassInfo(),
                 &ComboUI::StaticClassInfo(),
                 &ProgressUI::StaticClassInfo(),
                 &ScrollBarUI::StaticClassInfo(),
                 &ListUI::StaticClassInfo(),
                 &ListHeaderUI::StaticClassInfo(),
                 &ListHeaderItemUI::StaticClassInfo(),
                 &ListLabelElementUI::StaticClassInfo(),
                 &ListContainerElementUI::StaticClassInfo(),
                 &TreeViewUI::StaticClassInfo(),
                 &TreeNodeUI::StaticClassInfo(),
                 &ChartUI::StaticClassInfo(),
             })
            RegisterControlClass(*info);
    });
}

std::unique_ptr<ControlUI> LayoutBuilder::CreateBuiltin(std::string_view elementName) {
    // Looks the name up in the registry that RegisterBuiltinControlClasses fills; an unregistered
    // name gives nullptr, and BuildControl then asks the factory.
    const ClassInfo* info = FindControlClass(elementName);
    return info ? info->Create() : nullptr;
}

void LayoutBuilder::Report(int line, std::string text) {
    // The same message for the same line (an include copied many times) is given once.
    if (!reported_.insert(file_ + ":" + std::to_string(line) + ":" + text).second) return;
    // The key is inserted before the limit check, so a dropped message still counts as seen. Once
    // kMaxMessages messages have been added since the outermost BeginBuild, later ones are only
    // counted for EndBuild's summary.
    if (messagesAtStart_ + kMaxMessages <= messages_.size()) {
        ++droppedMessages_;
        return;
    }
    messages_.push_back({file_, line, std::move(text)});
}

bool LayoutBuilder::Spend(int line) {
    // controlLimit_ bounds the controls of one outermost build; spent_ is reset only in
    // BeginBuild.
    if (spent_ < controlLimit_) {
        ++spent_;
        return true;
    }
    if (!limitReported_) {
        // Given even when other messages were too many.
        limitReported_ = true;
        messages_.push_back({file_, line,
                             "the layout builds more than " + std::to_string(controlLimit_) +
                                 " controls; the rest is skipped"});
    }
    return false;
}

const XmlElement* LayoutBuilder::IncludedTree(const std::string& path, std::string& error) {
    // Each path is read and parsed at most once per outermost build. Failures are cached too, so
    // including a missing file three times reads it once and gives the same error each time.
    auto it = includeCache_.find(path);
    if (it == includeCache_.end()) {
        CachedTree entry;
        std::string text;
        // ReadBoundedFile leaves its error in the entry, which then has no root.
        if (!ReadBoundedFile(path, kMaxXmlFileBytes, text, entry.error)) {
        } else {
            XmlParseResult parsed = ParseXml(text);
            if (parsed.root)
                entry.root = std::move(parsed.root);
            else
                entry.error = "not a readable layout (line " + std::to_string(parsed.errorLine) +
                              "): " + parsed.error;
        }
        it = includeCache_.emplace(path, std::move(entry)).first;
    }
    error = it->second.error;
    // The returned tree lives in includeCache_, which the outermost BeginBuild and EndBuild clear.
    return it->second.root ? &*it->second.root : nullptr;
}

std::unique_ptr<ControlUI> LayoutBuilder::BuildFile(const std::string& fileName,
                                                    ControlFactory* factory,
                                                    PaintManager* manager) {
    std::string path = fileName;
    // Names that do not start with '/' are relative to the resource path; messages still show
    // fileName as given.
    if (path.empty() || path.front() != '/') path = PaintManager::GetResourcePath() + fileName;
    std::string text, error;
    if (!ReadBoundedFile(path, kMaxXmlFileBytes, text, error)) {
        // file_ is swapped only so the message names this file, and it is then restored for any
        // enclosing build.
        std::string saved = file_;
        file_ = fileName;
        Report(0, "cannot read the layout file: " + error);
        file_ = saved;
        return nullptr;
    }
    std::string savedBase = baseDir_;
    // Includes inside this file resolve against its own folder; restoring baseDir_ afterwards lets
    // an enclosing build keep its folder.
    baseDir_ = DirName(path);
    auto root = BuildText(text, fileName, factory, manager);
    baseDir_ = savedBase;
    return root;
}

std::unique_ptr<ControlUI> LayoutBuilder::BuildText(std::string_view xml,
                                                    std::string_view displayName,
                                                    ControlFactory* factory,
                                                    PaintManager* manager) {
    XmlParseResult parsed = ParseXml(xml);
    if (!parsed.root) {
        std::string saved = file_;
        file_ = std::string(displayName);
        Report(parsed.errorLine, "not a readable layout: " + parsed.error);
        file_ = saved;
        return nullptr;
    }
    return BuildTree(*parsed.root, displayName, factory, manager);
}

void LayoutBuilder::BeginBuild() {
    // Nested calls only count depth: the budget, message limit, duplicate set and include cache
    // belong to the outermost build.
    if (buildDepth_++ > 0) return;
    spent_ = 0;
    limitReported_ = false;
    droppedMessages_ = 0;
    // Messages already present are not counted against this build's kMaxMessages.
    messagesAtStart_ = messages_.size();
    includeCache_.clear();
    reported_.clear();
}

void LayoutBuilder::EndBuild() {
    // Only the outermost EndBuild adds the summary, such as "12 more messages", and frees the
    // cached include trees.
    if (--buildDepth_ > 0) return;
    if (droppedMessages_ > 0)
        messages_.push_back({file_, 0, std::to_string(droppedMessages_) + " more messages"});
    includeCache_.clear();
}

std::unique_ptr<ControlUI> LayoutBuilder::BuildTree(const XmlElement& root,
                                                    std::string_view displayName,
                                                    ControlFactory* factory,
                                                    PaintManager* manager) {
    std::string savedFile = file_;
    file_ = std::string(displayName);
    BeginBuild();
    std::unique_ptr<ControlUI> result;
    if (EqualsNoCase(root.name, "Window")) {
        ApplyWindow(root, manager);
        // 1. Fonts and default attribute lists; 2. the one root control.
        for (const XmlElement& child : root.children) {
            // ApplyWindow has handled these children; the first other child becomes the root
            // control at depth 1.
            if (EqualsNoCase(child.name, "Font") || EqualsNoCase(child.name, "Default") ||
                EqualsNoCase(child.name, "Image"))
                continue;
            if (result) {
                Report(child.line, "a second root control <" + child.name + "> is ignored");
                continue;
            }
            result = BuildControl(child, factory, manager, 1);
        }
        if (!result) Report(root.line, "the window has no root control");
    } else {
        // A non-window root is itself the root control at depth 0, and the manager gets no window
        // values.
        result = BuildControl(root, factory, manager, 0);
    }
    EndBuild();
    file_ = savedFile;
    return result;
}

void LayoutBuilder::ApplyWindow(const XmlElement& window, PaintManager* manager) {
    for (const XmlAttribute& a : window.attributes) {
        const std::string& n = a.name;
        bool ok = true;
        if (n == "size") {
            auto s = ParseSize(a.value);
            // size and roundcorner must not be negative, while mininfo and maxinfo take any pair.
            // Values are checked and reported even when manager is null.
            ok = s && s->cx >= 0 && s->cy >= 0;
            if (ok && manager) manager->SetInitSize(*s);
        } else if (n == "caption") {
            auto r = ParseRect(a.value);
            ok = r.has_value();
            if (ok && manager) manager->SetCaptionRect(*r);
        } else if (n == "sizebox") {
            auto r = ParseRect(a.value);
            ok = r.has_value();
            if (ok && manager) manager->SetSizeBox(*r);
        } else if (n == "roundcorner") {
            auto s = ParseSize(a.value);
            ok = s && s->cx >= 0 && s->cy >= 0;
            if (ok && manager) manager->SetRoundCorner(*s);
        } else if (n == "mininfo") {
            auto s = ParseSize(a.value);
            ok = s.has_value();
            if (ok && manager) manager->SetMinInfo(*s);
        } else if (n == "maxinfo") {
            auto s = ParseSize(a.value);
            ok = s.has_value();
            if (ok && manager) manager->SetMaxInfo(*s);
        } else if (n == "bktrans" || n == "alpha" || n == "showdirty" || n == "title") {
            // Accepted; the back end may read them from the file itself.
        } else {
            Report(window.line, "unknown window attribute '" + n + "'");
            // continue skips the bad-value report, so each attribute gives at most one message.
            continue;
        }
        if (!ok)
            Report(window.line, "bad value '" + a.value + "' for window attribute '" + n + "'");
    }
    int fontIndex = 0;
    for (const XmlElement& child : window.children) {
        if (EqualsNoCase(child.name, "Font")) {
            FontInfo font;
            // A font without an id takes its position among the Font elements: the third Font gets
            // 2, even if earlier fonts set their own ids.
            int id = fontIndex;
            bool isDefault = false;
            for (const XmlAttribute& a : child.attributes) {
                if (a.name == "id") {
                    if (auto v = ParseInt(a.value))
                        id = *v;
                    else
                        Report(child.line, "bad font id '" + a.value + "'");
                } else if (a.name == "name")
                    font.name = a.value;
                else if (a.name == "size") {
                    auto v = ParseInt(a.value);
                    // Sizes from 1 to 999 are accepted; any other value leaves FontInfo's own size
                    // and is reported.
                    if (v && *v > 0 && *v < 1000)
                        font.size = *v;
                    else
                        Report(child.line, "bad font size '" + a.value + "'");
                } else if (a.name == "bold" || a.name == "underline" || a.name == "italic" ||
                           a.name == "default") {
                    auto b = ParseBool(a.value);
                    if (!b) {
                        Report(child.line, "bad value '" + a.value + "' for font " + a.name);
                        // A bad flag is reported and leaves that flag at its FontInfo value; the
                        // font is still added.
                        continue;
                    }
                    if (a.name == "bold")
                        font.bold = *b;
                    else if (a.name == "underline")
                        font.underline = *b;
                    else if (a.name == "italic")
                        font.italic = *b;
                    else
                        isDefault = *b;
                } else {
                    Report(child.line, "unknown font attribute '" + a.name + "'");
                }
            }
            ++fontIndex;
            if (manager) {
                manager->AddFont(id, font);
                // With default='true' the font is stored under its id and also made the default.
                if (isDefault) manager->SetDefaultFont(font);
            }
        } else if (EqualsNoCase(child.name, "Default")) {
            const std::string* name = child.Attribute("name");
            const std::string* value = child.Attribute("value");
            if (!name || !value) {
                Report(child.line, "a Default element needs 'name' and 'value'");
                continue;
            }
            bool ok = true;
            // The list is only checked here: it is stored even when unreadable and is applied per
            // control in BuildControl.
            SplitAttributeList(*value, &ok);
            if (!ok) Report(child.line, "unreadable attribute list in Default '" + *name + "'");
            if (manager) manager->AddDefaultAttributeList(*name, *value);
        } else if (EqualsNoCase(child.name, "Image")) {
            // Image declarations are resolved by file name when drawn.
        }
    }
}

std::unique_ptr<ControlUI> LayoutBuilder::BuildControl(const XmlElement& element,
                                                       ControlFactory* factory,
                                                       PaintManager* manager, int depth) {
    // The depth check comes before Spend, so a too-deep element costs no budget; its whole subtree
    // is dropped.
    if (depth > kMaxXmlDepth) {
        Report(element.line, "controls nested too deeply");
        return nullptr;
    }
    if (!Spend(element.line)) return nullptr;
    std::unique_ptr<ControlUI> control = CreateBuiltin(element.name);
    // For the same element name, a registered class wins over the factory.
    if (!control && factory) control = factory->CreateControl(element.name);
    if (!control) {
        Report(element.line, "unknown element <" + element.name + ">");
        return nullptr;
    }
    // 1. Default attributes of the class, 2. the element's own, in file order.
    if (manager) {
        // Defaults are looked up by element name first, then by the control's class name. They are
        // applied before the element's own attributes, so the element's own values come last.
        const std::string* defaults = manager->GetDefaultAttributeList(element.name);
        if (!defaults) defaults = manager->GetDefaultAttributeList(control->GetClass());
        if (defaults)
            for (const auto& bad : control->ApplyAttributeList(*defaults))
                Report(element.line,
                       "unknown attribute '" + bad + "' in the defaults of <" + element.name + ">");
    }
    for (const XmlAttribute& a : element.attributes) {
        // Each attribute that fails is reported, and the remaining attributes are still applied.
        switch (control->ApplyAttribute(a.name, a.value)) {
            case ControlUI::AttrResult::Ok:
                break;
            case ControlUI::AttrResult::Unknown:
                Report(element.line,
                       "unknown attribute '" + a.name + "' of <" + element.name + ">");
                break;
            case ControlUI::AttrResult::BadValue:
                Report(element.line, "bad value '" + a.value + "' for attribute '" + a.name +
                                         "' of <" + element.name + ">");
                break;
        }
    }
    BuildChildren(element, control.get(), factory, manager, depth);
    return control;
}

void LayoutBuilder::BuildChildren(const XmlElement& element, ControlUI* parent,
                                  ControlFactory* factory, PaintManager* manager, int depth) {
    if (element.children.empty()) return;
    // This is null when the control is not a container; Includes and child elements are then
    // reported and skipped.
    auto* container = static_cast<ContainerUI*>(parent->GetInterface("Container"));
    for (const XmlElement& child : element.children) {
        if (EqualsNoCase(child.name, "Include")) {
            const std::string* source = child.Attribute("source");
            int count = 1;
            if (const std::string* c = child.Attribute("count")) {
                auto v = ParseInt(*c);
                // A bad count skips the whole Include rather than falling back to 1; a count of 0
                // builds nothing.
                if (!v || *v < 0 || *v > kMaxIncludeCount) {
                    Report(child.line, "bad include count '" + *c + "'");
                    continue;
                }
                count = *v;
            }
            if (!source || source->empty()) {
                Report(child.line, "an Include needs a 'source'");
                continue;
            }
            if (!container) {
                Report(child.line, "<" + element.name + "> cannot hold an Include");
                continue;
            }
            if (includeDepth_ >= kMaxIncludeDepth) {
                Report(child.line, "includes nested too deeply");
                continue;
            }
            // An absolute source is used as it is. Otherwise it is relative to the including
            // file's folder, or to the resource path when no folder is known, as for BuildText.
            std::string path = source->front() == '/' ? *source
                               : !baseDir_.empty()    ? baseDir_ + *source
                                                      : PaintManager::GetResourcePath() + *source;
            std::string error;
            const XmlElement* tree = IncludedTree(path, error);
            if (!tree) {
                Report(child.line, "cannot include " + *source + ": " + error);
                continue;
            }
            // An included file is a control; one whose root is a window gives its root
            // control (the including window keeps its own values, fonts and defaults).
            const XmlElement* rootElement = tree;
            if (EqualsNoCase(tree->name, "Window")) {
                rootElement = nullptr;
                // The first child that is not Font, Default or Image is the root, as in BuildTree.
                for (const XmlElement& c : tree->children)
                    if (!EqualsNoCase(c.name, "Font") && !EqualsNoCase(c.name, "Default") &&
                        !EqualsNoCase(c.name, "Image")) {
                        rootElement = &c;
                        break;
                    }
                if (!rootElement) {
                    Report(child.line, "the included " + *source + " has no root control");
                    continue;
                }
            }
            ++includeDepth_;
            std::string savedFile = file_, savedBase = baseDir_;
            for (int i = 0; i < count; ++i) {
                // Each copy spends one unit here, and BuildControl spends more for its controls,
                // so three copies of a one-control file use six. When the budget runs out, the
                // remaining copies are skipped.
                if (!Spend(child.line)) break;
                // Messages from inside the copy name the source as written, and nested includes
                // resolve from its folder; both are restored after each copy.
                file_ = *source;
                baseDir_ = DirName(path);
                auto built = BuildControl(*rootElement, factory, manager, depth + 1);
                file_ = savedFile;
                baseDir_ = savedBase;
                // A copy that fails to build is dropped, and the next copy still runs.
                if (built) container->Add(std::move(built));
            }
            --includeDepth_;
            continue;
        }
        if (!container) {
            Report(child.line, "<" + element.name + "> cannot hold <" + child.name + ">");
            continue;
        }
        // A child that fails to build is left out, and its siblings are still built.
        if (auto built = BuildControl(child, factory, manager, depth + 1))
            container->Add(std::move(built));
    }
}

}  // namespace zmt::ui
