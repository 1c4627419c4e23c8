// Button cells and matrices of them.
#include "platform/appkit/Matrix.hpp"

#include <algorithm>

#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/StringDrawing.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

// The mark of a switch or radio cell with the gap before its title, and the
// least height of a cell.
constexpr double kMarkWidth = 22;
constexpr double kLeastCellHeight = 18;
// The margins of a push cell's title.
constexpr double kPushMargins = 24;

}  // namespace

ButtonCell::ButtonCell() : title_(u"Button"_s), font_(Font::systemFontOfSize(Font::systemFontSize())) {}

void ButtonCell::setTitle(const Ref<String>& title) { title_ = title ? cast<String>(title->copy()) : String::empty(); }

Size ButtonCell::cellSize() const {
    const auto text = sizeWithAttributes(
        title_, font_ ? Dictionary::withEntries({{String::withUnits(NSFontAttributeName), font_}}) : nullptr);
    const bool marked = type_ == NSButtonTypeSwitch || type_ == NSButtonTypeRadio;
    return Size{text.width + (marked ? kMarkWidth : kPushMargins), std::max(text.height, kLeastCellHeight)};
}

Ref<ButtonCell> ButtonCell::copyCell() const {
    auto cell = std::make_shared<ButtonCell>();
    cell->title_ = title_;
    cell->type_ = type_;
    cell->state_ = state_;
    cell->font_ = font_;
    return cell;
}

std::string_view ButtonCell::className() const { return "NSButtonCell"; }

Matrix::Matrix(Rect frame, NSMatrixMode mode, const Ref<ButtonCell>& prototype, long rows, long columns)
    : Control(frame), mode_(mode), rows_(std::max(rows, 0L)), columns_(std::max(columns, 0L)) {
    const auto model = prototype ? prototype : std::make_shared<ButtonCell>();
    for (long i = 0; i < rows_ * columns_; ++i) cells_.push_back(model->copyCell());
    if (rows_ > 0 && columns_ > 0)
        cellSize_ =
            Size{frame.size.width / static_cast<double>(columns_), frame.size.height / static_cast<double>(rows_)};
}

Ref<ButtonCell> Matrix::cellAtRow(long row, long column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

void Matrix::selectCellAtRow(long row, long column) {
    const auto chosen = cellAtRow(row, column);
    selectedRow_ = chosen ? row : -1;
    selectedColumn_ = chosen ? column : -1;
    if (mode_ == NSRadioModeMatrix)
        for (const auto& cell : cells_) cell->setState(cell == chosen ? NSControlStateValueOn : NSControlStateValueOff);
    else if (chosen)
        chosen->setState(NSControlStateValueOn);
    didChange();
}

void Matrix::sizeToFit() {
    Size largest;
    for (const auto& cell : cells_) {
        const auto size = cell->cellSize();
        largest = Size{std::max(largest.width, size.width), std::max(largest.height, size.height)};
    }
    cellSize_ = largest;
    setFrameSize(Size{largest.width * static_cast<double>(columns_), largest.height * static_cast<double>(rows_)});
}

std::string_view Matrix::className() const { return "NSMatrix"; }

}  // namespace ns
