// Routes QTest's widget mouse events through the window system instead of straight to the widget.
#define QTEST_QPA_MOUSE_HANDLING

#include "real_mouse.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

QStringList RealClick(QWidget* widget, QPoint pos) {
    if (pos.isNull()) {
        pos = widget->rect().center();
    }
    QWindow* window = widget->window()->windowHandle();
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(pos));
    QStringList texts;
    bool released = false;
    // The box runs its own event loop; the timer acts from inside it as the user would.
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box->buttons().isEmpty()) {
            return;
        }
        if (!released) {
            released = true;
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        }
        texts.append(box->text());
        QAbstractButton* button = box->defaultButton();
        QTest::mouseClick(button != nullptr ? button : box->buttons().constFirst(), Qt::LeftButton);
    });
    user.start();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    if (!released) {
        released = true;
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    }
    // A window manager gives the activation back to the window below a closed box.
    QWidget* below = widget->window();
    if (!texts.isEmpty() && below->isVisible() && !below->isActiveWindow()) {
        QApplication::setActiveWindow(below);
        if (!QTest::qWaitForWindowActive(below)) {
            QTest::qFail("the window is not active after its message box", __FILE__, __LINE__);
        }
    }
    return texts;
}
