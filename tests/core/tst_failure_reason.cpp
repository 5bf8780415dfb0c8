/*
 * Checks that a failed job's result becomes the right words for the user. Three small builders
 * make JobResult values by hand, so the tests start no FFmpeg, and each data row pairs one value
 * with the text expected from explain_job_failure or explain_conversion_failure. Many FFmpeg rows
 * turn on whose path the last lines name: the partial file points to the output folder, another
 * path to a source or to the temporary folder. Texts are compared whole, so a reworded headline
 * needs its row changed too.
 */
#include <QtTest>

#include "core/ffmpeg/failure_reason.h"

namespace {

// The rows spell this folder and the partial name out again inside their literal FFmpeg lines, so
// a change here needs the same change there.
const QString OUTPUT = QStringLiteral("/data/out/hasil.mp4");
// FFmpeg's lines name this file for the output, not the final name. It is how a row says that the
// trouble lies on the output's side.
const QString PARTIAL = QStringLiteral("/data/out/hasil.part.mp4");

// A step's FFmpeg that ended with code 1 and these last lines, with the text the job shows.
JobResult ffmpeg_exit(const QString &tail)
{
    JobResult result;
    result.status = JobStatus::Failed;
    result.failure = FailureKind::FFmpegExit;
    // Counted from zero, while the message below counts from one: index 0 of 1 step reads "tahap
    // 1/1".
    result.step_index = 0;
    result.step_count = 1;
    result.exit_code = 1;
    result.ffmpeg_tail = tail;
    result.output_path = OUTPUT;
    result.partial_path = PARTIAL;
    // The fields above are repeated here as text, so the two must stay in step. With an empty tail
    // the message is just this 35-character head.
    result.message = QStringLiteral("FFmpeg gagal (tahap 1/1, kode 1).\n\n") + tail;
    return result;
}

// The output folder refused the partial file for the system's `reason`.
JobResult folder_refused(const QString &folder, const QString &reason)
{
    // The step fields, the FFmpeg tail and the partial path keep their defaults here; the folder
    // and the system's reason carry the facts instead.
    JobResult result;
    result.status = JobStatus::Failed;
    result.failure = FailureKind::OutputReservation;
    result.folder = folder;
    result.system_reason = reason;
    result.output_path = OUTPUT;
    // The two-argument arg() fills both places in one pass, so a folder name that itself contains
    // "%2" would stay as it is.
    result.message = QStringLiteral("Tidak bisa menulis di folder output: %1 (%2)").arg(folder, reason);
    return result;
}

// A failure the part that saw it has worded itself.
JobResult own_words(FailureKind kind, const QString &message)
{
    // Neither a system reason nor an FFmpeg tail is set, so the kind and the ready message are
    // what the headline can be built from.
    JobResult result;
    result.status = JobStatus::Failed;
    result.failure = kind;
    result.output_path = OUTPUT;
    result.message = message;
    return result;
}

} // namespace

