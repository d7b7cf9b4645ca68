#include "monitor/MonitorArea.h"

#include <algorithm>
#include <cstdio>

#include "data/DeviceDatabase.h"
#include "data/TextNumbers.h"
#include "data/Utf8ToAnsi.h"
#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"
#include "ui/UiEvent.h"

namespace zmt {
namespace {

constexpr int kRowHeight = 24;
constexpr int kLabelWidth = 50;
// A label sits this far inside its column on each side.
constexpr int kLabelInset = 5;
// Room above and below a wrapped value.
constexpr int kWrapPadding = 6;
constexpr int kSettingRowHeight = 60;
constexpr int kSettingNameHeight = 30;
constexpr int kSettingGapHeight = 50;
constexpr int kSettingFieldWidth = 75;
constexpr uint32_t kSettingEditBorder = 0x000000FF;

constexpr const char* kCheckBoxAttributes =
    "width=\"16\" height=\"16\" textcolor=\"#FFbac0c5\" hottextcolor=\"#FF386382\" "
    "selectedtextcolor=\"#FF386382\" disabledtextcolor=\"#FFbac0c5\" textpadding=\"20,2,0,0\" "
    "align=\"left\" selectedimage=\"file='checked.png' dest='0,2,16,18'\" "
    "normalimage=\"file='unchecked.png' dest='0,2,16,18'\"";
constexpr const char* kRunButtonAttributes =
    "width=\"75\" height=\"24\" bkimage=\"file='unsel.bmp'\" textcolor=\"#FF000000\" "
    "disabledtextcolor=\"#FFA7A6AA\" align=\"center\" hotimage=\"file='btn_hot.png' "
    "corner='2,3,2,2'\" pushedimage=\"file='btn_push.png' corner='2,5,2,2'\"";

template <class T>
T* As(ui::ControlUI* c) {
    return dynamic_cast<T*>(c);
}

ui::ContainerUI* ChildWithUserData(ui::ControlUI* group, int index, std::string_view data) {
    auto* g = As<ui::ContainerUI>(group);
    if (!g || index >= g->GetCount()) return nullptr;
    ui::ControlUI* c = g->GetItemAt(index);
    if (!c || c->GetUserData() != data) return nullptr;
    return As<ui::ContainerUI>(c);
}

std::unique_ptr<ui::LabelUI> FixedLabel(std::string text, int width, int height) {
    auto l = std::make_unique<ui::LabelUI>();
    l->SetText(std::move(text));
    if (width > 0) l->SetFixedWidth(width);
    l->SetFixedHeight(height);
    return l;
}

template <class Box>
std::unique_ptr<Box> MonitorCheckBox() {
    auto box = std::make_unique<Box>();
    box->ApplyAttributeList(kCheckBoxAttributes);
    return box;
}

// Names of the controls a group builds, for automation and tests: "<Part><station>_<row>".
std::string PartName(const char* part, int station, int row) {
    return std::string(part) + std::to_string(station) + "_" + std::to_string(row);
}

// The normal image of one digit of the station address.
std::string DigitImage(int digit) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "file='ToloNumber.png' dest= '0,0,31,43' source='%d,%d,%d,%d' ",
                  digit * kStationDigitWidth, 0, digit * kStationDigitWidth + kStationDigitWidth,
                  kStationDigitHeight);
    return buf;
}

// The station address in the group's three digit images.
void ShowStationDigits(ui::ContainerUI* station, int address) {
    if (!station) return;
    const int digits[] = {address / 100, (address / 10) % 10, address % 10};
    for (int i = 0; i < 3 && i < station->GetCount(); ++i)
        if (auto* b = As<ui::ButtonUI>(station->GetItemAt(i)))
            b->SetNormalImage(DigitImage(digits[i] % 10));
}

// The parts of the names a group gives its controls (PartName).
constexpr const char* kNamedParts[] = {"StateBit",     "MonitorValue", "MonitorPoll", "Setting",
                                       "SettingWrite", "RunCommand",   "Trend"};

