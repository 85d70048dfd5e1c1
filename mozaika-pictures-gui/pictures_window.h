#pragma once

// «Мои картинки»: the pictures of each mode, with a thumbnail each; the
// player's own can be removed, the game's cannot. Photos are added with the
// system's file dialog, by dropping them on the window, or from the command
// line (which is how file managers pass them); «Играть» starts the game.

#include "core/modes.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QThread;

namespace mozaika::window {

class AddDialog;
class LibraryWatch;

class PicturesWindow : public QWidget {
    Q_OBJECT

public:
    // `library` holds the Images tree; `installedImages` is the installed
    // game's Images, whose pictures cannot be removed (empty: none);
    // `gameFolder` holds the game's program; `gameArguments` make it play
    // `library` (none where it plays there by itself).
    PicturesWindow(const QString &library, const QString &installedImages, const QString &gameFolder,
                   const QStringList &gameArguments = {}, QWidget *parent = nullptr);
    ~PicturesWindow() override;

    // Modes, ticked or not.
    using Modes = std::array<bool, kModeCount>;

    // What the system does for the window; tests put their own here.
    // Photos chosen, the chooser opening in `folder`.
    std::function<QStringList(QWidget *parent, const QString &folder)> choosePhotos;
    // The modes to take the picture `name` out of, offered those it is in
    // (`in`), all ticked; none when the player keeps it.
    std::function<std::optional<Modes>(QWidget *parent, const QString &name, const Modes &in)> chooseModesToRemove;
    // Given to the adding dialog: may photos not yet added be thrown away?
    std::function<bool(QWidget *parent, const QString &question)> confirmDiscard;
    std::function<bool(const QString &program, const QStringList &arguments, const QString &workingFolder)>
        startProgram;
    // Whether the game playing `library` has its windows up; asked away from
    // the window's thread, as it may wait a moment for the game's answer.
    std::function<bool(const QString &library)> gameIsUp;

    void selectMode(int row);
    int selectedMode() const;
    // Reads the chosen mode's list again; the names show at once, the small
    // pictures as they are read, away from the window's thread.
    void refresh();
    // Every small picture of the list is shown (read, or found unreadable).
    bool thumbnailsShown() const;
    // Opens the adding dialog with these photos, or gives them to the open one.
    void addPhotos(const QStringList &photos);
    AddDialog *addDialog() const;
    // What the window last had to say (a refusal, a success), in its words.
    QString status() const;
    // Adding or removing is under way.
    bool busy() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void removeSelected();
    void play();
    // Clears «Игра запускается…» once the game's windows are up.
    void watchTheGameStart();
    void say(const QString &text, bool problem);
    void updateButtons();
    // The modes whose list names the player's own picture `name`.
    Modes modesHolding(const QString &name) const;
    void watchSelectedMode();
    // A change on disk: the list is read again once the change is over, and
    // at least every second while changes keep coming.
    void readThumbnails();
    void takeThumbnails(int generation, const QHash<QString, QImage> &read);

    QString library_;
    QString installed_;
    QString gameFolder_;
    QStringList gameArguments_;
    QString photosFolder_; // where the photo chooser opens
    LibraryWatch *watch_;
    // The small pictures read, by their sample's path, with the sample's
    // stamp then: a list read again reads only the samples that changed.
    struct Thumbnail {
        qint64 size = -1, modified = 0;
        QIcon icon;
    };
    QHash<QString, Thumbnail> thumbnails_;
    int generation_ = 0;  // of the rows shown; older reads are dropped
    bool thumbnailsPending_ = false;
    QListWidget *modes_;
    QListWidget *pictures_;
    QPushButton *addButton_;
    QPushButton *removeButton_;
    QPushButton *playButton_;
    QLabel *status_;
    QPointer<AddDialog> dialog_;
    // Set as the window goes: a watch of the game's start ends then.
    std::shared_ptr<std::atomic_bool> gameWatchEnds_ = std::make_shared<std::atomic_bool>(false);
    // The watch waits between its questions on a thread of the window's own,
    // never in Qt's shared pool, where photos are made.
    QThreadPool gameWatch_;
    QThread *removing_ = nullptr;
};

} // namespace mozaika::window
