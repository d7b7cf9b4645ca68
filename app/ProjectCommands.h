#pragma once
// The project commands of the main window, "NewProject", "SaveProject" and "LoadProject":
// the new-project wizard, the working
// arrangement taken from the live program into a project file (ProjectWriter), and a
// project file checked, then applied to the program (ProjectReader): the line settings, the
// devices with their cards, the parameter area and the monitor groups.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/ProjectFile.h"
#include "data/TextNumbers.h"

namespace zmt {

class AppContext;
class MainFrameController;
struct DeviceDatabase;

// Settings of the project file dialogs.
inline constexpr const char* kProjectFileFilter = "*.ZMTProj";
inline constexpr const char* kProjectDialogTitle = "ZMTProj (*.ZMTProj)";

class ProjectWriter {
  public:
    // Writes `arrangement` to `chosenPath` (".ZMTProj" appended when missing) through a new
    // file renamed over the old one, so a failed save leaves the previous file as it was.
    // The path written comes back in `writtenPath`, the reason of a failure in `error`.
    static bool Save(const ProjectArrangement& arrangement, const std::string& chosenPath,
                     std::string* writtenPath = nullptr, std::string* error = nullptr);
};

// A device of a file that was not restored, and why.
struct SkippedDevice {
    std::string type;
    int32_t macAddress = 0;
    std::string reason;
};

class ProjectCommands {
  public:
    // Both outlive the commands.
    ProjectCommands(MainFrameController& frame, AppContext& context);

    // "NewProject": the wizard (not while a parameter transfer runs), then the first device
    // becomes current and the cards are numbered.
    void NewProject();
    // The closing steps of "NewProject" and "LoadProject": the first device becomes current,
    // the cards are numbered.
    void FinishProjectChange();

    // The arrangement as the program holds it now.
    ProjectArrangement CurrentArrangement() const;

    // "SaveProject": not without devices, not while a link is open; asks for the name and
    // writes; a failed write is told.
    void SaveProject();
    // "LoadProject": not while a link is open; asks for a file and loads it, then (also when
    // cancelled or refused) the first device becomes current and the cards are numbered.
    void LoadProject();

    // Reads, checks and applies `path`: a refused file is told and changes nothing. Otherwise
    // the arrangement is cleared under the device list lock and rebuilt in document order;
    // devices whose database cannot be read are left out and told afterwards. Answers
    // whether the file was applied. No closing steps (LoadProject runs them).
    bool LoadProjectFile(const std::string& path);
    // The devices the last load left out.
    const std::vector<SkippedDevice>& Skipped() const { return skipped_; }

    const ProjectReader& Reader() const { return reader_; }

  private:
    void ClearArrangement();
    void RestoreDevice(const ProjectStep& step,
                       std::map<std::string, std::unique_ptr<DeviceDatabase>>& databases);
    void ShowProjectName(const std::string& path);

    MainFrameController& frame_;
    AppContext& context_;
    ProjectReader reader_;
    std::vector<SkippedDevice> skipped_;
    std::string baseTitle_;  // the caption title before a project name was added
};

}  // namespace zmt
