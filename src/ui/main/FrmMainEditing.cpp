// Moving through entries, noticing and saving edits, and the keys and focus
// of the fields and of the window.
#include "ui/main/FrmMain.h"

#include "app/Feedback.h"
#include "app/ModMain.h"
#include "widgets/Help.h"
#include "db/DbError.h"
#include "session/CatalogueSession.h"
#include "widgets/TextBoxes.h"
#include "ui/main/MainLookups.h"
#include "ui/main/MediaNoBox.h"
#include "ui/main/SeenBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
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

const int kDescriptionLimit = db::column(db::Col::Description).typingLimit;
const QString kNoRecordsToUpdate = QStringLiteral("No Records to Update, click the Add button to add a record.");

} // namespace

bool FrmMain::OfferToSave()
{
    if (!RecordChanged)
        return true;
    SaveRequested = false;
    return SaveChanges();
}

void FrmMain::connectEditing()
{
    connect(CmdFirst, &QPushButton::clicked, this, &FrmMain::CmdFirst_Click);
    connect(CmdLast, &QPushButton::clicked, this, &FrmMain::CmdLast_Click);
    connect(CmdNext, &QPushButton::clicked, this, &FrmMain::CmdNext_Click);
    connect(CmdPrev, &QPushButton::clicked, this, &FrmMain::CmdPrev_Click);
    connect(CmdBookmark, &QPushButton::clicked, &m_session.entries(), &Entries::GoToBookmark);
    connect(CmdUpdate, &QPushButton::clicked, this, &FrmMain::CmdUpdate_Click);

    for (const db::Column &c : db::mainColumns())
        if (c.box == db::Box::Text || c.box == db::Box::Stars || c.box == db::Box::Number
            || c.box == db::Box::Barcode)
            connect(static_cast<QLineEdit *>(m_fields[size_t(c.id)]), &QLineEdit::textChanged, this,
                    &FrmMain::MarkChanged);
    connect(dtpSeen, &SeenBox::edited, this, &FrmMain::MarkChanged);
    connect(txtMediaNo, &QLineEdit::textChanged, this, [this] {
        if (txtMediaNo->MediaNoEdited)
            MarkChanged();
    });
    connect(txtDescription->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { limitDescription(position, added); });
    connect(txtDescription, &QPlainTextEdit::textChanged, this, [this] {
        MarkChanged();
        if (lblDescriptionCount->isVisible()) // entering the box counts afresh
            updateDescriptionCount();
    });
    for (QComboBox *box : listBoxes()) {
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
    if (OfferToSave())
        m_session.entries().MoveToEnd(false);
}

void FrmMain::CmdLast_Click()
{
    if (OfferToSave())
        m_session.entries().MoveToEnd(true);
}

void FrmMain::CmdNext_Click()
{
    if (OfferToSave())
        m_session.entries().MoveNext();
}

void FrmMain::CmdPrev_Click()
{
    if (OfferToSave())
        m_session.entries().MovePrevious();
}

// ---- Saving -------------------------------------------------------------

void FrmMain::MarkChanged()
{
    if (!m_session.entries().InAddMode() && !LoadingRecord) {
        RecordChanged = true;
        setDefaultButton(CmdUpdate);
    } else {
        RecordChanged = false;
    }
}

void FrmMain::CmdUpdate_Click()
{
    feedback::BusyPointer busy;
    SaveRequested = true;
    SaveChanges();
}

bool FrmMain::SaveChanges()
{
    const auto noRecords = [this] {
        feedback::msgBox(kNoRecordsToUpdate, Buttons::OkOnly, Icon::Information);
        CmdAdd->setFocus();
    };
    qint64 rows = 0;
    try {
        rows = m_session.entries().mainRecordset().recordCount();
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

    if (!RecordChanged) {
        // Put the stored entry back; a Null leaves its field as it is.
        try {
            m_session.entries().shownRecordset().value(QStringLiteral("MediaNo")); // there is an entry to put back
            m_session.entries().dropCoverEdit(); // the stored cover comes back too
            const EntryValues stored = m_session.entries().currentEntry();
            showCover();
            const auto fields = entryFields();
            for (size_t i = 0; i < fields.size(); ++i)
                if (!stored[i].isNull())
                    setFieldText(fields[i], stored[i].toString());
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
    const auto notSaved = [this](const db::DbError &e) {
        // Nothing was stored: say so, and keep the edits where they are.
        feedback::msgBox(QStringLiteral("The changes to this entry could not be saved.\r\n\r\n%1\r\n\r\n"
                                        "Your changes are still shown. Make sure the catalogue file can be "
                                        "written, then click Update again.")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical, QStringLiteral("Update Record"));
        lblMsgBar1->setText(QStringLiteral("Record not saved"));
    };
    const auto typed = typedEntry();
    SaveResult result;
    try {
        result = m_session.entries().SaveEntry(typed);
    } catch (const db::DbError &e) {
        if (e.isNoCurrentRow()) {
            noRecords();
            RecordChanged = false;
            SaveRequested = true;
            return true;
        }
        notSaved(e);
        return false;
    }
    const bool settled = settleSave(result, typed);
    showCover(); // the cover as stored now, or the one kept on screen
    return settled;
}

bool FrmMain::settleSave(const SaveResult &result, const std::array<QString, db::kMainColumnCount> &typed)
{
    using Outcome = SaveResult::Outcome;
    switch (result.outcome) {
    case Outcome::Cancelled:
        // Nothing written; what was typed stays for another try.
        lblMsgBar1->setText(QStringLiteral("Record not saved"));
        return false;
    case Outcome::Dropped:
        lblMsgBar1->setText(QStringLiteral("Record not saved"));
        RecordChanged = false;
        SaveRequested = true;
        return false; // the user looks at what is stored before going on
    case Outcome::KeptStored: {
        // The stored entry is shown; the fields both changed keep what was
        // typed there, not saved, so nothing the user typed is lost.
        QStringList names;
        for (db::Col c : result.typedKept) {
            setFieldText(m_fields[size_t(c)], typed[size_t(c)]);
            names << QLatin1String(db::column(c).caption);
        }
        if (result.coverKept)
            names << QStringLiteral("Cover");
        RecordChanged = true;
        SaveRequested = true;
        setDefaultButton(CmdUpdate);
        lblMsgBar1->setText(QStringLiteral("Not saved: your %1").arg(names.join(QStringLiteral(", "))));
        return false;
    }
    case Outcome::Merged:
        lblMsgBar1->setText(QStringLiteral("Record Updated and merged"));
        break;
    case Outcome::Written:
    case Outcome::WroteMine:
    case Outcome::StoredAsNew:
        lblMsgBar1->setText(QStringLiteral("Record Updated"));
        break;
    }
    if (!m_session.entries().CriteriaMode())
        feedback::beep();
    RecordChanged = false;
    SaveRequested = true;
    return true;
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
    if (m_limitingDescription || LoadingRecord || added <= 0)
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

std::vector<QComboBox *> FrmMain::listBoxes() const
{
    std::vector<QComboBox *> boxes;
    for (const db::Column &c : db::mainColumns())
        if (c.box == db::Box::List)
            boxes.push_back(static_cast<QComboBox *>(m_fields[size_t(c.id)]));
    return boxes;
}

QComboBox *FrmMain::comboOwning(QWidget *w) const
{
    for (QComboBox *box : listBoxes())
        if (w == box || box->isAncestorOf(w))
            return box;
    return nullptr;
}

QComboBox *FrmMain::comboShowingSuggestions(QWidget *popup) const
{
    for (QComboBox *box : listBoxes())
        if (box->completer() && box->completer()->popup() == popup)
            return box;
    return nullptr;
}

bool FrmMain::suggestionKey(QComboBox *box, QKeyEvent *key)
{
    // The open list of suggestions keeps the arrows and its own Esc; the page
    // keys and Enter stay the window's, so they act on the first press.
    const int k = key->key();
    const bool page = k == Qt::Key_PageUp || k == Qt::Key_PageDown;
    const bool enter = (k == Qt::Key_Return || k == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier);
    if (!page && !enter)
        return false;
    box->completer()->popup()->hide();
    return Form_KeyDown(box->lineEdit(), key);
}

bool FrmMain::Form_KeyDown(QWidget *focus, QKeyEvent *key)
{
    CatalogueSession &s = m_session;
    switch (key->key()) {
    case Qt::Key_F1:
        DisplayHelpOnHelp(this, 10);
        return true;
    case Qt::Key_Escape:
        if (s.entries().InAddMode())
            LeaveAddMode(true);
        else
            s.progress().cancel(); // a long command running stops
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (!s.entries().InAddMode())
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
        // A scanner ends each barcode with Enter: it saves nothing, and the
        // next scan replaces the barcode.
        if (focus == txtBarcode) {
            txtBarcode->selectAll();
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
        return txtMediaNo->txtMediaNo_Key(key);
    if (field == txtRating)
        return txtRating_Key(key);
    if (field == txtDescription) {
        // Any key counts, even one that edits nothing; but the focus keys and
        // a modifier on its own (the Alt of an access key) never reach a text
        // box as typing.
        const int k = key->key();
        const bool notTheBoxs = k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Shift
            || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_AltGr || k == Qt::Key_Meta
            || k == Qt::Key_Super_L || k == Qt::Key_Super_R;
        if (!notTheBoxs)
            MarkChanged();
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
            txtMediaNo->txtMediaNo_GotFocus();
            return true;
        }
        txtMediaNo->txtMediaNo_LostFocus();
        return false;
    }
    if (!in) {
        if (field == CmbActor1 || field == CmbActor2)
            m_lookups->AutoAddActorFrom(static_cast<QComboBox *>(field));
        else if (field == CmbDirector)
            m_session.lookups().AutoAddDirector(CmbDirector->currentText());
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