// Renames every control below `c` named for station `from` to the same name for `to`.
void RenameParts(ui::ControlUI* c, int from, int to) {
    const std::string& name = c->GetName();
    for (const char* part : kNamedParts) {
        const std::string prefix = std::string(part) + std::to_string(from) + "_";
        if (name.compare(0, prefix.size(), prefix) == 0) {
            c->SetName(std::string(part) + std::to_string(to) + name.substr(prefix.size() - 1));
            break;
        }
    }
    if (auto* container = As<ui::ContainerUI>(c))
        for (int i = 0; i < container->GetCount(); ++i)
            RenameParts(container->GetItemAt(i), from, to);
}

}  // namespace

ZMT_UI_DEFINE_CLASS(MonitorList) {
    return ui::ClassInfo::Make<MonitorList, ui::ListUI>("MonitorList", "MonitorListUI")
        .Interface<MonitorList>("MonitorList");
}

ZMT_UI_DEFINE_CLASS(MonitorListElement) {
    using C = MonitorListElement;
    return ui::ClassInfo::Make<C, ui::ListContainerElementUI>("MonitorListElement",
                                                              "MonitorListElementUI")
        .Interface<C>("MonitorListElement")
        .State<C>("registeraddress", ui::PropType::Int,
                  [](C& c) { return std::to_string(c.registerAddress); });
}

ZMT_UI_DEFINE_CLASS(PollCheckBox) {
    return ui::ClassInfo::Make<PollCheckBox, ui::CheckBoxUI>("PollCheckBox", "CheckBoxUI");
}

ZMT_UI_DEFINE_CLASS(InventerMonitorGroup) {
    using C = InventerMonitorGroup;
    return ui::ClassInfo::Make<C, ui::HorizontalLayoutUI>("InventerMonitorGroup",
                                                          "InventerMonitorGroupUI")
        .Interface<C>("InventerMonitorGroup")
        .State<C>("macaddress", ui::PropType::Int,
                  [](C& c) { return std::to_string(c.macAddress); });
}

void RegisterMonitorControlClasses() {
    ui::RegisterControlClass(MonitorList::StaticClassInfo());
    ui::RegisterControlClass(MonitorListElement::StaticClassInfo());
    ui::RegisterControlClass(InventerMonitorGroup::StaticClassInfo());
}

void MonitorListElement::SetPos(const ui::Rect& rc, bool needInvalidate) {
    ui::ListContainerElementUI::SetPos(rc, needInvalidate);
    ui::ListUI* list = GetOwner();
    if (!list) return;
    // A wrapping value asks for as many lines as its text needs in its column; the list
    // lays the row out again at that height.
    if (wrapsValue && GetManager() && GetCount() > 1 && list->GetColumnCount() > 1) {
        ui::ControlUI* value = GetItemAt(1);
        const int width = std::max(1, list->GetColumnRect(1).Width() - 2 * kLabelInset);
        const int need =
            std::max(kRowHeight, GetManager()
                                         ->MeasureText(value->GetText(), value->GetFont(), width,
                                                       value->GetTextStyle() | ui::kTextWordBreak)
                                         .cy +
                                     kWrapPadding);
        if (need != GetFixedHeight()) {
            value->SetFixedHeight(need);
            SetFixedHeight(need);  // the list lays the rows out again
        }
    }
    const ui::Rect row = GetPos();
    for (int i = 0; i < GetCount() && i < list->GetColumnCount(); ++i) {
        ui::ControlUI* c = GetItemAt(i);
        const ui::Rect col = list->GetColumnRect(i);
        ui::Rect r;
        if (As<ui::ButtonUI>(c) || As<ui::EditUI>(c)) {
            // Buttons, check boxes and edit fields at their fixed size, centred.
            const int w = c->GetFixedWidth() > 0 ? c->GetFixedWidth() : col.Width();
            const int h = c->GetFixedHeight() > 0 ? c->GetFixedHeight() : row.Height();
            r.left = col.left + (col.Width() - w) / 2;
            r.top = row.top + (row.Height() - h) / 2;
            r.right = r.left + w;
            r.bottom = r.top + h;
        } else {
            // Labels across the column less 5 pixels each side, centred vertically.
            const int h = c->GetFixedHeight() > 0 ? c->GetFixedHeight() : row.Height();
            r.left = col.left + kLabelInset;
            r.right = std::max(r.left, col.right - kLabelInset);
            r.top = row.top + (row.Height() - h) / 2;
            r.bottom = r.top + h;
        }
        c->SetPos(r, needInvalidate);
    }
}

