// A board's changes told to screen readers.

#include "ui/board_announcer.h"

#include "desktop/announcer.h"

#include <QAccessible>
#include <QWidget>

namespace mozaika::ui {

namespace {

// Kept on the slot itself, where its accessible state is read.
constexpr char kPicked[] = "mozaikaPicked";

} // namespace

void BoardAnnouncer::cursorOn(QWidget *slot)
{
    desktop::announcer::focusSlot(slot);
    desktop::tellScreenReaders(slot, QAccessible::Focus);
}

void BoardAnnouncer::cursorLeft(const QWidget *panel)
{
    if (QWidget *focused = desktop::announcer::focusedSlot(); focused && focused->parentWidget() == panel)
        desktop::announcer::focusSlot(nullptr);
}

void BoardAnnouncer::picked(QWidget *slot)
{
    if (picked_ == slot)
        return;
    if (QWidget *before = picked_) {
        before->setProperty(kPicked, false);
        desktop::tellScreenReaders(before, QAccessible::StateChanged);
    }
    picked_ = slot;
    if (slot) {
        slot->setProperty(kPicked, true);
        desktop::tellScreenReaders(slot, QAccessible::StateChanged);
    }
}

void BoardAnnouncer::slotHolds(QWidget *slot, const QString &words)
{
    // Qt tells screen readers of a new name itself.
    if (words != slot->accessibleName())
        slot->setAccessibleName(words);
}

void BoardAnnouncer::say(const QString &news) { desktop::announcer::say(window_, news); }

bool BoardAnnouncer::isPicked(const QWidget *slot) { return slot && slot->property(kPicked).toBool(); }

} // namespace mozaika::ui
