#pragma once

// The colours and fonts of both windows, in one place (the board's own, and
// the sky blue of the lists and the blanked sample, are in core/board.h).

#include "core/board.h"

#include <QRgb>
#include <QString>

namespace mozaika::ui {

constexpr QRgb WindowColour = qRgb(31, 50, 165);
constexpr QRgb PanelColour = qRgb(90, 126, 220);
// The bevels of panels and frames.
constexpr QRgb BevelShadow = qRgb(160, 160, 160);
constexpr QRgb BevelHighlight = qRgb(255, 255, 255);
// The picture list: blue words on sky blue, a grey border, and the entry
// under the pointer white on the system's selection blue.
constexpr QRgb ListText = qRgb(0, 0, 255);
constexpr QRgb ListBorder = qRgb(120, 120, 120);
constexpr QRgb ListSelection = qRgb(49, 106, 197);
constexpr QRgb ListSelectionText = qRgb(255, 255, 255);
// The captions: "Выберите картинку:" in the default text colour, "Образец" white.
constexpr QRgb ChoiceCaptionText = qRgb(0, 0, 0);
constexpr QRgb SampleCaptionText = qRgb(255, 255, 255);

// The fonts the windows name, and what stands in for them where the system
// has them not (see setupAppearance).
inline const QString kDialogFont = QStringLiteral("MS Sans Serif");
inline const QString kSampleCaptionFont = QStringLiteral("Times New Roman");
constexpr int kChoiceCaptionPixels = 16;
constexpr int kPictureListPixels = 13;
constexpr int kSampleCaptionPixels = 19;

} // namespace mozaika::ui
