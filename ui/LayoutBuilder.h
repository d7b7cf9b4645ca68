#pragma once
// Builds a control tree from a layout file. The file is read into the plain tree
// (ui/XmlTree.h); the root element `Window` gives the paint manager its size, caption, size
// box, round corner, min/max sizes, fonts and default attribute lists; its one control
// element becomes the root control. Each element is created by its class name (the class
// text without "UI"), or by the caller's factory for names the library does not know, and
// receives its attributes through SetAttribute. Unknown elements and attributes are reported
// with file and line and skipped; nothing in a file can crash the builder.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ControlUI.h"
#include "ui/Notify.h"
#include "ui/XmlTree.h"

namespace zmt::ui {

class PaintManager;
class ContainerUI;

struct BuildMessage {
    std::string file;
    int line = 0;
    std::string text;
    std::string ToString() const;  // "file:line: text"
};

class LayoutBuilder {
  public:
    LayoutBuilder() = default;

    // `fileName` is relative to the paint manager's resource path (absolute paths are used
    // as they are). `manager` receives the window values; it may be null (the controls are
    // then built without window values and defaults). Answers the root control, or nullptr
    // when nothing could be built.
    std::unique_ptr<ControlUI> BuildFile(const std::string& fileName,
                                         ControlFactory* factory = nullptr,
                                         PaintManager* manager = nullptr);
    // The same from text; `displayName` names it in messages.
    std::unique_ptr<ControlUI> BuildText(std::string_view xml, std::string_view displayName,
                                         ControlFactory* factory = nullptr,
                                         PaintManager* manager = nullptr);
    std::unique_ptr<ControlUI> BuildTree(const XmlElement& root, std::string_view displayName,
                                         ControlFactory* factory = nullptr,
                                         PaintManager* manager = nullptr);

    const std::vector<BuildMessage>& Messages() const { return messages_; }
    // Most controls one build may make (includes count, with what they build); the rest of
    // the file is skipped with a message. Default kDefaultControlLimit.
    static constexpr int kDefaultControlLimit = 100000;
    void SetControlLimit(int limit) { controlLimit_ = limit; }
    // Messages kept per build; later ones are counted in a last message.
    static constexpr size_t kMaxMessages = 200;
    void ClearMessages() { messages_.clear(); }

    // Creates a control of the library by element name (case ignored); nullptr when the
    // library does not know the name.
    static std::unique_ptr<ControlUI> CreateBuiltin(std::string_view elementName);

  private:
    std::unique_ptr<ControlUI> BuildControl(const XmlElement& element, ControlFactory* factory,
                                            PaintManager* manager, int depth);
    void BuildChildren(const XmlElement& element, ControlUI* parent, ControlFactory* factory,
                       PaintManager* manager, int depth);
    void ApplyWindow(const XmlElement& window, PaintManager* manager);
    void Report(int line, std::string text);
    // A build (of a file, a text or a tree) starts and ends; nested calls join the outer one.
    void BeginBuild();
    void EndBuild();
    // Counts one control (or include) against the limit; false once it is spent.
    bool Spend(int line);
    // The parsed tree of an included file, read once per build.
    const XmlElement* IncludedTree(const std::string& path, std::string& error);

    int controlLimit_ = kDefaultControlLimit;
    int spent_ = 0;       // controls and includes of the build in progress
    int buildDepth_ = 0;  // nesting of BuildText calls (0: no build in progress)
    bool limitReported_ = false;
    size_t droppedMessages_ = 0;
    size_t messagesAtStart_ = 0;
    std::set<std::string> reported_;  // messages of the build in progress
    struct CachedTree {
        std::optional<XmlElement> root;
        std::string error;
    };
    std::map<std::string, CachedTree> includeCache_;
    std::string file_;
    std::string baseDir_;  // folder of the file being built, for Include
    int includeDepth_ = 0;
    std::vector<BuildMessage> messages_;
};

}  // namespace zmt::ui
