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

}  // namespace zmt
