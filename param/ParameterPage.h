#pragma once
// What the parts of the parameter page share: what the page works with besides its
// controls (`ParameterPageEnvironment`), and what the set operations (`ParameterSets`) may
// ask of the page they belong to (`ParameterPage`, which the parameter area answers).

#include <functional>
#include <optional>
#include <string>

#include "param/ParameterRows.h"

namespace zmt {

class BusContext;
class LinkContext;
class NoticePoster;
class ProjectState;
struct LinkMedium;
namespace ui {
class PaintManager;
}

// Which file dialog the parameter page asks for.
enum class FileChoice { OpenParameters, SaveParameters };

// What the page works with besides its controls. The parts outlive the page.
struct ParameterPageEnvironment {
    BusContext* bus = nullptr;             // queues, exchange thread, work mode
    ProjectState* project = nullptr;       // devices, the parameter-area device
    LinkContext* links = nullptr;          // the active link and its medium; may be null
    std::function<std::string(int)> text;  // numbered texts of the language in use
    std::function<int()> language;         // 1 English, 2 Chinese
    std::function<void(int)> showMessage;  // shows a numbered text modally
    // Shows a numbered text with a detail line (a file and the reason) modally.
    std::function<void(int, const std::string&)> showMessageDetail;
    // Where the parameter service's copy replies are posted (may be null).
    NoticePoster* notices = nullptr;
    // The file dialogs: the chosen path, nothing when cancelled.
    std::function<std::optional<std::string>(FileChoice)> chooseFile;
    // Open the copy and import windows modally; they return when the window is closed.
    std::function<void()> openCopyWindow;
    std::function<void()> openImportWindow;
};

// What the set operations ask of the page: its controls, whether the link is open, whether
// a transfer runs, and where to tell the user.
class ParameterPage {
  public:
    virtual ~ParameterPage() = default;
    // The page's controls ("ParameterList", "ParamsettingTree", "paramterArea", ...).
    virtual ui::PaintManager& Controls() = 0;
    virtual bool LinkOpen() const = 0;
    // The active link's medium (its texts).
    virtual const LinkMedium& Medium() const = 0;
    virtual bool TransferRunning() const = 0;
    // 1 English, 2 Chinese.
    virtual int Language() const = 0;
    virtual void ShowMessage(int text) = 0;
    // With a detail line (a file and the reason) when the page can show one, else alone.
    virtual void ShowMessageDetail(int text, const std::string& detail) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    // The rows were replaced: the search and "Changed only" are applied to them.
    virtual void RowsReplaced() = 0;
    // What the rows' buttons are bound to.
    virtual RowCommandHandler RowCommands() = 0;
};

}  // namespace zmt
