// The window «Мои картинки», driven by mouse and keys: each mode's pictures
// with the game's own marked, photos added as chosen (name, modes, square)
// and removed after a question, and every refusal said in the window with
// the library on disk as it was.

#include "core/library_lock.h"
#include "core/own_pictures.h"
#include "core/picture_list.h"
#include "core/picture_names.h"
#include "core/photos.h"
#include "core/turned_tiles.h"
#include "desktop/announcer.h"
#include "mozaika-pictures-gui/add_dialog.h"
#include "mozaika-pictures-gui/deal_preview.h"
#include "mozaika-pictures-gui/photo_chooser.h"
#include "mozaika-pictures-gui/pictures_window.h"
#include "mozaika-pictures-gui/square_editor.h"
#include "system/system.h"
#include "tests/support/hostile.h"
#include "tests/support/name_cases.h"
#include "tests/ui/harness.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QPointingDevice>
#include <QTest>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QLocale>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <thread>

namespace mozaika::test {
namespace {

using window::AddDialog;
using window::PicturesWindow;

// Drives the pictures window and its adding dialog with mouse, keys, drops and touch, then checks
// the files on disk, the lists and the words shown. The fixture keeps one tree as the library and
// another as the installed game, and replaces the window's choosers, questions and program start
// with callbacks that record each call and answer from members, which a test sets before it acts.
// Photos are read and added while the event loop runs, so openWith and addWithEnter wait before
// returning. A fully added batch closes the dialog, hence the QPointer around such waits.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 && std::abs(qBlue(a) - qBlue(b)) < 24;
}

// Uses the base fixture for its tree and input helpers only; the game's own two windows are not
// created here.
class PicturesWindowTest : public Windows {
protected:
    void SetUp() override
    {
        // Comes first because it fills the library that the window reads when it is made.
        Windows::SetUp();
        // The installed game has two of the three pictures of each mode.
        for (const ModeRow &row : modeTable())
            addPictures(installed, row.settings, {QStringLiteral("Кот"), QStringLiteral("Дом")});
        // This photo is 800 x 600 with its top right quarter green, which the test of the dragged
        // square counts on.
        tree.write("photos/quarters.png", pngBytes(quarters()));
        tree.write("photos/second.jpg", jpegBytes(coordPicture(500, 400, 3)));
        tree.write("photos/third.bmp", bmpBytes(coordPicture(400, 500, 4)));
        // One pixel past the longest side allowed but only two high, so it is the side that is
        // refused while the file stays tiny.
        tree.write("photos/wide.png", pngBytes(solidPicture(QSize(kMaxPictureSide + 1, 2), qRgb(1, 2, 3))));
        tree.write("photos/broken.jpg", "not a photograph");
        // The library, the game's installed pictures, the folder its program is started from, and
        // the arguments passed on to it.
        window = std::make_unique<PicturesWindow>(tree.root(), installed.path("Images"), tree.path("programs"),
                                                  QStringList{QStringLiteral("--library"), tree.root()});
        // A real chooser or question would block the test with nobody to answer, so each is
        // replaced before the window is shown.
        window->choosePhotos = [this](QWidget *, const QString &folder) {
            chooserFolders << folder;
            return chosen;
        };
        // An empty optional means the player kept the picture; otherwise it holds one flag for
        // each mode to remove it from. offered keeps the flags the window came with.
        window->chooseModesToRemove = [this](QWidget *, const QString &name, const PicturesWindow::Modes &in) {
            questions << name;
            offered = in;
            return answer ? std::optional<PicturesWindow::Modes>(removeFrom) : std::nullopt;
        };
        window->confirmDiscard = [this](QWidget *, const QString &question) {
            questions << question;
            return discard;
        };
        // Claims success without starting anything. The program, its arguments and the folder go
        // into one flat list, so «Играть» with two arguments makes 1 + 2 + 1 = 4 entries.
        window->startProgram = [this](const QString &program, const QStringList &arguments, const QString &folder) {
            started << program << arguments << folder;
            return true;
        };
        // Asked away from the window's thread: the game keyed on this library.
        window->gameIsUp = [this, library = tree.root()](const QString &asked) { return gameUp && asked == library; };
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window's callbacks use this fixture's members and its lists follow the tree, so it
        // is destroyed before anything else is taken down.
        window.reset();
        Windows::TearDown();
    }

    QString photo(const char *name) const { return tree.path(QStringLiteral("photos/") + QLatin1String(name)); }
    template <class T> T *part(QWidget *in, const char *name) const
    {
        // A missing part is reported by name but null is still returned, since ASSERT works only
        // in functions that return nothing. The same holds for openWith, whose callers assert on
        // its result.
        T *found = in->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QListWidget *pictureRows() const { return part<QListWidget>(window.get(), "pictures"); }
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int i = 0; i < pictureRows()->count(); ++i)
            texts << pictureRows()->item(i)->text();
        return texts;
    }
    // Opens the adding dialog for these photos with the window's button.
    AddDialog *openWith(const QStringList &photos)
    {
        // Set before the click, because choosePhotos is called and the dialog made before the
        // click returns.
        chosen = photos;
        click(part<QPushButton>(window.get(), "add"));
        AddDialog *dialog = window->addDialog();
        EXPECT_TRUE(dialog);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            // The photos are read away from the window's thread.
            EXPECT_TRUE(waitFor([&] { return dialog->previewsRead(); }, 30000));
        }
        return dialog;
    }
    // A click on a box's mark (the box is wider than its words).
    static void tick(QCheckBox *box)
    {
        const QPoint mark(6, box->height() / 2);
        moveTo(box, mark);
        press(box, Qt::LeftButton, mark);
        release(box, Qt::LeftButton, mark);
    }
    void typeName(AddDialog *dialog, const QString &name)
    {
        QLineEdit *field = part<QLineEdit>(dialog, "name");
        click(field);
        // Clears the name suggested from the file first, so an empty name really leaves the field
        // empty.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        // Letter by letter, Cyrillic ones too, as a keyboard types them.
        for (const QChar c : name)
            key(field, Qt::Key_unknown, QString(c));
    }
    // Adds with Enter and waits for the adding to end.
    void addWithEnter(AddDialog *dialog)
    {
        // Turns null when the dialog is destroyed. The wait thus ends both when everything was
        // added and the dialog went, and when something was refused and it stayed; null has to be
        // tested first.
        QPointer<AddDialog> watched(dialog);
        key(dialog, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !watched || !watched->adding(); }, 30000));
    }
    QStringList listOf(const char *button) const
    {
        // Reads the list from disk through a Library of its own, so it tells what was written and
        // not what the window believes.
        QStringList entries;
        Library(tree.root()).readList(mode(button).PictureFolder, entries);
        return entries;
    }

    TempTree installed;
    std::unique_ptr<PicturesWindow> window;
    QStringList chosen;
    QStringList questions;
    QStringList chooserFolders;
    bool answer = true;
    PicturesWindow::Modes offered{};
    // The flags follow modeTable: 0 to 2 are 2x2, 3x3 and 4x4, and 3 to 5 the same sizes with
    // rotation. The dialog's boxes mode0 to mode5 are numbered alike.
    PicturesWindow::Modes removeFrom{true, true, true, true, true, true};
    bool discard = true; // the answer to «Не добавлять … фото?»
    QStringList started;
    // Atomic because gameIsUp reads it on another thread while the test sets it.
    std::atomic_bool gameUp = false;
};

TEST_F(PicturesWindowTest, ShowsEachModesPicturesWithTheGamesOwnMarked)
{
    // «Ракета» has no mark because the installed tree was given only the first two names.
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("Кот   (из игры)"), QStringLiteral("Дом   (из игры)"),
                                       QStringLiteral("Ракета")}));
    EXPECT_FALSE(pictureRows()->item(0)->icon().isNull()) << "a thumbnail from the sample";
    QPushButton *remove = part<QPushButton>(window.get(), "remove");
    click(pictureRows()->viewport(), Qt::LeftButton);
    // Item rectangles are in the viewport's coordinates, so the mouse events must go to the
    // viewport and not to the list around it.
    const auto clickRow = [&](int row) {
        QWidget *viewport = pictureRows()->viewport();
        const QPoint at = pictureRows()->visualItemRect(pictureRows()->item(row)).center();
        moveTo(viewport, at);
        press(viewport, Qt::LeftButton, at);
        release(viewport, Qt::LeftButton, at);
    };
    clickRow(0);
    EXPECT_FALSE(remove->isEnabled()) << "the game's own cannot be removed";
    clickRow(2);
    EXPECT_TRUE(remove->isEnabled());

    // Another mode, by a click on its name.
    QListWidget *modes = part<QListWidget>(window.get(), "modes");
    const QPoint at = modes->visualItemRect(modes->item(4)).center();
    press(modes->viewport(), Qt::LeftButton, at);
    release(modes->viewport(), Qt::LeftButton, at);
    EXPECT_EQ(window->selectedMode(), 4);
    EXPECT_EQ(modes->item(4)->text(), QStringLiteral("3x3 с поворотом"));
    EXPECT_EQ(pictureRows()->count(), 3);

    // «Играть» starts the game beside the window, in this library.
    click(part<QPushButton>(window.get(), "play"));
    ASSERT_EQ(started.size(), 4);
    // Only the beginning is compared, which leaves room for the ending a program's file has on
    // some systems.
    EXPECT_TRUE(started[0].startsWith(tree.path("programs/mozaika")));
    EXPECT_EQ(started.mid(1), (QStringList{QStringLiteral("--library"), tree.root(), tree.root()}));
    // Said while the game starts, and not once its windows are up.
    EXPECT_EQ(window->status(), QStringLiteral("Игра запускается…"));
    // The test does nothing more than change the answer: the window has to ask again by itself and
    // drop its words.
    gameUp = true;
    EXPECT_TRUE(waitFor([&] { return window->status().isEmpty(); })) << "still said as the game plays";
}

