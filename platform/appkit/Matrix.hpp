// Matrices: a grid of button cells, rows by columns, made from a prototype
// cell. In radio mode at most one cell is on, the selected one; selecting a
// cell turns the others off.
#pragma once

#include <vector>

#include "platform/appkit/Button.hpp"
#include "platform/appkit/Control.hpp"

namespace ns {

// A button as a cell of a matrix: a title in a font, a type and a state.
class ButtonCell final : public Object {
public:
    ButtonCell();

    Ref<String> title() const { return title_; }
    void setTitle(const Ref<String>& title);
    NSButtonType buttonType() const noexcept { return type_; }
    void setButtonType(NSButtonType type) { type_ = type; }
    NSControlStateValue state() const noexcept { return state_; }
    void setState(NSControlStateValue state) { state_ = state; }
    const Ref<Font>& font() const noexcept { return font_; }
    void setFont(const Ref<Font>& font) { font_ = font; }

    // The room the cell needs: its title in its font, beside the mark of a
    // switch or radio cell.
    Size cellSize() const;

    // A new cell with the same title, type, state and font.
    Ref<ButtonCell> copyCell() const;
    std::string_view className() const override;

private:
    Ref<String> title_;
    NSButtonType type_ = NSButtonTypeMomentaryPushIn;
    NSControlStateValue state_ = NSControlStateValueOff;
    Ref<Font> font_;
};

enum NSMatrixMode : unsigned long {
    NSRadioModeMatrix = 0,
    NSHighlightModeMatrix = 1,
    NSListModeMatrix = 2,
    NSTrackModeMatrix = 3,
};

class Matrix final : public Control {
public:
    // rows × columns copies of prototype, filling frame: each cell is the
    // frame's size divided among them.
    Matrix(Rect frame, NSMatrixMode mode, const Ref<ButtonCell>& prototype, long rows, long columns);

    NSMatrixMode mode() const noexcept { return mode_; }
    long numberOfRows() const noexcept { return rows_; }
    long numberOfColumns() const noexcept { return columns_; }
    // The cell there, or absent outside the grid.
    Ref<ButtonCell> cellAtRow(long row, long column) const;
    Size cellSize() const noexcept { return cellSize_; }

    // Makes the cell there the selected one (in radio mode, the one cell
    // that is on). A place outside the grid, -1 among them, selects none.
    void selectCellAtRow(long row, long column);
    // The selected cell, or absent; its row and column, or -1.
    Ref<ButtonCell> selectedCell() const { return cellAtRow(selectedRow_, selectedColumn_); }
    long selectedRow() const noexcept { return selectedRow_; }
    long selectedColumn() const noexcept { return selectedColumn_; }

    // Makes every cell as large as the largest cell needs, and the frame just
    // large enough for the grid; the origin stays.
    void sizeToFit();

    bool acceptsFirstResponder() const override { return true; }
    std::string_view className() const override;

private:
    NSMatrixMode mode_;
    long rows_, columns_;
    std::vector<Ref<ButtonCell>> cells_;  // row by row
    Size cellSize_;
    long selectedRow_ = -1;
    long selectedColumn_ = -1;
};

}  // namespace ns
