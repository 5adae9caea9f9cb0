#pragma once

#include <QLineEdit>

#include <functional>

class CatalogueSession;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

// The media number box of the main window, with the number's rules: while
// the box has the focus it shows the plain number, selected; it takes digits
// and the editing keys, + and - step the number; when it is left the number
// must read as a number and is shown in its six-digit form, and a number
// typed for a new entry is checked against the catalogue.
class MediaNoBox : public QLineEdit {
    Q_OBJECT
public:
    MediaNoBox(CatalogueSession &session, QWidget *parent);

    // Whether the number shown is one typed for a new entry (then it is checked for duplicates).
    std::function<bool()> typedForNewEntry;

    // The main window routes the box's keys and focus here (it decides what
    // counts as entering and leaving the box).
    bool txtMediaNo_Key(QKeyEvent *key); // true when the key is consumed
    void txtMediaNo_GotFocus();
    void txtMediaNo_LostFocus();
    // False (after saying so) when the number does not read as a number and an entry is shown.
    bool ValidMediaNo();
    void CheckDuplicateMediaNo();
    // The warning for a media number another entry has.
    static void WarnDuplicate();

    bool FirstMediaNoFocus = false; // the first entering shows the number without selecting it
    bool MediaNoEdited = false;     // a key typed since the box was entered
    QString MediaNoOnFocus;         // the text when the box was entered

protected:
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CatalogueSession &m_session;
    // The click that brings the focus leaves the selection made on entering;
    // its press, drag and release are not caret moves.
    bool m_enteringClick = false;
    bool m_swallowingClick = false;
};
