/*
 * A framed widget that shows a film's cover and lets the user replace it from a file, the
 * clipboard or a drop, save it to a file, or remove it, through a context menu or keys. It never
 * changes what it displays on its own: each picture is prepared by db::covers and sent out as
 * coverChosen, and a removal as coverRemoved. What is drawn comes only from showCover. setEditable
 * gates every change, and updateActions keeps the menu entries in step with the editable flag and
 * the cover. Painting keeps a scaled pixmap, which is rebuilt when the size or the cover changes.
 */
#include "ui/main/CoverBox.h"

#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/OwnFiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>

using feedback::Buttons;
using feedback::Icon;

namespace {

const QString kCaption = QStringLiteral("Cover");

// Every warning from this widget goes through here, with the exclamation icon and the Cover
// caption.
void tell(const QString &text)
{
    feedback::msgBox(text, Buttons::OkOnly, Icon::Exclamation, kCaption);
}

// Decides whether a drag is accepted. Any URL counts, even a web one, so that dropping it can
// explain why nothing happened.
bool offersPicture(const QMimeData *data)
{
    if (!data)
        return false;
    if (data->hasUrls() || data->hasImage())
        return true;
    for (const QString &f : data->formats())
        if (f.startsWith(QLatin1String("image/")))
            return true;
    return false;
}

// Qt's "jpeg" format name becomes the usual "jpg" extension, and any other name stays as it is:
// "png" gives "png".
QString extensionOf(const QString &format)
{
    return format == QLatin1String("jpeg") ? QStringLiteral("jpg") : format;
}

} // namespace

CoverBox::CoverBox(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("imgCover"));
    setAccessibleName(kCaption);
    setAccessibleDescription(QStringLiteral("The film's cover. Drop or paste a picture here, or open the menu."));
    setToolTip(QStringLiteral("Cover of the Movie - drop or paste a picture, or right-click for more"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // It takes its share of what the window has beyond the fields' needs, and
    // gives it up first: on a small screen at a large font the fields come first.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);

    // Each menu slot checks m_editable itself, so it also refuses when reached by a key.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("mnuCover"));
    actSetFromFile = m_menu->addAction(QStringLiteral("Set Cover from File..."), this, &CoverBox::setCoverFromFile);
    actPaste = m_menu->addAction(QStringLiteral("Paste Cover"), this, &CoverBox::pasteCover);
    actSaveAs = m_menu->addAction(QStringLiteral("Save Cover As..."), this, &CoverBox::saveCoverAs);
    m_menu->addSeparator();
    actRemove = m_menu->addAction(QStringLiteral("Remove Cover"), this, &CoverBox::removeCover);
    actPaste->setShortcut(QKeySequence::Paste);
    actRemove->setShortcut(QKeySequence::Delete);
    // Shown in the menu for reference; the keys reach the box itself.
    actPaste->setShortcutVisibleInContextMenu(true);
    actRemove->setShortcutVisibleInContextMenu(true);
    // Sets the entries' enabled state to match the starting flag and the absence of a cover.
    updateActions();
}

// Both hints follow the font: at a 16-pixel line height the preferred size is 144×208 and the
// minimum is 80×112.
QSize CoverBox::sizeHint() const
{
    const int h = fontMetrics().height();
    return {h * 9, h * 13};
}

QSize CoverBox::minimumSizeHint() const
{
    const int h = fontMetrics().height();
    return {h * 5, h * 7};
}

void CoverBox::showCover(const std::optional<db::covers::Cover> &cover)
{
    // An equal cover that is present is never decoded again. An absent cover is skipped only while
    // nothing is drawn.
    if (cover == m_cover && (cover || m_image.isNull()))
        return; // the same picture: nothing to decode again
    m_cover = cover;
    m_image = QImage();
    m_scaled = QPixmap();
    m_damaged.clear();
    if (m_cover) {
        // Stored pictures are at most this large; a file from elsewhere may say otherwise.
        const int side = db::covers::kLongSide;
        // Decoding is bounded to a kLongSide square. m_damaged, cleared just above, receives
        // whatever decode reports.
        m_image = db::covers::decode(m_cover->image, QSize(side, side), &m_damaged);
    }
    updateActions();
    update();
}

void CoverBox::setEditable(bool on)
{
    m_editable = on;
    updateActions();
}

// Saving needs only a cover, so it works in a read-only window. Removing needs both a cover and
// editing.
void CoverBox::updateActions()
{
    actSetFromFile->setEnabled(m_editable);
    actPaste->setEnabled(m_editable);
    actSaveAs->setEnabled(m_cover.has_value());
    actRemove->setEnabled(m_editable && m_cover.has_value());
}

// An empty prepared.cover means the picture was refused: the message names the source, gives
// prepared.error and suggests formats. The return value tells whether coverChosen was emitted.
bool CoverBox::take(const db::covers::Prepared &prepared, const QString &name)
{
    if (!prepared.cover) {
        tell(db::covers::notAnImage(name) + QStringLiteral("\r\n\r\n") + prepared.error
             + QStringLiteral("\r\n\r\nChoose a JPEG, PNG or GIF picture. The cover was not changed."));
        return false;
    }
    emit coverChosen(*prepared.cover);
    return true;
}

bool CoverBox::takeFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // The catalogue itself is never opened here: closing it again would drop the program's locks on it.
    if (db::ownfiles::isHeldBySqlite(path))
        return take({std::nullopt, QStringLiteral("It is the catalogue itself.")}, name);
    QFile f(path);
    // The isFile test turns away directories and other non-files even where open would succeed.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        tell(QStringLiteral("'%1' could not be read.\r\n\r\n%2\r\n\r\nThe cover was not changed.")
                 .arg(QDir::toNativeSeparators(path), f.errorString()));
        return false;
    }
    if (f.size() > db::covers::kLargestInput)
        return take({std::nullopt, QStringLiteral("The file is larger than %1 MB.").arg(db::covers::kLargestInput >> 20)},
                    name);
    return take(db::covers::fromBytes(f.read(db::covers::kLargestInput + 1)), name);
}

