#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;

// While it lives, the keys, clicks, shortcuts and closes the user gives the
// program's windows are held, not acted on, and handed on in order when it
// goes: for work that lets the windows paint while it runs (opening a
// catalogue, with its upgrade) but must not have a command run inside it.
// The user's commands wait until it ends. A message box or file chooser
// shown meanwhile takes the user's answer as always (Pause).
class InputHold : public QObject {
    Q_OBJECT
public:
    InputHold();
    ~InputHold() override;
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;

    // Lets input through while it lives (a box the work asks its question in).
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> m_held;
};
