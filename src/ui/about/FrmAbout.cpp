#include "ui/about/FrmAbout.h"

#include "app/Midi.h"
#include "app/ModMain.h"
#include "ui/about/Gradient.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

const QColor kLinkColour(0, 0, 192);        // dark blue
const QColor kPressedColour(0, 255, 255);   // cyan
const QColor kVisitedWebColour(0, 128, 0);  // green

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

FrmAbout::FrmAbout(QWidget *parent, int lifetimeMilliseconds)
    // A dialog of the main window: the window manager keeps it above the
    // main window, but never above a window opened later (a modal editor
    // would otherwise open hidden behind it).
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      openLink([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("frmAbout"));

    const auto label = [this](const char *name, double pt, bool bold) {
        return serifLabel(this, name, QString(), pt, bold);
    };
    const auto line = [this](const char *name) {
        auto *l = new QFrame(this);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::HLine);
        l->setFrameShadow(QFrame::Sunken);
        return l;
    };

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(64, 64);
    lblTitle = label("lblTitle", 18, true);
    lblVersion = label("lblVersion", 11, true);
    Line1 = line("Line1");
    lblOwner = label("lblOwner", 10, false);
    lblOwner->setWordWrap(true);
    lblOwner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Its text ends in two line breaks; read as markup they are spacing and
    // leave no empty band under the notice (the notice and company name hold
    // no markup characters).
    lblOwner->setTextFormat(Qt::RichText);
    lblLicence = label("lblLicence", 9, false);
    lblLicence->setWordWrap(true);
    lblLicence->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMyWebSite = label("lblMyWebSite", 10, false);
    lblEmail = label("lblEmail", 10, false);
    for (QLabel *link : {lblMyWebSite, lblEmail}) {
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    Line2 = line("Line2");
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setMinimumSize(std::max(96, cmdOK->sizeHint().width()), std::max(30, cmdOK->sizeHint().height()));
    // Both the default and the cancel button: Enter and Esc close as OK does.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);

    // The logo with the title and version beside it; the notice, the
    // licence, the two links and OK below, between two lines.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(16, 16, 16, 14);
    page->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(16);
    head->addWidget(Image1, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(lblTitle);
    titles->addWidget(lblVersion);
    titles->addStretch(1);
    head->addLayout(titles, 1);
    page->addLayout(head);
    page->addWidget(Line1);
    page->addWidget(lblOwner);
    page->addWidget(lblLicence, 1);
    page->addWidget(lblMyWebSite);
    page->addWidget(lblEmail);
    page->addWidget(Line2);
    page->addWidget(cmdOK, 0, Qt::AlignRight);

    m_lifetime.setSingleShot(true);
    m_lifetime.setTimerType(Qt::PreciseTimer);
    m_lifetime.setInterval(lifetimeMilliseconds);
    connect(&m_lifetime, &QTimer::timeout, this, &QWidget::close);

    setFixedSize(4785 / 15, 4230 / 15);
    Form_Load();
    fitToTexts();
}

FrmAbout::~FrmAbout()
{
    Form_Unload();
}

QString FrmAbout::tuneFile()
{
    return tuneFile(modMain().WindowsDir, ProgramFilesPath());
}

QString FrmAbout::tuneFile(const QString &windowsDir, const QString &programFiles)
{
    // The tune lies in the system directory the program shares with others;
    // here that is the desktop's data directory (see GetWindowsDir). When it
    // is not there, the copy the program brings plays; when neither is, the
    // first is named (without a directory when none could be told) and the
    // window opens silently.
    const QString name = QStringLiteral("ZiriRar.Mid");
    const QString own = programFiles.isEmpty() ? QString() : programFiles + name;
    if (!QFileInfo::exists(windowsDir + name) && !own.isEmpty() && QFileInfo::exists(own))
        return own;
    return windowsDir + name;
}

void FrmAbout::Form_Load()
{
    // Nothing here may stop the window from opening: every step is plain
    // assignment, and the tune's commands report failure only by their result.
    const ModMain &g = modMain();
    PaintGradient(this, 30, 190, 200, 255, 170, 90);
    setWindowTitle(QStringLiteral("About ") + about::kProductName);
    lblTitle->setText(about::kProductName);
    lblVersion->setText(g.VersionText);
    lblOwner->setText(g.CopyrightText + QLatin1Char(' ') + g.CompanyText + QStringLiteral("\n\n"));
    lblLicence->setText(about::kLicenceNotice);
    lblMyWebSite->setText(about::kWebAddress);
    lblEmail->setText(about::kSalesMail);
    setTextColour(lblMyWebSite, kLinkColour);
    setTextColour(lblEmail, kLinkColour);
    Image1->setPixmap(QPixmap::fromImage(logoImage(64)));
    midi::sendCommand(QStringLiteral("Open ") + tuneFile() + QStringLiteral(" type sequencer alias ")
                      + QLatin1String(kTuneAlias));
    midi::sendCommand(QStringLiteral("play ") + QLatin1String(kTuneAlias) + QLatin1Char(' '));
}

void FrmAbout::fitToTexts()
{
    // The drawn width, wider when the desktop's font needs more, and the
    // height its texts take at that width, so no empty band is left; the
    // border stays fixed. The gradient is painted for the size the window ends with.
    layout()->activate();
    QSize size(4785 / 15, 4230 / 15);
    size.setWidth(std::max(size.width(), layout()->minimumSize().width()));
    lblOwner->setMinimumWidth(0);
    size.setHeight(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(size.width())
                                                 : layout()->minimumSize().height());
    if (size == this->size())
        return;
    setFixedSize(size);
    PaintGradient(this, 30, 190, 200, 255, 170, 90);
}

void FrmAbout::Form_Activate()
{
    // Each activation gives the window its full time again; the timer runs
    // in the event loop, so the window and the main window stay usable.
    m_lifetime.start();
}

void FrmAbout::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_lifetime.stop();
    midi::sendCommand(QStringLiteral("close ") + QLatin1String(kTuneAlias));
}

void FrmAbout::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || m_unloaded)
        return;
    // Losing the focus leaves the window open above the main window, its time
    // running on; coming back gives it its full time again.
    if (isActiveWindow())
        Form_Activate();
}

void FrmAbout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opened from a menu, it takes the focus, which starts its time.
    activateWindow();
}

void FrmAbout::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void FrmAbout::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        cmdOK->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool FrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    auto *link = qobject_cast<QLabel *>(watched);
    if (link != lblMyWebSite && link != lblEmail)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress)
        link_MouseDown(link);
    else if (event->type() == QEvent::MouseButtonRelease)
        link_MouseUp(link);
    return QWidget::eventFilter(watched, event);
}

void FrmAbout::link_MouseDown(QLabel *link)
{
    setTextColour(link, kPressedColour);
}

void FrmAbout::link_MouseUp(QLabel *link)
{
    const bool web = link == lblMyWebSite;
    setTextColour(link, web ? kVisitedWebColour : kLinkColour);
    const QUrl url = web ? QUrl(about::kWebAddress) : QUrl(QStringLiteral("mailto:") + about::kSalesMail);
    if (openLink)
        openLink(url); // a link that cannot be opened is not reported
}
