// The six rows of the mode table.

#include "core/modes.h"

#include <stdexcept>

namespace mozaika {

const std::array<ModeRow, kModeCount> &modeTable()
{
    // Values are stored, not computed: CellCount = (GridLast + 1)^2 and
    // TileSize * (GridLast + 1) = 348 hold for every row.
    // Its length is the table's type: a row too few or too many does not compile.
    static const auto rows = std::to_array<ModeRow>({
        {"Im_2x2", {1, 4, 174, 0, "Im_2x2_lines", "Panel2", "Im_Obrazetz2", "Im12_", "Im22_",
                    "ComboBox2", "Images\\Diruriz\\2x2\\"}},
        {"Im_3x3", {2, 9, 116, 0, "Im_3x3_lines", "Panel3", "Im_Obrazetz3", "Im13_", "Im23_",
                    "ComboBox3", "Images\\Diruriz\\3x3\\"}},
        {"Im_4x4", {3, 16, 87, 0, "Im_4x4_lines", "Panel4", "Im_Obrazetz4", "Im14_", "Im24_",
                    "ComboBox4", "Images\\Diruriz\\4x4\\"}},
        {"Im_povorot_2x2", {1, 4, 174, 50, "Im_p_2x2_lines", "Panel_povorot_2", "ImP_Obrazetz2", "ImP12_",
                            "ImP22_", "ComboBox_Pov2", "Images\\Diruriz\\Povorot_2x2\\"}},
        {"Im_povorot_3x3", {2, 9, 116, 50, "Im_p_3x3_lines", "Panel_povorot_3", "ImP_Obrazetz3", "ImP13_",
                            "ImP23_", "ComboBox_Pov3", "Images\\Diruriz\\Povorot_3x3\\"}},
        {"Im_povorot_4x4", {3, 16, 87, 50, "Im_p_4x4_lines", "Panel_povorot_4", "ImP_Obrazetz4", "ImP14_",
                            "ImP24_", "ComboBox_Pov4", "Images\\Diruriz\\Povorot_4x4\\"}},
    });
    static_assert(std::tuple_size_v<decltype(rows)> == kModeCount, "a row for every mode");
    return rows;
}

const ModeRow *findMode(const QString &button)
{
    for (const ModeRow &row : modeTable())
        if (row.button.compare(button, Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

std::size_t rowIndex(const ModeRow &row)
{
    const std::ptrdiff_t index = &row - modeTable().data();
    if (index >= 0 && index < std::ptrdiff_t(kModeCount))
        return std::size_t(index);
    // A copy of a row: the same whole row.
    for (std::size_t i = 0; i < kModeCount; ++i)
        if (modeTable()[i] == row)
            return i;
    throw std::out_of_range("not a row of the mode table");
}

} // namespace mozaika
