#pragma once
// The areas of the main window and the controllers that own their commands. The buttons an
// area builds are bound to its commands when they are built; an area's controller also
// applies the change notices the services post for it (on the UI thread, in posting order).
//
// Areas: the parameter page ("ParameterPage"), the monitor area ("MonitorNet"), the bus
// view ("NetBus", its controller is netview's NetBusController) and the sampling panel
// ("SampleSetting").

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/ChangeNotice.h"
#include "monitor/MonitorArea.h"
#include "param/ParameterRows.h"
#include "ui/ControlUI.h"

namespace zmt {

class MainFrameShell;
class MonitorNet;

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

// The monitor area: run-control buttons, the write buttons of setting rows and the trend
// buttons, and the row updates the monitor service posts.
class MonitorAreaController {
  public:
    using RunCommand = std::function<void(InventerMonitorGroup& group, int record)>;
    using SettingWriteCommand =
        std::function<void(InventerMonitorGroup& group, MonitorListElement& row)>;
    using TrendCommand = std::function<void(InventerMonitorGroup& group)>;
    void SetRunControlCommand(RunCommand command) { runCommand_ = std::move(command); }
    void SetSettingRowWriteCommand(SettingWriteCommand command) {
        settingWriteCommand_ = std::move(command);
    }
    void SetTrendCommand(TrendCommand command) { trendCommand_ = std::move(command); }
    // The area; the buttons of its groups are bound to the commands above (set before or
    // after).
    void SetArea(MonitorNet* area);
    MonitorNet* Area() const { return area_; }
    void Apply(const MonitorRowNotice& notice);

  private:
    RunCommand runCommand_;
    SettingWriteCommand settingWriteCommand_;
    TrendCommand trendCommand_;
    MonitorNet* area_ = nullptr;  // owned by the control tree
};

// The status-bar text of a refused command, in the language `language`.
std::string CommandRefusedText(const CommandRefusedNotice& notice, int language);

// The sampling panel: its notices go to the oscilloscope page (the sink).
class SamplingAreaController {
  public:
    void SetNoticeSink(std::function<void(const SamplingNotice&)> sink) { sink_ = std::move(sink); }
    void Apply(const SamplingNotice& notice) {
        if (sink_) sink_(notice);
    }

  private:
    std::function<void(const SamplingNotice&)> sink_;
};

}  // namespace zmt
