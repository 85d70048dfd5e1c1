// The chooser of photos that «Добавить фото…» opens.

#include "mozaika-pictures-gui/photo_chooser.h"

#include "desktop/desktop.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace mozaika::window {

namespace {

// Sizes in the units a Russian reader knows («29,3 кБ», «4,8 МБ»), where
// Qt's own file dialog would say «29,3 KiB».
class RussianFileSizes : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        constexpr int kSizeColumn = 1;
        if (role == Qt::DisplayRole && index.column() == kSizeColumn)
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel()))
                if (const QModelIndex file = mapToSource(index); !files->isDir(file))
                    return QLocale(QLocale::Russian, QLocale::Russia)
                        .formattedDataSize(files->size(file), 1, QLocale::DataSizeTraditionalFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

std::unique_ptr<QFileDialog> makePhotoChooser(QWidget *parent, const QString &folder)
{
    auto chooser = std::make_unique<QFileDialog>(
        parent, QStringLiteral("Выберите фотографии"), folder,
        QStringLiteral("Фотографии (*.jpg *.jpeg *.png *.bmp *.JPG *.JPEG *.PNG *.BMP);;Все файлы (*)"));
    desktop::keepQtsFileDialogMemoryAsItWas(chooser.get());
    chooser->setFileMode(QFileDialog::ExistingFiles);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    // The system's own dialog (Windows) is left as it is; Qt's gets Russian
    // sizes and columns as wide as what they hold.
    auto *view = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *files = chooser->findChild<QFileSystemModel *>();
    if (!view || !files)
        return chooser;
    chooser->setProxyModel(new RussianFileSizes(chooser.get()));
    desktop::fitToScreen(chooser.get(), QSize(860, 520));
    QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
        for (int column = 1; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
    });
    return chooser;
}

QStringList choosePhotosInTheChooser(QWidget *parent, const QString &folder)
{
    const std::unique_ptr<QFileDialog> chooser = makePhotoChooser(parent, folder);
    return chooser->exec() == QDialog::Accepted ? chooser->selectedFiles() : QStringList();
}

} // namespace mozaika::window
