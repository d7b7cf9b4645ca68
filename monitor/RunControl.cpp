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
    FrameQueue* transmit = env.transmitQueue ? env.transmitQueue() : nullptr;
    if (!transmit || !env.priorityQueue) return false;
    transmit->Clear();
    const CommFrame frame = MakeWriteRequest(station, static_cast<uint16_t>(reg & 0xFFFF),
                                             static_cast<uint16_t>(value & 0xFFFF));
    if (env.commandSent) env.commandSent(station, frame.RegisterAddress());
    return env.priorityQueue->Push(frame);
}

ui::ControlUI* Up(ui::ControlUI* c, int levels) {
    for (int i = 0; c && i < levels; ++i) c = c->GetParent();
    return c;
}

}  // namespace

bool SendRunCommand(ui::ControlUI* sender, const RunControlEnv& env) {
    // 1. The link must be open.
    if (!LinkCheck(env)) return false;
    // 2. The button's index in its bar.
    ui::ContainerUI* bar = sender ? sender->GetParent() : nullptr;
    if (!bar) return false;
    const int index = bar->GetItemIndex(sender);
    if (index < 0) return false;
    // 3. The bar's group.
    auto* group = dynamic_cast<InventerMonitorGroup*>(bar->GetParent());
    if (!group || !env.project) return false;
    // 4, 5. The device of the group's station and its OperateWord record of that index.
    for (auto& d : env.project->Devices()) {
        if (static_cast<int32_t>(d->stationAddress) != group->macAddress) continue;
        if (!d->database) return false;
        const auto& words = d->database->operateWords;
        if (index >= static_cast<int>(words.size())) return false;
        // 6. Send it.
        return CommandSend(env, static_cast<uint32_t>(group->macAddress),
                           words[index].registerAddress, words[index].commandValue);
    }
    return false;
}

bool WriteSettingRow(ui::ControlUI* sender, const RunControlEnv& env) {
    // 1. The link must be open.
    if (!LinkCheck(env)) return false;
    // 2. The row whose write button (child 3) is the sender.
    auto* list = dynamic_cast<ui::ListUI*>(Up(sender, 3));
    if (!list) return false;
    MonitorListElement* row = nullptr;
    for (int i = 0; i < list->GetCount() && !row; ++i) {
        auto* r = dynamic_cast<MonitorListElement*>(list->GetItemAt(i));
        if (r && r->GetCount() > 3 && r->GetItemAt(3) == sender) row = r;
    }
    if (!row) return false;
    // 3. Row → list body → list → group, and its edit field.
    auto* group = dynamic_cast<InventerMonitorGroup*>(Up(row, 3));
    auto* edit = dynamic_cast<ui::EditUI*>(row->GetItemAt(2));
    if (!group || !edit) return false;
    // 4. The value: the field's parse; the default after a range message or without a code.
    int32_t value = row->GetDefaultValue();
    if (row->typeCode) {
        EditCell cell(edit);
        PlainCellRow cellRow;
        cellRow.code = row->typeCode;
        cellRow.minimum = row->minValue;
        cellRow.maximum = row->maxValue;
        cellRow.cell = &cell;
        value = ParseCellValue(&cellRow);
        const std::string& text = edit->GetText();
        if (text == kTextTooSmall || text == kTextTooLarge) value = row->GetDefaultValue();
    }
    // 5. Send it.
    return CommandSend(env, static_cast<uint32_t>(group->macAddress), row->registerAddress, value);
}

void ValidateSettingRow(ui::ControlUI* edit) {
    auto* row = edit ? dynamic_cast<MonitorListElement*>(edit->GetParent()) : nullptr;
    if (!row || !row->typeCode || !IsKnownDataTypeCode(*row->typeCode)) return;
    EditCell cell(edit);
    ValidateCellInput(&cell, *row->typeCode, row->minValue, row->maxValue);
}

}  // namespace zmt
