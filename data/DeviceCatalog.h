#pragma once
// The device catalog: the device types a project can hold, grouped by kind, as listed
// in the skin's "DeviceList.xml".

#include <memory>
#include <string>
#include <vector>

namespace zmt {

struct CatalogEntry {
    std::string company;
    std::string type;      // names the device type in files and comparisons
    std::string Picture;   // image of the device card
    std::string Database;  // database file name in the DataBase folder
    std::string Version;
    std::string CommType;
    std::string kind;  // "Inventer" or "Servo"; filled when the entry enters a project
};

struct CatalogGroup {
    std::vector<std::unique_ptr<CatalogEntry>> entries;
    std::string name;  // the element name: "Inventer" or "Servo"
    std::string company;
};

using DeviceCatalog = std::vector<std::unique_ptr<CatalogGroup>>;

// Reads a catalog from `source`: XML text when it begins with '<', else a file name
// resolved against `resourceFolder` (the skin folder of the current language) and read
// as UTF-8. Answers true when the catalog was replaced; on a file that cannot be read,
// an XML error or a root not named "DeviceList" the catalog stays as it was and false
// comes back with the reason in `error` (when given).
bool LoadDeviceCatalog(const std::string& source, const std::string& resourceFolder,
                       DeviceCatalog& catalog, std::string* error = nullptr);

}  // namespace zmt
