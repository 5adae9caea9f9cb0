#include "app/Feedback.h"

#include "app/InputHold.h"

#include <QStringList>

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
UserInterface *g_ui = nullptr;

} // namespace

void setUserInterface(UserInterface *ui)
{
    g_ui = ui;
}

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

Answer msgBox(const QString &text, Buttons buttons, Icon icon, const QString &title, int defaultIndex,
              const QList<QString> &labels)
{
    const QList<Answer> choices = answersOf(buttons);
    const Answer def = choices.value(defaultIndex, choices.first());
    Shown shown{text, title.isEmpty() ? kAppTitle : title, icon, buttons, def, def, labels};

    TestState &s = state();
    if (s.enabled) {
        if (!s.answers.isEmpty())
            shown.answer = s.answers.takeFirst();
        else
            ++s.unanswered;
        s.boxes.append(shown);
        return shown.answer;
    }

    const InputHold::Pause answered; // the box takes its answer while commands wait
    return g_ui ? g_ui->showBox(shown) : def;
}

void beep()
{
    if (state().enabled) {
        ++state().beeps;
        return;
    }
    if (g_ui)
        g_ui->beep();
}

void setBusyPointer(bool busy)
{
    if (busy == g_busy)
        return;
    g_busy = busy;
    if (state().enabled || !g_ui)
        return;
    g_ui->showBusyPointer(busy);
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
    const InputHold::Pause answered;
    return g_ui ? g_ui->chooseFile(forSaving, title, startPath, filter, chosenFilter) : QString();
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
