// The device database loader and the resource loader on arbitrary file contents:
// corrupt pages, missing tables, wrong column types, huge texts. A load either succeeds
// with a consistent model or reports a reason; it never crashes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/CellFormat.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ResourceTexts.h"

namespace {

const std::string& FuzzFile() {
    static const std::string path = [] {
        char name[] = "/tmp/zmt-fuzz-db-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    return path;
}

void CheckModel(const zmt::DeviceDatabase& db) {
    size_t listed = 0;
    for (const auto& g : db.groups) {
        if (g->code.size() > zmt::ParameterGroup::kCodeBytes) abort();
        for (const zmt::ParameterRecord* p : g->parameters) {
            if (!p->group) abort();
            ++listed;
        }
    }
    for (const auto& p : db.parameters) {
        (void)db.ChoicesFor(p->registerAddress);
        (void)zmt::FormatRawValue(p->defaultValue, p->dataTypeCode, p->minimum, p->maximum);
    }
    (void)listed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    zmt::ProjectDevice device;
    std::string error;
    if (zmt::LoadDeviceDatabase(path, &device, &error) == 1) {
        CheckModel(*device.database);
    } else if (error.empty() || device.database->parameters.size() != 0) {
        abort();  // a failure must say why and leave the device untouched
    }
    // The Chinese read takes the ChineseText table as well, under the same rules.
    zmt::ProjectDevice chinese;
    if (zmt::LoadDeviceDatabase(path, &chinese, &error, zmt::DatabaseTables::All,
                                zmt::kDeviceTextsChinese) == 1) {
        CheckModel(*chinese.database);
    }
    zmt::ChineseTexts chineseTexts;
    (void)zmt::ReadChineseTexts(path, "Parameter", chineseTexts, &error);
    zmt::ResourceTexts texts;
    (void)zmt::LoadResourceTexts(path, texts, &error);
    return 0;
}
