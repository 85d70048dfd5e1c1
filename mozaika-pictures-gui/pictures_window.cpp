// «Мои картинки».

#include "mozaika-pictures-gui/pictures_window.h"

#include "core/error.h"
#include "desktop/desktop.h"
#include "core/library.h"
#include "core/own_pictures.h"
#include "core/picture.h"
#include "mozaika-pictures-gui/add_dialog.h"
#include "mozaika-pictures-gui/texts.h"
#include "system/system.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace mozaika::window {

namespace {

constexpr int kThumbnail = 64;
// Which of the window's list rows are the player's own.
constexpr int kOwnRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;

QStringList systemFileDialog(QWidget *parent)
{
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Выберите фотографии"), QString(),
                                         QStringLiteral("Фотографии (*.jpg *.jpeg *.png *.bmp *.JPG *.JPEG *.PNG "
                                                        "*.BMP);;Все файлы (*)"));
}

bool questionBox(QWidget *parent, const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Мои картинки"), question, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("Удалить"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Оставить"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == yes;
}

bool startDetached(const QString &program, const QString &folder)
{
    return QProcess::startDetached(program, {}, folder);
}

// The picture's sample, small, for its row.
QIcon thumbnailOf(const Library &library, const ModeSettings &mode, const QString &entry)
{
    try {
        const QImage sample = loadPicture(library.sample(mode.PictureFolder, entry));
        return QIcon(QPixmap::fromImage(
            sample.scaled(kThumbnail, kThumbnail, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    } catch (const GameError &) {
        QPixmap blank(kThumbnail, kThumbnail);
        blank.fill(Qt::lightGray);
        return QIcon(blank);
    }
}

} // namespace

PicturesWindow::PicturesWindow(const QString &library, const QString &installedImages, const QString &gameFolder,
                               QWidget *parent)
    : QWidget(parent), choosePhotos(systemFileDialog), confirm(questionBox), startProgram(startDetached),
      library_(library), installed_(installedImages), gameFolder_(gameFolder)
{
    setObjectName(QStringLiteral("picturesWindow"));
    setWindowTitle(QStringLiteral("Мои картинки"));
    setAcceptDrops(true);

    modes_ = new QListWidget(this);
    modes_->setObjectName(QStringLiteral("modes"));
    for (int row = 0; row < int(kModeCount); ++row)
        modes_->addItem(modeCaption(row));
    modes_->setMaximumWidth(180);
    pictures_ = new QListWidget(this);
    pictures_->setObjectName(QStringLiteral("pictures"));
    pictures_->setIconSize(QSize(kThumbnail, kThumbnail));
    pictures_->setUniformItemSizes(true);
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

    connect(modes_, &QListWidget::currentRowChanged, this, [this] { refresh(); });
    connect(pictures_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(addButton_, &QPushButton::clicked, this, [this] {
        const QStringList photos = choosePhotos(this);
        if (!photos.isEmpty())
            addPhotos(photos);
    });
    connect(removeButton_, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(playButton_, &QPushButton::clicked, this, [this] { play(); });
    modes_->setCurrentRow(0);
}

PicturesWindow::~PicturesWindow()
{
    if (removing_)
        removing_->wait();
}

void PicturesWindow::selectMode(int row) { modes_->setCurrentRow(row); }

int PicturesWindow::selectedMode() const { return std::max(0, modes_->currentRow()); }

QString PicturesWindow::status() const { return status_->text(); }

AddDialog *PicturesWindow::addDialog() const { return dialog_; }

void PicturesWindow::say(const QString &text, bool problem)
{
    status_->setStyleSheet(problem ? QStringLiteral("color: #b00000;") : QString());
    status_->setText(text);
}

void PicturesWindow::refresh()
{
    const QString kept = pictures_->currentItem() ? pictures_->currentItem()->data(kNameRole).toString() : QString();
    pictures_->clear();
    const ModeSettings &mode = modeTable()[size_t(selectedMode())].settings;
    QStringList entries;
    QStringList installed;
    try {
        installed = pictures::installedEntries(installed_, mode);
    } catch (const GameError &) {
        // Without the installed list every picture counts as the player's;
        // removing one of the game's is still refused by the core.
    }
    try {
        entries = pictures::entries(library_, mode);
    } catch (const GameError &e) {
        say(QStringLiteral("Список картинок этой мозаики не читается: %1").arg(e.message()), true);
    }
    const Library library(library_);
    for (const QString &entry : std::as_const(entries)) {
        const bool own = !installed.contains(entry);
        auto *item = new QListWidgetItem(thumbnailOf(library, mode, entry),
                                         own ? entry : entry + QStringLiteral("   (из игры)"), pictures_);
        item->setData(kOwnRole, own);
        item->setData(kNameRole, entry);
        if (!own)
            item->setToolTip(QStringLiteral("Эта картинка пришла вместе с игрой, её не удалить."));
        if (entry == kept)
            pictures_->setCurrentItem(item);
    }
    updateButtons();
}

void PicturesWindow::updateButtons()
{
    const QListWidgetItem *item = pictures_->currentItem();
    removeButton_->setEnabled(item && item->data(kOwnRole).toBool() && !removing_);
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
        say(QStringLiteral("Готово: новые картинки уже в игре."), false);
    });
    dialog_->show();
}

void PicturesWindow::removeSelected()
{
    const QListWidgetItem *item = pictures_->currentItem();
    if (!item || !item->data(kOwnRole).toBool())
        return;
    const QString name = item->data(kNameRole).toString();
    const int row = selectedMode();
    if (!confirm(this, QStringLiteral("Убрать картинку «%1» из мозаики %2? Фотография, из которой она сделана, "
                                      "останется на месте.")
                           .arg(name, modeCaption(row))))
        return;
    // Away from the window's thread: a library another program holds is
    // waited for, and the window stays usable meanwhile.
    auto refusal = std::make_shared<std::optional<GameError>>();
    QThread *worker = QThread::create([library = library_, installed = installed_, row, name, refusal] {
        try {
            pictures::Writer(library).remove(modeTable()[size_t(row)].settings, name, installed);
        } catch (const GameError &e) {
            *refusal = e;
        }
    });
    removing_ = worker;
    removeButton_->setEnabled(false);
    say(QStringLiteral("Убираем «%1»…").arg(name), false);
    connect(worker, &QThread::finished, this, [this, worker, name, refusal] {
        worker->deleteLater();
        removing_ = nullptr;
        if (*refusal)
            say(refusalText(**refusal, name), true);
        else
            say(QStringLiteral("Картинка «%1» убрана.").arg(name), false);
        refresh();
    });
    worker->start();
}

bool PicturesWindow::busy() const { return removing_ != nullptr || (dialog_ && dialog_->adding()); }

void PicturesWindow::play()
{
    const QString program = gameFolder_ + QStringLiteral("/mozaika") +
                            (QSysInfo::productType() == QLatin1String("windows") ? QStringLiteral(".exe") : QString());
    // An installed game finds the player's folder itself; any other plays
    // where it is started, so it starts in this library.
    if (startProgram(program, library_))
        say(QStringLiteral("Игра запускается…"), false);
    else
        say(QStringLiteral("Игру не удалось запустить: её нет рядом с этим окном (%1).").arg(program), true);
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
