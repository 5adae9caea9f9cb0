/*
 * Decides whether a path names the catalogue or one of the program's own files beside it, and
 * words the refusal when something would be written there. A mutex-guarded registry holds the
 * absolute paths of the catalogues open in this process; noteOpened and noteClosed fill it, and
 * catalogues merges it with the path the caller names. Files are told apart by device and inode
 * from stat, so a link or a second name of a file is caught. ownName matches names without regard
 * to case against fixed names, SQLite's side-file tails and kept copies.
 */
#include "db/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <sys/stat.h>

namespace db::ownfiles {
namespace {

QMutex &registryLock()
{
    static QMutex m;
    return m;
}

QStringList &registry()
{
    // Duplicates are kept so that noteClosed's removeOne of one opening leaves the other still
    // listed.
    static QStringList open; // a catalogue open twice is listed twice
    return open;
}

// The catalogues to check: those open in this process and the one named.
QStringList catalogues(const QString &named)
{
    QMutexLocker hold(&registryLock());
    // The list is copied under the lock, so the stat calls that follow run without holding it.
    QStringList all = registry();
    if (!named.isEmpty())
        all << QFileInfo(named).absoluteFilePath();
    // Removing duplicates checks each catalogue once, also when the named one is open as well.
    all.removeDuplicates();
    return all;
}

bool identify(const QString &path, dev_t &device, ino_t &inode)
{
    struct stat info {};
    // A path that cannot be stat'ed, such as a missing file, gives false, so sameFile never
    // matches it.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = info.st_dev;
    inode = info.st_ino;
    return true;
}

bool sameFile(const QString &path, dev_t device, ino_t inode)
{
    dev_t d = 0;
    ino_t i = 0;
    return identify(path, d, i) && d == device && i == inode;
}

const char *const kSqliteTails[] = {"-journal", "-wal", "-shm"};

// Whether a file of this name beside the catalogue is one of the program's own.
bool ownName(QString name, const QString &catalogue)
{
    const QFileInfo cat(catalogue);
    // Only the first matching tail is cut: "Cinefile.BAK-journal" is compared as "Cinefile.BAK".
    for (const char *tail : kSqliteTails)
        if (name.endsWith(QLatin1String(tail), Qt::CaseInsensitive)) {
            name.chop(qsizetype(qstrlen(tail)));
            break;
        }
    const QString file = cat.fileName();
    const QStringList fixed{
        file,
        file + QStringLiteral(".keeping"),    // a copy being kept
        file + QStringLiteral(".converting"), // an Access catalogue being converted
        QStringLiteral("Cinefile.BAK"),
        QStringLiteral("Cinefile.BAK.new"),
        QStringLiteral("CinefileREBUILT.mdb"),
        QStringLiteral("Cinefile1.Rpt"),
        QStringLiteral("Cinefile2.Rpt"),
        QStringLiteral("Loans.Rpt"),
    };
    for (const QString &own : fixed)
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    // The copies kept beside it: "Cinefile (before upgrade to 5).mdb", "(before cleaning 2)", "(Access original)".
    const QString suffix = cat.suffix().isEmpty() ? QString() : QLatin1Char('.') + cat.suffix();
    // For a catalogue "Cinefile.mdb" this is ^Cinefile \(.+\)\.mdb$, which matches "Cinefile
    // (Access original).mdb".
    const QRegularExpression kept(QStringLiteral("^%1 \\(.+\\)%2$")
                                      .arg(QRegularExpression::escape(cat.completeBaseName()),
                                           QRegularExpression::escape(suffix)),
                                  QRegularExpression::CaseInsensitiveOption);
    return kept.match(name).hasMatch();
}

} // namespace

void noteOpened(const QString &cataloguePath)
{
    QMutexLocker hold(&registryLock());
    registry().append(QFileInfo(cataloguePath).absoluteFilePath());
}

void noteClosed(const QString &cataloguePath)
{
    QMutexLocker hold(&registryLock());
    registry().removeOne(QFileInfo(cataloguePath).absoluteFilePath());
}

bool isHeldBySqlite(dev_t device, ino_t inode, const QString &cataloguePath)
{
    // Each catalogue is compared together with its -journal, -wal and -shm files.
    for (const QString &catalogue : catalogues(cataloguePath)) {
        if (sameFile(catalogue, device, inode))
            return true;
        for (const char *tail : kSqliteTails)
            if (sameFile(catalogue + QLatin1String(tail), device, inode))
                return true;
    }
    return false;
}

bool isHeldBySqlite(const QString &path, const QString &cataloguePath)
{
    dev_t device = 0;
    ino_t inode = 0;
    return identify(path, device, inode) && isHeldBySqlite(device, inode, cataloguePath);
}

bool isOwnFile(const QString &path, const QString &cataloguePath)
{
    const QStringList all = catalogues(cataloguePath);
    if (all.isEmpty() || path.isEmpty())
        return false;
    // The name as given, and the file a link there leads to.
    const QFileInfo given(QFileInfo(path).absoluteFilePath());
    // Checking the link's target and the canonical path as well catches a name outside the folder
    // that leads into it.
    QList<QFileInfo> names{given};
    if (given.isSymLink())
        names << QFileInfo(given.symLinkTarget());
    if (const QString real = given.canonicalFilePath(); !real.isEmpty())
        names << QFileInfo(real);
    for (const QString &catalogue : all) {
        dev_t folderDevice = 0;
        ino_t folderInode = 0;
        const QString folder = QFileInfo(catalogue).absolutePath();
        if (!identify(folder, folderDevice, folderInode))
            continue;
        // The folder is compared by device and inode, so the same folder reached through another
        // path still matches.
        for (const QFileInfo &name : std::as_const(names))
            if (ownName(name.fileName(), catalogue) && sameFile(name.absolutePath(), folderDevice, folderInode))
                return true;
    }
    // A second name of one of them, anywhere.
    dev_t device = 0;
    ino_t inode = 0;
    // A path that does not exist can be no second name of an existing file.
    if (!identify(given.absoluteFilePath(), device, inode))
        return false;
    for (const QString &catalogue : all) {
        const QDir folder = QFileInfo(catalogue).absoluteDir();
        // Hidden and system entries are listed too, so a hard link to any own-named file in the
        // catalogue's folder is found wherever the path lies.
        const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries)
            if (ownName(entry, catalogue) && sameFile(folder.filePath(entry), device, inode))
                return true;
    }
    return false;
}

QString refusalToWrite(const QString &path, const QString &what, const QString &cataloguePath)
{
    // An empty result means writing there is allowed.
    if (!isOwnFile(path, cataloguePath))
        return {};
    const QString file = QDir::toNativeSeparators(path);
    dev_t device = 0;
    ino_t inode = 0;
    const QStringList all = catalogues(cataloguePath);
    // The catalogue itself gets its own wording; any other own file gets the general one.
    if (identify(path, device, inode)
        && std::any_of(all.begin(), all.end(), [&](const QString &c) { return sameFile(c, device, inode); }))
        return QStringLiteral("'%1' is the catalogue itself. Choose another file to write %2 to.").arg(file, what);
    return QStringLiteral("'%1' is one of The Reelquist's own files, which writing %2 there would destroy. Choose "
                          "another file to write %2 to.")
        .arg(file, what);
}

} // namespace db::ownfiles