void PollCheckBox::Selected(bool selected, bool notify) {
    const bool changed = selected != IsSelected();
    ui::CheckBoxUI::Selected(selected, notify);
    if (changed && changed_) changed_(selected);
}

void InventerMonitorGroup::DoEvent(ui::UiEvent& event) {
    if (IsMouseEnabled() && pressed_) {
        if (event.type == ui::EventType::ButtonDown) {
            pressed_(*this, Press::Left);
        } else if (event.type == ui::EventType::RightButtonDown) {
            pressed_(*this, Press::Right);
        }
    }
    ui::HorizontalLayoutUI::DoEvent(event);
}

std::unique_ptr<ui::ControlUI> MonitorControlFactory::CreateControl(std::string_view name) {
    if (ui::EqualsNoCase(name, "InventerMonitorGroup"))
        return std::make_unique<InventerMonitorGroup>();
    if (ui::EqualsNoCase(name, "MonitorList")) return std::make_unique<MonitorList>();
    if (ui::EqualsNoCase(name, "MonitorListElement")) return std::make_unique<MonitorListElement>();
    return nullptr;
}

MonitorGroupParts PartsOf(ui::ControlUI* group) {
    MonitorGroupParts p;
    if (auto* lists = ChildWithUserData(group, 0, "MonitorListGroup")) {
        if (lists->GetCount() > 0) p.stateList = As<MonitorList>(lists->GetItemAt(0));
        if (lists->GetCount() > 1) p.valueList = As<MonitorList>(lists->GetItemAt(1));
    }
    p.settingList = As<ui::ListUI>(ChildWithUserData(group, 1, "CommunicationSetting"));
    p.runBar = ChildWithUserData(group, 2, "RunControlGroup");
    p.station = ChildWithUserData(group, 3, "StationAddress");
    p.trendBar = ChildWithUserData(group, 4, "TrendGroup");
    return p;
}

