#pragma once
// The drives of one simulated bus: built from the --drive options, each with its own
// register file, sharing the device database of its type; their parameter values kept in
// a state file across restarts.

#include <map>
#include <memory>
#include <string>

#include "sim/drive/Drive.h"
#include "sim/drive/SimOptions.h"

namespace zmt::sim {

class DrivePlant {
  public:
    // Loads the databases, arms the trips and reads the state file (a missing one is fine:
    // the drives start at their defaults). False with a message when anything is wrong;
    // then nothing has been written.
    bool Load(const SimOptions& options, std::string& error);

    // Adds a drive of this database at `station` (replacing one there).
    void Add(int station, std::shared_ptr<const DeviceDatabase> database);
    Drive* Find(int station) const;
    const std::map<int, std::unique_ptr<Drive>>& Drives() const { return drives_; }

    // Whether a parameter changed since the last save.
    bool HasChanges() const;
    // Writes the state file when a parameter changed since the last save. False with a
    // message when the file could not be written (the previous file is then untouched).
    bool SaveIfChanged(std::string& error);

    // The state file's text, and its reading: "STATION ADDRESS VALUE" lines. Values of
    // stations, addresses or limits the drives do not have are skipped and counted.
    std::string StateText() const;
    bool ApplyStateText(const std::string& text, std::string& error, int* skipped = nullptr);

    // A database given as a name is looked up in the DataBase folder beside the program
    // (".db" appended when the name has no extension); a path is taken as it is.
    static std::string ResolveDatabase(const std::string& spec);

  private:
    std::map<int, std::unique_ptr<Drive>> drives_;
    std::string statePath_;
};

}  // namespace zmt::sim
