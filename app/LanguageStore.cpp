/*
 * Stores the language choice either in the resource database's Language table or in a one-line
 * file in the user's settings folder. StoreLanguageChoice tries the database first. If the
 * database or its folder cannot be written, or the update fails, it writes the user file instead.
 * A successful database write deletes the user file so that it no longer takes precedence at
 * start. Every function that can fail gives its reason through an optional error string.
 */
#include "app/LanguageStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>

#include "core/ConfigFolder.h"
#include "core/FileAccess.h"
#include "data/SqliteDb.h"

namespace zmt {

namespace {
// These match both the LanguageIndex rows of the table and the digit in the user file.
constexpr int kEnglish = 1;
constexpr int kChinese = 2;
constexpr int kBusyTimeoutMs = 2000;
// The language file holds one digit and a line end.
constexpr std::size_t kMaxLanguageFileBytes = 64;

// A null `error` means the caller does not want the reason.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}
}  // namespace

bool StoreSelectedLanguage(const std::string& path, int language, std::string* error) {
    if (language != kEnglish && language != kChinese) {
        SetError(error, "unknown language " + std::to_string(language));
        return false;
    }
    // 1. The file must be there and marked writable: opening would otherwise create an
    //    empty database, or write a file its owner protected.
    struct stat st {};
    // A directory or other non-regular file at `path` counts as missing.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(error, path + " does not exist");
        return false;
    }
    // Only the mode bits are looked at: any one of the three write bits lets the store go ahead,
    // whoever owns the file.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        SetError(error, path + " is read-only");
        return false;
    }

    // 2. Both rows in one transaction; each update must find its row.
    SqliteDb db;
    // Tells the catch whether a rollback is owed; open or setBusyTimeout may throw before the
    // transaction begins.
    bool inTransaction = false;
    try {
        db.open(path);
        db.setBusyTimeout(kBusyTimeoutMs);
        db.execute("begin transaction;");
        inTransaction = true;
        const bool english = language == kEnglish;
        // For language 2 (Chinese), row 1 gets Selected = 0 and row 2 gets Selected = 1. The
        // return value is taken as the number of rows the update changed.
        const int a = db.execute(std::string("update Language set Selected = ") +
                                 (english ? "1" : "0") + " where LanguageIndex = 1");
        const int b = db.execute(std::string("update Language set Selected = ") +
                                 (english ? "0" : "1") + " where LanguageIndex = 2");
        // If either row is missing, the rollback also undoes the other update, so the table is
        // left as it was.
        if (a < 1 || b < 1) {
            db.execute("rollback transaction;");
            SetError(error, path + " has no row for each language in its Language table");
            return false;
        }
        db.execute("commit transaction;");
        db.close();
        return true;
    } catch (const std::exception& e) {
        if (inTransaction) {
            try {
                db.execute("rollback transaction;");
            } catch (const std::exception&) {
                // The connection closes below; SQLite drops an open transaction then.
            }
        }
        SetError(error, path + ": " + e.what());
        return false;
    }
}

std::string UserLanguagePath() {
    return UserConfigPath("language");
}

int ReadUserLanguage(const std::string& path) {
    if (path.empty()) return 0;
    std::string text;
    if (ReadFileBounded(path, kMaxLanguageFileBytes, text) != FileRead::Ok) return 0;
    // With no newline, find answers npos and substr takes the whole text.
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line == "1") return kEnglish;
    if (line == "2") return kChinese;
    return 0;
}

bool WriteUserLanguage(const std::string& path, int language, std::string* error) {
    if (language != kEnglish && language != kChinese) {
        SetError(error, "unknown language " + std::to_string(language));
        return false;
    }
    if (path.empty()) {
        SetError(error, "no folder for the user's settings (HOME is not set)");
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder that cannot be made is not reported here; the write below then fails and gives its
    // own reason.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (!WriteFileAtomically(path, std::to_string(language) + "\n", error)) return false;
    return true;
}

bool StoreLanguageChoice(const std::string& dbPath, const std::string& userPath, int language,
                         std::string* error) {
    // SQLite writes a journal beside the database: both the file and its folder must be
    // writable for this user.
    const std::string folder = std::filesystem::path(dbPath).parent_path().string();
    // access() checks the real user. The folder matters too, because the journal is created beside
    // the database; a bare file name has an empty parent, so "." is checked.
    const bool dbWritable = ::access(dbPath.c_str(), W_OK) == 0 &&
                            ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
    std::string dbError;
    if (dbWritable && StoreSelectedLanguage(dbPath, language, &dbError)) {
        // The result of remove is ignored; usually there is no user file to remove.
        if (!userPath.empty()) std::remove(userPath.c_str());
        return true;
    }
    // An empty dbError means StoreSelectedLanguage was never called, because the writable check
    // failed.
    if (dbError.empty()) dbError = dbPath + " cannot be written by this user";
    std::string userError;
    if (WriteUserLanguage(userPath, language, &userError)) return true;
    // Both reasons are joined, so the caller sees why the database and then the user file failed.
    SetError(error, dbError + "; " + userError);
    return false;
}

}  // namespace zmt
