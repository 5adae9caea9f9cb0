#include "session/Progress.h"

#include <QCoreApplication>

bool Progress::letEventsThrough()
{
    QCoreApplication::processEvents();
    return m_cancelled;
}
