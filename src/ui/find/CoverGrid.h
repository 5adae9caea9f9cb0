#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QThread>

#include <deque>
#include <memory>
#include <mutex>

class BrowseModel;

// The films of the browse grid as covers with their titles: the same rows in
// the same order (the grid's model holds them). Thumbnails are read only for
// the covers on screen, by a worker with a read-only connection of its own,
// and kept in a bounded cache; what is not read yet shows a blank frame.
class CoverGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    CoverGridModel(BrowseModel &rows, QObject *parent = nullptr);
    ~CoverGridModel() override;

    // The catalogue file the worker reads; an empty path stops it.
    void setCatalogue(const QString &path);
    // Forgets what was asked and not read yet (the grid scrolled away from it).
    void dropPending();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    static QSize thumbnailSize();
    // Thumbnails kept, at most.
    static constexpr int kCachedThumbnails = 600;
    // How many thumbnails were read so far (for tests and the benchmark).
    int readCount() const { return m_read; }
    int pendingCount() const { return int(m_pending.size()); }

signals:
    // Thumbnails arrived: the covers on screen are drawn again.
    void thumbnailsArrived();
    // Every thumbnail asked for has arrived.
    void settled();

private:
    struct Queue {
        std::mutex lock;
        std::deque<qint64> ids; // newest first
    };
    void request(qint64 id) const;
    void arrived(qint64 id, const QImage &image);

    BrowseModel &m_rows;
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    QThread m_thread;
    QObject *m_loader = nullptr;
    mutable QSet<qint64> m_pending;
    mutable QCache<qint64, QPixmap> m_cache{kCachedThumbnails};
    QPixmap m_blank;
    bool m_repaintQueued = false;
    int m_read = 0;
};
