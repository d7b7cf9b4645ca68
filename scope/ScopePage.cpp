/*
 * Drives the oscilloscope panel: it reads the station, rate, count and four channel choices from
 * named controls, starts and cancels runs through the environment's sampler, and turns sampling
 * notices into progress, status and chart updates. Controls are looked up by name on each use, and
 * a missing control is skipped. The fillingChoices_ flag is set while combos are refilled, so
 * Handle ignores item-select notices that arrive during refilling. The pointers current_,
 * compared_, choices_ and history_ share runs, and FillCompareChoices follows every change to
 * current_ or history_ so that choices_ and the compare combo stay in step.
 */
#include "scope/ScopePage.h"

#include <cstdlib>

#include "data/TextNumbers.h"
#include "scope/ScopeSampler.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/ListUI.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"

namespace zmt {
namespace {

// The panel's inputs, disabled while a run goes.
constexpr const char* kInputs[] = {"SampleStation", "SampleBaudRate", "SampleCounts",
                                   "Channel1Edit",  "Channel2Edit",   "Channel3Edit",
                                   "Channel4Edit",  "ScopeOpen",      "ScopeCompare"};
// Channel numbers offered for a station whose type lists no monitor values.
constexpr int32_t kPlainChannelNumbers = 16;
// The channel controls in order. Index k here matches channels[k] in the settings, and
// StartSampling reads them in pairs (0,1) and (2,3).
constexpr const char* kChannelEdits[kScopeChannels] = {"Channel1Edit", "Channel2Edit",
                                                       "Channel3Edit", "Channel4Edit"};

// The leading decimal number of a text, as the settings have always been read: optional
// sign and digits; anything else gives 0.
int32_t LeadingInt(const std::string& text) {
    // Leading spaces and tabs are skipped and reading stops at the first non-digit, so "9600 baud"
    // gives 9600.
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    // If strtoll consumed nothing, the text had no number, so "abc" or "" gives 0.
    if (end == p) return 0;
    // Values beyond 32 bits are clamped rather than wrapped, so "99999999999" gives INT32_MAX.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Widens the raw sample words to doubles for the unscaled chart series, which plots them over the
// sample index.
std::vector<double> AsDoubles(const std::array<uint16_t, kScopeSamples>& samples) {
    return std::vector<double>(samples.begin(), samples.end());
}

void AddItem(ui::ComboUI& combo, const std::string& text, intptr_t tag) {
    auto item = std::make_unique<ui::ListLabelElementUI>();
    item->SetText(text);
    item->SetTag(tag);
    combo.Add(std::move(item));
}

// The tag of the combo's item that is selected, or `otherwise`.
intptr_t SelectedTag(const ui::ComboUI& combo, intptr_t otherwise) {
    // GetCurSel is negative when nothing is selected, and that case falls back to `otherwise`.
    const int sel = combo.GetCurSel();
    if (sel < 0 || sel >= combo.GetCount()) return otherwise;
    return combo.GetItemAt(sel)->GetTag();
}

// Selects the first item carrying the tag. If no item matches, item 0 is selected, and an empty
// combo is left as it is.
void SelectTag(ui::ComboUI& combo, intptr_t tag) {
    for (int i = 0; i < combo.GetCount(); ++i)
        if (combo.GetItemAt(i)->GetTag() == tag) {
            combo.SelectItem(i, false);
            return;
        }
    if (combo.GetCount() > 0) combo.SelectItem(0, false);
}

// A setting of the panel: the chosen item's number of a drop-down, the leading number of a
// text field.
int32_t NumberOf(ui::ControlUI& c, int32_t otherwise) {
    // A drop-down with no selection keeps `otherwise`. A text field ignores `otherwise` and gives
    // 0 when its text has no leading number.
    if (auto* combo = dynamic_cast<ui::ComboUI*>(&c))
        return static_cast<int32_t>(SelectedTag(*combo, otherwise));
    return LeadingInt(c.GetText());
}

}  // namespace

// The compare combo starts with only its "No comparison" item because the history is still empty.
// RefreshStations then fills the station and channel combos, and its Redraw draws nothing because
// there is no current run yet.
ScopePage::ScopePage(ui::PaintManager& manager, Environment environment)
    : manager_(manager), env_(std::move(environment)) {
    SetProgress(0);
    FillCompareChoices();
    RefreshStations();
}

// The (notification type, control name) pairs the page subscribes to. Handle acts on exactly
// these. The list is static, so it is built once and the reference stays valid.
const std::vector<ScopePage::NamedCommand>& ScopePage::Commands() {
    static const std::vector<NamedCommand> commands = {
        {ui::notify::kClick, "StartSample"},        {ui::notify::kClick, "CancelSample"},
        {ui::notify::kClick, "ScopeOpen"},          {ui::notify::kClick, "ScopeSaveCsv"},
        {ui::notify::kClick, "ScopeSavePng"},       {ui::notify::kItemSelect, "ScopeCompare"},
        {ui::notify::kItemSelect, "SampleStation"}, {ui::notify::kSelectChanged, "ScopeScaled"},
    };
    return commands;
}

// Returns true when the notice was one of the page's own. The form `return Call(), true` runs the
// call and then returns true.
bool ScopePage::Handle(std::string_view type, ui::ControlUI* sender) {
    if (!sender) return false;
    const std::string& name = sender->GetName();
    if (type == ui::notify::kClick) {
        if (name == "StartSample") return StartSampling(), true;
        if (name == "CancelSample") return CancelSampling(), true;
        if (name == "ScopeOpen") return OpenRun(), true;
        if (name == "ScopeSaveCsv") return SaveCsv(), true;
        if (name == "ScopeSavePng") return SavePng(), true;
    } else if (type == ui::notify::kItemSelect && name == "SampleStation") {
        // A station chosen by the user refills the channel lists. Refilling the station combo in
        // RefreshStations is skipped here because that function calls FillChannels itself.
        if (!fillingChoices_) FillChannels();
        return true;
    } else if (type == ui::notify::kSelectChanged && name == "ScopeScaled") {
        Redraw();
        return true;
    } else if (type == ui::notify::kItemSelect && name == "ScopeCompare") {
        // Combo index 0 is "No comparison" and index i+1 is choices_[i], which matches the layout
        // built by FillCompareChoices.
        if (!fillingChoices_)
            if (auto* combo = dynamic_cast<ui::ComboUI*>(sender)) SelectCompare(combo->GetCurSel());
        return true;
    }
    return false;
}

ui::ControlUI* ScopePage::Find(std::string_view name) const {
    return manager_.FindControl(name);
}

ui::ChartUI* ScopePage::Chart() const {
    return dynamic_cast<ui::ChartUI*>(Find("WaveChart"));
}

// Chinese is used only when a language callback exists and returns 2. Any other value, or no
// callback, gives English.
bool ScopePage::English() const {
    return !env_.language || env_.language() != 2;
}

std::string ScopePage::Text(int number) const {
    return env_.text ? env_.text(number) : std::string();
}

bool ScopePage::Scaled() const {
    auto* box = dynamic_cast<ui::CheckBoxUI*>(Find("ScopeScaled"));
    return box && box->GetCheck();
}

const ScopeStation* ScopePage::StationOf(uint32_t address) const {
    for (const ScopeStation& st : stations_)
        if (st.address == address) return &st;
    return nullptr;
}

// Uses the selected station's tag. It falls back to the sampler's last station, or to
// kScopeDefaultStation when there is no sampler.
uint32_t ScopePage::ChosenStation() const {
    const uint32_t previous =
        env_.sampler ? env_.sampler->Settings().station : kScopeDefaultStation;
    auto* combo = dynamic_cast<ui::ComboUI*>(Find("SampleStation"));
    return combo ? static_cast<uint32_t>(SelectedTag(*combo, previous)) : previous;
}

void ScopePage::RefreshStations() {
    auto* combo = dynamic_cast<ui::ComboUI*>(Find("SampleStation"));
    // The choice is read before RemoveAll clears the combo, so the same station can be selected
    // again after the refill.
    const uint32_t keep = ChosenStation();
    stations_ = env_.stations ? env_.stations() : std::vector<ScopeStation>{};
    if (combo) {
        fillingChoices_ = true;
        combo->RemoveAll();
        for (const ScopeStation& st : stations_)
            AddItem(*combo, std::to_string(st.address) + (st.type.empty() ? "" : "  " + st.type),
                    static_cast<intptr_t>(st.address));
        // Without stations in the project: the station sampled so far, by its number.
        if (stations_.empty()) AddItem(*combo, std::to_string(keep), static_cast<intptr_t>(keep));
        // If the kept station is no longer in the project, the first station is selected instead.
        SelectTag(*combo, static_cast<intptr_t>(keep));
        fillingChoices_ = false;
    }
    FillChannels();
    Redraw();
}

void ScopePage::FillChannels() {
    // For each channel combo, `keep` is the current selection. On the first fill, when the combo
    // is still empty, it is the sampler's previous channel instead. Item 0 is always "no channel"
    // with tag 0. A kept value missing from the new list falls back to item 0.
    const ScopeStation* station = StationOf(ChosenStation());
    const ScopeSettings previous = env_.sampler ? env_.sampler->Settings() : ScopeSettings{};
    fillingChoices_ = true;
    for (int k = 0; k < kScopeChannels; ++k) {
        auto* combo = dynamic_cast<ui::ComboUI*>(Find(kChannelEdits[k]));
        if (!combo) continue;
        const auto keep = static_cast<intptr_t>(combo->GetCount() > 0
                                                    ? SelectedTag(*combo, 0)
                                                    : previous.channels[static_cast<size_t>(k)]);
        combo->RemoveAll();
        AddItem(*combo, Text(kTextScopeNoChannel), 0);
        if (station && !station->values.empty()) {
            for (const ScopeChannelChoice& v : station->values) AddItem(*combo, v.name, v.number);
        } else {
            for (int32_t n = 1; n <= kPlainChannelNumbers; ++n)
                AddItem(*combo, std::to_string(n), n);
            // Keeps a number from outside the plain range choosable. For example, a previous
            // channel 20 gives items 0, 1–16 and 20, with 20 selected.
            if (keep > kPlainChannelNumbers) AddItem(*combo, std::to_string(keep), keep);
        }
        SelectTag(*combo, keep);
    }
    fillingChoices_ = false;
}

void ScopePage::SetStatus(const std::string& text) {
    if (ui::ControlUI* status = Find("StatusText")) status->SetText(text);
}

// The bar's range is fixed at 0..kScopeBlocks each time, so a block number is always shown against
// the full run.
void ScopePage::SetProgress(int block) {
    if (auto* bar = dynamic_cast<ui::ProgressUI*>(Find("SampleProgress"))) {
        bar->SetMinValue(0);
        bar->SetMaxValue(kScopeBlocks);
        bar->SetValue(block);
    }
    if (ui::ControlUI* label = Find("SampleProgressText")) {
        label->SetText(English() ? "Block " + std::to_string(block) + " of 25"
                                 : "第 " + std::to_string(block) + " / 25 块");
    }
}

// CancelSample is not among the inputs, so it stays enabled during a run and the panel can stop
// it.
void ScopePage::SetRunning(bool running) {
    for (const char* name : kInputs)
        if (ui::ControlUI* c = Find(name)) c->SetEnabled(!running);
    if (ui::ControlUI* c = Find("StartSample")) c->SetEnabled(!running);
}

// --- the run --------------------------------------------------------------------------------

void ScopePage::StartSampling() {
    // Without a sampler, or while a run is going, the click does nothing.
    if (!env_.sampler || env_.sampler->Running()) return;
    // 1. The link of the selected card must be open.
    if (!env_.linkOpen || !env_.linkOpen()) {
        // The message number comes from the environment when it provides one, or else from the
        // default serial-not-open text.
        const int text = env_.notOpenText ? env_.notOpenText() : kTextSerialNotOpen;
        if (env_.showMessage) env_.showMessage(text);
        return;
    }
    // 2.-3. The settings from the panel; a missing field keeps the previous value.
    ScopeSettings s = env_.sampler->Settings();
    s.station = ChosenStation();
    if (ui::ControlUI* c = Find("SampleBaudRate")) s.sampleBaudRate = LeadingInt(c->GetText());
    if (ui::ControlUI* c = Find("SampleCounts")) s.sampleCounts = LeadingInt(c->GetText());
    // A pair is read only when both of its controls exist. If Channel4Edit were missing, channels
    // 2 and 3 would keep their previous values while channels 0 and 1 are still read.
    for (int pair = 0; pair < 2; ++pair) {
        ui::ControlUI* a = Find(kChannelEdits[2 * pair]);
        ui::ControlUI* b = Find(kChannelEdits[2 * pair + 1]);
        if (!a || !b) continue;
        auto& first = s.channels[static_cast<size_t>(2 * pair)];
        auto& second = s.channels[static_cast<size_t>(2 * pair + 1)];
        first = NumberOf(*a, first);
        second = NumberOf(*b, second);
    }
    // 4. The run: settings and state first, then the work mode (the sampler's order).
    if (env_.resendAfter) env_.sampler->SetResendAfter(env_.resendAfter());
    // A refused start leaves the panel enabled and the progress and status unchanged.
    if (!env_.sampler->StartSampling(s)) return;
    // 5. The panel waits for the run.
    SetRunning(true);
    SetProgress(0);
    SetStatus(English() ? "Sampling..." : "正在采样...");
}

// The bus is released only after a run is actually cancelled. SetRunning(false) always runs, so
// the panel is re-enabled even when nothing was running.
void ScopePage::CancelSampling() {
    if (!env_.sampler) return;
    if (env_.sampler->Running()) {
        env_.sampler->CancelSampling();
        env_.sampler->ReleaseBus();
        SetStatus(English() ? "Sampling cancelled" : "采样已取消");
    }
    SetRunning(false);
}

// Refused, Failed and Finished each end the run: they re-enable the panel and release the bus.
// Progress only moves the bar.
void ScopePage::Apply(const SamplingNotice& notice) {
    switch (notice.kind) {
        case SamplingNotice::Kind::Progress:
            SetProgress(notice.block);
            return;
        case SamplingNotice::Kind::Refused: {
            SetRunning(false);
            if (env_.sampler) env_.sampler->ReleaseBus();
            char reg[8];
            // Prints the register as four upper-case hex digits, so 8193 prints as 2001.
            std::snprintf(reg, sizeof reg, "%04X", notice.registerAddress);
            SetStatus(English()
                          ? "The drive refused register 0x" + std::string(reg) + " (exception " +
                                std::to_string(notice.exceptionCode) + "); sampling stopped"
                          : "驱动器拒绝了寄存器 0x" + std::string(reg) + "（异常 " +
                                std::to_string(notice.exceptionCode) + "），采样已停止");
            return;
        }
        case SamplingNotice::Kind::Failed: {
            SetRunning(false);
            if (env_.sampler) env_.sampler->ReleaseBus();
            char reg[8];
            std::snprintf(reg, sizeof reg, "%04X", notice.registerAddress);
            // `block` is the number of blocks read before the failure. `noAnswer` chooses between
            // the no-answer wording and the wrong-answer wording.
            const std::string times = std::to_string(notice.attempts);
            const std::string blocks = std::to_string(notice.block);
            if (English())
                SetStatus((notice.noAnswer ? "No answer from register 0x" + std::string(reg) +
                                                 " after " + times + " attempts"
                                           : "Register 0x" + std::string(reg) +
                                                 " answered wrongly " + times + " times") +
                          " (" + blocks + " of 25 blocks read); sampling stopped");
            else
                SetStatus(
                    "寄存器 0x" + std::string(reg) +
                    (notice.noAnswer ? " " + times + " 次无应答" : " " + times + " 次应答错误") +
                    "（已读 " + blocks + " / 25 块），采样已停止");
            return;
        }
        case SamplingNotice::Kind::Finished:
            SetRunning(false);
            if (env_.sampler) env_.sampler->ReleaseBus();
            // The bar is shown full even when the notice carries no run.
            SetProgress(kScopeBlocks);
            // A finish without a run leaves the current run, the history and the chart unchanged.
            if (!notice.run) return;
            current_ = notice.run;
            // The new run joins the history, and FillCompareChoices then leaves it out of the
            // compare list because it is now the current run.
            history_.Add(notice.run);
            FillCompareChoices();
            Redraw();
            SetStatus(English() ? "Sampling complete" : "采样完成");
            return;
    }
}

// --- the chart ------------------------------------------------------------------------------

void ScopePage::DrawWaveforms(const ScopeRun& run) {
    ui::ChartUI* chart = Chart();
    if (!chart) return;
    const int lang = English() ? 0 : 1;
    const bool scaled = Scaled();
    // In units and time: the time axis from the current run's rate (a compared run has its
    // own rate and is drawn over its own time).
    chart->SetTitle(kWaveTitle[lang]);
    // The time axis is built only in scaled mode. When TimeAxisFor gives nothing, the x label
    // falls back to the sample index.
    const auto time =
        scaled ? TimeAxisFor(run.settings.sampleBaudRate, kScopeSamples) : std::nullopt;
    if (scaled) {
        chart->SetXLabel(
            time ? Text(time->milliseconds ? kTextScopeTimeMilliseconds : kTextScopeTimeSeconds)
                 : Text(kTextScopeSampleIndex));
        chart->SetYLabel(Text(kTextScopeScaledValue));
    } else {
        chart->SetXLabel(kWaveXLabel[lang]);
        chart->SetYLabel(kWaveYLabel[lang]);
    }
    // "Channel 1", and the value it records when the station's type names it ("Channel 1:
    // Output frequency", with its unit when the chart shows units).
    auto label = [&, lang](const ScopeRun& r, int s) {
        std::string text = kWaveSeriesLabel[lang] + std::to_string(s + 1);
        const ScopeStation* st = StationOf(r.station);
        const ScopeChannelChoice* v =
            st ? st->Value(r.settings.channels[static_cast<size_t>(s)]) : nullptr;
        if (!v) return text;
        text += (lang == 0 ? ": " : "：") + v->name;
        // The unit is shown only when scaling sample 0 gives a value, which is used here as a test
        // that the channel's type code can be scaled at all.
        if (scaled && !v->unit.empty() && ScaledSample(v->typeCode, 0))
            text += " (" + v->unit + ")";
        return text;
    };
    // The points of channel `s` of `r`: raw words over the sample index, or in units over
    // time.
    auto setPoints = [&](int series, const ScopeRun& r, int s) {
        const auto& raw = r.samples[static_cast<size_t>(s)];
        // Unscaled mode plots only the y values and returns early.
        if (!scaled) return chart->SetSeriesValues(series, AsDoubles(raw));
        const ScopeStation* st = StationOf(r.station);
        const ScopeChannelChoice* v =
            st ? st->Value(r.settings.channels[static_cast<size_t>(s)]) : nullptr;
        const auto axis = TimeAxisFor(r.settings.sampleBaudRate, kScopeSamples);
        // A compared run with another rate: its time in the current run's unit.
        double step = 1;
        if (axis && time)
            step = axis->step * (axis->milliseconds == time->milliseconds ? 1
                                 : time->milliseconds                     ? 1000.0
                                                                          : 0.001);
        std::vector<double> x(raw.size()), y(raw.size());
        for (size_t j = 0; j < raw.size(); ++j) {
            x[j] = static_cast<double>(j) * step;
            const auto value = v ? ScaledSample(v->typeCode, raw[j]) : std::nullopt;
            // When the channel has no named value, or scaling gives nothing, the raw word is
            // plotted.
            y[j] = value ? *value : raw[j];
        }
        chart->SetSeriesData(series, std::move(x), std::move(y));
    };
    // The compared run under the current one: drawn first, in lighter colours.
    const ScopeRun* under = compared_ && compared_.get() != &run ? compared_.get() : nullptr;
    // With a comparison, series 0–3 hold the compared run and series 4–7 hold the current run.
    // Without one, series 0–3 hold the current run.
    const int first = under ? kScopeChannels : 0;
    chart->SetSeriesCount(first + kScopeChannels);
    if (under) {
        const std::string tag = " (" + RunCaption(*under) + ")";
        for (int s = 0; s < kScopeChannels; ++s) {
            chart->SetSeriesLabel(s, label(*under, s) + tag);
            chart->SetSeriesColor(s, kWaveCompareColors[s]);
            setPoints(s, *under, s);
        }
    }
    for (int s = 0; s < kScopeChannels; ++s) {
        chart->SetSeriesLabel(first + s, label(run, s));
        chart->SetSeriesColor(first + s, kWaveColors[s]);
        setPoints(first + s, run, s);
    }
    // A new run is shown whole.
    chart->ResetView();
}

// Draws nothing until a run has been finished or opened.
void ScopePage::Redraw() {
    if (current_) DrawWaveforms(*current_);
}

// choices_ is the history without the current run, kept in history order. The compared run is
// cleared if it is no longer among the choices. All compare items carry tag 0, so SelectCompare
// maps them by position alone.
void ScopePage::FillCompareChoices() {
    choices_.clear();
    for (size_t i = 0; i < history_.Size(); ++i) {
        auto run = history_.At(i);
        if (run != current_) choices_.push_back(run);
    }
    if (compared_ && std::find(choices_.begin(), choices_.end(), compared_) == choices_.end())
        compared_.reset();
    auto* combo = dynamic_cast<ui::ComboUI*>(Find("ScopeCompare"));
    if (!combo) return;
    fillingChoices_ = true;
    combo->RemoveAll();
    auto add = [&](const std::string& text) { AddItem(*combo, text, 0); };
    add(English() ? "No comparison" : "不比较");
    int selected = 0;
    for (size_t i = 0; i < choices_.size(); ++i) {
        add((English() ? "Compare with " : "比较 ") + RunCaption(*choices_[i]));
        if (choices_[i] == compared_) selected = static_cast<int>(i) + 1;
    }
    combo->SelectItem(selected, false);
    fillingChoices_ = false;
}

// Choice 0, or any index outside the list, clears the comparison. For example, choice 2 selects
// choices_[1].
void ScopePage::SelectCompare(int choice) {
    compared_ = choice >= 1 && static_cast<size_t>(choice) <= choices_.size()
                    ? choices_[static_cast<size_t>(choice - 1)]
                    : nullptr;
    Redraw();
}

// --- files ----------------------------------------------------------------------------------

void ScopePage::OpenRun() {
    // A cancelled file dialog does nothing, and a load error is shown as text. The opened run
    // becomes the current run, so the run shown before it becomes a compare choice.
    if (!env_.pickFile) return;
    auto path = env_.pickFile(false, FileKind::Csv);
    if (!path) return;
    std::string error;
    auto run = LoadRunFile(*path, &error);
    if (!run) {
        if (env_.showText) env_.showText(error);
        return;
    }
    current_ = std::make_shared<const ScopeRun>(std::move(*run));
    history_.Add(current_);
    FillCompareChoices();
    Redraw();
    SetStatus((English() ? "Opened " : "已打开 ") + *path);
}

// Only the current run is written to the CSV file, never the compared one. Cancelling the file
// dialog leaves the status unchanged.
void ScopePage::SaveCsv() {
    if (!current_ || !env_.pickFile) {
        SetStatus(English() ? "No run to save yet" : "还没有可保存的波形");
        return;
    }
    auto path = env_.pickFile(true, FileKind::Csv);
    if (!path) return;
    std::string error;
    if (!SaveRunFile(*current_, *path, &error)) {
        if (env_.showText) env_.showText(error);
        return;
    }
    SetStatus((English() ? "Saved " : "已保存 ") + *path);
}

// Exports the chart as it is drawn, so compared series and scaling are included. If saving fails
// with an empty error, the path is shown instead.
void ScopePage::SavePng() {
    ui::ChartUI* chart = Chart();
    if (!current_ || !chart || !env_.pickFile || !env_.savePng) {
        SetStatus(English() ? "No run to export yet" : "还没有可导出的波形");
        return;
    }
    auto path = env_.pickFile(true, FileKind::Png);
    if (!path) return;
    std::string error;
    if (!env_.savePng(*chart, *path, &error)) {
        if (env_.showText) env_.showText(error.empty() ? *path : error);
        return;
    }
    SetStatus((English() ? "Exported " : "已导出 ") + *path);
}

}  // namespace zmt
