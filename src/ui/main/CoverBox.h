#pragma once

#include "db/Covers.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>

#include <optional>

class QAction;
class QMenu;
class QMimeData;

// The cover area of the main window: shows the cover scaled to fit with its
// aspect kept, or a quiet placeholder. A picture is dropped on it, pasted
// into it (it takes the focus when clicked or tabbed to), or chosen from its
// menu. It decides nothing about the entry: it tells what the user gave.
class CoverBox : public QFrame {
    Q_OBJECT
public:
    explicit CoverBox(QWidget *parent = nullptr);

    // Shows a cover (decoded here, for the film shown only), or the placeholder.
    void showCover(const std::optional<db::covers::Cover> &cover);
    bool hasCover() const { return m_cover.has_value(); }
    // The picture shown, as decoded (null when there is none or it is damaged).
    const QImage &image() const { return m_image; }
    // Whether new covers may be given (the window's commands allow it).
    void setEditable(bool on);

    // What a drop or a paste brings, made a cover; a plain message says why
    // not and nothing changes. True when a cover was given.
    bool takeMimeData(const QMimeData *data);
    // A picture file, as "Set Cover from File..." and a dropped file give it.
    bool takeFile(const QString &path);

    void setCoverFromFile();
    void pasteCover();
    void saveCoverAs();
    void removeCover();
    // The context menu's items, in order.
    QAction *actSetFromFile, *actPaste, *actSaveAs, *actRemove;
    QMenu *contextMenu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

signals:
    // The user gave a cover, or removed the one shown.
    void coverChosen(const db::covers::Cover &cover);
    void coverRemoved();
    // The title and media number name a saved copy.
    void saveNameWanted(QString *name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool take(const db::covers::Prepared &prepared, const QString &name);
    void updateActions();
    void openMenu(const QPoint &globalPos);

    std::optional<db::covers::Cover> m_cover;
    QImage m_image;
    QPixmap m_scaled; // the image at the size it is drawn
    QString m_damaged; // why the stored picture cannot be shown
    bool m_editable = true;
    QMenu *m_menu = nullptr;
};
