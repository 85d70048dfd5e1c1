// Adding photos to the modes.

#include "mozaika-pictures-gui/add_dialog.h"

#include "desktop/announcer.h"
#include "desktop/desktop.h"
#include "core/photos.h"
#include "core/picture_names.h"
#include "mozaika-pictures-gui/deal_preview.h"
#include "mozaika-pictures-gui/photo_previews.h"
#include "mozaika-pictures-gui/square_editor.h"
#include "mozaika-pictures-gui/texts.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace mozaika::window {

namespace {

// A photo's side in the batch's list, in the screen's points.
constexpr int kThumbnailSide = 48;
// The dialog's size where the screen has room for it.
constexpr QSize kPreferredSize(760, 560);
// What a window's title bar takes besides its title: the icon and the
// buttons, with room between them, in the screen's points.
constexpr int kTitleBarButtonsWidth = 160;

} // namespace

void AddDialog::setReadingBudget(qint64 bytes) { previews::setBudget(bytes); }

int AddDialog::mostReadAtOnce() { return previews::mostReadAtOnce(); }

namespace {

bool askToDiscard(QWidget *parent, const QString &question)
{
    const QString title = QStringLiteral("Новые картинки");
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::NoButton, parent);
    // As wide as its title needs beside the title bar's buttons: a box sized
    // for a short question alone shows «Новы…тинки».
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int wanted = box.fontMetrics().horizontalAdvance(title) + kTitleBarButtonsWidth;
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    QPushButton *discard = box.addButton(QStringLiteral("Не добавлять"), QMessageBox::DestructiveRole);
    QPushButton *back = box.addButton(QStringLiteral("Вернуться"), QMessageBox::RejectRole);
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    return box.clickedButton() == discard;
}

} // namespace

AddDialog::AddDialog(const QString &library, const QStringList &photos, QWidget *parent)
    : QDialog(parent), confirmDiscard(askToDiscard), library_(library), adding_(new AddingQueue(library, this))
{
    setObjectName(QStringLiteral("addDialog"));
    setWindowTitle(QStringLiteral("Новые картинки"));
    setModal(true);
    setAcceptDrops(true);
    makeControls();
    arrangeControls();
    connectControls();
    connect(adding_, &AddingQueue::photoAdded, this, &AddDialog::takeOutcome);
    connect(adding_, &AddingQueue::finished, this, &AddDialog::finishAdding);
    batch_.readEntries(library_);
    addPhotos(photos);
}

void AddDialog::makeControls()
{
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("photos"));
    list_->setAccessibleName(QStringLiteral("Фото, которые добавляются"));
    list_->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    // Long names shortened in the middle, the whole name in the tooltip.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideMiddle);
    takeOutButton_ = new QPushButton(QStringLiteral("Убрать из списка"), this);
    takeOutButton_->setObjectName(QStringLiteral("takeOut"));
    takeOutButton_->setToolTip(QStringLiteral("Это фото не добавлять (клавиша Delete в списке)"));
    editor_ = new SquareEditor(this);
    editor_->setObjectName(QStringLiteral("square"));
    editor_->setAccessibleName(QStringLiteral("Квадрат картинки на фото"));
    editor_->setAccessibleDescription(QStringLiteral("То, что внутри квадрата, станет картинкой. Стрелки двигают "
                                                     "его, с Shift — быстрее; плюс и минус меняют размер."));
    dealPreview_ = new DealPreview(this);
    dealPreview_->setObjectName(QStringLiteral("dealPreview"));
    readProblem_ = new QLabel(this);
    readProblem_->setObjectName(QStringLiteral("readProblem"));
    readProblem_->setWordWrap(true);
    readProblem_->setStyleSheet(problemStyle());
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setAccessibleName(QStringLiteral("Имя картинки"));
    nameProblem_ = new QLabel(this);
    nameProblem_->setObjectName(QStringLiteral("nameProblem"));
    nameProblem_->setWordWrap(true);
    nameProblem_->setStyleSheet(problemStyle());
    for (int row = 0; row < int(kModeCount); ++row) {
        auto *box = new QCheckBox(modeCaption(row), this);
        box->setObjectName(QStringLiteral("mode%1").arg(row));
        modeBoxes_[size_t(row)] = box;
    }
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->hide();
    outcome_ = new QLabel(this);
    outcome_->setObjectName(QStringLiteral("outcome"));
    outcome_->setWordWrap(true);
    addButton_ = new QPushButton(QStringLiteral("Добавить"), this);
    addButton_->setObjectName(QStringLiteral("addButton"));
    addButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
}

