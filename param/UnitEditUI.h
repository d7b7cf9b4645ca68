#pragma once
// The edit box of a parameter's value with the parameter's unit drawn at its right end
// ("50.00" with "Hz" beside it). The unit is not part of the text: reading, validating
// and writing the value see the number only.

#include <string>

#include "ui/Controls.h"

namespace zmt {

class UnitEditUI : public ui::EditUI {
  public:
    void SetUnit(std::string unit);
    const std::string& GetUnit() const { return unit_; }
    void PaintText(ui::Painter& painter) override;

  private:
    std::string unit_;
};

}  // namespace zmt
