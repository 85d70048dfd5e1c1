// The tile operations of each grid size beside a floor measured in the same
// run:
//   Deal  - decoding the same picture and its sample alone;
//   Swap  - writing and reading back the same scratch bitmap with plain file I/O;
//   Turn  - the naive per-pixel turn through QImage::pixel/setPixel, and a plain
//           memory copy of the tile.
//   PhotoPreview - a 24-megapixel photo read for «Новые картинки» (decoded
//           smaller by libjpeg), beside its full decoding as the floor.
//   PlayersFolder - an installed game's start bringing the player's folder up
//           to date from the bundled library (nothing to do, and the first
//           start), with links, hard links and copies, beside a walk of the
//           installed library that looks at every file as the floor.
// After the runs a table gives each operation as a ratio to its floors.

#include "core/allocator.h"
#include "core/board.h"
#include "core/photos.h"
#include "startup/player_folder.h"
#include "system/system.h"
#include "tests/support/fixture.h"

#include <QDir>
#include <QDirIterator>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace mozaika;

namespace {

const char *const kModes[] = {"Im_2x2", "Im_3x3", "Im_4x4"};

// One library and one board for the whole run.
struct Bench {
    Bench()
    {
        test::addDecorations(tree);
        for (const char *button : kModes)
            test::addPictures(tree, test::mode(button), {QStringLiteral("a")});
    }
    Board &play(const char *button)
    {
        board.settings = test::mode(button);
        board.Blank();
        board.Deal(QStringLiteral("a"));
        return board;
    }
    test::TempTree tree;
    Board board{tree.root()};
};

Bench &bench()
{
    static Bench b;
    return b;
}

const char *modeOf(const benchmark::State &state) { return kModes[state.range(0)]; }

void Blank(benchmark::State &state)
{
    Board &board = bench().play(modeOf(state));
    for (auto _ : state)
        board.Blank();
}

void Deal(benchmark::State &state)
{
    Board &board = bench().play(modeOf(state));
    for (auto _ : state)
        board.Deal(QStringLiteral("a"));
}

void DealFloor_Decode(benchmark::State &state)
{
    Board &board = bench().play(modeOf(state));
    const FilePath picture = board.library().picture(board.settings.PictureFolder, QStringLiteral("a"));
    const FilePath sample = board.library().sample(board.settings.PictureFolder, QStringLiteral("a"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadPicture(picture));
        benchmark::DoNotOptimize(loadPicture(sample));
    }
}

// The window hands the operations the slots themselves (no lookup by name).
void Swap(benchmark::State &state)
{
    Board &board = bench().play(modeOf(state));
    ImageSlot &target = board.tile(1), &source = board.tile(2);
    for (auto _ : state)
        board.Swap(target, source);
}

void SwapFloor_FileIO(benchmark::State &state)
{
    Board &board = bench().play(modeOf(state));
    const QByteArray path = QFile::encodeName(board.library().scratch().native);
    saveBitmap(board.tile(1).bitmap, board.library().scratch());
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    std::vector<char> back(size_t(bytes.size()));
    for (auto _ : state) {
        int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            state.SkipWithError("cannot write the scratch file");
        ::close(fd);
        fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0 || ::read(fd, back.data(), back.size()) != bytes.size())
            state.SkipWithError("cannot read the scratch file");
        ::close(fd);
        benchmark::DoNotOptimize(back.data());
    }
}

void Turn(benchmark::State &state)
{
    Board &board = bench().play(modeOf(state));
    ImageSlot &tile = board.tile(1);
    for (auto _ : state)
        board.Turn(tile);
}

