#pragma once

#include "app/Feedback.h"

// The message boxes, file choosers, beep and busy pointer of the desktop,
// as the core asks for them (feedback::UserInterface).
class WidgetFeedback : public feedback::UserInterface {
public:
    feedback::Answer showBox(const feedback::Shown &box) override;
    void beep() override;
    QString chooseFile(bool forSaving, const QString &title, const QString &startPath,
                       const QString &filter, QString *chosenFilter) override;
    void showBusyPointer(bool busy) override;
};

// Makes the program's boxes real windows; start-up does this first.
void installWidgetFeedback();
