#pragma once

namespace mozaika {

// Keeps the memory of pictures that come and go (a deal's picture, a swap's
// bitmaps) in the process for the next one, instead of handing it back to the
// system and taking fresh pages again: with glibc's defaults a picture of a few
// hundred kilobytes is mapped anew each time, and every fresh page costs a
// page fault. Call once, first thing in main.
void keepPictureMemory();

} // namespace mozaika
