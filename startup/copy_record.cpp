// The record of the installed pictures copied into the player's folder.

#include "startup/copy_record.h"

#include "core/error.h"
#include "core/files.h"
#include "core/library.h"
#include "core/picture.h"
#include "core/picture_list.h"

#include <QCryptographicHash>

namespace mozaika::startup {

namespace {

// A line: installed size, installed time, copy size, copy time, the copy's
// SHA-1 (empty in records of earlier versions), its path; tab-separated.
constexpr int kFields = 6;

// The hash goes out as hex because its raw bytes could hold a tab or a newline, which the
// constructor splits on.
QByteArray lineOf(const QString &relative, const CopyRecord::Copy &copy)
{
    return QByteArray::number(copy.installed.size) + '\t' + QByteArray::number(copy.installed.modified) + '\t' +
           QByteArray::number(copy.copy.size) + '\t' + QByteArray::number(copy.copy.modified) + '\t' +
           copy.hash.toHex() + '\t' + relative.toUtf8() + '\n';
}

} // namespace

CopyRecord::CopyRecord(const QString &folder)
    : folder_(folder), path_(folder + QLatin1Char('/') + paths::kCopyRecordName)
{
    // Anything short of a whole read leaves the record empty, so ours() then returns nullptr for
    // every path.
    const WholeFile file = readWhole(path_, list::kMaxBytes);
    if (!file.whole())
        return;
    for (const QByteArray &line : file.bytes.split('\n')) {
        QList<QByteArray> fields = line.split('\t');
        // A five-field line has its path at index 4; the empty hash put there moves the path to
        // index 5, where both forms are then read.
        if (fields.size() == kFields - 1) // no hash yet
            fields.insert(4, QByteArray());
        // This also skips the empty piece after the last newline.
        if (fields.size() != kFields)
            continue;
        copies_.insert(QString::fromUtf8(fields[5]), {{fields[0].toLongLong(), fields[1].toLongLong()},
                                                      {fields[2].toLongLong(), fields[3].toLongLong()},
                                                      QByteArray::fromHex(fields[4])});
    }
}

QByteArray CopyRecord::hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// The pointer returned points into copies_, so use it before recordBefore(), drop() or forgetAll()
// changes the table.
const CopyRecord::Copy *CopyRecord::ours(const QString &relative, Telling telling)
{
    const auto it = copies_.find(relative);
    const QString path = folder_ + QLatin1Char('/') + relative;
    if (it == copies_.end() || sys::kindAt(path) != sys::Kind::File)
        return nullptr;
    const sys::Stamp stamp = sys::stampOf(path);
    // An equal stamp settles it for ByStamp, for a record without a hash, and for a copy already
    // compared in this run. Otherwise the file is read and hashed.
    if (stamp == it->copy && (telling == Telling::ByStamp || it->hash.isEmpty() || compared_.contains(relative)))
        return &*it;
    // Put in place by a start that was killed before it saved the stamp, or
    // touched without being changed: the content tells.
    if (it->hash.isEmpty() || stamp.size < 0 || stamp.size > kMaxPictureFileBytes)
        return nullptr;
    const WholeFile file = readWhole(path, kMaxPictureFileBytes);
    if (!file.whole() || hashOf(file.bytes) != it->hash)
        return nullptr;
    compared_.insert(relative);
    // The stamp found is kept, so the next ByStamp call matches without reading the file; it
    // reaches the disk with the next save().
    if (it->copy != stamp) {
        it->copy = stamp;
        changed_ = true;
    }
    return &*it;
}

// Saves at once with a blank copy stamp. Until placed() fills it in, ours() has to recognise the
// file by its hash.
void CopyRecord::recordBefore(const QString &relative, const sys::Stamp &installed, const QByteArray &hash)
{
    copies_.insert(relative, {installed, sys::Stamp{}, hash});
    changed_ = true;
    save();
}

void CopyRecord::placed(const QString &relative)
{
    const auto it = copies_.find(relative);
    if (it == copies_.end())
        return;
    it->copy = sys::stampOf(folder_ + QLatin1Char('/') + relative);
    changed_ = true;
}

// remove() stands first so that || cannot skip it when changed_ is already true.
void CopyRecord::drop(const QString &relative) { changed_ = copies_.remove(relative) > 0 || changed_; }

void CopyRecord::save()
{
    if (!changed_)
        return;
    QByteArray bytes;
    for (auto it = copies_.constBegin(); it != copies_.constEnd(); ++it)
        bytes += lineOf(it.key(), *it);
    // If this throws, changed_ stays true and a later save() tries again.
    replaceFile(path_, bytes, path_);
    changed_ = false;
}

void CopyRecord::forgetAll()
{
    copies_.clear();
    // Cleared so that a later save() does not write the record back.
    changed_ = false;
    if (sys::kindAt(path_) == sys::Kind::File && !sys::removeFile(path_))
        throw GameError(words::cannotRemove(path_), GameError::Kind::WriteFailed);
}

} // namespace mozaika::startup