// Sources are tried in a fixed order: a local file URL, then raw image/ bytes, then a decoded
// image, then a path or URL given as text. remote records any non-local URL or http text and picks
// the final message.
bool CoverBox::takeMimeData(const QMimeData *data)
{
    if (!data) {
        tell(QStringLiteral("There is no picture to use as a cover. Copy a picture or a picture file first."));
        return false;
    }
    // A file on this computer first: its bytes as they are.
    bool remote = false;
    for (const QUrl &url : data->urls()) {
        // The first local file wins, and any URLs after it are ignored.
        if (url.isLocalFile())
            return takeFile(url.toLocalFile());
        remote = true;
    }
    // The picture's own bytes, as a web browser gives them.
    for (const QString &format : data->formats())
        if (format.startsWith(QLatin1String("image/"))) {
            const QByteArray bytes = data->data(format);
            // A format with no bytes falls through to the next format.
            if (!bytes.isEmpty())
                return take(db::covers::fromBytes(bytes), QStringLiteral("The picture"));
        }
    if (data->hasImage())
        return take(db::covers::fromImage(qvariant_cast<QImage>(data->imageData())), QStringLiteral("The picture"));
    // A path or a file address as text.
    if (data->hasText()) {
        const QString text = data->text().trimmed();
        const QUrl url(text);
        const QString path = url.isLocalFile() ? url.toLocalFile() : text;
        if (!text.contains(QLatin1Char('\n')) && QDir::isAbsolutePath(path) && QFileInfo::exists(path))
            return takeFile(path);
        // Also true for "https", which starts with "http".
        remote = remote || url.scheme().startsWith(QLatin1String("http"));
    }
    tell(remote ? QStringLiteral("The picture is on the web, and The Reelquist does not download. Save it to a "
                                 "file first, then drop or paste that file.")
                : QStringLiteral("There is no picture to use as a cover. Copy a picture or a picture file first."));
    return false;
}

void CoverBox::setCoverFromFile()
{
    if (!m_editable)
        return;
    const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString path = feedback::chooseFile(false, QStringLiteral("Set Cover from File"), start,
                                              QStringLiteral("Pictures (*.jpg *.jpeg *.png *.gif *.webp *.bmp);;"
                                                             "All files (*)"));
    if (!path.isEmpty())
        takeFile(path);
}

void CoverBox::pasteCover()
{
    if (m_editable)
        takeMimeData(QApplication::clipboard()->mimeData());
}

