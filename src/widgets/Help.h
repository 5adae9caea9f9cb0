#pragma once

#include <QString>
#include <functional>

class QWidget;

// Opens the help at a topic: the help viewer puts itself here at start-up,
// tests put a recorder.
using ShowHelp = std::function<void(QWidget *window, const QString &file, int context)>;
ShowHelp &showHelp();

// Opens the help file's topic for the window; a context of 9998 or more has no topic.
void DisplayHelpOnHelp(QWidget *window, qint32 contextNumber);
