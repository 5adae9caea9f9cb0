#pragma once

#include <QObject>

namespace db { class Connection; }

// The three option flags kept in table Options, at their design values.
struct Options {
    bool autoAddActor = false;
    bool bookmark = true;
    bool fullReport = true;
};

// The option flags: read from the catalogue at start, stored at the end.
class OptionStore : public QObject {
    Q_OBJECT
public:
    explicit OptionStore(db::Connection &connection, QObject *parent = nullptr);

    const Options &options() const { return m_options; }
    void setAutoAddActor(bool on);
    void setBookmarkOption(bool on);
    void setFullReport(bool on);

    // Reads the three flags; a failure is reported and the rest keep their values.
    void GetOptions();
    // Stores the three flags; a failure is reported.
    void SetOptions();

    // Whether the browse window shows covers rather than the table; read and
    // stored at once, off when it cannot be read, silent when it cannot be stored.
    bool browseAsCovers();
    void setBrowseAsCovers(bool on);

signals:
    void optionsChanged();

private:
    db::Connection &m_connection;
    Options m_options;
};