// A list line that leads out of its mode's folder, as a library from a
// memory stick may hold, is nobody's: not offered for removal, its photo not
// read for a small picture, and nothing it names touched.
TEST_F(PicturesWindowTest, AListLineLeadingOutOfItsFolderIsNobodysAndNeverRemoved)
{
    // A tree of its own stands for the player's other files, outside both the library and the
    // installed game.
    TempTree home;
    const QByteArray photoBytes = bmpBytes(coordPicture(40, 30, 7));
    home.write(QStringLiteral("Фото/семья.bmp"), photoBytes);
    home.write(QStringLiteral("Фото/семья_образец.bmp"), photoBytes);
    // The relative path climbs out of the mode's folder with .. steps and ends at the real photo,
    // so following the line would find a file. Without one the test would pass for the wrong
    // reason.
    const QString outside = QDir(tree.path(folderOf(mode("Im_2x2"))))
                                .relativeFilePath(home.path(QStringLiteral("Фото/семья")));
    // The three usual names stay in front, which puts the foreign line in row 3.
    tree.write(listPathOf(mode("Im_2x2")), cp1251(kPictureNames.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") +
                                                  outside + QStringLiteral("\r\n")));
    window->refresh();
    ASSERT_EQ(pictureRows()->count(), 4);
    QListWidgetItem *foreign = pictureRows()->item(3);
    EXPECT_EQ(foreign->text(), outside + QStringLiteral("   (чужая строка списка)"));
    EXPECT_FALSE(foreign->data(Qt::UserRole + 1).toBool());
    const QImage thumbnail = foreign->icon().pixmap(64).toImage();
    EXPECT_TRUE(isSolid(thumbnail.convertToFormat(QImage::Format_RGB32), QColor(Qt::lightGray).rgb()))
        << "the photo outside is not shown";

    pictureRows()->setCurrentItem(foreign);
    EXPECT_FALSE(part<QPushButton>(window.get(), "remove")->isEnabled());
    // The button is disabled, but the Delete key is another way to the same removal and has to be
    // stopped as well.
    pictureRows()->setFocus();
    key(pictureRows(), Qt::Key_Delete);
    EXPECT_TRUE(questions.isEmpty()) << "nothing offered";
    EXPECT_EQ(home.read(QStringLiteral("Фото/семья.bmp")), photoBytes);
    EXPECT_EQ(home.read(QStringLiteral("Фото/семья_образец.bmp")), photoBytes);
}

TEST_F(PicturesWindowTest, AddsAPhotoNamedTickedAndCutAsThePlayerChose)
{
    AddDialog *dialog = openWith({photo("quarters.png")});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(part<QLineEdit>(dialog, "name")->text(), QStringLiteral("quarters"));
    typeName(dialog, QStringLiteral("Моя кошка"));
    // All six boxes start ticked, so a click on these three clears them and leaves the plain
    // modes.
    for (const char *rotation : {"mode3", "mode4", "mode5"})
        tick(part<QCheckBox>(dialog, rotation));

    // The square: the centred one at first; its corner dragged in, then the
    // square dragged into the green quarter.
    auto *editor = part<window::SquareEditor>(dialog, "square");
    // The largest square in 800 x 600 has a side of 600, and centring it leaves (800 - 600) / 2 =
    // 100 on the left.
    EXPECT_EQ(editor->square(), QRect(100, 0, 600, 600));
    const QRectF shown = editor->squareArea();
    // One pixel inside the shown square, so that the press is on its corner and not past it.
    const QPoint corner = shown.bottomRight().toPoint() - QPoint(1, 1);
    // Dragging the corner half way in should leave a side near 300. The limits 260 and 340 below
    // allow for rounding between screen and photo pixels.
    const QPoint inward = corner - QPoint(int(shown.width() / 2), int(shown.height() / 2));
    moveTo(editor, corner);
    press(editor, Qt::LeftButton, corner);
    moveTo(editor, inward);
    release(editor, Qt::LeftButton, inward);
    ASSERT_LT(editor->square().width(), 340);
    ASSERT_GT(editor->square().width(), 260);
    const QPoint middle = editor->squareArea().center().toPoint();
    // A quarter of the width from the right and a quarter of the height from the top is the middle
    // of the green quarter, (600, 150) in the photo. A square of 300 centred there covers x 450 to
    // 750 and y 0 to 300.
    const QPoint green = editor->photoArea().topRight().toPoint() + QPoint(-int(editor->photoArea().width() / 4),
                                                                           int(editor->photoArea().height() / 4));
    moveTo(editor, middle);
    press(editor, Qt::LeftButton, middle);
    moveTo(editor, green);
    release(editor, Qt::LeftButton, green);
    const QRect square = editor->square();
    EXPECT_TRUE(QRect(400, 0, 400, 300).contains(square)) << square.x() << "," << square.y() << " " << square.width();

    addWithEnter(dialog);
    EXPECT_FALSE(window->addDialog()) << "everything added: the dialog is gone";
    for (const char *plain : {"Im_2x2", "Im_3x3", "Im_4x4"}) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(listOf(plain).last(), QStringLiteral("Моя кошка"));
        const QImage picture = decodeBmp(tree.read(folderOf(mode(plain)) + QStringLiteral("Моя кошка.bmp")));
        // Looks near two opposite corners of the saved picture: both are green only if the whole
        // square lay in the green quarter. The colours may differ a little after scaling.
        EXPECT_TRUE(near(picture.pixel(5, 5), qRgb(0, 255, 0)));
        EXPECT_TRUE(near(picture.pixel(342, 342), qRgb(0, 255, 0)));
    }
    for (const char *rotation : {"Im_povorot_2x2", "Im_povorot_3x3", "Im_povorot_4x4"})
        EXPECT_EQ(listOf(rotation), kPictureNames) << rotation;
    EXPECT_TRUE(rowTexts().contains(QStringLiteral("Моя кошка"))) << "the window's list is read again";
}

// Under the photo, small, how each rotation mosaic ticked will deal it:
// every tile turned as the game stores it. Added, each rotation mosaic's
// picture has its tiles turned, and every sample is the square upright.
TEST_F(PicturesWindowTest, APhotoGoesToTheRotationMosaicsWithItsTilesTurnedAsTheDialogShows)
{
    AddDialog *dialog = openWith({photo("quarters.png")});
    ASSERT_TRUE(dialog);
    auto *preview = part<window::DealPreview>(dialog, "dealPreview");
    ASSERT_TRUE(waitFor([&] { return preview->isVisible() && preview->dealt().size() == 3; }));
    const QRect under(part<window::SquareEditor>(dialog, "square")->geometry());
    EXPECT_GE(preview->geometry().top(), under.bottom()) << "under the photo";
    // What it shows is the square as each mosaic stores it, only smaller.
    const QImage square = pictures::cutSquare(pictures::readPhoto(photo("quarters.png")), QRect(100, 0, 600, 600), kPictureEdge);
    for (const window::DealPreview::Dealt &one : preview->dealt()) {
        const QImage stored = storedForDealing(square, one.row->settings)
                                  .scaled(one.picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int y = 2; y < stored.height(); y += 5)
            for (int x = 2; x < stored.width(); x += 5)
                ASSERT_TRUE(near(one.picture.pixel(x, y), stored.pixel(x, y))) << x << "," << y;
    }
    tick(part<QCheckBox>(dialog, "mode4"));
    ASSERT_TRUE(waitFor([&] { return preview->dealt().size() == 2; }));
    for (const char *rotation : {"mode3", "mode5"})
        tick(part<QCheckBox>(dialog, rotation));
    EXPECT_FALSE(preview->isVisible()) << "no rotation mosaic ticked, nothing to show";
    for (const char *rotation : {"mode3", "mode4", "mode5"})
        tick(part<QCheckBox>(dialog, rotation));
    EXPECT_TRUE(preview->isVisible());

    addWithEnter(dialog);
    const QByteArray sample = tree.read(folderOf(mode("Im_2x2")) + QStringLiteral("quarters_образец.bmp"));
    const QImage upright = decodeBmp(tree.read(folderOf(mode("Im_2x2")) + QStringLiteral("quarters.bmp")));
    for (const ModeRow &row : modeTable()) {
        const ModeSettings &m = row.settings;
        SCOPED_TRACE(row.button.toStdString());
        EXPECT_EQ(tree.read(folderOf(m) + QStringLiteral("quarters_образец.bmp")), sample) << "the sample is upright";
        const QImage stored = decodeBmp(tree.read(folderOf(m) + QStringLiteral("quarters.bmp")));
        EXPECT_EQ(stored, storedForDealing(upright, m));
        if (m.rotates()) {
            EXPECT_NE(stored, upright);
        }
    }
}

