#pragma once

// The drop-down list of a mode's pictures.

#include "ui/framework.h"

#include <QComboBox>
#include <QFocusEvent>
#include <functional>

namespace mozaika::ui {

// A drop-down list: entries only, no free text.
class ComboBox : public QComboBox {
    Q_OBJECT

public:
    ComboBox(QWidget *parent, const QString &name, QRect geometry);

    // Adds an entry without selecting it when nothing is selected. An entry of
    // more than kShownEntryLength characters is shown cut short; entry() still
    // gives it whole.
    void addEntry(const QString &text);
    QString entry(int index) const;
    QString selectedEntry() const { return entry(currentIndex()); }
    static constexpr int kShownEntryLength = 500;
    // Background of the box and its list, and the colour of the text.
    void setColours(QRgb background, QRgb text);

    // The player picked an entry (mouse, arrow keys, wheel); not fired when the
    // program fills the list or changes the selection. In the closed box the
    // arrows (Left and Right like Up and Down), Home, End and the page keys
    // move the selection; in the open list each of them picks the entry it
    // reaches at once, closing the list, as a click on it does.
    std::function<void(ComboBox *sender)> onChange;
    // A typed character; setting it to a null QChar discards it.
    std::function<void(ComboBox *sender, QChar &key)> onKeyPress;

    void showPopup() override;

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Holding the keyboard from Tab, it shows so as a Windows drop-down list
    // does: its text highlighted. A click gives it the keyboard and shows
    // nothing new, as before.
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool keyboardFocus_ = false;
    bool filterCharacter(QKeyEvent *event);
    // The entry a navigation key reaches in the open list, or -1.
    int entryReachedBy(int key) const;
    void pick(int index);
    void tellChange();
};

} // namespace mozaika::ui