namespace {

// A group's results (see AddMonitorGroup).
constexpr int kGroupBuilt = 1;
constexpr int kGroupRowsMissing = 2;
constexpr int kGroupStateWordsSplit = 3;

// 1. The group for station `address` from the skin's layout (a missing file gives a bare
//    group), appended to `area`; null when the area takes no child.
InventerMonitorGroup* AppendGroupFromLayout(ui::ContainerUI& area, int address,
                                            const std::string& layoutFile) {
    MonitorControlFactory factory;
    ui::LayoutBuilder builder;
    std::unique_ptr<ui::ControlUI> built = builder.BuildFile(layoutFile, &factory);
    std::unique_ptr<InventerMonitorGroup> owned;
    if (auto* g = As<InventerMonitorGroup>(built.get())) {
        built.release();
        owned.reset(g);
    } else {
        owned = std::make_unique<InventerMonitorGroup>();
    }
    owned->macAddress = address;
    owned->SetRegisterAddr(static_cast<unsigned>(address));  // the bus view finds it by this
    owned->SetFixedWidth(1200);
    owned->SetFixedHeight(500);
    owned->SetPadding({0, 0, 0, 0});
    owned->SetBkColor(kGroupBackground);
    return static_cast<InventerMonitorGroup*>(area.Add(std::move(owned)));
}

// 2. The project's device at station `address`, or null.
ProjectDevice* DeviceAtStation(ProjectState& project, int address) {
    for (auto& d : project.Devices())
        if (static_cast<int>(d->stationAddress) == address) return d.get();
    return nullptr;
}

// The trend button (the skin's group layout may have none), named and bound to its group.
void BindTrendButton(ui::ContainerUI* trendBar, InventerMonitorGroup* group, int address,
                     const MonitorGroupCommands& commands) {
    if (!trendBar || trendBar->GetCount() == 0) return;
    ui::ControlUI* trend = trendBar->GetItemAt(0);
    trend->SetName(PartName("Trend", address, 0));
    if (commands.trend)
        trend->SetClickHandler([open = commands.trend, group](ui::ControlUI&) { open(*group); });
}

// 3. The state-word list: one register for all its rows. Answers kGroupBuilt, or why the
//    rows were refused (nothing is added then).
int FillStateList(MonitorList& list, const DeviceDatabase& db, int address,
                  MonitorGroupModel& entry) {
    if (db.stateWords.empty()) return kGroupRowsMissing;
    const int32_t reg = db.stateWords.front().registerAddress;
    for (const auto& s : db.stateWords)
        if (s.registerAddress != reg) return kGroupStateWordsSplit;
    for (const auto& s : db.stateWords) {
        auto row = std::make_unique<MonitorListElement>();
        row->registerAddress = s.registerAddress;
        row->referenceValue = s.reference;
        row->matchKind = s.testKind;
        row->SetFixedHeight(kRowHeight);
        row->Add(FixedLabel(Utf8ToAnsi(s.name), kLabelWidth, kRowHeight));
        auto box = MonitorCheckBox<ui::CheckBoxUI>();
        box->SetName(PartName("StateBit", address, list.GetCount()));
        box->SetEnabled(false);  // only the monitor service sets it
        row->Add(std::move(box));
        list.Add(std::move(row));
        entry.stateRows.push_back(
            {static_cast<uint16_t>(s.registerAddress), s.reference, s.testKind});
    }
    return kGroupBuilt;
}

// One row of the value list: its name, its value and its poll box (which ticks the row in
// `model`); the alarm row has no trend.
void AddValueRow(MonitorList& list, InventerMonitorGroup* group, int address, MonitorModel* model,
                 MonitorGroupModel& entry, const std::string& name, int32_t reg,
                 std::optional<std::string> code, bool isAlarm, std::string unit = {}) {
    const int index = static_cast<int>(entry.valueRows.size());
    auto row = std::make_unique<MonitorListElement>();
    row->registerAddress = reg;
    row->typeCode = code;
    row->SetFixedHeight(kRowHeight);
    row->Add(FixedLabel(name, kLabelWidth, kRowHeight));
    auto value = FixedLabel(" ", kLabelWidth, kRowHeight);
    value->SetName(PartName("MonitorValue", address, index));
    if (isAlarm) {
        // An alarm's text is shown whole: it wraps, and the row grows with it (its tooltip
        // tells it too).
        row->wrapsValue = true;
        value->SetTextStyle(ui::kTextLeft | ui::kTextVCenter | ui::kTextWordBreak);
    } else {
        value->SetTextStyle(ui::kTextLeft | ui::kTextVCenter | ui::kTextSingleLine |
                            ui::kTextEndEllipsis);
    }
    row->Add(std::move(value));
    auto box = MonitorCheckBox<PollCheckBox>();
    box->SetName(PartName("MonitorPoll", address, index));
    // The alarm row is polled from the start: a trip shows without being asked for.
    if (isAlarm) box->Selected(true, false);
    if (model) {
        box->SetChanged([model, group, index](bool selected) {
            model->SetPolled(group->modelGroupId, index, selected);
        });
    }
    row->Add(std::move(box));
    list.Add(std::move(row));
    if (!isAlarm) group->trend->SetRowName(index, name);
    entry.valueRows.push_back(
        {static_cast<uint16_t>(reg), std::move(code), isAlarm, isAlarm, std::move(unit)});
}

// 4. The value list, then the alarm row.
void FillValueList(MonitorList& list, const DeviceDatabase& db, InventerMonitorGroup* group,
                   int address, MonitorModel* model, const MonitorGroupTexts& texts,
                   MonitorGroupModel& entry) {
    for (const auto& m : db.monitorParams)
        AddValueRow(list, group, address, model, entry, Utf8ToAnsi(m.name), m.registerAddress,
                    Utf8ToAnsi(m.dataTypeCode), false, Utf8ToAnsi(m.unit));
    if (db.alarmWords.empty()) return;
    AddValueRow(list, group, address, model, entry, texts.alarmCaption,
                db.alarmWords.front().registerAddress, std::nullopt, true);
    for (const auto& a : db.alarmWords) entry.alarmTexts.emplace(a.number, Utf8ToAnsi(a.name));
}

// One row of the setting list: its name, its edit box and its write button, bound to the
// row.
void AddSettingRow(ui::ListUI& list, const SelfDefRecord& s, InventerMonitorGroup* group,
                   int address, const MonitorGroupTexts& texts,
                   const MonitorGroupCommands& commands, MonitorGroupModel& entry) {
    // The field starts empty: its value is read from the drive (the model asks for it).
    entry.settingRows.push_back({static_cast<uint16_t>(s.registerAddress),
                                 Utf8ToAnsi(s.dataTypeCode), s.minimum, s.maximum});
    auto row = std::make_unique<MonitorListElement>();
    row->registerAddress = s.registerAddress;
    row->typeCode = Utf8ToAnsi(s.dataTypeCode);
    row->minValue = s.minimum;
    row->maxValue = s.maximum;
    row->SetFixedHeight(kSettingRowHeight);
    row->Add(FixedLabel(Utf8ToAnsi(s.name), 0, kSettingNameHeight));
    row->Add(FixedLabel("", 0, kSettingGapHeight));
    const int index = list.GetCount();
    auto edit = std::make_unique<ui::EditUI>();
    edit->SetName(PartName("Setting", address, index));
    edit->SetBorderSize(1);
    edit->SetBorderColor(kSettingEditBorder);
    edit->SetFixedHeight(kRowHeight);
    edit->SetFixedWidth(kSettingFieldWidth);
    row->Add(std::move(edit));
    auto write = std::make_unique<ui::ButtonUI>();
    write->SetName(PartName("SettingWrite", address, index));
    write->SetFixedHeight(kRowHeight);
    write->SetFixedWidth(kSettingFieldWidth);
    write->SetText(texts.writeCaption);
    write->SetNormalImage("file='button_nor.bmp' fade='200'");
    write->SetHotImage("file='button_over.bmp' fade='200'");
    write->SetPushedImage("file='button_down.bmp' fade='200'");
    if (commands.writeSetting) {
        write->SetClickHandler([writeRow = commands.writeSetting, group,
                                r = row.get()](ui::ControlUI&) { writeRow(*group, *r); });
    }
    row->Add(std::move(write));
    list.Add(std::move(row));
}

// 6. The run-control bar: button i is bound to OperateWord record i.
void FillRunBar(ui::ContainerUI& runBar, const DeviceDatabase& db, InventerMonitorGroup* group,
                int address, const MonitorGroupCommands& commands) {
    for (int record = 0; record < static_cast<int>(db.operateWords.size()); ++record) {
        auto b = std::make_unique<ui::ButtonUI>();
        b->ApplyAttributeList(kRunButtonAttributes);
        b->SetText(Utf8ToAnsi(db.operateWords[record].caption));
        b->SetName(PartName("RunCommand", address, runBar.GetCount()));
        if (commands.run) {
            b->SetClickHandler(
                [run = commands.run, group, record](ui::ControlUI&) { run(*group, record); });
        }
        runBar.Add(std::move(b));
    }
}

// 3.-6. The group's lists and bars from the device's database. Answers kGroupBuilt, or why
//       it stopped (what was built stays).
int FillGroup(const MonitorGroupParts& parts, const DeviceDatabase& db, InventerMonitorGroup* group,
              int address, MonitorModel* model, const MonitorGroupTexts& texts,
              const MonitorGroupCommands& commands, MonitorGroupModel& entry) {
    if (parts.stateList) {
        const int result = FillStateList(*parts.stateList, db, address, entry);
        if (result != kGroupBuilt) return result;
    }
    if (parts.valueList) FillValueList(*parts.valueList, db, group, address, model, texts, entry);
    if (parts.settingList) {
        if (db.selfDef.empty()) return kGroupRowsMissing;
        for (const auto& s : db.selfDef)
            AddSettingRow(*parts.settingList, s, group, address, texts, commands, entry);
    }
    if (parts.runBar) FillRunBar(*parts.runBar, db, group, address, commands);
    return kGroupBuilt;
}

}  // namespace

