// The mozaika-pictures command on a temporary library: what a list's bytes
// become, the size and crop of the pictures it makes, and every refusal
// leaving the tree byte for byte as it was.

#include "core/library_lock.h"
#include "core/mode_folders.h"
#include "core/own_pictures.h"
#include "core/picture_names.h"
#include "core/turned_tiles.h"
#include "tests/support/fixture.h"
#include "tests/support/name_cases.h"
#include "tests/support/hostile.h"
#include "core/picture_list.h"
#include "system/system.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <gtest/gtest.h>


using namespace mozaika;
using namespace mozaika::test;

namespace {

// Most tests here build a temporary library, run the built command on it as a separate process,
// and compare its exit status, its messages and a snapshot of the folder with what is expected. A
// Way holds the conditions of one run; start turns them into shell limits and environment
// variables, finish waits and gathers an Outcome, and run joins the two. Tests that need two
// processes alive at once call start and finish themselves. The fixture fills the library before a
// test body runs, so snapshots taken there already hold the lock file. Where a test leaves its
// tree changed between cases, it must put it back or take a new snapshot, or the next comparison
// means nothing. A few tests at the end call the picture functions directly, without the command.
struct Outcome {
    // finish gives -1 to a run that did not exit by itself, so a crash cannot pass for an exit
    // code of 0, 1 or 2.
    int status = -1;
    QString out, err;
};

// How the command is run: with a limit on the size of the files it may write
// (as a full disk would stop it), a step to stop at as if killed there, as a
// player without privileges.
struct Way {
    // Zero is a real limit, under which not a byte can be written to a file, so "no limit" has to
    // be negative. The number goes to ulimit -f as it stands, and that counts in the shell's
    // blocks.
    qint64 fileSizeLimitKb = -1; // none
    // Passed on as MOZAIKA_STOP_AT; empty leaves the variable unset. The kill test expects an exit
    // code of 9 from a run that reaches the step named here.
    QByteArray stopAt;
    // Needed wherever a test relies on file permissions, because root passes over them: a run as
    // root would write into a folder marked read-only and the refusal would not be seen.
    bool asPlayer = false;
    // A step to hold at while this file exists (made there by the command).
    QByteArray pauseAt;
    // Handed over only when pauseAt is set too. A test waits for this file to appear, does its
    // work while the command holds, then deletes the file to let it go on.
    QString pauseFile;
    // No thread can start (an account at its limit of processes).
    bool noThreads = false;
    // A limit on the memory it may map (ulimit -v), in KiB.
    qint64 memoryLimitKb = 0;

    // Each of these makers sets its own condition and leaves the rest at their defaults. The
    // fields are independent, so a test may also fill in a Way by hand.
    static Way limited(qint64 kb) { Way way; way.fileSizeLimitKb = kb; return way; }
    static Way stoppedAt(const char *step) { Way way; way.stopAt = step; return way; }
    // With false this is a plain run, which lets a table of cases pass its flag straight through
    // without a branch.
    static Way player(bool asPlayer) { Way way; way.asPlayer = asPlayer; return way; }
    static Way pausedAt(const char *step, const QString &file)
    {
        Way way;
        way.pauseAt = step;
        way.pauseFile = file;
        return way;
    }
};

void start(QProcess &process, const QStringList &arguments, const Way &way = {})
{
    const QString command = QStringLiteral(MOZAIKA_PICTURES_COMMAND);
    QStringList line = way.asPlayer ? test::asPlayer(command, arguments) : QStringList{command} + arguments;
    if (way.fileSizeLimitKb >= 0)
        line = QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                           QStringLiteral("ulimit -f %1 && exec \"$0\" \"$@\"").arg(way.fileSizeLimitKb)} +
               line;
    if (way.memoryLimitKb > 0)
        line = QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                           QStringLiteral("ulimit -v %1 && exec \"$0\" \"$@\"").arg(way.memoryLimitKb)} +
               line;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!way.stopAt.isEmpty())
        environment.insert(QStringLiteral("MOZAIKA_STOP_AT"), QString::fromLatin1(way.stopAt));
#ifdef MOZAIKA_NO_THREADS
    if (way.noThreads)
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MOZAIKA_NO_THREADS));
#endif
    if (!way.pauseAt.isEmpty()) {
        environment.insert(QStringLiteral("MOZAIKA_PAUSE_AT"), QString::fromLatin1(way.pauseAt));
        environment.insert(QStringLiteral("MOZAIKA_PAUSE_FILE"), way.pauseFile);
    }
    process.setProcessEnvironment(environment);
    startProgram(process, line.first(), line.mid(1));
}

// Its outcome, with a bound on its time.
Outcome finish(QProcess &process)
{
    // False means the time ran out, or that the process failed to start. Either way the test is
    // marked as failed with the reason QProcess gives, but goes on, so the caller still gets an
    // Outcome and any text printed so far.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // kill only sends the signal. This second wait lets QProcess collect the ended process, so
        // that its exit status is known below and the object is not destroyed with the process
        // still running.
        process.waitForFinished();
        ADD_FAILURE() << "the command did not finish: " << process.errorString().toStdString();
    }
    // Windows ends the lines it writes with CR LF.
    const auto text = [](const QByteArray &bytes) { return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    // A process ended by a signal has an exit status other than NormalExit, and its exitCode would
    // not be meaningful, so -1 stands in for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            text(process.readAllStandardOutput()), text(process.readAllStandardError())};
}

// Waits for the command to end before it returns, so calls to run follow one another and a
// snapshot taken after one sees its finished work.
Outcome run(const QStringList &arguments, const Way &way = {})
{
    QProcess process;
    start(process, arguments, way);
    return finish(process);
}

