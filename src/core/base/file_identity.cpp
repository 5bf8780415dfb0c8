/*
 * Asks the file system for the two numbers that identify a file and compares such pairs. Both
 * platform branches fill the same struct and leave it untouched on failure.
 */
#include "core/base/file_identity.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

bool existing_file_id(const QString &path, FileId *id)
{
    if (path.isEmpty())
        return false;
#ifdef Q_OS_WIN
    // Access 0 asks for metadata only, and full sharing avoids conflicts with programs that hold
    // the file open. Folders cannot be opened without FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(QFileInfo(path).absoluteFilePath().utf16()), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!ok)
        return false;
    id->device = info.dwVolumeSerialNumber;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    id->file = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
#else
    struct stat st {};
    // stat follows symbolic links; lstat would identify the link itself.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    id->device = quint64(st.st_dev);
    id->file = quint64(st.st_ino);
    return true;
#endif
}

bool same_existing_file(const QString &a, const QString &b)
{
    FileId first;
    FileId second;
    return existing_file_id(a, &first) && existing_file_id(b, &second) && first.device == second.device
           && first.file == second.file;
}
