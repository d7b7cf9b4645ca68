#pragma once
// Stores the language the next start uses in the resource database's Language table.

#include <string>

namespace zmt {

// Marks `language` (1 English, 2 Chinese) as the selected row of the Language table of
// the database at `path`, both rows in one transaction. The file must exist and be
// writable: a missing file is never created and a file without write permission is left
// alone (even for a user who could override it). Answers false, with the reason in
// `error`, when nothing was stored; the file is then unchanged.
bool StoreSelectedLanguage(const std::string& path, int language, std::string* error = nullptr);

// The user's own language choice: $XDG_CONFIG_HOME/zmt-drive-studio/language (by default
// ~/.config/zmt-drive-studio/language), one line "1" or "2". Empty when neither
// XDG_CONFIG_HOME nor HOME is set.
std::string UserLanguagePath();
// The language stored at `path` (1 or 2), or 0 when there is none or it cannot be read.
int ReadUserLanguage(const std::string& path);
// Writes `language` to `path` (a new file renamed over the old one, folders created).
bool WriteUserLanguage(const std::string& path, int language, std::string* error = nullptr);

// Stores the language the next start uses. Where the resource database can be written, in
// its Language table, and the user's own choice (which the start reads first) is removed so
// the database's choice holds; where the program folder cannot be written (an install for
// all users), as the user's own choice at `userPath`.
bool StoreLanguageChoice(const std::string& dbPath, const std::string& userPath, int language,
                         std::string* error = nullptr);

}  // namespace zmt
