#include "core/output_reservation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include "core/filename_safe.h"
#include "core/user_error.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr int MAX_NUMBER = 9999;

bool _occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();  // a dangling link still holds the name
}

enum class Rename { Done, TargetExists, Failed };

// Moves `from` onto `to` unless something already has that name; the check and the move are
// one step where the system offers it, so a file that appears meanwhile is never replaced.
Rename _rename_no_replace(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()), MOVEFILE_WRITE_THROUGH))
        return Rename::Done;
    const DWORD error = GetLastError();
    return (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) ? Rename::TargetExists : Rename::Failed;
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return Rename::Done;
    if (errno == EEXIST)
        return Rename::TargetExists;
    if (errno != EINVAL && errno != ENOSYS)
        return Rename::Failed;
#endif
    // A hard link cannot replace anything either.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return Rename::Done;
    }
    if (errno == EEXIST)
        return Rename::TargetExists;
    // No hard links on this file system (FAT, some shares): a plain move after a last look.
    if (_occupied(to))
        return Rename::TargetExists;
    return ::rename(source.constData(), target.constData()) == 0 ? Rename::Done : Rename::Failed;
#endif
}

bool _rename_replace(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

QString _shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

OutputReservation::~OutputReservation()
{
    release();
}

OutputReservation::OutputReservation(OutputReservation &&other) noexcept
    : _base_path(std::exchange(other._base_path, QString()))
    , _final_path(std::exchange(other._final_path, QString()))
    , _partial_path(std::exchange(other._partial_path, QString()))
    , _policy(other._policy)
{
}

OutputReservation &OutputReservation::operator=(OutputReservation &&other) noexcept
{
    if (this != &other) {
        release();
        _base_path = std::exchange(other._base_path, QString());
        _final_path = std::exchange(other._final_path, QString());
        _partial_path = std::exchange(other._partial_path, QString());
        _policy = other._policy;
    }
    return *this;
}

OutputReservation OutputReservation::reserve(const QString &path, OutputPolicy policy, const QString &base)
{
    const QString first = base.isEmpty() ? path : base;
    const int last = policy == OutputPolicy::KeepExisting ? MAX_NUMBER : 0;
    // Candidate 0 is `path` itself; then the numbered forms of the asked-for name.
    for (int n = 0; n <= last; ++n) {
        if (n == 1)
            continue;
        const QString candidate = n == 0 ? path : numbered_output_path(first, n);
        if (n > 0 && candidate == path)
            continue;
        if (policy == OutputPolicy::KeepExisting && _occupied(candidate))
            continue;
        // The partial name always fits; the final one must too, or the result could be written
        // but never get its name. Said as the system says it, as the other reasons are.
        if (!file_name_fits(candidate))
            throw UserError(QStringLiteral("Tidak bisa menulis di folder output: %1 (File name too long)")
                                .arg(_shown(QFileInfo(candidate).absolutePath())));
        const QString partial = partial_output_path(candidate);
        QFile file(partial);
        // Created exclusively (and never through a symbolic link): of two exports that want
        // the same name at the same moment, exactly one gets it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (!_occupied(partial))
                throw UserError(QStringLiteral("Tidak bisa menulis di folder output: %1 (%2)")
                                    .arg(_shown(QFileInfo(partial).absolutePath()), file.errorString()));
            if (policy == OutputPolicy::ReplaceExisting)
                throw UserError(QStringLiteral("File output sedang ditulis oleh export lain: %1")
                                    .arg(_shown(candidate)));
            continue;
        }
        file.close();
        // The final name may have appeared between the first look and the reservation.
        if (policy == OutputPolicy::KeepExisting && _occupied(candidate)) {
            QFile::remove(partial);
            continue;
        }
        OutputReservation reservation;
        reservation._base_path = first;
        reservation._final_path = candidate;
        reservation._partial_path = partial;
        reservation._policy = policy;
        return reservation;
    }
    throw UserError(QStringLiteral("Tidak ada nama output yang bebas untuk: %1").arg(_shown(path)));
}

void OutputReservation::commit()
{
    if (!is_held())
        throw UserError(QStringLiteral("File output tidak lagi dipegang."));
    const QString partial = _partial_path;
    if (_policy == OutputPolicy::ReplaceExisting) {
        if (!_rename_replace(partial, _final_path)) {
            release();
            throw UserError(QStringLiteral("Gagal menyimpan file output: %1").arg(_shown(_final_path)));
        }
        _partial_path.clear();
        return;
    }
    const QString wanted = _final_path;
    const QString first = _base_path.isEmpty() ? wanted : _base_path;
    for (int n = 1; n <= MAX_NUMBER; ++n) {
        const QString candidate = n == 1 ? wanted : numbered_output_path(first, n);
        if (n > 1 && candidate == wanted)
            continue;
        // A name another export holds is not free even though nothing carries it yet.
        if (n > 1 && (_occupied(candidate) || _occupied(partial_output_path(candidate))))
            continue;
        switch (_rename_no_replace(partial, candidate)) {
        case Rename::Done:
            _final_path = candidate;
            _partial_path.clear();
            return;
        case Rename::TargetExists:
            continue;
        case Rename::Failed:
            release();
            throw UserError(QStringLiteral("Gagal menyimpan file output: %1").arg(_shown(candidate)));
        }
    }
    release();
    throw UserError(QStringLiteral("Tidak ada nama output yang bebas untuk: %1").arg(_shown(wanted)));
}

void OutputReservation::release()
{
    if (_partial_path.isEmpty())
        return;
    const QString partial = std::exchange(_partial_path, QString());
    const QFileInfo info(partial);
    if (info.isFile() || info.isSymLink())
        QFile::remove(partial);
}
