// Files that are not what they seem: run-length bitmaps that leave pixels
// out, pipes and devices in place of pictures and lists, a linked scratch
// file, and a list without end. Each gives its message, loses nothing and
// never waits.

#include "core/board.h"
#include "core/picture_list.h"
#include "tests/support/fixture.h"
#include "tests/support/hostile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#ifdef Q_OS_WIN
#include "system/win32_common.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#endif

using namespace mozaika;
using namespace mozaika::test;

namespace {

const QRgb kIndex0 = qRgb(10, 20, 30), kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0);

// A 4 x 3 picture of palette index 0 with some pixels set (x, y from the top).
QImage indexZeroWith(std::initializer_list<std::tuple<int, int, QRgb>> pixels)
{
    QImage image = solidPicture(QSize(4, 3), kIndex0);
    for (const auto &[x, y, colour] : pixels)
        image.setPixel(x, y, colour);
    return image;
}

// Fills freed memory with a pattern, so that pixels a decoder leaves alone
// would show it.
void dirtyTheHeap()
{
    for (int i = 0; i < 8; ++i) {
        QImage junk(4, 3, QImage::Format_Indexed8);
        junk.fill(uint(0x5a + i));
        QImage big(64, 64, QImage::Format_Indexed8);
        big.fill(uint(0xa5 - i));
    }
}

TEST(RunLengthBitmaps, PixelsTheStreamLeavesOutTakePaletteIndexZero)
{
    const QByteArray palette = paletteOf({kIndex0, kRed, kGreen});
    struct Case {
        const char *name;
        QByteArray rle8, rle4; // the same pixels in both kinds
        QImage expected;
    };
    const Case cases[] = {
        {"no end-of-bitmap marker", QByteArray("\x02\x01", 2), QByteArray("\x02\x11", 2),
         indexZeroWith({{0, 2, kRed}, {1, 2, kRed}})},
        {"end of bitmap after the first row", QByteArray("\x04\x02\x00\x01", 4), QByteArray("\x04\x22\x00\x01", 4),
         indexZeroWith({{0, 2, kGreen}, {1, 2, kGreen}, {2, 2, kGreen}, {3, 2, kGreen}})},
        {"delta past the last row", QByteArray("\x01\x01\x00\x02\x02\x09\x01\x02\x00\x01", 10),
         QByteArray("\x01\x11\x00\x02\x02\x09\x01\x22\x00\x01", 10), indexZeroWith({{0, 2, kRed}, {3, 0, kGreen}})},
        {"nothing but the end", QByteArray("\x00\x01", 2), QByteArray("\x00\x01", 2), indexZeroWith({})},
    };
    for (const Case &c : cases) {
        for (const auto &[kind, bytes] : {std::pair{"RLE8", rawBmp(4, 3, 8, palette, c.rle8, 1)},
                                          std::pair{"RLE4", rawBmp(4, 3, 4, palette, c.rle4, 2)}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind);
            // The same picture every time, whatever memory held before.
            for (int round = 0; round < 3; ++round) {
                dirtyTheHeap();
                QImage image;
                ASSERT_NO_THROW(image = decodeBmp(bytes));
                EXPECT_EQ(image, c.expected);
            }
        }
    }
}

TEST(RunLengthBitmaps, ACommandCutOffByTheEndIsRefusedInBothKinds)
{
    const QByteArray palette = paletteOf({kIndex0, kRed, kGreen});
    const std::tuple<const char *, QByteArray, int> cases[] = {
        {"RLE8 absolute run cut short", QByteArray("\x00\x04\x01\x02", 4), 1},
        {"RLE4 absolute run cut short", QByteArray("\x00\x06\x12", 3), 2},
        {"RLE8 run without its colour", QByteArray("\x02\x01\x03", 3), 1},
        {"RLE4 run without its colours", QByteArray("\x02\x11\x03", 3), 2},
        {"RLE8 delta cut short", QByteArray("\x00\x02\x01", 3), 1},
        {"RLE4 delta cut short", QByteArray("\x00\x02", 2), 2},
    };
    for (const auto &[name, pixels, compression] : cases) {
        const QByteArray bytes = rawBmp(4, 3, compression == 1 ? 8 : 4, palette, pixels, compression);
        EXPECT_EQ(errorOf([&] { decodeBmp(bytes); }), QStringLiteral("Bitmap image is not valid")) << name;
    }
}