void AddDialog::arrangeControls()
{
    auto *hint = new QLabel(QStringLiteral("Светлый квадрат станет картинкой. Двигайте его мышью или стрелками "
                                           "(с Shift — быстрее), меняйте размер уголками, колёсиком или "
                                           "клавишами + и −."),
                            this);
    hint->setWordWrap(true);
    auto *photoColumn = new QVBoxLayout;
    photoColumn->setContentsMargins(0, 0, 0, 0);
    photoColumn->addWidget(editor_, 1);
    photoColumn->addWidget(dealPreview_);
    photoColumn->addWidget(readProblem_);
    fields_ = new QWidget;
    auto *fields = new QVBoxLayout(fields_);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(hint);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Имя:"), this));
    nameRow->addWidget(name_, 1);
    fields->addLayout(nameRow);
    fields->addWidget(nameProblem_);
    fields->addWidget(new QLabel(QStringLiteral("В какие мозаики добавить:"), this));
    modeGrid_ = new QGridLayout;
    fields->addLayout(modeGrid_);
    fields->addStretch();
    body_ = new QBoxLayout(QBoxLayout::TopToBottom);
    body_->addLayout(photoColumn, 1);
    body_->addWidget(fields_);
    placeFields(false);
    auto *batch = new QVBoxLayout;
    batch->addWidget(list_, 1);
    batch->addWidget(takeOutButton_);
    // Everything is in view from 1024 x 768 at 200 % up: the photo shrinks
    // first, and the fields go beside it where they would leave it too
    // little room below. Only a smaller screen still scrolls, and the
    // buttons stay in view there too.
    auto *content = new QWidget;
    auto *top = new QHBoxLayout(content);
    top->setContentsMargins(0, 0, 0, 0);
    top->addLayout(batch);
    top->addLayout(body_, 1);
    scroller_ = new QScrollArea(this);
    scroller_->setWidget(content);
    scroller_->setWidgetResizable(true);
    scroller_->setFrameShape(QFrame::NoFrame);
    // Its fields take the keyboard, the area itself never: Tab from «Отмена»
    // goes round to the photos, not to a stop without a name or a look.
    scroller_->setFocusPolicy(Qt::NoFocus);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(progress_, 1);
    buttons->addStretch();
    buttons->addWidget(addButton_);
    buttons->addWidget(cancelButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroller_, 1);
    layout->addWidget(outcome_);
    layout->addLayout(buttons);
    desktop::fitToScreen(this, kPreferredSize);
}

void AddDialog::fitInto(const QRect &available) { desktop::fitInto(this, kPreferredSize, available); }

void AddDialog::sayOutcome(const QString &text)
{
    outcome_->setText(text);
    // Heard at once, as a screen reader hears nothing of a line it is not on.
    desktop::announcer::say(this, text);
}

// Lays the fields out below or beside the photo. It can be called again and again: the boxes are
// taken out of the grid and put back in their new cells.
void AddDialog::placeFields(bool beside)
{
    fieldsBeside_ = beside;
    body_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Beside the photo the ticks stand in two columns, plain and turning, as
    // the menu's two rows; below it in three, as the menu shows them.
    for (QCheckBox *box : modeBoxes_)
        modeGrid_->removeWidget(box);
    for (int row = 0; row < int(kModeCount); ++row) {
        // The place within the plain or turning group. A turning mode with GridLast 3 gets 2:
        // beside the photo it stands in row 2, column 1; below it, in row 1, column 2.
        const int inRow = int(modeTable()[size_t(row)].settings.GridLast) - 1;
        const bool turns = modeTable()[size_t(row)].settings.rotates();
        if (beside)
            modeGrid_->addWidget(modeBoxes_[size_t(row)], inRow, turns ? 1 : 0);
        else
            modeGrid_->addWidget(modeBoxes_[size_t(row)], turns ? 1 : 0, inRow);
    }
    // Undoes the fixed width resizeEvent gives the fields when they stand beside the photo, so
    // that they can be measured freely again.
    fields_->setMinimumWidth(0);
    fields_->setMaximumWidth(QWIDGETSIZE_MAX);
    // Drops the layout's remembered sizes, since resizeEvent asks for the new ones straight away.
    fields_->layout()->invalidate();
}

void AddDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int spacing = body_->spacing();
    const QSize room = scroller_->size();
    dealPreview_->fitRoom(room.height());
    // The batch takes a quarter of a small window, and never more than its
    // names need.
    list_->setMaximumWidth(std::clamp(room.width() / 4, 100, 220));
    const int batchWidth = list_->isVisibleTo(this) ? std::min(list_->maximumWidth(), list_->sizeHint().width()) + spacing : 0;
    const int bodyWidth = room.width() - batchWidth;
    // The room the photo would keep with the fields below it.
    if (fieldsBeside_)
        placeFields(false);
    const int fieldsHeight = fields_->hasHeightForWidth() ? fields_->heightForWidth(bodyWidth)
                                                          : fields_->sizeHint().height();
    // The rotation mosaics' deal is shown under the photo.
    const int previewHeight = dealPreview_->isVisibleTo(this) ? dealPreview_->sizeHint().height() + spacing : 0;
    constexpr int kPhotoLeastHeight = 240;
    if (room.width() > room.height() && room.height() - fieldsHeight - previewHeight - spacing < kPhotoLeastHeight) {
        placeFields(true);
        const int least = fields_->minimumSizeHint().width();
        fields_->setFixedWidth(std::clamp(bodyWidth / 2, least, std::max(least, 360)));
    }
}

void AddDialog::connectControls()
{
    for (QCheckBox *box : modeBoxes_)
        connect(box, &QCheckBox::toggled, this, [this] {
            keepChoices();
            updateProblem();
            if (current_ >= 0)
                dealPreview_->setModes(batch_.at(current_).modes);
        });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { showPhoto(row); });
    connect(name_, &QLineEdit::textEdited, this, [this] {
        keepChoices();
        updateProblem();
    });
    connect(editor_, &SquareEditor::squareChanged, this, [this](const QRect &square) {
        if (current_ >= 0)
            batch_.at(current_).square = square;
        dealPreview_->setSquare(square);
    });
    connect(addButton_, &QPushButton::clicked, this, [this] { startAdding(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });
    connect(takeOutButton_, &QPushButton::clicked, this, [this] { takeOutCurrent(); });
}

void AddDialog::setInputsEnabled(bool enabled)
{
    for (QWidget *input : {static_cast<QWidget *>(list_), static_cast<QWidget *>(name_), static_cast<QWidget *>(editor_),
                           static_cast<QWidget *>(addButton_), static_cast<QWidget *>(takeOutButton_)})
        input->setEnabled(enabled);
    for (QCheckBox *box : modeBoxes_)
        box->setEnabled(enabled);
    // While photos are added, the other button stops them.
    cancelButton_->setText(enabled ? QStringLiteral("Отмена") : QStringLiteral("Остановить"));
    // reject disables this button while the adding winds down; it is made usable again here.
    cancelButton_->setEnabled(true);
}

// The photo under way is waited for as the adding queue goes.
AddDialog::~AddDialog() { previewsWanted_->store(false); }

int AddDialog::photoCount() const { return batch_.size(); }

bool AddDialog::adding() const { return adding_->running(); }

void AddDialog::addPhotos(const QStringList &photos)
{
    for (const QString &path : photos) {
        const int index = batch_.add(path);
        auto *item = new QListWidgetItem(QFileInfo(path).fileName(), list_);
        item->setToolTip(path);
        updateItem(index);
        readPreviewOf(batch_.at(index).id, path);
    }
    showBatchWhenSeveral();
    if (current_ < 0 && !batch_.empty())
        list_->setCurrentRow(0);
}

void AddDialog::showBatchWhenSeveral()
{
    // One photo needs no list to choose from, nor a way to take it out.
    list_->setVisible(batch_.size() > 1);
    takeOutButton_->setVisible(batch_.size() > 1);
}

bool AddDialog::previewsRead() const { return batch_.allRead(); }

void AddDialog::readPreviewOf(int id, const QString &path)
{
    // Away from the window's thread: a large photo, or fifty of them, leave
    // the window answering; each is shown as it comes.
    auto *watcher = new QFutureWatcher<previews::PreviewRead>(this);
    connect(watcher, &QFutureWatcher<previews::PreviewRead>::finished, this, [this, watcher, id] {
        const previews::PreviewRead read = watcher->result();
        watcher->deleteLater();
        takePreview(id, read.preview, read.size, read.problem);
    });
    watcher->setFuture(previews::read(path, previewsWanted_));
}

