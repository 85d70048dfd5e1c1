// The framework layer the windows stand on: the error box, centring, handlers
// that fail, and controls that behave as the game's framework does.

#include "tests/ui/harness.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QScreen>

using namespace mozaika;
using namespace mozaika::test;

namespace {

// Tests the layer below the game: the wording and size of the error box, the path of an exception
// through runHandler() to the reporter, and controls placed in bare windows. The reporter is
// shared by the whole program, so the test that switches to the default one puts the recorder back
// before it checks anything. The control tests set fields or send keys and then look at painted
// pixels or the selected index.
TEST(ErrorBox, FullStopIsAddedAfterCharactersThatSortAfterIt)
{
    // The last character decides. A digit, a letter or a Cyrillic letter sorts after the full stop
    // and gets one; a closing bracket and a comma sort before it and don't. A text that already
    // ends in a full stop stays as it is, and so does an empty one.
    const std::pair<const char *, const char *> cases[] = {
        {"File not found", "File not found."},
        {"JPEG error #53", "JPEG error #53."},
        {"Cannot open file Images\\Diruriz\\2x2\\Кот.bmp", "Cannot open file Images\\Diruriz\\2x2\\Кот.bmp."},
        {"Already ends.", "Already ends."},
        {"Ends in a bracket)", "Ends in a bracket)"},
        {"Ends in a comma,", "Ends in a comma,"},
        {"", ""},
    };
    for (const auto &[message, shown] : cases)
        EXPECT_EQ(ui::errorBoxText(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
    EXPECT_EQ(ui::errorBoxText(QStringLiteral("Кот")), QStringLiteral("Кот.")) << "Cyrillic sorts after '.'";
}

TEST(ErrorBox, CaptionIsTheProgramNameWithTheLettersAfterTheFirstInLowerCase)
{
    // The folder and the last extension are dropped, so my.Puzzle.bin keeps its inner dot. The
    // first letter is left as found and the others are lowered: MOZAIKA becomes Mozaika, while
    // mozaika stays small.
    const std::pair<const char *, const char *> cases[] = {
        {"/usr/bin/mozaika", "mozaika"},
        {"build/ui/MOZAIKA", "Mozaika"},
        {"C:/Games/Mozaika.EXE", "Mozaika"},
        {"/opt/my.Puzzle.bin", "my.puzzle"},
    };
    for (const auto &[path, caption] : cases)
        EXPECT_EQ(ui::applicationTitle(QString::fromLatin1(path)), QString::fromLatin1(caption)) << path;
}

TEST(ErrorBox, TheStandardBoxShowsTextCaptionIconAndOk)
{
    const auto box = ui::makeErrorBox(QStringLiteral("Bitmap image is not valid"));
    EXPECT_EQ(box->text(), QStringLiteral("Bitmap image is not valid."));
    EXPECT_EQ(box->windowTitle(), ui::applicationTitle());
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);

    // The default reporter shows that box and waits for OK.
    const ui::ErrorReporter recorder = ui::setErrorReporter(nullptr);
    QString seenText, seenTitle;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    // Must be queued before the report, which blocks until the box is answered. The timer then
    // fires inside the box's own event loop, reads it and presses OK; without that click the test
    // would hang.
    QTimer::singleShot(0, [&] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        seenText = shown->text();
        seenTitle = shown->windowTitle();
        seenIcon = shown->icon();
        shown->button(QMessageBox::Ok)->click();
    });
    ui::reportError(QStringLiteral("File not found"));
    // Put back before the checks, so that a failing one can't leave later tests with a real box.
    ui::setErrorReporter(recorder);
    EXPECT_EQ(seenText, QStringLiteral("File not found."));
    // The title follows from the name of the running program, so renaming the test executable
    // breaks this line.
    EXPECT_EQ(seenTitle, QStringLiteral("ui_tests"));
    EXPECT_EQ(seenIcon, QMessageBox::Critical);
}

TEST(ErrorBox, AVeryLongMessageWrapsAndTheBoxFitsTheScreen)
{
    // A million letters without a space offer no ordinary place to break a line, and their full
    // width is far beyond any screen.
    const QString message = QStringLiteral("Cannot open file Images\\Diruriz\\2x2\\") +
                            QString(1024 * 1024, QChar(u'ж')) + QStringLiteral(".bmp");
    const auto box = ui::makeErrorBox(message);
    box->show();
    // The frame's size can be relied on only once the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const QRect screen = box->screen()->geometry();
    EXPECT_LE(box->frameGeometry().width(), screen.width());
    EXPECT_LE(box->frameGeometry().height(), screen.height());
    // Nothing of the (shortened) text is lost to the wrapping.
    EXPECT_EQ(box->text().remove(QChar(0x200B)), ui::errorBoxText(message));
    // The wrapping puts in zero-width spaces, which are taken out of a copy before comparing. The
    // ending shows that shortening keeps the tail of the path.
    EXPECT_TRUE(box->text().remove(QChar(0x200B)).endsWith(QStringLiteral("жж.bmp.")));
    box->close();
}

TEST(Handlers, AFailureSkipsTheRestAndIsReportedOnce)
{
    ErrorRecorder errors;
    int steps = 0;
    EXPECT_FALSE(ui::runHandler([&] {
        ++steps;
        // The second increment is there to be skipped: a count of 1 proves that the exception left
        // the handler at once.
        throw GameError(QStringLiteral("Cannot open file x.bmp"));
        ++steps;
    }));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("Cannot open file x.bmp")});
}