// Runs `action` on a thread of its own. A call still blocked after `bound`
// seconds fails the test, and is then let go by opening `pipe` for writing.
QString withoutWaiting(const std::function<void()> &action, const QString &pipe = QString(), int bound = 5)
{
    QString message;
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        message = errorOf(action);
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(bound)) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting after " << bound << " seconds";
        releasePipe(pipe);
    }
    worker.join();
    return message;
}

class SpecialFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        addDecorations(tree);
        addPictures(tree, mode("Im_3x3"), {QStringLiteral("Кот"), QStringLiteral("Дом")});
        board.settings = mode("Im_3x3");
    }
    // Puts a named pipe at a library path, in place of whatever was there.
    QString pipeAt(const QString &relative) const
    {
        const QString path = tree.path(relative);
        EXPECT_TRUE(makePipe(path));
        return path;
    }
    void linkAt(const QString &relative, const QString &target) const
    {
        ASSERT_TRUE(test::linkAt(tree.path(relative), target));
    }
    TempTree tree;
    Board board{tree.root()};
};

TEST_F(SpecialFiles, PipesAndDevicesAreRefusedAsIfMissing)
{
    const Library &lib = board.library();
    const QString folder = board.settings.PictureFolder;
    const std::tuple<const char *, QString, std::function<void()>, QString> cases[] = {
        {"picture", QStringLiteral("Images/Diruriz/3x3/Кот.bmp"), [&] { board.Deal(QStringLiteral("Кот")); },
         QStringLiteral("Cannot open file Images\\Diruriz\\3x3\\Кот.bmp")},
        {"sample", QStringLiteral("Images/Diruriz/3x3/Дом_образец.bmp"), [&] { board.Deal(QStringLiteral("Дом")); },
         QStringLiteral("Cannot open file Images\\Diruriz\\3x3\\Дом_образец.bmp")},
        {"background", QStringLiteral("Images/Fon/fon_vivozad.jpg"), [&] { loadPicture(lib.fixed(paths::kBackground)); },
         QStringLiteral("Cannot open file Images\\Fon\\fon_vivozad.jpg")},
        {"line", QStringLiteral("Images/lines2.bmp"), [&] { loadPicture(lib.fixed(paths::kLines2)); },
         QStringLiteral("Cannot open file Images/lines2.bmp")},
        {"list", listPathOf(mode("Im_3x3")),
         [&] {
             QStringList entries;
             lib.readList(folder, entries);
         },
         QStringLiteral("File not found")},
    };
    for (const auto &[name, relative, action, message] : cases) {
        SCOPED_TRACE(name);
        const QByteArray before = tree.read(relative);
        if (hasPipes()) {
            const QString pipe = pipeAt(relative);
            EXPECT_EQ(withoutWaiting(action, pipe), message) << "a named pipe";
        }
        if (!device().isEmpty()) {
            linkAt(relative, device());
            EXPECT_EQ(withoutWaiting(action), message) << "a device";
        }
        sys::removeFile(tree.path(relative));
        tree.write(relative, before);
    }
}

TEST_F(SpecialFiles, PicturesNamedLikeWindowsDevicesAreOnlyFiles)
{
    // On Windows "CON.bmp" or "COM1.bmp" in any folder may mean a device:
    // the game opens files only, so such a picture is missing or is a file.
    for (const char *device : {"CON", "NUL", "AUX", "PRN", "COM1", "LPT1"}) {
        const QString name = QString::fromLatin1(device);
        SCOPED_TRACE(device);
        EXPECT_EQ(withoutWaiting([&] { board.Deal(name); }),
                  QStringLiteral("Cannot open file Images\\Diruriz\\3x3\\%1.bmp").arg(name));
    }
    addPictures(tree, board.settings, {QStringLiteral("NUL")});
    board.Deal(QStringLiteral("NUL"));
    EXPECT_EQ(board.tile(1).bitmap, piece(board.settings, 1, 1)) << "a picture named NUL is a picture";
}

