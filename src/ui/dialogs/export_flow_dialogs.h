#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QString>

#include <functional>
#include <optional>

class ExportJob;
class QLabel;
class QLineEdit;

class QPushButton;
class QTimer;
class ConfettiBurstWidget;

// One animation step of the progress bar, without a widget: where the displayed position and the
// highlight's phase go from (`smooth`, `shimmer`) towards `target`.
struct ShimmerStep {
    double smooth = 0.0;
    double shimmer = 0.0;
};
ShimmerStep shimmer_step(double smooth, double shimmer, int target);

// A progress bar that glides towards its target and paints its own track, fill, moving
// highlight and percentage.
class ShimmerProgressBar : public QProgressBar {
    Q_OBJECT
public:
    static constexpr int TICK_MS = 33;

    explicit ShimmerProgressBar(QWidget *parent = nullptr);

    void set_target(int value);
    int target() const { return _target; }
    double smooth() const { return _smooth; }
    double shimmer() const { return _shimmer; }
    // One timer tick (public so the steps can be driven without waiting).
    void advance();
    // The percentage the bar paints ("42%").
    QString text() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _target = 0;
    double _smooth = 0.0;
    double _shimmer = 0.0;
    QTimer *_timer = nullptr;
};

// The application-modal window while an export job runs. Cancelling goes through the job, so a
// cancel between two FFmpeg steps or during the preparation is not lost. Every way out of the
// dialog while the job runs ("Batalkan", the close button, Escape) first asks "Batalkan export?":
// one stray click must not throw away an export of hours.
class ExportProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportProgressDialog(QWidget *parent = nullptr);

    void set_job(ExportJob *job);
    void set_progress(int value, const QString &status);
    // The estimated time left, shown under the status; empty hides the line.
    void set_time_left(const QString &text);
    // What changes the result (re-encoding, music left out, another name), kept in view.
    void add_notice(const QString &text);

    QLabel *lbl_status = nullptr;
    ShimmerProgressBar *bar = nullptr;
    QLabel *lbl_time_left = nullptr;
    QLabel *lbl_notices = nullptr;
    QPushButton *btn_cancel = nullptr;

    // The question while it is open (tests answer it), else null.
    QMessageBox *cancel_question() const { return _question; }

public slots:
    // Escape asks like "Batalkan" does; the dialog never hides while the job goes on, as that
    // would free the window for a second export on the same runner.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool _job_running() const;
    // Asks before a running job is stopped; true when the user said "Ya" and the job still runs.
    // The dialog may be gone when it returns false (the job ended meanwhile and its owner
    // deleted it), so callers touch nothing after a false answer.
    bool _confirm_cancel();
    void _cancel_and_hide();

    QPointer<ExportJob> _job;
    QPointer<QMessageBox> _question;
    bool _closing = false;
};

// Where a result went: its file name and its folder, each in a read-only field that can be
// selected and copied, and scrolled when a path is longer than the field.
class OutputLocationView : public QWidget {
    Q_OBJECT
public:
    explicit OutputLocationView(QWidget *parent = nullptr);
    void set_path(const QString &output_path);

    QLineEdit *edit_name = nullptr;
    QLineEdit *edit_folder = nullptr;
};

// Opens the in-application preview of an export result; false when it could not (the caller then
// asks the desktop). Tests replace it.
using ResultPreviewLauncher = std::function<bool(const QString &output_path, const QString &ffplay_path, QWidget *parent)>;

// The small modal window after a successful export: confetti over the top of the parent window,
// an automatic preview of the result, and a button that shows the output folder.
class ExportDoneDialog : public QDialog {
    Q_OBJECT
public:
    ExportDoneDialog(const QString &output_path, QWidget *parent = nullptr, const QString &ffplay_path = QString());

    // The launcher every result dialog uses (default: the application's preview).
    static void set_preview_launcher(ResultPreviewLauncher launcher);
    // What the export told the user on its way (shown under the title; empty hides it).
    void set_notices(const QStringList &notices);

    QString output_path() const { return _output_path; }
    ConfettiBurstWidget *confetti_overlay() const;

    QPushButton *btn_folder = nullptr;
    QPushButton *btn_close = nullptr;
    QLabel *lbl_notices = nullptr;
    OutputLocationView *location = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _place_wide_confetti();
    void _remove_confetti();
    void _auto_preview();
    void _place_player_beside();
    void _open_folder();

    QString _output_path;
    QString _ffplay_path;
    bool _auto_play_scheduled = false;
    QPointer<ConfettiBurstWidget> _confetti_overlay;
    bool _confetti_placed = false;
};

// Widens a message box so that a window manager need not cut its title: a box is as narrow as
// its texts allow, and a short question left its title bar too short for the title.
void make_room_for_title(QMessageBox *box);

struct FailureExplanation;
// The box after a failed job: the real reason as its text and the raw message behind the details
// button. An FFmpeg failure without a known reason also gets the advice on encoders.
void show_job_failure(QWidget *parent, const QString &title, const FailureExplanation &failure);

// What to do when the chosen output name is already taken by a file.
enum class ExistingOutputChoice {
    Replace,     // "Timpa": the result replaces the file once it is complete
    SaveAsFree,  // "Simpan sebagai {free name}": the default
    Cancel,      // "Batal": nothing starts
};

// The one question every page asks, direct or queued, before an output name that a file already
// has is used: "File sudah ada: {path}" with "Timpa", "Simpan sebagai {name of free_path}" (the
// default, so Enter never replaces) and "Batal" (also Escape).
ExistingOutputChoice ask_existing_output(QWidget *parent, const QString &path, const QString &free_path);

// How a page asks it (tests answer without a box).
using ExistingOutputAsker = std::function<ExistingOutputChoice(const QString &path, const QString &free_path)>;

// The output a page goes on with: `path` unchanged when it is free, unchanged and replacing
// when the user chose "Timpa", the first free numbered name when "Simpan sebagai"; empty when
// the user chose "Batal".
struct SettledOutput {
    QString path;
    bool replace_existing = false;
};
std::optional<SettledOutput> settle_existing_output(const QString &path, const ExistingOutputAsker &ask);

// Asks for the output folder and file name of a conversion.
class OutputPathDialog : public QDialog {
    Q_OBJECT
public:
    explicit OutputPathDialog(QWidget *parent = nullptr, const QString &title = QStringLiteral("Pengaturan Output"),
                              const QString &default_dir = QString(),
                              const QString &default_name = QStringLiteral("output.mp4"),
                              const QString &hint = QString());

    // Each validates again and throws UserError with the message for the user.
    QString output_dir() const;
    QString output_name() const;
    QString output_path() const;

    QLineEdit *edit_dir = nullptr;
    QLineEdit *edit_name = nullptr;
    QPushButton *btn_pick = nullptr;
    QPushButton *btn_cancel = nullptr;
    QPushButton *btn_queue = nullptr;   // "Tambah ke Antrian": accepted, and queued() says so
    QPushButton *btn_start = nullptr;

    // Whether the dialog was accepted through "Tambah ke Antrian" rather than MULAI.
    bool queued() const { return _queued; }

    // How the folder is chosen (title, start folder) -> folder or empty; default QFileDialog.
    std::function<QString(const QString &title, const QString &start)> choose_folder;

private:
    void _accept_checked();
    bool _queued = false;
};