// The headline a user reads when a job fails, from the job's result: the kind of failure, with
// FFmpeg's last lines as FFmpeg 5 and FFmpeg 6+ word them, or the system's reason for the output
// folder the reservation could not write.
class TestFailureReason : public QObject {
    Q_OBJECT

private slots:
    // A row has one of two shapes. Either the headline is a new sentence and the original message
    // moves to the details, or the headline is the message itself and the details stay empty
    // because they would only repeat it.
    void headline_names_the_reason_data()
    {
        QTest::addColumn<JobResult>("result");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<bool>("details");  // the message is kept behind the details

        QTest::newRow("read-only folder, reservation")
            << folder_refused("/media/cd", "Read-only file system")
            << "Folder hanya-baca, file tidak bisa ditulis: /media/cd" << true;
        QTest::newRow("folder without permission, reservation")
            << folder_refused("/srv/kunci", "Permission denied")
            << "Tidak ada izin menulis di folder output: /srv/kunci" << true;
        // This headline leaves the folder out, since the name is what the user has to change.
        QTest::newRow("name too long, reservation")
            << folder_refused("/data/out", "File name too long")
            << "Nama file terlalu panjang untuk sistem file. Pakai nama yang lebih pendek." << true;
        // A folder whose own name reads like another reason: only the system's reason counts.
        QTest::newRow("folder named like a reason, reservation")
            << folder_refused("/data/Read-only file system", "Permission denied")
            << "Tidak ada izin menulis di folder output: /data/Read-only file system" << true;
        // A reason without a sentence of its own leaves the message standing as the headline, with
        // the system's words still in it.
        QTest::newRow("reason not known, reservation")
            << folder_refused("/data/out", "Unknown error")
            << "Tidak bisa menulis di folder output: /data/out (Unknown error)" << false;
        // The same kind as the rows above but with no system reason set, so there is nothing to
        // translate and the words pass through.
        QTest::newRow("name another export writes, reservation")
            << own_words(FailureKind::OutputReservation, "File output sedang ditulis oleh export lain: /data/out/hasil.mp4")
            << "File output sedang ditulis oleh export lain: /data/out/hasil.mp4" << false;
        QTest::newRow("partial output denied, FFmpeg 5")
            << ffmpeg_exit("Stream mapping:\n/data/out/hasil.part.mp4: Permission denied")
            << "Tidak ada izin menulis di folder output: /data/out" << true;
        QTest::newRow("output denied, FFmpeg 6")
            << ffmpeg_exit("[out#0/mp4 @ 0x5612] Error opening output /data/out/hasil.part.mp4: Permission denied\n"
                           "Error opening output file /data/out/hasil.part.mp4.")
            << "Tidak ada izin menulis di folder output: /data/out" << true;
        // The path before the colon is not the partial file, so the same line shape as in the
        // output rows now speaks of a source.
        QTest::newRow("source deleted, FFmpeg 5")
            << ffmpeg_exit("/data/klip/a.mp4: No such file or directory")
            << "File sumber tidak ditemukan (dihapus atau dipindah?): /data/klip/a.mp4" << true;
        // Reason and path stand on different lines here: the first line has the reason but no
        // file, the second has the file but no reason. The full stop that ends the second line is
        // not part of the path.
        QTest::newRow("source deleted, FFmpeg 6")
            << ffmpeg_exit("[in#0 @ 0x55] Error opening input: No such file or directory\n"
                           "Error opening input file /data/klip/a.mp4.\nError opening input files: No such file or directory")
            << "File sumber tidak ditemukan (dihapus atau dipindah?): /data/klip/a.mp4" << true;
        // The line with the reason names the list file in the temporary folder. The clip that is
        // gone is the quoted path one line earlier, and that is the one the user must see.
        QTest::newRow("clip of a joined list deleted")
            << ffmpeg_exit("[concat @ 0x55] Impossible to open '/data/klip/b.mp4'\n/tmp/job-1/video_list.txt: No such file or directory")
            << "File sumber tidak ditemukan (dihapus atau dipindah?): /data/klip/b.mp4" << true;
        // The source lies in the output's own folder, so comparing folders would blame the output.
        // The whole file name has to decide.
        QTest::newRow("source beside the output")
            << ffmpeg_exit("/data/out/a.mp4: No such file or directory")
            << "File sumber tidak ditemukan (dihapus atau dipindah?): /data/out/a.mp4" << true;
        // The reason is the one from the source rows, but the path is the partial file, so the
        // folder is what is gone.
        QTest::newRow("output folder gone")
            << ffmpeg_exit("/data/out/hasil.part.mp4: No such file or directory")
            << "Folder output tidak ditemukan: /data/out" << true;
        QTest::newRow("source unreadable")
            << ffmpeg_exit("/data/klip/rahasia.mp4: Permission denied")
            << "File sumber tidak bisa dibaca (izin ditolak): /data/klip/rahasia.mp4" << true;
        // With no path in the lines, the full disk is taken to be the one that holds the output.
        QTest::newRow("disk full, no file named")
            << ffmpeg_exit("av_interleaved_write_frame(): No space left on device\nError writing trailer")
            << "Disk penuh: /data/out" << true;
        // As FFmpeg 5 ends when the output's disk fills: the partial file is the output's.
        QTest::newRow("disk full, partial output named")
            << ffmpeg_exit("av_interleaved_write_frame(): No space left on device\n"
                           "Error writing trailer of /data/out/hasil.part.mp4: No space left on device\n"
                           "Error closing file /data/out/hasil.part.mp4: No space left on device")
            << "Disk penuh: /data/out" << true;
        // The file named is not the partial one, so the full disk is reported for that file's
        // folder and not for /data/out.
        QTest::newRow("disk full in the temporary folder")
            << ffmpeg_exit("Error writing trailer of /tmp/app/job-1/loop_cycle_norm.mp4: No space left on device")
            << "Disk penuh: /tmp/app/job-1" << true;
        // The path has 6 + 100 + 4 = 110 characters. The headline keeps the first 35 (6 + 29) and
        // the last 34 (30 + 4) around one ellipsis, 70 in total, so the start of the path and the
        // file's ending stay readable.
        QTest::newRow("a very long source name is shortened")
            << ffmpeg_exit("/data/" + QString(100, 'a') + ".mp4: No such file or directory")
            << "File sumber tidak ditemukan (dihapus atau dipindah?): /data/" + QString(29, 'a') + "\u2026"
                   + QString(30, 'a') + ".mp4"
            << true;
        QTest::newRow("unknown FFmpeg error")
            << ffmpeg_exit("[h264_nvenc @ 0x1] OpenEncodeSessionEx failed: out of memory (10)")
            << "Export gagal saat FFmpeg berjalan." << true;
        // Even with an empty tail the details are expected, because the message still holds the
        // step and the exit code.
        QTest::newRow("FFmpeg printed nothing")
            << ffmpeg_exit("") << "Export gagal saat FFmpeg berjalan." << true;
        // The other kinds are worded by the part that saw them, also when the words contain a
        // system's reason (a source name, a list the planner could not write).
        QTest::newRow("result check")
            << own_words(FailureKind::ResultCheck, "Hasil export tidak utuh: durasi 3.0 detik, seharusnya 10.0 detik.")
            << "Hasil export tidak utuh: durasi 3.0 detik, seharusnya 10.0 detik." << false;
        QTest::newRow("no output")
            << own_words(FailureKind::NoOutput, "FFmpeg selesai tanpa menulis file output.")
            << "FFmpeg selesai tanpa menulis file output." << false;
        // The file name at the end reads like a system reason. The kind decides before the words
        // are searched, so it stays untouched.
        QTest::newRow("source changed")
            << own_words(FailureKind::SourceChanged, "File sumber berubah selama export: No such file or directory.mp4")
            << "File sumber berubah selama export: No such file or directory.mp4" << false;
        QTest::newRow("preparation")
            << own_words(FailureKind::Preparation, "Gagal menulis daftar file /tmp/job-1/list.txt: No space left on device")
            << "Gagal menulis daftar file /tmp/job-1/list.txt: No space left on device" << false;
        QTest::newRow("plan refused at its turn")
            << own_words(FailureKind::Plan, "Minimal harus ada 1 video.") << "Minimal harus ada 1 video." << false;
        QTest::newRow("final name")
            << own_words(FailureKind::FinalName, "Gagal menyimpan file output: /data/out/hasil.mp4")
            << "Gagal menyimpan file output: /data/out/hasil.mp4" << false;
    }
    void headline_names_the_reason()
    {
        QFETCH(JobResult, result);
        QFETCH(QString, headline);
        QFETCH(bool, details);
        const FailureExplanation told = explain_job_failure(result);
        QCOMPARE(told.headline, headline);
        // A row stores just a flag, since the details are either the result's whole message or
        // empty.
        QCOMPARE(told.details, details ? result.message : QString());
        // The flag marks the one sentence that gives no reason, so it must be false in the rows
        // with another headline.
        QCOMPARE(told.general, headline == QLatin1String("Export gagal saat FFmpeg berjalan."));
    }

