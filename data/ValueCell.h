#pragma once
// What the value formatting needs of a value cell and of the row that holds it, so that
// the rules run without the UI. The parameter, import and monitor rows of the UI
// implement these; PlainValueCell and PlainCellRow are simple stand-alone forms.

#include <cstdint>
#include <optional>
#include <string>

namespace zmt {

class ValueCell {
  public:
    virtual ~ValueCell() = default;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;
    // A drop-down list answers true and its selected position (−1 when none).
    virtual bool IsDropDown() const { return false; }
    virtual int GetCurSel() const { return -1; }
};

class CellRow {
  public:
    virtual ~CellRow() = default;
    // The raw register value (0 to 65535 after any read).
    virtual int32_t RawValue() const = 0;
    // The row's DataTypeCode; no value for rows built without one.
    virtual std::optional<std::string> TypeCode() const = 0;
    virtual int32_t Minimum() const = 0;
    virtual int32_t Maximum() const = 0;
    // The value cell, or null when the row has none.
    virtual ValueCell* Cell() const = 0;
};

class PlainValueCell : public ValueCell {
  public:
    explicit PlainValueCell(std::string text = {}) : text_(std::move(text)) {}
    std::string GetText() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }

  private:
    std::string text_;
};

class PlainDropDownCell : public ValueCell {
  public:
    explicit PlainDropDownCell(int selection = -1) : selection_(selection) {}
    std::string GetText() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }
    bool IsDropDown() const override { return true; }
    int GetCurSel() const override { return selection_; }
    void SetCurSel(int selection) { selection_ = selection; }

  private:
    std::string text_;
    int selection_;
};

struct PlainCellRow : CellRow {
    int32_t raw = 0;
    std::optional<std::string> code;
    int32_t minimum = 0;
    int32_t maximum = 0;
    ValueCell* cell = nullptr;  // not owned

    int32_t RawValue() const override { return raw; }
    std::optional<std::string> TypeCode() const override { return code; }
    int32_t Minimum() const override { return minimum; }
    int32_t Maximum() const override { return maximum; }
    ValueCell* Cell() const override { return cell; }
};

}  // namespace zmt