// Borrows the fixture's helpers for grabbing and typing; the tests here build small windows of
// their own instead of the game's.
class Controls : public Windows {};

TEST_F(Controls, TransparentImageLeavesOutItsBottomLeftColour)
{
    QWidget window;
    window.resize(40, 40);
    QPalette pal = window.palette();
    // Black occurs nowhere in the picture, so a black pixel can only come from the window beneath.
    pal.setColor(QPalette::Window, Qt::black);
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    // The window owns the control as its parent, so nothing deletes it here.
    auto *image = new ui::ImageControl(&window, QStringLiteral("Im"), QRect(0, 0, 20, 20));
    QImage picture = solidPicture(QSize(20, 20), qRgb(1, 2, 3));
    // One pixel that differs from the bottom-left corner at 0, 19, whose colour becomes the
    // transparent one. It must stay visible in both modes.
    picture.setPixel(5, 5, qRgb(200, 0, 0));
    image->content().bitmap = picture;
    image->content().transparent = true;
    // The fields are plain data, so the control learns of a change only through this call.
    image->content().notify();
    window.show();
    QImage shown = grab(&window);
    EXPECT_EQ(shown.pixel(0, 19), qRgb(0, 0, 0)) << "the key colour shows what lies beneath";
    EXPECT_EQ(shown.pixel(5, 5), qRgb(200, 0, 0));
    image->content().transparent = false;
    image->content().notify();
    shown = grab(&window);
    EXPECT_EQ(shown.pixel(0, 19), qRgb(1, 2, 3));
}

TEST_F(Controls, ComboBoxFiresChangeOnlyForThePlayer)
{
    QWidget window;
    window.resize(300, 100);
    auto *box = new ui::ComboBox(&window, QStringLiteral("ComboBox9"), QRect(10, 10, 200, 24));
    int changes = 0;
    box->onChange = [&](ui::ComboBox *) { ++changes; };
    // Clearing the character swallows the key, which is why the letter and the space typed below
    // have no effect.
    box->onKeyPress = [](ui::ComboBox *, QChar &key) { key = QChar(); };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    box->setFocus();
    // Keys reach the box only in an active window, so the test waits for that before it types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const char *entry : {"Bear", "Cat", "Dog"})
        box->addEntry(QString::fromLatin1(entry));
    EXPECT_EQ(box->currentIndex(), -1) << "filling the list selects nothing";
    // Moves the selection and takes it back, so the player's part starts from -1 with a count that
    // must still be 0.
    box->setCurrentIndex(1);
    box->setCurrentIndex(-1);
    EXPECT_EQ(changes, 0) << "the program's own changes are not the player's";

    // The letter matches the entry Dog, which an ordinary combo box would select.
    key(&window, Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(box->currentIndex(), -1) << "a typed letter selects nothing";
    key(&window, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_FALSE(box->view()->isVisible()) << "a typed space does not open the list";
    // A key the player presses is the player's change (each key: Puzzle tests).
    key(&window, Qt::Key_Down);
    // From no selection, Down goes to the first entry, and that single step fires a single change.
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(changes, 1);
}

} // namespace
