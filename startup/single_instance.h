#pragma once

// One running copy of a program per library folder. The first start holds a
// lock in the folder for as long as it runs (the system lets it go when the
// program ends, however it ends); a later start leaves its request in the
// folder for the first one (the photos to add, or only "come forward") and
// ends. The first one looks for requests now and then.

#include "system/system.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace mozaika::install {

class SingleInstance {
public:
    // `name` tells the programs apart ("game", "pictures-window").
    SingleInstance(const QString &folder, const QString &name);
    ~SingleInstance();

    // This is the one copy; also when the folder cannot hold a lock (a
    // read-only library), where every start runs on its own.
    bool isFirst() const { return first_; }
    // A later start: leaves its lines for the first copy. False when they
    // cannot be left (the first copy is then not told).
    bool send(const QStringList &lines);
    // The first copy: what later starts left since the last call, one list
    // of lines for each start (a start with nothing to say leaves an empty
    // one); none when nobody asked.
    QList<QStringList> receive();

private:
    QString inbox_;
    QString inboxLock_;
    std::unique_ptr<sys::FileLock> running_;
    bool first_ = true;
};

} // namespace mozaika::install
