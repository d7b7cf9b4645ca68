#pragma once
// The monitor area's controls: one monitor group per monitored drive, built from the
// skin's "InventerMonitor.xml" and the drive's database. A group shows the state-word
// bits, the monitor values the user ticks, the alarm row, the drive's settings (an edit
// field and a write button each), one button per run command and the station address in
// large digits.
//
// The UI thread keeps the monitor service's model in step with the groups (a group added
// or removed, a value ticked or cleared) and applies the service's row notices here.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ChangeNotice.h"
#include "data/ProjectState.h"
#include "monitor/MonitorModel.h"
#include "monitor/MonitorTrend.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/ListUI.h"
#include "ui/Notify.h"
#include "ui/PropertyTable.h"

namespace zmt {

inline constexpr const char* kMonitorGroupLayoutFile = "InventerMonitor.xml";
inline constexpr const char* kMonitorAreaMenuFile = "MonitorAreaMenu.xml";
// Children of the monitor area before the first group (the PC and the card).
inline constexpr int kMonitorAreaGroupsFrom = 2;
inline constexpr ui::Color kSelectedHighlight = 0xFFCFFFA0;
inline constexpr ui::Color kGroupBackground = 0xFFFFFFFF;
inline constexpr ui::Color kCardBackground = 0xFF7AFFFD;
// Text colours of a value row: a fresh value, and the last value after a failed poll.
inline constexpr ui::Color kValueTextColor = 0xFF000000;
inline constexpr ui::Color kStaleValueTextColor = 0xFFA7A6AA;
// The strip of digit images of the station address: 31 × 43 pixels per digit.
inline constexpr int kStationDigitWidth = 31;
inline constexpr int kStationDigitHeight = 43;

class MonitorList : public ui::ListUI {
    ZMT_UI_DECLARE_CLASS(MonitorList)
};

// Children of a setting row: its name, a gap, the edit field and the write button.
inline constexpr int kSettingRowEditChild = 2;

// Where the text of a setting row's field came from.
enum class SettingFieldValue {
    Unknown,    // nothing yet: the drive's value is being read (the field is empty)
    FromDrive,  // the drive's value (or what was last written to it)
    NotRead,    // the drive's value could not be read: the field says so
    Typed,      // the user's own text; a read of the drive no longer replaces it
};

// A row of a monitor list; child i sits in column i of the list's header.
class MonitorListElement : public ui::ListContainerElementUI {
    ZMT_UI_DECLARE_CLASS(MonitorListElement)

  public:
    void SetPos(const ui::Rect& rc, bool needInvalidate = true) override;

    int32_t registerAddress = 0;
    int32_t referenceValue = 0;
    std::optional<std::string> typeCode;
    int32_t maxValue = 0;
    int32_t minValue = 0;
    int32_t matchKind = 0;
    // A row whose value wraps onto more lines when it is longer than its column (the
    // alarm row): the row grows to show it whole.
    bool wrapsValue = false;
    // Setting rows: where the field's text came from.
    SettingFieldValue settingValue = SettingFieldValue::Unknown;
};

// The check box of a value row: ticking it starts polling the value, clearing it stops.
class PollCheckBox : public ui::CheckBoxUI {
    ZMT_UI_DECLARE_CLASS(PollCheckBox)

  public:
    using Changed = std::function<void(bool selected)>;
    void SetChanged(Changed changed) { changed_ = std::move(changed); }
    void Selected(bool selected, bool notify = true) override;

  private:
    Changed changed_;
};

class InventerMonitorGroup : public ui::HorizontalLayoutUI {
    ZMT_UI_DECLARE_CLASS(InventerMonitorGroup)

  public:
    // Left: the group was clicked (the area colours it); right: it becomes current only.
    enum class Press { Left, Right };
    using Pressed = std::function<void(InventerMonitorGroup& group, Press press)>;

    void DoEvent(ui::UiEvent& event) override;
    void SetPressed(Pressed pressed) { pressed_ = std::move(pressed); }

    int32_t macAddress = 0;
    int modelGroupId = 0;  // the group's entry in the monitor model (0: none)
    // The polled values of the last five minutes (shared: a trend window may outlive the
    // group).
    std::shared_ptr<MonitorTrend> trend = std::make_shared<MonitorTrend>();
    // Widths of the list column and the group as the layout built them (see
    // FitGroupToText); -1 until the first fit.
    int baseListsWidth = -1;
    int baseWidth = -1;

