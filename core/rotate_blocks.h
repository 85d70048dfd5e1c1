#pragma once

// Block-wise quarter turns shared by rotate.cpp and rotate_avx2.cpp. The AVX2
// file is compiled for AVX2, so this header includes nothing but <cstddef>
// and <cstdint>: an inline function of a library header compiled there could
// be the copy the linker keeps for the whole program.

#include <cstddef>
#include <cstdint>

namespace mozaika::rotation {

using Pixel = std::uint32_t;
using Stride = std::ptrdiff_t; // in pixels

// Destination columns [i0, i1) and rows [j0, j1), one pixel at a time. The
// destination is h wide: pixel (x = i, y = j) = source (x = j, y = h - 1 - i).
static inline void rotateRect(const Pixel *src, Stride ss, int h, Pixel *dst, Stride ds, int i0, int i1, int j0, int j1)
{
    for (int j = j0; j < j1; ++j) {
        Pixel *d = dst + j * ds;
        for (int i = i0; i < i1; ++i)
            d[i] = src[(h - 1 - i) * ss + j];
    }
}

// The whole picture in blocks of B x B pixels through `block` (w and h at least
// B). The last block of a row or column is moved back to end at the edge: it
// overlaps its neighbour and writes some pixels twice, with the same values,
// which is cheaper than finishing ragged edges one pixel at a time. Blocks go
// in pairs side by side in the source, so that each source cache line read is
// used whole while it is at hand.
template <int B, class Block>
static inline void rotateBlocks(const Pixel *src, Stride ss, int w, int h, Pixel *dst, Stride ds, Block block)
{
    for (int jj = 0; jj < w; jj += 2 * B) {
        const int ja = jj < w - B ? jj : w - B;
        const int jb = jj + B < w - B ? jj + B : w - B;
        for (int ii = 0; ii < h; ii += B) {
            const int i = ii < h - B ? ii : h - B;
            const Pixel *s = src + (h - 1 - i) * ss;
            block(s + ja, ss, dst + ja * ds + i, ds);
            if (jb != ja)
                block(s + jb, ss, dst + jb * ds + i, ds);
        }
    }
}

// With AVX2: the whole picture in 8 x 8 blocks (w and h at least 8).
void rotateAvx2(const Pixel *src, Stride ss, int w, int h, Pixel *dst, Stride ds);

} // namespace mozaika::rotation