// The line that says what became of an adding is heard at once, though the
// keyboard is elsewhere: said as a fresh focus on the window's notice.
TEST_F(PicturesWindowTest, AScreenReaderHearsWhatBecameOfAnAdding)
{
    QStringList said;
    const auto hearing = hearAccessibilityEvents([&](QAccessibleEvent *event) {
        if (event->type() == QAccessible::Focus && event->object()->objectName() == QLatin1String("news"))
            said << event->accessibleInterface()->text(QAccessible::Name);
    });
    AddDialog *dialog = openWith({photo("second.jpg")});
    ASSERT_TRUE(dialog);
    addWithEnter(dialog);
    ASSERT_TRUE(waitFor([&] { return !window->addDialog(); }));
    EXPECT_TRUE(said.contains(window->status())) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(window->status().startsWith(QStringLiteral("Готово: картинки добавлены"))) << window->status().toStdString();
}

TEST_F(PicturesWindowTest, SeveralPhotosAreAddedTogetherWithEnter)
{
    AddDialog *dialog = openWith({photo("second.jpg"), photo("third.bmp")});
    ASSERT_TRUE(dialog);
    // Another start (a file manager starts one for each photo) hands its photo over.
    window->addPhotos({photo("quarters.png")});
    EXPECT_EQ(dialog->photoCount(), 3);
    EXPECT_TRUE(part<QListWidget>(dialog, "photos")->isVisible());
    QPointer<AddDialog> watched(dialog);
    key(dialog, Qt::Key_Return);
    // The bar counts photos and not photos times modes: 3, where six modes each would make 18. It
    // is set up before the key press returns.
    EXPECT_EQ(part<QProgressBar>(dialog, "progress")->maximum(), 3);
    // Only the dialog's end counts as success here: one refused photo would keep it open and let
    // the wait run out.
    ASSERT_TRUE(waitFor([&] { return !watched; }, 30000));
    // The new names must follow the old ones in the order of the batch, the photo handed over
    // later coming last.
    for (const ModeRow &row : modeTable())
        EXPECT_EQ(listOf(row.button.toLatin1().constData()),
                  kPictureNames + QStringList({QStringLiteral("second"), QStringLiteral("third"), QStringLiteral("quarters")}));
}

// Some photos added, others not: each left keeps its own name, modes and
// reason, whichever was shown when the adding began.
TEST_F(PicturesWindowTest, APhotoLeftAfterAPartialAddKeepsItsOwnNameAndReason)
{
    AddDialog *dialog = openWith({photo("second.jpg"), photo("third.bmp"), photo("quarters.png")});
    ASSERT_TRUE(dialog);
    auto *batch = part<QListWidget>(dialog, "photos");
    batch->setCurrentRow(1);
    typeName(dialog, QStringLiteral("Дом")); // taken: it stays
    // Another row is shown before adding, so the refused photo is not the one in the fields.
    // Afterwards the fields must turn to it and not keep what «second» had.
    batch->setCurrentRow(0);
    addWithEnter(dialog);
    ASSERT_EQ(dialog->photoCount(), 1);
    EXPECT_EQ(dialog->photo(0).path, photo("third.bmp"));
    EXPECT_EQ(part<QLineEdit>(dialog, "name")->text(), QStringLiteral("Дом"));
    EXPECT_TRUE(part<QLabel>(dialog, "nameProblem")->text().contains(QStringLiteral("уже есть")));
    // The photo after the refused one was still added, so a refusal in the middle does not end the
    // batch.
    EXPECT_EQ(listOf("Im_2x2"), kPictureNames + QStringList({QStringLiteral("second"), QStringLiteral("quarters")}));
}

// Escape, «Отмена» and the close button ask before photos not yet added go;
// while photos are added the same button stops the adding, and what is added
// stays.
TEST_F(PicturesWindowTest, ClosingWithPhotosNotYetAddedAsksAndAddingCanBeStopped)
{
    AddDialog *dialog = openWith({photo("second.jpg"), photo("third.bmp")});
    ASSERT_TRUE(dialog);
    // confirmDiscard now answers no, so each way of closing must ask and then leave the dialog
    // open.
    discard = false;
    key(dialog, Qt::Key_Escape);
    ASSERT_EQ(questions, QStringList{QStringLiteral("Не добавлять 2 фото?")});
    EXPECT_TRUE(window->addDialog()) << "«Вернуться» keeps the batch";
    click(part<QPushButton>(dialog, "cancelButton"));
    dialog->close();
    // One question each for Escape, the cancel button and close().
    EXPECT_EQ(questions.size(), 3);
    ASSERT_TRUE(window->addDialog());
    EXPECT_EQ(dialog->photoCount(), 2);

    // Stopped after the first photo: it is added, the second waits.
    QPointer<AddDialog> watched(dialog);
    click(part<QPushButton>(dialog, "addButton"));
    ASSERT_TRUE(dialog->adding());
    EXPECT_TRUE(part<QPushButton>(dialog, "cancelButton")->isEnabled());
    // The second click comes while the adding is still under way. The photo in hand is finished,
    // so the count falls from 2 to 1 and not to 0.
    click(part<QPushButton>(dialog, "cancelButton"));
    // The dialog has to be alive here: a stopped adding must not close it, for a photo still waits
    // in it.
    ASSERT_TRUE(waitFor([&] { return watched && !watched->adding(); }, 30000));
    EXPECT_EQ(dialog->photoCount(), 1);
    EXPECT_EQ(dialog->photo(0).path, photo("third.bmp"));
    EXPECT_EQ(listOf("Im_2x2").last(), QStringLiteral("second"));

    discard = true;
    key(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !watched; }));
    EXPECT_EQ(listOf("Im_2x2").last(), QStringLiteral("second")) << "the photo left was not added";
}

// The question before photos are thrown away is a real box as wide as its
// title needs, whose default keeps them.
TEST_F(PicturesWindowTest, TheQuestionBeforePhotosGoShowsItsWholeTitleAndKeepsThemByDefault)
{
    AddDialog dialog(tree.root(), {photo("second.jpg"), photo("third.bmp")});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QString title, question;
    int width = 0, titleWidth = 0;
    QTimer watch;
    watch.callOnTimeout([&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !title.isEmpty())
            return;
        title = box->windowTitle();
        question = box->text();
        width = box->width();
        titleWidth = box->fontMetrics().horizontalAdvance(title);
        key(box, Qt::Key_Return); // the default button
    });
    watch.start(20);
    key(&dialog, Qt::Key_Escape);
    watch.stop();
    EXPECT_EQ(title, QStringLiteral("Новые картинки"));
    EXPECT_EQ(question, QStringLiteral("Не добавлять 2 фото?"));
    EXPECT_GE(width, titleWidth + 120) << "room for the title beside the title bar's buttons";
    EXPECT_TRUE(dialog.isVisible()) << "«Вернуться» is the default";
    EXPECT_EQ(dialog.photoCount(), 2);
}

