// The library on disk, followed.

#include "mozaika-pictures-gui/library_watch.h"

#include "core/library.h"
#include "system/system.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace mozaika::window {

LibraryWatch::LibraryWatch(QObject *parent)
    : QObject(parent), watcher_(new QFileSystemWatcher(this)), settled_(new QTimer(this))
{
    settled_->setSingleShot(true);
    settled_->setInterval(150);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { somethingChanged(); });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { somethingChanged(); });
    connect(settled_, &QTimer::timeout, this, [this] {
        changesComing_.invalidate();
        emit changed();
    });
}

void LibraryWatch::follow(const QString &library, const QString &pictureFolder)
{
    library_ = library;
    pictureFolder_ = pictureFolder;
    const Library files(library);
    const QString folder = files.folder(pictureFolder);
    QStringList wanted;
    if (const QString list = files.list(pictureFolder).native; sys::kindThroughLinks(list) == sys::Kind::File)
        wanted << list;
    for (QString path = folder; path.size() >= library.size(); path = QFileInfo(path).path()) {
        if (sys::kindThroughLinks(path) == sys::Kind::Folder)
            wanted << path;
        if (QFileInfo(path).path() == path)
            break;
    }
    // Watched afresh: a watch stays with the folder it was set on, also
    // when that folder is moved away and another takes its name.
    if (const QStringList watched = watcher_->directories() + watcher_->files(); !watched.isEmpty())
        watcher_->removePaths(watched);
    if (!wanted.isEmpty())
        watcher_->addPaths(wanted);
}

void LibraryWatch::somethingChanged()
{
    // A folder that was moved away is no longer watched: watched again,
    // with one made in its place.
    follow(library_, pictureFolder_);
    if (!changesComing_.isValid())
        changesComing_.start();
    if (changesComing_.elapsed() >= 1000) {
        changesComing_.invalidate();
        settled_->stop();
        emit changed();
        return;
    }
    settled_->start();
}

} // namespace mozaika::window
