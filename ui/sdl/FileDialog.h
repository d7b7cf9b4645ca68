#pragma once
// The program's own file open and save dialogs: a modal window with the folder's entries
// (folders first), a path field, a filter pattern ("*.parameters"), a typed name and
// OK/Cancel. Answers the chosen path, or nothing when cancelled. An automation answer
// pending when the dialog opens is taken as the chosen path.

#include <optional>
#include <string>
#include <vector>

#include "ui/sdl/WindowBase.h"

namespace zmt::ui {

enum class FileDialogMode { Open, Save };

struct FileDialogOptions {
    FileDialogMode mode = FileDialogMode::Open;
    std::string title;             // shown in the dialog's caption
    std::string folder;            // start folder; the current folder when empty
    std::string filter = "*";      // glob pattern(s) separated by ';', e.g. "*.parameters"
    std::string defaultName;       // proposed name for Save
    std::string defaultExtension;  // appended on Save when the typed name has none ("parameters")
    // The dialog's own words, in the caller's language.
    struct Texts {
        std::string open = "Open";  // the caption without a title
        std::string save = "Save";
        std::string name = "Name:";
        std::string ok = "OK";
        std::string cancel = "Cancel";
        std::string notAFolder = "Not a folder: ";
        std::string noSuchFile = "No such file: ";
    } texts;
};

std::optional<std::string> ShowFileDialog(WindowHandle owner, const FileDialogOptions& options);

// The entries of `folder` that the dialog lists: sub-folders (with a trailing '/') first,
// then files matching `filter`, each group sorted by name; hidden entries are left out.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& filter);
// Whether `name` matches one of the ';'-separated glob patterns of `filter`.
bool MatchesFilter(const std::string& name, const std::string& filter);

}  // namespace zmt::ui
