#pragma once

// One writer at a time in a picture library, and changes of several files
// that whoever comes next can finish or undo: a change is announced in a
// small record beside the lock before its first step and the record goes after
// its last, so a run that was killed part-way leaves the record behind.

#include "core/files.h"
#include "system/system.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace mozaika {

// How long a second writer waits for the first before it says the library is
// busy.
constexpr int kLockWaitMs = 10000;

// The lock of the library at `root` (the folder holding Images), taken for a
// whole read-change-write. Throws GameError when another program holds it
// longer than kLockWaitMs ("... is busy ...") or when it cannot be made.
class LibraryLock {
public:
    explicit LibraryLock(const QString &root);
    // Whether this program may lock the library at all (it may not where it
    // cannot write).
    static bool canLock(const QString &root);

private:
    std::unique_ptr<sys::FileLock> lock_;
};

// A change of one mode's pictures: its kind ("add", "remove", "rename"), the
// mode's folder name ("2x2") and the list entry, as the list's bytes have
// it; for a renaming, the entry's new name too.
struct Intent {
    QString action;
    QString mode;
    QByteArray entry;
    QByteArray renamedTo = {};
    bool operator==(const Intent &) const = default;
};

// The change announced and not yet finished at `root`, if any. Throws
// GameError when there is a record that cannot be read.
std::optional<Intent> pendingChange(const QString &root);
// Announces a change, on the disk before anything else is written; throws
// GameError.
void announceChange(const QString &root, const Intent &intent);
// The change is finished, or undone.
void forgetChange(const QString &root);

// Removes the temporary files that killed writers left in a folder (see
// sys::isLeftover), those younger than `minimumAgeSeconds` excepted: a
// writer that does not take the lock may be at work there.
void removeLeftovers(const QString &folder, int minimumAgeSeconds = 0);
// The same in a folder held open.
void removeLeftovers(const sys::Folder &folder, int minimumAgeSeconds = 0);


} // namespace mozaika
