#include "app/LanguageStore.h"

#include <sys/stat.h>

#include <exception>

#include "data/SqliteDb.h"

namespace zmt {

namespace {
constexpr int kEnglish = 1;
constexpr int kChinese = 2;
constexpr int kBusyTimeoutMs = 2000;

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
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(error, path + " does not exist");
        return false;
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        SetError(error, path + " is read-only");
        return false;
    }

    // 2. Both rows in one transaction; each update must find its row.
    SqliteDb db;
    bool inTransaction = false;
    try {
        db.open(path);
        db.setBusyTimeout(kBusyTimeoutMs);
        db.execute("begin transaction;");
        inTransaction = true;
        const bool english = language == kEnglish;
        const int a = db.execute(std::string("update Language set Selected = ") +
                                 (english ? "1" : "0") + " where LanguageIndex = 1");
        const int b = db.execute(std::string("update Language set Selected = ") +
                                 (english ? "0" : "1") + " where LanguageIndex = 2");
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

}  // namespace zmt