// The turn as plainly written: one pixel read and one pixel write at a time.
void TurnFloor_PerPixel(benchmark::State &state)
{
    Board &board = bench().play(modeOf(state));
    QImage &bitmap = board.tile(1).bitmap;
    for (auto _ : state) {
        const int w = bitmap.width(), h = bitmap.height();
        QImage turned(h, w, bitmap.format());
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                turned.setPixel(i, j, bitmap.pixel(j, h - 1 - i));
        bitmap = turned;
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}

void TurnFloor_MemoryCopy(benchmark::State &state)
{
    Board &board = bench().play(modeOf(state));
    const QImage &bitmap = board.tile(1).bitmap;
    std::vector<uchar> copy(size_t(bitmap.sizeInBytes()));
    for (auto _ : state) {
        std::memcpy(copy.data(), bitmap.constBits(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void modes(benchmark::internal::Benchmark *b)
{
    b->ArgName("grid");
    for (int i = 0; i < 3; ++i)
        b->Arg(i);
    b->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(Blank)->Apply(modes);
BENCHMARK(Deal)->Apply(modes);
BENCHMARK(DealFloor_Decode)->Apply(modes);
BENCHMARK(Swap)->Apply(modes);
BENCHMARK(SwapFloor_FileIO)->Apply(modes);
BENCHMARK(Turn)->Apply(modes);
BENCHMARK(TurnFloor_PerPixel)->Apply(modes);
BENCHMARK(TurnFloor_MemoryCopy)->Apply(modes);

// A 24-megapixel photo (6000 x 4000), as a camera makes it.
const QString &bigPhoto()
{
    static const QString path = [] {
        const QString file = bench().tree.path("photo-24mp.jpg");
        bench().tree.write("photo-24mp.jpg", test::jpegBytes(test::coordPicture(6000, 4000)));
        return file;
    }();
    return path;
}

// What the adding dialog reads to show a photo (the shorter side at least
// twice the picture's edge).
void PhotoPreview(benchmark::State &state)
{
    const QString &path = bigPhoto();
    for (auto _ : state)
        benchmark::DoNotOptimize(pictures::readPhoto(path, 2 * kPictureEdge));
}

void PhotoPreviewFloor_FullDecode(benchmark::State &state)
{
    const QString &path = bigPhoto();
    for (auto _ : state)
        benchmark::DoNotOptimize(pictures::readPhoto(path));
}

BENCHMARK(PhotoPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PhotoPreviewFloor_FullDecode)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The ways the player's folder shows the installed pictures, by argument.
const startup::Mirror kWays[] = {startup::Mirror::Links, startup::Mirror::HardLinks, startup::Mirror::Copies};
const char *const kWayNames[] = {"links", "hard links", "copies"};

QString bundledLibrary() { return QStringLiteral(MOZAIKA_BUNDLED_IMAGES); }

// A start of the installed game with the player's folder already up to date.
void PlayersFolder_AtAStart(benchmark::State &state)
{
    test::TempTree home;
    const QString folder = home.path("mozaika");
    const startup::Mirror way = kWays[state.range(0)];
    startup::preparePlayerFolder(bundledLibrary(), folder, way);
    for (auto _ : state)
        benchmark::DoNotOptimize(startup::preparePlayerFolder(bundledLibrary(), folder, way));
}

// The first start: the folder made from nothing.
void PlayersFolder_FirstStart(benchmark::State &state)
{
    test::TempTree home;
    const QString folder = home.path("mozaika");
    const startup::Mirror way = kWays[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(startup::preparePlayerFolder(bundledLibrary(), folder, way));
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
}

// Every folder of the installed library listed and every file looked at.
void PlayersFolderFloor_Walk(benchmark::State &state)
{
    for (auto _ : state) {
        QDirIterator it(bundledLibrary(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        qint64 bytes = 0;
        while (it.hasNext())
            bytes += sys::stampOf(it.next()).size;
        benchmark::DoNotOptimize(bytes);
    }
}

void ways(benchmark::internal::Benchmark *b)
{
    b->ArgName("way")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(PlayersFolder_AtAStart)->Apply(ways);
BENCHMARK(PlayersFolder_FirstStart)->Apply(ways);
BENCHMARK(PlayersFolderFloor_Walk)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the median time of every benchmark while the console shows the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians;
};

void printRatios(const std::map<std::string, double> &m)
{
    const char *const grids[] = {"2x2", "3x3", "4x4"};
    std::printf("\nRatios of medians (lower is better for 'op / floor', higher for 'floor / op'):\n");
    std::printf("%-5s %14s %16s %22s %20s\n", "grid", "Deal/decoding", "Swap/file I/O", "per-pixel turn/Turn", "Turn/memory copy");
    for (int i = 0; i < 3; ++i) {
        const std::string arg = "grid:" + std::to_string(i);
        const auto at = [&](const char *name) {
            const auto found = m.find(std::string(name) + "/" + arg);
            return found == m.end() ? 0.0 : found->second;
        };
        // A ratio whose benchmarks were filtered out of this run shows as "-".
        const auto ratio = [](double a, double b, int width, const char *format) {
            char text[32] = "-";
            if (a > 0 && b > 0)
                std::snprintf(text, sizeof text, format, a / b);
            std::printf(" %*s", width, text);
        };
        std::printf("%-5s", grids[i]);
        ratio(at("Deal"), at("DealFloor_Decode"), 14, "%.2fx");
        ratio(at("Swap"), at("SwapFloor_FileIO"), 16, "%.2fx");
        ratio(at("TurnFloor_PerPixel"), at("Turn"), 22, "%.1fx");
        ratio(at("Turn"), at("TurnFloor_MemoryCopy"), 20, "%.2fx");
        std::printf("\n");
    }
    std::printf("Targets: Deal/decode <= 1.5, Swap/file I/O <= 1.5, per-pixel turn/Turn >= 30, Turn/memory copy <= 3.\n");
    const auto preview = m.find("PhotoPreview/"), full = m.find("PhotoPreviewFloor_FullDecode/");
    if (preview != m.end() && full != m.end())
        std::printf("A 24-megapixel photo shown in «Новые картинки»: %.0f ms, its full decoding %.0f ms "
                    "(target: 200 ms).\n",
                    preview->second, full->second);
    const auto walk = m.find("PlayersFolderFloor_Walk/");
    for (int i = 0; i < 3 && walk != m.end(); ++i) {
        const std::string arg = "way:" + std::to_string(i);
        const auto again = m.find("PlayersFolder_AtAStart/" + arg), first = m.find("PlayersFolder_FirstStart/" + arg);
        if (again == m.end() || first == m.end())
            continue;
        std::printf("The player's folder with %s: %.2f ms at a start (%.1fx the walk of the library, %.2f ms), "
                    "%.1f ms at the first start.\n",
                    kWayNames[i], again->second, again->second / walk->second, walk->second, first->second);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The operations run with the game's own memory settings.
    keepPictureMemory();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter.medians);
    benchmark::Shutdown();
    return 0;
}
