/*
 * Builds and keeps the simulated drives of one run, keyed by station. Load loads each resolved
 * database once and shares it between all the stations that name it, arms the requested trips,
 * then restores parameter values from the state file. StateText and ApplyStateText write and read
 * the same 'STATION ADDRESS VALUE' lines, and SaveIfChanged writes that text only after some drive
 * reports a changed parameter.
 */
#include "sim/drive/DrivePlant.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/FileAccess.h"
#include "data/DeviceDatabaseLoader.h"

namespace zmt::sim {

namespace {
// A state file holds a few lines per changed register: far less than this.
constexpr std::size_t kMaxStateFileBytes = 16u << 20;
}  // namespace

// A slash marks a path, which is taken as given. Otherwise 'AV600' becomes 'AV600.db' before
// DatabasePath looks it up, and 'AV600.db' stays as it is. Load rejects an empty result.
std::string DrivePlant::ResolveDatabase(const std::string& spec) {
    if (spec.find('/') != std::string::npos) return spec;
    std::string name = spec;
    if (name.find('.') == std::string::npos) name += ".db";
    return DatabasePath(name);
}

bool DrivePlant::Load(const SimOptions& o, std::string& error) {
    std::map<std::string, std::shared_ptr<const DeviceDatabase>> loaded;
    std::map<int, std::string> databaseOf;
    for (const auto& spec : o.drives) {
        const std::string path = ResolveDatabase(spec.database);
        if (path.empty()) {
            error = "--drive: '" + spec.database + "' is not a database name or path";
            return false;
        }
        // Keyed by resolved path, so '--drive 1:AV600 --drive 2:AV600.db' reads the file once and
        // both stations share it.
        auto& db = loaded[path];
        if (!db) {
            ProjectDevice device;
            std::string why;
            // Only a return of 1 counts as loaded; a failure that gives no reason still names the
            // path.
            if (LoadDeviceDatabase(path, &device, &why) != 1) {
                error = "--drive: " + (why.empty() ? path + " cannot be read" : why);
                return false;
            }
            db = std::shared_ptr<const DeviceDatabase>(std::move(device.database));
        }
        for (int station : spec.stations) {
            Add(station, db);
            databaseOf[station] = spec.database;
        }
    }
    for (const auto& trip : o.trips) {
        for (auto& [station, drive] : drives_) {
            // A trip without stations applies to every drive.
            bool applies = trip.stations.empty();
            for (int s : trip.stations) applies = applies || s == station;
            if (!applies) continue;
            // Checked with anyPhase, because no run phase exists at load time; a kind matching no
            // alarm at all fails the whole load.
            if (drive->FindAlarm(trip.kind, true) < 0) {
                error = "--trip: " + databaseOf[station] + " (station " + std::to_string(station) +
                        ") has no alarm '" + trip.kind + "'";
                return false;
            }
            drive->ArmTrip(trip.kind, trip.seconds);
        }
        // Listed stations that have no drive are an error too, checked after the arming loop
        // above.
        for (int s : trip.stations) {
            if (!drives_.count(s)) {
                error = "--trip: station " + std::to_string(s) + " is no drive";
                return false;
            }
        }
    }
    statePath_ = o.stateFile;
    if (!statePath_.empty()) {
        std::string text, why;
        const FileRead read = ReadFileBounded(statePath_, kMaxStateFileBytes, text, &why);
        // Only a missing file is accepted. ApplyStateText reports 'line: message', so the error
        // reads 'path:line: message'.
        if (read == FileRead::Ok) {
            if (!ApplyStateText(text, error)) {
                error = "--state: " + statePath_ + ":" + error;
                return false;
            }
        } else if (read != FileRead::Missing) {
            error = "--state: " + why;
            return false;
        }
        // Clears every drive's change flag, so the first save waits for a change made after
        // loading.
        for (auto& [station, drive] : drives_) drive->TakeParametersChanged();
    }
    return true;
}

void DrivePlant::Add(int station, std::shared_ptr<const DeviceDatabase> database) {
    drives_[station] = std::make_unique<Drive>(station, std::move(database));
}

Drive* DrivePlant::Find(int station) const {
    auto it = drives_.find(station);
    return it == drives_.end() ? nullptr : it->second.get();
}

std::string DrivePlant::StateText() const {
    // One line per parameter, stations ascending. Station 2 holding 500 at 0x0105 gives '2 0x0105
    // 500', which strtol's base 0 reads back.
    std::string out = "# zmt-drive-sim parameter values: STATION ADDRESS VALUE\n";
    char line[64];
    for (const auto& [station, drive] : drives_) {
        for (const auto& [address, value] : drive->ParameterValues()) {
            std::snprintf(line, sizeof line, "%d 0x%04X %u\n", station, address, value);
            out += line;
        }
    }
    return out;
}

bool DrivePlant::ApplyStateText(const std::string& text, std::string& error, int* skipped) {
    // 1. Read every line first: a damaged file changes nothing.
    struct Entry {
        long station, address, value;
    };
    std::vector<Entry> entries;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Text after '#' is dropped and empty lines are skipped. Other lines need exactly three
    // fields, each 0..65535 in decimal, 0x hex or leading-zero octal, so '010' reads as 8.
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string f[4];
        // Reading up to a fourth field lets a line with too many fields fail the n == 3 test.
        int n = 0;
        while (n < 4 && fields >> f[n]) ++n;
        if (n == 0) continue;
        Entry e{};
        long* out[3] = {&e.station, &e.address, &e.value};
        bool ok = n == 3;
        for (int i = 0; ok && i < 3; ++i) {
            char* end = nullptr;
            errno = 0;
            *out[i] = std::strtol(f[i].c_str(), &end, 0);
            ok = errno == 0 && end && *end == '\0' && *out[i] >= 0 && *out[i] <= 0xFFFF;
        }
        if (!ok) {
            error = std::to_string(lineNo) + ": expected 'STATION ADDRESS VALUE'";
            return false;
        }
        entries.push_back(e);
    }
    // 2. Apply what fits the drives of this run.
    int left = 0;
    // Unknown stations and values RestoreParameter refuses are counted, not treated as errors, so
    // a state file from another set of drives still loads.
    for (const Entry& e : entries) {
        Drive* d = Find(static_cast<int>(e.station));
        if (!d ||
            !d->RestoreParameter(static_cast<uint16_t>(e.address), static_cast<uint16_t>(e.value)))
            ++left;
    }
    if (skipped) *skipped = left;
    return true;
}

bool DrivePlant::HasChanges() const {
    for (const auto& [station, drive] : drives_)
        if (drive->ParametersChanged()) return true;
    return false;
}

bool DrivePlant::SaveIfChanged(std::string& error) {
    bool changed = false;
    // The take comes first in the expression, so each drive's flag is cleared, not only those up
    // to the first change.
    for (auto& [station, drive] : drives_) changed = drive->TakeParametersChanged() || changed;
    if (!changed || statePath_.empty()) return true;
    return WriteFileAtomically(statePath_, StateText(), &error);
}

}  // namespace zmt::sim
