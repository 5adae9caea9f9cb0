#include "ui/shell/HelpViewer.h"

#include "app/Feedback.h"
#include "app/ModMain.h"
#include "widgets/Help.h"
#include "widgets/DesktopLook.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QWindow>

#include <algorithm>

namespace {

QPointer<HelpViewer> g_viewer;

QString &programHelpFolder()
{
    static QString folder = ProgramFilesPath() + QStringLiteral("help");
    return folder;
}

const QString kContentsPage = QStringLiteral("index.html");

// The page's title and context number, read from its head.
void readHead(const QString &path, QString *title, int *context)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString head = QString::fromUtf8(f.read(4096));
    static const QRegularExpression titleTag(QStringLiteral("<title>\\s*(.*?)\\s*</title>"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression contextTag(
        QStringLiteral("<meta\\s+name=\"context\"\\s+content=\"(\\d+)\""), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = titleTag.match(head); m.hasMatch())
        *title = m.captured(1);
    if (const auto m = contextTag.match(head); m.hasMatch())
        *context = m.captured(1).toInt();
}

} // namespace

HelpViewer::HelpViewer() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("The Reelquist Help"));
    look::sizeToDesign(this, QSize(820, 560)); // capped to the screen

    auto *split = new QSplitter(this);
    lstTopics = new QListWidget(split);
    lstTopics->setObjectName(QStringLiteral("lstTopics"));
    txtTopic = new QTextBrowser(split);
    txtTopic->setObjectName(QStringLiteral("txtTopic"));
    // Web and mail links go to the desktop; links between pages stay here.
    txtTopic->setOpenExternalLinks(true);
    split->setStretchFactor(1, 1);
    split->setSizes({190, 630});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);

    connect(lstTopics, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_topics.size())
            showPage(m_topics.at(row).path);
    });
    connect(txtTopic, &QTextBrowser::sourceChanged, this, [this](const QUrl &url) {
        // Keep the list on the page a link led to.
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        for (int i = 0; i < m_topics.size(); ++i)
            if (m_topics.at(i).path == path && lstTopics->currentRow() != i) {
                const QSignalBlocker block(lstTopics);
                lstTopics->setCurrentRow(i);
            }
    });
}

void HelpViewer::showTopic(QWidget *owner, const QString &helpFile, int context)
{
    QStringList folders{QFileInfo(helpFile).absolutePath() + QStringLiteral("/help")};
    if (!programHelpFolder().isEmpty())
        folders.append(programHelpFolder());
    const auto found = std::find_if(folders.cbegin(), folders.cend(),
                                    [](const QString &f) { return QFileInfo(QDir(f), kContentsPage).isFile(); });
    const QString folder = found == folders.cend() ? folders.first() : *found;

    const bool fresh = !g_viewer;
    HelpViewer *viewer = fresh ? new HelpViewer : g_viewer.data();
    QString missing;
    if (!viewer->open(folder, context, &missing)) {
        if (fresh)
            delete viewer;
        feedback::msgBox(QStringLiteral("Error in modMain ") + QStringLiteral(", DisplayHelpOnHelp().  ")
                             + QStringLiteral("53 File not found: ") + QDir::toNativeSeparators(missing),
                         feedback::Buttons::OkOnly, feedback::Icon::Critical);
        return;
    }
    g_viewer = viewer;
    if (fresh && owner && owner->isVisible())
        viewer->move(owner->window()->frameGeometry().topLeft() + QPoint(40, 40));
    viewer->followModalWindow();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

void HelpViewer::followModalWindow()
{
    // A modal window blocks every window but its own. Asked for from one (the
    // search, the report title, a lookup editor), the help becomes that
    // window's own, so it takes clicks, scrolling and keys while the modal
    // window stays open; it lets go when that window goes.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == this)
        modal = nullptr;
    winId(); // the native window the modal's is set on
    QWindow *own = windowHandle();
    QWindow *modalWindow = modal ? modal->windowHandle() : nullptr;
    if (!own || own->transientParent() == modalWindow)
        return;
    if (m_modal)
        m_modal->removeEventFilter(this);
    m_modal = modal;
    if (modal)
        modal->installEventFilter(this);
    own->setTransientParent(modalWindow);
}

bool HelpViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_modal && event->type() == QEvent::Hide) {
        m_modal->removeEventFilter(this);
        m_modal = nullptr;
        if (QWindow *own = windowHandle())
            own->setTransientParent(nullptr);
    }
    return QWidget::eventFilter(watched, event);
}

HelpViewer *HelpViewer::instance()
{
    return g_viewer.data();
}

void HelpViewer::setProgramHelpFolder(const QString &folder)
{
    programHelpFolder() = folder;
}

bool HelpViewer::open(const QString &folder, int context, QString *missing)
{
    const QDir dir(folder);
    if (!QFileInfo(dir, kContentsPage).isFile()) {
        *missing = dir.filePath(kContentsPage);
        return false;
    }
    if (folder != m_folder) {
        m_folder = folder;
        m_topics.clear();
        for (const QFileInfo &page : dir.entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
            Topic t;
            t.path = page.absoluteFilePath();
            t.title = page.completeBaseName();
            readHead(t.path, &t.title, &t.context);
            if (page.fileName() == kContentsPage)
                t.context = 0;
            else if (t.context == 0)
                continue; // a page of its own, reached only by links
            m_topics.append(t);
        }
        std::stable_sort(m_topics.begin(), m_topics.end(),
                         [](const Topic &a, const Topic &b) { return a.context < b.context; });
        const QSignalBlocker block(lstTopics);
        lstTopics->clear();
        for (const Topic &t : m_topics)
            lstTopics->addItem(t.title);
    }
    // A context number without a page of its own opens the contents.
    int row = 0;
    for (int i = 0; i < m_topics.size(); ++i)
        if (m_topics.at(i).context == context)
            row = i;
    {
        const QSignalBlocker block(lstTopics);
        lstTopics->setCurrentRow(row);
    }
    showPage(m_topics.at(row).path);
    return true;
}

void HelpViewer::showPage(const QString &path)
{
    txtTopic->setSource(QUrl::fromLocalFile(path));
}

int HelpViewer::currentContext() const
{
    const QString path = QFileInfo(txtTopic->source().toLocalFile()).absoluteFilePath();
    for (const Topic &t : m_topics)
        if (t.path == path)
            return t.context;
    return 0;
}

QUrl HelpViewer::currentSource() const
{
    return txtTopic->source();
}

void HelpViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InstallHelpViewer()
{
    if (!showHelp())
        showHelp() = [](QWidget *owner, const QString &file, int context) {
            HelpViewer::showTopic(owner, file, context);
        };
}