int AddMonitorGroup(ui::ContainerUI& area, int kind, int address, ProjectState& project,
                    MonitorModel* model, const MonitorGroupTexts& texts,
                    const MonitorGroupCommands& commands, const std::string& layoutFile) {
    (void)kind;  // every caller monitors an inverter
    InventerMonitorGroup* group = AppendGroupFromLayout(area, address, layoutFile);
    if (!group) return kGroupBuilt;
    const MonitorGroupParts parts = PartsOf(group);
    // 7. The station address in digit images (before anything can stop the build).
    ShowStationDigits(parts.station, address);
    // Without a device at the station the group stays empty.
    ProjectDevice* device = DeviceAtStation(project, address);
    BindTrendButton(parts.trendBar, group, address, commands);
    if (!device || !device->database) return kGroupBuilt;
    // The model learns the group with what was built of it, also when the build stopped.
    MonitorGroupModel entry;
    entry.macAddress = static_cast<uint32_t>(address);
    const int result =
        FillGroup(parts, *device->database, group, address, model, texts, commands, entry);
    if (model) group->modelGroupId = model->AddGroup(std::move(entry));
    FitGroupToText(*group);
    return result;
}

void FitGroupToText(InventerMonitorGroup& group) {
    const MonitorGroupParts parts = PartsOf(&group);
    int listsGrown = 0;
    for (ui::ListUI* list :
         {static_cast<ui::ListUI*>(parts.stateList), static_cast<ui::ListUI*>(parts.valueList)})
        if (list) listsGrown = std::max(listsGrown, list->FitColumnsToText());
    const int settingsGrown = parts.settingList ? parts.settingList->FitColumnsToText(true) : 0;
    ui::ControlUI* lists = ChildWithUserData(&group, 0, "MonitorListGroup");
    if (lists) {
        if (group.baseListsWidth < 0) group.baseListsWidth = lists->GetFixedWidth();
        if (group.baseListsWidth > 0) lists->SetFixedWidth(group.baseListsWidth + listsGrown);
    }
    if (group.baseWidth < 0) group.baseWidth = group.GetFixedWidth();
    if (group.baseWidth > 0) group.SetFixedWidth(group.baseWidth + listsGrown + settingsGrown);
}