// The square from the keyboard alone: Tab reaches it, the arrows move it a
// screen pixel (Shift: ten), + and - make it larger and smaller.
TEST_F(PicturesWindowTest, TheSquareMovesAndResizesFromTheKeyboard)
{
    AddDialog *dialog = openWith({photo("second.jpg")}); // 500 x 400
    ASSERT_TRUE(dialog);
    auto *square = part<window::SquareEditor>(dialog, "square");
    QWidget *focused = QApplication::focusWidget();
    // The limit of 12 makes a broken Tab order fail the test; without it the loop might never end.
    for (int i = 0; i < 12 && QApplication::focusWidget() != square; ++i) {
        key(dialog, Qt::Key_Tab);
        focused = QApplication::focusWidget();
    }
    ASSERT_EQ(focused, square) << "Tab never reached the square";
    const QRect start = square->square();
    // The side is the photo's height, 400, and (500 - 400) / 2 = 50 is left on each side.
    ASSERT_EQ(start, QRect(50, 0, 400, 400));
    // Photo pixels for one screen pixel: shown 250 wide, the 500 pixels give a step of 2. Shown
    // larger than life, 1000 wide, they would give 0.5, which is raised to 1 so that a key press
    // still moves the square.
    const double step = std::max(1.0, 500 / square->photoArea().width());
    const auto keyOn = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(square, k, mods);
    };
    keyOn(Qt::Key_Left);
    EXPECT_EQ(square->square().x(), 50 - int(std::round(step)));
    keyOn(Qt::Key_Right, Qt::ShiftModifier);
    // The shifted step is multiplied before it is rounded. With a step of 1.25 the left arrow
    // takes 50 to 49 and this one adds 13, giving 62, not 59.
    EXPECT_EQ(square->square().x(), 50 - int(std::round(step)) + int(std::round(10 * step)));
    // The square already fills the photo's height and cannot grow, so it is made smaller before +
    // is tried.
    keyOn(Qt::Key_Minus);
    EXPECT_LT(square->square().width(), 400);
    const int smaller = square->square().width();
    keyOn(Qt::Key_Plus);
    EXPECT_GT(square->square().width(), smaller);
    keyOn(Qt::Key_Down);
    EXPECT_EQ(dialog->photo(0).square, square->square()) << "the photo keeps the square";
}

// On a laptop's screen at 150 and 200 % (the room Qt then gives in its own
// pixels), the photo, the name, every mode's tick and the buttons are all in
// view with nothing to scroll; the fields go beside the photo where the
// screen is low.
TEST_F(PicturesWindowTest, EveryFieldIsInViewOnSmallScaledScreens)
{
    struct Screen {
        const char *what;
        QSize room;
        std::optional<bool> beside; // none: as the room allows
    };
    // Each room is the screen divided by its scale and rounded: 1366 x 768 at 150 % gives 911 x
    // 512, at 200 % 683 x 384. Where the third value is empty, either arrangement is accepted.
    const Screen screens[] = {
        {"1024 x 768 at 100 %", {1024, 768}, false}, {"1366 x 768 at 100 %", {1366, 768}, false},
        {"1024 x 768 at 150 %", {683, 512}, {}},     {"1366 x 768 at 150 %", {911, 512}, {}},
        {"1024 x 768 at 200 %", {512, 384}, true},   {"1366 x 768 at 200 %", {683, 384}, true},
    };
    // Run for one photo and for a batch of three, since the batch brings more controls that need
    // room.
    for (const QStringList &photos : {QStringList{photo("second.jpg")},
                                      QStringList{photo("second.jpg"), photo("third.bmp"), photo("quarters.png")}}) {
        AddDialog *dialog = openWith(photos);
        ASSERT_TRUE(dialog);
        std::vector<QWidget *> inView{part<window::SquareEditor>(dialog, "square"), part<QLineEdit>(dialog, "name"),
                                      part<QPushButton>(dialog, "addButton"), part<QPushButton>(dialog, "cancelButton")};
        for (int row = 0; row < int(kModeCount); ++row)
            inView.push_back(part<QCheckBox>(dialog, qPrintable(QStringLiteral("mode%1").arg(row))));
        if (photos.size() > 1)
            inView.push_back(part<QPushButton>(dialog, "takeOut"));
        for (const Screen &screen : screens) {
            SCOPED_TRACE(QStringLiteral("%1 photos, %2").arg(photos.size()).arg(QLatin1String(screen.what)).toStdString());
            dialog->fitInto(QRect(QPoint(), screen.room));
            // Layouts are renewed by posted requests, and one may post the next. Both calls are
            // made so that the sizes measured below are the final ones.
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_LE(dialog->width(), screen.room.width());
            // Forty pixels of the height are kept for the title bar: a room of 384 leaves the
            // dialog at most 344.
            EXPECT_LE(dialog->height(), screen.room.height() - 40) << "no room left for the title";
            if (screen.beside) {
                EXPECT_EQ(dialog->fieldsBesidePhoto(), *screen.beside);
            }
            const auto *scroller = dialog->findChild<QScrollArea *>();
            ASSERT_TRUE(scroller);
            EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0) << "the form scrolls";
            EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0) << "the form scrolls";
            for (QWidget *control : inView) {
                const QRect where(control->mapTo(dialog, QPoint()), control->size());
                EXPECT_TRUE(dialog->rect().contains(where))
                    << control->objectName().toStdString() << " is outside the dialog";
                // A control pressed flat would still lie inside the dialog, so its height is
                // compared with the least it asks for.
                EXPECT_GE(control->height(), control->minimumSizeHint().height())
                    << control->objectName().toStdString() << " is squeezed";
            }
            const QRectF shown = part<window::SquareEditor>(dialog, "square")->photoArea();
            EXPECT_GE(std::min(shown.width(), shown.height()), 120) << "the photo is too small to see";
        }
        // discard is true unless a test changes it, so the question is answered at once and the
        // next round opens a new dialog.
        click(part<QPushButton>(dialog, "cancelButton"));
        ASSERT_TRUE(waitFor([&] { return !window->addDialog(); }));
    }
}

// Qt's own chooser (where the system has none) says sizes in Russian units
// and shows every column whole: «353,5 кБ», never «353…KiB».
TEST_F(PicturesWindowTest, ThePhotoChooserShowsWholeColumnsInRussianUnits)
{
    const std::unique_ptr<QFileDialog> chooser = window::makePhotoChooser(window.get(), tree.path("photos"));
    chooser->show();
    auto *view = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(view) << "Qt's own dialog, offscreen";
    // Finds a file's row by its name and gives the text of column 1, the size. The result is empty
    // until the folder has been read, which goes on in the background; the wait below relies on
    // that.
    const auto sizeOf = [&](const QString &name) {
        const QModelIndex at = view->model()->index(0, 0, view->rootIndex());
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            const QModelIndex file = at.siblingAtRow(row);
            if (file.data().toString() == name)
                return file.siblingAtColumn(1).data().toString();
        }
        return QString();
    };
    ASSERT_TRUE(waitFor([&] { return !sizeOf(QStringLiteral("third.bmp")).isEmpty(); }));
    const qint64 bytes = QFileInfo(photo("third.bmp")).size();
    // The expected text is built with one decimal and the traditional format, which counts in
    // steps of 1024 under the names kB and MB.
    EXPECT_EQ(sizeOf(QStringLiteral("third.bmp")),
              QLocale(QLocale::Russian).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat));
    EXPECT_TRUE(sizeOf(QStringLiteral("third.bmp")).endsWith(QStringLiteral("кБ")));
    // Each text of the size, kind and date columns fits its column.
    EXPECT_TRUE(waitFor([&] {
        const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
        // Column 0, the name, is left out because a long name may be cut. A text that is too wide
        // makes the condition false for now, so the columns have time to settle.
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            for (int column = 1; column < view->header()->count(); ++column)
                if (view->fontMetrics().horizontalAdvance(first.siblingAtRow(row).siblingAtColumn(column).data().toString()) >
                    view->columnWidth(column))
                    return false;
        return true;
    })) << "a column is cut";
}

// Qt's file dialog writes what it saw where every Qt program of the player
// keeps it (the registry on Windows); the photo chooser leaves that as it
// found it: another program's memory stays, nothing of the game's is added.
TEST_F(PicturesWindowTest, ThePhotoChooserLeavesQtsFileDialogMemoryAsItWas)
{
#ifndef Q_OS_WIN
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tree.path("config"));
    const auto backToTheSystems = qScopeGuard([] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    });
