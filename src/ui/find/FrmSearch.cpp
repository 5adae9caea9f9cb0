#include "ui/find/FrmSearch.h"

#include "app/Feedback.h"
#include "app/ModMain.h"
#include "widgets/Help.h"
#include "db/MainTable.h"
#include "db/Statements.h"
#include "session/CatalogueSession.h"
#include "widgets/TextBoxes.h"
#include "widgets/DesktopLook.h"
#include "widgets/Twips.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

using feedback::Buttons;
using feedback::Icon;

namespace {

// The fields that can be searched, in the list's alphabetical order.
QList<const db::Column *> searchFields()
{
    QList<const db::Column *> fields;
    for (const db::Column &c : db::mainColumns())
        if (c.searchCaption)
            fields.append(&c);
    std::sort(fields.begin(), fields.end(), [](const db::Column *a, const db::Column *b) {
        return qstrcmp(a->searchCaption, b->searchCaption) < 0;
    });
    return fields;
}

} // namespace

FrmSearch::FrmSearch(CatalogueSession &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmSearch"));
    setWindowTitle(QStringLiteral("Movie Search - Goto a Record"));
    setModal(true);
    if (parent)
        setFont(parent->font());

    lblField = new QLabel(QStringLiteral("&Sort Field"), this);
    lblField->setObjectName(QStringLiteral("lblField"));
    CmbField = new QComboBox(this);
    CmbField->setObjectName(QStringLiteral("CmbField"));
    lblField->setBuddy(CmbField);

    lblSearch_To = new QLabel(QStringLiteral("&Text to Search"), this);
    lblSearch_To->setObjectName(QStringLiteral("lblSearch_To"));
    lblFrom = new QLabel(QStringLiteral("&From"), this);
    lblFrom->setObjectName(QStringLiteral("lblFrom"));
    const auto box = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(15);
        e->installEventFilter(this);
        return e;
    };
    txtSearchString = box("txtSearchString");
    txtFrom = box("txtFrom");
    txtTo = box("txtTo");
    lblSearch_To->setBuddy(txtSearchString);
    lblFrom->setBuddy(txtFrom);
    // The captions over the boxes change with the search type; the names a
    // screen reader announces stay those of the boxes.
    txtSearchString->setAccessibleName(QStringLiteral("Text to Search"));
    txtFrom->setAccessibleName(QStringLiteral("From"));
    txtTo->setAccessibleName(QStringLiteral("To"));
    lblFrom->hide();
    txtFrom->hide();
    txtTo->hide();

    Frame1 = new QGroupBox(QStringLiteral("Search Type"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    optGotoRecord = new QRadioButton(QStringLiteral("&Go to a Record"), Frame1);
    optGotoRecord->setObjectName(QStringLiteral("optGotoRecord"));
    optGotoRecord->setChecked(true);
    optSetCriteria = new QRadioButton(QStringLiteral("Set a &Criteria"), Frame1);
    optSetCriteria->setObjectName(QStringLiteral("optSetCriteria"));
    auto *types = new QVBoxLayout(Frame1);
    types->addWidget(optGotoRecord);
    types->addWidget(optSetCriteria);

    CmdSearch = new QPushButton(QStringLiteral("S&earch"), this);
    CmdSearch->setObjectName(QStringLiteral("CmdSearch"));
    CmdSearch->setDefault(true);
    CmdAbort = new QPushButton(QStringLiteral("&Return"), this);
    CmdAbort->setObjectName(QStringLiteral("CmdAbort"));
    for (QPushButton *b : {CmdSearch, CmdAbort})
        b->setMinimumSize(std::max(TwipsToPixels(1215), b->sizeHint().width()), std::max(b->sizeHint().height(), TwipsToPixels(375)));

    // The field list on the left, the boxes to its right (one wide box, or
    // From and To side by side); the search type below the list and the two
    // buttons at the bottom right, as drawn.
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(TwipsToPixels(240), TwipsToPixels(180), TwipsToPixels(240), TwipsToPixels(240));
    m_grid->setHorizontalSpacing(TwipsToPixels(210));
    m_grid->addWidget(lblField, 0, 0);
    m_grid->addWidget(lblFrom, 0, 1);
    m_grid->addWidget(lblSearch_To, 0, 1, 1, 2);
    m_grid->addWidget(CmbField, 1, 0);
    m_grid->addWidget(txtSearchString, 1, 1, 1, 2);
    m_grid->addWidget(txtFrom, 1, 1);
    m_grid->addWidget(txtTo, 1, 2);
    m_grid->setRowMinimumHeight(2, TwipsToPixels(240));
    m_grid->addWidget(Frame1, 3, 0, 2, 1);
    m_grid->addWidget(CmdSearch, 4, 1, Qt::AlignBottom);
    m_grid->addWidget(CmdAbort, 4, 2, Qt::AlignBottom);
    m_grid->setColumnStretch(0, 2400);
    m_grid->setColumnStretch(1, 1650);
    m_grid->setColumnStretch(2, 1650);
    m_grid->setRowStretch(3, 1);

    for (const db::Column *c : searchFields())
        CmbField->addItem(QLatin1String(c->searchCaption));
    // The films out, by the borrower's name.
    CmbField->addItem(QStringLiteral("BORROWER"));
    // The list opens on the category, as it always has (no longer first of the names).
    CmbField->setCurrentIndex(std::max(0, CmbField->findText(QLatin1String(db::column(db::Col::Category).searchCaption))));
    SetFieldTag();
    look::nameForScreenReaders(this);
    look::sizeToDesign(this, QSize(TwipsToPixels(6690), TwipsToPixels(2910)));

    // However an option gets chosen (mouse, keys, a screen reader's action), the mode follows.
    connect(optGotoRecord, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetSearchType(true);
    });
    connect(optSetCriteria, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetSearchType(false);
    });
    connect(CmdSearch, &QPushButton::clicked, this, &FrmSearch::CmdSearch_Click);
    connect(CmdAbort, &QPushButton::clicked, this, &FrmSearch::CmdAbort_Click);
    connect(CmbField, &QComboBox::currentIndexChanged, this, [this] { SetFieldTag(); });
}

