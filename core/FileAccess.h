#pragma once
// The one door through which the program reads a file and the one through which it saves
// one. Library zmt_files: it needs nothing of ours, so every folder may use it.
//
// Reading: the file is opened without blocking (a FIFO or a device would wait for a writer
// forever and hang the thread that asked), refused unless it is a regular file before a
// byte is read, and never read past the caller's limit (a file that grows meanwhile
// included).
//
// Saving: the text goes to a temporary file in the target's folder, which is renamed over
// the target once it is complete and on disk, so a failed save never loses the previous
// file; the folder is synced after the rename, so a save reported done stays done. Every
// file the program and its tools write goes through WriteFileAtomically. The saved file keeps the
// mode of the file it replaces, and its owner and group where the user may set them; a new file
// gets what the user's umask allows (0666 less the umask). Temporaries are named ".<file
// name>.zmt-save-<process id>-XXXXXX": each save removes the ones of its folder whose process is
// gone (a save ended by SIGKILL).

#include <cstddef>
#include <string>
#include <string_view>

namespace zmt {

enum class FileRead {
    Ok,
    Missing,     // no such file
    CannotOpen,  // no permission, ... (the system's reason in the error)
    NotRegular,  // a folder, FIFO, device or socket
    TooLarge,    // more than the caller's limit
    ReadFailed,  // an error while reading
};

// Reads the whole regular file at `path`, of at most `maxBytes`, into `out`. On failure
// `out` is empty and `error` (when given) says "<path>: <reason>".
FileRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& out,
                         std::string* error = nullptr);

// For files a library opens itself (SQLite): true when `path` names a regular file, checked
// without blocking the way ReadFileBounded opens it; else false with "<path>: <reason>".
bool IsRegularFile(const std::string& path, std::string* error = nullptr);

// Saves `bytes` as `path` (see above). False with "<path>: <reason>" in `error` when it
// could not; the previous file is then untouched, except when only the last step failed,
// the sync of the folder ("folder not synced: ..."): the new file is then in place but may
// not survive a power cut. The folder must exist.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* error = nullptr);

// The marker in the names of save temporaries.
inline constexpr std::string_view kSaveTemporaryMarker = ".zmt-save-";

// Removes the save temporaries in `folder` left by processes that are gone; answers how
// many were removed. Temporaries of running processes (a save in progress) are kept.
int RemoveStaleSaveTemporaries(const std::string& folder);

}  // namespace zmt