#endif
    const auto remembered = [] {
        QSettings shared(QSettings::UserScope, QStringLiteral("QtProject"));
        shared.beginGroup(QStringLiteral("FileDialog"));
        QVariantMap values;
        for (const QString &key : shared.allKeys())
            values.insert(key, shared.value(key));
        return values;
    };
    const auto setRemembered = [](const QVariantMap &values) {
        QSettings shared(QSettings::UserScope, QStringLiteral("QtProject"));
        shared.remove(QStringLiteral("FileDialog"));
        for (auto it = values.begin(); it != values.end(); ++it)
            shared.setValue(QStringLiteral("FileDialog/") + it.key(), it.value());
    };
    const QVariantMap anotherPrograms{{QStringLiteral("lastVisited"), QStringLiteral("file:///elsewhere")},
                                      {QStringLiteral("viewMode"), QStringLiteral("Detail")}};
    for (const QVariantMap &before : {QVariantMap(), anotherPrograms}) {
        SCOPED_TRACE(before.isEmpty() ? "nothing there" : "another program's memory");
        setRemembered(before);
        window::makePhotoChooser(window.get(), tree.path("photos")).reset();
        EXPECT_EQ(remembered(), before);
    }

    // Another program writes there while the chooser is open: what it wrote
    // stays, though the chooser writes the same keys as it goes.
    setRemembered(anotherPrograms);
    {
        const std::unique_ptr<QFileDialog> chooser = window::makePhotoChooser(window.get(), tree.path("photos"));
        chooser->open();
        const QVariantMap meanwhile{{QStringLiteral("lastVisited"), QStringLiteral("file:///other/photos")},
                                    {QStringLiteral("viewMode"), QStringLiteral("List")},
                                    {QStringLiteral("history"), QStringList{QStringLiteral("/other/photos")}}};
        setRemembered(meanwhile);
        chooser->reject();
        ASSERT_TRUE(chooser->isHidden());
        chooser->setDirectory(tree.path("photos/.."));
    }
    EXPECT_EQ(remembered().value(QStringLiteral("lastVisited")), QStringLiteral("file:///other/photos"));
    EXPECT_EQ(remembered().value(QStringLiteral("viewMode")), QStringLiteral("List"));
    EXPECT_EQ(remembered().value(QStringLiteral("history")), QStringList{QStringLiteral("/other/photos")});
    setRemembered({});
}

// Large drawings dropped together are read for showing as far as the memory
// set aside for it goes (one at a time here), not as many as there are cores.
TEST_F(PicturesWindowTest, PhotosAreReadForShowingWithinAMemoryBudget)
{
    QImage large(2048, 2048, QImage::Format_ARGB32);
    large.fill(qRgba(20, 200, 20, 120));
    const QByteArray png = pngBytes(large); // 16 MiB once decoded, twice that while read
    QStringList photos;
    for (int i = 0; i < 5; ++i) {
        tree.write(QStringLiteral("photos/large%1.png").arg(i), png);
        photos << photo(qPrintable(QStringLiteral("large%1.png").arg(i)));
    }
    // One picture takes 2048 x 2048 x 4 bytes, 16 MiB, and twice that while read. Two at once
    // would need 64 MiB against the 40 given here, so only one may be read at a time. The budget
    // is set before the dialog starts reading.
    AddDialog::setReadingBudget(40 * 1024 * 1024);
    AddDialog *dialog = openWith(photos);
    // The budget is shared by all dialogs, so the result is taken and the budget put back before
    // an ASSERT can leave the test.
    const int most = AddDialog::mostReadAtOnce();
    AddDialog::setReadingBudget(768ll * 1024 * 1024);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->photoCount(), 5);
    // A photo that finds no room in the budget has to wait its turn, not be refused.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(dialog->photo(i).readProblem.isEmpty()) << i;
    EXPECT_EQ(most, 1);
}

// A photo of many scans is held whole in the decoder as coefficients however
// small it is decoded; its reading counts that, so photos dropped together
// stay within the budget in what the process really holds.
TEST_F(PicturesWindowTest, ManyScanPhotosAreReadWithinTheMemoryTheyReallyTake)
{
    // 96 MiB of coefficients each, 4 MiB of pixels once decoded for showing:
    // two cannot be read at once within the budget.
    const QByteArray progressive = jpegBytes(coordPicture(4096, 4096, 5), JCS_RGB, true);
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        tree.write(QStringLiteral("photos/scans%1.jpg").arg(i), progressive);
        photos << photo(qPrintable(QStringLiteral("scans%1.jpg").arg(i)));
    }
    constexpr qint64 kMiB = 1024 * 1024, kBudget = 160 * kMiB;
    AddDialog::setReadingBudget(kBudget);
    const auto restore = qScopeGuard([] { AddDialog::setReadingBudget(768 * kMiB); });
    AddDialog *dialog = nullptr;
    const qint64 peak = peakBytesDuring([&] { dialog = openWith(photos); });
    if (peak < 0)
        GTEST_SKIP() << "this system does not tell a process's peak of memory";
    ASSERT_TRUE(dialog);
    for (int i = 0; i < dialog->photoCount(); ++i)
        EXPECT_TRUE(dialog->photo(i).readProblem.isEmpty()) << i;
    // The budget, the photos kept for showing, and room for the window.
    EXPECT_LT(peak, kBudget + 3 * 4 * kMiB + 16 * kMiB) << "MiB at the peak: " << peak / kMiB;
}

// The square by touch and by a click: a click gives it the keyboard (the
// arrows then move it, not the batch), one finger drags it, two pinch it.
TEST_F(PicturesWindowTest, TheSquareTakesTheKeyboardWhenClickedAndWorksByTouch)
{
    AddDialog *dialog = openWith({photo("second.jpg"), photo("third.bmp")}); // 500 x 400 first
    ASSERT_TRUE(dialog);
    auto *square = part<window::SquareEditor>(dialog, "square");
    // The keyboard starts in the batch list, so if the click did not move it, the arrow key below
    // would go to the list.
    part<QListWidget>(dialog, "photos")->setFocus();
    const QPoint middle = square->squareArea().center().toPoint();
    moveTo(square, middle);
    press(square, Qt::LeftButton, middle);
    release(square, Qt::LeftButton, middle);
    EXPECT_EQ(QApplication::focusWidget(), square) << "a click gives it the keyboard";
    const QRect before = square->square();
    key(dialog, Qt::Key_Left);
    EXPECT_LT(square->square().x(), before.x()) << "the arrow moved the square";
    EXPECT_EQ(part<QListWidget>(dialog, "photos")->currentRow(), 0) << "not the batch";

    QPointingDevice *screen = touchScreen();
    // Touch points are given in the coordinates of this top-level window, which hides the
    // fixture's member of the same name until the test ends.
    QWidget *window = square->window();
    const QRect start = square->square();
    const QPoint at = square->mapTo(window, square->squareArea().center().toPoint());
    // Each statement builds one touch event and sends it when its temporary object dies at the
    // semicolon; calls chained in one statement therefore arrive as a single event.
    QTest::touchEvent(window, screen).press(0, at, window);
    QTest::touchEvent(window, screen).move(0, at + QPoint(-10, 0), window);
    QTest::touchEvent(window, screen).move(0, at + QPoint(-20, 0), window);
    QTest::touchEvent(window, screen).release(0, at + QPoint(-20, 0), window);
    QCoreApplication::processEvents();
    EXPECT_LT(square->square().x(), start.x()) << "one finger drags it";
    // One finger may only move the square; a change of width would mean the touch was taken for a
    // pinch.
    EXPECT_EQ(square->square().width(), start.width());

    const QRect dragged = square->square();
    QTest::touchEvent(window, screen).press(0, at + QPoint(-10, 0), window);
    // The first finger is named as resting, so the event holds both points when the second goes
    // down.
    QTest::touchEvent(window, screen).stationary(0).press(1, at + QPoint(10, 0), window);
    // Both fingers move in one event, from 20 pixels apart to 10, which halves the distance
    // between them.
    QTest::touchEvent(window, screen).move(0, at + QPoint(-5, 0), window).move(1, at + QPoint(5, 0), window);
    QTest::touchEvent(window, screen).release(0, at + QPoint(-5, 0), window).release(1, at + QPoint(5, 0), window);
    QCoreApplication::processEvents();
    EXPECT_LT(square->square().width(), dragged.width()) << "two fingers pinch it smaller";
}

// A photo smaller than a picture is taken, and marked in the batch; only a
// problem is said in red.
TEST_F(PicturesWindowTest, ASmallPhotoIsMarkedAndOnlyProblemsAreRed)
{
    tree.write("photos/small.png", pngBytes(coordPicture(200, 150, 6)));
    AddDialog *dialog = openWith({photo("small.png"), photo("broken.jpg"), photo("second.jpg")});
    ASSERT_TRUE(dialog);
    auto *batch = part<QListWidget>(dialog, "photos");
    // The warning is added to the file's name in the row, while a photo of sufficient size, like
    // the last one, shows its name alone.
    EXPECT_EQ(batch->item(0)->text(), QStringLiteral("small.png — маленькое фото: будет нечётким"));
    EXPECT_EQ(batch->item(2)->text(), QStringLiteral("second.jpg"));
    auto *note = part<QLabel>(dialog, "readProblem");
    batch->setCurrentRow(0);
    EXPECT_TRUE(note->text().contains(QStringLiteral("нечёткой")));
    // The label colours itself by a style sheet, so an empty one means ordinary text.
    EXPECT_TRUE(note->styleSheet().isEmpty()) << "news, not a problem";
    batch->setCurrentRow(1);
    EXPECT_FALSE(note->styleSheet().isEmpty()) << "a photo that does not open is a problem";
    // Going on to a good photo must clear the words left by the broken one.
    batch->setCurrentRow(2);
    EXPECT_TRUE(note->text().isEmpty());
}

