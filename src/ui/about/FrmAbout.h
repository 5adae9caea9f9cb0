#pragma once

#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

// How long the About window stays after it became active, in milliseconds.
inline constexpr int kAboutLifetimeMilliseconds = 30000;

// The About window: title, version, the maker's notice, the licence and two links, on a
// gradient, with a tune while it is open. Not modal; as a dialog of the main
// window it stays above the main window while the user works there, and below
// the windows opened after it. It closes on OK, Enter, Esc, or by itself a
// while after it was last active.
class FrmAbout : public QWidget {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget *parent = nullptr, int lifetimeMilliseconds = kAboutLifetimeMilliseconds);
    ~FrmAbout() override;

    // Opens a link with the desktop's default handler; failures are not
    // reported. Replaceable, so tests can see what would be opened.
    std::function<bool(const QUrl &)> openLink;

    int lifetime() const { return m_lifetime.interval(); }
    // Milliseconds before it closes by itself; -1 while its time is not running.
    int remainingLifetime() const { return m_lifetime.remainingTime(); }

    // The tune and the name it plays under: ZiriRar.Mid from the system
    // directory, else the program's own copy beside its files.
    static QString tuneFile();
    static QString tuneFile(const QString &windowsDir, const QString &programFiles);
    static constexpr const char *kTuneAlias = "ZiriRar";

    QLabel *lblTitle, *lblVersion, *lblOwner, *lblLicence, *lblMyWebSite, *lblEmail, *Image1;
    QFrame *Line1, *Line2;
    QPushButton *cmdOK;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Grows the window when its texts need more room than drawn.
    void fitToTexts();
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void link_MouseDown(QLabel *link);
    void link_MouseUp(QLabel *link);

    QTimer m_lifetime;
    bool m_unloaded = false;
};
