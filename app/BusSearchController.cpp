/*
 * Drives the bus search window. It checks the device type, station range and timeout read from the
 * layout's controls, starts a BackgroundSearch over the open link, shows its progress and answers,
 * and then adds the new stations to the project grouped by the type they identify as. The search
 * thread's callbacks never call the controller directly: they post tasks through the paint manager
 * that reach it only through a weak handle, so a task run after the controller is destroyed does
 * nothing. A search ends through OnFinished or Close, both of which join the search and report
 * searching(false).
 */
#include "app/BusSearchController.h"

#include <algorithm>

#include "comm/CommConfigFile.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/ListUI.h"

namespace zmt {

namespace {
// The probe register used when no probeRegister is given or it answers nothing for the chosen
// type.
constexpr uint16_t kDefaultSearchRegister = 0x2000;
}  // namespace

BusSearchController::BusSearchController(ui::PaintManager& manager, BusSearchEnv env)
    : manager_(manager),
      env_(std::move(env)),
      alive_(std::make_shared<BusSearchController*>(this)) {}

BusSearchController::~BusSearchController() {
    // The weak handles are cut first so tasks already posted ignore this object; then a running
    // search is cancelled and joined.
    alive_.reset();
    if (search_) {
        search_->Cancel();
        search_->Join();
        search_.reset();
        if (env_.searching) env_.searching(false);
    }
}

void BusSearchController::Init() {
    if (auto* combo = dynamic_cast<ui::ComboUI*>(Find("SearchDeviceType"))) {
        combo->RemoveAll();
        // The combo lists the offered types in env order, so its selection index is an index into
        // env_.types, which Start relies on.
        for (const CatalogEntry& type : env_.types) {
            auto item = std::make_unique<ui::ListLabelElementUI>();
            item->SetText(type.type);
            item->SetFixedHeight(26);
            combo->Add(std::move(item));
        }
        if (!env_.types.empty()) combo->SelectItem(0);
    }
}

void BusSearchController::SetStatus(const std::string& text) {
    if (ui::ControlUI* c = Find("SearchStatus")) c->SetText(text);
}

bool BusSearchController::Start() {
    if (Running()) return false;
    // 1. What to search.
    auto* combo = dynamic_cast<ui::ComboUI*>(Find("SearchDeviceType"));
    const int type = combo ? combo->GetCurSel() : -1;
    const auto edit = [&](const char* name) {
        ui::ControlUI* c = Find(name);
        // A missing control reads as 0, which fails the checks below (the first station below the
        // lowest, or the last below the first).
        return c ? StrToIntA(c->GetText()) : 0;
    };
    const int from = edit("SearchFrom"), to = edit("SearchTo"), timeout = edit("SearchTimeout");
    if (type < 0 || type >= static_cast<int>(env_.types.size())) {
        SetStatus(Text("Choose a device type.", "请选择设备类型。"));
        return false;
    }
    // Example: from 10 to 5 is refused because the first lies above the last.
    if (from < static_cast<int>(kSearchFirstStation) || to > static_cast<int>(kSearchLastStation) ||
        from > to) {
        SetStatus(Text("The stations must lie within 1-247, the first not above the last.",
                       "站号须在 1-247 之内，起始站号不大于结束站号。"));
        return false;
    }
    if (timeout < 1 || timeout > 5000) {
        SetStatus(Text("The timeout must lie within 1-5000 ms.", "超时须在 1-5000 ms 之内。"));
        return false;
    }
    // 2. Over the open link.
    search_ = env_.makeSearch ? env_.makeSearch() : nullptr;
    if (!search_) {
        SetStatus(Text("Connect first: the search runs over the open link.",
                       "请先连接：搜索通过已打开的链路进行。"));
        return false;
    }
    BackgroundSearch::Options o;
    o.first = static_cast<uint32_t>(from);
    o.last = static_cast<uint32_t>(to);
    o.timeoutMs = timeout;
    const std::optional<uint16_t> reg =
        env_.probeRegister ? env_.probeRegister(env_.types[static_cast<size_t>(type)])
                           : std::nullopt;
    o.reg = reg.value_or(kDefaultSearchRegister);
    // Every type's identification register, each read once from each station found.
    identities_.clear();
    for (const CatalogEntry& t : env_.types) {
        identities_.push_back(env_.identity ? env_.identity(t) : std::nullopt);
        const auto& id = identities_.back();
        if (!id) continue;
        // A register shared by several types is asked only once. identities_ keeps one slot per
        // offered type, empty when the type cannot be told, so its indexes match env_.types for
        // TypeOf.
        const auto r = static_cast<uint16_t>(id->registerAddress);
        if (std::find(o.identify.begin(), o.identify.end(), r) == o.identify.end())
            o.identify.push_back(r);
    }
    typeIndex_ = type;
    found_.clear();
    if (ui::ControlUI* c = Find("SearchFound")) c->SetText("");
    if (auto* bar = dynamic_cast<ui::ProgressUI*>(Find("SearchProgress"))) bar->SetValue(0);
    // Both callbacks post a task through the paint manager, capturing the weak handle and a copy
    // of the progress or result, never this.
    std::weak_ptr<BusSearchController*> alive = alive_;
    ui::PaintManager* manager = &manager_;
    const bool started = search_->Start(
        o,
        [alive, manager](uint32_t asked, uint32_t total, std::optional<SearchAnswer> answer) {
            manager->PostTask([alive, asked, total, answer] {
                if (auto self = alive.lock()) (*self)->OnProgress(asked, total, answer);
            });
        },
        [alive, manager](const SearchResult& result) {
            manager->PostTask([alive, result] {
                if (auto self = alive.lock()) (*self)->OnFinished(result);
            });
        });
    // When the search refuses to start it is dropped, and the status reads as for no open link.
    if (!started) {
        search_.reset();
        SetStatus(Text("Connect first: the search runs over the open link.",
                       "请先连接：搜索通过已打开的链路进行。"));
        return false;
    }
    if (env_.searching) env_.searching(true);
    // Start and Add stay disabled while the search runs. EndSearch enables Start again, and
    // OnFinished enables Add only when some answer is new to the project.
    if (ui::ControlUI* c = Find("SearchStart")) c->SetEnabled(false);
    if (ui::ControlUI* c = Find("SearchAdd")) c->SetEnabled(false);
    SetStatus(Text("Searching…", "正在搜索…"));
    return true;
}

void BusSearchController::OnProgress(uint32_t asked, uint32_t total,
                                     std::optional<SearchAnswer> answer) {
    if (auto* bar = dynamic_cast<ui::ProgressUI*>(Find("SearchProgress")))
        bar->SetValue(total ? static_cast<int>(asked * 100 / total) : 0);
    if (answer) {
        found_.push_back(*answer);
        // The whole list is rebuilt from found_ on each answer, for example "3 TypeA  7 (exception
        // 2)" when station 7's type is unknown and it answered with exception 2.
        std::string list;
        for (const SearchAnswer& a : found_) {
            if (!list.empty()) list += "  ";
            list += std::to_string(a.station);
            const int t = TypeOf(a);
            if (t >= 0) list += " " + env_.types[static_cast<size_t>(t)].type;
            if (a.exception)
                list +=
                    " (" + std::string(Text("exception ", "异常 ")) + std::to_string(a.code) + ")";
        }
        if (ui::ControlUI* c = Find("SearchFound")) c->SetText(list);
    }
    const std::string n = std::to_string(asked) + " / " + std::to_string(total);
    SetStatus(std::string(Text("Asked ", "已询问 ")) + n + Text(", answered ", "，应答 ") +
              std::to_string(found_.size()));
}

void BusSearchController::EndSearch() {
    // Join waits for the search thread, so search_ is dropped only after the thread has ended.
    if (!search_) return;
    search_->Join();
    search_.reset();
    if (env_.searching) env_.searching(false);
    if (ui::ControlUI* c = Find("SearchStart")) c->SetEnabled(true);
}

void BusSearchController::OnFinished(const SearchResult& result) {
    EndSearch();
    const std::string summary =
        std::to_string(result.asked) + Text(" stations asked, ", " 个站已询问，") +
        std::to_string(result.answers.size()) + Text(" answered", " 个应答") +
        (result.cancelled ? Text(" (cancelled)", "（已取消）") : "");
    SetStatus(summary);
    bool any = false;
    // Add is offered only if at least one answering station is not already in the project; without
    // inProject every answer counts as new.
    for (const SearchAnswer& a : found_) any |= !(env_.inProject && env_.inProject(a.station));
    if (ui::ControlUI* c = Find("SearchAdd")) c->SetEnabled(any);
}

int BusSearchController::TypeOf(const SearchAnswer& answer) const {
    int found = -1;
    for (size_t i = 0; i < identities_.size() && i < env_.types.size(); ++i) {
        const auto& id = identities_[i];
        if (!id) continue;
        // A type fits when the answer's identity pairs contain its identification register with
        // the expected value.
        const bool fits = std::find(answer.identity.begin(), answer.identity.end(),
                                    std::pair<uint16_t, uint16_t>(
                                        static_cast<uint16_t>(id->registerAddress),
                                        static_cast<uint16_t>(id->value))) != answer.identity.end();
        if (!fits) continue;
        // Two catalog entries of one type name are one type; two types that both fit tell
        // nothing.
        if (found >= 0 && env_.types[static_cast<size_t>(found)].type != env_.types[i].type)
            return -1;
        // Example: if entries 2 and 5 both fit and share one type name, 2 is returned; if their
        // names differ, -1.
        if (found < 0) found = static_cast<int>(i);
    }
    return found;
}

void BusSearchController::AddFound() {
    // Nothing is added while a search runs or when the searched type index lies outside the
    // offered types.
    if (Running() || typeIndex_ < 0 || typeIndex_ >= static_cast<int>(env_.types.size())) return;
    if (!env_.addDevices) return;
    // 1. Each station with the type it answered; one whose type cannot be told only when the
    //    user takes the type chosen for the search.
    const CatalogEntry& chosen = env_.types[static_cast<size_t>(typeIndex_)];
    std::vector<std::pair<int, std::vector<int>>> byType;  // type index, its stations
    size_t added = 0, leftOut = 0;
    for (const SearchAnswer& a : found_) {
        // Stations already in the project are skipped and are not counted as left out.
        if (env_.inProject && env_.inProject(a.station)) continue;
        int t = TypeOf(a);
        if (t < 0) {
            // A station of unknown type is asked about once; a refusal, or no askType, counts it
            // as left out.
            if (!env_.askType || !env_.askType(a.station, chosen.type)) {
                ++leftOut;
                continue;
            }
            t = typeIndex_;
        }
        auto it = std::find_if(byType.begin(), byType.end(),
                               [t](const auto& entry) { return entry.first == t; });
        // byType keeps types in first-seen order, so devices are added type by type in the order
        // their first station answered.
        if (it == byType.end()) it = byType.insert(byType.end(), {t, {}});
        it->second.push_back(static_cast<int>(a.station));
    }
    // 2. Through the wizard's creation, type by type.
    for (const auto& [t, stations] : byType) {
        std::string error;
        // On the first failure the error is shown and the remaining types are not added. Types
        // added before the failure stay, and no summary is shown.
        if (!env_.addDevices(env_.types[static_cast<size_t>(t)], stations, &error)) {
            SetStatus(error);
            return;
        }
        added += stations.size();
    }
    // Nothing to report when every answer was already in the project.
    if (added == 0 && leftOut == 0) return;
    std::string status = std::to_string(added) + Text(" devices added", " 个设备已添加");
    if (leftOut > 0)
        status += Text(", ", "，") + std::to_string(leftOut) +
                  Text(" of unknown type left out", " 个型号未知的设备未添加");
    SetStatus(status);
    if (ui::ControlUI* c = Find("SearchAdd")) c->SetEnabled(false);
}

void BusSearchController::Close() {
    if (search_) {
        // Cancel comes before EndSearch so that the Join there only waits for the search to stop;
        // env close runs whether or not a search was running.
        search_->Cancel();
        EndSearch();
    }
    if (env_.close) env_.close();
}

void BusSearchController::Notify(ui::Notification& msg) {
    // The window's init notification fills the type list. Clicks are handled by the sender's
    // control name, and "close_praph_btn" closes like "SearchClose".
    if (msg.type == ui::notify::kWindowInit) {
        Init();
        return;
    }
    if (msg.type != ui::notify::kClick || !msg.sender) return;
    const std::string& name = msg.sender->GetName();
    if (name == "SearchStart") {
        Start();
    } else if (name == "SearchAdd") {
        AddFound();
    } else if (name == "SearchClose" || name == "close_praph_btn") {
        Close();
    }
}

}  // namespace zmt