// What a screen reader hears of «Мои картинки»: every list and field named.
TEST_F(PicturesWindowTest, AScreenReaderHearsItsListsAndFieldsByName)
{
    // Asks through the accessibility interface, so it gets the name a screen reader would be given
    // and not the object name used by part.
    const auto name = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    EXPECT_EQ(name(part<QListWidget>(window.get(), "modes")), QStringLiteral("Мозаика"));
    EXPECT_EQ(name(pictureRows()), QStringLiteral("Картинки этой мозаики"));
    // Two photos, because the list of the batch is looked up as well.
    AddDialog *dialog = openWith({photo("second.jpg"), photo("third.bmp")});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(name(part<QLineEdit>(dialog, "name")), QStringLiteral("Имя картинки"));
    EXPECT_EQ(name(part<QListWidget>(dialog, "photos")), QStringLiteral("Фото, которые добавляются"));
    EXPECT_EQ(name(part<window::SquareEditor>(dialog, "square")), QStringLiteral("Квадрат картинки на фото"));
}

// Tab goes round the dialog's controls, each in view and heard by its name:
// no stop the player can neither see nor hear (the form's scroll area).
TEST_F(PicturesWindowTest, TabGoesRoundTheDialogThroughNamedControlsInView)
{
    AddDialog *dialog = openWith({photo("second.jpg"), photo("third.bmp")});
    ASSERT_TRUE(dialog);
    auto *cancel = part<QPushButton>(dialog, "cancelButton");
    cancel->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i < 40; ++i) {
        key(dialog, Qt::Key_Tab);
        QWidget *at = QApplication::focusWidget();
        ASSERT_TRUE(at);
        if (at == cancel)
            break;
        const QString name = QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name);
        visited << (name.isEmpty() ? at->metaObject()->className() : name);
        EXPECT_FALSE(name.isEmpty()) << at->metaObject()->className() << " has no name";
        EXPECT_TRUE(at->isVisible()) << name.toStdString() << " is not in view";
    }
    EXPECT_EQ(QApplication::focusWidget(), cancel) << visited.join(QStringLiteral(", ")).toStdString();
    EXPECT_GE(visited.size(), 10) << visited.join(QStringLiteral(", ")).toStdString();
}

TEST_F(PicturesWindowTest, TheBatchTakesDroppedPhotosShowsThemSmallAndLetsOneGo)
{
    AddDialog *dialog = openWith({photo("second.jpg")});
    ASSERT_TRUE(dialog);
    // The events only point to this data, so it has to live until both have been handled.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(photo("third.bmp")), QUrl::fromLocalFile(photo("broken.jpg"))});
    const QPoint at = dialog->rect().center();
    // Drops come from another program, which a mouse press in this window cannot imitate, so the
    // enter and drop events are sent by hand in the order Qt gives them.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "the dialog invites dropping";
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &drop);
    // The broken photo is counted too, 1 + 2 = 3: it is taken into the batch and its problem shown
    // there.
    ASSERT_EQ(dialog->photoCount(), 3);
    // openWith waited only for the first photo; the dropped ones need a wait of their own before
    // icons and colours are checked.
    ASSERT_TRUE(waitFor([&] { return dialog->previewsRead(); }));
    auto *batch = part<QListWidget>(dialog, "photos");
    // Small pictures at the screen's own pixels; the broken photo marked.
    const QIcon thumbnail = batch->item(0)->icon();
    EXPECT_FALSE(thumbnail.isNull());
    EXPECT_NE(batch->item(2)->foreground().color(), batch->item(0)->foreground().color());
    EXPECT_TRUE(batch->item(2)->toolTip().contains(QStringLiteral("не открывается"))) << batch->item(2)->toolTip().toStdString();
    // The broken one taken out with Delete.
    batch->setCurrentRow(2);
    batch->setFocus();
    // The key is sent to the dialog's window and reaches the list through the focus set above.
    key(dialog, Qt::Key_Delete);
    EXPECT_EQ(dialog->photoCount(), 2);
    addWithEnter(dialog);
    // With the broken photo gone nothing is left to refuse, so the dialog closes and the two good
    // names stand in batch order.
    ASSERT_TRUE(waitFor([&] { return !window->addDialog(); }));
    EXPECT_EQ(listOf("Im_2x2"), kPictureNames + QStringList({QStringLiteral("second"), QStringLiteral("third")}));
}

TEST_F(PicturesWindowTest, DroppedPhotosOpenReadyToAdd)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(photo("second.jpg"))});
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    // The drop has been handled when sendEvent returns, so the dialog is there without waiting.
    ASSERT_TRUE(window->addDialog());
    EXPECT_EQ(window->addDialog()->photo(0).path, photo("second.jpg"));
}

// One question offers every mode the picture is in, all ticked; the Delete
// key and the list's menu ask it too; «Оставить» keeps everything.
TEST_F(PicturesWindowTest, RemovesThePlayersOwnFromTheModesChosenInOneQuestion)
{
    pictureRows()->setCurrentRow(2);
    // Makes the question return an empty optional, the answer «Оставить».
    answer = false;
    click(part<QPushButton>(window.get(), "remove"));
    ASSERT_EQ(questions, QStringList{QStringLiteral("Ракета")});
    EXPECT_EQ(offered, (PicturesWindow::Modes{true, true, true, true, true, true}));
    EXPECT_EQ(listOf("Im_2x2"), kPictureNames) << "«Оставить» keeps it";
    pictureRows()->setFocus();
    key(window.get(), Qt::Key_Delete);
    EXPECT_EQ(questions.size(), 2) << "Delete asks too";
    // The list has just one action of its own, which is what its context menu shows.
    ASSERT_TRUE(pictureRows()->actions().size() == 1);
    EXPECT_EQ(pictureRows()->actions()[0]->text(), QStringLiteral("Удалить…")) << "the list's own menu";

    answer = true;
    // Chooses modes 0, 2 and 5, that is 2x2, 4x4 and 4x4 with rotation, which are the three lists
    // expected to lose the name.
    removeFrom = {true, false, true, false, false, true};
    click(part<QPushButton>(window.get(), "remove"));
    // The removal goes on after the click returns, so the files are looked at only when the window
    // is no longer busy.
    ASSERT_TRUE(waitFor([&] { return !window->busy(); }, 30000));
    for (const char *gone : {"Im_2x2", "Im_4x4", "Im_povorot_4x4"})
        EXPECT_EQ(listOf(gone), (QStringList{QStringLiteral("Кот"), QStringLiteral("Дом")})) << gone;
    for (const char *kept : {"Im_3x3", "Im_povorot_2x2", "Im_povorot_3x3"})
        EXPECT_EQ(listOf(kept), kPictureNames) << kept;
    // The picture and its sample must both go from a chosen mode, while the mode left out keeps
    // its own file of the same name.
    EXPECT_FALSE(tree.exists("Images/Diruriz/2x2/Ракета.bmp"));
    EXPECT_FALSE(tree.exists("Images/Diruriz/2x2/Ракета_образец.bmp"));
    EXPECT_TRUE(tree.exists("Images/Diruriz/3x3/Ракета.bmp"));
    // The window still shows the first mode, where one of three rows has gone.
    EXPECT_EQ(rowTexts().size(), 2);
    EXPECT_TRUE(window->status().contains(QStringLiteral("удалена из мозаик: 2x2, 4x4, 4x4 с поворотом")))
        << window->status().toStdString();
}

// A removal the library cannot take is said in Russian: a picture another
// program removed meanwhile, a damaged record of an unfinished change.
TEST_F(PicturesWindowTest, ARemovalTheLibraryRefusesIsSaidInRussian)
{
    answer = true;
    removeFrom = {true, true, false, false, false, false};
    const QString record = tree.path(QStringLiteral(".mozaika-change"));
    tree.write(QStringLiteral(".mozaika-change"), "not a record");
    pictureRows()->setCurrentRow(2);
    click(part<QPushButton>(window.get(), "remove"));
    ASSERT_TRUE(waitFor([&] { return !window->busy(); }, 30000));
    EXPECT_TRUE(window->status().contains(QStringLiteral("запись о незаконченном изменении, которую не прочесть (%1)")
                                              .arg(QDir::toNativeSeparators(record))))
        << window->status().toStdString();
    EXPECT_EQ(listOf("Im_2x2"), kPictureNames) << "nothing changed";

    ASSERT_TRUE(QFile::remove(record));
    window->chooseModesToRemove = [this](QWidget *, const QString &, const PicturesWindow::Modes &) {
        pictures::Writer(tree.root()).remove(mode("Im_2x2"), QStringLiteral("Ракета"));
        return std::optional<PicturesWindow::Modes>(removeFrom);
    };
    click(part<QPushButton>(window.get(), "remove"));
    ASSERT_TRUE(waitFor([&] { return !window->busy(); }, 30000));
    EXPECT_TRUE(window->status().contains(QStringLiteral("Картинки «Ракета» в этой мозаике уже нет")))
        << window->status().toStdString();
}

