// Qt's own texts in Russian: the file and colour dialogs, their questions, the standard buttons
// and the context menu of a text field, whatever the user's locale is.
#pragma once

// Installs Qt's Russian translation (qtbase_ru.qm from Qt's translations folder) into the running
// application; false when it is missing, and Qt's own texts then stay English.
bool InstallQtRussian();
