// The quarter turn of a tile, a block of pixels at a time.

#include "core/rotate.h"

#include "core/rotate_blocks.h"
#include "system/system.h"

#include <QTransform>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mozaika {

namespace {

using namespace rotation;

#if defined(__SSE2__)
// A 4 x 4 block with SSE2 (every x86-64 has it): source rows going up from
// `s`, each turned into a destination column with a transpose.
struct Block4 {
    void operator()(const Pixel *s, Stride ss, Pixel *d, Stride ds) const
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s - ss));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s - 2 * ss));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s - 3 * ss));
        const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpackhi_epi32(a, b);
        const __m128i t2 = _mm_unpacklo_epi32(c, e), t3 = _mm_unpackhi_epi32(c, e);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi64(t0, t2));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + ds), _mm_unpackhi_epi64(t0, t2));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 2 * ds), _mm_unpacklo_epi64(t1, t3));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 3 * ds), _mm_unpackhi_epi64(t1, t3));
    }
};
#endif

void rotate32(const Pixel *src, Stride ss, int w, int h, Pixel *dst, Stride ds)
{
#if defined(MOZAIKA_ROTATE_AVX2)
    static const bool avx2 = sys::hasAvx2();
    if (avx2 && w >= 8 && h >= 8)
        return rotateAvx2(src, ss, w, h, dst, ds);
#endif
#if defined(__SSE2__)
    if (w >= 4 && h >= 4)
        return rotateBlocks<4>(src, ss, w, h, dst, ds, Block4{});
#endif
    rotateRect(src, ss, h, dst, ds, 0, h, 0, w);
}

} // namespace

void rotateClockwise(const QImage &source, QImage &turned)
{
    if (source.isNull()) {
        turned = QImage();
        return;
    }
    if (source.depth() != 32) {
        turned = source.transformed(QTransform().rotate(90));
        return;
    }
    const int w = source.width(), h = source.height();
    // A buffer another picture shares is not copied only to be overwritten.
    if (turned.width() != h || turned.height() != w || turned.format() != source.format() || !turned.isDetached())
        turned = QImage(h, w, source.format());
    // Rows of 32-bit pictures are 4-byte aligned.
    const auto *src = reinterpret_cast<const Pixel *>(source.constBits());
    auto *dst = reinterpret_cast<Pixel *>(turned.bits()); // detaches a shared buffer
    rotate32(src, source.bytesPerLine() / 4, w, h, dst, turned.bytesPerLine() / 4);
}

} // namespace mozaika
