#pragma once
// What the bus search window does with its controls ("BusSearch.xml"), without a window
// system: the device type, the station range and the timeout; "SearchStart" runs the
// search over the open link with a progress bar and the answering stations listed as they
// answer; each answering station is asked for the identification register of every type
// (its database's Identification table), and "SearchAdd" puts the answering stations that
// are not in the project yet on the bus as devices of the type they answered (the wizard's
// device creation); a station whose type cannot be told is added as the type chosen for the
// search only when the user says so. "SearchClose" cancels a running search and closes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/BackgroundSearch.h"
#include "data/DeviceCatalog.h"
#include "data/DeviceDatabase.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"

namespace zmt {

inline constexpr const char* kBusSearchLayoutFile = "BusSearch.xml";

struct BusSearchEnv {
    // The device types offered, in list order.
    std::vector<CatalogEntry> types;
    // The register every device of a type answers (its first state word); nothing: the
    // type's database cannot tell, and 0x2000 is read.
    std::function<std::optional<uint16_t>(const CatalogEntry&)> probeRegister;
    // The register and value that tell a device of the type; nothing: the type cannot be
    // told by a search.
    std::function<std::optional<DeviceIdentity>(const CatalogEntry&)> identity;
    // Asks whether `station`, whose type cannot be told, is added as `typeName`.
    std::function<bool(uint32_t station, const std::string& typeName)> askType;
    // Devices of `type` at `stations`; false with the reason in `error`.
    std::function<bool(const CatalogEntry& type, const std::vector<int>& stations,
                       std::string* error)>
        addDevices;
    // Whether the project has a device at `station`.
    std::function<bool(uint32_t station)> inProject;
    // A search over the open link; null when no link is open.
    std::function<std::unique_ptr<BackgroundSearch>()> makeSearch;
    // Told when a search starts (true) and ends (false).
    std::function<void(bool running)> searching;
    std::function<void()> close;
    bool chinese = false;
};

class BusSearchController : public ui::NotifyReceiver {
  public:
    // `manager` holds the built layout and outlives the controller.
    BusSearchController(ui::PaintManager& manager, BusSearchEnv env);
    ~BusSearchController() override;

    void Init();
    void Notify(ui::Notification& msg) override;

    // "SearchStart": false (and the status says why) when the range is wrong or no link
    // is open.
    bool Start();
    // "SearchAdd".
    void AddFound();
    // "SearchClose" and the close button.
    void Close();

    bool Running() const { return search_ && search_->Running(); }
    const std::vector<SearchAnswer>& Found() const { return found_; }
    // The index into the offered types of the type `answer` identifies, -1 when none or
    // more than one type fits.
    int TypeOf(const SearchAnswer& answer) const;

  private:
    ui::ControlUI* Find(std::string_view name) const { return manager_.FindControl(name); }
    void SetStatus(const std::string& text);
    void OnProgress(uint32_t asked, uint32_t total, std::optional<SearchAnswer> answer);
    void OnFinished(const SearchResult& result);
    void EndSearch();
    const char* Text(const char* english, const char* chinese) const {
        return env_.chinese ? chinese : english;
    }

    ui::PaintManager& manager_;
    BusSearchEnv env_;
    std::unique_ptr<BackgroundSearch> search_;
    // Tasks posted by the search thread hold this weakly: after the controller goes they
    // do nothing.
    std::shared_ptr<BusSearchController*> alive_;
    std::vector<SearchAnswer> found_;
    int typeIndex_ = 0;  // the type the last search read
    // Each offered type's identification, read when a search starts.
    std::vector<std::optional<DeviceIdentity>> identities_;
};

}  // namespace zmt
