// Compiled with -mavx2 and called only where the processor has AVX2.

#include "core/rotate_blocks.h"

#include <immintrin.h>

namespace mozaika::rotation {

namespace {

inline __m256i rowPair(const Pixel *low, const Pixel *high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i *>(high)), 1);
}

// An 8 x 8 block: source rows going up from `s`, each turned into a
// destination column. Each register holds four pixels of a row in its low half
// and the same four pixels of the row four further on in its high half, so two
// rounds of in-lane unpacks finish the transpose.
inline void block8(const Pixel *s, Stride ss, Pixel *d, Stride ds)
{
    for (int half = 0; half < 2; ++half) {
        const Pixel *r = s + 4 * half;
        const __m256i a0 = rowPair(r, r - 4 * ss), a1 = rowPair(r - ss, r - 5 * ss);
        const __m256i a2 = rowPair(r - 2 * ss, r - 6 * ss), a3 = rowPair(r - 3 * ss, r - 7 * ss);
        const __m256i t0 = _mm256_unpacklo_epi32(a0, a1), t1 = _mm256_unpackhi_epi32(a0, a1);
        const __m256i t2 = _mm256_unpacklo_epi32(a2, a3), t3 = _mm256_unpackhi_epi32(a2, a3);
        Pixel *out = d + 4 * half * ds;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_unpacklo_epi64(t0, t2));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + ds), _mm256_unpackhi_epi64(t0, t2));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * ds), _mm256_unpacklo_epi64(t1, t3));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 3 * ds), _mm256_unpackhi_epi64(t1, t3));
    }
}

struct Block8 {
    void operator()(const Pixel *s, Stride ss, Pixel *d, Stride ds) const { block8(s, ss, d, ds); }
};

} // namespace

void rotateAvx2(const Pixel *src, Stride ss, int w, int h, Pixel *dst, Stride ds)
{
    rotateBlocks<8>(src, ss, w, h, dst, ds, Block8{});
}

} // namespace mozaika::rotation
