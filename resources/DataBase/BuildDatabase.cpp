// Builds one database file from its SQL source: zmt-dbbuild OUTPUT.db INPUT.sql
// The file is saved with WriteFileAtomically, so a failed build never leaves a
// half-written database behind. The same source always
// gives the same bytes for a given SQLite version.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/FileAccess.h"
#include "data/SqliteDb.h"
#include "data/SqliteException.h"

namespace {
// Far above the largest shipped database (a few hundred KiB).
constexpr std::size_t kMaxDatabaseBytes = 64u << 20;
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zmt-dbbuild OUTPUT.db INPUT.sql\n");
        return 2;
    }
    const std::filesystem::path output = argv[1];
    const std::filesystem::path input = argv[2];
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zmt-dbbuild: cannot read %s\n", input.c_str());
        return 1;
    }
    std::stringstream sql;
    sql << in.rdbuf();

    // SQLite writes the database into a scratch file of its own; its bytes then take the
    // output's place through the program's one atomic save.
    std::filesystem::path scratch = output;
    scratch += ".building";
    std::error_code ec;
    std::filesystem::create_directories(output.parent_path(), ec);
    std::filesystem::remove(scratch, ec);
    try {
        zmt::SqliteDb db;
        db.open(scratch.string());
        db.execute(sql.str());
        db.close();
    } catch (const zmt::SqliteException& e) {
        std::fprintf(stderr, "zmt-dbbuild: %s: %s\n", input.c_str(), e.what());
        std::filesystem::remove(scratch, ec);
        return 1;
    }
    std::string bytes;
    std::string error;
    const bool read = zmt::ReadFileBounded(scratch.string(), kMaxDatabaseBytes, bytes, &error) ==
                      zmt::FileRead::Ok;
    std::filesystem::remove(scratch, ec);
    if (!read || !zmt::WriteFileAtomically(output.string(), bytes, &error)) {
        std::fprintf(stderr, "zmt-dbbuild: cannot write %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
