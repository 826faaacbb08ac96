#pragma once

class QCoreApplication;
class QTranslator;

namespace brevolta {

// Makes Qt's own texts (the buttons of the standard dialogs and message boxes, the file,
// folder and colour dialogs) Russian like the rest of the program, from Qt's translations
// folder. The program's own texts are written in Russian and are not translated. Returns the
// translator, owned by app, or null when Qt's Russian translation is not installed: those
// texts then stay in English.
QTranslator* installQtTranslations(QCoreApplication& app);

}  // namespace brevolta
