// Moving through entries, noticing and saving edits, the media number rules,
// and the keys of the fields and of the window.
#include "ui/main/FrmMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/MediaNumber.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "db/Recordset.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using feedback::Answer;
using feedback::Buttons;
using feedback::Icon;

namespace {

constexpr int kDescriptionLimit = 275;
const QString kNoCurrentRecord = QStringLiteral("No Current Record!");
const QString kNoRecordsToUpdate = QStringLiteral("No Records to Update, click the Add button to add a record.");

// Runs one statement of a command; a failure is handed to the command's own
// reaction and the command goes on with its next statement.
template <typename Fn, typename OnError> void statement(Fn &&fn, OnError &&onError)
{
    try {
        fn();
    } catch (const db::DbError &e) {
        onError(e);
    }
}

// Next and Previous report a missing row and go on with their next step.
void stepError(const db::DbError &e)
{
    if (e.isNoCurrentRow())
        feedback::msgBox(kNoCurrentRecord, Buttons::OkOnly, Icon::Critical, QStringLiteral("ERROR"));
}

} // namespace

bool FrmMain::OfferToSave()
{
    if (!RecordChanged)
        return true;
    SaveRequested = false;
    return SaveChanges();
}

db::Recordset &FrmMain::shownRecordset()
{
    ModMain &g = modMain();
    return g.CriteriaMode ? g.CriteriaRecordset : g.MainRecordset;
}

void FrmMain::connectEditing()
{
    connect(CmdFirst, &QPushButton::clicked, this, &FrmMain::CmdFirst_Click);
    connect(CmdLast, &QPushButton::clicked, this, &FrmMain::CmdLast_Click);
    connect(CmdNext, &QPushButton::clicked, this, &FrmMain::CmdNext_Click);
    connect(CmdPrev, &QPushButton::clicked, this, &FrmMain::CmdPrev_Click);
    connect(CmdBookmark, &QPushButton::clicked, this, &FrmMain::CmdBookmark_Click);
    connect(CmdUpdate, &QPushButton::clicked, this, &FrmMain::CmdUpdate_Click);

    connect(txtTitle, &QLineEdit::textChanged, this, &FrmMain::MarkChanged);
    connect(txtRating, &QLineEdit::textChanged, this, &FrmMain::MarkChanged);
    connect(txtMediaNo, &QLineEdit::textChanged, this, [this] {
        if (MediaNoEdited)
            MarkChanged();
    });
    connect(txtDescription->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { limitDescription(position, added); });
    connect(txtDescription, &QPlainTextEdit::textChanged, this, [this] {
        MarkChanged();
        if (lblDescriptionCount->isVisible()) // entering the box counts afresh
            updateDescriptionCount();
    });
    for (QComboBox *box : {CmbMediaType, CmbCategory, CmbRated, CmbActor1, CmbActor2}) {
        connect(box, &QComboBox::editTextChanged, this, &FrmMain::MarkChanged);
        connect(box, &QComboBox::activated, this, &FrmMain::MarkChanged);
    }
    connect(mnuHelpHelp, &QAction::triggered, this, [this] {
        // As if the user had pressed F1: the window's own key handling opens the help.
        QWidget *target = QApplication::focusWidget() && QApplication::focusWidget()->window() == this
            ? QApplication::focusWidget()
            : this;
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
    });
}

// ---- Navigation --------------------------------------------------------

void FrmMain::CmdFirst_Click()
{
    MoveToEnd(false);
}

void FrmMain::CmdLast_Click()
{
    MoveToEnd(true);
}

void FrmMain::MoveToEnd(bool last)
{
    db::Recordset &rs = shownRecordset();
    if (!OfferToSave())
        return;
    try {
        last ? rs.moveLast() : rs.moveFirst();
    } catch (const db::DbError &e) {
        if (e.isNoCurrentRow()) {
            feedback::beep();
            feedback::msgBox(kNoCurrentRecord, Buttons::OkOnly, Icon::Critical, QStringLiteral("ERROR"));
            return;
        }
        feedback::msgBox(QStringLiteral("Undetermined error occured!\r\nError = \"%1\"").arg(e.description()),
                         Buttons::OkOnly, Icon::Critical, QStringLiteral("ERROR"));
    }
    ShowCurrentRecord();
    feedback::beep(); // also when already there
    lblMsgBar1->setText(last ? QStringLiteral("Last Record") : QStringLiteral("First Record"));
}

