#include "gui/common/input_block.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::Close:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

InputBlock::InputBlock(std::vector<QWidget*> allowed) : allowed_(std::move(allowed)) {
    allowed_.erase(std::remove(allowed_.begin(), allowed_.end(), nullptr), allowed_.end());
    qApp->installEventFilter(this);
}

InputBlock::~InputBlock() {
    // What arrived during the last stretch of the run is still queued: deliver it to the
    // filter, which drops it, before letting input through again.
    allowed_.clear();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
}

bool InputBlock::Allowed(const QWidget* widget) const {
    // Up through the parents, across windows, so that a list's popup counts as its list's.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        for (const QWidget* allowed : allowed_) {
            if (w == allowed) {
                return true;
            }
        }
    }
    return false;
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!IsInput(type)) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) {
        // Closing an allowed window (the progress window) means "Прервать".
        for (const QWidget* allowed : allowed_) {
            if (allowed->isWindow() && watched == allowed->windowHandle()) {
                return false;
            }
        }
        // A window passes mouse and keys on to its widgets, which are filtered there; a
        // shortcut goes to its action and a close to the window, so those stop here.
        if (type != QEvent::Close && type != QEvent::Shortcut && type != QEvent::ShortcutOverride &&
            type != QEvent::ContextMenu) {
            return false;
        }
    } else if (Allowed(widget)) {
        return false;
    }
    event->ignore();
    return true;
}
