#pragma once

// The library on disk, followed: a mode's folder, the folders above it up to
// the library, and its list (one written in place changes no folder). A
// folder made after the watch began, or moved away and made anew, is
// followed too. A change is several steps: it is told once they are done,
// and a storm of changes is told at least every second.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace mozaika::window {

class LibraryWatch : public QObject {
    Q_OBJECT

public:
    explicit LibraryWatch(QObject *parent);

    // Follows this mode's folder of the library (and no other).
    void follow(const QString &library, const QString &pictureFolder);

signals:
    void changed();

private:
    void somethingChanged();

    QString library_, pictureFolder_;
    QFileSystemWatcher *watcher_;
    QTimer *settled_;
    QElapsedTimer changesComing_; // since the first change not yet told
};

} // namespace mozaika::window