void FrmMain::CmdNext_Click()
{
    db::Recordset &rs = shownRecordset();
    if (!OfferToSave())
        return;
    const auto onError = stepError;
    bool atEnd = false;
    statement([&] { atEnd = rs.eof(); }, onError);
    if (atEnd) {
        statement([&] { rs.moveLast(); }, onError);
        lblMsgBar1->setText(QStringLiteral("Last Record"));
    } else {
        statement([&] { rs.moveNext(); }, onError);
        bool passed = false;
        statement([&] { passed = rs.eof(); }, onError);
        if (passed) {
            feedback::beep();
            statement([&] { rs.moveLast(); }, onError);
            lblMsgBar1->setText(QStringLiteral("Last Record"));
        } else {
            lblMsgBar1->setText(QStringLiteral("Next Record"));
        }
    }
    ShowCurrentRecord();
}

void FrmMain::CmdPrev_Click()
{
    db::Recordset &rs = shownRecordset();
    if (!OfferToSave())
        return;
    const auto onError = stepError;
    const auto backToFirst = [&] {
        feedback::beep();
        statement([&] { rs.moveNext(); }, onError);
        ShowCurrentRecord();
        lblMsgBar1->setText(QStringLiteral("First Record"));
    };
    bool atStart = false;
    statement([&] { atStart = rs.bof(); }, onError);
    if (atStart) {
        backToFirst();
        return;
    }
    statement([&] { rs.movePrevious(); }, onError);
    ShowCurrentRecord();
    bool passed = false;
    statement([&] { passed = rs.bof(); }, onError);
    if (passed)
        backToFirst();
    else
        lblMsgBar1->setText(QStringLiteral("Previous Record"));
}

void FrmMain::CmdBookmark_Click()
{
    ModMain &g = modMain();
    // Every step runs; a bookmark whose entry is gone simply lands nowhere.
    try {
        g.MainRecordset.setBookmark(g.BookmarkPosition);
    } catch (const db::DbError &) {
    }
    ShowCurrentRecord();
    CmdBookmark->setEnabled(false);
    g.BookmarkHeld = false;
}

// ---- Saving -------------------------------------------------------------

void FrmMain::MarkChanged()
{
    if (!InAddMode && !modMain().LoadingRecord) {
        RecordChanged = true;
        setDefaultButton(CmdUpdate);
    } else {
        RecordChanged = false;
    }
}

void FrmMain::CmdUpdate_Click()
{
    SetBusyPointer(true);
    SaveRequested = true;
    SaveChanges();
    SetBusyPointer(false);
}

