/*
 * Implements a modal file chooser for opening or saving, drawn from an inline XML layout on a
 * SkinWindow. ListFolder lists a folder with its subfolders first, each marked by a trailing '/',
 * followed by the files that pass a semicolon-separated fnmatch filter. FileDialogWnd shows that
 * list and moves to another folder when the folder edit box is submitted, the up button is pressed
 * or a folder entry is activated. Accept checks the name field and stores the chosen path in
 * result_. ShowFileDialog returns a pending automation answer if there is one; otherwise it
 * creates the window hidden, centres it, runs it modally and returns its result.
 */
#include "ui/sdl/FileDialog.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ui/Controls.h"
#include "ui/LayoutBuilder.h"
#include "ui/ListUI.h"
#include "ui/automation/Answers.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt::ui {

namespace fs = std::filesystem;

// Each ';'-separated pattern is trimmed of spaces and tested with fnmatch, flags 0. For example,
// filter "*.txt; *.md" and name "a.md": "*.txt" fails, then " *.md" trims to "*.md" and matches. A
// filter made only of separators or spaces has no patterns, so it matches every file.
bool MatchesFilter(const std::string& name, const std::string& filter) {
    size_t start = 0;
    bool any = false;
    // The condition uses <= so the segment after the last ';' is still read; once end reaches
    // size, start becomes size+1 and the loop ends.
    while (start <= filter.size()) {
        size_t end = filter.find(';', start);
        if (end == std::string::npos) end = filter.size();
        std::string pattern = filter.substr(start, end - start);
        // If the pattern is all spaces, find_first_not_of gives npos and erase clears the whole
        // string.
        pattern.erase(0, pattern.find_first_not_of(' '));
        while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
        if (!pattern.empty()) {
            any = true;
            if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
        }
        start = end + 1;
    }
    return !any;  // an empty filter shows every file
}

// If the folder cannot be opened or a step of the iteration fails, the loop stops quietly and
// returns whatever it has gathered so far. Names that begin with '.' are skipped. Both groups are
// sorted by plain string order.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& filter) {
    std::vector<std::string> dirs, files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeEc;
        // If the entry's type cannot be read, typeEc makes this false, so the entry is treated as
        // a file and goes through the filter.
        if (it->is_directory(typeEc))
            dirs.push_back(name + "/");
        else if (MatchesFilter(name, filter))
            files.push_back(name);
    }
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    // The trailing '/' added to folder names is how Notify tells folders from files.
    dirs.insert(dirs.end(), files.begin(), files.end());
    return dirs;
}

namespace {

// The controls named here are looked up by name. Texts left empty in the layout are filled in by
// OnCreateMessage.
constexpr const char* kFileDialogLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="560,420" caption="0,0,0,34" sizebox="4,4,4,4" roundcorner="6,6" mininfo="420,300">
  <Font id="0" name="WenQuanYi Micro Hei" size="13" default="true" />
  <Default name="Button" value="bkcolor=&quot;#FFF3F6F9&quot; hotbkcolor=&quot;#FFE1EBF5&quot; bordercolor=&quot;#FF9DB3C8&quot; bordersize=&quot;1&quot; borderround=&quot;6,6&quot;" />
  <Default name="Edit" value="bkcolor=&quot;#FFFFFFFF&quot; bordercolor=&quot;#FFB8C4D0&quot; focusbordercolor=&quot;#FF2D6BA9&quot; bordersize=&quot;1&quot; textpadding=&quot;6,0,6,0&quot; maxchar=&quot;4096&quot;" />
  <VerticalLayout bkcolor="#FFFFFFFF" bordercolor="#FF2D6BA9" bordersize="1">
    <HorizontalLayout height="34" bkcolor="#FF2D6BA9">
      <Label name="fd_title" textcolor="#FFFFFFFF" textpadding="12,0,0,0" />
      <Button name="fd_close" width="40" text="✕" textcolor="#FFFFFFFF" bkcolor="#00000000" hotbkcolor="#FFD64545" bordersize="0" borderround="0,0" />
    </HorizontalLayout>
    <HorizontalLayout height="40" inset="12,8,12,4" childpadding="6">
      <Button name="fd_up" width="40" text="↑" />
      <Edit name="fd_folder" />
    </HorizontalLayout>
    <VerticalLayout inset="12,4,12,4">
      <List name="fd_list" bordercolor="#FFD0D7DE" bordersize="1" vscrollbar="true" />
    </VerticalLayout>
    <HorizontalLayout height="36" inset="12,4,12,4" childpadding="6">
      <Label name="fd_name_label" width="56" />
      <Edit name="fd_name" />
      <Label name="fd_filter" width="150" textcolor="#FF777777" textpadding="6,0,0,0" endellipsis="true" />
    </HorizontalLayout>
    <HorizontalLayout height="50" inset="12,10,12,12" childpadding="10">
      <Label name="fd_status" textcolor="#FFB03030" />
      <Button name="fd_ok" width="92" textcolor="#FFFFFFFF" bkcolor="#FF2D6BA9" hotbkcolor="#FF3B7DBE" />
      <Button name="fd_cancel" width="92" />
    </HorizontalLayout>
  </VerticalLayout>
</Window>
)";

