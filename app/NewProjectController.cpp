/*
 * Drives the new-project wizard's controls through a paint manager and a shell. OnCreate reloads
 * the device catalog and selects the inverter kind. Each combo choice then fills and selects the
 * next combo: company, device type, software version, communication type. The communication type
 * builds its configuration pages and records its card type in a value shared by every wizard. The
 * choices build up in the project's wizard selection, which Confirm hands to the bus controller
 * with the entered addresses to create the devices.
 */
#include "app/NewProjectController.h"

#include <algorithm>
#include <cstdio>

#include "app/AppContext.h"
#include "app/DeviceTreeList.h"
#include "app/MainFrameController.h"
#include "data/TextNumber.h"
#include "netview/NetBusController.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/LayoutBuilder.h"

namespace zmt {

namespace {

// Shared by all controllers and kept from one wizard run to the next. It starts as the RS-485 card
// and changes only when a communication combo text matches kCommPages, or through
// SetSelectedCommType.
int selectedCommType = kCardRs485;

struct CommPages {
    const char* text;
    int type;
    const char* basic;
    const char* detail;
};
// Each combo text maps to its card type and to the two layout files built into BasicConfig and
// MoreDetailConfig. A text not listed here builds no page and leaves the selected type as it was.
constexpr CommPages kCommPages[] = {
    {"COM", kCardRs485, "COMConfig.xml", "COMConfigDetail.xml"},
    {"CANBUS", kCardCan, "CANBUSConfig.xml", "CANBUSConfigDetail.xml"},
    {"USB", kCardUsb, "USBConfig.xml", "USBConfigDetail.xml"},
};

// The numbered text that says which link is open (the main window's open-link texts), or
// 0 when none is.
int OpenLinkText(AppContext& ctx) {
    // Links are checked in medium order and the first open one answers. Its open-link text is the
    // message Confirm shows when it refuses.
    for (int i = 0; i < kMediaCount; ++i) {
        const Link& link = ctx.Links().LinkAt(i);
        if (link.IsOpen()) return link.Medium().openTextNamed;
    }
    return 0;
}

// False for null and for controls that are not options, so a missing radio button counts as
// unselected.
bool IsSelectedOption(ui::ControlUI* c) {
    auto* option = dynamic_cast<ui::OptionUI*>(c);
    return option && option->IsSelected();
}

}  // namespace

std::vector<std::string> SplitCommType(const std::string& commType) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop stops after kMaxCommTypeParts parts, and any text past that is dropped.
    // "COM-CANBUS" gives {"COM", "CANBUS"}. A text without a dash gives itself as one part.
    while (static_cast<int>(parts.size()) < kMaxCommTypeParts) {
        const size_t dash = commType.find('-', start);
        parts.push_back(
            commType.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    return parts;
}

int CommTypeOf(const std::string& part) {
    // Exact, case-sensitive match against the kCommPages texts: "COM" gives kCardRs485, while
    // "com" gives 0.
    for (const CommPages& p : kCommPages)
        if (part == p.text) return p.type;
    return 0;
}

int NewProjectController::SelectedCommType() {
    return selectedCommType;
}

void NewProjectController::SetSelectedCommType(int type) {
    selectedCommType = type;
}

NewProjectController::NewProjectController(ui::PaintManager& manager, NewProjectShell& shell,
                                           NetBusController& bus, AppContext* context)
    : manager_(manager), shell_(shell), bus_(bus), context_(context) {}

AppContext& NewProjectController::Context() const {
    return context_ ? *context_ : App();
}

void NewProjectController::BuildInto(std::string_view containerName, const std::string& file) {
    // A missing control, or one that is not a container, leaves nothing to do. The container is
    // emptied before the file is checked, so an empty file name just clears it.
    auto* container = dynamic_cast<ui::ContainerUI*>(Find(containerName));
    if (!container) return;
    container->RemoveAll();
    if (file.empty()) return;
    ui::LayoutBuilder builder;
    // The root is added only when the build produces one. The builder's messages go to stderr
    // either way, on success as well as on failure.
    if (auto root = builder.BuildFile(file, nullptr, &manager_)) container->Add(std::move(root));
    for (const auto& m : builder.Messages())
        std::fprintf(stderr, "zmt-studio: %s\n", m.ToString().c_str());
}

void NewProjectController::FillCombo(std::string_view comboName,
                                     const std::vector<std::string>& texts) {
    // Replaces all items with one label per text, in order. Selecting an item is left to the
    // caller.
    auto* combo = dynamic_cast<ui::ComboUI*>(Find(comboName));
    if (!combo) return;
    combo->RemoveAll();
    for (const std::string& text : texts) {
        auto item = std::make_unique<ui::ListLabelElementUI>();
        item->SetText(text);
        combo->Add(std::move(item));
    }
}

void NewProjectController::OnCreate() {
    // The catalog is read again for every wizard; a catalog that cannot be read leaves the
    // previous one.
    std::string error;
    if (!LoadDeviceCatalog(kDeviceCatalogFile, ui::PaintManager::GetResourcePath(),
                           Context().Project().GetDeviceCatalog(), &error))
        std::fprintf(stderr, "zmt-studio: %s\n", error.c_str());
    // The inverter page with its companies and types; the cascade fills the rest.
    SelectKind("Inventer");
    SetAddressDefaults();
}

void NewProjectController::SelectKind(const std::string& kind) {
    // OnItemSelect filters the device types by record.kind, so the kind must be stored before a
    // company is selected below.
    CatalogEntry& record = Context().Project().WizardSelection();
    record.kind = kind;
    // Any kind other than "Servo" gets the inverter page.
    BuildInto("ProjectType", kind == "Servo" ? kServoPageFile : kInventerPageFile);
    std::vector<std::string> companies;
    // One entry per catalog group of this kind, in catalog order. Two groups with the same company
    // list that company twice.
    for (const auto& group : Context().Project().GetDeviceCatalog())
        if (group->name == kind) companies.push_back(group->company);
    FillCombo("CompanyName", companies);
    if (auto* combo = dynamic_cast<ui::ComboUI*>(Find("CompanyName"))) {
        if (combo->GetCount() > 0) {
            // Selecting the first company is what starts the cascade of combos.
            combo->SelectItem(0);
        } else {
            // No company of this kind: the type list is filled all the same.
            std::vector<std::string> types;
            // An empty list clears the type combo, so no type of the previous kind is still
            // offered.
            FillCombo("DeviceType", types);
        }
    }
}

void NewProjectController::SetAddressDefaults() {
    // The range starts just above the highest station in the project. With devices at 3 and 5, the
    // start is 6 and the end is 7. With no devices, they are 1 and 2.
    int highest = 0;
    for (const auto& d : Context().Project().Devices())
        highest = std::max(highest, static_cast<int>(d->stationAddress));
    if (ui::ControlUI* start = Find("StartAddress")) start->SetText(std::to_string(highest + 1));
    if (ui::ControlUI* end = Find("EndAddress")) {
        end->SetText(std::to_string(highest + 2));
        // The end edit is made read-only whichever option is selected. Choosing MultSelect makes
        // it editable again through SetEditsReadOnly.
        if (auto* edit = dynamic_cast<ui::EditUI*>(end)) edit->SetReadOnly(true);
    }
}

void NewProjectController::SetEditsReadOnly(bool readOnly) {
    // SingleSelect locks both address edits and MultSelect unlocks both. A missing or non-edit
    // control is skipped.
    for (const char* name : {"StartAddress", "EndAddress"})
        if (auto* edit = dynamic_cast<ui::EditUI*>(Find(name))) edit->SetReadOnly(readOnly);
}

void NewProjectController::Notify(ui::Notification& msg) {
    ui::ControlUI* sender = msg.sender;
    // Window init has no sender, so it is handled before the sender check. It fills the friends
    // list with demonstration rows whose texts come from the context's numbered messages.
    if (msg.type == ui::notify::kWindowInit) {
        if (auto* list = dynamic_cast<DeviceTreeList*>(Find("friends")))
            AddDemonstrationRows(*list, [this](int n) { return Context().MessageText(n); });
        return;
    }
    if (!sender) return;
    const std::string& name = sender->GetName();
    // Enter in an address field confirms, like "NewProjectOK".
    if (msg.type == ui::notify::kReturn) {
        Confirm();
        return;
    }
    if (msg.type == ui::notify::kClick) {
        if (name == "closebtn") {
            // The close button also empties the kind page before closing; Cancel does not.
            BuildInto("ProjectType", {});
            shell_.Close();
        } else if (name == "CancelNewProject") {
            shell_.Close();
        } else if (name == "NewProjectOK") {
            Confirm();
        }
    } else if (msg.type == ui::notify::kSelectChanged) {
        // Notifications for options that end up unselected are ignored, so each radio group acts
        // only on the option just chosen.
        if (!IsSelectedOption(sender)) return;
        if (name == "InventerProject")
            SelectKind("Inventer");
        else if (name == "ServoProject")
            SelectKind("Servo");
        else if (name == "SingleSelect")
            SetEditsReadOnly(true);
        else if (name == "MultSelect")
            SetEditsReadOnly(false);
    } else if (msg.type == ui::notify::kItemSelect) {
        // Only combos take part in the cascade; item selections from other controls are ignored.
        if (sender->GetClass() == "ComboUI") OnItemSelect(sender);
    } else if (msg.type == ui::notify::kItemClick) {
        // The clicked row may sit inside nested containers, so the parents are walked up to the
        // nearest DeviceTreeList, which handles the click. A row outside any such list is ignored.
        for (ui::ControlUI* p = sender->GetParent(); p; p = p->GetParent()) {
            if (auto* list = dynamic_cast<DeviceTreeList*>(p)) {
                list->OnItemClick(sender);
                break;
            }
        }
    }
}

void NewProjectController::OnItemSelect(ui::ControlUI* combo) {
    // Each combo records its choice in the wizard selection, then fills and selects the next
    // combo, which brings this method back for that combo.
    CatalogEntry& record = Context().Project().WizardSelection();
    const DeviceCatalog& catalog = Context().Project().GetDeviceCatalog();
    const std::string& name = combo->GetName();
    const std::string text = combo->GetText();
    // Selecting item 0 of a filled combo passes the cascade on; an empty combo ends it there.
    auto select0 = [this](std::string_view comboName) {
        if (auto* c = dynamic_cast<ui::ComboUI*>(Find(comboName)); c && c->GetCount() > 0)
            c->SelectItem(0);
    };
    if (name == "CompanyName") {
        record.company = text;
        // The company does not filter the types: every type of the kind is offered.
        std::vector<std::string> types;
        // Every type of every group of the recorded kind, in catalog order, whichever company was
        // chosen.
        for (const auto& group : catalog)
            if (group->name == record.kind)
                for (const auto& e : group->entries) types.push_back(e->type);
        FillCombo("DeviceType", types);
        select0("DeviceType");
    } else if (name == "DeviceType") {
        record.type = text;
        // Every type is offered kSoftwareVersion as its only version.
        FillCombo("SoftwareVersion", {kSoftwareVersion});
        select0("SoftwareVersion");
    } else if (name == "SoftwareVersion") {
        std::string commType;
        const std::string type = Find("DeviceType") ? Find("DeviceType")->GetText() : "";
        // The communication text comes from the last catalog entry, of any kind, whose type
        // matches the DeviceType combo's text. If none matches, the text is empty and splits into
        // one empty part.
        for (const auto& group : catalog)
            for (const auto& e : group->entries)
                if (e->type == type) commType = e->CommType;
        FillCombo("Combo_CommType", SplitCommType(commType));
        record.Version = kSoftwareVersion;
        select0("Combo_CommType");
    } else if (name == "Combo_CommType") {
        // Both pages are cleared first, so a text missing from kCommPages leaves them empty rather
        // than showing the previous type's pages.
        BuildInto("BasicConfig", {});
        BuildInto("MoreDetailConfig", {});
        for (const CommPages& p : kCommPages) {
            if (text != p.text) continue;
            selectedCommType = p.type;
            BuildInto("BasicConfig", p.basic);
            BuildInto("MoreDetailConfig", p.detail);
            SetAddressDefaults();
        }
        record.CommType = text;
        // The project name field defaults to the chosen device type.
        if (ui::ControlUI* c = Find("ProjectName")) c->SetText(record.type);
        for (const auto& group : catalog) {
            if (group->name != record.kind) continue;
            for (const auto& e : group->entries) {
                // An entry must match the recorded kind, type and version. When several match, the
                // last one's picture and database stay in the selection and in the controls.
                if (e->type != record.type || e->Version != record.Version) continue;
                record.Picture = e->Picture;
                record.Database = e->Database;
                if (ui::ControlUI* c = Find("DevicePicture")) c->SetBkImage(e->Picture);
                if (ui::ControlUI* c = Find("PicturePath")) c->SetText(e->Picture);
                if (ui::ControlUI* c = Find("DataBasePath")) c->SetText(e->Database);
            }
        }
    }
}

bool NewProjectController::CreateDevices(const std::vector<int>& addresses) {
    std::string error;
    // On failure, the wizard stays open and the bus controller's error text follows the database
    // message.
    if (bus_.CreateDevices(Context().Project().WizardSelection(), addresses, &error)) return true;
    shell_.ShowMessage(kTextDatabaseUnreadable, error);
    return false;
}

bool NewProjectController::Confirm() {
    AppContext& ctx = Context();
    // 1. Another communication type than the project's: asked; the devices come either way.
    //    Not while a link is open: the card type would change under it (its cards could no
    //    longer be disconnected), so the wizard says so and stays open.
    if (ctx.Links().GetCommCardType() != selectedCommType) {
        if (const int open = OpenLinkText(ctx)) {
            const bool chinese = ctx.GetLanguage() == kLanguageChinese;
            shell_.ShowMessage(open, chinese ? "连接打开时不能更改通信方式，未添加设备。请先断开"
                                               "连接，或选择当前的通信方式。"
                                             : "The communication type cannot change while a "
                                               "link is connected, so no device was added. "
                                               "Disconnect first, or choose the communication "
                                               "type in use.");
            return false;
        }
        // Only OK changes the card type. Cancelling or closing the box keeps the current type, and
        // the devices are still created.
        if (shell_.ShowMessage(kTextAskChangeCommType) == kResultOk)
            ctx.Links().SetCommCardType(selectedCommType);
    }
    auto used = [&ctx](int address) {
        for (const auto& d : ctx.Project().Devices())
            if (static_cast<int>(d->stationAddress) == address) return true;
        return false;
    };
    // Bounds are inclusive: 0 and 248 are refused, while 1 and 247 are accepted.
    auto inRange = [](int64_t a) { return a >= kLowestStation && a <= kHighestStation; };
    auto text = [this](std::string_view name) {
        ui::ControlUI* c = Find(name);
        return c ? c->GetText() : std::string();
    };
    // With neither option selected, no device is created and the wizard still closes.
    if (IsSelectedOption(Find("SingleSelect"))) {
        // 2. One device.
        const int a = LeadingInt(text("StartAddress"));
        if (!inRange(a)) {
            shell_.ShowMessage(kTextAddressOutOfRange);
            return false;
        }
        if (used(a)) {
            shell_.ShowMessage(kTextAddressInUse);
            return false;
        }
        if (!CreateDevices({a})) return false;
    } else if (IsSelectedOption(Find("MultSelect"))) {
        // 3. A range; an end below the start creates nothing.
        const int64_t s = LeadingInt(text("StartAddress"));
        const int64_t e = LeadingInt(text("EndAddress"));
        // An end below the start skips creation but still reaches Close, so the wizard closes
        // having added nothing.
        if (e >= s) {
            // The size check comes before the bounds check. A range of 1 to 300 is refused as too
            // large. A range of 240 to 250 (11 addresses) passes the size check and is then
            // refused as out of range.
            if (e - s + 1 > kHighestStation) {
                shell_.ShowMessage(kTextRangeTooLarge);
                return false;
            }
            if (!inRange(s) || !inRange(e)) {
                shell_.ShowMessage(kTextAddressOutOfRange);
                return false;
            }
            std::vector<int> addresses;
            // Every address is checked before any is created, so one taken station refuses the
            // whole range and nothing is added.
            for (int64_t a = s; a <= e; ++a) {
                if (used(static_cast<int>(a))) {
                    shell_.ShowMessage(kTextAddressInUse);
                    return false;
                }
                addresses.push_back(static_cast<int>(a));
            }
            if (!CreateDevices(addresses)) return false;
        }
    }
    // 4. Done.
    shell_.Close();
    return true;
}

}  // namespace zmt
