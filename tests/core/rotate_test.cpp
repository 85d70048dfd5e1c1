// The quarter turn of a tile, against the plain pixel-by-pixel turn for every
// size and format.

#include "core/rotate.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

using namespace mozaika;
using namespace mozaika::test;

namespace {

// The quarter turn pixel by pixel: new (x = i, y = j) = old (x = j, y = H - 1 - i).
QImage turnedPixelByPixel(const QImage &old)
{
    QImage turned(old.height(), old.width(), old.format());
    for (int i = 0; i < old.height(); ++i)
        for (int j = 0; j < old.width(); ++j)
            turned.setPixel(i, j, old.pixel(j, old.height() - 1 - i));
    return turned;
}

TEST(Rotate, MatchesThePixelByPixelTurnForEverySizeAndEdge)
{
    // Sizes around the 4- and 8-pixel blocks, the three tile edges, and oblongs.
    const QSize sizes[] = {{1, 1}, {2, 3}, {4, 4}, {5, 7}, {8, 8}, {9, 17}, {16, 3}, {31, 33},
                           {87, 87}, {116, 116}, {174, 174}, {200, 13}};
    for (QSize size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QImage picture = coordPicture(size.width(), size.height(), 3);
        EXPECT_EQ(rotateClockwise(picture), turnedPixelByPixel(picture));
        // A sub-picture whose rows are further apart than its width.
        const QImage inner = picture.copy(0, 0, size.width(), size.height());
        const QImage framed = QImage(inner.constBits(), inner.width(), inner.height(), inner.bytesPerLine(), inner.format());
        EXPECT_EQ(rotateClockwise(framed), turnedPixelByPixel(framed));
    }
}

TEST(Rotate, OtherFormatsAndRowPadding)
{
    // Rows padded beyond the width.
    std::vector<uchar> memory(size_t(11 * 64 * 4), 0xAB);
    QImage padded(memory.data(), 37, 11, 64 * 4, QImage::Format_RGB32);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x)
            padded.setPixel(x, y, coordPixel(x, y, 1));
    EXPECT_EQ(rotateClockwise(padded), turnedPixelByPixel(padded));
    const QImage argb = coordPicture(19, 23).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(rotateClockwise(argb), turnedPixelByPixel(argb));
    const QImage rgb888 = coordPicture(19, 23).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(rotateClockwise(rgb888), turnedPixelByPixel(rgb888)) << "pictures of other depths turn too";
    EXPECT_TRUE(rotateClockwise(QImage()).isNull());
}

TEST(Rotate, ReusedBufferNeverChangesAPictureSharingIt)
{
    const QImage picture = coordPicture(12, 12, 1);
    QImage buffer = coordPicture(12, 12, 2);
    const QImage keep = buffer; // shares the buffer's pixels
    rotateClockwise(picture, buffer);
    EXPECT_EQ(buffer, turnedPixelByPixel(picture));
    EXPECT_EQ(keep, coordPicture(12, 12, 2));
}

} // namespace
