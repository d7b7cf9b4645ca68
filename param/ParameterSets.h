#pragma once
// The parameter page's set operations: the copy window ("ParamCopyButton"), saving the open
// parameters to a .parameters file ("SaveParameters") and opening one for the import window
// ("OpenDataBase"). Part of the parameter area, which owns it and answers what it asks of
// the page (`ParameterPage`); UI thread only.

#include <string>
#include <string_view>

#include "param/ParamCopy.h"
#include "param/ParameterFile.h"
#include "param/ParameterImport.h"
#include "param/ParameterPage.h"

namespace zmt {

class ParameterLayerThread;
struct CopyReplyNotice;
namespace ui {
class ControlUI;
class ListUI;
}  // namespace ui

class ParameterSets {
  public:
    // `page` owns the sets; it, `env` and `service` (may be null) outlive them.
    ParameterSets(ParameterPage& page, const ParameterPageEnvironment& env,
                  ParameterLayerThread* service);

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
    // Writes the open parameters to `path` (".parameters" appended when missing) as the
    // drive gave them; false with the reason in `error`, also when a listed parameter was
    // never read from the drive (nothing is written then). `summary` tells what the file
    // holds.
    bool WriteParameterFile(const std::string& path, std::string* error,
                            ParameterFileSummary* summary);
    // What the import window's controller needs.
    ParameterImportController::Environment ImportEnvironment();
    const ParameterFileState& FileState() const { return fileState_; }

  private:
    ui::ListUI* List() const;
    ui::ControlUI* Find(std::string_view name) const;

    ParameterPage& page_;
    const ParameterPageEnvironment& env_;
    ParameterLayerThread* service_;
    ParameterFileState fileState_;
    ParamCopyController* copyTarget_ = nullptr;  // the open copy window's, or null
};

}  // namespace zmt