std::vector<InventerMonitorGroup*> MonitorGroups(ui::ContainerUI& area) {
    std::vector<InventerMonitorGroup*> out;
    for (int i = kMonitorAreaGroupsFrom; i < area.GetCount(); ++i)
        if (auto* g = As<InventerMonitorGroup>(area.GetItemAt(i))) out.push_back(g);
    return out;
}

void ClearMonitorArea(ui::ContainerUI& area, MonitorModel* model) {
    while (area.GetCount() > kMonitorAreaGroupsFrom) {
        if (auto* g = As<InventerMonitorGroup>(area.GetItemAt(kMonitorAreaGroupsFrom)))
            if (model && g->modelGroupId) model->RemoveGroup(g->modelGroupId);
        area.RemoveAt(kMonitorAreaGroupsFrom);
    }
}

bool RemoveMonitorGroup(ui::ContainerUI& area, int address, MonitorModel* model) {
    for (InventerMonitorGroup* g : MonitorGroups(area)) {
        if (g->macAddress != address) continue;
        if (model && g->modelGroupId) model->RemoveGroup(g->modelGroupId);
        area.Remove(g);
        return true;
    }
    return false;
}

bool MoveMonitorGroup(ui::ContainerUI& area, int from, int to, MonitorModel* model) {
    for (InventerMonitorGroup* g : MonitorGroups(area)) {
        if (g->macAddress != from) continue;
        g->macAddress = to;
        g->SetRegisterAddr(static_cast<unsigned>(to));
        ShowStationDigits(PartsOf(g).station, to);
        RenameParts(g, from, to);
        if (model && g->modelGroupId) model->SetStation(g->modelGroupId, static_cast<uint32_t>(to));
        return true;
    }
    return false;
}

