#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace db {
class Connection;
}

// A film's cover: a picture kept in the catalogue file, in table Covers, by
// the film's identity (FilmId), with a small thumbnail beside it for lists
// and grids.
//
// A picture is taken in once: one that is small enough is kept byte for byte
// as the user gave it; a larger one is scaled down so its long side is
// kLongSide pixels, as JPEG when it looks like a photograph (about 100 KB or
// less) and PNG when it has transparency or few colours. Everything read back from a file is
// decoded as untrusted input: its declared size is checked before any pixel
// is read, and the decoder's memory is bounded.
namespace db::covers {

inline constexpr int kLongSide = 1000;               // the stored picture's long side, at most
inline constexpr QSize kThumbnailBox{120, 180};      // a thumbnail fits in this
// A picture of at most kLongSide pixels is kept as given up to this size; a
// larger file is encoded again, so 10,000 covers stay around a gigabyte.
inline constexpr qint64 kKeptAsGivenBytes = 150 << 10;
inline constexpr int kPhotoQuality = 85;             // JPEG quality of a photograph encoded here
inline constexpr qint64 kPhotoBytes = 100 << 10;     // above this, a photograph is encoded again coarser
inline constexpr qint64 kLargestInput = 64ll << 20;  // a file larger than this is not read
inline constexpr int kLargestSide = 30000;           // a picture that says it is larger is refused
// A picture that says it has more pixels than this (8,000 by 8,000) is refused
// before a pixel is decoded: one of 30,000 by 30,000 would take many seconds
// each time it is shown, while a cover is kept at kLongSide pixels at most.
inline constexpr qint64 kLargestPixels = 64'000'000;
inline constexpr int kDecoderMegabytes = 256;        // the decoder's memory, at most

struct Cover {
    QByteArray image;     // the picture as stored
    QString format;       // its format, in lower case ("jpeg", "png", "gif" ...)
    QByteArray thumbnail; // a small JPEG or PNG of it
    bool operator==(const Cover &other) const = default;
};

// A cover ready to store, or why the given bytes cannot be one (a sentence the user reads).
struct Prepared {
    std::optional<Cover> cover;
    QString error;
};

// From an image file's bytes (a file chosen, dropped or pasted).
Prepared fromBytes(const QByteArray &bytes);
// From a picture already decoded (an image on the clipboard).
Prepared fromImage(const QImage &image);

// Decodes stored or given bytes defensively, scaled down to fit `bound` when
// it is larger (an empty bound keeps the size). A null image, with `error`
// set, when the bytes are no picture, a damaged one, or too large.
QImage decode(const QByteArray &bytes, QSize bound = {}, QString *error = nullptr);

// The plain message for a file that is no usable picture.
QString notAnImage(const QString &name);

// ---- The catalogue ----------------------------------------------------------
// Whether the file has the table (a file of an older layout may not).
bool tableExists(Connection &c);
// The film's cover (picture and format; no thumbnail), or none. Throws DbError.
std::optional<Cover> read(Connection &c, qint64 filmId);
// The film's thumbnail, or an empty array. Throws DbError.
QByteArray readThumbnail(Connection &c, qint64 filmId);
// Stores the film's cover, replacing the one it had. Throws DbError.
void write(Connection &c, qint64 filmId, const Cover &cover);
// Removes the film's cover, if it has one. Throws DbError.
void remove(Connection &c, qint64 filmId);

// ---- Beside a CSV file ---------------------------------------------------------
// The folder of covers that goes with a CSV file: "films covers" beside "films.csv".
QString folderBeside(const QString &csvPath);
// Writes the covers of these films (none given: every film) into the folder,
// each as it is stored, named by its media number ("000018.jpg"); films
// without a media number are left out. The folder is made only when there is
// a cover to write. Returns how many were written. Throws DbError.
qint64 exportFolder(Connection &c, const QList<qint64> &filmIds, const QString &folder);
// Takes the pictures of the folder as the covers of the films with those media
// numbers whose identity is at least firstFilmId (the films an import just
// stored), inside the caller's transaction (the import's, so films and covers
// are stored together or not at all); pictures that are no usable picture are
// counted and left out. keepGoing, asked before each picture, stops it by
// answering false. Throws DbError; the caller then rolls back.
struct FolderImport {
    qint64 taken = 0, refused = 0;
    bool stopped = false; // keepGoing said no
};
FolderImport importFolder(Connection &c, const QString &folder, qint64 firstFilmId,
                          const std::function<bool()> &keepGoing = {});

} // namespace db::covers
