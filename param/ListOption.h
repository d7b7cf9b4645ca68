#pragma once
// The rows of the parameter lists: ListOption (one parameter of the main window's
// "ParameterList", eleven children in the list's columns) and ParameterInputItem (a row of
// the import window, three children). Both carry the parameter's DataTypeCode and limits,
// its register address (RegisterAddr) and the raw value last known (Register), and lay
// child i out in column i of the list that owns them.

#include <cstdint>
#include <optional>
#include <string>

#include "data/ValueCell.h"
#include "ui/ListUI.h"

namespace zmt {

// Children of a ListOption, by position.
inline constexpr int kRowCheckBox = 0;
inline constexpr int kRowCode = 1;
inline constexpr int kRowName = 2;
inline constexpr int kRowValue = 3;
inline constexpr int kRowReadButton = 4;
inline constexpr int kRowWriteButton = 5;
inline constexpr int kRowDetailButton = 6;
inline constexpr int kRowMinimum = 7;
inline constexpr int kRowMaximum = 8;
inline constexpr int kRowDefault = 9;
inline constexpr int kRowNote = 10;
inline constexpr int kRowChildCount = 11;
// Children of a ParameterInputItem.
inline constexpr int kInputRowCode = 0;
inline constexpr int kInputRowName = 1;
inline constexpr int kInputRowValue = 2;

// The value cell of a row (its edit box or drop-down list) as the value formatting sees it.
class RowValueCell : public ValueCell {
  public:
    explicit RowValueCell(const ui::ContainerUI* row, int child) : row_(row), child_(child) {}
    std::string GetText() const override;
    void SetText(const std::string& text) override;
    bool IsDropDown() const override;
    int GetCurSel() const override;
    ui::ControlUI* Control() const;

  private:
    const ui::ContainerUI* row_;  // the row that owns this cell adapter
    int child_;
};

// What both row classes add to a list container element.
class ParameterRowBase : public ui::ListContainerElementUI, public CellRow {
  public:
    explicit ParameterRowBase(int valueChild) : cell_(this, valueChild) {}

    void SetDataTypeCode(std::optional<std::string> code) { dataTypeCode_ = std::move(code); }
    const std::optional<std::string>& GetDataTypeCode() const { return dataTypeCode_; }
    void SetMaximum(int32_t v) { maximum_ = v; }
    void SetMinimum(int32_t v) { minimum_ = v; }

    // CellRow
    int32_t RawValue() const override { return GetRegister(); }
    std::optional<std::string> TypeCode() const override { return dataTypeCode_; }
    int32_t Minimum() const override { return minimum_; }
    int32_t Maximum() const override { return maximum_; }
    ValueCell* Cell() const override;

    // Child i in column i of the owning list: buttons, check boxes, edit boxes and
    // drop-down lists at their fixed size centred in the column and the row; labels at their
    // fixed height, centred vertically, 5 pixels inside both column edges.
    void SetPos(const ui::Rect& rc, bool needInvalidate = true) override;

  private:
    std::optional<std::string> dataTypeCode_;
    int32_t maximum_ = 0;
    int32_t minimum_ = 0;
    mutable RowValueCell cell_;
};

// Where the value a parameter row holds came from. A row's value cell starts empty and its
// register holds the parameter's default: such a value nobody meant is never written.
enum class RowValueOrigin {
    None,      // nothing known: never read, never imported (the cell is empty until typed in)
    Read,      // the drive's, read (or echoed by a write)
    Imported,  // taken from a parameter file by the import's "Confirm", not yet written
};

class ListOption : public ParameterRowBase {
  public:
    ListOption() : ParameterRowBase(kRowValue) {}
    std::string_view GetClass() const override { return "ListOptionUI"; }
    void* GetInterface(std::string_view name) override;

    RowValueOrigin ValueOrigin() const { return origin_; }
    void SetValueOrigin(RowValueOrigin origin) { origin_ = origin; }

  private:
    RowValueOrigin origin_ = RowValueOrigin::None;
};

class ParameterInputItem : public ParameterRowBase {
  public:
    ParameterInputItem() : ParameterRowBase(kInputRowValue) {}
    std::string_view GetClass() const override { return "ParameterInputItemUI"; }
    void* GetInterface(std::string_view name) override;
};

}  // namespace zmt
