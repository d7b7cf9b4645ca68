#pragma once
// What the new-project wizard does with its controls, apart from its window: the kind
// pages, the cascade of the device combos, the communication pages, single and range
// addresses, and the confirmation that puts the devices on the bus. The window
// (NewProject) owns one controller and gives it a shell for messages and closing.

#include <string>
#include <vector>

#include "data/TextNumbers.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"

namespace zmt {

class AppContext;
class NetBusController;
class DeviceTreeList;

inline constexpr const char* kNewProjectLayoutFile = "NewProject.xml";
inline constexpr const char* kInventerPageFile = "NewInventerProject.xml";
inline constexpr const char* kServoPageFile = "NewServoProject.xml";
inline constexpr const char* kDeviceCatalogFile = "DeviceList.xml";

// Station addresses a Modbus device can have, and so the most devices one range may add.
inline constexpr int kLowestStation = 1;
inline constexpr int kHighestStation = 247;

// The software version every device type offers.
inline constexpr const char* kSoftwareVersion = "1.00";
// Parts of a CommType text taken at most.
inline constexpr int kMaxCommTypeParts = 10;

// The CommType text split at every '-' (at most ten parts); "" gives one empty part.
std::vector<std::string> SplitCommType(const std::string& commType);
// The communication type of a CommType part: 1 "COM", 2 "CANBUS", 3 "USB", 0 any other.
int CommTypeOf(const std::string& part);

class NewProjectShell {
  public:
    virtual ~NewProjectShell() = default;
    // Shows numbered message `textIndex` (with `detail` after its text, when given) modally
    // over the wizard and answers how it was closed (kResultOk, kResultCancel, kResultClosed).
    virtual int ShowMessage(int textIndex, const std::string& detail = {}) = 0;
    virtual void Close() = 0;
};

class NewProjectController : public ui::NotifyReceiver {
  public:
    // `manager` is the wizard's paint manager; `bus` puts the devices on the bus view.
    // All outlive the controller. `context` null: the process's context.
    NewProjectController(ui::PaintManager& manager, NewProjectShell& shell, NetBusController& bus,
                         AppContext* context = nullptr);

    // After the layout is attached: reloads the catalog, builds the inverter page and
    // fills the combos, sets the address defaults.
    void OnCreate();
    void Notify(ui::Notification& msg) override;

    // The communication type chosen in the wizard (1 COM, 2 CANBUS, 3 USB); kept between
    // wizard runs.
    static int SelectedCommType();
    static void SetSelectedCommType(int type);

    void SelectKind(const std::string& kind);
    void SetAddressDefaults();
    // Confirmation; answers whether the wizard closed.
    bool Confirm();

  private:
    AppContext& Context() const;
    ui::ControlUI* Find(std::string_view name) const { return manager_.FindControl(name); }
    void BuildInto(std::string_view containerName, const std::string& file);
    void FillCombo(std::string_view comboName, const std::vector<std::string>& texts);
    void OnItemSelect(ui::ControlUI* combo);
    void SetEditsReadOnly(bool readOnly);
    // Creates the devices at `addresses`; false (wizard stays open) when the database could
    // not be read.
    bool CreateDevices(const std::vector<int>& addresses);

    ui::PaintManager& manager_;
    NewProjectShell& shell_;
    NetBusController& bus_;
    AppContext* context_;  // not owned
};

}  // namespace zmt
