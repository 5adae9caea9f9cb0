#include "app/InputHold.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

int g_paused = 0; // boxes open inside a hold

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close: return true;
    default: return false;
    }
}

} // namespace

InputHold::InputHold()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // Handed on in the order given.
    for (Held &h : m_held)
        if (h.receiver)
            QCoreApplication::postEvent(h.receiver, h.event.release());
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    // Asking a window whether it takes a key before a shortcut does nothing:
    // the shortcut itself, or the key, is held.
    if (g_paused > 0 || !isUserInput(event->type()))
        return false;
    m_held.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

InputHold::Pause::Pause()
{
    ++g_paused;
}

InputHold::Pause::~Pause()
{
    --g_paused;
}
