#pragma once

// The chooser of photos that «Добавить фото…» opens: several photos at once,
// sizes in Russian units, and Qt's shared memory of file dialogs left as
// other programs keep it.

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace mozaika::window {

// The chooser, opening in `folder`.
std::unique_ptr<QFileDialog> makePhotoChooser(QWidget *parent, const QString &folder);
// The photos the player chose in it; none when they cancelled.
QStringList choosePhotosInTheChooser(QWidget *parent, const QString &folder);

} // namespace mozaika::window
