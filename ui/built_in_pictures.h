#pragma once

// The pictures built into the program (the title, the mode pictures, the way
// back), decoded once. The JPEGs are decoded on another core from the
// program's first moments, while Qt starts, so that the menu takes them
// ready-made; a picture taken before it is decoded waits for it.

#include <QImage>
#include <QString>

namespace mozaika::ui {

namespace artwork {
inline const QString kTitle = QStringLiteral(":/assets/title.jpg");
inline const QString kBack = QStringLiteral(":/assets/back.bmp");
// "2x2", "3x3" or "4x4" for a grid of edge GridLast + 1.
inline QString modePicture(int gridLast)
{
    return QStringLiteral(":/assets/%1x%1.jpg").arg(gridLast + 1);
}
} // namespace artwork

// Reads the built-in pictures and starts decoding the JPEGs on another
// thread (here, where no thread can be made); once. Call on the thread that
// makes the application object, after the heap is set up.
void startDecodingBuiltInPictures();
// A built-in picture, decoded; throws GameError as decoding it throws.
QImage builtInPicture(const QString &resource);

} // namespace mozaika::ui
