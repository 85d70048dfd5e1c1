#pragma once

// The built-in JPEGs' pixels, decoded by the game's decoder when the artwork
// was made (tools/make_artwork) and built into the program as read-only
// data, in the game's picture format: no start decodes them.

namespace mozaika::ui {

struct DecodedArtwork {
    const char *name; // the JPEG's file name without ".jpg": "title", "2x2"...
    int width;
    int height;
    const unsigned char *pixels; // rows of width * 4 bytes, top first
};

extern const DecodedArtwork kDecodedArtwork[];
extern const int kDecodedArtworkCount;

} // namespace mozaika::ui
