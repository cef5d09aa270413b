// Mouse clicks that travel the way a real mouse's do: through the window system into the window,
// so a modal box blocks them as it does under a window manager.
#pragma once

#include <QPoint>
#include <QStringList>

class QWidget;

// Presses and releases the left button on widget at pos (its centre by default). A message box
// the press opens is up when the button comes back, so that release goes to the blocked window
// and is lost, as on a real desktop; the box is then closed by a click on its default button.
// Boxes opened by the release are closed the same way. Returns the texts of the boxes closed.
QStringList RealClick(QWidget* widget, QPoint pos = QPoint());
