#pragma once
// The program's start-up: language resources, skin folder, the main window, the message
// loop.

#include <string>

namespace zmt {

// The skin folder of a language below `programFolder` ("skin/2.0/EN" for 1, "skin/2.0/CN"
// for 2); empty for any other language.
std::string SkinFolderFor(const std::string& programFolder, int language);

// Loads the message texts of the selected language from the resource database at `path`
// into the context (texts by number, index 0 unused) and sets its language. False with
// an English message for the user in `error` when the database cannot be read.
bool LoadLanguageResources(const std::string& path, std::string* error = nullptr);

// Runs the program; answers the process's exit status.
int RunStudio(int argc, char** argv);

}  // namespace zmt