QString FrmSearch::fieldTag() const
{
    return CmbField->property("Tag").toString();
}

void FrmSearch::SetFieldTag()
{
    for (const db::Column *c : searchFields())
        if (CmbField->currentText() == QLatin1String(c->searchCaption))
            CmbField->setProperty("Tag", QLatin1String(c->searchTag));
    if (CmbField->currentText() == QLatin1String("BORROWER"))
        CmbField->setProperty("Tag", db::sql::kBorrowerField);
}

void FrmSearch::CheckFieldType()
{
    if (CmbField->currentText().toUpper() == QLatin1String("MEDIA NUMBER"))
        FormatMediaNo(txtSearchString);
}

void FrmSearch::placeCaptionOver(QLineEdit *box)
{
    m_grid->removeWidget(lblSearch_To);
    if (box == txtTo)
        m_grid->addWidget(lblSearch_To, 0, 2);
    else
        m_grid->addWidget(lblSearch_To, 0, 1, 1, 2);
}

void FrmSearch::SetSearchType(bool gotoRecord)
{
    if (gotoRecord) {
        optSetCriteria->setChecked(false);
        optGotoRecord->setChecked(true);
        CmbField->show();
        txtSearchString->show();
        lblFrom->hide();
        txtFrom->hide();
        txtTo->hide();
        setWindowTitle(QStringLiteral("Movie Search - Goto a Record"));
        lblField->setText(QStringLiteral("&Sort Field"));
        lblSearch_To->setText(QStringLiteral("&Text To Search"));
        placeCaptionOver(txtSearchString);
        lblSearch_To->setBuddy(txtSearchString);
        txtSearchString->setFocus();
    } else {
        optGotoRecord->setChecked(false);
        optSetCriteria->setChecked(true);
        txtSearchString->hide();
        txtFrom->show();
        txtTo->show();
        setWindowTitle(QStringLiteral("Movie Search - Set a Criteria"));
        lblField->setText(QStringLiteral("&Sort Field"));
        lblFrom->show();
        lblSearch_To->setText(QStringLiteral("&To"));
        placeCaptionOver(txtTo);
        lblSearch_To->setBuddy(txtTo);
        txtFrom->setFocus();
    }
}

void FrmSearch::CmdSearch_Click()
{
    const bool gotoRecord = optGotoRecord->isChecked();
    if (gotoRecord) {
        if (txtSearchString->text().isEmpty()) {
            feedback::beep();
            feedback::msgBox(QStringLiteral("Enter a value to search for."));
            txtSearchString->setFocus();
            return;
        }
        CheckFieldType();
    } else if (txtFrom->text().isEmpty() || txtTo->text().isEmpty()) {
        feedback::beep();
        feedback::msgBox(QStringLiteral("Enter a 'FROM' and 'TO' value to search!"));
        txtFrom->setFocus();
        return;
    }
    SetFieldTag();
    using Result = Finding::SearchResult;
    const Result result = gotoRecord ? m_session.finding().GoToEntry(fieldTag(), txtSearchString->text())
                                     : m_session.finding().EnterCriteria(fieldTag(), txtFrom->text(), txtTo->text());
    if (result == Result::Found) {
        hide();
    } else if (result == Result::NotFound) {
        if (gotoRecord) {
            txtSearchString->setFocus();
            SelectAllText(txtSearchString);
        } else {
            txtFrom->setFocus();
        }
    }
}

void FrmSearch::CmdAbort_Click()
{
    m_session.finding().CancelSearch();
    hide();
}

void FrmSearch::reject()
{
    CmdAbort_Click(); // Esc
}

void FrmSearch::closeEvent(QCloseEvent *event)
{
    // The close box destroys the window and changes nothing else; the next
    // opening starts afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}

bool FrmSearch::event(QEvent *e)
{
    // The field list gets the focus when the window comes up, not each time
    // it is active again: after a message box the focus stays where it was put.
    if (e->type() == QEvent::Show)
        m_focusFieldList = true;
    if (e->type() == QEvent::WindowActivate && m_focusFieldList) {
        m_focusFieldList = false;
        CmbField->setFocus();
    }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F1) {
        DisplayHelpOnHelp(this, 320);
        return true;
    }
    return QDialog::event(e);
}

bool FrmSearch::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        QDialog::eventFilter(watched, event);
        static_cast<QObject *>(box)->event(event);
        SelectAllText(box);
        return true;
    }
    if (box == txtSearchString && event->type() == QEvent::FocusOut)
        CheckFieldType();
    if (box && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        DisplayHelpOnHelp(this, 320);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
