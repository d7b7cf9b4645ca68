#include "monitor/RunControl.h"

#include "core/CommFrame.h"
#include "data/CellFormat.h"
#include "data/DeviceDatabase.h"
#include "monitor/MonitorArea.h"

namespace zmt {
namespace {

// The edit field of a setting row as a value cell.
class EditCell : public ValueCell {
  public:
    explicit EditCell(ui::ControlUI* edit) : edit_(edit) {}
    std::string GetText() const override { return edit_->GetText(); }
    void SetText(const std::string& text) override { edit_->SetText(text); }

  private:
    ui::ControlUI* edit_;
};

bool LinkCheck(const RunControlEnv& env) {
    const int text = env.linkClosedText ? env.linkClosedText() : 0;
    if (text == 0) return true;
    if (env.showMessage) env.showMessage(text);
    return false;
}

bool CommandSend(const RunControlEnv& env, uint32_t station, int32_t reg, int32_t value) {
    if (!env.cancelLinkQueue || !env.priorityQueue || !env.cancelLinkQueue()) return false;
    CommFrame frame = MakeWriteRequest(station, static_cast<uint16_t>(reg & 0xFFFF),
                                       static_cast<uint16_t>(value & 0xFFFF));
    frame.origin = kOriginMonitor;  // a refusal is told by the monitor service
    if (env.commandSent) env.commandSent(station, frame.RegisterAddress());
    return env.priorityQueue->Push(frame);
}

constexpr int kLanguageChineseText = 2;

// The setting row of a setting row's edit field, or null.
MonitorListElement* SettingRowOf(ui::ControlUI* edit) {
    auto* row = edit ? dynamic_cast<MonitorListElement*>(edit->GetParent()) : nullptr;
    // Only the row's edit field: its other controls (the Write button) lose the focus too.
    if (!row || row->GetItemAt(kSettingRowEditChild) != edit) return nullptr;
    return row;
}

std::string EnvText(const RunControlEnv& env, int n, const char* english) {
    return env.text ? env.text(n) : std::string(english);
}

// Whether `text` is one of the messages the validation writes into a cell.
bool IsCellMessage(const std::string& text) {
    for (const char* m :
         {kTextDatabaseError, kTextTooSmall, kTextTooLarge, kTextNotFit, kTextInputError})
        if (text == m) return true;
    return false;
}

}  // namespace

bool SendRunCommand(const InventerMonitorGroup& group, int record, const RunControlEnv& env) {
    // 1. The link must be open.
    if (!LinkCheck(env)) return false;
    if (record < 0 || !env.project) return false;
    // 2, 3. The device of the group's station and its OperateWord record.
    for (auto& d : env.project->Devices()) {
        if (static_cast<int32_t>(d->stationAddress) != group.macAddress) continue;
        if (!d->database) return false;
        const auto& words = d->database->operateWords;
        if (record >= static_cast<int>(words.size())) return false;
        // 4. Send it.
        return CommandSend(env, static_cast<uint32_t>(group.macAddress),
                           words[record].registerAddress, words[record].commandValue);
    }
    // A group whose station no device has sends nothing, and says so.
    if (env.tell) {
        const std::string station = std::to_string(group.macAddress);
        env.tell(env.language && env.language() == kLanguageChineseText
                     ? "站 " + station + "：项目中没有该站号的设备，命令未发送。"
                     : "Station " + station +
                           ": no device of the project has this station; nothing sent.");
    }
    return false;
}

bool WriteSettingRow(const InventerMonitorGroup& group, MonitorListElement& row,
                     const RunControlEnv& env) {
    // 1. The link must be open.
    if (!LinkCheck(env)) return false;
    // 2. The row's edit field.
    auto* edit = dynamic_cast<ui::EditUI*>(row.GetItemAt(kSettingRowEditChild));
    if (!edit) return false;
    // 3. The value: only what the field's validation accepts for the row's code and limits.
    //    Anything else is never written (it would reach the drive as 0 or as the default):
    //    the row and the status bar say why.
    const std::string& text = edit->GetText();
    std::string why;
    int32_t value = 0;
    const bool chinese = env.language && env.language() == kLanguageChineseText;
    // The field holds no value of the drive's (it is still being read, or could not be) and
    // none of the user's.
    const bool valueUnknown = (row.settingValue == SettingFieldValue::Unknown ||
                               row.settingValue == SettingFieldValue::NotRead) &&
                              (text.find_first_not_of(" \t") == std::string::npos ||
                               text == EnvText(env, kTextSettingNotRead, "Not read"));
    if (!row.typeCode || !IsKnownDataTypeCode(*row.typeCode)) {
        why = chinese ? "该设定没有已知的数据类型" : "this setting has no known data type";
    } else if (valueUnknown) {
        why = EnvText(env, kTextSettingValueUnknown,
                      "the drive's value is not known: type the value to write");
    } else if (text.find_first_not_of(" \t") == std::string::npos) {
        why = chinese ? "输入框为空" : "the field is empty";
    } else {
        EditCell cell(edit);
        PlainCellRow cellRow;
        cellRow.code = row.typeCode;
        cellRow.minimum = row.minValue;
        cellRow.maximum = row.maxValue;
        cellRow.cell = &cell;
        bool valid = false;
        value = ParseCellValue(&cellRow, &valid);
        if (!valid) {
            // The message the validation left in the field, or the verdict it would give,
            // without touching the field.
            PlainValueCell verdict(text);
            if (!IsCellMessage(text))
                ValidateCellInput(&verdict, *row.typeCode, row.minValue, row.maxValue);
            why = (chinese ? "输入无效（" : "the field holds no valid value (") +
                  verdict.GetText() + (chinese ? "）" : ")");
        }
    }
    if (!why.empty()) {
        ui::ControlUI* name = row.GetItemAt(0);
        const std::string told =
            SettingNotWrittenText(group.macAddress, name ? name->GetText() : std::string(), why,
                                  chinese ? kLanguageChineseText : 1);
        edit->SetToolTip(told);
        if (env.tell) env.tell(told);
        return false;
    }
    if (!edit->GetToolTip().empty()) edit->SetToolTip(std::string());
    // 4. Send it.
    if (!CommandSend(env, static_cast<uint32_t>(group.macAddress), row.registerAddress, value))
        return false;
    // What was written is what the drive holds now: the next read of it replaces the text.
    row.settingValue = SettingFieldValue::FromDrive;
    return true;
}

std::string SettingNotWrittenText(int station, const std::string& setting, const std::string& why,
                                  int language) {
    if (language == kLanguageChineseText)
        return "站 " + std::to_string(station) + "，" + setting + "：未写入，" + why + "。";
    return "Station " + std::to_string(station) + ", " + setting + ": nothing written, " + why +
           ".";
}

void ValidateSettingRow(ui::ControlUI* edit) {
    MonitorListElement* row = SettingRowOf(edit);
    if (!row || row->settingValue == SettingFieldValue::NotRead) return;
    if (!row->typeCode || !IsKnownDataTypeCode(*row->typeCode)) return;
    EditCell cell(edit);
    ValidateCellInput(&cell, *row->typeCode, row->minValue, row->maxValue);
}

void SettingFieldFocused(ui::ControlUI* edit) {
    MonitorListElement* row = SettingRowOf(edit);
    if (!row || row->settingValue != SettingFieldValue::NotRead) return;
    // The text that says so goes; its tooltip keeps telling why until the user types.
    edit->SetText(std::string());
    edit->SetTextColor(kValueTextColor);
}

void SettingFieldTyped(ui::ControlUI* edit) {
    MonitorListElement* row = SettingRowOf(edit);
    if (!row || row->settingValue == SettingFieldValue::Typed) return;
    row->settingValue = SettingFieldValue::Typed;
    edit->SetTextColor(kValueTextColor);
    edit->SetToolTip(std::string());
}

}  // namespace zmt
