// Both windows over a fixture library, and the mouse and keys that drive them.

#include "tests/ui/harness.h"

#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>
#include <QtGui/private/qguiapplication_p.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QScopeGuard>
#include <QWindow>

namespace mozaika::test {

// Fills a temporary picture library, opens both windows over it and turns a test's actions into
// input events for the top-level window, where Qt itself finds the widget under the point. Clicks
// and drags are built from single moves, presses and releases, and choosing a mode or an entry is
// built from clicks. The windows must be created before any of these are used, and the active mode
// decides which combo box is found. An ASSERT in a helper ends only that helper, and the test runs
// on.
const QStringList kPictureNames{QStringLiteral("Кот"), QStringLiteral("Дом"), QStringLiteral("Ракета")};

ErrorRecorder::ErrorRecorder()
{
    previous_ = ui::setErrorReporter([this](const QString &message) { messages << message; });
}

// The installed lambda holds this object's address, so it must be replaced before the object goes.
ErrorRecorder::~ErrorRecorder() { ui::setErrorReporter(previous_); }

// The windows are not made here, so that a test can first damage the library.
void Windows::SetUp()
{
    addDecorations(tree);
    for (const ModeRow &row : modeTable())
        addPictures(tree, row.settings, kPictureNames);
}

void Windows::TearDown()
{
    puzzle.reset();
    menu.reset();
    // Override cursors form a stack shared by the whole application; one left by a test that
    // stopped in mid-drag would carry over to the next.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void Windows::createWindows()
{
    ui::GameWindows windows = ui::makeGameWindows(tree.root());
    // Until this line the members are unset, so an error reporter called during makeGameWindows()
    // cannot use them.
    menu = std::move(windows.menu);
    puzzle = std::move(windows.puzzle);
    menu->onTerminate = [this] { ++terminations; };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    ASSERT_TRUE(waitFor([&] { return menu->alphaBlendValue() == 255 && menu->puzzle; }));
}

void Windows::chooseMode(const char *button)
{
    click(menuPart<ui::ImageControl>(button));
    ASSERT_TRUE(puzzle->isVisible());
    ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; }));
    // The window shown takes the keyboard by itself.
    ASSERT_TRUE(QTest::qWaitForWindowActive(puzzle.get()));
}

void Windows::pickWithMouse(int index)
{
    ui::ComboBox *box = combo();
    click(box);
    QAbstractItemView *view = box->view();
    ASSERT_TRUE(waitFor([&] { return view->isVisible(); }));
    // Qt's freshly opened list ignores a release for a double-click interval;
    // without one, the click on the entry counts at once.
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(0);
    // The guard restores the interval even when the last assertion leaves early; the setting
    // belongs to the application and would affect later tests.
    const auto restore = qScopeGuard([interval] { QApplication::setDoubleClickInterval(interval); });
    const QRect item = view->visualRect(view->model()->index(index, 0));
    QWidget *viewport = view->viewport();
    const QPoint at(item.left() + 10, item.center().y());
    // The open list is a window of its own, so the events go to its handle and the point is mapped
    // to that window.
    QWindow *popup = viewport->window()->windowHandle();
    const QPoint inPopup = viewport->mapTo(viewport->window(), at);
    QTest::mouseMove(popup, inPopup);
    QTest::mouseClick(popup, Qt::LeftButton, {}, inPopup);
    ASSERT_TRUE(waitFor([&] { return !view->isVisible(); }));
}

std::vector<std::pair<QImage, int>> Windows::boardState() const
{
    std::vector<std::pair<QImage, int>> state;
    for (const auto &s : puzzle->board().allSlots())
        state.emplace_back(s->bitmap, s->Tag);
    return state;
}

ui::ComboBox *Windows::combo() const { return puzzle->component<ui::ComboBox>(puzzle->settings().ComboName); }

ui::ImageControl *Windows::control(const QString &name) const { return puzzle->component<ui::ImageControl>(name); }

QPoint Windows::windowPos(QWidget *widget, QPoint local)
{
    // The point (-1, -1) stands for the widget's centre.
    if (local == QPoint(-1, -1))
        local = widget->rect().center();
    return widget->mapTo(widget->window(), local);
}

void Windows::press(QWidget *at, Qt::MouseButton button, QPoint local)
{
    QTest::mousePress(at->window()->windowHandle(), button, {}, windowPos(at, local));
}

void Windows::moveTo(QWidget *at, QPoint local)
{
    QTest::mouseMove(at->window()->windowHandle(), windowPos(at, local));
}

void Windows::release(QWidget *at, Qt::MouseButton button, QPoint local)
{
    QTest::mouseRelease(at->window()->windowHandle(), button, {}, windowPos(at, local));
}

void Windows::click(QWidget *at, Qt::MouseButton button)
{
    moveTo(at);
    press(at, button);
    release(at, button);
}

void Windows::drag(QWidget *from, QWidget *to)
{
    moveTo(from);
    press(from);
    // A first move inside the source, with the button held, comes before the jump to the target.
    moveTo(from, QPoint(2, 2));
    moveTo(to);
    release(to);
}

void Windows::key(QWidget *window, Qt::Key key, const QString &text)
{
    QWindow *handle = window->window()->windowHandle();
    if (text.isEmpty()) {
        QTest::keyClick(handle, key);
        return;
    }
    // A key code alone cannot carry text such as a Cyrillic letter, so the text travels with both
    // events.
    QTest::sendKeyEvent(QTest::Press, handle, key, text, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, handle, key, text, Qt::NoModifier);
}

void Windows::wheel(QWidget *over)
{
    const QPoint local = over->rect().center();
    QWindowSystemInterface::handleWheelEvent(over->window()->windowHandle(), QPointF(windowPos(over, local)),
                                             QPointF(over->mapToGlobal(local)), QPoint(), QPoint(0, -120));
    QCoreApplication::processEvents();
}

bool Windows::waitFor(const std::function<bool()> &condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

QPointingDevice *Windows::touchScreen()
{
    static QPointingDevice *screen = QTest::createTouchDevice();
    return screen;
}

QImage Windows::grab(QWidget *window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

namespace {

// Qt's update handler is a plain function pointer and cannot capture anything, so the listener is
// kept here. There is room for one at a time.
std::function<void(QAccessibleEvent *)> &hearing()
{
    static std::function<void(QAccessibleEvent *)> hear;
    return hear;
}

void passOn(QAccessibleEvent *event)
{
    if (hearing())
        hearing()(event);
}

} // namespace

std::shared_ptr<void> hearAccessibilityEvents(std::function<void(QAccessibleEvent *event)> hear)
{
    hearing() = std::move(hear);
    QAccessible::installUpdateHandler(passOn);
    // As a screen reader that starts listening makes it: Qt then passes
    // every event on.
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (platform)
        platform->setActive(true);
    // A shared_ptr runs its deleter even for a null pointer, which makes it a scope guard. It
    // tests as false, so do not check it for success.
    return std::shared_ptr<void>(nullptr, [platform](void *) {
        if (platform)
            platform->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        hearing() = nullptr;
    });
}

} // namespace mozaika::test