class FileDialogWnd : public SkinWindow {
  public:
    explicit FileDialogWnd(const FileDialogOptions& options) : options_(options) {}
    // No skin file is used; OnCreateMessage builds the layout from kFileDialogLayout instead.
    std::string GetSkinFile() const override { return {}; }
    std::string_view GetWindowClassName() const override { return "UIFileDialog"; }
    const std::optional<std::string>& Result() const { return result_; }

  protected:
    intptr_t OnCreateMessage() override {
        LayoutBuilder builder;
        auto root = builder.BuildText(kFileDialogLayout, "FileDialog", nullptr, &paintManager_);
        // Returns -1 when the layout cannot be built. The dialog must be attached and the notifier
        // added before the controls are resized and looked up.
        if (!root) return -1;
        paintManager_.AttachDialog(std::move(root));
        paintManager_.AddNotifier(this);
        ResizeClient(paintManager_.GetInitSize());
        paintManager_.SetClientSize(GetClientSize());
        list_ = static_cast<ListUI*>(paintManager_.FindControl("fd_list"));
        if (list_) list_->GetHeader()->SetVisible(false);  // one column, no header
        std::string title = options_.title;
        const FileDialogOptions::Texts& t = options_.texts;
        // With no title given, the title is the open or save text, chosen by mode.
        if (title.empty()) title = options_.mode == FileDialogMode::Open ? t.open : t.save;
        Set("fd_title", title);
        Set("fd_name_label", t.name);
        Set("fd_ok", t.ok);
        Set("fd_cancel", t.cancel);
        Set("fd_filter", options_.filter);
        Set("fd_name", options_.defaultName);
        std::error_code ec;
        std::string start =
            options_.folder.empty() ? fs::current_path(ec).string() : options_.folder;
        Navigate(start);
        return 0;
    }

    void Notify(Notification& msg) override {
        if (!msg.sender) return;
        const std::string& name = msg.sender->GetName();
        if (msg.type == notify::kClick) {
            if (name == "fd_ok") Accept();
            if (name == "fd_cancel" || name == "fd_close") Close(kIdCancel);
            // The parent of "/" is "/", so pressing up at the root stays where it is.
            if (name == "fd_up") Navigate(fs::path(folder_).parent_path().string());
        } else if (msg.type == notify::kReturn) {
            if (name == "fd_folder") Navigate(paintManager_.FindControl("fd_folder")->GetText());
            if (name == "fd_name") Accept();
        } else if (msg.type == notify::kItemClick && list_) {
            int i = list_->GetItemIndex(msg.sender);
            // A single click on a file copies its name into the name box; a click on a folder does
            // nothing. Entries are never empty, so back() is always valid.
            if (i >= 0 && i < static_cast<int>(entries_.size()) && entries_[i].back() != '/')
                Set("fd_name", entries_[i]);
        } else if (msg.type == notify::kItemActivate && list_) {
            int i = list_->GetItemIndex(msg.sender);
            if (i < 0 || i >= static_cast<int>(entries_.size())) return;
            // Activating a folder entry removes its trailing '/' and enters that folder.
            if (entries_[i].back() == '/')
                Navigate(
                    (fs::path(folder_) / entries_[i].substr(0, entries_[i].size() - 1)).string());
            else {
                Set("fd_name", entries_[i]);
                Accept();
            }
        }
    }

