#include "reports/FrmReportTitle.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "widgets/Help.h"
#include "db/DbError.h"
#include "session/CatalogueSession.h"
#include "widgets/TextBoxes.h"
#include "widgets/DesktopLook.h"
#include "widgets/Twips.h"
#include "widgets/TypingLimit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

using feedback::Buttons;
using feedback::Icon;

namespace {

constexpr int kTitleLength = 50;

} // namespace

FrmReportTitle::FrmReportTitle(CatalogueSession &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmReportTitle"));
    setWindowTitle(QStringLiteral("Report Title"));
    setModal(true);
    if (parent)
        setFont(parent->font());

    Label1 = new QLabel(QStringLiteral("Report Title:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    txtReportTitle = new QLineEdit(this);
    txtReportTitle->setObjectName(QStringLiteral("txtReportTitle"));
    txtReportTitle->setValidator(new TypingLimit(kTitleLength, txtReportTitle));
    Label1->setBuddy(txtReportTitle);

    CmdUpdate = new QPushButton(QStringLiteral("&Update"), this);
    CmdUpdate->setObjectName(QStringLiteral("CmdUpdate"));
    CmdUpdate->setDefault(true);

    CmdReturn = new QPushButton(QStringLiteral("&Return"), this);
    CmdReturn->setObjectName(QStringLiteral("CmdReturn"));
    for (QPushButton *b : {CmdUpdate, CmdReturn})
        b->setMinimumSize(std::max(TwipsToPixels(1215), b->sizeHint().width()), std::max(b->sizeHint().height(), TwipsToPixels(375)));

    lblMsgBar1 = new QLabel(this);
    lblMsgBar1->setObjectName(QStringLiteral("lblMsgBar1"));
    lblMsgBar1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A long message must not widen the window.
    lblMsgBar1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblMsgBar1->setMinimumHeight(lblMsgBar1->fontMetrics().height() + 2 * lblMsgBar1->frameWidth() + 2);

    // Caption, the box across the window, the two buttons at the right, the status line.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(TwipsToPixels(120), TwipsToPixels(120), TwipsToPixels(120), TwipsToPixels(90));
    page->setSpacing(TwipsToPixels(45));
    page->addWidget(Label1);
    page->addWidget(txtReportTitle);
    page->addSpacing(TwipsToPixels(90));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(TwipsToPixels(210));
    buttons->addStretch(1);
    buttons->addWidget(CmdUpdate);
    buttons->addWidget(CmdReturn);
    page->addLayout(buttons);
    page->addStretch(1);
    page->addWidget(lblMsgBar1);

    look::nameForScreenReaders(this);
    look::sizeToDesign(this, QSize(TwipsToPixels(6750), TwipsToPixels(1665)));

    connect(CmdUpdate, &QPushButton::clicked, this, &FrmReportTitle::CmdUpdate_Click);
    connect(CmdReturn, &QPushButton::clicked, this, &FrmReportTitle::CmdReturn_Click);
    connect(txtReportTitle, &QLineEdit::textChanged, this, [this] { setStatus(QString()); });
}

FrmReportTitle::~FrmReportTitle()
{
    m_session.reportTitle().CloseReportTitle();
}

void FrmReportTitle::setStatus(const QString &text)
{
    lblMsgBar1->setText(text);
    emit statusShown(text);
}

void FrmReportTitle::Form_Load()
{
    const std::optional<QString> stored = m_session.reportTitle().OpenReportTitle();
    if (!stored)
        txtReportTitle->clear();
    else
        txtReportTitle->setText(*stored);
    m_session.ShowMessage(QString());
    txtReportTitle->setFocus();
    SelectAllText(txtReportTitle);
}

bool FrmReportTitle::showModal()
{
    try {
        Form_Load();
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("Form_Load"),
                                                                   QStringLiteral("FrmReportTitle"))),
                         Buttons::OkOnly, Icon::Critical);
        return false;
    }
    exec();
    return true;
}

void FrmReportTitle::CmdUpdate_Click()
{
    try {
        const bool adding = m_session.reportTitle().StoreReportTitle(txtReportTitle->text());
        // Said only once the title is stored: a refused write claims nothing.
        if (adding)
            setStatus(QStringLiteral("Record Add"));
        setStatus(QStringLiteral("Record Updated"));
        CmdReturn->setFocus();
    } catch (const db::DbError &e) {
        feedback::msgBox(QStringLiteral("Error: ") + QString::number(e.number()) + QStringLiteral(" - ")
                             + e.description(),
                         Buttons::OkOnly, Icon::Critical);
    }
}

void FrmReportTitle::CmdReturn_Click()
{
    reject();
}

void FrmReportTitle::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        DisplayHelpOnHelp(this, 210);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes the window
}