// The list follows the library on disk, and the status line speaks of the
// last action only; the photo chooser opens in the player's pictures, then
// where the last photo was.
TEST_F(PicturesWindowTest, TheListFollowsTheLibraryAndTheStatusLineTheLastAction)
{
    tree.write("photos/more.jpg", jpegBytes(coordPicture(400, 400, 5)));
    // Writes to the library without the window's knowledge, so only its own watching of the disk
    // can bring the new row.
    pictures::Writer(tree.root()).add(mode("Im_2x2"), QStringLiteral("Из команды"),
                                      pictures::makePicture(tree.path("photos/more.jpg")));
    ASSERT_TRUE(waitFor([&] { return rowTexts().contains(QStringLiteral("Из команды")); })) << "added elsewhere";

    click(part<QPushButton>(window.get(), "play"));
    EXPECT_FALSE(window->status().isEmpty());
    QListWidget *modes = part<QListWidget>(window.get(), "modes");
    // The status line still holds the words of «Играть», and choosing another mode has to clear
    // them.
    modes->setCurrentRow(1);
    EXPECT_TRUE(window->status().isEmpty()) << "old words went with the mode: " << window->status().toStdString();

    AddDialog *dialog = openWith({photo("second.jpg")});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(chooserFolders.size(), 1);
    addWithEnter(dialog);
    EXPECT_TRUE(window->status().contains(QStringLiteral("когда в ней откроют эту мозаику"))) << window->status().toStdString();
    openWith({photo("third.bmp")});
    // The second call's folder. value() gives an empty string if there was no such call, so the
    // comparison fails and the test does not crash.
    EXPECT_EQ(chooserFolders.value(1), tree.path("photos")) << "where the last photo was";
}

// Delete on one of the game's own pictures says why it stays; the list's
// menu offers no removal there.
TEST_F(PicturesWindowTest, DeleteOnTheGamesOwnPictureSaysWhyItStays)
{
    pictureRows()->setCurrentRow(0);
    pictureRows()->setFocus();
    key(pictureRows(), Qt::Key_Delete);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(window->status(), QStringLiteral("Картинка «Кот» пришла вместе с игрой, её не удалить."));
    // The policy changes with the current row: no menu on the game's own picture, the list's
    // actions on the player's.
    EXPECT_EQ(pictureRows()->contextMenuPolicy(), Qt::NoContextMenu);
    pictureRows()->setCurrentRow(2);
    EXPECT_EQ(pictureRows()->contextMenuPolicy(), Qt::ActionsContextMenu);
}

// The list follows the library through a storm of changes (another program
// writing in the folder many times a second): it is read again at least
// every second while the storm lasts, not only once it is over.
TEST_F(PicturesWindowTest, TheListFollowsTheLibraryThroughAStormOfChanges)
{
    QTimer storm;
    int n = 0;
    // Five file names are used in turn, so the folder keeps changing without filling up. The timer
    // runs inside the event loop, and thus during the wait below.
    QObject::connect(&storm, &QTimer::timeout, [&] { tree.write(QStringLiteral("Images/Diruriz/2x2/notes%1.txt").arg(n++ % 5), "x"); });
    storm.start(20);
    tree.write("photos/more.jpg", jpegBytes(coordPicture(400, 400, 5)));
    pictures::Writer(tree.root()).add(mode("Im_2x2"), QStringLiteral("В бурю"),
                                      pictures::makePicture(tree.path("photos/more.jpg")));
    // The writes come 20 ms apart, about 250 of them in these five seconds. A window that waited
    // for a pause before reading again would not show the row in time.
    EXPECT_TRUE(waitFor([&] { return rowTexts().contains(QStringLiteral("В бурю")); }, 5000))
        << "shown while the changes go on";
    storm.stop();
}

// A mode's folder made after the window opened, and one moved away and made
// anew, are followed.
TEST_F(PicturesWindowTest, AModeFolderMadeOrMadeAnewIsFollowed)
{
    // The closing slash is cut off, so that .old below is added to the folder's name and does not
    // become an entry inside it.
    const QString folder = tree.path(folderOf(mode("Im_povorot_4x4"))).chopped(1);
    QDir(folder).removeRecursively();
    // Mode 5 is 4x4 with rotation, whose folder has just been removed, so the list must come up
    // empty and without failing.
    window->selectMode(5);
    EXPECT_TRUE(rowTexts().isEmpty());
    addPictures(tree, mode("Im_povorot_4x4"), {QStringLiteral("Новая")});
    EXPECT_TRUE(waitFor([&] { return rowTexts().contains(QStringLiteral("Новая")); })) << "a folder made later";

    // The path then names a different folder, and a watch tied to the one moved away would miss
    // it. The exact comparison also shows that «Новая» did not stay behind.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".old")));
    addPictures(tree, mode("Im_povorot_4x4"), {QStringLiteral("Заново")});
    EXPECT_TRUE(waitFor([&] { return rowTexts() == QStringList{QStringLiteral("Заново")}; })) << "made anew";
    // Finding the new folder once is not enough: this second change shows that it is being watched
    // as well.
    addPictures(tree, mode("Im_povorot_4x4"), {QStringLiteral("Заново"), QStringLiteral("Ещё")});
    EXPECT_TRUE(waitFor([&] { return rowTexts().contains(QStringLiteral("Ещё")); })) << "and followed after";
}

// A list another program writes in place changes no folder; it is followed
// too, and the list stays where the player scrolled it.
TEST_F(PicturesWindowTest, AListWrittenInPlaceIsFollowedWhereThePlayerScrolledIt)
{
    QStringList names;
    for (int i = 1; i <= 80; ++i)
        names << QStringLiteral("Картинка %1").arg(i);
    addPictures(tree, mode("Im_2x2"), names);
    // Waits for the small pictures too, so that late ones cannot disturb the scrolling measured
    // below.
    ASSERT_TRUE(waitFor([&] { return pictureRows()->count() == 80 && window->thumbnailsShown(); }));
    QScrollBar *bar = pictureRows()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    // The point (4, 4) lies inside whichever row is at the top of the view.
    const auto topRow = [&] { return pictureRows()->indexAt(QPoint(4, 4)).row(); };
    const int scrolledTo = topRow();
    // A list still at its top would pass the last check even if each reading scrolled it back.
    ASSERT_GT(scrolledTo, 0);

    // Opened for appending, the file keeps its place and name, so the folder's entries do not
    // change and only the file itself tells of the new line.
    QFile list(tree.path(folderOf(mode("Im_2x2")) + QStringLiteral("Spisok.txt")));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write(cp1251(QStringLiteral("Дописанная\r\n")));
    list.close();
    EXPECT_TRUE(waitFor([&] { return rowTexts().contains(QStringLiteral("Дописанная")); }));
    // Lets any layout still pending after the new reading finish before the top row is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(topRow(), scrolledTo);
}

TEST_F(PicturesWindowTest, RefusalsAreSaidInPlainWordsAndChangeNothing)
{
    struct Case {
        const char *name;
        const char *photo;
        QString pictureName;
        const char *words; // what the dialog says of it
    };
    // The first five have a good photo and a name that is refused; the last two have a good name
    // and a photo that is refused.
    const Case cases[] = {
        {"a name already taken", "second.jpg", QStringLiteral("Дом"), "уже есть"},
        {"a name of two dots", "second.jpg", QStringLiteral(".."), "занято папкой"},
        {"a name with a slash", "second.jpg", QStringLiteral("a/b"), "Косые черты"},
        {"letters the game does not know", "second.jpg", QStringLiteral("日本"), "которых игра не знает"},
        {"an empty name", "second.jpg", QString(), "Впишите имя"},
        {"a photo too large", "wide.png", QStringLiteral("Широкое"), "слишком большое"},
        {"no photo", "broken.jpg", QStringLiteral("Сломанное"), "не открывается"},
    };
    // Taken once for all cases, so each is compared with the library as it was at the start and
    // traces cannot add up unseen.
    const auto before = treeSnapshot(tree.root());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AddDialog *dialog = openWith({photo(c.photo)});
        ASSERT_TRUE(dialog);
        typeName(dialog, c.pictureName);
        addWithEnter(dialog);
        ASSERT_TRUE(window->addDialog()) << "the photo stays in the dialog";
        // A bad name and a bad photo are explained in different labels, so both are read together
        // and a case need not say which.
        const QString said = part<QLabel>(dialog, "nameProblem")->text() + part<QLabel>(dialog, "readProblem")->text();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.words))) << said.toStdString();
        EXPECT_EQ(treeSnapshot(tree.root()), before);
        click(part<QPushButton>(dialog, "cancelButton"));
        ASSERT_TRUE(waitFor([&] { return !window->addDialog(); }));
    }
}