    intptr_t HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) override {
        // Escape cancels the dialog before the base class sees the key.
        if (id == msg::kKeyDown && static_cast<int>(wParam) == kKeyEscape) {
            Close(kIdCancel);
            return 0;
        }
        return SkinWindow::HandleMessage(id, wParam, lParam);
    }

  private:
    void Set(const char* name, const std::string& text) {
        if (ControlUI* c = paintManager_.FindControl(name)) c->SetText(text);
    }

    void Navigate(const std::string& folder) {
        std::error_code ec;
        // weakly_canonical resolves "." and ".." and the symlinks in the part of the path that
        // exists. An empty folder means the root.
        fs::path p = fs::weakly_canonical(fs::path(folder.empty() ? "/" : folder), ec);
        if (ec || !fs::is_directory(p, ec)) {
            // When the target is not a folder, the raw typed text is shown after the error text,
            // and the current folder and list stay as they were.
            Set("fd_status", options_.texts.notAFolder + folder);
            return;
        }
        folder_ = p.string();
        Set("fd_folder", folder_);
        Set("fd_status", "");
        entries_ = ListFolder(folder_, options_.filter);
        if (!list_) return;
        list_->RemoveAll();
        // Items are added in the same order as entries_, so list index i always refers to
        // entries_[i].
        for (const std::string& e : entries_) {
            auto item = std::make_unique<ListLabelElementUI>();
            item->SetText(e);
            item->SetFixedHeight(24);
            list_->Add(std::move(item));
        }
    }

    void Accept() {
        std::string name = paintManager_.FindControl("fd_name")->GetText();
        if (name.empty()) return;
        // A name beginning with '/' is taken as an absolute path; any other name is taken relative
        // to the current folder.
        fs::path p = name[0] == '/' ? fs::path(name) : fs::path(folder_) / name;
        std::error_code ec;
        // A name that points to a folder opens that folder and clears the name box instead of
        // finishing.
        if (fs::is_directory(p, ec)) {
            Navigate(p.string());
            Set("fd_name", "");
            return;
        }
        if (options_.mode == FileDialogMode::Save) {
            // For example, "report" with defaultExtension "pdf" becomes "report.pdf"; a name that
            // already has any extension is left unchanged.
            if (!options_.defaultExtension.empty() && !p.has_extension())
                p += "." + options_.defaultExtension;
            if (!fs::is_directory(p.parent_path(), ec)) {
                Set("fd_status", options_.texts.notAFolder + p.parent_path().string());
                return;
            }
        } else if (!fs::is_regular_file(p, ec)) {
            Set("fd_status", options_.texts.noSuchFile + p.filename().string());
            return;
        }
        result_ = p.string();
        Close(kIdOk);
    }

    FileDialogOptions options_;
    std::string folder_;
    std::vector<std::string> entries_;
    ListUI* list_ = nullptr;  // owned by the paint manager
    std::optional<std::string> result_;
};

}  // namespace

std::optional<std::string> ShowFileDialog(WindowHandle owner, const FileDialogOptions& options) {
    // An answer given in advance (automation) is the chosen path; "0" or "" cancels.
    if (automation::HasPendingAnswer()) {
        std::optional<std::string> answer = automation::TakePendingAnswer();
        if (!answer || answer->empty() || *answer == "0") return std::nullopt;
        return answer;
    }
    auto* dialog = AdoptWindow(std::make_unique<FileDialogWnd>(options));
    // The visible flag is removed so the window appears only after CenterWindow has placed it.
    uint32_t style = kSecondaryWindowStyle & ~style::kVisible;
    if (!dialog->Create(IsWindow(owner) ? owner : nullptr, "FileDialog", style, 0,
                        {0, 0, kSecondaryWindowInitialSize.cx, kSecondaryWindowInitialSize.cy})) {
        // If Create fails, the adopted window is discarded and the call returns no path.
        detail::DiscardAdopted(dialog);
        return std::nullopt;
    }
    dialog->CenterWindow();
    dialog->ShowModal();
    // result_ is set only by Accept, so cancelling, closing or Escape return an empty optional.
    return dialog->Result();
}

}  // namespace zmt::ui
