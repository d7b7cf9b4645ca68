/*
 * Shows one monitor group's MonitorTrend as a live chart in its own window. TrendChart passes its
 * own timer ticks to a refresh callback, which TrendWnd::OnCreate points at Refresh. Refresh takes
 * the trend's current second, trims the trend and replaces every chart series. Pausing stops
 * Refresh from reading, so shownAt_ stays at the pause moment and CSV export writes up to it.
 * OpenTrendWindow reuses a live window already showing the same trend object instead of opening a
 * second one.
 */
#include "app/TrendWnd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/LocalFileDialog.h"
#include "core/FileAccess.h"
#include "ui/UiEvent.h"
#include "ui/sdl/FileDialog.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt {

namespace {

// The series colours, one per value row (cycled).
constexpr ui::Color kTrendColors[] = {0xFF1E88E5, 0xFFD83B3B, 0xFF2E9E5B, 0xFFF0A030,
                                      0xFF8E6BD8, 0xFF26A69A, 0xFF6B7A89, 0xFFC2185B};

}  // namespace

void TrendChart::DoEvent(ui::UiEvent& event) {
    // Only this chart's refresh timer triggers a refresh; every other event goes to the ordinary
    // ChartUI handling.
    if (event.type == ui::EventType::Timer && event.timerId == kTrendTimerId) {
        if (refresh_) refresh_();
        return;
    }
    ui::ChartUI::DoEvent(event);
}

TrendWnd::TrendWnd(std::shared_ptr<MonitorTrend> trend, int station)
    : ui::SkinWindow(ui::WindowKind::Secondary), trend_(std::move(trend)), station_(station) {}

std::unique_ptr<ui::ControlUI> TrendWnd::CreateControl(std::string_view elementName) {
    if (elementName == "TrendChart") return std::make_unique<TrendChart>();
    return nullptr;
}

void TrendWnd::OnCreate() {
    // A layout without a TrendChart leaves chart_ null: the title and pause texts are still set,
    // but no range, callback or timer is installed.
    chart_ = dynamic_cast<TrendChart*>(Manager().FindControl("TrendChart"));
    // The caption names the station; the pause button's second text is its user data.
    if (ui::ControlUI* title = Manager().FindControl("TrendTitle"))
        title->SetText(title->GetText() + " " + std::to_string(station_));
    if (ui::ControlUI* pause = Manager().FindControl("TrendPause")) {
        pauseText_ = pause->GetText();
        resumeText_ = pause->GetUserData();
    }
    if (!chart_) return;
    chart_->SetFixedXRange(ui::ChartRange{-MonitorTrend::kWindowSeconds, 0});
    // The margin of 5 on each side keeps values at exactly 0 % or 100 % clear of the plot edges.
    chart_->SetFixedYRange(ui::ChartRange{-5, 105});
    chart_->SetRefresh([this] { Refresh(); });
    Refresh();
    // The timer is set on the chart, so its ticks arrive in TrendChart::DoEvent rather than in the
    // window.
    Manager().SetTimer(chart_, kTrendTimerId, kTrendRefreshMs);
}

void TrendWnd::Refresh() {
    if (!chart_ || !trend_ || paused_) return;
    shownAt_ = trend_->SecondsAt(MonitorTrend::Clock::now());
    // Trim and ChartData use the same shownAt_, so both work from one instant.
    trend_->Trim(shownAt_);
    std::vector<MonitorTrend::ChartSeries> data = trend_->ChartData(shownAt_);
    chart_->SetSeriesCount(static_cast<int>(data.size()));
    for (int i = 0; i < static_cast<int>(data.size()); ++i) {
        chart_->SetSeriesLabel(i, std::move(data[i].label));
        // The colour follows the value row, not the series index, so a row keeps its colour; with
        // 8 colours, row 9 gets kTrendColors[1].
        chart_->SetSeriesColor(i, kTrendColors[data[i].row % std::size(kTrendColors)]);
        chart_->SetSeriesData(i, std::move(data[i].x), std::move(data[i].y));
    }
    chart_->Invalidate();
}

void TrendWnd::SetPaused(bool paused) {
    // paused_ is cleared before Refresh because Refresh returns early while paused.
    if (!paused && paused_) {
        paused_ = false;
        Refresh();
    }
    paused_ = paused;
    // The button shows resumeText_ while paused unless that text is empty, in which case it keeps
    // pauseText_.
    if (ui::ControlUI* pause = Manager().FindControl("TrendPause"))
        pause->SetText(paused_ && !resumeText_.empty() ? resumeText_ : pauseText_);
}

bool TrendWnd::ExportCsv(const std::string& path, std::string* error) const {
    std::ostringstream out;
    // Writes the samples up to shownAt_, the last refreshed or paused instant.
    trend_->WriteCsv(out, shownAt_);
    return WriteFileAtomically(path, out.str(), error);
}

void TrendWnd::Notify(ui::Notification& msg) {
    if (msg.type != ui::notify::kClick || !msg.sender) return;
    const std::string& name = msg.sender->GetName();
    if (name == "TrendClose") {
        Close(ui::kIdOk);
    } else if (name == "TrendPause") {
        SetPaused(!paused_);
    } else if (name == "TrendWhole") {
        if (chart_) chart_->ResetView();
    } else if (name == "TrendExport") {
        ui::FileDialogOptions options = LocalFileDialog(App().GetLanguage());
        options.mode = ui::FileDialogMode::Save;
        options.title = msg.sender->GetText();
        options.filter = "*.csv";
        options.defaultName = "trend-station" + std::to_string(station_) + ".csv";
        options.defaultExtension = "csv";
        const std::optional<std::string> path = ui::ShowFileDialog(this, options);
        // A cancelled dialog leaves the status text unchanged.
        if (!path) return;
        std::string error;
        const bool ok = ExportCsv(*path, &error);
        if (ui::ControlUI* status = Manager().FindControl("TrendStatus"))
            status->SetText(ok ? *path : error);
    }
}

TrendWnd* OpenTrendWindow(std::shared_ptr<MonitorTrend> trend, int station, ui::WindowBase* owner) {
    for (ui::WindowBase* w : ui::detail::AllWindows()) {
        auto* open = dynamic_cast<TrendWnd*>(w);
        // IsWindow skips windows that are still listed but already destroyed.
        if (open && open->Trend() == trend.get() && ui::IsWindow(open)) {
            open->ShowWindow(true);
            return open;
        }
    }
    auto* window = ui::AdoptWindow(std::make_unique<TrendWnd>(std::move(trend), station));
    // The window is created hidden so it does not flash at the origin before CenterWindow.
    const uint32_t style = ui::kSecondaryWindowStyle & ~ui::style::kVisible;  // shown centred
    if (!window->Create(
            ui::IsWindow(owner) ? owner : nullptr, "TrendWindow", style, 0,
            {0, 0, ui::kSecondaryWindowInitialSize.cx, ui::kSecondaryWindowInitialSize.cy})) {
        std::fprintf(stderr, "the trend of station %d could not be shown\n", station);
        // The adopted window is dropped after a failed creation, and the caller gets null.
        ui::detail::DiscardAdopted(window);
        return nullptr;
    }
    window->CenterWindow();
    window->ShowWindow(true);
    return window;
}

}  // namespace zmt
