#include "ui/find/CoverGrid.h"

#include "db/Connection.h"
#include "db/Covers.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "ui/find/BrowseModel.h"

#include <QPainter>
#include <QTimer>

namespace {

// Lives in the worker thread with its own read-only connection.
class ThumbnailReader : public QObject {
public:
    std::unique_ptr<db::Connection> connection;
    QString path;
};

int titleColumn()
{
    return int(BrowseModel::columns().indexOf(QStringLiteral("Title")));
}

} // namespace

CoverGridModel::CoverGridModel(BrowseModel &rows, QObject *parent) : QAbstractListModel(parent), m_rows(rows)
{
    connect(&m_rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        beginResetModel();
        dropPending();
    });
    connect(&m_rows, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    m_blank = QPixmap(thumbnailSize());
    m_blank.fill(Qt::transparent);
    QPainter p(&m_blank);
    p.setPen(QPen(QColor(128, 128, 128, 140), 1, Qt::DashLine));
    p.drawRect(m_blank.rect().adjusted(0, 0, -1, -1));
    m_thread.setObjectName(QStringLiteral("thumbnails"));
}

CoverGridModel::~CoverGridModel()
{
    setCatalogue({});
}

QSize CoverGridModel::thumbnailSize()
{
    return db::covers::kThumbnailBox;
}

void CoverGridModel::setCatalogue(const QString &path)
{
    if (m_loader) {
        dropPending();
        m_thread.quit();
        m_thread.wait();
        m_loader = nullptr;
    }
    m_cache.clear();
    if (path.isEmpty())
        return;
    auto *reader = new ThumbnailReader;
    reader->path = path;
    reader->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, reader, &QObject::deleteLater);
    m_loader = reader;
    m_thread.start(QThread::LowPriority);
}

void CoverGridModel::dropPending()
{
    {
        std::lock_guard<std::mutex> hold(m_queue->lock);
        m_queue->ids.clear();
    }
    m_pending.clear();
}

int CoverGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.rowCount();
}

QVariant CoverGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return m_rows.cell(index.row(), titleColumn());
    case Qt::DecorationRole: {
        const qint64 id = m_rows.key(index.row());
        if (QPixmap *hit = m_cache.object(id))
            return *hit;
        request(id);
        return m_blank;
    }
    case Qt::SizeHintRole:
        return QVariant();
    default:
        return {};
    }
}

void CoverGridModel::request(qint64 id) const
{
    if (id < 0 || !m_loader || m_pending.contains(id))
        return;
    m_pending.insert(id);
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(m_queue->lock);
        wake = m_queue->ids.empty();
        m_queue->ids.push_front(id);
    }
    if (!wake)
        return; // the worker is at it already
    auto *reader = static_cast<ThumbnailReader *>(m_loader);
    const std::shared_ptr<Queue> queue = m_queue;
    auto *self = const_cast<CoverGridModel *>(this);
    QMetaObject::invokeMethod(
        reader,
        [reader, queue, self] {
            // In the worker: one thumbnail at a time, the newest asked first,
            // until nothing waits.
            for (;;) {
                qint64 next = -1;
                {
                    std::lock_guard<std::mutex> hold(queue->lock);
                    if (queue->ids.empty())
                        return;
                    next = queue->ids.front();
                    queue->ids.pop_front();
                }
                QImage image;
                try {
                    if (!reader->connection) {
                        reader->connection = std::make_unique<db::Connection>();
                        reader->connection->open(reader->path);
                        reader->connection->execute(QStringLiteral("PRAGMA query_only = ON"));
                    }
                    const QByteArray bytes = db::covers::readThumbnail(*reader->connection, next);
                    if (!bytes.isEmpty())
                        image = db::covers::decode(bytes, db::covers::kThumbnailBox);
                } catch (const db::DbError &) {
                    // A cover that cannot be read shows as none.
                }
                QMetaObject::invokeMethod(self, [self, next, image] { self->arrived(next, image); },
                                          Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}

void CoverGridModel::arrived(qint64 id, const QImage &image)
{
    if (!m_pending.remove(id))
        return; // dropped meanwhile
    ++m_read;
    m_cache.insert(id, new QPixmap(image.isNull() ? m_blank : QPixmap::fromImage(image)));
    // One repaint for the thumbnails that arrive together.
    if (!m_repaintQueued) {
        m_repaintQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_repaintQueued = false;
            // Not dataChanged over every row: a view would measure them all again.
            emit thumbnailsArrived();
            if (m_pending.isEmpty())
                emit settled();
        });
    }
}
