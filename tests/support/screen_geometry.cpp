// Prints where the controls of both windows are on a screen, as shell
// assignments of "x y" centres, for the tests and tools that play the real
// program with a mouse:
//   eval "$(screen_geometry 1024 768)"; xdotool mousemove $menu_Im_2x2 click 1
// menu_<control>, puzzle_<control> (puzzle_entry_<i> for the open list's
// entries), slot_<slot name> for every grid slot of every mode, and for each
// mode first_tile_<button> and first_cell_<button> (the top-left slot of each
// grid), panel_at (the panels' top-left corner) and bare (a point of bare
// panel on every panel).

#include "core/layout.h"
#include "ui/geometry.h"

#include <cstdio>
#include <cstdlib>

using namespace mozaika;
namespace geometry = mozaika::ui::geometry;

namespace {

QPoint origin;

void say(const char *prefix, const char *name, QPoint local)
{
    const QPoint at = origin + local;
    std::printf("%s%s=\"%d %d\"\n", prefix, name, at.x(), at.y());
}

void say(const char *prefix, const char *name, const QRect &local) { say(prefix, name, local.center()); }

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: screen_geometry WIDTH HEIGHT\n");
        return 2;
    }
    origin = geometry::panelOrigin(QSize(std::atoi(argv[1]), std::atoi(argv[2])));
    std::printf("panel_at=\"%d %d\"\n", origin.x(), origin.y());
    say("", "bare", QPoint(20, 300));
    for (const geometry::ModeButtonPlace &button : geometry::kModeButtons)
        say("menu_", button.name, QRect(button.at, geometry::kModeButton));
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
        for (const SlotPlace &place : slotPlaces(row.settings)) {
            say("slot_", place.name.toLatin1().constData(), place.rect);
            if (place.row == 0 && place.col == 0)
                say(place.grid == Grid::Source ? "first_tile_" : "first_cell_", row.button.toLatin1().constData(),
                    place.rect);
        }
    }
    return 0;
}