void CoverBox::saveCoverAs()
{
    // The default name "Cover" can be replaced by whoever receives saveNameWanted through the
    // pointer.
    if (!m_cover)
        return;
    QString name = QStringLiteral("Cover");
    emit saveNameWanted(&name);
    // Characters that are invalid in file names, and control characters, become "_": "Alien: Cut"
    // gives "Alien_ Cut".
    name.replace(QRegularExpression(QStringLiteral(R"([/\\:*?"<>|\x00-\x1f])")), QStringLiteral("_"));
    const QString ext = extensionOf(m_cover->format);
    const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                              .filePath(name + QLatin1Char('.') + ext);
    const QString path = feedback::chooseFile(
        true, QStringLiteral("Save Cover As"), start,
        QStringLiteral("%1 picture (*.%2)").arg(m_cover->format.toUpper(), ext));
    if (path.isEmpty())
        return;
    if (const QString refused = db::ownfiles::refusalToWrite(path, QStringLiteral("the cover"),
                                                             modMain().AppPath + QStringLiteral("Cinefile.mdb"));
        !refused.isEmpty()) {
        tell(refused + QStringLiteral("\r\n\r\nThe cover was not saved."));
        return;
    }
    // QSaveFile writes elsewhere and replaces the target only on commit, so a short write or a
    // failed commit leaves any existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_cover->image) != m_cover->image.size() || !f.commit())
        tell(QStringLiteral("The cover could not be saved as '%1'.\r\n\r\n%2")
                 .arg(QDir::toNativeSeparators(path), f.errorString()));
}

void CoverBox::removeCover()
{
    // Only announces the request. The picture stays on screen until showCover is given no cover.
    if (m_editable && m_cover)
        emit coverRemoved();
}

void CoverBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect area = contentsRect().adjusted(3, 3, -3, -3);
    if (!m_image.isNull()) {
        // Keeps the aspect ratio: a 400×600 picture in a 200×200 area fits as 133×200.
        const QSize fit = m_image.size().scaled(area.size(), Qt::KeepAspectRatio);
        const qreal dpr = devicePixelRatioF();
        // Scaled at the device pixel ratio so it stays sharp on high-DPI screens. The costly
        // smooth scaling is redone only when that size changes, not on every paint.
        if (m_scaled.isNull() || m_scaled.size() != fit * dpr) {
            m_scaled = QPixmap::fromImage(m_image.scaled(fit * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(dpr);
        }
        // Centres the picture: with a 200-wide area and a fit 133 wide, it starts 33 pixels in.
        const QRect target(QPoint(area.x() + (area.width() - fit.width()) / 2, area.y() + (area.height() - fit.height()) / 2),
                           fit);
        p.drawPixmap(target, m_scaled);
    } else {
        // A quiet placeholder in the window's own muted colours.
        QColor ink = palette().color(QPalette::PlaceholderText);
        p.setPen(QPen(ink, 1, Qt::DashLine));
        p.drawRect(area.adjusted(2, 2, -3, -3));
        p.setPen(ink);
        QFont f = font();
        f.setBold(false);
        p.setFont(f);
        p.drawText(area.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                   m_cover ? QStringLiteral("The cover cannot be shown: the picture is damaged")
                           : QStringLiteral("No cover"));
    }
    // Painted here because the plain frame shows nothing when it has keyboard focus.
    if (hasFocus()) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = contentsRect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
}

void CoverBox::resizeEvent(QResizeEvent *event)
{
    m_scaled = QPixmap();
    QFrame::resizeEvent(event);
}

void CoverBox::mousePressEvent(QMouseEvent *event)
{
    // A click gives the box focus, so the paste and delete keys then reach it.
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void CoverBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteCover();
    } else if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        removeCover();
    } else if (event->key() == Qt::Key_Menu
               || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        openMenu(mapToGlobal(rect().center()));
    } else {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CoverBox::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu opened from the keyboard appears at the box's centre rather than at the mouse.
    openMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().center()));
}

void CoverBox::openMenu(const QPoint &globalPos)
{
    // Refreshed on each opening, so the entries match the current cover and flag.
    updateActions();
    m_menu->popup(globalPos);
}

void CoverBox::dragEnterEvent(QDragEnterEvent *event)
{
    // Not accepting the drag gives the no-drop cursor over a read-only box.
    if (m_editable && offersPicture(event->mimeData()))
        event->acceptProposedAction();
}

void CoverBox::dropEvent(QDropEvent *event)
{
    if (!m_editable)
        return;
    // The drop is accepted even if the picture turns out unusable; takeMimeData reports that.
    event->acceptProposedAction();
    takeMimeData(event->mimeData());
}

void CoverBox::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    // Repaints so the focus rectangle is drawn or erased.
    update();
}

void CoverBox::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
}
