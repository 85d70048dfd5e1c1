#pragma once

// Adding photos: for each one its name (with the reason a name cannot be
// used, as it is typed), the modes it goes to (all six by default), and the
// square of the photo that becomes the picture. The batch shows each photo
// small, marks one with a problem, takes more photos dropped on it, and lets
// one be taken out. Enter adds them all; each photo is read and cut, and
// added to each of its modes, away from the window's thread, with a progress
// bar for several, and can be stopped (what is added stays). Photos are read
// for showing away from the window's thread too. Closing with photos not yet
// added asks first.

#include "core/modes.h"
#include "mozaika-pictures-gui/adding_queue.h"
#include "mozaika-pictures-gui/photo_batch.h"

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;

class QMimeData;

namespace mozaika::window {

class DealPreview;
class SquareEditor;

// The files dropped (photos, we hope), as local paths.
QStringList droppedFiles(const QMimeData *data);

class AddDialog : public QDialog {
    Q_OBJECT

public:
    AddDialog(const QString &library, const QStringList &photos, QWidget *parent = nullptr);
    ~AddDialog() override;

    // More photos to add, from another start of the window or dropped.
    void addPhotos(const QStringList &photos);
    int photoCount() const;
    bool adding() const;
    // Every photo has been read for showing (or found unreadable).
    bool previewsRead() const;
    // Takes the current photo out of the batch.
    void takeOutCurrent();
    void showBatchWhenSeveral();
    // Closes without asking: what is not added is not (the installer closes
    // the window; the player was asked there).
    void discardAndClose();

    // The memory the photos being read for showing may take together: one
    // is read at a time when it alone needs more. Tests make it smaller and
    // read the most that were read at once.
    static void setReadingBudget(qint64 bytes);
    static int mostReadAtOnce();

    // Asks whether photos not yet added may be thrown away; tests answer it.
    std::function<bool(QWidget *parent, const QString &question)> confirmDiscard;

    using Photo = BatchPhoto;
    const Photo &photo(int index) const { return batch_.at(index); }
    // Whether the name and the ticks stand beside the photo (a wide, low
    // window) or below it.
    bool fieldsBesidePhoto() const { return fieldsBeside_; }
    // Sized as on a screen with this much room.
    void fitInto(const QRect &available);

signals:
    // Some photos were added: the lists changed.
    void added();

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void makeControls();
    void arrangeControls();
    // The name and the ticks below the photo, or beside it.
    void placeFields(bool beside);
    void connectControls();
    void setInputsEnabled(bool enabled);
    void takeOutcome(int index, const AddingOutcome &outcome);
    void finishAdding(bool stopped);
    void showPhoto(int index);
    void keepChoices();
    void readPreviewOf(int id, const QString &path);
    void takePreview(int id, const QImage &preview, QSize size, const QString &problem);
    void updateItem(int index);
    void updateProblem();
    // The line under the form, said to screen readers too.
    void sayOutcome(const QString &text);
    void startAdding();

    QString library_;
    PhotoBatch batch_;
    int current_ = -1;

    QListWidget *list_;
    SquareEditor *editor_;
    DealPreview *dealPreview_;
    QLabel *readProblem_;
    QBoxLayout *body_;
    QWidget *fields_;
    QGridLayout *modeGrid_;
    QScrollArea *scroller_;
    bool fieldsBeside_ = false;
    QLineEdit *name_;
    QLabel *nameProblem_;
    std::array<QCheckBox *, kModeCount> modeBoxes_{};
    QProgressBar *progress_;
    QLabel *outcome_;
    QPushButton *takeOutButton_;
    QPushButton *addButton_;
    QPushButton *cancelButton_;
    // Cleared as the dialog goes: its photos not yet read are not read.
    std::shared_ptr<std::atomic_bool> previewsWanted_ = std::make_shared<std::atomic_bool>(true);
    bool discarding_ = false;

    AddingQueue *adding_;
    int addedCount_ = 0;
};

} // namespace mozaika::window
