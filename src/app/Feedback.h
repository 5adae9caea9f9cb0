#pragma once

#include <QList>
#include <QString>

// Message boxes, the beep, file choosers and the busy pointer. Everything the
// program says to the user in a box goes through here, so tests can answer the
// boxes and read back what was shown, and never wait on a real modal box.
//
// The core declares what it needs (UserInterface); the windows implement it
// and install it at start-up, so nothing below the windows needs a widget.
namespace feedback {

enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Buttons { OkOnly, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Answer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

inline const QString kAppTitle = QStringLiteral("The Reelquist");

struct Shown {
    QString text;
    QString title;      // the caption the box had
    Icon icon = Icon::None;
    Buttons buttons = Buttons::OkOnly;
    Answer defaultButton = Answer::Ok;
    Answer answer = Answer::Ok;
    // The buttons' own texts, in the order of answersOf(buttons); empty: the usual ones.
    QList<QString> labels;
};

// What the windows give the core to reach the user with. Installed once at
// start-up; until then (and in tests) boxes take their default answer.
class UserInterface {
public:
    virtual ~UserInterface() = default;
    // Shows the box (its title already filled in) and returns the button pressed.
    virtual Answer showBox(const Shown &box) = 0;
    virtual void beep() = 0;
    // Empty when the user declined.
    // The filter the user picked goes to chosenFilter, when given.
    virtual QString chooseFile(bool forSaving, const QString &title, const QString &startPath,
                               const QString &filter, QString *chosenFilter) = 0;
    virtual void showBusyPointer(bool busy) = 0;
};
// The interface the free functions below go through; nullptr uninstalls it.
void setUserInterface(UserInterface *ui);

// The buttons of a box, in the order they are offered.
QList<Answer> answersOf(Buttons buttons);

// Shows a box; an empty title shows the application title. defaultIndex picks
// the default among the buttons (0 = first). Returns the button pressed.
Answer msgBox(const QString &text, Buttons buttons = Buttons::OkOnly, Icon icon = Icon::None,
              const QString &title = {}, int defaultIndex = 0, const QList<QString> &labels = {});
void beep();
// Asks for a file to write (forSaving) or to read, starting at startPath;
// empty when the user declined. A file to write that exists is confirmed first.
// The filter the user picked (one of `filter`'s, ";;" apart) goes to `chosenFilter`.
QString chooseFile(bool forSaving, const QString &title, const QString &startPath, const QString &filter,
                   QString *chosenFilter = nullptr);
// Exactly true shows the busy pointer for the whole application; anything else
// restores the normal one.
void setBusyPointer(bool busy);
bool busyPointer();

// The busy pointer for as long as a command runs: shown when made, the normal
// pointer back when the command leaves, by any path. restore() gives it back
// earlier (before a closing message, say).
class BusyPointer {
public:
    BusyPointer() { setBusyPointer(true); }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
    void restore()
    {
        if (m_held)
            setBusyPointer(false);
        m_held = false;
    }

private:
    bool m_held = true;
};

// Test hooks.
namespace testing {
void enable();                 // boxes are never shown, beeps are counted
void reset();                  // forget answers, boxes and beeps
void answerNext(Answer a);     // queue the answer of the next box
// Queue the next file chosen (none queued: declined), and the filter picked
// with it (empty: the first of the filters).
void chooseFileNext(const QString &path, const QString &filter = {});
QList<Shown> boxes();          // every box since reset
Shown lastBox();
int beeps();
int unanswered();              // boxes that found no queued answer (they took their default)
} // namespace testing

} // namespace feedback
