#pragma once
// The numbered UI texts of the selected language, read from Resource.db.

#include <string>
#include <vector>

namespace zmt {

// Text answered for a number outside the list.
inline constexpr const char* kTextResourceError = "Resource Database Error!";

// Language values as the Language table records them.
inline constexpr int kResourceEnglish = 1;
inline constexpr int kResourceChinese = 2;

struct ResourceTexts {
    std::vector<std::string> texts;  // text n is texts[n - 1]; empty: no row numbered n
    int language = 0;                // 1 English, 2 Chinese, 0 when no row is selected
};

// The path of Resource.db beside the program.
std::string ResourceDatabasePath();

// Reads the texts of the selected language from the resource database at `path`
// (opened read-only). `language` 1 or 2 reads that language's texts whatever is
// selected. Answers true on success; otherwise `out` is left as it was and `error` (when
// given) holds an English message for the user that names the file, the reason and what
// to do.
bool LoadResourceTexts(const std::string& path, ResourceTexts& out, std::string* error = nullptr,
                       int language = 0);

// Text n (from 1), or "Resource Database Error!" when no row is numbered n.
const std::string& ResourceText(const ResourceTexts& resources, int n);
const std::string& ResourceText(const std::vector<std::string>& texts, int n);

}  // namespace zmt
