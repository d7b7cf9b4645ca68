#include "param/UnitEditUI.h"

#include "ui/Painter.h"

namespace zmt {

namespace {
constexpr ui::Color kUnitColor = 0xFF7A8593;  // grey, apart from the value
}

void UnitEditUI::SetUnit(std::string unit) {
    if (unit == unit_) return;
    unit_ = std::move(unit);
    Invalidate();
}

void UnitEditUI::PaintText(ui::Painter& painter) {
    ui::EditUI::PaintText(painter);
    // Only beside a value: an empty cell or a message ("Value too large!") has no unit.
    const std::string& text = GetText();
    if (unit_.empty() || text.empty() || text.back() == '!') return;
    painter.DrawText(pos_.Deflate(GetTextPadding()), unit_, GetFont(), kUnitColor,
                     ui::kTextRight | ui::kTextVCenter | ui::kTextSingleLine);
}

}  // namespace zmt