void AddDialog::takePreview(int id, const QImage &preview, QSize size, const QString &problem)
{
    const int index = batch_.indexOf(id);
    if (index < 0)
        return; // taken out meanwhile
    Photo &photo = batch_.at(index);
    photo.preview = preview;
    photo.size = size;
    photo.readProblem = problem;
    photo.read = true;
    updateItem(index);
    if (index == current_)
        showPhoto(index);
}

void AddDialog::updateItem(int index)
{
    QListWidgetItem *item = list_->item(index);
    if (!item)
        return;
    const Photo &photo = batch_.at(index);
    const QString problem = !photo.readProblem.isEmpty() ? photo.readProblem
                            : !photo.problem.isEmpty()   ? photo.problem
                                                         : batch_.problemOf(index);
    if (!photo.preview.isNull()) {
        // Drawn at the screen's own pixels, not stretched from fewer.
        const qreal ratio = devicePixelRatioF();
        QImage small = photo.preview.scaled(QSize(kThumbnailSide, kThumbnailSide) * ratio, Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation);
        small.setDevicePixelRatio(ratio);
        item->setIcon(QIcon(QPixmap::fromImage(small)));
    } else if (!photo.readProblem.isEmpty()) {
        item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    }
    item->setForeground(problem.isEmpty() ? palette().brush(QPalette::Text) : QBrush(QColor(kProblemColour)));
    // A photo smaller than a picture is still taken, and marked.
    const QString small = isSmall(photo) ? QStringLiteral("маленькое фото: будет нечётким") : QString();
    item->setText(small.isEmpty() ? QFileInfo(photo.path).fileName()
                                  : QStringLiteral("%1 — %2").arg(QFileInfo(photo.path).fileName(), small));
    QStringList tip{photo.path};
    if (!small.isEmpty())
        tip << smallPhotoWords();
    if (!problem.isEmpty())
        tip << problem;
    item->setToolTip(tip.join(QLatin1Char('\n')));
}

void AddDialog::takeOutCurrent()
{
    if (adding() || current_ < 0 || current_ >= photoCount())
        return;
    const int index = current_;
    current_ = -1;
    {
        const QSignalBlocker quiet(list_);
        batch_.remove(index);
        delete list_->takeItem(index);
    }
    if (batch_.empty()) {
        QDialog::reject(); // nothing left to add or to lose
        return;
    }
    showBatchWhenSeveral();
    const int next = std::min(index, photoCount() - 1);
    {
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(next);
    }
    showPhoto(next);
}

void AddDialog::discardAndClose()
{
    discarding_ = true;
    adding_->stop();
    if (!adding())
        QDialog::reject();
}

void AddDialog::showPhoto(int index)
{
    keepChoices();
    current_ = index;
    if (index < 0 || index >= photoCount()) {
        editor_->clear();
        dealPreview_->clear();
        return;
    }
    Photo &photo = batch_.at(index);
    if (photo.preview.isNull()) {
        editor_->clear();
        dealPreview_->clear();
    } else {
        const QRect square = photo.square.value_or(pictures::centredSquare(photo.size));
        editor_->setPhoto(photo.preview, photo.size, square);
        dealPreview_->setPhoto(photo.preview, photo.size);
        dealPreview_->setSquare(square);
    }
    dealPreview_->setModes(photo.modes);
    // Red only for a problem: a photo being opened, or a small one, is news.
    const QString note = !photo.read                   ? QStringLiteral("Фото открывается…")
                         : !photo.readProblem.isEmpty() ? photo.readProblem
                         : isSmall(photo)               ? smallPhotoWords()
                                                         : QString();
    readProblem_->setStyleSheet(photo.read && !photo.readProblem.isEmpty() ? problemStyle() : QString());
    readProblem_->setText(note);
    name_->setText(photo.name);
    for (int row = 0; row < int(kModeCount); ++row) {
        const QSignalBlocker quiet(modeBoxes_[size_t(row)]);
        modeBoxes_[size_t(row)]->setChecked(photo.modes[size_t(row)]);
    }
    updateProblem();
}

void AddDialog::keepChoices()
{
    if (current_ < 0 || current_ >= photoCount())
        return;
    Photo &photo = batch_.at(current_);
    photo.name = pictures::tidyName(name_->text());
    for (int row = 0; row < int(kModeCount); ++row)
        photo.modes[size_t(row)] = modeBoxes_[size_t(row)]->isChecked();
}

