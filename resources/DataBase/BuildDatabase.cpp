// Builds one database file from its SQL source: zmt-dbbuild OUTPUT.db INPUT.sql
// The file is written beside the output under a temporary name and renamed over it, so
// a failed build never leaves a half-written database behind. The same source always
// gives the same bytes for a given SQLite version.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/SqliteDb.h"
#include "data/SqliteException.h"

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

    std::filesystem::path temporary = output;
    temporary += ".tmp";
    std::error_code ec;
    std::filesystem::create_directories(output.parent_path(), ec);
    std::filesystem::remove(temporary, ec);
    try {
        zmt::SqliteDb db;
        db.open(temporary.string());
        db.execute(sql.str());
        db.close();
    } catch (const zmt::SqliteException& e) {
        std::fprintf(stderr, "zmt-dbbuild: %s: %s\n", input.c_str(), e.what());
        std::filesystem::remove(temporary, ec);
        return 1;
    }
    std::filesystem::rename(temporary, output, ec);
    if (ec) {
        std::fprintf(stderr, "zmt-dbbuild: cannot write %s: %s\n", output.c_str(),
                     ec.message().c_str());
        return 1;
    }
    return 0;
}
