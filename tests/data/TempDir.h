#pragma once
// A temporary folder removed with everything in it when the test ends, and a helper
// that builds a database file from SQL text.

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace zmt::test {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zmt-data-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Creates `path` and runs `sql` in it with SQLite directly, not through the layer under test.
inline void MakeDatabase(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot create " + path);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("bad fixture SQL: " + message);
}

// The folder of the built programs (bin/), where DataBase/ and skin/ are.
inline std::string BinDir() {
    const char* dir = std::getenv("ZMT_BIN_DIR");
    if (dir && *dir) return dir;
#ifdef ZMT_TEST_BIN_DIR
    return ZMT_TEST_BIN_DIR;
#else
    return "";
#endif
}

}  // namespace zmt::test