TEST_F(SpecialFiles, ASwapReplacesALinkedScratchFileAndWritesNothingElse)
{
    // The scratch file's place holds a link: to a picture of the library, to
    // a file of the player's, to nothing at all.
    if (!makesLinks())
        GTEST_SKIP() << "this system makes no links";
    const QString picture = tree.path("Images/Diruriz/3x3/Дом.bmp");
    const QString players = tree.path("notes.txt");
    tree.write("notes.txt", "my notes");
    const QByteArray pictureBytes = tree.read("Images/Diruriz/3x3/Дом.bmp");
    board.Deal(QStringLiteral("Кот"));
    for (const QString &target : {picture, players, tree.path("nowhere")}) {
        SCOPED_TRACE(target.toStdString());
        linkAt(scratchPath(), target);
        const QImage tile7 = board.tile(7).bitmap;
        board.Swap(board.cell(5), board.tile(7));
        EXPECT_EQ(board.cell(5).bitmap, tile7);
        EXPECT_EQ(board.cell(5).Tag, 7);
        board.Swap(board.tile(7), board.cell(5));
        EXPECT_FALSE(QFileInfo(tree.path(scratchPath())).isSymLink()) << "the link itself is replaced";
        EXPECT_EQ(tree.read(scratchPath()).left(2), QByteArray("BM"));
    }
    EXPECT_EQ(tree.read("Images/Diruriz/3x3/Дом.bmp"), pictureBytes);
    EXPECT_EQ(tree.read("notes.txt"), QByteArray("my notes"));
    EXPECT_FALSE(tree.exists("nowhere"));
    EXPECT_EQ(QDir(tree.path("Images/Diruriz")).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("buf.bmp")})
        << "no temporary file is left behind";
}

TEST_F(SpecialFiles, AListWithoutEndKeepsWhatWasReadAndFailsOnce)
{
    const QString list = listPathOf(mode("Im_3x3"));
    tree.write(list, cp1251(QStringLiteral("Кот\r\nДом\r\nРак")));
    // Past the ceiling, without writing gigabytes: a sparse file.
    QFile file(tree.path(list));
    ASSERT_TRUE(file.resize(list::kMaxBytes + 1024 * 1024));
    QStringList entries;
    // Reading 64 MiB takes a while under the sanitizers; a list that never
    // ends would take for ever.
    EXPECT_EQ(withoutWaiting([&] { board.listPictures(entries); }, QString(), 60), QStringLiteral("Disk read error"));
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Кот"), QStringLiteral("Дом")}))
        << "the unfinished line at the ceiling goes";

    // A list of exactly the ceiling is read whole.
    ASSERT_TRUE(file.resize(list::kMaxBytes));
    entries.clear();
    EXPECT_EQ(withoutWaiting([&] { board.listPictures(entries); }, QString(), 60), QStringLiteral("no error"));
    EXPECT_EQ(entries.size(), 3);
}

} // namespace

