#pragma once

// Files of the picture library, read and written with plain system calls.
// Reading opens regular files only, and never waits: a named pipe or a device
// in the library is refused as if it were missing. Writing never goes through
// whatever sits at the file's place: a new file is written beside it and
// renamed over it, so a symbolic link there is replaced, not followed.

#include <QByteArray>
#include <QString>

namespace mozaika {

struct FilePath;

// Why a file could not be opened for reading.
enum class OpenFailure {
    None,
    NoFolder,  // the folder it should be in does not exist
    NoFile,    // no such file, or something that is not a file (pipe, device, socket)
    Folder,    // a folder stands at its place
    Denied,    // it exists but cannot be read
};

// A regular file open for reading.
class ReadableFile {
public:
    explicit ReadableFile(const QString &native);
    ~ReadableFile();
    ReadableFile(const ReadableFile &) = delete;
    ReadableFile &operator=(const ReadableFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    OpenFailure failure() const { return failure_; }
    qint64 size() const { return size_; }
    // Up to `max` bytes; 0 at the end, -1 on a read error.
    qint64 read(char *buffer, qint64 max);
    // Appends the rest of the file to `bytes`, no more than `ceiling` bytes
    // in all; true when the end was reached within them without an error.
    bool readRest(QByteArray &bytes, qint64 ceiling);

private:
    int fd_ = -1;
    qint64 size_ = 0;
    OpenFailure failure_ = OpenFailure::None;
};

// Picture files larger than this are refused without being read.
constexpr qint64 kMaxPictureFileBytes = 512ll * 1024 * 1024;

// The whole content of a library file; throws "Cannot open file <built path>".
// A file over kMaxPictureFileBytes, or one that changes while it is read, reads
// as empty (and then fails to decode).
QByteArray readLibraryFile(const FilePath &path);

// Replaces a library file's content: the bytes go to a new file beside it,
// which is then renamed over the old one. Throws "Cannot create file <built
// path>" when that cannot be done and "Stream write error" when writing fails
// part-way; the old file is then left as it was.
void writeLibraryFile(const FilePath &path, const QByteArray &bytes);

// The same for any path: `shown` names the file in the messages.
void replaceFile(const QString &native, const QByteArray &bytes, const QString &shown);

} // namespace mozaika