// Stripes of red, green and blue, 600 x 300: covering 348 x 348 keeps the
// middle of the green one whole and a little of each other.
QImage stripes()
{
    QImage image(600, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            image.setPixel(x, y, x < 200 ? qRgb(255, 0, 0) : x < 400 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    return image;
}

// Allows a difference of up to 23 in each channel, for what JPEG and scaling do to a flat colour.
// The colours compared in these tests differ by 255 in at least one channel, so none of them can
// pass for another.
bool near(QRgb a, QRgb b) { return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 && std::abs(qBlue(a) - qBlue(b)) < 24; }

// GoogleTest makes a new object of this class for each test, and with it a new tree, so nothing
// one test leaves reaches another. Cases in a table inside one test do share the tree.
class PicturesCommand : public ::testing::Test {
protected:
    // The three lists differ on purpose: one with CR LF line ends, one with LF and no end to its
    // last line, one with bytes after a Ctrl-Z. The tests of adding and removing rely on these
    // exact bytes, and several count on the entries Кот, Дом, Cat and House being there first.
    void SetUp() override
    {
        addDecorations(tree);
        tree.write(listPathOf(mode("Im_2x2")), cp1251(QStringLiteral("Кот\r\nДом\r\n")));
        tree.write(listPathOf(mode("Im_3x3")), QByteArray("Cat\nHouse"));
        // The literal is split after \x1a because B is a hexadecimal digit: joined, the compiler
        // would read it as part of the escape and the Ctrl-Z would be lost.
        tree.write(listPathOf(mode("Im_4x4")), QByteArray("A\r\n\x1a" "B\r\n"));
        // A picture file without a list that names it. Adding Кот to this mode is then stopped by
        // the file alone, not by an entry.
        tree.write("Images/Diruriz/Povorot_2x2/Кот.bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge)));
        tree.write("photo/stripes.png", pngBytes(stripes()));
        tree.write("photo/stripes.jpg", jpegBytes(stripes()));
        tree.write("photo/stripes.bmp", bmpBytes(stripes()));
        tree.write("photo/notes.txt", "not a picture");
        // The first 300 bytes keep the signature that marks a JPEG, so this file is recognised and
        // then refused as damaged, where notes.txt is refused as no picture at all.
        tree.write("photo/broken.jpg", jpegBytes(stripes()).left(300));
        // The library's lock file, made by the first writer, stays.
        pictures::Writer{tree.root()};
    }
    // The library's option comes first and rest begins with the command's name, so args({}) gives
    // a library and no command, one of the cases tested for a usage error.
    QStringList args(QStringList rest) const { return QStringList{QStringLiteral("--library"), tree.root()} + rest; }
    QString photo(const char *name) const { return tree.path(QStringLiteral("photo/") + QLatin1String(name)); }
    TempTree tree;
};

TEST_F(PicturesCommand, AddingMakesThePictureAndSampleAndExtendsTheList)
{
    struct Case {
        const char *name;
        QString mode, entry, picture;
        const char *list;
        QByteArray listAfter;
    };
    const Case cases[] = {
        {"CR LF list, PNG", QStringLiteral("2x2"), QStringLiteral("Моя кошка"), photo("stripes.png"), "2x2",
         cp1251(QStringLiteral("Кот\r\nДом\r\nМоя кошка\r\n"))},
        {"LF list with an unended last line, JPEG", QStringLiteral("3x3"), QStringLiteral("Мой дом"),
         photo("stripes.jpg"), "3x3", QByteArray("Cat\nHouse\n") + cp1251(QStringLiteral("Мой дом\n"))},
        {"a list that ends at a Ctrl-Z, BMP", QStringLiteral("4x4"), QStringLiteral("C"), photo("stripes.bmp"), "4x4",
         QByteArray("A\r\nC\r\n\x1a" "B\r\n")},
        {"no list yet", QStringLiteral("Povorot_3x3"), QStringLiteral("Ёлка"), photo("stripes.png"), "Povorot_3x3",
         cp1251(QStringLiteral("Ёлка\r\n"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome added = run(args({QStringLiteral("add"), c.mode, c.entry, c.picture}));
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
        const QString folder = QStringLiteral("Images/Diruriz/") + QLatin1String(c.list) + QLatin1Char('/');
        EXPECT_EQ(tree.read(folder + "Spisok.txt"), c.listAfter);
        // A rotation mosaic's, with each tile turned upright again.
        const QImage picture = uprightFromStored(decodeBmp(tree.read(folder + c.entry + ".bmp")),
                                                 *pictures::modeOfFolder(c.mode));
        const QImage sample = decodeBmp(tree.read(folder + c.entry + "_образец.bmp"));
        EXPECT_EQ(picture.size(), QSize(kPictureEdge, kPictureEdge));
        EXPECT_EQ(sample.size(), QSize(120, 120));
        // The middle square of the picture scaled to cover it.
        EXPECT_TRUE(near(picture.pixel(20, 174), qRgb(255, 0, 0)));
        EXPECT_TRUE(near(picture.pixel(174, 174), qRgb(0, 255, 0)));
        EXPECT_TRUE(near(picture.pixel(328, 174), qRgb(0, 0, 255)));
        EXPECT_TRUE(near(sample.pixel(60, 60), qRgb(0, 255, 0)));
        const Outcome listed = run(args({QStringLiteral("list"), c.mode}));
        EXPECT_EQ(listed.status, 0);
        EXPECT_TRUE(listed.out.endsWith(c.entry + QLatin1Char('\n'))) << listed.out.toStdString();
    }
    const Outcome all = run(args({QStringLiteral("list")}));
    EXPECT_TRUE(all.out.contains(QStringLiteral("2x2: Моя кошка\n"))) << all.out.toStdString();

    // And out again: the list as it was, the files gone.
    const Outcome removed = run(args({QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Моя кошка")}));
    ASSERT_EQ(removed.status, 0) << removed.err.toStdString();
    EXPECT_EQ(tree.read(listPathOf(mode("Im_2x2"))), cp1251(QStringLiteral("Кот\r\nДом\r\n")));
    EXPECT_FALSE(tree.exists("Images/Diruriz/2x2/Моя кошка.bmp"));
    EXPECT_FALSE(tree.exists("Images/Diruriz/2x2/Моя кошка_образец.bmp"));
}

// A photo added to a rotation mosaic is stored with each tile turned as the
// game's own pictures are, so that the player has to turn it back; its
// sample, and the plain mosaics' picture, upright.
TEST_F(PicturesCommand, APhotoAddedToEachRotationMosaicIsStoredTurnedWithItsSampleUpright)
{
    for (const ModeRow &row : modeTable()) {
        const QString folder = pictures::folderNames().at(qsizetype(rowIndex(row)));
        const Outcome added = run(args({QStringLiteral("add"), folder, QStringLiteral("Полосы"), photo("stripes.png")}));
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
    }
    const QString plain = folderOf(mode("Im_2x2"));
    const QImage upright = decodeBmp(tree.read(plain + QStringLiteral("Полосы.bmp")));
    const QByteArray sample = tree.read(plain + QStringLiteral("Полосы_образец.bmp"));
    EXPECT_TRUE(near(upright.pixel(174, 174), qRgb(0, 255, 0)) && near(upright.pixel(2, 174), qRgb(255, 0, 0)));
    for (const ModeRow &row : modeTable()) {
        const ModeSettings &m = row.settings;
        SCOPED_TRACE(row.button.toStdString());
        EXPECT_EQ(tree.read(folderOf(m) + QStringLiteral("Полосы_образец.bmp")), sample);
        const QImage stored = decodeBmp(tree.read(folderOf(m) + QStringLiteral("Полосы.bmp")));
        EXPECT_EQ(stored, storedForDealing(upright, m));
        EXPECT_EQ(stored == upright, !m.rotates());
    }
}

// Status 1 is for a command that was understood and refused, 2 for a command line that makes no
// sense. A fragment of the message is checked as well, because a case refused for some other
// reason would give the same status and prove nothing about its own rule.
TEST_F(PicturesCommand, RefusalsChangeNothing)
{
    const QString png = photo("stripes.png");
    const std::tuple<const char *, QStringList, int, const char *> cases[] = {
        {"empty name", {"add", "2x2", "", png}, 1, "the name is empty"},
        {"a slash", {"add", "2x2", "a/b", png}, 1, "cannot hold '/'"},
        {"a backslash", {"add", "2x2", "a\\b", png}, 1, "cannot hold '\\'"},
        {"a control character", {"add", "2x2", "a\tb", png}, 1, "control characters"},
        {"dot", {"add", "2x2", ".", png}, 1, "names a folder"},
        {"dot dot", {"add", "2x2", "..", png}, 1, "names a folder"},
        {"outside Windows-1251", {"add", "2x2", "日本", png}, 1, "Windows-1251"},
        {"already in the list", {"add", "2x2", "Дом", png}, 1, "already has \"Дом\""},
        {"a file of that name already there", {"add", "Povorot_2x2", "Кот", png}, 1, "is already there"},
        {"no such picture", {"add", "2x2", "X", photo("missing.png")}, 1, "no such file"},
        {"not a picture", {"add", "2x2", "X", photo("notes.txt")}, 1, "not a JPEG, PNG or BMP"},
        {"a damaged picture", {"add", "2x2", "X", photo("broken.jpg")}, 1, "damaged"},
        {"a folder for a picture", {"add", "2x2", "X", tree.path("photo")}, 1, "it is a folder"},
        {"unknown mode", {"add", "5x5", "X", png}, 1, "Unknown mode"},
        {"removing what is not there", {"remove", "2x2", "Слон"}, 1, "does not have it"},
        {"no command", {}, 2, "usage"},
        {"unknown command", {"rename", "2x2", "a"}, 2, "unknown command"},
        {"too few arguments", {"add", "2x2", "X"}, 2, "wrong number"},
    };
    // Taken once for the whole table: no case may change the tree, so the same snapshot serves
    // them all. Should one case leave something behind, those after it fail too; the first one
    // named is where to look.
    const auto before = treeSnapshot(tree.root());
    for (const auto &[name, rest, status, words] : cases) {
        SCOPED_TRACE(name);
        const Outcome refused = run(args(rest));
        EXPECT_EQ(refused.status, status);
        EXPECT_TRUE(refused.err.contains(QString::fromUtf8(words))) << refused.err.toStdString();
        EXPECT_EQ(treeSnapshot(tree.root()), before) << "the tree byte for byte as it was";
    }
    // An option without its value is an error in the command line, so 2. The next run names a
    // folder that exists but holds no library, which is found out later and gives 1.
    const Outcome noFolder = run({QStringLiteral("--library")});
    EXPECT_EQ(noFolder.status, 2);
    const Outcome noLibrary = run({QStringLiteral("--library"), tree.path("photo"), QStringLiteral("list")});
    EXPECT_EQ(noLibrary.status, 1);
    EXPECT_TRUE(noLibrary.err.contains(QStringLiteral("no picture library")));
}

TEST_F(PicturesCommand, AFailurePartWayLeavesTheLibraryAsItWas)
{
    const auto before = treeSnapshot(tree.root());
    const QStringList adding{QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("X"), photo("stripes.png")};
#ifndef Q_OS_WIN
    // Files may grow to 100 blocks only (50 or 100 KiB, as the shell counts),
    // as on a disk that fills: the sample (43 KiB) would fit, the picture
    // (355 KiB) does not.
    const Outcome full = run(args(adding), Way::limited(100));
    // By default the system ends a process that writes past its file size limit with a signal,
    // which finish would report as -1. A status of 1 shows that the command got the failed write
    // as an error and lived to undo its work.
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(full.err.contains(QStringLiteral("nothing was changed"))) << full.err.toStdString();
    EXPECT_EQ(treeSnapshot(tree.root()), before);
    // A removal that cannot write even its record says why, as the system does.
    const Outcome noRoom = run(args({QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Дом")}), Way::limited(0));
    EXPECT_EQ(noRoom.status, 1);
    // The words in brackets are the system's own for a write past the limit, so this checks that
    // its reason reaches the player and is not replaced by a general message.
    EXPECT_TRUE(noRoom.err.contains(QStringLiteral("Stream write error (File too large)"))) << noRoom.err.toStdString();
    EXPECT_EQ(treeSnapshot(tree.root()), before);

    // A mode folder the player may not write to.
    giveToPlayer(tree.root());
    // Read and enter, but not write: the list can still be read, and the failure comes when the
    // command tries to make a new file in the folder. The tree was given to the player first, as
    // this is the owner's permission and must bind the account that runs the command.
    QFile::setPermissions(tree.path("Images/Diruriz/2x2"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const Outcome locked = run(args(adding), Way::player(true));
    EXPECT_EQ(locked.status, 1) << locked.err.toStdString();
    EXPECT_TRUE(locked.err.contains(QStringLiteral("nothing was changed"))) << locked.err.toStdString();
    EXPECT_EQ(treeSnapshot(tree.root()), before);
    // Given back once the check is made, because files cannot be removed from a folder that its
    // owner may not write to.
    QFile::setPermissions(tree.path("Images/Diruriz/2x2"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    // A mode folder that cannot be made: a file stands in its place.
    tree.write("Images/Diruriz/Povorot_4x4", "a file where the folder belongs");
    // The file just written is itself a change, so the earlier snapshot no longer fits and a new
    // one is needed to compare with.
    const auto withFile = treeSnapshot(tree.root());
    const Outcome noFolder =
        run(args({QStringLiteral("add"), QStringLiteral("Povorot_4x4"), QStringLiteral("X"), photo("stripes.png")}));
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_EQ(treeSnapshot(tree.root()), withFile);
}

// The command line as Qt's parser reads it, the library's option shared with
// the window: --library DIR and --library=DIR alike, --help and --version.
TEST_F(PicturesCommand, TheLibraryIsNamedEitherWay)
{
    // Both forms must give the same output, and the check for Дом below makes sure that this is
    // not merely two empty outputs agreeing.
    const Outcome spaced = run({QStringLiteral("--library"), tree.root(), QStringLiteral("list"), QStringLiteral("2x2")});
    const Outcome joined = run({QStringLiteral("--library=") + tree.root(), QStringLiteral("list"), QStringLiteral("2x2")});
    EXPECT_EQ(spaced.status, 0);
    EXPECT_EQ(joined.status, 0);
    EXPECT_EQ(joined.out, spaced.out);
    EXPECT_TRUE(spaced.out.contains(QStringLiteral("Дом")));
    // Neither --version nor --help is given a library or a command here, so both must be answered
    // before the command asks for either. The check fixes the first part of the version number and
    // leaves the rest free to change.
    const Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("mozaika-pictures 1."))) << version.out.toStdString();
    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--library DIR")));
}

// One rule for names, the window's too (tests/support/name_cases.h).
TEST_F(PicturesCommand, NamesFollowOneRuleOnEverySystem)
{
    // A case with an empty added is a name that must be refused. Otherwise added is the name as it
    // ends up in the list, which need not be the one typed.
    for (const NameCase &c : kNameCases) {
        SCOPED_TRACE(c.what);
        const auto before = treeSnapshot(tree.root());
        const Outcome outcome = run(args({QStringLiteral("add"), QStringLiteral("2x2"), c.typed, photo("stripes.png")}));
        if (c.added.isEmpty()) {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_TRUE(outcome.err.contains(QString::fromUtf8(c.command))) << outcome.err.toStdString();
            EXPECT_EQ(treeSnapshot(tree.root()), before);
        } else {
            EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
            // Reads the list in this process and compares with added, not typed, so that a change
            // the rule makes to a name is checked too. The removal below uses the stored name and
            // puts the tree back for the next case.
            EXPECT_EQ(pictures::entries(tree.root(), mode("Im_2x2")).last(), c.added);
            EXPECT_EQ(run(args({QStringLiteral("remove"), QStringLiteral("2x2"), c.added})).status, 0);
        }
    }
}

// Where case is not told apart (Windows, a memory stick), "Дача" and "ДАЧА"
// name the same files: removing one entry leaves the other's picture.
TEST_F(PicturesCommand, RemovingAnEntryNeverDeletesTheFilesOfAnotherInAnotherCase)
{
    // Made by the command, so that Дача has real files. The second name is then written straight
    // into the list and has none of its own.
    ASSERT_EQ(run(args({QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("Дача"), photo("stripes.png")})).status, 0);
    // An older list that names both, as an earlier build or another program left it.
    tree.write(listPathOf(mode("Im_2x2")), tree.read(listPathOf(mode("Im_2x2"))) + cp1251(QStringLiteral("ДАЧА\r\n")));
    const QByteArray picture = tree.read(QStringLiteral("Images/Diruriz/2x2/Дача.bmp"));
    const Outcome removed = run(args({QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("ДАЧА")}));
    // Where case is told apart, there is no ДАЧА.bmp to delete, so this also shows that a removal
    // succeeds when the entry's files are missing.
    EXPECT_EQ(removed.status, 0) << removed.err.toStdString();
    EXPECT_EQ(pictures::entries(tree.root(), mode("Im_2x2")),
              (QStringList{QStringLiteral("Кот"), QStringLiteral("Дом"), QStringLiteral("Дача")}));
    EXPECT_EQ(tree.read(QStringLiteral("Images/Diruriz/2x2/Дача.bmp")), picture) << "Дача keeps its picture";
    EXPECT_TRUE(tree.exists(QStringLiteral("Images/Diruriz/2x2/Дача_образец.bmp")));
}

// The game's own pictures, named in the list shipped beside each mode's list,
// are kept in any library: a portable copy, one named with --library.
TEST_F(PicturesCommand, TheGamesOwnPicturesAreKeptInEveryLibrary)
{
    // Names Кот alone. Дом, in the same mode but not in this list, can therefore still be removed
    // at the end, which shows that the rule goes by entry and not by folder.
    tree.write("Images/Diruriz/2x2/" + paths::kGamesOwnListName, cp1251(QStringLiteral("Кот\r\n")));
    const auto before = treeSnapshot(tree.root());
    const Outcome refused = run(args({QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Кот")}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("comes with the game"))) << refused.err.toStdString();
    EXPECT_EQ(treeSnapshot(tree.root()), before);
    EXPECT_EQ(run(args({QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Дом")})).status, 0);
}

TEST_F(PicturesCommand, AListThatCannotBeReadIsNeverRewritten)
{
    const QString list = listPathOf(mode("Im_2x2"));
    struct Case {
        const char *name;
        // Run after the list's bytes are saved and before the snapshot, so that the damage done on
        // purpose is part of the state the command must leave alone.
        std::function<void()> spoil;
        bool asPlayer;
        const char *words;
    };
    const Case cases[] = {
#ifndef Q_OS_WIN
        {"nobody may read it",
         [&] {
             giveToPlayer(tree.root());
             makeUnreadable(tree.path(list));
         },
         true, "Cannot read the list"},
#endif
        // Past the reading ceiling, without writing that much: a sparse file.
        {"larger than the reading ceiling", [&] { QFile(tree.path(list)).resize(list::kMaxBytes + 1); }, false,
         "too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Saved before spoil, since afterwards the list may be beyond reading or padded far past
        // its real end. The bytes are written back when the case is over.
        const QByteArray bytes = tree.read(list);
        c.spoil();
        const auto before = treeSnapshot(tree.root(), true);
        // An add matters as much as a removal here: taking an unreadable list for an empty one
        // would write a new list with X as its sole entry and lose the others.
        for (const QStringList &change :
             {QStringList{QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("X"), photo("stripes.png")},
              QStringList{QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Кот")}}) {
            const Outcome refused = run(args(change), Way::player(c.asPlayer));
            EXPECT_EQ(refused.status, 1);
            EXPECT_TRUE(refused.err.contains(QString::fromUtf8(c.words))) << refused.err.toStdString();
            EXPECT_EQ(treeSnapshot(tree.root(), true), before) << "not a byte changed, not even rewritten";
        }
        // Removed and written anew rather than written over, so that the next case gets a fresh
        // file and inherits neither the permissions nor the size this one left.
        makeReadable(tree.path(list));
        sys::removeFile(tree.path(list));
        tree.write(list, bytes);
    }
}

// If both commands read the list before either wrote it, the later write would drop the other's
// entry. The lock has to make one wait for the other, and waiting must end in success here, not in
// a refusal.
TEST_F(PicturesCommand, TwoCommandsAtOnceBothHappenOneAfterTheOther)
{
    const QString png = photo("stripes.png");
    QStringList names;
    // Whether the two really meet depends on timing, so the race is run eight times with new
    // names, 16 entries in the end.
    for (int round = 0; round < 8; ++round) {
        const QString a = QStringLiteral("A%1").arg(round), b = QStringLiteral("B%1").arg(round);
        QProcess first, second;
        start(first, args({QStringLiteral("add"), QStringLiteral("3x3"), a, png}));
        start(second, args({QStringLiteral("add"), QStringLiteral("3x3"), b, png}));
        // Waiting for the first does not hold up the second, which is already running. Their order
        // of finishing does not matter.
        const Outcome one = finish(first), other = finish(second);
        EXPECT_EQ(one.status, 0) << one.err.toStdString();
        EXPECT_EQ(other.status, 0) << other.err.toStdString();
        names << a << b;
    }
    // The first two entries are Cat and House from SetUp. Either command of a round may win the
    // lock, so both lists are sorted and only the presence of the names is compared.
    QStringList listed = pictures::entries(tree.root(), mode("Im_3x3")).mid(2);
    listed.sort();
    names.sort();
    EXPECT_EQ(listed, names) << "no entry is lost";

    // The same name twice at once: one adds it, the other says it is there.
    QProcess first, second;
    start(first, args({QStringLiteral("add"), QStringLiteral("3x3"), QStringLiteral("Same"), png}));
    start(second, args({QStringLiteral("add"), QStringLiteral("3x3"), QStringLiteral("Same"), photo("stripes.jpg")}));
    const Outcome one = finish(first), other = finish(second);
    // A sum of 1 means one success and one refusal, without saying which process came first. The
    // next line picks the refused one for its message.
    EXPECT_EQ(one.status + other.status, 1) << one.err.toStdString() << other.err.toStdString();
    EXPECT_TRUE((one.status ? one : other).err.contains(QStringLiteral("already has \"")));
}

TEST_F(PicturesCommand, ALibraryAnotherWriterHoldsIsBusy)
{
    const auto before = treeSnapshot(tree.root());
    const LibraryLock held(tree.root());
    const Outcome busy =
        run(args({QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("X"), photo("stripes.png")}));
    EXPECT_EQ(busy.status, 1);
    EXPECT_TRUE(busy.err.contains(QStringLiteral("is busy"))) << busy.err.toStdString();
    // The player is told which program of theirs holds it.
    EXPECT_TRUE(busy.err.contains(QStringLiteral("%1 (process %2) is changing it")
                                      .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                                      .arg(QCoreApplication::applicationPid())))
        << busy.err.toStdString();
    EXPECT_EQ(treeSnapshot(tree.root()), before);
}

#ifndef Q_OS_WIN
// A program that holds the library has a name of its player's choosing:
// "%1" in it takes no argument's place, and a newline in it never reaches
// the terminal.
TEST_F(PicturesCommand, AHoldersNameIsShownAsItIs)
{
    const QString holderFile = tree.path(QStringLiteral("bin/держит%1%2\nстрока"));
    QDir().mkpath(QFileInfo(holderFile).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/flock"), holderFile));
    QFile::setPermissions(holderFile, QFile::ReadOwner | QFile::ExeOwner);
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(holderFile, {tree.path(QStringLiteral(".mozaika-lock")), QStringLiteral("-c"),
                              QStringLiteral("echo held; sleep 60")});
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    const qint64 holding = holder.processId();
    const Outcome busy = run(args({QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Кот")}));
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(busy.status, 1);
    const QString shown = QStringLiteral("держит%1%2") + QChar(0xFFFD) + QStringLiteral("строка (process ") +
                          QString::number(holding) + QStringLiteral(") is changing it");
    EXPECT_TRUE(busy.err.contains(shown)) << busy.err.toStdString();
    EXPECT_EQ(busy.err.count(QLatin1Char('\n')), 1) << "one line: " << busy.err.toStdString();
}
#endif

#ifndef Q_OS_WIN
// The lock's file is the player's alone, so that another account that may
// read the library (a portable copy, a folder named with --library) cannot
// hold it; where another account's lock file keeps it busy, that is said.
TEST_F(PicturesCommand, AnotherAccountCannotHoldTheLibrarysLockAndIsNamedWhereItDoes)
{
    if (!privileged())
        GTEST_SKIP() << "needs a second account: run as root";
    const QString lock = tree.path(QStringLiteral(".mozaika-lock"));
    const auto modeOf = [&] { return QFileInfo(lock).permissions() & 0x0077; };
    EXPECT_EQ(modeOf(), 0) << "made for the player alone";
    QFile::setPermissions(lock, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_EQ(run(args({QStringLiteral("list"), QStringLiteral("2x2")})).status, 0);
    EXPECT_EQ(modeOf(), 0) << "an earlier build's open lock file is closed to others";

    // Another account tries to hold it, in a library it may read.
    QProcess stranger;
    stranger.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList holding = asPlayer(QStringLiteral("/usr/bin/flock"),
                                         {lock, QStringLiteral("-c"), QStringLiteral("echo held; sleep 60")});
    stranger.start(holding.first(), holding.mid(1));
    ASSERT_TRUE(stranger.waitForFinished(20000)) << "it holds the lock";
    EXPECT_NE(stranger.exitCode(), 0);
    const QStringList adding{QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("X"), photo("stripes.png")};
    EXPECT_EQ(run(args(adding)).status, 0);

    // A library folder both accounts may write, whose lock file the other
    // account made and holds.
    QFile::remove(lock);
    QFile::setPermissions(tree.root(), QFile::Permissions(0x7777));
    QProcess other;
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(holding.first(), holding.mid(1));
    ASSERT_TRUE(other.waitForReadyRead(20000));
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("held"));
    const auto before = treeSnapshot(tree.root());
    const Outcome busy = run(args({QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("X")}));
    other.kill();
    other.waitForFinished();
    EXPECT_EQ(busy.status, 1);
    EXPECT_TRUE(busy.err.contains(QStringLiteral("a program of another account (nobody) holds its lock, not one of "
                                                 "yours")))
        << busy.err.toStdString();
    EXPECT_EQ(treeSnapshot(tree.root()), before);
}
#endif

#ifndef Q_OS_WIN
// A library folder two accounts may both write (a portable copy in a shared
// folder): they take turns on it, each opening the lock the other made.
TEST_F(PicturesCommand, TwoAccountsTakeTurnsOnALibraryBothMayWrite)
{
    if (!privileged())
        GTEST_SKIP() << "needs a second account: run as root";
    // Every folder of it open to both, as a shared folder is.
    QDirIterator folders(tree.root(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext())
        QFile::setPermissions(folders.next(), QFile::Permissions(0x7777));
    QFile::setPermissions(tree.root(), QFile::Permissions(0x7777));
    const Outcome mine = run(args({QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("Моё"), photo("stripes.png")}));
    ASSERT_EQ(mine.status, 0) << mine.err.toStdString();
    const QString lock = tree.path(QStringLiteral(".mozaika-lock"));
    EXPECT_EQ(QFileInfo(lock).permissions() & 0x0077, QFile::ReadGroup | QFile::ReadOther)
        << "others who may write the folder may open its lock, and write it not";
    // The other account's turn: the list, as it may write it too.
    QFile::setPermissions(tree.path(listPathOf(mode("Im_2x2"))), QFile::Permissions(0x6666));
    const Outcome theirs = run(args({QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Моё")}),
                               Way::player(true));
    EXPECT_EQ(theirs.status, 0) << theirs.err.toStdString();
    QStringList listed;
    Library(tree.root()).readList(mode("Im_2x2").PictureFolder, listed);
    EXPECT_FALSE(listed.contains(QStringLiteral("Моё"))) << "removed in the other account's turn";
    // The folder closed to others again: so is its lock, at the next use.
    QFile::setPermissions(tree.root(), QFile::Permissions(0x7755));
    ASSERT_EQ(run(args({QStringLiteral("list"), QStringLiteral("2x2")})).status, 0);
    EXPECT_EQ(QFileInfo(lock).permissions() & 0x0077, 0);
}
#endif

TEST_F(PicturesCommand, AKillAtAnyStepLeavesTheLibraryAsBeforeOrAfter)
{
    const QStringList adding{QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("Моя кошка"), photo("stripes.png")};
    const QStringList removing{QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Моя кошка")};
    const QStringList listing{QStringLiteral("list"), QStringLiteral("2x2")};
    // The two snapshots, without and with the picture, are the only states allowed after a kill.
    // They can be compared byte for byte because adding the same photo twice gives the same files,
    // and because a removal brings back exactly the first state, as the checks here confirm.
    const auto without = treeSnapshot(tree.root());
    ASSERT_EQ(run(args(adding)).status, 0);
    const auto with = treeSnapshot(tree.root());
    ASSERT_EQ(run(args(removing)).status, 0);
    ASSERT_EQ(treeSnapshot(tree.root()), without);

    // These names must match the steps the command knows by name. A step that gets a new name
    // there, or a new step, has to be entered here too.
    const char *const addSteps[] = {"add:announced", "add:picture-written", "add:picture", "add:sample-written",
                                    "add:sample",    "add:list-written",    "add:list"};
    const char *const removeSteps[] = {"remove:announced", "remove:picture-aside", "remove:sample-aside",
                                       "remove:list-written", "remove:list", "remove:files"};
    // Returns whether the picture is in the library afterwards. For an addition that means it was
    // completed, for a removal that it was undone, and the loops below tidy up accordingly.
    const auto killedAt = [&](const QStringList &change, const char *step) {
        SCOPED_TRACE(step);
        const Outcome killed = run(args(change), Way::stoppedAt(step));
        // Shows that the step was reached: with a misspelt name the command would run to its end
        // and give 0. It leaves by an exit code of its own, as a death by signal would come back
        // from finish as -1.
        EXPECT_EQ(killed.status, 9) << "stopped at " << step << ": " << killed.err.toStdString();
        // The next run finds the library as before or as after, and sweeps
        // what the killed one left.
        const Outcome listed = run(args(listing));
        // The snapshot comes after this run and not straight after the kill, when half-made files
        // may well be lying about. It is the recovery at the start of the next command that must
        // bring the library to one of the two states.
        EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
        const auto now = treeSnapshot(tree.root());
        EXPECT_TRUE(now == with || now == without) << "half a change is left";
        return now == with;
    };
    for (const char *step : addSteps) {
        if (killedAt(adding, step)) {
            // A completed addition must be complete in the list too, so the same name is refused
            // the second time.
            EXPECT_EQ(run(args(adding)).err.contains(QStringLiteral("already has \"")), true);
            ASSERT_EQ(run(args(removing)).status, 0);
        }
        // Each step starts from the same state. Were this to fail, the later steps would be judged
        // against the wrong snapshot, so the test stops.
        ASSERT_EQ(treeSnapshot(tree.root()), without);
    }
    for (const char *step : removeSteps) {
        ASSERT_EQ(run(args(adding)).status, 0);
        if (killedAt(removing, step)) {
            ASSERT_EQ(run(args(removing)).status, 0) << "the name can be removed again";
        }
        ASSERT_EQ(treeSnapshot(tree.root()), without);
    }
}

TEST_F(PicturesCommand, FilesOfAKilledRemovalAreSwept)
{
    // A removal killed part-way leaves its files stepping aside.
    tree.write("Images/Diruriz/3x3/.Dog.bmp.removing", bmpBytes(coordPicture(kPictureEdge, kPictureEdge)));
    // The list decides what becomes of such a file. Кот is in the 2x2 list, so its removal did not
    // go through and the sample gets its name back; Dog is not in the 3x3 list, so its file is of
    // no more use. The small 8 x 8 picture makes it plain that this very file came back.
    tree.write("Images/Diruriz/2x2/.Кот_образец.bmp.removing", bmpBytes(coordPicture(8, 8)));
    tree.write("Images/Diruriz/2x2/.notes", "the player's own hidden file");
    // Names the mode 2x2 alone, and yet the leftover in 3x3 has to go: the sweep is not limited to
    // the mode the command is asked about.
    ASSERT_EQ(run(args({QStringLiteral("list"), QStringLiteral("2x2")})).status, 0);
    EXPECT_FALSE(tree.exists("Images/Diruriz/3x3/.Dog.bmp.removing")) << "not in the list: it goes";
    EXPECT_EQ(decodeBmp(tree.read("Images/Diruriz/2x2/Кот_образец.bmp")), coordPicture(8, 8))
        << "still in the list: it comes back";
    EXPECT_TRUE(tree.exists("Images/Diruriz/2x2/.notes"));
}

// A picture of the player's may be a link to a file elsewhere; removing it
// takes the links, never what they lead to, and leaves none stepping aside.
// Links that an earlier build left stepping aside are swept too.
TEST_F(PicturesCommand, RemovingAPictureWhoseFilesAreLinksLeavesNoLinkBehind)
{
    if (!makesLinks())
        GTEST_SKIP() << "this system makes no links";
    const QByteArray photoBytes = tree.read("photo/stripes.bmp");
    for (const char *name : {"Images/Diruriz/2x2/Кот.bmp", "Images/Diruriz/2x2/Кот_образец.bmp",
                             "Images/Diruriz/3x3/.Dog.bmp.removing"})
        ASSERT_TRUE(linkAt(tree.path(QString::fromUtf8(name)), photo("stripes.bmp")));
    const Outcome removed = run(args({QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Кот")}));
    EXPECT_EQ(removed.status, 0) << removed.err.toStdString();
    EXPECT_EQ(sys::folderEntries(tree.path("Images/Diruriz/2x2")), QStringList{QStringLiteral("Spisok.txt")});
    EXPECT_EQ(sys::folderEntries(tree.path("Images/Diruriz/3x3")), QStringList{QStringLiteral("Spisok.txt")})
        << "not listed: it goes";
    EXPECT_EQ(tree.read("photo/stripes.bmp"), photoBytes);
}

TEST_F(PicturesCommand, PicturesNamedLikeTemporaryFilesStayThroughEveryCommand)
{
    // The program's own working files begin with a dot and may end in .removing. A picture's file
    // has .bmp after the full entry, so ".y.bmp.removing" is kept as ".y.bmp.removing.bmp", and
    // the sweep must tell the two apart by the whole name.
    const QStringList names{QStringLiteral(".Дача.bmp"), QStringLiteral(".Spisok.txt"), QStringLiteral(".x.bmp.1"),
                            QStringLiteral(".y.bmp.removing"), QStringLiteral(".z.tmp")};
    for (const char *mode : {"Povorot_2x2", "Povorot_3x3", "Povorot_4x4"})
        tree.write(QStringLiteral("Images/Diruriz/%1/Spisok.txt").arg(QLatin1String(mode)), QByteArray());
    for (const QString &name : names) {
        const Outcome added = run(args({QStringLiteral("add"), QStringLiteral("2x2"), name, photo("stripes.png")}));
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
    }
    // Every run starts with a sweep, so a picture wrongly taken for a leftover could vanish during
    // any of these, whether it reads or changes the library.
    const QStringList commands[] = {
        {QStringLiteral("list")},
        {QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("Другая"), photo("stripes.bmp")},
        {QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Другая")},
        {QStringLiteral("list"), QStringLiteral("2x2")},
    };
    for (const QStringList &command : commands)
        ASSERT_EQ(run(args(command)).status, 0) << command.join(QLatin1Char(' ')).toStdString();
    // Deals each picture with the game's own code, in this process. A list that still names a
    // picture is not enough: its file must be there and load.
    Board board(tree.root());
    board.settings = mode("Im_2x2");
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(errorOf([&] { board.Deal(name); }), QStringLiteral("no error"));
    }
    QStringList listed;
    // The order counts as well: the two entries from SetUp, then the new ones as they were added,
    // with nothing left of Другая.
    Library(tree.root()).readList(mode("Im_2x2").PictureFolder, listed);
    EXPECT_EQ(listed, QStringList({QStringLiteral("Кот"), QStringLiteral("Дом")}) + names);
}

TEST_F(PicturesCommand, APictureTooLargeToDecodeIsRefusedAsTooLarge)
{
    tree.write("photo/bomb.jpg", progressiveJpegBomb());
    // One pixel past the limit in width and just 2 high, so it is the side that is refused and not
    // the amount of memory.
    tree.write("photo/wide.png", pngBytes(solidPicture(QSize(kMaxPictureSide + 1, 2), qRgb(1, 2, 3))));
    // Bitmaps as the other formats: past a side, and past the memory ceiling.
    tree.write("photo/wide.bmp", rawBmp(kMaxPictureSide + 1, 1, 24, QByteArray(), QByteArray((kMaxPictureSide + 1) * 3 + 1, '\0')));
    // Both sides are within the limit, so the ceiling on memory has to catch this one. At one bit
    // a pixel a row takes 282 groups of four bytes, about 10 MB in the file, but the 81 million
    // pixels need 324 MB at four bytes each.
    tree.write("photo/vast.bmp", rawBmp(9000, 9000, 1, paletteOf({qRgb(0, 0, 0), qRgb(255, 255, 255)}),
                                        QByteArray(qsizetype(9000 / 32 + 1) * 4 * 9000, '\0')));
    const auto before = treeSnapshot(tree.root());
    for (const char *file : {"bomb.jpg", "wide.png", "wide.bmp", "vast.bmp"}) {
        const Outcome refused = run(args({QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("X"), photo(file)}));
        EXPECT_EQ(refused.status, 1) << file;
        EXPECT_TRUE(refused.err.contains(QStringLiteral("too large"))) << refused.err.toStdString();
        EXPECT_EQ(treeSnapshot(tree.root()), before);
    }

    // Large pictures within the ceilings are read: a PNG of 36 megapixels.
    tree.write("photo/large.png", pngBytes(solidPicture(QSize(6000, 6000), qRgb(0, 200, 0))));
    const Outcome large =
        run(args({QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("Large"), photo("large.png")}));
    EXPECT_EQ(large.status, 0) << large.err.toStdString();
}

TEST_F(PicturesCommand, APngCarryingMegabytesOfTextIsAddedAsItsPixels)
{
    const QByteArray png = pngBytes(stripes());
    // The text part of a zTXt chunk is its keyword, a zero byte, a zero for the compression
    // method, then a zlib stream. The length 9 is given because the string would otherwise end at
    // its first zero. qCompress puts four bytes of its own before the stream, which mid(4) takes
    // off again.
    const QByteArray inflating = QByteArray("Comment\0\0", 9) + qCompress(QByteArray(8 << 20, 'a'), 9).mid(4);
    QByteArray manyTexts;
    // Each chunk unpacks to 8 MiB, so 2000 of them come to more than 15 GiB. A reader that
    // unpacked and kept them would run out of memory over a photo of 600 x 300.
    for (int i = 0; i < 2000; ++i)
        manyTexts += pngChunk("zTXt", inflating);
    tree.write("photo/texts.png", withChunksAfterHeader(png, manyTexts));
    tree.write("photo/long-text.png", withChunksAfterHeader(png, pngChunk("tEXt", "Comment\0" + QByteArray(48 << 20, 'a'))));
    ASSERT_EQ(run(args({QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("plain"), photo("stripes.png")})).status, 0);
    // The same pixels without any text give the bytes to compare with, so the text must leave no
    // trace in the picture.
    const QByteArray plain = tree.read("Images/Diruriz/2x2/plain.bmp");
    for (const char *file : {"texts.png", "long-text.png"}) {
        SCOPED_TRACE(file);
        const Outcome added = run(args({QStringLiteral("add"), QStringLiteral("2x2"), QLatin1String(file), photo(file)}));
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
        EXPECT_EQ(tree.read(QStringLiteral("Images/Diruriz/2x2/") + QLatin1String(file) + ".bmp"), plain);
    }
}

TEST_F(PicturesCommand, TheLibraryIsFreeWhileAPhotoIsMadeIntoAPicture)
{
    // The add holds once its picture is made; a second program meanwhile
    // takes the library's lock, as a game's start does.
    QProcess adding;
    // The pause lies after the slow work on the photo. If the command took the lock before that
    // work, the listing below would find the library busy.
    const Way paused = Way::pausedAt("add:picture-made", tree.path("paused"));
    start(adding, args({QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("Фото"), photo("stripes.jpg")}), paused);
    // Waits for the file in steps of 20 ms, 3000 at most, so for about a minute. waitForFinished
    // serves as the pause between looks and also notices a command that has ended early, which
    // then ends the loop at once.
    for (int i = 0; i < 3000 && !tree.exists("paused") && adding.state() != QProcess::NotRunning; ++i)
        adding.waitForFinished(20);
    ASSERT_TRUE(tree.exists("paused")) << "the add never made its picture";
    const Outcome listed = run(args({QStringLiteral("list"), QStringLiteral("2x2")}));
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    // Lets the add go on. This must come before finish, which would otherwise wait out its time
    // and kill a command that is still holding.
    QFile::remove(tree.path("paused"));
    const Outcome added = finish(adding);
    EXPECT_EQ(added.status, 0) << added.err.toStdString();
    EXPECT_TRUE(tree.exists("Images/Diruriz/2x2/Фото.bmp"));
}

TEST_F(PicturesCommand, AFolderWhereTheChangeRecordBelongsIsNamed)
{
    // A folder cannot be read or replaced as a record. Every command looks for a record before its
    // own work, so even a listing has to stop and name what is in the way.
    tree.mkdir(".mozaika-change");
    const Outcome listed = run(args({QStringLiteral("list"), QStringLiteral("2x2")}));
    EXPECT_EQ(listed.status, 1);
    EXPECT_TRUE(listed.err.contains(QStringLiteral(".mozaika-change: it is a folder; remove it by hand")))
        << listed.err.toStdString();
}

// A library from a memory stick or a shared folder may hold anything: a
// list line or a change record that leads out of its mode's folder, a mode
// folder that is a link to the player's photos. No writer touches a file
// there: neither the recovery every command starts with, nor a removal.
TEST_F(PicturesCommand, NoListLineOrChangeRecordReachesAFileOutsideTheModesFolder)
{
    TempTree home;
    const QByteArray photoBytes = bmpBytes(coordPicture(40, 30, 7));
    const auto fillHome = [&] {
        for (const char *file : {"Фото/отпуск.bmp", "Фото/отпуск_образец.bmp", "Фото/.отпуск.bmp.removing",
                                 "Фото/.отпуск_образец.bmp.removing"})
            home.write(QString::fromUtf8(file), photoBytes);
    };
    fillHome();
    const auto homeBefore = treeSnapshot(home.root());
    // The same photo from inside the mode folder, in the list's form.
    const QString modeFolder = tree.path(folderOf(mode("Im_2x2"))).chopped(1);
    const QString outside = QDir(modeFolder).relativeFilePath(home.path(QStringLiteral("Фото/отпуск")));
    ASSERT_TRUE(outside.startsWith(QStringLiteral("../")));
    // Another mode's picture is outside this mode's folder too.
    tree.write("Images/Diruriz/3x3/Cat.bmp", photoBytes);
    tree.write("Images/Diruriz/3x3/Cat_образец.bmp", photoBytes);
    const QString otherMode = QStringLiteral("../3x3/Cat");
    const auto record = [&](const char *action, const QString &entry) {
        announceChange(tree.root(), {QLatin1String(action), QStringLiteral("2x2"), cp1251(entry)});
    };
    const auto listNaming = [&](const QString &entry) {
        tree.write(listPathOf(mode("Im_2x2")), cp1251(QStringLiteral("Кот\r\n") + entry + QStringLiteral("\r\n")));
    };
    const auto modeFolderLinkedTo = [&](const QString &target) {
        QDir(modeFolder).removeRecursively();
        return linkAt(modeFolder, target);
    };
    const QStringList listing{QStringLiteral("list"), QStringLiteral("2x2")};
    struct Case {
        const char *what;
        std::function<bool()> setUp; // false: this system cannot make it
        QStringList command;
        int status;
    };
    const Case cases[] = {
        {"a recorded addition of a photo outside", [&] { return record("add", outside), true; }, listing, 0},
        {"a recorded addition of another mode's picture", [&] { return record("add", otherMode), true; }, listing, 0},
        {"a recorded removal of a photo outside, listed",
         [&] { return listNaming(outside), record("remove", outside), true; }, listing, 0},
        {"a recorded removal of a photo outside, not listed", [&] { return record("remove", outside), true; }, listing,
         0},
        {"a list line naming a photo outside", [&] { return listNaming(outside), true; },
         {QStringLiteral("remove"), QStringLiteral("2x2"), outside}, 1},
        {"a list line naming another mode's picture", [&] { return listNaming(otherMode), true; },
         {QStringLiteral("remove"), QStringLiteral("2x2"), otherMode}, 1},
        // The mode folder is a link: "../" from inside it is resolved from
        // where it leads, which no cleaning of the path foresees.
        {"a linked mode folder and a recorded addition of a photo outside",
         [&] {
             tree.write("Images/Elsewhere/2x2/Spisok.txt", QByteArray());
             return modeFolderLinkedTo(tree.path("Images/Elsewhere/2x2")) && (record("add", outside), true);
         },
         listing, 0},
        {"a linked mode folder and a list line naming a photo outside",
         [&] {
             tree.write("Images/Elsewhere/2x2/Spisok.txt", cp1251(outside + QStringLiteral("\r\n")));
             return modeFolderLinkedTo(tree.path("Images/Elsewhere/2x2"));
         },
         {QStringLiteral("remove"), QStringLiteral("2x2"), outside}, 1},
        // The mode folder leads out of the library, to the photos themselves.
        {"a mode folder leading to the photos, and a recorded addition of one",
         [&] {
             home.write("Фото/Spisok.txt", QByteArray());
             return modeFolderLinkedTo(home.path("Фото")) && (record("add", QStringLiteral("отпуск")), true);
         },
         listing, 0},
        {"a mode folder leading to the photos, and one removed",
         [&] {
             home.write("Фото/Spisok.txt", cp1251(QStringLiteral("отпуск\r\n")));
             return modeFolderLinkedTo(home.path("Фото"));
         },
         {QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("отпуск")}, 1},
    };
    const auto libraryBefore = treeSnapshot(tree.root());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.setUp()) {
            std::printf("skipped, this system makes no links: %s\n", c.what);
            continue;
        }
        const Outcome outcome = run(args(c.command));
        EXPECT_EQ(outcome.status, c.status) << outcome.err.toStdString();
        if (c.status != 0) {
            EXPECT_TRUE(outcome.err.contains(QStringLiteral("no picture of the player's has that name")) ||
                        outcome.err.contains(QStringLiteral("is a link; pictures are added and removed only in the "
                                                            "library's own folders")))
                << outcome.err.toStdString();
        }
        EXPECT_EQ(home.read(QStringLiteral("Фото/отпуск.bmp")), photoBytes);
        EXPECT_EQ(home.read(QStringLiteral("Фото/отпуск_образец.bmp")), photoBytes);
        EXPECT_TRUE(home.exists(QStringLiteral("Фото/.отпуск.bmp.removing")));
        EXPECT_EQ(tree.read("Images/Diruriz/3x3/Cat.bmp"), photoBytes);
        EXPECT_EQ(tree.read("Images/Diruriz/3x3/Cat_образец.bmp"), photoBytes);
        EXPECT_FALSE(tree.exists(QStringLiteral(".mozaika-change"))) << "a record not ours goes";
        // As it was, for the next case.
        QFile::remove(tree.path(QStringLiteral(".mozaika-change")));
        QFile::remove(modeFolder);
        QDir(tree.path("Images/Elsewhere")).removeRecursively();
        QDir().mkpath(modeFolder);
        tree.write(listPathOf(mode("Im_2x2")), cp1251(QStringLiteral("Кот\r\nДом\r\n")));
        QFile::remove(home.path(QStringLiteral("Фото/Spisok.txt")));
        fillHome();
        ASSERT_EQ(treeSnapshot(home.root()), homeBefore);
        ASSERT_EQ(treeSnapshot(tree.root()), libraryBefore);
    }
    // A mode folder that is a link takes no new picture either.
    if (modeFolderLinkedTo(home.path("Фото"))) {
        const Outcome added = run(args({QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("Новая"),
                                        photo("stripes.png")}));
        EXPECT_EQ(added.status, 1);
        EXPECT_TRUE(added.err.contains(QStringLiteral("is a link"))) << added.err.toStdString();
        EXPECT_EQ(treeSnapshot(home.root()), homeBefore);
    }
}

#ifdef MOZAIKA_SWAP_NAMES
// A library that another account may write (a portable copy in a shared
// folder): that account swaps the mode's folder with a link to the player's
// photos, again and again, while the player's commands change pictures
// there. Not one of them ever writes, renames or deletes a photo: each
// change is made in the very folder it checked.
TEST_F(PicturesCommand, AModeFolderSwappedForALinkMeanwhileNeverSendsAWriteOutside)
{
    if (!privileged())
        GTEST_SKIP() << "needs a second account: run as root";
    TempTree home;
    const QByteArray photoBytes = bmpBytes(coordPicture(40, 30, 7));
    home.write(QStringLiteral("Фото/Кот.bmp"), photoBytes);
    home.write(QStringLiteral("Фото/Кот_образец.bmp"), photoBytes);
    const auto photosBefore = treeSnapshot(home.root());
    const QString modeFolder = tree.path(folderOf(mode("Im_2x2"))).chopped(1);
    const QString link = tree.path("Images/Diruriz/.photos");
    ASSERT_TRUE(linkAt(link, home.path(QStringLiteral("Фото"))));
    for (const QString &folder : {tree.root(), tree.path("Images"), tree.path("Images/Diruriz"), modeFolder})
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::Permissions(0x7777)));

    // The library as the case wants it, with the real folder at its name.
    const auto setUp = [&](bool catIsThere) {
        if (sys::kindAt(modeFolder) == sys::Kind::Link) {
            ASSERT_TRUE(sys::rename(modeFolder, tree.path("Images/Diruriz/.moment")) &&
                        sys::rename(link, modeFolder) && sys::rename(tree.path("Images/Diruriz/.moment"), link));
        }
        QFile::remove(tree.path(QStringLiteral(".mozaika-change")));
        for (const QString &name : sys::folderEntries(modeFolder))
            QFile::remove(modeFolder + QLatin1Char('/') + name);
        tree.write(listPathOf(mode("Im_2x2")), cp1251(catIsThere ? QStringLiteral("Дом\r\nКот\r\n") : QStringLiteral("Дом\r\n")));
        if (catIsThere) {
            tree.write(QStringLiteral("Images/Diruriz/2x2/Кот.bmp"), photoBytes);
            tree.write(QStringLiteral("Images/Diruriz/2x2/Кот_образец.bmp"), photoBytes);
        }
    };
    const QStringList listing{QStringLiteral("list"), QStringLiteral("2x2")};
    struct Case {
        const char *what;
        bool catIsThere;
        QStringList command;
        bool planted; // a change record of an addition of "Кот", which the command finishes first
    };
    const Case cases[] = {
        {"removing the player's picture", true, {QStringLiteral("remove"), QStringLiteral("2x2"), QStringLiteral("Кот")}, false},
        {"adding a picture of the photos' name", false,
         {QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("Кот"), photo("stripes.png")}, false},
        {"a planted record, recovered by a listing", true, listing, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 40; ++round) {
            setUp(c.catIsThere);
            if (c.planted)
                announceChange(tree.root(), {QStringLiteral("add"), QStringLiteral("2x2"), cp1251(QStringLiteral("Кот"))});
            QProcess swapper;
            const QStringList swapping = asPlayer(QStringLiteral(MOZAIKA_SWAP_NAMES), {modeFolder, link, QStringLiteral("60")});
            swapper.start(swapping.first(), swapping.mid(1));
            ASSERT_TRUE(swapper.waitForReadyRead(20000)) << swapper.readAllStandardError().toStdString();
            ASSERT_EQ(swapper.readLine().trimmed(), QByteArray("swapping"));
            const Outcome outcome = run(args(c.command));
            swapper.kill();
            swapper.waitForFinished();
            if (treeSnapshot(home.root()) != photosBefore) {
                ADD_FAILURE() << "round " << round << " reached the photos, which now are: "
                              << treeSnapshot(home.root()).keys().join(QStringLiteral(", ")).toStdString() << "; "
                              << outcome.err.toStdString();
                break;
            }
        }
        QDir(home.path(QStringLiteral("Фото"))).removeRecursively();
        home.write(QStringLiteral("Фото/Кот.bmp"), photoBytes);
        home.write(QStringLiteral("Фото/Кот_образец.bmp"), photoBytes);
    }
}
#endif

// The photo is 800 x 600 with a colour in each quarter: red and green above, blue and yellow
// below, meeting at 400,300. The square is given as left, top, side. "250,150,300" has that
// meeting point as its centre, so the four colours must appear in the four corners; "400,0,300"
// lies wholly in the green.
TEST_F(PicturesCommand, ThePictureIsCutFromTheSquareAsked)
{
    tree.write("photo/quarters.png", pngBytes(quarters()));
    tree.write("photo/quarters.jpg", jpegBytes(quarters()));
    struct Case {
        const char *photo;
        const char *square;
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    };
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), yellow = qRgb(255, 255, 0);
    const Case cases[] = {
        {"quarters.png", "400,0,300", green, green, green, green},
        {"quarters.png", "0,300,300", blue, blue, blue, blue},
        {"quarters.jpg", "250,150,300", red, green, blue, yellow},
        {"quarters.png", "100,0,600", red, green, blue, yellow},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.square);
        const QString name = QStringLiteral("Кусок %1").arg(++n);
        const Outcome added = run(args({QStringLiteral("add"), QStringLiteral("3x3"), name, photo(c.photo),
                                        QStringLiteral("--square"), QLatin1String(c.square)}));
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
        const QImage picture = decodeBmp(tree.read("Images/Diruriz/3x3/" + name + ".bmp"));
        const QImage sample = decodeBmp(tree.read("Images/Diruriz/3x3/" + name + "_образец.bmp"));
        for (const QImage &image : {picture, sample}) {
            // Looks at the middle of each quarter, away from the blurred borders: 87 and 261 in a
            // picture 348 wide, 30 and 90 in the sample of 120. The same four checks thus fit both
            // sizes.
            const int a = image.width() / 4, b = image.width() * 3 / 4;
            EXPECT_TRUE(near(image.pixel(a, a), c.topLeft));
            EXPECT_TRUE(near(image.pixel(b, a), c.topRight));
            EXPECT_TRUE(near(image.pixel(a, b), c.bottomLeft));
            EXPECT_TRUE(near(image.pixel(b, b), c.bottomRight));
        }
    }
    // A square not inside the photo, or not given right.
    const auto before = treeSnapshot(tree.root());
    // The first reaches column 801 of a photo 800 wide, one too many. The others have no size, a
    // negative corner, too few numbers and no numbers.
    for (const char *square : {"500,0,301", "0,0,0", "-1,0,10", "1,2", "a,b,c"}) {
        const Outcome refused = run(args({QStringLiteral("add"), QStringLiteral("3x3"), QStringLiteral("X"),
                                          photo("quarters.png"), QStringLiteral("--square"), QLatin1String(square)}));
        // Just a failure is asked for, as a square that cannot be read and one that does not fit
        // need not give the same status. The word in the message shows that the square was the
        // reason.
        EXPECT_NE(refused.status, 0) << square;
        EXPECT_TRUE(refused.err.contains(QStringLiteral("square"))) << refused.err.toStdString();
        EXPECT_EQ(treeSnapshot(tree.root()), before);
    }
}

#ifdef MOZAIKA_NO_THREADS
// Qt's picture operations spread a large picture over threads of a pool and
// wait for them; where no thread can start, that wait never ended. The
// command ends, saying why, with the library as it was.
TEST_F(PicturesCommand, WithNoThreadToSpareAPhotoIsRefusedNeverWaitedForEver)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's runtime must come first of the preloaded libraries";
#endif
    QImage clear(1000, 1000, QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 255, 40));
    tree.write("photo/clear.png", pngBytes(clear));
    const auto before = treeSnapshot(tree.root());
    // Filled in by hand, as no maker sets this condition.
    Way way;
    way.noThreads = true;
    // If the wait for threads came back, finish would kill the command after a minute and mark the
    // test as failed, so the test itself cannot hang.
    const Outcome refused =
        run(args({QStringLiteral("add"), QStringLiteral("2x2"), QStringLiteral("X"), photo("clear.png")}), way);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("the system lets no more threads start"))) << refused.err.toStdString();
    EXPECT_EQ(treeSnapshot(tree.root()), before);
}
#endif

#ifndef Q_OS_WIN
// A square of a huge JPEG (16384 pixels a side, a megabyte or two on the
// disk) is decoded alone, at the scale the picture needs: the command fits
// in 600 MiB of memory (it once took a gigabyte for the photo and another
// for a copy of the square).
TEST_F(PicturesCommand, ASquareOfAHugeJpegTakesLittleMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory: no limit on the memory a program maps fits it";
#endif
    tree.write("photo/huge.jpg", quartersJpeg(kMaxPictureSide));
    Way way;
    // The limit is in KiB, so 614400. It counts the whole address space, libraries included. The
    // photo decoded in full would need 16384 x 16384 x 4 bytes, exactly 1 GiB, and could not fit.
    way.memoryLimitKb = 600 * 1024;
    struct Case {
        const char *square;
        QRgb colour;
    };
    // The colours meet at 8192, half the side. The first square is the whole green quarter, the
    // second lies within the blue one below on the left, the third within the yellow one and ends
    // at 16000, still inside the photo.
    const Case cases[] = {{"8192,0,8192", qRgb(0, 255, 0)}, {"1000,9000,6000", qRgb(0, 0, 255)},
                          {"12000,12000,4000", qRgb(255, 255, 0)}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.square);
        const QString name = QStringLiteral("Огромное %1").arg(++n);
        const Outcome added = run(args({QStringLiteral("add"), QStringLiteral("3x3"), name, photo("huge.jpg"),
                                        QStringLiteral("--square"), QLatin1String(c.square)}),
                                  way);
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
        const QImage picture = decodeBmp(tree.read("Images/Diruriz/3x3/" + name + ".bmp"));
        // Four points near the corners and the centre must have the same colour, so a square taken
        // from the wrong place or at the wrong scale would show a neighbour. In the first case ten
        // pixels of the picture are some 235 of the photo.
        for (const QPoint at : {QPoint(10, 10), QPoint(337, 10), QPoint(10, 337), QPoint(337, 337), QPoint(174, 174)})
            EXPECT_TRUE(near(picture.pixel(at), c.colour)) << at.x() << "," << at.y();
    }
}
#endif

TEST(PhotoSquare, IsInThePhotosOwnPixelsWhateverSizeItIsDecodedAt)
{
    // A photo decoded at half its size: the square still names its own pixels.
    const pictures::Photo photo{quarters().scaled(400, 300), QSize(800, 600), QRect(0, 0, 800, 600)};
    // In the image of 400 x 300 the square asked for is 200,0 with a side of 150, the left part of
    // the green quarter. Used without that conversion, column 400 would lie outside the image
    // altogether.
    const QImage green = pictures::cutSquare(photo, QRect(400, 0, 300, 300), 100);
    EXPECT_TRUE(near(green.pixel(5, 5), qRgb(0, 255, 0)));
    EXPECT_TRUE(near(green.pixel(95, 95), qRgb(0, 255, 0)));
    // The longer side loses the same on both ends: (800 - 600) / 2 = 100 across here, and (500 -
    // 300) / 2 = 100 down in the next.
    EXPECT_EQ(pictures::centredSquare(QSize(800, 600)), QRect(100, 0, 600, 600));
    EXPECT_EQ(pictures::centredSquare(QSize(300, 500)), QRect(0, 100, 300, 300));
}

TEST_F(PicturesCommand, TheLongestNameThatIsTakenCanBeAddedAndRemoved)
{
    // Finds the longest name by asking the rule itself, so the test follows if the limit changes.
    // It supposes that 100 letters are accepted and that the rule has some limit, or the loop
    // would not end.
    QString name(100, QLatin1Char('x'));
    while (pictures::nameProblem(name + QLatin1Char('x')).isEmpty())
        name += QLatin1Char('x');
    const Outcome added =
        run(args({QStringLiteral("add"), QStringLiteral("4x4"), name, photo("stripes.png")}));
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    // The removal is the harder part: a sample stepping aside is called
    // ".name_образец.bmp.removing", 29 bytes longer in UTF-8 than the entry. A limit that thought
    // only of the picture's own file would let a name in that could not be taken out again.
    const Outcome removed = run(args({QStringLiteral("remove"), QStringLiteral("4x4"), name}));
    EXPECT_EQ(removed.status, 0) << removed.err.toStdString();
    const Outcome tooLong =
        run(args({QStringLiteral("add"), QStringLiteral("4x4"), name + QLatin1Char('x'), photo("stripes.png")}));
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_TRUE(tooLong.err.contains(QStringLiteral("too long"))) << tooLong.err.toStdString();
}

// A photo's name is offered from its file's name in letters the list can
// hold: a Latin letter's mark the list's encoding has not goes, a letter it
// has keeps its marks, and a letter with no plain form stays (and is then
// refused, with its reason).
TEST(PhotoNames, AreOfferedInLettersTheListHolds)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Café Париж"), QStringLiteral("Cafe Париж")},
        {QStringLiteral(" naïve Zoë "), QStringLiteral("naive Zoe")},
        {QStringLiteral("Йошкар-Ола, Ёлка"), QStringLiteral("Йошкар-Ола, Ёлка")},
        {QStringLiteral("Йошкар-Ола").normalized(QString::NormalizationForm_D), QStringLiteral("Йошкар-Ола")},
        {QStringLiteral("Ærø"), QStringLiteral("Ærø")},
        {QStringLiteral("日本"), QStringLiteral("日本")},
    };
    for (const auto &[file, offered] : cases) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(pictures::nameOfPhoto(file), offered);
    }
    EXPECT_EQ(pictures::nameFault(pictures::nameOfPhoto(QStringLiteral("Café Париж"))), pictures::NameFault::None);
}

// A phone's "motion photo" carries a video after its picture: the picture is
// decoded as the file is read, and what follows it is never read or held.
TEST(PhotoJpeg, AVideoAfterThePictureIsNeverHeld)
{
    TempTree tree;
    constexpr qint64 kMiB = 1024 * 1024;
    QByteArray motion = jpegBytes(coordPicture(1600, 1000, 2));
    motion.append(QByteArray(300 * kMiB, '\x5a'));
    tree.write("motion.jpg", motion);
    motion.clear();
    pictures::Photo photo;
    const qint64 peak = peakBytesDuring([&] { photo = pictures::readPhoto(tree.path("motion.jpg"), 2 * kPictureEdge); });
    EXPECT_EQ(photo.size, QSize(1600, 1000));
    EXPECT_TRUE(near(photo.image.pixel(800, 500), coordPicture(1600, 1000, 2).pixel(800, 500)));
    if (peak >= 0) {
        EXPECT_LT(peak, 32 * kMiB) << "MiB at the peak: " << peak / kMiB;
    }
    EXPECT_LT(pictures::readingBytes(tree.path("motion.jpg"), 2 * kPictureEdge), 32 * kMiB);
}

TEST(PhotoJpeg, IsTurnedAsTheCameraWasHeldAndShrunkWhenHuge)
{
    // A camera held upright writes the picture turned, with orientation 6.
    const QImage upright = stripes().transformed(QTransform().rotate(-90)); // 300 x 600, red at the bottom
    // Turned once more to the left, so the stored image lies on its side at 600 x 300. Orientation
    // 6 asks the reader for a quarter turn to the right, which undoes this.
    QByteArray jpeg = jpegBytes(upright.transformed(QTransform().rotate(-90)));
    // An Exif block (big-endian) with one entry, orientation 6, after SOI.
    const QByteArray exif = QByteArray("\xFF\xE1\x00\x22" "Exif\x00\x00" "MM\x00\x2A\x00\x00\x00\x08"
                                       "\x00\x01" "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00" "\x00\x00\x00\x00",
                                       36);
    // The first two bytes of a JPEG are its start marker, and the Exif block has to come right
    // behind them.
    jpeg.insert(2, exif);
    // The shorter side is just the 300 asked for, so nothing is shrunk and the turn is tested
    // alone. Without the turn the size would be 600 x 300.
    const QImage shot = decodePhotoJpeg(jpeg, 300);
    ASSERT_EQ(shot.size(), upright.size());
    EXPECT_TRUE(near(shot.pixel(150, 590), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(shot.pixel(150, 10), qRgb(0, 0, 255)));

    // Decoded at half size while the shorter side stays long enough.
    const QImage big = decodePhotoJpeg(jpegBytes(coordPicture(1600, 1000)), kPictureEdge);
    // Half of 1600 x 1000 leaves a shorter side of 500, enough for the 348 needed; a quarter would
    // leave 250, too few, and the picture would have to be enlarged.
    EXPECT_EQ(big.size(), QSize(800, 500));
}

} // namespace