// One rule for names, the command's too (tests/support/name_cases.h): the
// reason is said as the name is typed.
TEST_F(PicturesWindowTest, NamesFollowOneRuleOnEverySystemAndAreJudgedAsTyped)
{
    // The library is not emptied between cases, so accepted names gather in it and each one must
    // still be free when its turn comes.
    for (const NameCase &c : kNameCases) {
        SCOPED_TRACE(c.what);
        AddDialog *dialog = openWith({photo("second.jpg")});
        ASSERT_TRUE(dialog);
        typeName(dialog, c.typed);
        // Read before Enter is pressed, so the words can only come from judging the name as it was
        // typed.
        const QString said = part<QLabel>(dialog, "nameProblem")->text();
        if (c.added.isEmpty()) {
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.window))) << said.toStdString();
            const auto before = treeSnapshot(tree.root());
            addWithEnter(dialog);
            EXPECT_EQ(treeSnapshot(tree.root()), before);
            ASSERT_TRUE(window->addDialog());
            // Closes without the question, whatever discard says, and the next case gets a new
            // dialog.
            window->addDialog()->discardAndClose();
            ASSERT_TRUE(waitFor([&] { return !window->addDialog(); }));
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
            addWithEnter(dialog);
            ASSERT_TRUE(waitFor([&] { return !window->addDialog(); }));
            // Compared with the name expected in the list, which the case gives separately from
            // the one typed.
            EXPECT_EQ(listOf("Im_2x2").last(), c.added);
        }
    }
}

TEST_F(PicturesWindowTest, AListThatCannotBeReadIsNeverRewrittenAndTheOthersGetThePhoto)
{
    // A list past the ceiling cannot be read whole.
    QFile listFile(tree.path(listPathOf(mode("Im_3x3"))));
    // The names at its start are unchanged and zero bytes follow them; the size alone, 10 past the
    // limit, makes the list unreadable.
    ASSERT_TRUE(listFile.resize(list::kMaxBytes + 10));
    const auto before = treeSnapshot(tree.path("Images/Diruriz/3x3"));
    AddDialog *dialog = openWith({photo("second.jpg")});
    ASSERT_TRUE(dialog);
    addWithEnter(dialog);
    ASSERT_TRUE(window->addDialog());
    const QString said = part<QLabel>(dialog, "nameProblem")->text();
    // Both halves are needed: which list failed to be read, and that the other modes have the
    // photo already.
    EXPECT_TRUE(said.contains(QStringLiteral("не читается"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("В остальные мозаики добавлено"))) << said.toStdString();
    EXPECT_EQ(treeSnapshot(tree.path("Images/Diruriz/3x3")), before);
    EXPECT_EQ(listOf("Im_2x2").last(), QStringLiteral("second"));
    // What is left to do is the 3x3 mode alone.
    EXPECT_TRUE(part<QCheckBox>(dialog, "mode1")->isChecked());
    // A mode that has the photo is cleared, so pressing Enter again would not try to add it there
    // twice.
    EXPECT_FALSE(part<QCheckBox>(dialog, "mode0")->isChecked());
}

TEST_F(PicturesWindowTest, AListThePlayerMayNotReadIsSaidSoAndLeftAsItIs)
{
    if (privileged()) {
        // Permissions do not hold for an administrator: this test runs again
        // as a player without privileges.
        const QStringList line = asPlayer(QCoreApplication::applicationFilePath(),
                                          {QStringLiteral("--gtest_filter=%1.%2")
                                               .arg(QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()),
                                                    QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name()))});
        QProcess player;
        // The first part of the line is the program to run and the rest are its arguments.
        player.start(line.first(), line.mid(1));
        ASSERT_TRUE(player.waitForFinished(120000));
        const QString output = QString::fromUtf8(player.readAllStandardOutput());
        EXPECT_EQ(player.exitCode(), 0) << output.toStdString();
        // A filter that matches nothing also ends with exit code 0, so the output must say that
        // one test really passed.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        // The run as a player has made the checks below; here they would say nothing, since the
        // list would still be readable.
        return;
    }
    const QString list = tree.path(listPathOf(mode("Im_4x4")));
    makeUnreadable(list);
    const auto before = treeSnapshot(tree.path("Images/Diruriz/2x2"));
    window->selectMode(2);
    EXPECT_TRUE(window->status().contains(QStringLiteral("не читается"))) << window->status().toStdString();
    AddDialog *dialog = openWith({photo("second.jpg")});
    ASSERT_TRUE(dialog);
    // Only 4x4 stays ticked, so its unreadable list is the whole outcome and the 2x2 folder can be
    // expected to stay as it was.
    for (const char *others : {"mode0", "mode1", "mode3", "mode4", "mode5"}) {
        tick(part<QCheckBox>(dialog, others));
        EXPECT_FALSE(part<QCheckBox>(dialog, others)->isChecked()) << others;
    }
    addWithEnter(dialog);
    ASSERT_TRUE(window->addDialog());
    const QString said = part<QLabel>(dialog, "nameProblem")->text();
    EXPECT_TRUE(said.contains(QStringLiteral("не читается"))) << said.toStdString();
    // Made readable again so that the test itself can compare the list with its first contents.
    makeReadable(list);
    EXPECT_EQ(tree.read(listPathOf(mode("Im_4x4"))), cp1251(kPictureNames.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    EXPECT_EQ(treeSnapshot(tree.path("Images/Diruriz/2x2")), before);
}

TEST_F(PicturesWindowTest, ALibraryAnotherProgramHoldsIsBusyAndTheWindowStaysUsable)
{
    // Held by a pointer so that the lock can be let go in the middle of the test.
    auto holder = std::make_unique<LibraryLock>(tree.root());
    const auto before = treeSnapshot(tree.root());
    AddDialog *dialog = openWith({photo("second.jpg")});
    ASSERT_TRUE(dialog);
    QPointer<AddDialog> watched(dialog);
    key(dialog, Qt::Key_Return);
    // The window answers while the adding waits for the library.
    ASSERT_TRUE(watched->adding());
    click(part<QListWidget>(window.get(), "modes")->viewport());
    // The lock is still held, so this ends only if the adding gives up by itself. The dialog has
    // to stay open, as it is used again below.
    ASSERT_TRUE(waitFor([&] { return !watched->adding(); }, 30000));
    const QString said = part<QLabel>(dialog, "nameProblem")->text();
    EXPECT_TRUE(said.contains(QStringLiteral("меняет другая программа"))) << said.toStdString();
    EXPECT_EQ(treeSnapshot(tree.root()), before);
    holder.reset();
    // The refused photo has kept its name and modes, so Enter alone is enough for the second try.
    addWithEnter(dialog);
    EXPECT_FALSE(window->addDialog()) << "added once the library is free";
}

// On a machine of one core Qt's shared pool has one thread. The window's
// waits (for the game to come up, for memory to read a photo) never take it
// from the making of a photo.
TEST_F(PicturesWindowTest, OnOneCoreAPhotoIsAddedWhileTheWindowWaitsForTheGame)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
    QElapsedTimer took;
    took.start();
    click(part<QPushButton>(window.get(), "play"));
    ASSERT_EQ(window->status(), QStringLiteral("Игра запускается…"));
    AddDialog *dialog = openWith({photo("second.jpg")});
    ASSERT_TRUE(dialog);
    addWithEnter(dialog);
    EXPECT_FALSE(window->addDialog()) << (window->addDialog() ? window->addDialog()->photo(0).problem.toStdString() : "");
    EXPECT_EQ(listOf("Im_2x2").last(), QStringLiteral("second"));
    EXPECT_LT(took.elapsed(), 10000) << "the photo waited for the pool";
}

// Closed while a photo is being added, the window waits for that adding and
// frees what did it.
TEST_F(PicturesWindowTest, AWindowClosedWhileAddingWaitsForItsWorkerAndFreesIt)
{
    auto holder = std::make_unique<LibraryLock>(tree.root());
    AddDialog *dialog = openWith({photo("second.jpg")});
    ASSERT_TRUE(dialog);
    key(dialog, Qt::Key_Return);
    ASSERT_TRUE(dialog->adding());
    const QList<QThread *> workers = dialog->findChildren<QThread *>();
    ASSERT_EQ(workers.size(), 1);
    const QPointer<QThread> worker(workers.first());
    std::thread freeing([&] {
        sys::sleepMs(300); // a while into the window's closing
        holder.reset();
    });
    window.reset();
    freeing.join();
    EXPECT_FALSE(worker) << "the worker outlived the window";
    EXPECT_EQ(listOf("Im_2x2").last(), QStringLiteral("second")) << "the adding it waited for was done";
}

} // namespace
} // namespace mozaika::test
