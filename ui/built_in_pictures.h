#pragma once

// The pictures built into the program (the title, the mode pictures, the way
// back). The JPEGs were decoded when the artwork was made and are held as
// the program's read-only pixels, so no start decodes them.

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

// A built-in picture; throws GameError as reading or decoding it throws.
QImage builtInPicture(const QString &resource);

} // namespace mozaika::ui
