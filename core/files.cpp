#include "files.h"

#include "error.h"
#include "library.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mozaika {

namespace {

OpenFailure missing(const QString &native)
{
    return QFileInfo(native).absoluteDir().exists() ? OpenFailure::NoFile : OpenFailure::NoFolder;
}

} // namespace

ReadableFile::ReadableFile(const QString &native)
{
    if (native.contains(QChar(0))) {
        failure_ = OpenFailure::NoFile;
        return;
    }
    const QByteArray name = QFile::encodeName(native);
    // Look before opening: opening a pipe waits for a writer, and opening a
    // device may do something.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        failure_ = errno == EACCES ? OpenFailure::Denied : missing(native);
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        failure_ = OpenFailure::Folder;
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        failure_ = OpenFailure::NoFile;
        return;
    }
    // Without blocking, and checked again: it may have been swapped meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure_ = errno == ENOENT ? missing(native) : OpenFailure::Denied;
        return;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        failure_ = OpenFailure::NoFile;
        return;
    }
    fd_ = fd;
    size_ = info.st_size;
}

ReadableFile::~ReadableFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

qint64 ReadableFile::read(char *buffer, qint64 max)
{
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size_t(max));
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

bool ReadableFile::readRest(QByteArray &bytes, qint64 ceiling)
{
    char buffer[64 * 1024];
    for (;;) {
        const qint64 room = ceiling - bytes.size();
        const qint64 got = isOpen() ? read(buffer, std::min<qint64>(sizeof buffer, room + 1)) : -1;
        if (got <= 0)
            return got == 0;
        if (got > room) {
            bytes.append(buffer, room);
            return false;
        }
        bytes.append(buffer, got);
    }
}

void replaceFile(const QString &native, const QByteArray &bytes, const QString &shown)
{
    const auto cannotCreate = [&] { return GameError(QStringLiteral("Cannot create file %1").arg(shown)); };
    if (native.contains(QChar(0)))
        throw cannotCreate();
    const QFileInfo place(native);
    const QByteArray target = QFile::encodeName(native);

    // A fresh name beside the file: O_EXCL never follows a link, so nothing
    // but this new file is written.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = QFile::encodeName(place.path() + QLatin1String("/.") + place.fileName() + QLatin1Char('.') +
                                      QString::number(QRandomGenerator::global()->generate(), 36));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            throw cannotCreate();
    }
    if (fd < 0)
        throw cannotCreate();

    qsizetype done = 0;
    bool written = true;
    while (written && done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        written = put > 0;
        done += written ? put : 0;
    }
    if (::close(fd) != 0)
        written = false;
    if (!written) {
        ::unlink(temporary.constData());
        throw GameError(QStringLiteral("Stream write error"));
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        throw cannotCreate();
    }
}


QByteArray readLibraryFile(const FilePath &path)
{
    ReadableFile file(path.native);
    if (!file.isOpen())
        throw GameError(QStringLiteral("Cannot open file %1").arg(path.built));
    // Nothing we read is this large; refuse it as the format's error.
    if (file.size() > kMaxPictureFileBytes)
        return QByteArray();
    QByteArray bytes(qsizetype(file.size()), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 got = file.read(bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            return QByteArray(); // shorter than it was a moment ago
        done += got;
    }
    return bytes;
}

void writeLibraryFile(const FilePath &path, const QByteArray &bytes) { replaceFile(path.native, bytes, path.built); }

} // namespace mozaika