bool FrmMain::SaveChanges()
{
    ModMain &g = modMain();
    const auto noRecords = [this] {
        feedback::msgBox(kNoRecordsToUpdate, Buttons::OkOnly, Icon::Information);
        CmdAdd->setFocus();
    };
    qint64 rows = 0;
    try {
        rows = g.MainRecordset.recordCount();
    } catch (const db::DbError &) {
        rows = 0;
    }
    if (rows < 1) {
        noRecords();
        return true;
    }
    if (!SaveRequested) {
        const Answer a = feedback::msgBox(QStringLiteral("Changes have been made to record\r\nSave Changes?"),
                                          Buttons::YesNo, Icon::Question, QStringLiteral("Update Record"));
        if (a == Answer::No)
            RecordChanged = false;
    }
    db::Recordset &rs = shownRecordset();

    if (!RecordChanged) {
        // Put the stored entry back; a Null leaves its field as it is.
        try {
            const auto fields = entryFields();
            for (size_t i = 0; i < fields.size(); ++i) {
                const QVariant v = rs.value(QLatin1String(kEntryColumns[i]));
                if (!v.isNull())
                    setFieldText(fields[i], v.toString());
            }
        } catch (const db::DbError &e) {
            if (e.isNoCurrentRow()) {
                noRecords();
                RecordChanged = false;
                SaveRequested = true;
                return true;
            }
        }
        RecordChanged = false;
        SaveRequested = true;
        return true;
    }

    // A media number typed without its zeros is stored in the six-digit form,
    // whichever way the save was reached (the field may still have the focus).
    FormatMediaNo(txtMediaNo);
    try {
        writeFields(rs, true);
        rs.update();
    } catch (const db::DbError &e) {
        rs.cancelUpdate();
        if (e.isNoCurrentRow()) {
            noRecords();
            RecordChanged = false;
            SaveRequested = true;
            return true;
        }
        // Nothing was stored: say so, and keep the edits where they are.
        feedback::msgBox(QStringLiteral("The changes to this entry could not be saved.\r\n\r\n%1\r\n\r\n"
                                        "Your changes are still shown. Make sure the catalogue file can be "
                                        "written, then click Update again.")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical, QStringLiteral("Update Record"));
        lblMsgBar1->setText(QStringLiteral("Record not saved"));
        return false;
    }
    lblMsgBar1->setText(QStringLiteral("Record Updated"));
    if (!g.CriteriaMode)
        feedback::beep();
    RecordChanged = false;
    SaveRequested = true;
    return true;
}

// ---- Media number ---------------------------------------------------------

void FrmMain::CheckDuplicateMediaNo()
{
    ModMain &g = modMain();
    SetBusyPointer(true);
    if (txtMediaNo->text() != MediaNoOnFocus) {
        try {
            db::Recordset rs;
            rs.open(g.CatalogueConnection, QStringLiteral("Select MediaNo from Main where MediaNo = ?"),
                    db::CursorType::Static, db::LockType::ReadOnly, {txtMediaNo->text()});
            if (!rs.eof()) {
                feedback::beep();
                feedback::msgBox(QStringLiteral("Duplicate MediaNo Number!"));
            }
        } catch (const db::DbError &) {
            // A look-up that cannot run warns of nothing.
        }
    }
    SetBusyPointer(false);
}

void FrmMain::txtMediaNo_GotFocus()
{
    ModMain &g = modMain();
    MediaNoOnFocus = txtMediaNo->text();
    txtMediaNo->setText(QString::number(medianumber::numericValue(txtMediaNo->text())));
    if (!g.FirstMediaNoFocus) {
        SelectAllText(txtMediaNo);
    } else {
        g.FirstMediaNoFocus = false;
        txtMediaNo->deselect();
    }
}

void FrmMain::txtMediaNo_LostFocus()
{
    ModMain &g = modMain();
    // Leaving add mode moves the focus too; the number shown then is an
    // existing entry's, not one typed for a new entry.
    if (InAddMode && !m_leavingAddMode) {
        FormatMediaNo(txtMediaNo);
        CheckDuplicateMediaNo();
    }
    if (ValidMediaNo()) {
        if (g.FirstMediaNoFocus)
            g.FirstMediaNoFocus = false;
        FormatMediaNo(txtMediaNo);
        MediaNoEdited = false;
    }
}

bool FrmMain::txtMediaNo_Key(QKeyEvent *key)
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
        const qint64 v = medianumber::numericValue(txtMediaNo->text()) + (k == Qt::Key_Minus ? -1 : 1);
        txtMediaNo->setText(QString::number(std::max<qint64>(v, 0)));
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

// ---- Rating and description ------------------------------------------------

bool FrmMain::txtRating_Key(QKeyEvent *key)
{
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false; // Backspace, arrows, Tab and shortcuts as usual
    const QChar c = text.at(0);
    txtRating->insert(c == QLatin1Char(' ') || c == QLatin1Char('/') ? QString(QChar(0x00BD)) : QStringLiteral("*"));
    return true;
}

void FrmMain::updateDescriptionCount()
{
    lblDescriptionCount->setText(QString::number(kDescriptionLimit - txtDescription->toPlainText().size())
                                 + QStringLiteral(" characters"));
}

