#pragma once

#include <QString>

#include "core/base/user_error.h"

// Whether an export may replace a file that already has its name.
enum class OutputPolicy {
    KeepExisting,    // never: another free numbered name is used ("hasil_2.mp4")
    ReplaceExisting, // yes, but only once the result is complete
};

// The output folder refused the partial file: the folder and the system's reason travel as
// values beside the sentence, so the explanation need not read the sentence back.
class OutputFolderError : public UserError {
public:
    OutputFolderError(const QString &folder, const QString &system_reason);
    const QString &folder() const noexcept { return _folder; }
    const QString &system_reason() const noexcept { return _system_reason; }

private:
    QString _folder;
    QString _system_reason;
};

// A final output name held for one export. The export writes into the partial file beside it
// ("hasil.part.mp4"), created exclusively when the name is reserved; nothing is ever created
// under the final name until the result is complete, so an existing file survives a failure,
// a cancel or a killed process unchanged, and no truncated file carries the final name.
// The existing partial file is what tells other exports (other windows, other processes) that
// the name is taken. Move-only; a reservation that is neither committed nor released gives its
// name back when destroyed.
//
// The reservation keeps the partial file open (reading nothing) for as long as it holds it, so
// that a folder renamed or moved during the export does not hide the file from the clean-up: the
// file is found through the open handle wherever it went, and removed there.
class OutputReservation {
public:
    OutputReservation() = default;
    ~OutputReservation();
    OutputReservation(OutputReservation &&other) noexcept;
    OutputReservation &operator=(OutputReservation &&other) noexcept;
    OutputReservation(const OutputReservation &) = delete;
    OutputReservation &operator=(const OutputReservation &) = delete;

    // Reserves `path`; with KeepExisting, when `path` exists or another export holds it, the
    // first free "stem_N.ext" counted from `base` (the name the user asked for, of which `path`
    // may already be a numbered form; empty: `path` itself), so a name taken meanwhile gives
    // "hasil_3.mp4", not "hasil_2_2.mp4". Throws UserError when no name can be had (for example
    // the folder cannot be written: OutputFolderError, or with ReplaceExisting another export writes that name).
    static OutputReservation reserve(const QString &path, OutputPolicy policy, const QString &base = QString());

    bool is_held() const { return !_partial_path.isEmpty(); }
    QString final_path() const { return _final_path; }
    QString partial_path() const { return _partial_path; }
    OutputPolicy policy() const { return _policy; }

    // Puts the complete partial file under the final name in one step. KeepExisting never
    // replaces a file: if one appeared under the name meanwhile, the next free numbered name
    // is taken and final_path() changes. Throws UserError (the partial file is then removed).
    void commit();
    // Removes the partial file and gives the name back. Safe to call more than once.
    void release();

private:
    void _open_handle();
    void _close_handle();
    // Removes the held file where it lies now (it may have moved with its folder).
    void _remove_held_file();

    qintptr _handle = -1;  // the partial file, open without access rights to its content
    QString _base_path;
    QString _final_path;
    QString _partial_path;
    OutputPolicy _policy = OutputPolicy::KeepExisting;
};
