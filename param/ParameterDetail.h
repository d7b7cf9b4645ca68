#pragma once
// What the detail window shows of a parameter: its code, limits and default as the user
// reads them, and its help text, which only the database file holds (the loaded device
// database leaves it out). Read straight from the file each time.

#include <cstdint>
#include <string>
#include <vector>

namespace zmt {

struct ParameterDetail {
    std::string code;
    std::string minimumText;
    std::string maximumText;
    std::string defaultText;
    std::string helpText;  // empty when the file stores NULL
};

// Every Parameter row of the database at `path` whose register address is `address`, in
// table order. False with the file and the reason in `error` when the file cannot be read;
// a file without the address answers true and no rows.
bool ReadParameterDetails(const std::string& path, int32_t address,
                          std::vector<ParameterDetail>& out, std::string* error = nullptr);

}  // namespace zmt
