/*
 * Saves and loads the arrangement the main frame shows. CurrentArrangement reads the language, the
 * link settings, the device cards on the bus view, the parameter list address and the monitor
 * groups, and ProjectWriter writes them to one file. Loading reads and checks the whole file
 * first. It then clears the arrangement and replays the file's steps in order under the device
 * list lock, restoring link settings, devices, the parameter page and the monitor groups. Devices
 * that cannot be restored are collected in skipped_ and reported after the load. After each save
 * or load, the caption shows the project's file name.
 */
#include "app/ProjectCommands.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "app/AppContext.h"
#include "app/MainFrameController.h"
#include "comm/CommConfigFile.h"
#include "data/DeviceDatabaseLoader.h"
#include "monitor/MonitorNet.h"
#include "netview/NetBus.h"
#include "param/ParameterRows.h"

namespace zmt {

namespace {

// Station addresses a restored device may have (those the wizard offers).
constexpr int32_t kLowestRestoredStation = 1;
constexpr int32_t kHighestRestoredStation = 247;
// Monitor group kind of a drive's group.
constexpr int kInventerGroupKind = 1;

// Linear search of the project's devices by station address. The first match wins, and null means
// the station is free.
ProjectDevice* DeviceAt(AppContext& context, int32_t address) {
    for (auto& d : context.Project().Devices())
        if (static_cast<int32_t>(d->stationAddress) == address) return d.get();
    return nullptr;
}

// One line per skipped device, in the form "type @ station: reason", with "?" for an empty type.
// For example, {"", 3, "bad"} gives "? @ 3: bad".
std::string DescribeSkipped(const std::vector<SkippedDevice>& skipped) {
    std::string text;
    for (const SkippedDevice& s : skipped) {
        if (!text.empty()) text += "\n";
        text += s.type.empty() ? std::string("?") : s.type;
        text += " @ " + std::to_string(s.macAddress) + ": " + s.reason;
    }
    return text;
}

}  // namespace

// --- ProjectWriter ------------------------------------------------------------------------

bool ProjectWriter::Save(const ProjectArrangement& arrangement, const std::string& chosenPath,
                         std::string* writtenPath, std::string* error) {
    // An empty path is refused before the extension is added, so the extension alone never becomes
    // a file name.
    if (chosenPath.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    const std::string path = WithProjectExtension(chosenPath);
    // writtenPath receives the path with its extension even when the write then fails.
    if (writtenPath) *writtenPath = path;
    // The whole text in memory, then one new file renamed over the old one.
    return WriteFileAtomically(path, ComposeProjectText(arrangement), error);
}

// --- ProjectCommands ----------------------------------------------------------------------

ProjectCommands::ProjectCommands(MainFrameController& frame, AppContext& context)
    : frame_(frame), context_(context) {}

ProjectArrangement ProjectCommands::CurrentArrangement() const {
    ProjectArrangement a;
    a.language = context_.GetLanguage();
    a.commCardType = context_.Links().GetCommCardType();
    a.settings = context_.Links().Settings();
    // The cards from child 2 on, in bus order; other children are not devices.
    if (NetBus* view = frame_.Bus().BusView()) {
        for (int i = 0; i < view->CardCount(); ++i) {
            ZMT_Inventer* card = view->CardAt(i);
            if (!card) continue;
            ProjectDeviceItem item;
            // The servo flag comes from the card's class name; every other card is stored as a
            // drive.
            item.servo = card->GetClass() == "ZMT_SERVO";
            item.type = card->TypeName();
            item.macAddress = card->MacAddress();
            item.picture = card->Picture();
            item.database = card->Database();
            a.devices.push_back(std::move(item));
        }
    }
    ui::ControlUI* list = frame_.Manager().FindControl("ParameterList");
    // Without a parameter list, no address is stored and hasParameterList stays false.
    a.hasParameterList = list != nullptr;
    if (list) a.parameterAreaAddress = static_cast<int32_t>(list->GetRegisterAddr());
    if (ui::ContainerUI* area = frame_.MonitorArea()) {
        // Children before kMonitorAreaGroupsFrom are skipped.
        for (int i = kMonitorAreaGroupsFrom; i < area->GetCount(); ++i) {
            ui::ControlUI* item = area->GetItemAt(i);
            a.monitorAddresses.push_back(static_cast<int32_t>(item->GetRegisterAddr()));
            // Which values the group polls.
            auto* group = dynamic_cast<InventerMonitorGroup*>(item);
            // Items that are not drive groups still get an empty poll list. This keeps
            // monitorAddresses and monitorPolls the same length and indexed alike.
            a.monitorPolls.push_back(group ? PolledRegisters(*group) : std::vector<int32_t>{});
        }
    }
    return a;
}

void ProjectCommands::NewProject() {
    if (ui::ControlUI* read = frame_.Manager().FindControl("ReadAllParam");
        read && !read->IsEnabled()) {
        frame_.Shell().ShowMessage(kTextTransferRunning);
        return;
    }
    frame_.Shell().OpenNewProject();
    // Runs after the wizard returns, selecting a device and renumbering the cards for whatever the
    // wizard added.
    FinishProjectChange();
}

void ProjectCommands::FinishProjectChange() {
    AppContext& ctx = context_;
    // The first device in the list becomes the current one. An empty project leaves the current
    // selection alone.
    if (!ctx.Project().Devices().empty())
        ctx.Project().SelectCurrentDevice(
            static_cast<int>(ctx.Project().Devices().front()->stationAddress));
    frame_.RenumberDeviceCards();
    if (ui::ContainerUI* view = frame_.BusView()) view->NeedUpdate();
}

void ProjectCommands::SaveProject() {
    // An empty project is refused, and open links must be closed before the path is asked for.
    if (context_.Project().Devices().empty()) {
        frame_.Shell().ShowMessage(kTextProjectHasNoDevice);
        return;
    }
    if (!frame_.CheckLinksClosed()) return;
    const std::optional<std::string> chosen = frame_.Shell().AskProjectPath(ProjectDialog::Save);
    if (!chosen) return;
    std::string written;
    std::string error;
    if (!ProjectWriter::Save(CurrentArrangement(), *chosen, &written, &error)) {
        frame_.Shell().ShowMessageWithDetail(kTextProjectNotSaved, error);
        return;
    }
    // Only a successful save changes the caption, using the path actually written, with its
    // extension.
    ShowProjectName(written);
}

void ProjectCommands::LoadProject() {
    if (!frame_.CheckLinksClosed()) return;
    if (const std::optional<std::string> chosen =
            frame_.Shell().AskProjectPath(ProjectDialog::Open)) {
        LoadProjectFile(*chosen);
    }
    // Also after a cancelled dialog or a refused file.
    FinishProjectChange();
}

bool ProjectCommands::LoadProjectFile(const std::string& path) {
    // skipped_ is emptied first, so the report lists only this load's devices.
    skipped_.clear();
    // 1.-4. Every check first: a refused file changes nothing.
    const ProjectReadResult& read = reader_.Read(path, context_.GetLanguage());
    // A file of another language gets its own message with no detail. Every other refusal shows
    // the path and the reason.
    if (read.refusal == ProjectRefusal::Language) {
        frame_.Shell().ShowMessage(kTextFileNoMatch);
        return false;
    }
    if (read.refusal != ProjectRefusal::None) {
        frame_.Shell().ShowMessageWithDetail(kTextProjectNotLoaded, path + ": " + read.detail);
        return false;
    }
    // The parameter page goes with the devices it showed; the file's parameter area opens
    // it again (outside the lock: closing pauses the parameter service, which takes it).
    frame_.ParameterArea().DeviceGone(-1);
    {
        // 5.-6. Cleared and rebuilt under the device list lock: the services never see a
        //       card, group or device that is going.
        std::lock_guard<std::recursive_mutex> lock(context_.Project().DeviceListLock());
        ClearArrangement();
        // Databases read during this load, keyed by file name. Each device of one database gets
        // its own clone, and the cache is dropped when the load ends.
        std::map<std::string, std::unique_ptr<DeviceDatabase>> databases;  // by file name
        // Steps run in file order, so a later communication step of another kind overrides the
        // card type set by an earlier one.
        for (const ProjectStep& step : read.steps) {
            switch (step.kind) {
                case ProjectStepKind::SerialPort: {
                    // The serial settings are stored in the link settings first. The timeout,
                    // resend count and byte timeout are then pushed to the serial link itself.
                    context_.Links().SetCommCardType(kCardRs485);
                    SerialSettings& serial = context_.Links().Settings().serial;
                    ApplySerialPortStep(step, serial);
                    SerialLink& link = context_.Links().Serial();
                    link.SetReplyTimeout(serial.commTimeoutMs);
                    link.SetResendCount(serial.resendCount);
                    link.SetByteTimeout(serial.frameTimeoutMs);
                    break;
                }
                case ProjectStepKind::Canbus: {
                    context_.Links().SetCommCardType(kCardCan);
                    CanSettings& can = context_.Links().Settings().can;
                    ApplyCanbusStep(step, can);
                    CanLink& link = context_.Links().Can();
                    // The CAN link takes its stored settings before its timeout and resend count.
                    link.ApplySettings();
                    link.SetReplyTimeout(can.commTimeoutMs);
                    link.SetResendCount(can.resendCount);
                    break;
                }
                // A USB step only stores settings; no link is configured here.
                case ProjectStepKind::Usb:
                    context_.Links().SetCommCardType(kCardUsb);
                    ApplyUsbStep(step, context_.Links().Settings().usb);
                    break;
                case ProjectStepKind::Device:
                    RestoreDevice(step, databases);
                    break;
                case ProjectStepKind::ParameterArea: {
                    ProjectDevice* device = nullptr;
                    // The page's device is found by the station address of its database, not of
                    // the device. No match leaves the page closed.
                    const int32_t address = step.Number("MacAddress");
                    for (auto& d : context_.Project().Devices()) {
                        if (d->database &&
                            static_cast<int32_t>(d->database->stationAddress) == address) {
                            device = d.get();
                            break;
                        }
                    }
                    if (!device) break;
                    AppContext* ctx = &context_;
                    OpenParameterArea(
                        frame_.Manager(), context_.Project(),
                        [ctx](int n) { return ctx->MessageText(n); }, device,
                        frame_.ParameterArea().RowCommand());
                    // The page's search and "Changed only" hold for the loaded rows too.
                    frame_.ParameterArea().ListRebuilt();
                    break;
                }
                case ProjectStepKind::MonitorGroup: {
                    const int32_t address = step.Number("Address");
                    MonitorNet* area = frame_.MonitorAreaCommands().Area();
                    // A group is added only when the monitor area exists, a device has that
                    // station and the station is not yet monitored, so a repeated step adds
                    // nothing.
                    if (!area || !DeviceAt(context_, address) || area->IsMonitored(address)) break;
                    area->AddMonitorGroup(kInventerGroupKind, address);
                    // The values it polled; a file without them leaves the defaults.
                    const auto polls = MonitorPollsOf(step);
                    const auto groups = MonitorGroups(*area);
                    // The polls go to the last group in the area, taken to be the one just added.
                    if (polls && !groups.empty()) SetPolledRegisters(*groups.back(), *polls);
                    break;
                }
            }
        }
    }
    // The caption changes once the steps are applied, even if some devices were skipped.
    ShowProjectName(path);
    // 7. What was left out, and why.
    if (!skipped_.empty())
        frame_.Shell().ShowMessageWithDetail(kTextDevicesSkipped, DescribeSkipped(skipped_));
    return true;
}

void ProjectCommands::ClearArrangement() {
    // The caller holds the device list lock; the parameter page was closed before.
    frame_.Bus().ClearMonitorArea();
    if (NetBus* view = frame_.Bus().BusView()) {
        while (view->GetCount() > kBusViewFixedChildren) view->RemoveAt(kBusViewFixedChildren);
        view->NeedUpdate();
    }
    // The device list is emptied last, after the cards and monitor groups built on it.
    context_.Project().ClearDevices();
}

void ProjectCommands::RestoreDevice(
    const ProjectStep& step, std::map<std::string, std::unique_ptr<DeviceDatabase>>& databases) {
    const ProjectDeviceItem item = DeviceItemOf(step);
    auto skip = [&](std::string reason) {
        // skip only records the device with its type, station and reason; each caller returns
        // right after calling it.
        skipped_.push_back({item.type, item.macAddress, std::move(reason)});
    };
    // 1. A station a device can have, and not one already taken.
    if (item.macAddress < kLowestRestoredStation || item.macAddress > kHighestRestoredStation) {
        skip("the station address is not within 1-247");
        return;
    }
    // A station already taken, whether by a device earlier in the file or by one restored before,
    // is skipped, so the first device with that station wins.
    if (DeviceAt(context_, item.macAddress)) {
        skip("the station address is used by another device");
        return;
    }
    // 2. Its database, read once per file for all devices of the type; a device whose
    //    database cannot be read is not made at all.
    auto cached = databases.find(item.database);
    if (cached == databases.end()) {
        // When an override folder is set, the database is looked for there; otherwise DatabasePath
        // resolves the name alone.
        const std::string& folder = frame_.Bus().ProgramFolderOverride();
        const std::string path =
            folder.empty() ? DatabasePath(item.database) : DatabasePath(folder, item.database);
        // An empty path means the name could not become a database path, so the device is skipped.
        if (path.empty()) {
            skip("\"" + item.database + "\" is not a device database file name");
            return;
        }
        ProjectDevice loaded;
        std::string error;
        // Only a result of 1 counts as loaded. Any other result skips the device with the loader's
        // error or, when there is none, with the path.
        if (LoadDeviceDatabase(path, &loaded, &error) != 1) {
            skip(error.empty() ? path + " cannot be read" : error);
            return;
        }
        // Only the loaded database is kept, under its file name, for later devices that use the
        // same file.
        cached = databases.emplace(item.database, std::move(loaded.database)).first;
    }
    // 3. The device joins the list, then its card joins the bus view.
    auto device = std::make_unique<ProjectDevice>();
    device->entry.type = item.type;
    device->entry.Picture = item.picture;
    device->entry.Database = item.database;
    device->entry.kind = item.servo ? "Servo" : "Inventer";
    // Each device gets its own clone, so setting its station address leaves the cached copy and
    // the other devices untouched.
    device->database = CloneDeviceDatabase(*cached->second);
    device->stationAddress = static_cast<uint32_t>(item.macAddress);
    device->database->stationAddress = static_cast<uint32_t>(item.macAddress);
    // The reference is taken before the move, because the unique_ptr is empty afterwards while the
    // object stays in the list.
    ProjectDevice& added = *device;
    context_.Project().Devices().push_back(std::move(device));
    // Without a bus view, the device is still in the project, just without a card.
    if (NetBus* view = frame_.Bus().BusView()) view->AddDeviceCard(added, item.macAddress);
}

void ProjectCommands::ShowProjectName(const std::string& path) {
    ui::ControlUI* title = frame_.Manager().FindControl("CaptionTitle");
    if (!title) return;
    // The caption seen on the first call is kept as the base, so each later name replaces the
    // previous one instead of piling up.
    if (baseTitle_.empty()) baseTitle_ = title->GetText();
    std::string name = std::filesystem::path(path).filename().string();
    const std::string_view ext = kProjectExtension;
    // The extension is cut only when something is left before it. "pump" plus the extension shows
    // as "pump", while a name that is only the extension is kept whole.
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        name.resize(name.size() - ext.size());
    title->SetText(baseTitle_ + " - " + name);
}

}  // namespace zmt
