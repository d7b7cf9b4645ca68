#pragma once
// The parameter page's set operations: the copy window ("ParamCopyButton"), saving the open
// parameters to a .parameters file ("SaveParameters") and opening one for the import window
// ("OpenDataBase"). Part of the parameter area, which owns it (UI thread only).

#include <string>

#include "param/ParamCopy.h"
#include "param/ParameterFile.h"
#include "param/ParameterImport.h"

namespace zmt {

class ParameterArea;
struct CopyReplyNotice;

class ParameterSets {
  public:
    // `area` owns the sets and outlives them.
    explicit ParameterSets(ParameterArea& area);

    // "ParamCopyButton": the tree learns the rows' values, the work mode becomes the copy
    // mode, and the copy window opens; when it has closed the mode is normal again.
    void OpenCopy();
    // What the copy window's controller needs.
    ParamCopyController::Environment CopyEnvironment();
    void SetCopyTarget(ParamCopyController* target) { copyTarget_ = target; }
    void ApplyCopyReply(const CopyReplyNotice& reply);
    // The link went away: the copy window's run ends.
    void CopyLinkLost();

    // "SaveParameters" and "OpenDataBase".
    void SaveParameters();
    void OpenParameterFile();
    // See ParameterArea::WriteParameterFile.
    bool WriteParameterFile(const std::string& path, std::string* error,
                            ParameterFileSummary* summary);
    // What the import window's controller needs.
    ParameterImportController::Environment ImportEnvironment();
    const ParameterFileState& FileState() const { return fileState_; }

  private:
    ParameterArea& area_;
    ParameterFileState fileState_;
    ParamCopyController* copyTarget_ = nullptr;  // the open copy window's, or null
};

}  // namespace zmt
