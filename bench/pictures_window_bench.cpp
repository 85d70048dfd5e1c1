// «Мои картинки» on a large library, measured on the window's own thread:
// the first frame with `count` pictures of the player's in each mode, another
// mode chosen, and a picture added on disk while the player scrolls the list.
// What counts is the longest the window's thread is busy at once (a ticker
// every millisecond on that thread sees every gap), against one 60 Hz frame.
//   pictures_window_bench LIBRARY COUNT
// LIBRARY holds a copy of Images; each mode's list gets COUNT more pictures,
// hard links to a picture and sample of its own. Prints "key value" lines.

#include "core/library.h"
#include "core/modes.h"
#include "mozaika-pictures-gui/pictures_window.h"
#include "tests/support/fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

using namespace mozaika;

namespace {

[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "pictures_window_bench: %s\n", qPrintable(why));
    std::exit(1);
}

QString nameOf(int k) { return QStringLiteral("Моя картинка %1").arg(k); }

// A picture the mode's folder already holds, by its entry.
QString aPictureIn(const QString &root, const QString &folder)
{
    const QString inFolder = Library(root).folder(folder);
    const QStringList samples = QDir(inFolder).entryList({QStringLiteral("*_образец.bmp")}, QDir::Files, QDir::Name);
    if (samples.isEmpty())
        die(QStringLiteral("no sample in %1").arg(inFolder));
    return samples.first().chopped(QStringLiteral("_образец.bmp").size());
}

// Adds the picture `name` to a mode's list: hard links to the picture and
// sample `like`, and a line appended in place.
void addPicture(const QString &root, const QString &folder, const QString &like, const QString &name)
{
    const Library library(root);
    std::error_code failed;
    std::filesystem::create_hard_link(library.picture(folder, like).native.toStdString(),
                                      library.picture(folder, name).native.toStdString(), failed);
    if (!failed)
        std::filesystem::create_hard_link(library.sample(folder, like).native.toStdString(),
                                          library.sample(folder, name).native.toStdString(), failed);
    QFile list(library.list(folder).native);
    if (failed || !list.open(QIODevice::Append) || list.write(test::cp1251(name + QStringLiteral("\r\n"))) <= 0)
        die(QStringLiteral("cannot add %1 to %2").arg(name, library.folder(folder)));
}

// The window's thread, ticked every millisecond: the longest gap between two
// ticks is the longest the thread was busy at once.
class Ticker {
public:
    Ticker()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.callOnTimeout([this] {
            longest_ = std::max(longest_, since_.nsecsElapsed() / 1e6);
            since_.restart();
        });
    }
    void start()
    {
        longest_ = 0;
        since_.start();
        timer_.start(1);
    }
    double longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double longest_ = 0;
};

void waitFor(const std::function<bool()> &done, const QString &what)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 60000)
            die(QStringLiteral("%1 did not come within a minute").arg(what));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        die(QStringLiteral("usage: pictures_window_bench LIBRARY COUNT"));
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int count = std::atoi(argv[2]);
    for (const ModeRow &row : modeTable()) {
        const QString like = aPictureIn(root, row.settings.PictureFolder);
        for (int k = 1; k <= count; ++k)
            addPicture(root, row.settings.PictureFolder, like, nameOf(k));
    }

    // The first frame: from the window's making to its first paint done.
    QElapsedTimer clock;
    clock.start();
    window::PicturesWindow window(root, QString(), QCoreApplication::applicationDirPath());
    auto *rows = window.findChild<QListWidget *>(QStringLiteral("pictures"));
    auto *modes = window.findChild<QListWidget *>(QStringLiteral("modes"));
    double firstFrame = -1;
    struct FirstPaint : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && painted)
                std::exchange(painted, nullptr)();
            return false;
        }
    } firstPaint;
    // Queued from the list's paint: runs once the whole frame is painted.
    firstPaint.painted = [&] {
        QMetaObject::invokeMethod(&app, [&] { firstFrame = clock.nsecsElapsed() / 1e6; }, Qt::QueuedConnection);
    };
    rows->viewport()->installEventFilter(&firstPaint);
    window.show();
    waitFor([&] { return firstFrame >= 0; }, QStringLiteral("the first frame"));
    Ticker ticker;
    ticker.start();
    waitFor([&] { return window.thumbnailsShown(); }, QStringLiteral("the small pictures"));
    const double thumbnailsMs = clock.nsecsElapsed() / 1e6;
    const double busyWhileThumbnails = ticker.longestMs();
    std::printf("rows %d\n", rows->count());
    std::printf("first_frame_ms %.2f\n", firstFrame);
    std::printf("all_small_pictures_ms %.2f\n", thumbnailsMs);
    std::printf("busy_while_small_pictures_come_ms %.2f\n", busyWhileThumbnails);

    // Each other mode chosen: the longest busy stretch until its small
    // pictures are all shown.
    std::vector<double> modeBusy;
    for (int row = 1; row < modes->count(); ++row) {
        ticker.start();
        QMetaObject::invokeMethod(&app, [&] { window.selectMode(row); }, Qt::QueuedConnection);
        waitFor([&] { return window.selectedMode() == row && window.thumbnailsShown(); }, QStringLiteral("a mode"));
        modeBusy.push_back(ticker.longestMs());
    }
    std::printf("busy_choosing_a_mode_ms %.2f\n", median(modeBusy));
    std::printf("busy_choosing_a_mode_worst_ms %.2f\n", *std::max_element(modeBusy.begin(), modeBusy.end()));

    // A picture added on disk while the list scrolls a wheel step every frame.
    window.selectMode(0);
    waitFor([&] { return window.thumbnailsShown(); }, QStringLiteral("the first mode again"));
    QScrollBar *bar = rows->verticalScrollBar();
    QTimer scroll;
    int direction = 1;
    scroll.callOnTimeout([&] {
        if (bar->value() >= bar->maximum())
            direction = -1;
        else if (bar->value() <= bar->minimum())
            direction = 1;
        bar->setValue(bar->value() + direction * 3 * bar->singleStep());
    });
    scroll.start(16);
    const int before = rows->count();
    ticker.start();
    QElapsedTimer seen;
    QTimer::singleShot(200, &app, [&] {
        const QString folder = modeTable()[0].settings.PictureFolder;
        addPicture(root, folder, aPictureIn(root, folder), nameOf(count + 1));
        seen.start();
    });
    waitFor([&] { return rows->count() > before && window.thumbnailsShown(); }, QStringLiteral("the added picture"));
    const double seenMs = seen.nsecsElapsed() / 1e6;
    // A few frames more of scrolling after it.
    bool done = false;
    QTimer::singleShot(300, &app, [&] { done = true; });
    waitFor([&] { return done; }, QStringLiteral("the scrolling"));
    scroll.stop();
    std::printf("change_seen_while_scrolling_ms %.2f\n", seenMs);
    std::printf("busy_while_scrolling_through_a_change_ms %.2f\n", ticker.longestMs());
    return 0;
}
