#pragma once
// The oscilloscope page of the main window and its commands. The sampling panel
// ("SampleSetting") holds the station sampled (a drop-down of the project's stations), the
// settings, the four channels (drop-downs of the station's monitor values by name; the
// number sent is the value's number), whether the chart shows units and time, start and
// stop, a progress bar, the run commands (open, save as CSV, export as PNG, compare with an earlier
// run) and the chart ("WaveChart") that fills the rest of the page.
//
// Start reads the panel into the sampler's settings and starts the run; while it goes the
// panel's inputs are disabled and the progress bar shows the block. The sampler's notices
// come here on the UI thread: a complete run is drawn (the four channels' raw words over
// the sample index, or, with "ScopeScaled" ticked, each channel in its value's unit and
// scaling over the time the sample rate gives), kept in the history of the last five
// runs, and becomes the run that is saved and exported. A cancelled or refused run leaves
// the chart as it was. One earlier run (or one opened from a file) may be laid under the
// current one in lighter colours.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ChangeNotice.h"
#include "scope/ScopeRun.h"
#include "scope/ScopeScale.h"
#include "ui/ChartUI.h"

namespace zmt {

class BusContext;
class LinkContext;
class ScopeSampler;
namespace ui {
class ControlUI;
class PaintManager;
}  // namespace ui

// Texts of the chart in the program's language: index 0 English, 1 Chinese.
inline constexpr const char* kWaveTitle[2] = {"4-channel waveforms", "4通道波形显示"};
inline constexpr const char* kWaveXLabel[2] = {"X axis", "X轴"};
inline constexpr const char* kWaveYLabel[2] = {"Y axis", "Y轴"};
inline constexpr const char* kWaveSeriesLabel[2] = {"Channel ", "通道"};  // + the channel
// Colours of the four channels (ARGB) and of an earlier run laid under them.
inline constexpr ui::Color kWaveColors[kScopeChannels] = {0xFFC60000, 0xFF00C6C6, 0xFFC6C600,
                                                          0xFF00C600};
inline constexpr ui::Color kWaveCompareColors[kScopeChannels] = {0xFFF0A8A8, 0xFFA8ECEC, 0xFFE6E6A0,
                                                                 0xFFA8E6A8};

class ScopePage {
  public:
    enum class FileKind { Csv, Png };
    struct Environment {
        ScopeSampler* sampler = nullptr;                         // the run; outlives the page
        std::function<bool()> linkOpen;                          // the selected card's link is open
        std::function<int()> notOpenText;                        // the text of its link closed
        std::function<std::chrono::milliseconds()> resendAfter;  // the link's time to give up
        std::function<void(int)> showMessage;                    // numbered text, modal
        std::function<void(const std::string&)> showText;        // a text without number, modal
        std::function<int()> language;                           // 1 English, 2 Chinese
        std::function<std::string(int)> text;                    // numbered text
        // The stations of the project with their types' monitor values, by address.
        std::function<std::vector<ScopeStation>()> stations;
        // A path to open or save a file of `kind` at (nothing: cancelled).
        std::function<std::optional<std::string>(bool save, FileKind kind)> pickFile;
        // Draws the chart into a PNG file; false with the reason.
        std::function<bool(ui::ChartUI&, const std::string&, std::string*)> savePng;
    };

    ScopePage(ui::PaintManager& manager, Environment environment);

    // The named commands of the page: (notification type, control name).
    struct NamedCommand {
        const char* type;
        const char* name;
    };
    static const std::vector<NamedCommand>& Commands();
    // Runs the command of a notification; false when it is not one of the page's.
    bool Handle(std::string_view type, ui::ControlUI* sender);

    void StartSampling();
    void CancelSampling();
    void OpenRun();
    void SaveCsv();
    void SavePng();
    // The earlier run laid under the current one: index into the choices (0: none).
    void SelectCompare(int choice);

    // Lists the project's stations again (the page is shown, the project changed); the
    // station and the channels chosen stay when they are still there.
    void RefreshStations();
    // The station and channels the panel has chosen.
    uint32_t ChosenStation() const;

    // A notice of the sampler (UI thread, in posting order).
    void Apply(const SamplingNotice& notice);

    // Draws `run` into the page's chart (the one chart there is), with the compared run
    // under it.
    void DrawWaveforms(const ScopeRun& run);

    std::shared_ptr<const ScopeRun> CurrentRun() const { return current_; }
    const RunHistory& History() const { return history_; }
    ui::ChartUI* Chart() const;

  private:
    ui::ControlUI* Find(std::string_view name) const;
    void SetRunning(bool running);
    void SetStatus(const std::string& text);
    void SetProgress(int block);
    // Rebuilds the compare choices from the history (keeps the compared run when it is
    // still there).
    void FillCompareChoices();
    void Redraw();
    bool English() const;
    std::string Text(int number) const;
    // The channel drop-downs for the chosen station, keeping each channel's number.
    void FillChannels();
    const ScopeStation* StationOf(uint32_t address) const;
    bool Scaled() const;

    ui::PaintManager& manager_;
    Environment env_;
    RunHistory history_;
    std::shared_ptr<const ScopeRun> current_;
    std::shared_ptr<const ScopeRun> compared_;
    // The runs behind the compare choices 1..n (choice 0 is "none").
    std::vector<std::shared_ptr<const ScopeRun>> choices_;
    bool fillingChoices_ = false;
    std::vector<ScopeStation> stations_;
};

}  // namespace zmt
