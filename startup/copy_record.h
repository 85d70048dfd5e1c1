#pragma once

// Where the system makes no links, the player's folder holds copies of the
// installed pictures. This record tells those copies from files of the
// player's own at the same place: a copy is ours while it is as we made it.
// Each copy is recorded on the disk before it is put in place, so a start
// killed at any moment leaves no copy that updates cannot reach.

#include "system/system.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace mozaika::install {

class CopyRecord {
public:
    // The record of the player's folder `folder`; none yet, or one that
    // cannot be read, is an empty record (the copies then count as the
    // player's, which loses nothing).
    explicit CopyRecord(const QString &folder);

    // What we know of a copy: the installed file's stamp when it was copied,
    // the copy's own stamp (unknown until it is in place) and its content's
    // hash.
    struct Copy {
        sys::Stamp installed, copy;
        QByteArray hash;
    };
    static QByteArray hashOf(const QByteArray &bytes);

    // The copy made at `relative` (a path under the folder), if that file is
    // still as we made it; nullptr when there is none or the player changed it.
    const Copy *ours(const QString &relative);
    // A copy is about to be put at `relative`: on the disk before it is, so
    // that a kill in between leaves it known. Throws GameError.
    void recordBefore(const QString &relative, const sys::Stamp &installed, const QByteArray &hash);
    // The copy is in place; remembered with the next save.
    void placed(const QString &relative);
    void drop(const QString &relative);
    // Writes the record when anything changed. Throws GameError.
    void save();
    // No copies any more: the record itself goes.
    void forgetAll();

private:
    QString folder_;
    QString path_;
    QHash<QString, Copy> copies_;
    bool changed_ = false;
};

} // namespace mozaika::install