void FrmMain::limitDescription(int position, int added)
{
    // Typing and pasting stop at the limit; text the program puts there is whole.
    if (m_limitingDescription || modMain().LoadingRecord || added <= 0)
        return;
    const int length = txtDescription->document()->characterCount() - 1;
    const int excess = length - kDescriptionLimit;
    if (excess <= 0)
        return;
    m_limitingDescription = true;
    QTextCursor c(txtDescription->document());
    const int end = position + added;
    c.setPosition(end - std::min(excess, added));
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    m_limitingDescription = false;
}

// ---- Keys and focus -----------------------------------------------------------

QComboBox *FrmMain::comboOwning(QWidget *w) const
{
    for (QComboBox *box : {CmbMediaType, CmbCategory, CmbRated, CmbActor1, CmbActor2})
        if (w == box || box->isAncestorOf(w))
            return box;
    return nullptr;
}

bool FrmMain::Form_KeyDown(QWidget *focus, QKeyEvent *key)
{
    ModMain &g = modMain();
    switch (key->key()) {
    case Qt::Key_F1:
        DisplayHelpOnHelp(this, 10);
        return true;
    case Qt::Key_Escape:
        if (g.DeleteAllRunning)
            g.DeleteAllCancelled = true;
        if (InAddMode)
            LeaveAddMode(true);
        else
            EscPressed = true;
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (!InAddMode)
            (key->key() == Qt::Key_PageUp ? CmdPrev : CmdNext)->click();
        // The keys never move through a list; an empty list box gets one blank.
        if (QComboBox *box = comboOwning(QApplication::focusWidget() ? QApplication::focusWidget() : focus))
            if (box->currentText().isEmpty())
                box->setEditText(QStringLiteral(" "));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (key->modifiers() & Qt::ControlModifier) {
            if (focus == txtDescription) {
                txtDescription->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            return false;
        }
        if (auto *b = qobject_cast<QPushButton *>(focus)) {
            if (b->isEnabled())
                b->click();
            return true;
        }
        if (m_defaultButton && m_defaultButton->isEnabled() && m_defaultButton->isVisible()) {
            m_defaultButton->click();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool FrmMain::fieldKey(QWidget *field, QKeyEvent *key)
{
    if (field == txtMediaNo)
        return txtMediaNo_Key(key);
    if (field == txtRating)
        return txtRating_Key(key);
    if (field == txtDescription) {
        MarkChanged(); // any key counts, even one that edits nothing
        return false;
    }
    return false;
}

bool FrmMain::fieldFocus(QWidget *field, QEvent *event)
{
    const auto *focus = static_cast<QFocusEvent *>(event);
    const bool in = event->type() == QEvent::FocusIn;
    if (in && field == txtDescription && txtDescription->property(kCaretPending).toBool()) {
        txtDescription->setProperty(kCaretPending, false);
        txtDescription->setTextCursor(QTextCursor(txtDescription->document()));
    }
    // Another window or a menu taking the focus for a while is not leaving the
    // field, and getting it back is not entering it again.
    if (in) {
        if (m_logicalFocus == field)
            return false;
        m_logicalFocus = field;
    } else {
        if (focus->reason() == Qt::ActiveWindowFocusReason || focus->reason() == Qt::PopupFocusReason)
            return false;
        if (m_logicalFocus == field)
            m_logicalFocus = nullptr;
    }
    if (field == txtMediaNo) {
        if (in) {
            static_cast<QObject *>(field)->event(event); // let the box take the focus first
            txtMediaNo_GotFocus();
            return true;
        }
        txtMediaNo_LostFocus();
        return false;
    }
    if (!in) {
        if (field == CmbActor1 || field == CmbActor2)
            AutoAddActorFrom(static_cast<QComboBox *>(field));
    }
    if (field == txtDescription) {
        if (in) {
            updateDescriptionCount();
            lblDescriptionCount->show();
        } else {
            lblDescriptionCount->hide();
        }
    }
    return false;
}
