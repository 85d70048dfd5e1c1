#pragma once

// Adding photos: for each one its name (with the reason a name cannot be
// used, as it is typed), the modes it goes to (all six by default), and the
// square of the photo that becomes the picture. Enter adds them all; each
// photo is read and cut, and added to each of its modes, away from the
// window's thread, with a progress bar for several.

#include "core/modes.h"

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <array>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QThread;

namespace mozaika::window {

class SquareEditor;

class AddDialog : public QDialog {
    Q_OBJECT

public:
    AddDialog(const QString &library, const QStringList &photos, QWidget *parent = nullptr);
    ~AddDialog() override;

    // More photos to add, from another start of the window.
    void addPhotos(const QStringList &photos);
    int photoCount() const;
    bool adding() const { return worker_ != nullptr; }

    // One photo and what the player chose for it.
    struct Photo {
        QString path;
        QString name;
        std::array<bool, kModeCount> modes;
        std::optional<QRect> square; // none: the largest one in the middle
        QString problem;             // why it was not added, when it was tried
        // Shown while it is chosen; read when it is first chosen.
        QImage preview;
        QSize size;
        bool read = false;
    };
    const Photo &photo(int index) const { return photos_.at(size_t(index)); }

signals:
    // Some photos were added: the lists changed.
    void added();

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // What became of one photo.
    struct Outcome {
        std::array<bool, kModeCount> added{};
        std::array<QString, kModeCount> refused; // why a mode did not take it
        QString refusal;                         // why no mode could
    };
    static void addEverywhere(const QString &library, const Photo &photo, Outcome &outcome);

    void makeControls();
    void arrangeControls();
    void connectControls();
    void readEntries();
    void setInputsEnabled(bool enabled);
    void takeOutcome(Photo &photo, const Outcome &outcome);
    void finishAdding();
    void showPhoto(int index);
    void keepChoices();
    void readPreview(Photo &photo);
    // Why the current photo cannot be added as it stands; empty when it can.
    QString problemOf(const Photo &photo, int index) const;
    void updateProblem();
    void startAdding();
    void addNext();

    QString library_;
    std::vector<Photo> photos_;
    int current_ = -1;
    // Each mode's entries, to tell a name that is taken as it is typed.
    std::array<QStringList, kModeCount> entries_;

    QListWidget *list_;
    SquareEditor *editor_;
    QLabel *readProblem_;
    QLineEdit *name_;
    QLabel *nameProblem_;
    std::array<QCheckBox *, kModeCount> modeBoxes_{};
    QProgressBar *progress_;
    QLabel *outcome_;
    QPushButton *addButton_;
    QPushButton *cancelButton_;

    // The adding under way: the photos still to go and the worker.
    std::vector<int> queue_;
    QThread *worker_ = nullptr;
    int addedCount_ = 0;
};

} // namespace mozaika::window
