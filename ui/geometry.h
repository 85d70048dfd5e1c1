#pragma once

// Where the controls of both windows are, in pixels: the one place the
// windows, the tests and the tools take them from. Panel parts are relative
// to their 800 x 600 panel, which each window centres on the screen; the
// grids' slots are in core/layout.h.

#include "core/modes.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

namespace mozaika::ui::geometry {

// Every window's content: one panel of this size, centred on the screen.
constexpr QSize kPanel{800, 600};

// Left/top of the panel on a screen of that size; each half is computed in
// floating point and truncated toward zero (1,025 pixels wide gives 112,
// 799 gives 0).
constexpr QPoint panelOrigin(QSize screen)
{
    return {int((screen.width() - kPanel.width()) / 2.0), int((screen.height() - kPanel.height()) / 2.0)};
}

// ---- the menu -------------------------------------------------------------

constexpr QSize kModeButton{78, 50};
// The mode buttons' places, in the order of the mode table (the buttons are
// named by its rows): one for each row, which the compiler checks.
constexpr auto kModeButtons = std::to_array<QPoint>({
    {353, 66}, {353, 130}, {353, 194}, {353, 298}, {353, 362}, {353, 426},
});
static_assert(kModeButtons.size() == kModeCount, "a mode button's place for every mode");
struct NamedPlace {
    const char *name;
    QPoint at;
};
// Copies of the mode pictures on the window itself, behind the panel.
constexpr NamedPlace kHiddenModePictures[] = {{"Image5", {353, 114}}, {"Image4", {353, 162}}, {"Image3", {353, 218}}};
constexpr QRect kMenuTitle{193, 2, 408, 47};
constexpr QRect kExitButton{360, 504, 75, 25};
constexpr QRect kMenuLineTop{107, 53, 577, 1};
constexpr QRect kMenuLineBottom{107, 584, 577, 1};

// ---- a puzzle panel -------------------------------------------------------

constexpr QRect kPuzzleTitle{361, 2, 78, 50};
constexpr QRect kChoiceCaption{114, 64, 152, 20};
constexpr QRect kPictureList{274, 64, 409, 24};
// The open list: entries of this height, this many in view, hanging below
// the box.
constexpr int kEntryHeight = 16;
constexpr int kEntriesShown = 8;
constexpr QRect kSampleCaption{366, 514, 68, 21};
constexpr QRect kSample{340, 464, 120, 120};
constexpr QRect kBackPicture{536, 488, 141, 39};
// The five separator lines, "1" to "5" of the mode's line prefix.
constexpr QRect kPanelLines[] = {{107, 53, 577, 1}, {23, 463, 754, 1}, {339, 464, 1, 120}, {460, 464, 1, 120},
                                 {107, 584, 577, 1}};

} // namespace mozaika::ui::geometry
