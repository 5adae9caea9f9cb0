#include "app/Feedback.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace feedback {
namespace {

struct TestState {
    bool enabled = false;
    QList<Answer> answers;
    QStringList files;
    QStringList filters; // the filter picked with each file queued
    QList<Shown> boxes;
    int beeps = 0;
    int unanswered = 0;
};

TestState &state()
{
    static TestState s;
    return s;
}

bool g_busy = false;

QList<Answer> answersOf(Buttons b)
{
    switch (b) {
    case Buttons::OkOnly: return {Answer::Ok};
    case Buttons::OkCancel: return {Answer::Ok, Answer::Cancel};
    case Buttons::AbortRetryIgnore: return {Answer::Abort, Answer::Retry, Answer::Ignore};
    case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::YesNo: return {Answer::Yes, Answer::No};
    case Buttons::RetryCancel: return {Answer::Retry, Answer::Cancel};
    }
    return {Answer::Ok};
}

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

} // namespace

Answer msgBox(const QString &text, Buttons buttons, Icon icon, const QString &title, int defaultIndex)
{
    const QList<Answer> choices = answersOf(buttons);
    const Answer def = choices.value(defaultIndex, choices.first());
    Shown shown{text, title.isEmpty() ? kAppTitle : title, icon, buttons, def, def};

    TestState &s = state();
    if (s.enabled) {
        if (!s.answers.isEmpty())
            shown.answer = s.answers.takeFirst();
        else
            ++s.unanswered;
        s.boxes.append(shown);
        return shown.answer;
    }

    // A box must be usable even while the busy pointer is up.
    const bool wasBusy = g_busy;
    if (wasBusy)
        QApplication::restoreOverrideCursor();
    QMessageBox box(iconOf(icon), shown.title, text, QMessageBox::NoButton, QApplication::activeWindow());
    for (Answer a : choices)
        box.addButton(standardOf(a));
    box.setDefaultButton(standardOf(def));
    if (choices.contains(Answer::Cancel))
        box.setEscapeButton(standardOf(Answer::Cancel));
    else if (choices.contains(Answer::No))
        box.setEscapeButton(standardOf(Answer::No));
    const int r = box.exec();
    if (wasBusy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    for (Answer a : choices)
        if (r == standardOf(a))
            return a;
    return choices.contains(Answer::Cancel) ? Answer::Cancel : choices.last();
}

void beep()
{
    if (state().enabled) {
        ++state().beeps;
        return;
    }
    QApplication::beep();
}

void setBusyPointer(bool busy)
{
    if (busy == g_busy)
        return;
    g_busy = busy;
    if (state().enabled)
        return;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool busyPointer()
{
    return g_busy;
}

QString chooseFile(bool forSaving, const QString &title, const QString &startPath, const QString &filter,
                   QString *chosenFilter)
{
    TestState &s = state();
    if (s.enabled) {
        const QString picked = s.filters.isEmpty() ? QString() : s.filters.takeFirst();
        if (chosenFilter)
            *chosenFilter = picked.isEmpty() ? filter.section(QStringLiteral(";;"), 0, 0) : picked;
        return s.files.isEmpty() ? QString() : s.files.takeFirst();
    }
    const bool wasBusy = g_busy;
    if (wasBusy)
        QApplication::restoreOverrideCursor();
    QWidget *parent = QApplication::activeWindow();
    const QString path = forSaving ? QFileDialog::getSaveFileName(parent, title, startPath, filter, chosenFilter)
                                   : QFileDialog::getOpenFileName(parent, title, startPath, filter, chosenFilter);
    if (wasBusy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    return path;
}

namespace testing {

void enable()
{
    state().enabled = true;
}

void reset()
{
    TestState &s = state();
    s.answers.clear();
    s.files.clear();
    s.filters.clear();
    s.boxes.clear();
    s.beeps = 0;
    s.unanswered = 0;
    g_busy = false;
}

void answerNext(Answer a)
{
    state().answers.append(a);
}

void chooseFileNext(const QString &path, const QString &filter)
{
    state().files.append(path);
    state().filters.append(filter);
}

QList<Shown> boxes()
{
    return state().boxes;
}

Shown lastBox()
{
    return state().boxes.isEmpty() ? Shown{} : state().boxes.last();
}

int beeps()
{
    return state().beeps;
}

int unanswered()
{
    return state().unanswered;
}

} // namespace testing
} // namespace feedback
