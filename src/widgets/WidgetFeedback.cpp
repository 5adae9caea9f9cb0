#include "widgets/WidgetFeedback.h"

#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

using feedback::Answer;
using feedback::Icon;

namespace {

QMessageBox::StandardButton standardOf(Answer a)
{
    switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Ignore: return QMessageBox::Ignore;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(Icon i)
{
    switch (i) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// A box or a chooser must be usable even while the busy pointer is up: the
// normal pointer while it shows, the busy one back after.
class NormalPointer {
public:
    NormalPointer() : m_wasBusy(feedback::busyPointer())
    {
        if (m_wasBusy)
            QApplication::restoreOverrideCursor();
    }
    ~NormalPointer()
    {
        if (m_wasBusy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    NormalPointer(const NormalPointer &) = delete;
    NormalPointer &operator=(const NormalPointer &) = delete;

private:
    bool m_wasBusy;
};

} // namespace

Answer WidgetFeedback::showBox(const feedback::Shown &shown)
{
    const QList<Answer> choices = feedback::answersOf(shown.buttons);
    NormalPointer pointer;
    QMessageBox box(iconOf(shown.icon), shown.title, shown.text, QMessageBox::NoButton, QApplication::activeWindow());
    for (qsizetype i = 0; i < choices.size(); ++i) {
        QPushButton *b = box.addButton(standardOf(choices[i]));
        if (i < shown.labels.size() && !shown.labels[i].isEmpty()) {
            // A button of its own says what it does; a Yes or No icon would say otherwise.
            b->setText(shown.labels[i]);
            b->setIcon(QIcon());
        }
    }
    box.setDefaultButton(standardOf(shown.defaultButton));
    if (choices.contains(Answer::Cancel))
        box.setEscapeButton(standardOf(Answer::Cancel));
    else if (choices.contains(Answer::No))
        box.setEscapeButton(standardOf(Answer::No));
    const int r = box.exec();
    for (Answer a : choices)
        if (r == standardOf(a))
            return a;
    return choices.contains(Answer::Cancel) ? Answer::Cancel : choices.last();
}

void WidgetFeedback::beep()
{
    QApplication::beep();
}

QString WidgetFeedback::chooseFile(bool forSaving, const QString &title, const QString &startPath,
                                   const QString &filter, QString *chosenFilter)
{
    NormalPointer pointer;
    QWidget *parent = QApplication::activeWindow();
    return forSaving ? QFileDialog::getSaveFileName(parent, title, startPath, filter, chosenFilter)
                     : QFileDialog::getOpenFileName(parent, title, startPath, filter, chosenFilter);
}

void WidgetFeedback::showBusyPointer(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void installWidgetFeedback()
{
    static WidgetFeedback ui;
    feedback::setUserInterface(&ui);
}