    // CBR and Kompres have no fast mode and no encoder choice: an unknown FFmpeg error gets the
    // page's own words with the start of FFmpeg's message (600 characters) under them, never
    // the join's advice; a known reason stays the headline.
    void conversion_pages_use_their_own_words_data()
    {
        QTest::addColumn<JobResult>("result");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("summary");
        const QString head = "FFmpeg gagal (tahap 1/1, kode 1).\n\n";
        const QString tail = QString(700, 'x');
        QTest::newRow("unknown FFmpeg error")
            << ffmpeg_exit("[libx264 @ 0x1] broken") << "Proses compress gagal." << head + "[libx264 @ 0x1] broken";
        // The message is 35 + 700 = 735 characters long. The cut counts the head too, so 600 - 35
        // = 565 of the x characters are left.
        QTest::newRow("long FFmpeg tail: its first 600 characters")
            << ffmpeg_exit(tail) << "Proses compress gagal." << head + QString(600 - head.size(), 'x');
        QTest::newRow("read-only folder")
            << ffmpeg_exit("/data/out/hasil.part.mp4: Read-only file system")
            << "Folder hanya-baca, file tidak bisa ditulis: /data/out" << "";
        QTest::newRow("source changed") << own_words(FailureKind::SourceChanged, "File sumber berubah.")
                                        << "File sumber berubah." << "";
        // With nothing to quote, the page's sentence stands alone and the summary is empty.
        QTest::newRow("empty message") << own_words(FailureKind::FFmpegExit, "") << "Proses compress gagal." << "";
    }
    void conversion_pages_use_their_own_words()
    {
        QFETCH(JobResult, result);
        QFETCH(QString, headline);
        QFETCH(QString, summary);
        const FailureExplanation told = explain_conversion_failure(result, "Proses compress gagal.");
        QCOMPARE(told.headline, headline);
        QCOMPARE(told.summary, summary);
        // Both texts are searched for the join's fast mode in each row, so its advice cannot slip
        // in beside a correct headline.
        QVERIFY(!told.headline.contains("Mode Cepat") && !told.summary.contains("Mode Cepat"));
    }
};

// No application object is made, so a test added here must not count on an event loop.
QTEST_APPLESS_MAIN(TestFailureReason)
#include "tst_failure_reason.moc"