namespace {

// `text` with `value` in place of its "%s".
std::string WithText(std::string text, const std::string& value) {
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// A setting row's field takes the drive's value, or says that there is none; the user's
// own text stays.
void ApplySettingRow(const MonitorGroupParts& parts, const MonitorRowNotice& n,
                     const MonitorGroupTexts& texts) {
    if (!parts.settingList || n.row >= parts.settingList->GetCount()) return;
    auto* row = As<MonitorListElement>(parts.settingList->GetItemAt(n.row));
    if (!row || row->settingValue == SettingFieldValue::Typed) return;
    auto* edit = As<ui::EditUI>(row->GetItemAt(kSettingRowEditChild));
    if (!edit) return;
    if (n.failed) {
        row->settingValue = SettingFieldValue::NotRead;
        edit->SetText(texts.settingNotRead);
        edit->SetTextColor(kStaleValueTextColor);
        edit->SetToolTip(WithText(texts.settingReadFailed, FailureText(n, texts)));
    } else {
        row->settingValue = SettingFieldValue::FromDrive;
        edit->SetText(n.text);
        edit->SetTextColor(kValueTextColor);
        edit->SetToolTip(std::string());
    }
}

}  // namespace

std::string FailureText(const MonitorRowNotice& n, const MonitorGroupTexts& texts) {
    if (n.exceptionCode != 0) return WithNumber(texts.refused, n.exceptionCode);
    if (n.reason == kReasonCancelled) return texts.cancelled;
    if (n.reason == kReasonNotSent) return texts.notSent;
    return texts.noAnswer;
}

void ApplyMonitorRow(ui::ContainerUI& area, const MonitorRowNotice& n,
                     const MonitorGroupTexts& texts) {
    for (InventerMonitorGroup* g : MonitorGroups(area)) {
        if (g->modelGroupId != n.groupId) continue;
        const MonitorGroupParts parts = PartsOf(g);
        if (n.kind == MonitorRowNotice::Kind::Setting) {
            ApplySettingRow(parts, n, texts);
            return;
        }
        if (n.kind == MonitorRowNotice::Kind::State) {
            if (!parts.stateList || n.row >= parts.stateList->GetCount()) return;
            auto* row = As<ui::ContainerUI>(parts.stateList->GetItemAt(n.row));
            if (!row || row->GetCount() < 2) return;
            if (auto* box = As<ui::CheckBoxUI>(row->GetItemAt(1))) box->SetCheck(n.checked, false);
            return;
        }
        if (!parts.valueList || n.row >= parts.valueList->GetCount()) return;
        auto* row = As<MonitorListElement>(parts.valueList->GetItemAt(n.row));
        if (!row || row->GetCount() < 3) return;
        auto* box = As<ui::CheckBoxUI>(row->GetItemAt(2));
        auto* label = As<ui::LabelUI>(row->GetItemAt(1));
        // A cleared box stops the display at once, even for a notice already on its way.
        if (!box || !box->IsSelected() || !label) return;
        // Only what changes is set, so that an unchanged value repaints nothing.
        const ui::Color color = n.failed ? kStaleValueTextColor : kValueTextColor;
        if (label->GetTextColor() != color) label->SetTextColor(color);
        std::string tip;
        if (n.failed) {
            tip = FailureText(n, texts);
        } else {
            const bool changed = label->GetText() != n.text;
            label->SetText(n.text);  // repaints only a changed text
            // A wrapping text may need other lines: the row is measured again.
            if (changed && row->wrapsValue) row->NeedUpdate();
            // The alarm row (no type code) tells its text whole in the tooltip as well.
            if (!row->typeCode && n.text != kNoAlarmText) tip = n.text;
            if (n.number) g->trend->Record(n.row, *n.number, n.text);
        }
        if (label->GetToolTip() != tip) label->SetToolTip(std::move(tip));
        return;
    }
}

std::vector<int32_t> PolledRegisters(InventerMonitorGroup& group) {
    std::vector<int32_t> out;
    MonitorList* list = PartsOf(&group).valueList;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        auto* row = As<MonitorListElement>(list->GetItemAt(i));
        auto* box = row && row->GetCount() > 2 ? As<ui::CheckBoxUI>(row->GetItemAt(2)) : nullptr;
        if (box && box->IsSelected()) out.push_back(row->registerAddress);
    }
    return out;
}

void SetPolledRegisters(InventerMonitorGroup& group, const std::vector<int32_t>& registers) {
    MonitorList* list = PartsOf(&group).valueList;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        auto* row = As<MonitorListElement>(list->GetItemAt(i));
        auto* box = row && row->GetCount() > 2 ? As<ui::CheckBoxUI>(row->GetItemAt(2)) : nullptr;
        if (!box) continue;
        const bool polled =
            std::find(registers.begin(), registers.end(), row->registerAddress) != registers.end();
        box->Selected(polled);  // a poll box tells the model itself
    }
}

}  // namespace zmt
