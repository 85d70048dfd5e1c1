#pragma once

// The pictures of the rotation mosaics as they are stored: each tile turned
// away from upright, so that the player has to turn it back, while the
// sample shows the picture whole and upright. The game deals what is stored;
// only the pictures differ.

#include "core/modes.h"

#include <QImage>

namespace mozaika {

// How many quarter turns clockwise (right-clicks) piece k (1..CellCount) of
// a rotation mosaic's picture needs to stand upright: one to three, mixed
// over the grid so that no two side by side need the same, and the same for
// every picture of the mode, so a picture always deals the same. 0 in the
// plain mosaics.
int turnsToUpright(const ModeSettings &mode, int piece);

// An upright square of kPictureEdge as `mode` stores it: in a rotation mosaic
// each tile turned back by turnsToUpright, so that that many clockwise turns
// make it upright again; in a plain mosaic as it is.
QImage storedForDealing(const QImage &upright, const ModeSettings &mode);
// The other way: a picture as `mode` stores it, each tile turned upright.
QImage uprightFromStored(const QImage &stored, const ModeSettings &mode);

// Whether a rotation mosaic's picture is stored so (its pieces turned back by
// turnsToUpright) or upright (a picture of the player's added before the
// game stored them turned), told by its sample: whichever the pieces make.
bool isStoredTurned(const QImage &picture, const QImage &sample, const ModeSettings &mode);

} // namespace mozaika
