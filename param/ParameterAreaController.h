#pragma once
// The parameter page's controller in the main window: what the buttons of parameter rows
// are bound to, and the parameter service's notices for the page (on the UI thread, in
// posting order). It takes nothing from the context: the window hands it its sinks.

#include <cstdint>
#include <functional>
#include <string>

#include "core/ChangeNotice.h"
#include "param/ParameterRows.h"

namespace zmt {

// The parameter page: the buttons inside parameter rows, and the parameter values the
// parameter service posts.
class ParameterAreaController {
  public:
    // What the buttons of parameter rows do (the rows are built by the page and by a
    // project load).
    void SetRowCommand(RowCommandHandler command) { rowCommand_ = std::move(command); }
    const RowCommandHandler& RowCommand() const { return rowCommand_; }
    // The parameter list's current generation (the parameter service's); notices of
    // another generation were made for a list that no longer exists and are dropped.
    void SetGenerationSource(std::function<uint64_t()> source) { generation_ = std::move(source); }
    void Apply(const ParameterValueNotice& notice);
    // Replies applied to the current list.
    int AppliedCount() const { return applied_; }
    // Where the notices of the current list go (the parameter page's rows).
    void SetNoticeSink(std::function<void(const ParameterValueNotice&)> sink) {
        sink_ = std::move(sink);
    }
    // Where the replies of a parameter copy go (the copy window, while it is open).
    void SetCopyNoticeSink(std::function<void(const CopyReplyNotice&)> sink) {
        copySink_ = std::move(sink);
    }
    void Apply(const CopyReplyNotice& notice) {
        if (copySink_) copySink_(notice);
    }
    // The page was filled anew from outside its area (a project load): the page's search
    // and "Changed only" are applied again.
    void SetListRebuiltHook(std::function<void()> hook) { listRebuilt_ = std::move(hook); }
    void ListRebuilt() {
        if (listRebuilt_) listRebuilt_();
    }
    // The page follows its device: it closes when the device goes (`station`, or -1 for
    // every device) and moves with it to another station.
    void SetDeviceSinks(std::function<void(int station)> gone,
                        std::function<void(uint32_t from, uint32_t to)> moved) {
        gone_ = std::move(gone);
        moved_ = std::move(moved);
    }
    void DeviceGone(int station) {
        if (gone_) gone_(station);
    }
    void StationMoved(uint32_t from, uint32_t to) {
        if (moved_) moved_(from, to);
    }
    // The link went away: the batch running ends (the sink answers its summary, or empty).
    void SetLinkLostSink(std::function<std::string()> sink) { linkLost_ = std::move(sink); }
    std::string LinkLost() { return linkLost_ ? linkLost_() : std::string(); }

  private:
    std::function<std::string()> linkLost_;
    std::function<void(int)> gone_;
    std::function<void(uint32_t, uint32_t)> moved_;
    RowCommandHandler rowCommand_;
    std::function<void()> listRebuilt_;
    std::function<void(const ParameterValueNotice&)> sink_;
    std::function<void(const CopyReplyNotice&)> copySink_;
    std::function<uint64_t()> generation_;
    int applied_ = 0;
};

}  // namespace zmt
