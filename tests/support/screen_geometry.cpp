// Prints where the controls of both windows are on a screen, as shell
// assignments of "x y" centres, for the tests and tools that play the real
// program with a mouse:
//   eval "$(screen_geometry 1024 768)"; xdotool mousemove $menu_Im_2x2 click 1
// With a third argument, the display scaling Qt applies: the windows are laid
// out on the screen's size divided by it, and the places printed are the
// screen's own pixels.
// menu_<control>, puzzle_<control> (puzzle_entry_<i> for the open list's
// entries), slot_<slot name> for every grid slot of every mode, and for each
// mode first_tile_<button> and first_cell_<button> (the top-left slot of each
// grid), panel_at (the panels' top-left corner) and bare (a point of bare
// panel on every panel); and the colours the screen shows as "red green
// blue": panel_colour, blank_cell; frame_bgr, a cleared cell's silver border
// as a bitmap file holds it.

#include "core/layout.h"
#include "ui/appearance.h"
#include "ui/geometry.h"

#include <cstdio>
#include <cstdlib>

using namespace mozaika;
namespace geometry = mozaika::ui::geometry;

namespace {

QPoint origin;
double scale = 1;

void say(const char *prefix, const char *name, QPoint local)
{
    const QPoint at = origin + local;
    std::printf("%s%s=\"%d %d\"\n", prefix, name, int(at.x() * scale), int(at.y() * scale));
}

void say(const char *prefix, const char *name, const QRect &local) { say(prefix, name, local.center()); }

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: screen_geometry WIDTH HEIGHT [SCALE]\n");
        return 2;
    }
    scale = argc == 4 ? std::atof(argv[3]) : 1.0;
    if (scale <= 0)
        scale = 1;
    origin = geometry::panelOrigin(QSize(int(std::atoi(argv[1]) / scale), int(std::atoi(argv[2]) / scale)));
    std::printf("panel_at=\"%d %d\"\n", int(origin.x() * scale), int(origin.y() * scale));
    const auto colour = [](const char *name, QRgb rgb) {
        std::printf("%s=\"%d %d %d\"\n", name, qRed(rgb), qGreen(rgb), qBlue(rgb));
    };
    colour("panel_colour", ui::PanelColour);
    colour("blank_cell", CellColour);
    std::printf("frame_bgr=\"%02x%02x%02x\"\n", qBlue(FrameColour), qGreen(FrameColour), qRed(FrameColour));
    // Points of bare panel just inside its four corners.
    const int inset = 8;
    say("", "panel_top_left", QPoint(inset, inset));
    say("", "panel_top_right", QPoint(geometry::kPanel.width() - 1 - inset, inset));
    say("", "panel_bottom_left", QPoint(inset, geometry::kPanel.height() - 1 - inset));
    say("", "panel_bottom_right", QPoint(geometry::kPanel.width() - 1 - inset, geometry::kPanel.height() - 1 - inset));
    // Points just outside it, top left and bottom right.
    say("", "outside_top_left", QPoint(-3, -3));
    say("", "outside_bottom_right", QPoint(geometry::kPanel.width() + 2, geometry::kPanel.height() + 2));
    say("", "bare", QPoint(20, 300));
    for (const ModeRow &row : modeTable())
        say("menu_", row.button.toLatin1().constData(), QRect(geometry::kModeButtons[rowIndex(row)], geometry::kModeButton));
    say("menu_", "BitBtn1", geometry::kExitButton);
    say("puzzle_", "list", geometry::kPictureList);
    say("puzzle_", "back", geometry::kBackPicture);
    say("puzzle_", "sample", geometry::kSample);
    const int firstEntry = geometry::kPictureList.bottom() + 2;
    for (int i = 0; i < geometry::kEntriesShown; ++i) {
        const QByteArray name = "entry_" + QByteArray::number(i);
        say("puzzle_", name.constData(),
            QPoint(geometry::kPictureList.center().x(), firstEntry + i * geometry::kEntryHeight + geometry::kEntryHeight / 2));
    }
    for (const ModeRow &row : modeTable()) {
        for (const SlotPlace &place : slotPlaces(row)) {
            say("slot_", place.name.toLatin1().constData(), place.rect);
            if (place.row == 0 && place.col == 0)
                say(place.grid == Grid::Source ? "first_tile_" : "first_cell_", row.button.toLatin1().constData(),
                    place.rect);
        }
    }
    return 0;
}
