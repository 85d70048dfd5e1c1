// «Мои картинки».

#include "mozaika-pictures-gui/pictures_window.h"

#include "core/error.h"
#include "desktop/announcer.h"
#include "desktop/desktop.h"
#include "core/library.h"
#include "core/own_pictures.h"
#include "core/mode_folders.h"
#include "core/picture.h"
#include "mozaika-pictures-gui/add_dialog.h"
#include "mozaika-pictures-gui/game_launch.h"
#include "mozaika-pictures-gui/library_watch.h"
#include "mozaika-pictures-gui/photo_chooser.h"
#include "mozaika-pictures-gui/removal_question.h"
#include "mozaika-pictures-gui/texts.h"
#include "system/system.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLocale>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <memory>
#include <optional>

namespace mozaika::window {

namespace {

constexpr int kThumbnail = 64;
// Which of the window's list rows are the player's own.
constexpr int kOwnRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;
// Rows of lines that are nobody's (see refresh()).
constexpr int kForeignRole = Qt::UserRole + 3;

// The player's pictures folder, where photos usually are.
QString picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return sys::kindThroughLinks(pictures) == sys::Kind::Folder ? pictures
                                                                : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

// The row of a picture whose sample cannot be shown.
QIcon blankThumbnail(qreal ratio)
{
    QPixmap blank(QSize(kThumbnail, kThumbnail) * ratio);
    blank.setDevicePixelRatio(ratio);
    blank.fill(Qt::lightGray);
    return QIcon(blank);
}

} // namespace

PicturesWindow::PicturesWindow(const QString &library, const QString &installedImages, const QString &gameFolder,
                               const QStringList &gameArguments, QWidget *parent)
    : QWidget(parent), choosePhotos(choosePhotosInTheChooser), chooseModesToRemove(askWhichModesToRemove), startProgram(startGame),
      gameIsUp(askGameIsUp),
      library_(library), installed_(installedImages), gameFolder_(gameFolder), gameArguments_(gameArguments),
      photosFolder_(picturesFolder())
{
    gameWatch_.setMaxThreadCount(1);
    setObjectName(QStringLiteral("picturesWindow"));
    setWindowTitle(QStringLiteral("Мои картинки"));
    setAcceptDrops(true);

    modes_ = new QListWidget(this);
    modes_->setObjectName(QStringLiteral("modes"));
    modes_->setAccessibleName(QStringLiteral("Мозаика"));
    for (int row = 0; row < int(kModeCount); ++row)
        modes_->addItem(modeCaption(row));
    modes_->setMaximumWidth(180);
    pictures_ = new QListWidget(this);
    pictures_->setObjectName(QStringLiteral("pictures"));
    pictures_->setAccessibleName(QStringLiteral("Картинки этой мозаики"));
    pictures_->setIconSize(QSize(kThumbnail, kThumbnail));
    pictures_->setUniformItemSizes(true);
    // Long names shortened in the middle; the whole name in the tooltip.
    pictures_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pictures_->setTextElideMode(Qt::ElideMiddle);
    addButton_ = new QPushButton(QStringLiteral("&Добавить фото…"), this);
    addButton_->setObjectName(QStringLiteral("add"));
    removeButton_ = new QPushButton(QStringLiteral("&Удалить"), this);
    removeButton_->setObjectName(QStringLiteral("remove"));
    playButton_ = new QPushButton(QStringLiteral("&Играть"), this);
    playButton_->setObjectName(QStringLiteral("play"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);

    auto *modesColumn = new QVBoxLayout;
    modesColumn->addWidget(new QLabel(QStringLiteral("Мозаика:"), this));
    modesColumn->addWidget(modes_, 1);
    auto *picturesColumn = new QVBoxLayout;
    auto *intro = new QLabel(QStringLiteral("Картинки этой мозаики, в том порядке, в каком их видит игра. Свои фото "
                                            "можно добавить кнопкой или перетащить прямо в это окно."),
                             this);
    intro->setWordWrap(true);
    picturesColumn->addWidget(intro);
    picturesColumn->addWidget(pictures_, 1);
    auto *lists = new QHBoxLayout;
    lists->addLayout(modesColumn);
    lists->addLayout(picturesColumn, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(removeButton_);
    buttons->addStretch();
    buttons->addWidget(playButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    desktop::fitToScreen(this, QSize(720, 520));

    // The Delete key and the list's own menu remove a picture too.
    auto *removeAction = new QAction(QStringLiteral("Удалить…"), pictures_);
    removeAction->setObjectName(QStringLiteral("removeAction"));
    removeAction->setShortcut(QKeySequence::Delete);
    removeAction->setShortcutContext(Qt::WidgetShortcut);
    pictures_->addAction(removeAction);
    pictures_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(removeAction, &QAction::triggered, this, [this] { removeSelected(); });

    // The list follows the library on disk: an addition from the command or
    // another program shows at once.
    watch_ = new LibraryWatch(this);
    connect(watch_, &LibraryWatch::changed, this, [this] { refresh(); });

    connect(modes_, &QListWidget::currentRowChanged, this, [this] {
        say(QString(), false); // the last action's words were about another mode
        watchSelectedMode();
        refresh();
    });
    connect(pictures_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(addButton_, &QPushButton::clicked, this, [this] {
        const QStringList photos = choosePhotos(this, photosFolder_);
        if (photos.isEmpty())
            return;
        photosFolder_ = QFileInfo(photos.first()).absolutePath();
        addPhotos(photos);
    });
    connect(removeButton_, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(playButton_, &QPushButton::clicked, this, [this] { play(); });
    modes_->setCurrentRow(0);
}

PicturesWindow::~PicturesWindow()
{
    gameWatchEnds_->store(true);
    if (removing_)
        removing_->wait();
}

void PicturesWindow::selectMode(int row) { modes_->setCurrentRow(row); }

int PicturesWindow::selectedMode() const { return std::max(0, modes_->currentRow()); }

QString PicturesWindow::status() const { return status_->text(); }

AddDialog *PicturesWindow::addDialog() const { return dialog_; }

void PicturesWindow::say(const QString &text, bool problem)
{
    status_->setStyleSheet(problem ? problemStyle() : QString());
    status_->setText(text);
    // Heard at once, as a screen reader hears nothing of a line it is not on.
    desktop::announcer::say(this, text);
}

void PicturesWindow::watchSelectedMode()
{
    watch_->follow(library_, modeTable()[size_t(selectedMode())].settings.PictureFolder);
}

void PicturesWindow::refresh()
{
    const QString kept = pictures_->currentItem() ? pictures_->currentItem()->data(kNameRole).toString() : QString();
    const ModeSettings &mode = modeTable()[size_t(selectedMode())].settings;
    QStringList entries;
    QStringList gamesOwn;
    try {
        gamesOwn = pictures::gamesOwnEntries(library_, installed_, mode);
    } catch (const GameError &) {
        // Without the game's own list every picture counts as the player's;
        // removing one of the game's is still refused by the core.
    }
    try {
        entries = pictures::entries(library_, mode);
    } catch (const GameError &e) {
        say(QStringLiteral("Список картинок этой мозаики не читается: %1").arg(e.message()), true);
    }
    ++generation_;
    const QSignalBlocker quiet(pictures_);
    pictures_->clear();
    const Library library(library_);
    const QIcon blank = blankThumbnail(devicePixelRatioF());
    for (const QString &entry : std::as_const(entries)) {
        const bool games = gamesOwn.contains(entry);
        // A line no picture of the player's can be ("../x") is nobody's here:
        // it is not offered for removal, and nothing it names is read.
        const bool foreign = !games && !pictures::isPlayersName(entry);
        const bool own = !games && !foreign;
        const auto cached = thumbnails_.constFind(library.sample(mode.PictureFolder, entry).native);
        auto *item = new QListWidgetItem(foreign || cached == thumbnails_.constEnd() ? blank : cached->icon,
                                         own     ? entry
                                         : games ? entry + QStringLiteral("   (из игры)")
                                                 : entry + QStringLiteral("   (чужая строка списка)"),
                                         pictures_);
        item->setData(kOwnRole, own);
        item->setData(kNameRole, entry);
        item->setData(kForeignRole, foreign);
        item->setToolTip(own     ? entry
                         : games ? entry + QStringLiteral("\nЭта картинка пришла вместе с игрой, её не удалить.")
                                 : entry + QStringLiteral("\nТакого имени у своих картинок не бывает: эту строку "
                                                          "списка вписала не эта программа, и её файлы здесь не "
                                                          "трогают."));
        if (entry == kept)
            pictures_->setCurrentItem(item);
    }
    updateButtons();
    readThumbnails();
}

void PicturesWindow::readThumbnails()
{
    // The samples whose file changed since they were read (or never were),
    // read away from the window's thread: a list of thousands shows at once.
    const Library library(library_);
    const ModeSettings &mode = modeTable()[size_t(selectedMode())].settings;
    QStringList samples;
    QHash<QString, sys::Stamp> known;
    for (int i = 0; i < pictures_->count(); ++i) {
        if (pictures_->item(i)->data(kForeignRole).toBool())
            continue;
        const QString sample = library.sample(mode.PictureFolder, pictures_->item(i)->data(kNameRole).toString()).native;
        samples << sample;
        if (const auto cached = thumbnails_.constFind(sample); cached != thumbnails_.constEnd())
            known.insert(sample, sys::Stamp{cached->size, cached->modified});
    }
    const int generation = generation_;
    const QSize side = QSize(kThumbnail, kThumbnail) * devicePixelRatioF();
    thumbnailsPending_ = true;
    auto *watcher = new QFutureWatcher<QHash<QString, QImage>>(this);
    connect(watcher, &QFutureWatcher<QHash<QString, QImage>>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        takeThumbnails(generation, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([samples, known, side] {
        QHash<QString, QImage> read;
        for (const QString &sample : samples) {
            const sys::Stamp stamp = sys::stampOf(sample);
            if (known.value(sample, sys::Stamp{-2, 0}) == stamp || read.contains(sample))
                continue;
            QImage small(1, 1, QImage::Format_RGB32); // a sample that cannot be read: a blank row
            try {
                small = loadPicture(FilePath{sample, sample}).scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            } catch (const GameError &) {
            }
            // The stamp it was read at, in the picture's text.
            small.setText(QStringLiteral("size"), QString::number(stamp.size));
            small.setText(QStringLiteral("modified"), QString::number(stamp.modified));
            read.insert(sample, small);
        }
        return read;
    }));
}

void PicturesWindow::takeThumbnails(int generation, const QHash<QString, QImage> &read)
{
    const qreal ratio = devicePixelRatioF();
    for (auto it = read.begin(); it != read.end(); ++it) {
        QImage small = it.value();
        Thumbnail thumbnail{small.text(QStringLiteral("size")).toLongLong(),
                            small.text(QStringLiteral("modified")).toLongLong(), blankThumbnail(ratio)};
        if (!small.isNull() && small.width() > 1) {
            small.setDevicePixelRatio(ratio);
            thumbnail.icon = QIcon(QPixmap::fromImage(small));
        }
        thumbnails_.insert(it.key(), thumbnail);
    }
    if (generation != generation_)
        return; // the rows were made again meanwhile: their own read follows
    const Library library(library_);
    const ModeSettings &mode = modeTable()[size_t(selectedMode())].settings;
    for (int i = 0; i < pictures_->count(); ++i) {
        QListWidgetItem *item = pictures_->item(i);
        if (item->data(kForeignRole).toBool())
            continue;
        const auto found = thumbnails_.constFind(library.sample(mode.PictureFolder, item->data(kNameRole).toString()).native);
        if (found != thumbnails_.constEnd() && read.contains(found.key()))
            item->setIcon(found->icon);
    }
    thumbnailsPending_ = false;
}

bool PicturesWindow::thumbnailsShown() const { return !thumbnailsPending_; }

PicturesWindow::Modes PicturesWindow::modesHolding(const QString &name) const
{
    Modes in{};
    for (const ModeRow &row : modeTable()) {
        try {
            in[rowIndex(row)] = pictures::entries(library_, row.settings).contains(name) &&
                                !pictures::gamesOwnEntries(library_, installed_, row.settings).contains(name);
        } catch (const GameError &) {
            // A list that cannot be read is not offered.
        }
    }
    return in;
}

void PicturesWindow::updateButtons()
{
    const QListWidgetItem *item = pictures_->currentItem();
    const bool removable = item && item->data(kOwnRole).toBool() && !removing_;
    removeButton_->setEnabled(removable);
    // The list's menu offers nothing that cannot be done.
    pictures_->setContextMenuPolicy(removable ? Qt::ActionsContextMenu : Qt::NoContextMenu);
}

void PicturesWindow::addPhotos(const QStringList &photos)
{
    if (dialog_) {
        dialog_->addPhotos(photos);
        return;
    }
    dialog_ = new AddDialog(library_, photos, this);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    if (confirmDiscard)
        dialog_->confirmDiscard = confirmDiscard;
    connect(dialog_, &AddDialog::added, this, [this] {
        refresh();
        say(QStringLiteral("Готово: картинки добавлены. Игра покажет их, когда в ней откроют эту мозаику."), false);
    });
    dialog_->show();
}

void PicturesWindow::removeSelected()
{
    const QListWidgetItem *item = pictures_->currentItem();
    if (!item || removing_)
        return;
    // Delete on a picture that cannot go says why, rather than nothing.
    if (!item->data(kOwnRole).toBool()) {
        const QString name = item->data(kNameRole).toString();
        say(item->data(kForeignRole).toBool()
                ? QStringLiteral("«%1» — не ваша картинка: её строку списка вписала не эта программа, и её файлы здесь "
                                 "не трогают.")
                      .arg(name)
                : QStringLiteral("Картинка «%1» пришла вместе с игрой, её не удалить.").arg(name),
            true);
        return;
    }
    const QString name = item->data(kNameRole).toString();
    Modes in = modesHolding(name);
    in[size_t(selectedMode())] = true;
    const std::optional<Modes> chosen = chooseModesToRemove(this, name, in);
    if (!chosen || std::none_of(chosen->begin(), chosen->end(), [](bool m) { return m; }))
        return;
    // Away from the window's thread: a library another program holds is
    // waited for, and the window stays usable meanwhile.
    auto outcome = std::make_shared<std::pair<QStringList, std::optional<GameError>>>();
    QThread *worker = QThread::create([library = library_, installed = installed_, modes = *chosen, name, outcome] {
        // One writer for all the modes: the library is locked, and what
        // killed runs left recovered, once.
        try {
            pictures::Writer writer(library);
            for (const ModeRow &row : modeTable()) {
                if (!modes[rowIndex(row)])
                    continue;
                writer.remove(row.settings, name, installed);
                outcome->first << modeCaption(int(rowIndex(row)));
            }
        } catch (const GameError &e) {
            outcome->second = e;
        }
    });
    worker->setParent(this); // freed with the window, once waited for
    removing_ = worker;
    removeButton_->setEnabled(false);
    say(QStringLiteral("Удаляем «%1»…").arg(name), false);
    connect(worker, &QThread::finished, this, [this, worker, name, outcome] {
        worker->deleteLater();
        removing_ = nullptr;
        QString said = outcome->first.isEmpty()
                           ? QString()
                           : QStringLiteral("Картинка «%1» удалена из мозаик: %2.")
                                 .arg(name, outcome->first.join(QStringLiteral(", ")));
        if (outcome->second)
            say((said.isEmpty() ? QString() : said + QLatin1Char(' ')) + refusalText(*outcome->second, name), true);
        else
            say(said, false);
        refresh();
    });
    worker->start();
}

bool PicturesWindow::busy() const { return removing_ != nullptr || (dialog_ && dialog_->adding()); }

void PicturesWindow::play()
{
    const QString program = gameFolder_ + QLatin1Char('/') + sys::programFileName(QStringLiteral("mozaika"));
    // An installed game finds the player's folder itself; any other plays
    // where it is started, so it starts in this library; the arguments name
    // a library the game would not choose itself.
    if (startProgram(program, gameArguments_, library_)) {
        say(gameStartingText(), false);
        watchTheGameStart();
    } else
        say(QStringLiteral("Игру не удалось запустить: её нет рядом с этим окном (%1).").arg(program), true);
}

void PicturesWindow::watchTheGameStart()
{
    // Said until the game's windows are up, or until it has had half a
    // minute (its own box then says what kept it).
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (status() == gameStartingText())
            say(QString(), false);
    });
    watcher->setFuture(waitForTheGame(gameWatch_, gameIsUp, library_, gameWatchEnds_));
}

void PicturesWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PicturesWindow::dropEvent(QDropEvent *event)
{
    const QStringList photos = droppedFiles(event->mimeData());
    if (photos.isEmpty())
        return;
    event->acceptProposedAction();
    addPhotos(photos);
}

} // namespace mozaika::window
