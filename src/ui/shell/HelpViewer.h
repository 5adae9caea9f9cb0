#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QListWidget;
class QTextBrowser;

// The program's help: HTML pages in the folder "help" of the program's files,
// one topic a page, shown in one help window with the list of topics beside
// it. A page names its context number in <meta name="context" content="N">;
// "index.html" is the contents page.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // Opens the help window (or brings it up) at the topic with the context
    // number. helpFile is the program's help file name; its pages are looked
    // for in the folder "help" beside it, then in the program's files. When they
    // cannot be found the error is reported and nothing opens.
    static void showTopic(QWidget *owner, const QString &helpFile, int context);
    // The open help window, or nullptr.
    static HelpViewer *instance();
    // Where the program's own help lies (by default "help" in the program's
    // files); an empty text leaves only the folder beside the help file.
    static void setProgramHelpFolder(const QString &folder);

    // The context number of the page shown; 0 for the contents page.
    int currentContext() const;
    QUrl currentSource() const;

    QListWidget *lstTopics;
    QTextBrowser *txtTopic;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Topic {
        int context = 0;
        QString title;
        QString path;
    };
    HelpViewer();
    bool open(const QString &folder, int context, QString *missing);
    void showPage(const QString &path);
    void followModalWindow();

    QString m_folder;
    QList<Topic> m_topics;
    QPointer<QWidget> m_modal; // the modal window the help was asked for from
};

// Makes DisplayHelpOnHelp open the help window, unless something else
// (a test) already took that place.
void InstallHelpViewer();
