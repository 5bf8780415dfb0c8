/*
 * Gives each export a private folder and clears away those left by processes that died. A lock
 * beside the folder tells the two apart: create() first sweeps the root, then locks a new name and
 * makes its folder. A small record inside the folder names the export's partial output, which
 * usually lies elsewhere, so that a sweep can delete that too.
 */
#include "core/jobs/job_temp_folder.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include "core/base/user_error.h"

namespace {

const QString PREFIX = QStringLiteral("job-");
const QString LOCK_SUFFIX = QStringLiteral(".lock");
const QString PARTIAL_RECORD = QStringLiteral("partial_output.txt");
const QString PARTIAL_MARK = QStringLiteral(".part.");

QString _lock_path_for(const QString &folder)
{
    return folder + LOCK_SUFFIX;
}

// A lock file is only ever judged by whether its process lives: a job may run for hours, so
// the age of the lock says nothing.
std::unique_ptr<QLockFile> _lock_for(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(_lock_path_for(folder));
    lock->setStaleLockTime(0);
    return lock;
}

void _remove_recorded_partial(const QString &folder)
{
    QFile record(QDir(folder).filePath(PARTIAL_RECORD));
    if (!record.open(QIODevice::ReadOnly))
        return;
    const QString partial = QString::fromUtf8(record.readAll()).trimmed();
    // isFile() follows links, hence the separate link test below. "/out/film.part.mp4" qualifies,
    // "/out/film.mp4" does not.
    const QFileInfo info(partial);
    // Only what this program names a partial file, and only a plain file.
    if (!partial.isEmpty() && info.isAbsolute() && info.fileName().contains(PARTIAL_MARK) && info.isFile()
        && !info.isSymLink())
        QFile::remove(partial);
}

} // namespace

std::shared_ptr<JobTempFolder> JobTempFolder::create(const QString &temp_root)
{
    const auto fail = [&temp_root]() {
        return UserError(QStringLiteral("Gagal membuat folder sementara: %1").arg(QDir::toNativeSeparators(temp_root)));
    };
    if (!QDir().mkpath(temp_root))
        throw fail();
    remove_abandoned_job_folders(temp_root);

    static QAtomicInt counter;
    const QDir root(temp_root);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter separates jobs of one process, the random part a reused process id: process
        // 4120's third job may get "job-4120-2-51877".
        const QString name = PREFIX
                             + QStringLiteral("%1-%2-%3")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(counter.fetchAndAddRelaxed(1))
                                   .arg(QRandomGenerator::global()->generate() % 100000);
        const QString folder = QDir::cleanPath(root.absoluteFilePath(name));
        // Locked before the folder exists, so another process's sweep never meets this folder
        // without an owner.
        std::unique_ptr<QLockFile> lock = _lock_for(folder);
        if (!lock->tryLock(0))
            continue;
        if (QFileInfo::exists(folder) || !root.mkdir(name)) {
            lock->unlock();
            continue;
        }
        // The constructor is private, which std::make_shared could not call.
        std::shared_ptr<JobTempFolder> job(new JobTempFolder);
        job->_path = folder;
        job->_lock = std::move(lock);
        return job;
    }
    throw fail();
}

JobTempFolder::~JobTempFolder()
{
    // Removed while the lock is still held; otherwise a sweep could take the lock and work on the
    // same folder.
    remove();
    if (_lock)
        _lock->unlock();
}

void JobTempFolder::remember_partial_output(const QString &partial_path)
{
    QFile record(QDir(_path).filePath(PARTIAL_RECORD));
    // If the record cannot be written the export goes on without it. The path is made absolute
    // because a sweep may run from another working directory and ignores relative ones.
    if (record.open(QIODevice::WriteOnly | QIODevice::Truncate))
        record.write(QFileInfo(partial_path).absoluteFilePath().toUtf8());
}

void JobTempFolder::remove()
{
    // A second call finds no folder and does nothing.
    if (!_path.isEmpty() && QFileInfo(_path).isDir())
        QDir(_path).removeRecursively();
}

int remove_abandoned_job_folders(const QString &temp_root)
{
    int removed = 0;
    const QDir root(temp_root);
    const QStringList folders =
        root.entryList({PREFIX + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : folders) {
        const QString folder = QDir::cleanPath(root.absoluteFilePath(name));
        std::unique_ptr<QLockFile> lock = _lock_for(folder);
        // Taken only when no live process holds it (a stale lock is cleared by tryLock).
        if (!lock->tryLock(0))
            continue;
        // Before the folder goes, as the record lies in it.
        _remove_recorded_partial(folder);
        // A folder that could not be fully removed is not counted and stays for a later sweep.
        if (QDir(folder).removeRecursively())
            ++removed;
        lock->unlock();
    }
    return removed;
}
