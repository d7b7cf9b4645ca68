#pragma once
// The trend of one monitor group: a window beside the main window with a chart of the
// group's polled values over the last five minutes, each value on its own scale (0-100 %
// of its range in the window, the range in the legend). The chart follows the values
// twice a second until the user pauses it; the user zooms and pans in the chart, goes back
// to the whole window with "TrendWhole", and exports the samples as CSV.
//
// The window only reads the group's MonitorTrend, which the monitor area fills as it
// applies the monitor service's row updates; drawing never holds up polling.

#include <memory>
#include <string>

#include "monitor/MonitorTrend.h"
#include "ui/ChartUI.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt {

inline constexpr const char* kTrendLayoutFile = "MonitorTrend.xml";
inline constexpr int kTrendRefreshMs = 500;
inline constexpr int kTrendTimerId = 1;

// The chart of the trend window: a ChartUI that refreshes itself on its timer.
class TrendChart : public ui::ChartUI {
  public:
    std::string_view GetClass() const override { return "TrendChartUI"; }
    void SetRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
    void DoEvent(ui::UiEvent& event) override;

  private:
    std::function<void()> refresh_;
};

class TrendWnd : public ui::SkinWindow, public ui::ControlFactory {
  public:
    TrendWnd(std::shared_ptr<MonitorTrend> trend, int station);
    std::string GetSkinFile() const override { return kTrendLayoutFile; }
    std::string_view GetWindowClassName() const override { return "UITrendWnd"; }
    ui::ControlFactory* GetControlFactory() override { return this; }
    std::unique_ptr<ui::ControlUI> CreateControl(std::string_view elementName) override;
    void OnCreate() override;
    void Notify(ui::Notification& msg) override;

    // Reads the trend again (unless paused) and hands it to the chart.
    void Refresh();
    bool IsPaused() const { return paused_; }
    void SetPaused(bool paused);
    // Writes the samples shown (the window up to now, or up to the pause) to `path`; false
    // with the reason in `error` when the file cannot be written.
    bool ExportCsv(const std::string& path, std::string* error) const;
    TrendChart* Chart() const { return chart_; }
    int Station() const { return station_; }
    const MonitorTrend* Trend() const { return trend_.get(); }

  private:
    std::shared_ptr<MonitorTrend> trend_;
    int station_;
    TrendChart* chart_ = nullptr;  // owned by the control tree
    bool paused_ = false;
    double shownAt_ = 0;  // the end of the window shown (seconds of the trend)
    std::string pauseText_, resumeText_;
};

// Opens the trend window of station `station` (modeless, owned by `owner`), or brings the
// one already open for that trend to the front.
TrendWnd* OpenTrendWindow(std::shared_ptr<MonitorTrend> trend, int station, ui::WindowBase* owner);

}  // namespace zmt
