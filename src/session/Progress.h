#pragma once

#include <QObject>

// The progress of a long command (the browse fill, Delete All Records, CSV
// export and import) and the user's wish to stop it. The command shows its
// steps here and asks, as it lets the window's events through, whether Esc
// asked it to stop; the window shows the steps and calls cancel().
class Progress : public QObject {
    Q_OBJECT
public:
    explicit Progress(QObject *parent = nullptr) : QObject(parent) {}

    // The user asked the running command to stop (Esc). Noted also when no
    // command runs; the next command begins without it.
    void cancel() { m_cancelled = true; }
    bool cancelRequested() const { return m_cancelled; }
    // A command begins, or goes on after the user declined to stop it.
    void clearCancel() { m_cancelled = false; }

    // Shown with a maximum, moved, hidden.
    void start(int maximum) { emit started(maximum); }
    void step(int value) { emit changed(value); }
    void finish() { emit finished(); }
    // Lets the window's events through (its paints, Esc); true when the
    // command is to stop.
    bool letEventsThrough();

signals:
    void started(int maximum);
    void changed(int value);
    void finished();

private:
    bool m_cancelled = false;
};
