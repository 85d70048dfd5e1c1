// Which modes a picture goes from.

#include "mozaika-pictures-gui/removal_question.h"

#include "mozaika-pictures-gui/texts.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mozaika::window {

// Asks in a modal dialog which modes a picture should go from and returns the answer as one flag
// per row of the mode table. Only the modes flagged in `in` get a box. Nothing is removed here:
// the caller acts on the result. An empty optional means the player kept the picture, while an
// array of all false means the removal was confirmed with every box unticked.
std::optional<std::array<bool, kModeCount>> askWhichModesToRemove(QWidget *parent, const QString &name,
                                                                  const std::array<bool, kModeCount> &in)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Мои картинки"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *question = new QLabel(QStringLiteral("Удалить картинку «%1»? Фотография, из которой она сделана, останется "
                                               "на месте.")
                                    .arg(name),
                                &dialog);
    question->setWordWrap(true);
    layout->addWidget(question);
    layout->addWidget(new QLabel(QStringLiteral("Из каких мозаик:"), &dialog));
    // Indexed by mode row, so a mode the picture is not in leaves a null pointer, which the
    // reading loop below must test for.
    std::array<QCheckBox *, kModeCount> boxes{};
    for (int row = 0; row < int(kModeCount); ++row) {
        if (!in[size_t(row)])
            continue;
        boxes[size_t(row)] = new QCheckBox(modeCaption(row), &dialog);
        boxes[size_t(row)]->setChecked(true);
        layout->addWidget(boxes[size_t(row)]);
    }
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *remove = buttons->addButton(QStringLiteral("Удалить"), QDialogButtonBox::DestructiveRole);
    QPushButton *keep = buttons->addButton(QStringLiteral("Оставить"), QDialogButtonBox::RejectRole);
    keep->setDefault(true);
    keep->setFocus();
    layout->addWidget(buttons);
    // A button of the destructive role sets off neither accepted nor rejected of the box, so its
    // click is connected directly.
    QObject::connect(remove, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(keep, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Escape or closing the window also rejects, so both count as keeping the picture.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::array<bool, kModeCount> chosen{};
    // With boxes for rows 1 and 3 and row 3 unticked, only chosen[1] is true.
    for (int row = 0; row < int(kModeCount); ++row)
        chosen[size_t(row)] = boxes[size_t(row)] && boxes[size_t(row)]->isChecked();
    return chosen;
}

} // namespace mozaika::window