  private:
    Pressed pressed_;
};

// Enters the area's classes into the control table, so that layout files can name them.
void RegisterMonitorControlClasses();

// The creation callback of the group layout: "InventerMonitorGroup", "MonitorList",
// "MonitorListElement"; anything else is the library's.
class MonitorControlFactory : public ui::ControlFactory {
  public:
    std::unique_ptr<ui::ControlUI> CreateControl(std::string_view elementName) override;
};

// Texts of the user's language a group shows.
struct MonitorGroupTexts {
    std::string alarmCaption;  // the alarm row's name
    std::string writeCaption;  // the setting rows' write button
    // A setting field whose value the drive did not give.
    std::string settingNotRead = "Not read";
    // Its tooltip: why ("%s": one of the reasons below), and what to do.
    std::string settingReadFailed = "The drive's value could not be read (%s).";
    // Why a read or poll brought no value: no answer, the drive refused ("%d": its
    // exception code), cancelled by a command sent first, not sent (the link closed).
    std::string noAnswer = "no answer";
    std::string refused = "exception %d";
    std::string cancelled = "cancelled";
    std::string notSent = "not sent";
};

// Why notice `n` (a failed one) brought no value, in the texts' language.
std::string FailureText(const MonitorRowNotice& n, const MonitorGroupTexts& texts);

// What the buttons of a group do, bound to each button when the group is built (any may be
// unset: the button then does nothing).
struct MonitorGroupCommands {
    // The run-control button of the drive's OperateWord record `record`.
    std::function<void(InventerMonitorGroup& group, int record)> run;
    // A setting row's write button.
    std::function<void(InventerMonitorGroup& group, MonitorListElement& row)> writeSetting;
    // The group's trend button.
    std::function<void(InventerMonitorGroup& group)> trend;
};

// The parts of a monitor group (null where the layout has none).
struct MonitorGroupParts {
    MonitorList* stateList = nullptr;
    MonitorList* valueList = nullptr;
    ui::ListUI* settingList = nullptr;
    ui::ContainerUI* runBar = nullptr;
    ui::ContainerUI* station = nullptr;
    ui::ContainerUI* trendBar = nullptr;  // child 4, user data "TrendGroup"
};
MonitorGroupParts PartsOf(ui::ControlUI* group);

// Widens the group's lists so that their names, values and setting fields fit in the
// current fonts, and the group by what they grew (after its build and after a font switch).
void FitGroupToText(InventerMonitorGroup& group);

// Builds a group for station `address` from the project's device of that address and
// appends it to `area`: 1 built (or no such device: an empty group), 2 the device has no
// state-word or no setting rows, 3 its state-word rows use more than one register. On 2
// or 3 the group stays with what was built. `model` (may be null) receives the group's
// entry; the group's buttons are bound to `commands`. The caller holds the device list lock.
int AddMonitorGroup(ui::ContainerUI& area, int kind, int address, ProjectState& project,
                    MonitorModel* model, const MonitorGroupTexts& texts,
                    const MonitorGroupCommands& commands = {},
                    const std::string& layoutFile = kMonitorGroupLayoutFile);
// Removes every group (and their model entries).
void ClearMonitorArea(ui::ContainerUI& area, MonitorModel* model);
// Removes the first group of station `address`; false when there is none.
bool RemoveMonitorGroup(ui::ContainerUI& area, int address, MonitorModel* model);
// The first group of station `from` follows its drive to station `to`: its station, its
// digits, the names of its controls ("RunCommand<to>_0", ...) and its model entry, so that
// its polls and commands go to `to`. False when there is no such group.
bool MoveMonitorGroup(ui::ContainerUI& area, int from, int to, MonitorModel* model);
// The groups of the area, in child order.
std::vector<InventerMonitorGroup*> MonitorGroups(ui::ContainerUI& area);
// Writes one row notice of the monitor service into its group (UI thread). A setting row's
// field takes the drive's value unless the user has typed into it since.
void ApplyMonitorRow(ui::ContainerUI& area, const MonitorRowNotice& notice,
                     const MonitorGroupTexts& texts = {});

// The registers of the ticked value rows of a group, in row order (what a project keeps).
std::vector<int32_t> PolledRegisters(InventerMonitorGroup& group);
// Ticks exactly the value rows of a group whose register is in `registers` (registers no
// row has are passed over); the monitor model follows.
void SetPolledRegisters(InventerMonitorGroup& group, const std::vector<int32_t>& registers);

}  // namespace zmt