void AddDialog::updateProblem()
{
    if (current_ < 0 || current_ >= photoCount()) {
        nameProblem_->clear();
        return;
    }
    const Photo &photo = batch_.at(current_);
    const QString problem = batch_.problemOf(current_);
    // Else what went wrong when it was tried (a photo that cannot be read
    // says so above it).
    nameProblem_->setText(!problem.isEmpty() || !photo.readProblem.isEmpty() ? problem : photo.problem);
    updateItem(current_);
}

void AddDialog::startAdding()
{
    if (adding())
        return;
    keepChoices();
    std::vector<std::pair<int, Photo>> toAdd;
    for (int i = 0; i < photoCount(); ++i) {
        Photo &photo = batch_.at(i);
        photo.problem = batch_.problemOf(i);
        if (photo.problem.isEmpty())
            toAdd.emplace_back(i, photo);
    }
    if (toAdd.empty()) {
        sayOutcome(QStringLiteral("Ничего не добавлено: поправьте то, что отмечено красным."));
        updateProblem();
        return;
    }
    addedCount_ = 0;
    progress_->setRange(0, int(toAdd.size()));
    progress_->setValue(0);
    progress_->setVisible(toAdd.size() > 1);
    setInputsEnabled(false);
    sayOutcome(QStringLiteral("Добавляем…"));
    adding_->start(std::move(toAdd));
}

void AddDialog::takeOutcome(int index, const AddingOutcome &outcome)
{
    if (batch_.take(index, outcome))
        ++addedCount_;
    progress_->setValue(progress_->value() + 1);
}

void AddDialog::finishAdding(bool stopped)
{
    // The photos added go from the list; those left say why they stayed.
    // Each keeps its own name, square and modes (kept when the adding began,
    // the fields locked since): the list moving its current row as rows go
    // must not store what the fields show into another photo.
    current_ = -1;
    {
        const QSignalBlocker quiet(list_);
        for (const int gone : batch_.takeOutDone())
            delete list_->takeItem(gone);
    }
    const int left = photoCount();
    batch_.readEntries(library_);
    setInputsEnabled(true);
    progress_->hide();
    if (addedCount_ > 0)
        emit added();
    if (discarding_) {
        QDialog::reject();
        return;
    }
    if (left == 0) {
        accept();
        return;
    }
    sayOutcome(stopped ? QStringLiteral("Остановлено. Добавлено фото: %1; остальные ждут здесь.").arg(addedCount_)
                      : addedCount_ > 0 ? QStringLiteral("Добавлено фото: %1. Остальные остались здесь, у каждого "
                                                         "написано, что мешает.")
                                              .arg(addedCount_)
                                        : QStringLiteral("Ничего не добавлено; у каждого фото написано, что мешает."));
    for (int i = 0; i < photoCount(); ++i)
        updateItem(i);
    showBatchWhenSeveral();
    {
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(0);
    }
    showPhoto(0);
}

void AddDialog::reject()
{
    // Escape, «Отмена», the close button: while photos are added, the adding
    // stops after the photo under way; photos not yet added go only when
    // the player says so.
    if (adding()) {
        adding_->stop();
        cancelButton_->setEnabled(false);
        sayOutcome(QStringLiteral("Останавливаем: фото, которое уже добавляется, будет добавлено."));
        return;
    }
    const int waiting = photoCount();
    if (!discarding_ && waiting > 0 && confirmDiscard &&
        !confirmDiscard(this, QStringLiteral("Не добавлять %1 фото?").arg(waiting)))
        return;
    QDialog::reject();
}

void AddDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter adds them all, wherever the keyboard is in the dialog; Delete in
    // the batch takes a photo out.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        startAdding();
        // Returns without QDialog's own handling, which would click the default button and start
        // the adding a second time.
        return;
    }
    if (event->key() == Qt::Key_Delete && list_->hasFocus()) {
        takeOutCurrent();
        return;
    }
    // Escape goes on to QDialog, which calls reject.
    QDialog::keyPressEvent(event);
}

void AddDialog::dragEnterEvent(QDragEnterEvent *event)
{
    if (!adding() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Keeps the local files and passes over links to elsewhere. Whether a file is a photo is not
// checked here; reading its preview tells.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

void AddDialog::dropEvent(QDropEvent *event)
{
    // dragEnterEvent accepts any links, so the drop can still hold no local file; it is then left
    // unaccepted.
    const QStringList photos = droppedFiles(event->mimeData());
    if (photos.isEmpty() || adding())
        return;
    event->acceptProposedAction();
    addPhotos(photos);
}

} // namespace mozaika::window
