#pragma once

// Where the system makes no links, the player's folder holds copies of the
// installed pictures. This record tells those copies from files of the
// player's own at the same place: a copy is ours while it is as we made it.
// Each copy is recorded on the disk before it is put in place, so a start
// killed at any moment leaves no copy that updates cannot reach.

#include "system/system.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

namespace mozaika::startup {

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
    // By its stamp is quick, and enough to tell whether there is anything to
    // do; before a file is replaced or removed its content is compared (a
    // player's file may have the copy's size and time).
    enum class Telling { ByStamp, ByContent };
    const Copy *ours(const QString &relative, Telling telling = Telling::ByContent);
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
    QSet<QString> compared_; // found ours by their content in this run
    bool changed_ = false;
};

} // namespace mozaika::startup
