#include "core/jobs/output_reservation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include "core/base/filename_safe.h"
#include "core/base/user_error.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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

OutputFolderError::OutputFolderError(const QString &folder, const QString &system_reason)
    : UserError(QStringLiteral("Tidak bisa menulis di folder output: %1 (%2)").arg(_shown(folder), system_reason))
    , _folder(folder)
    , _system_reason(system_reason)
{
}

OutputReservation::~OutputReservation()
{
    release();
}

OutputReservation::OutputReservation(OutputReservation &&other) noexcept
    : _handle(std::exchange(other._handle, qintptr(-1)))
    , _base_path(std::exchange(other._base_path, QString()))
    , _final_path(std::exchange(other._final_path, QString()))
    , _partial_path(std::exchange(other._partial_path, QString()))
    , _policy(other._policy)
{
}

OutputReservation &OutputReservation::operator=(OutputReservation &&other) noexcept
{
    if (this != &other) {
        release();
        _handle = std::exchange(other._handle, qintptr(-1));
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
            throw OutputFolderError(QFileInfo(candidate).absolutePath(), QStringLiteral("File name too long"));
        const QString partial = partial_output_path(candidate);
        QFile file(partial);
        // Created exclusively (and never through a symbolic link): of two exports that want
        // the same name at the same moment, exactly one gets it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (!_occupied(partial))
                throw OutputFolderError(QFileInfo(partial).absolutePath(), file.errorString());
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
        reservation._open_handle();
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
        _close_handle();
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
            _close_handle();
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
    if (_partial_path.isEmpty()) {
        _close_handle();
        return;
    }
    _remove_held_file();
    _partial_path.clear();
    _close_handle();
}

void OutputReservation::_open_handle()
{
#ifdef Q_OS_WIN
    // No read or write access, and every kind of sharing: FFmpeg still opens, truncates and
    // writes the file, and the final rename still moves it.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(_partial_path).utf16()),
                                FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    _handle = handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<qintptr>(handle);
#else
    _handle = ::open(QFile::encodeName(_partial_path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
#endif
}

void OutputReservation::_close_handle()
{
    if (_handle == -1)
        return;
#ifdef Q_OS_WIN
    CloseHandle(reinterpret_cast<HANDLE>(_handle));
#else
    ::close(int(_handle));
#endif
    _handle = -1;
}

namespace {

#ifndef Q_OS_WIN
bool _same_file(const struct stat &a, const QString &path)
{
    struct stat b {};
    return ::lstat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

// Where the open file lies now, or empty when the system cannot say (or it was deleted).
QString _current_path(qintptr handle)
{
#ifdef Q_OS_WIN
    wchar_t buffer[32768];
    const DWORD length = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(handle), buffer, 32768, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= 32768)
        return QString();
    QString path = QString::fromWCharArray(buffer, int(length));
    if (path.startsWith(QStringLiteral("\\\\?\\UNC\\")))
        path = QStringLiteral("\\\\") + path.mid(8);
    else if (path.startsWith(QStringLiteral("\\\\?\\")))
        path = path.mid(4);
    return QDir::fromNativeSeparators(path);
#elif defined(Q_OS_LINUX)
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(qlonglong(handle));
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (length <= 0)
        return QString();
    const QString path = QFile::decodeName(QByteArray(buffer, int(length)));
    return path.startsWith(QLatin1Char('/')) ? path : QString();
#elif defined(F_GETPATH)
    char buffer[PATH_MAX];
    if (::fcntl(int(handle), F_GETPATH, buffer) == -1)
        return QString();
    return QFile::decodeName(buffer);
#else
    Q_UNUSED(handle)
    return QString();
#endif
}

} // namespace

void OutputReservation::_remove_held_file()
{
    // Whatever has the partial name belongs to this export: nobody else writes that name.
    const QString partial = _partial_path;
    const QFileInfo info(partial);
    if (info.isFile() || info.isSymLink())
        QFile::remove(partial);
    if (_handle == -1)
        return;
#ifdef Q_OS_WIN
    const QString now = _current_path(_handle);
    if (!now.isEmpty() && QFileInfo(now).isFile())
        QFile::remove(now);
#else
    struct stat held {};
    if (::fstat(int(_handle), &held) != 0 || held.st_nlink == 0)
        return;  // removed above, or by someone else
    // The file went with its folder: it is removed where it lies now, but only if that is still
    // the very file this reservation created.
    const QString now = _current_path(_handle);
    if (!now.isEmpty() && _same_file(held, now))
        QFile::remove(now);
#endif
}
