#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The temporary folder of one export, inside the application's temporary folder. Fixed file
// names (the concat lists, the cycle file, the joined music) then never meet another job's,
// whether that job runs in this window, another window or the command-line tool.
//
// Ownership is a lock file beside the folder ("job-….lock", holding the owner's process id),
// taken before the folder exists and given up after it is gone. A folder whose lock is not
// held by a live process belongs to a job that was killed; create() removes such folders,
// with the partial output each one recorded, before it makes a new one.
class JobTempFolder {
public:
    // Makes a fresh, empty job folder under `temp_root` (created when missing).
    // Throws UserError("Gagal membuat folder sementara: …").
    static std::shared_ptr<JobTempFolder> create(const QString &temp_root);
    // Removes the folder with its content, then the lock.
    ~JobTempFolder();

    JobTempFolder(const JobTempFolder &) = delete;
    JobTempFolder &operator=(const JobTempFolder &) = delete;

    QString path() const { return _path; }
    // Remembers the job's partial output file, so that a later start can remove it if this
    // process is killed before it can.
    void remember_partial_output(const QString &partial_path);
    // Removes the folder with its content now (the destructor then only gives up the lock).
    void remove();

private:
    JobTempFolder() = default;
    QString _path;
    std::unique_ptr<QLockFile> _lock;
};

// Removes the job folders in `temp_root` whose owner is no longer running, and the partial
// output each recorded. Returns how many folders were removed.
int remove_abandoned_job_folders(const QString &temp_root);
