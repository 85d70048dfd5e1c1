#pragma once

// Both windows over a fixture library, driven through the window system the
// way a real mouse and keyboard drive them.

#include "ui/game_windows.h"
#include "tests/support/fixture.h"
#include "ui/image_control.h"
#include "ui/combo_box.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mozaika::test {

// The offscreen screen the UI tests run on (screen-1024x768.json).
constexpr QSize kTestScreen{1024, 768};

// Takes the place of the error box for as long as it lives.
class ErrorRecorder {
public:
    ErrorRecorder();
    ~ErrorRecorder();
    QStringList messages;

private:
    ui::ErrorReporter previous_;
};

// Picture names of every mode of the fixture library.
extern const QStringList kPictureNames;

class Windows : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the two windows as the game does, and waits for the menu to
    // appear.
    void createWindows();

    // Clicks a menu button and waits for the puzzle window to turn opaque.
    void chooseMode(const char *button);
    // Picks an entry of the active combo box by opening its list and clicking.
    void pickWithMouse(int index);

    ui::ComboBox *combo() const;
    ui::ImageControl *control(const QString &name) const;
    template <class T> T *menuPart(const char *name) const { return menu->component<T>(QString::fromLatin1(name)); }
    template <class T> T *puzzlePart(const QString &name) const { return puzzle->component<T>(name); }
    ImageSlot &slot(const QString &name) const { return *puzzle->board().find(name); }
    // Slot controls of the active mode.
    ui::ImageControl *tile(int k) const { return control(numberedName(puzzle->settings().TilePrefix, k)); }
    ui::ImageControl *cell(int k) const { return control(numberedName(puzzle->settings().CellPrefix, k)); }
    // Every slot's picture and Tag, to prove that nothing changed.
    std::vector<std::pair<QImage, int>> boardState() const;

    // Mouse and keys, delivered to the top-level window under the widget.
    static QPoint windowPos(QWidget *widget, QPoint local = QPoint(-1, -1));
    static void press(QWidget *at, Qt::MouseButton button = Qt::LeftButton, QPoint local = QPoint(-1, -1));
    static void moveTo(QWidget *at, QPoint local = QPoint(-1, -1));
    static void release(QWidget *at, Qt::MouseButton button = Qt::LeftButton, QPoint local = QPoint(-1, -1));
    static void click(QWidget *at, Qt::MouseButton button = Qt::LeftButton);
    static void drag(QWidget *from, QWidget *to);
    static void key(QWidget *window, Qt::Key key, const QString &text = QString());
    // A wheel turn (one notch towards the player) over a control, delivered
    // to its window as the window system delivers it.
    static void wheel(QWidget *over);
    static bool waitFor(const std::function<bool()> &condition, int ms = 3000);
    // A touch screen for QTest's touch events, made once: Qt keeps it
    // registered for as long as the application lives.
    static QPointingDevice *touchScreen();

    // A grab of a whole window as the screen would show it.
    static QImage grab(QWidget *window);

    TempTree tree;
    ErrorRecorder errors;
    std::unique_ptr<ui::MenuWindow> menu;
    std::unique_ptr<ui::PuzzleWindow> puzzle;
    int terminations = 0;
};

// Qt's accessibility events go to `hear`, as a screen reader's bridge would
// get them, while the returned guard lives (accessibility is made active).
[[nodiscard]] std::shared_ptr<void> hearAccessibilityEvents(std::function<void(QAccessibleEvent *event)> hear);

} // namespace mozaika::test
