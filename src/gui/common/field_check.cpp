#include "gui/common/field_check.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

void SelectAll(QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->selectAll();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        spin->selectAll();
    }
}

} // namespace

FieldCheck::FieldCheck(QWidget* window) : QObject(window), window_(window) {
    // Presses anywhere in the window must be seen before they are delivered, including on
    // widgets created later (pages, in-place editors), hence the application-wide filter.
    qApp->installEventFilter(this);
}

FieldCheck::~FieldCheck() {
    qApp->removeEventFilter(this);
}

void FieldCheck::Add(QWidget* field, Check check) {
    // The application-wide filter also sees the field's focus-out.
    fields_.push_back(Field{field, std::move(check)});
}

void FieldCheck::AddCloseButton(QAbstractButton* button) {
    button->setFocusPolicy(Qt::NoFocus);
    closeButtons_.push_back(button);
}

bool FieldCheck::CheckFocused() {
    Field* field = FindField(QApplication::focusWidget());
    return field == nullptr || Run(*field);
}

FieldCheck::Field* FieldCheck::FindField(const QWidget* widget) {
    for (Field& field : fields_) {
        if (widget != nullptr && field.widget.data() == widget) {
            return &field;
        }
    }
    return nullptr;
}

bool FieldCheck::InWindow(const QWidget* widget) const {
    return widget != nullptr && widget->window() == window_;
}

bool FieldCheck::IsCloseButton(const QWidget* widget) const {
    return std::any_of(closeButtons_.begin(), closeButtons_.end(), [widget](const QWidget* b) {
        return b == widget || b->isAncestorOf(widget);
    });
}

bool FieldCheck::Run(Field& field) {
    checking_ = true;
    const bool accepted = field.check();
    checking_ = false;
    if (!accepted && field.widget != nullptr && field.widget->isVisible()) {
        field.widget->setFocus(Qt::OtherFocusReason);
        // The refused text is selected, so that typing replaces it instead of adding to it.
        // A refused focus-out is still being delivered and the field's own handler deselects
        // after this returns, hence the second, later selection.
        SelectAll(field.widget);
        QMetaObject::invokeMethod(
            field.widget,
            [widget = field.widget] {
                // The window may not be active again yet after the message box.
                if (widget != nullptr && widget->window()->focusWidget() == widget) {
                    SelectAll(widget);
                }
            },
            Qt::QueuedConnection);
    }
    return accepted;
}

bool FieldCheck::eventFilter(QObject* watched, QEvent* event) {
    if (checking_ || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::FocusOut: {
        Field* field = FindField(widget);
        if (field == nullptr || !window_->isVisible()) {
            return false;
        }
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Activation changes (a message box, another window, closing) and menus are not leaving
        // the field; only a move to another widget of this window is.
        const bool leaving = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                             reason == Qt::BacktabFocusReason ||
                             reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
        QWidget* next = QApplication::focusWidget();
        if (!leaving || !InWindow(next) || next == widget) {
            return false;
        }
        if (!Run(*field) && reason == Qt::MouseFocusReason) {
            swallowPressOn_ = next;
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!InWindow(widget)) {
            return false;
        }
        // A release belongs to the latest press. The release of a refused press usually comes
        // while the warning is up, goes to this blocked window and is lost; it must not take
        // the release of this new press instead.
        swallowReleaseOn_ = nullptr;
        if (swallowPressOn_ != nullptr) {
            QWidget* target = swallowPressOn_;
            swallowPressOn_ = nullptr;
            if (target == widget || target->isAncestorOf(widget)) {
                swallowReleaseOn_ = widget;
                return true;
            }
        }
        // A press that does not move the focus (a label, a tab, a tool button) still counts as
        // leaving the field: the check runs first and a refusal drops the press.
        QWidget* focused = QApplication::focusWidget();
        Field* field = FindField(focused);
        if (field == nullptr || focused == widget || focused->isAncestorOf(widget) ||
            IsCloseButton(widget)) {
            return false;
        }
        if (Run(*field)) {
            return false;
        }
        swallowReleaseOn_ = widget;
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (swallowReleaseOn_ != nullptr && swallowReleaseOn_ == widget) {
            swallowReleaseOn_ = nullptr;
            return true;
        }
        return false;
    default:
        return false;
    }
}
