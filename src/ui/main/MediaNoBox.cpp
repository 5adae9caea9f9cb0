#include "ui/main/MediaNoBox.h"

#include "app/Feedback.h"
#include "db/MediaNumber.h"
#include "db/DbError.h"
#include "session/CatalogueSession.h"
#include "widgets/TextBoxes.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <memory>

using feedback::Buttons;
using feedback::Icon;

MediaNoBox::MediaNoBox(CatalogueSession &session, QWidget *parent) : QLineEdit(parent), m_session(session)
{
    // A number is typed, never pasted (the paste keys are refused too): a
    // dropped or pasted text would change it without marking the entry edited.
    setAcceptDrops(false);
}

void MediaNoBox::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // Found by name where Qt names it, else by the paste keys shown beside it.
    const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste") || a->text().section(QLatin1Char('\t'), 1) == pasteKeys)
            a->setEnabled(false);
    menu->exec(event->globalPos());
}

bool MediaNoBox::ValidMediaNo()
{
    bool atEnd = true;
    try {
        atEnd = m_session.entries().mainRecordset().eof();
    } catch (const db::DbError &) {
        atEnd = true; // nothing open: there is no entry to guard
    }
    if (atEnd || medianumber::readsAsNumber(text()))
        return true;
    feedback::msgBox(QStringLiteral("Please enter a valid number."), Buttons::OkOnly, Icon::Information);
    setFocus();
    return false;
}

void MediaNoBox::CheckDuplicateMediaNo()
{
    feedback::BusyPointer busy;
    if (text() != MediaNoOnFocus && m_session.entries().MediaNoExists(text()))
        WarnDuplicate();
}

void MediaNoBox::WarnDuplicate()
{
    feedback::beep();
    feedback::msgBox(QStringLiteral("Duplicate MediaNo Number!"));
}

void MediaNoBox::txtMediaNo_GotFocus()
{
    MediaNoOnFocus = text();
    setText(QString::number(medianumber::numericValue(text())));
    if (!FirstMediaNoFocus) {
        SelectAllText(this);
    } else {
        FirstMediaNoFocus = false;
        deselect();
    }
}

void MediaNoBox::txtMediaNo_LostFocus()
{
    if (typedForNewEntry && typedForNewEntry()) {
        FormatMediaNo(this);
        CheckDuplicateMediaNo();
    }
    if (ValidMediaNo()) {
        if (FirstMediaNoFocus)
            FirstMediaNoFocus = false;
        FormatMediaNo(this);
        MediaNoEdited = false;
    }
}

bool MediaNoBox::txtMediaNo_Key(QKeyEvent *key)
{
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers();

    // Keys that move the focus, belong to the window or are shortcuts pass untouched.
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return || k == Qt::Key_Enter
        || k == Qt::Key_Escape || k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt
        || k == Qt::Key_Meta || (mods & Qt::AltModifier))
        return false;
    const bool paste = key->matches(QKeySequence::Paste);
    if ((mods & Qt::ControlModifier) && !paste)
        return false; // copy, select all, undo ...

    // Every key with a character counts as typing in the field, kept or not.
    const bool character = !key->text().isEmpty();
    const bool step = k == Qt::Key_Plus || k == Qt::Key_Equal || k == Qt::Key_Minus;
    if (step && !paste) {
        const qint64 v = medianumber::numericValue(text()) + (k == Qt::Key_Minus ? -1 : 1);
        setText(QString::number(std::max<qint64>(v, 0)));
        if (character)
            MediaNoEdited = true;
        return true;
    }
    if (character)
        MediaNoEdited = true;
    const bool digit = k >= Qt::Key_0 && k <= Qt::Key_9 && !paste;
    const bool editing = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down
        || k == Qt::Key_Delete || k == Qt::Key_Backspace || k == Qt::Key_Home || k == Qt::Key_End;
    if (digit || editing)
        return false; // typed or edited as usual
    return true;      // letters, blanks, punctuation, a keyboard paste: never typed
}

void MediaNoBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason)
        return;
    // The press that gave the focus arrives straight after; anything later is
    // a click of its own.
    m_enteringClick = true;
    QTimer::singleShot(0, this, [this] { m_enteringClick = false; });
}

void MediaNoBox::mousePressEvent(QMouseEvent *event)
{
    if (m_enteringClick && hasSelectedText()) {
        m_enteringClick = false;
        m_swallowingClick = true;
        event->accept();
        return;
    }
    m_enteringClick = false;
    QLineEdit::mousePressEvent(event);
}

void MediaNoBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_swallowingClick) {
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void MediaNoBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_swallowingClick) {
        m_swallowingClick = false;
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