// A folder held open for a change keeps every change in it: a link put at
// its name afterwards (by another account, in a shared library) leads none
// of them elsewhere. Windows does not let a held folder be renamed at all.
TEST(HeldFolder, KeepsEveryChangeInTheFolderItOpened)
{
    TempTree tree;
    tree.write(QStringLiteral("library/pictures/Кот.bmp"), "cat");
    tree.write(QStringLiteral("photos/Кот.bmp"), "the player's own");
    const sys::Folder library(tree.path(QStringLiteral("library")));
    const sys::Folder pictures(library, QStringLiteral("pictures"));
    ASSERT_TRUE(pictures.isOpen());
    const bool moved = sys::rename(tree.path(QStringLiteral("library/pictures")), tree.path(QStringLiteral("library/moved")));
#ifdef Q_OS_WIN
    EXPECT_FALSE(moved) << "a held folder stays where it is";
#endif
    if (moved && makesLinks()) {
        ASSERT_TRUE(linkAt(tree.path(QStringLiteral("library/pictures")), tree.path(QStringLiteral("photos"))));
    }

    replaceFile(pictures, QStringLiteral("Собака.bmp"), "dog", QStringLiteral("Собака.bmp"));
    EXPECT_TRUE(pictures.rename(QStringLiteral("Кот.bmp"), QStringLiteral(".Кот.bmp.removing")));
    EXPECT_EQ(pictures.kindOf(QStringLiteral(".Кот.bmp.removing")), sys::Kind::File);
    EXPECT_TRUE(pictures.removeFile(QStringLiteral(".Кот.bmp.removing")));
    EXPECT_EQ(pictures.entries(), QStringList{QStringLiteral("Собака.bmp")});
    EXPECT_EQ(readWhole(pictures, QStringLiteral("Собака.bmp"), 100).bytes, QByteArray("dog"));
    EXPECT_EQ(QDir(tree.path(QStringLiteral("photos"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Кот.bmp")});
    EXPECT_EQ(tree.read(QStringLiteral("photos/Кот.bmp")), QByteArray("the player's own"));
}

// Inside a held folder a link is never followed: not to a folder, not to a
// file read, and a file published at its name replaces the link itself.
TEST(HeldFolder, FollowsNoLinkInside)
{
    if (!makesLinks())
        GTEST_SKIP() << "this system makes no links";
    TempTree tree;
    tree.write(QStringLiteral("photos/Кот.bmp"), "the player's own");
    tree.mkdir(QStringLiteral("library"));
    ASSERT_TRUE(linkAt(tree.path(QStringLiteral("library/folder")), tree.path(QStringLiteral("photos"))));
    ASSERT_TRUE(linkAt(tree.path(QStringLiteral("library/Кот.bmp")), tree.path(QStringLiteral("photos/Кот.bmp"))));
    const sys::Folder library(tree.path(QStringLiteral("library")));
    const sys::Folder linked(library, QStringLiteral("folder"));
    EXPECT_FALSE(linked.isOpen());
    EXPECT_EQ(linked.found(), sys::Kind::Link);
    const WholeFile read = readWhole(library, QStringLiteral("Кот.bmp"), 100);
    EXPECT_EQ(read.failure, sys::OpenFailure::NoFile);
    EXPECT_TRUE(read.bytes.isEmpty());
    replaceFile(library, QStringLiteral("Кот.bmp"), "new", QStringLiteral("Кот.bmp"));
    EXPECT_EQ(sys::kindAt(tree.path(QStringLiteral("library/Кот.bmp"))), sys::Kind::File);
    EXPECT_EQ(tree.read(QStringLiteral("photos/Кот.bmp")), QByteArray("the player's own"));
}

namespace {

#ifdef Q_OS_WIN
// Everyone (the one group Wine keeps rights for, from the file's mode).
const QString kOthers = QStringLiteral("S-1-1-0");

void shareFolder(const QString &folder, bool withOthers)
{
    const QString sddl = QStringLiteral("D:P(A;OICI;FA;;;%1)").arg(sys::userIdentity()) +
                         (withOthers ? QStringLiteral("(A;OICI;0x1301bf;;;%1)").arg(kOthers) : QString());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(reinterpret_cast<LPCWSTR>(sddl.utf16()),
                                                                     SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    std::wstring name = QDir::toNativeSeparators(folder).toStdWString();
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    list, nullptr),
              DWORD(ERROR_SUCCESS));
    LocalFree(descriptor);
}

// What the others may do with a file, from the rights its access list
// gives them.
QString othersRights(const QString &file)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = QDir::toNativeSeparators(file).toStdWString();
    if (GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return QStringLiteral("unknown");
    PSID others = nullptr;
    ConvertStringSidToSidW(reinterpret_cast<LPCWSTR>(kOthers.utf16()), &others);
    ACCESS_MASK rights = 0;
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        ACCESS_ALLOWED_ACE *entry = nullptr;
        if (GetAce(list, i, reinterpret_cast<void **>(&entry)) && entry->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            EqualSid(PSID(&entry->SidStart), others))
            rights |= entry->Mask;
    }
    LocalFree(others);
    LocalFree(descriptor);
    QStringList may;
    if (rights & FILE_READ_DATA)
        may << QStringLiteral("read");
    if (rights & (FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER))
        may << QStringLiteral("change");
    return may.join(QLatin1Char(' '));
}
#else
void shareFolder(const QString &folder, bool withOthers)
{
    ASSERT_TRUE(QFile::setPermissions(folder, withOthers ? QFile::Permissions(0x7777) : QFile::Permissions(0x7700)));
}

// What the others may do with a file, from its group's and others'
// permissions.
QString othersRights(const QString &file)
{
    const QFile::Permissions permissions = QFileInfo(file).permissions();
    QStringList may;
    if (permissions & (QFile::ReadGroup | QFile::ReadOther))
        may << QStringLiteral("read");
    if (permissions & (QFile::WriteGroup | QFile::WriteOther))
        may << QStringLiteral("change");
    return may.join(QLatin1Char(' '));
}
#endif

} // namespace

// A lock file is as private as its folder: where other accounts may add
// files to the folder (a portable copy in a shared folder), they may open
// its lock to take turns with the player, and change it never; elsewhere it
// is the player's alone. A lock file of the player's made before the folder
// was shared follows the folder at its next use.
TEST(LockFile, IsAsPrivateAsItsFolder)
{
    TempTree tree;
    tree.mkdir(QStringLiteral("private"));
    tree.mkdir(QStringLiteral("shared"));
    shareFolder(tree.path(QStringLiteral("private")), false);
    shareFolder(tree.path(QStringLiteral("shared")), true);
    const QString privateLock = tree.path(QStringLiteral("private/.mozaika-lock"));
    const QString sharedLock = tree.path(QStringLiteral("shared/.mozaika-lock"));
    ASSERT_TRUE(sys::FileLock(privateLock).isOpen());
    ASSERT_TRUE(sys::FileLock(sharedLock).isOpen());
    const QString none, reading = QStringLiteral("read");
    EXPECT_EQ(othersRights(privateLock), none);
    EXPECT_EQ(othersRights(sharedLock), reading) << "others may open it to lock it, and change it not";

    if (underWine())
        return; // Wine keeps a file's rights as its Unix mode, which a changed access list maps onto only in part
    shareFolder(tree.path(QStringLiteral("private")), true);
    ASSERT_TRUE(sys::FileLock(privateLock).isOpen());
    EXPECT_EQ(othersRights(privateLock), reading) << "an earlier lock file follows its folder";
    shareFolder(tree.path(QStringLiteral("private")), false);
    ASSERT_TRUE(sys::FileLock(privateLock).isOpen());
    EXPECT_EQ(othersRights(privateLock), none);
}

#ifdef Q_OS_WIN
// A kernel object under a name of ours that another user made first (a
// program run as another account in the player's session) is not the
// player's; one the administrators or the system own, or whose owner cannot
// be read, is. Wine tells no object's owner, so the answers Windows gives
// are fed here as SIDs.
TEST(ObjectOwners, OnlyAnotherUserIsAnotherUser)
{
    const auto sid = [](const QString &text) {
        PSID made = nullptr;
        if (!ConvertStringSidToSidW(reinterpret_cast<LPCWSTR>(text.utf16()), &made))
            return std::vector<BYTE>();
        std::vector<BYTE> bytes = sys::sidBytes(made);
        LocalFree(made);
        return bytes;
    };
    const QString own = sys::userIdentity();
    ASSERT_FALSE(own.isEmpty());
    // The machine's Administrator account: a user, and not this one.
    const QString administrator = own.section(QLatin1Char('-'), 0, -2) + QStringLiteral("-500");
    ASSERT_NE(administrator, own) << "run as another account than the Administrator";
    const struct {
        QString owner;
        bool another;
    } cases[] = {
        {administrator, true},
        {own, false},
        {QStringLiteral("S-1-5-32-544"), false}, // the administrators
        {QStringLiteral("S-1-5-18"), false},     // the system
        {QString(), false},                      // not told
    };
    for (const auto &c : cases)
        EXPECT_EQ(sys::isAnotherUser(c.owner.isEmpty() ? std::vector<BYTE>() : sid(c.owner)), c.another)
            << c.owner.toStdString();
}
#endif
