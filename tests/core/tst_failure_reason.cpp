/*
 * Checks how a job's final message and its output path become the text a user reads. Each test is
 * a pair of slots: the _data slot fills a table, and Qt Test then runs the slot of the same name
 * once for each row. The first pair drives explain_job_failure and the second
 * explain_conversion_failure, both with the fixed output path /data/out/hasil.mp4. Rows depend on
 * that path, because their expected headlines treat /data/out and hasil.part.mp4 as the output
 * side and other paths as sources or temporary files.
 */
#include <QtTest>

#include "core/ffmpeg/failure_reason.h"

// The headline a user reads when a job fails, from the message the job ended with: FFmpeg's
// tail as FFmpeg 5 and FFmpeg 6+ word it, and the output reservation's own message.
class TestFailureReason : public QObject {
    Q_OBJECT

private slots:
    void headline_names_the_reason_data()
    {
        // Column names and types must match the QFETCH calls in the test slot, and each row must
        // stream its values in this order.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<bool>("details");  // the message is kept behind the details

        // Stands before the FFmpeg text in the rows that use it; the reservation rows go without
        // it and carry their reason in parentheses at the end.
        const QString head = "FFmpeg gagal (tahap 1/1, kode 1).\n\n";
        QTest::newRow("read-only folder, reservation")
            << "Tidak bisa menulis di folder output: /media/cd (Read-only file system)"
            << "Folder hanya-baca, file tidak bisa ditulis: /media/cd" << true;
        QTest::newRow("folder without permission, reservation")
            << "Tidak bisa menulis di folder output: /srv/kunci (Permission denied)"
            << "Tidak ada izin menulis di folder output: /srv/kunci" << true;
        QTest::newRow("name too long, reservation")
            << "Tidak bisa menulis di folder output: /data/out (File name too long)"
            << "Nama file terlalu panjang untuk sistem file. Pakai nama yang lebih pendek." << true;
        // A denied partial file is reported by its folder, so hasil.part.mp4, a name the user
        // never chose, stays out of the headline.
        QTest::newRow("partial output denied, FFmpeg 5")
            << head + "Stream mapping:\n/data/out/hasil.part.mp4: Permission denied"
            << "Tidak ada izin menulis di folder output: /data/out" << true;
        QTest::newRow("output denied, FFmpeg 6")
            << head + "[out#0/mp4 @ 0x5612] Error opening output /data/out/hasil.part.mp4: Permission denied\n"
                      "Error opening output file /data/out/hasil.part.mp4."
            << "Tidak ada izin menulis di folder output: /data/out" << true;
        QTest::newRow("source deleted, FFmpeg 5")
            << head + "/data/klip/a.mp4: No such file or directory"
            << "File sumber tidak ditemukan (dihapus atau dipindah?): /data/klip/a.mp4" << true;
        // The line with the reason names no file here. The path comes from a later line, and its
        // closing full stop must not end up in the headline.
        QTest::newRow("source deleted, FFmpeg 6")
            << head + "[in#0 @ 0x55] Error opening input: No such file or directory\n"
                      "Error opening input file /data/klip/a.mp4.\nError opening input files: No such file or directory"
            << "File sumber tidak ditemukan (dihapus atau dipindah?): /data/klip/a.mp4" << true;
        // Two paths appear, and the one beside "No such file" is the temporary list. The headline
        // must name the clip inside the list instead.
        QTest::newRow("clip of a joined list deleted")
            << head + "[concat @ 0x55] Impossible to open '/data/klip/b.mp4'\n/tmp/job-1/video_list.txt: No such file or directory"
            << "File sumber tidak ditemukan (dihapus atau dipindah?): /data/klip/b.mp4" << true;
        // Sharing the output's folder does not make a file the output: a.mp4 is still reported as
        // a source, with its full path, unlike hasil.part.mp4 in the next row.
        QTest::newRow("source beside the output")
            << head + "/data/out/a.mp4: No such file or directory"
            << "File sumber tidak ditemukan (dihapus atau dipindah?): /data/out/a.mp4" << true;
        QTest::newRow("output folder gone")
            << head + "/data/out/hasil.part.mp4: No such file or directory"
            << "Folder output tidak ditemukan: /data/out" << true;
        QTest::newRow("source unreadable")
            << head + "/data/klip/rahasia.mp4: Permission denied"
            << "File sumber tidak bisa dibaca (izin ditolak): /data/klip/rahasia.mp4" << true;
        // With no path in the message, the folder can only come from the output path passed to the
        // function.
        QTest::newRow("disk full, no file named")
            << head + "av_interleaved_write_frame(): No space left on device\nError writing trailer"
            << "Disk penuh: /data/out" << true;
        // As FFmpeg 5 ends when the output's disk fills: the partial file is the output's.
        QTest::newRow("disk full, partial output named")
            << head + "av_interleaved_write_frame(): No space left on device\n"
                      "Error writing trailer of /data/out/hasil.part.mp4: No space left on device\n"
                      "Error closing file /data/out/hasil.part.mp4: No space left on device"
            << "Disk penuh: /data/out" << true;
        // A path named in the message wins over the output path, so the user is sent to the disk
        // that is really full.
        QTest::newRow("disk full in the temporary folder")
            << head + "Error writing trailer of /tmp/app/job-1/loop_cycle_norm.mp4: No space left on device"
            << "Disk penuh: /tmp/app/job-1" << true;
        // The path shrinks from 110 characters to 70: the first 35 ("/data/" and 29 letters), an
        // ellipsis, and the last 34 (30 letters and ".mp4"), so folder and extension stay
        // readable.
        QTest::newRow("a very long source name is shortened")
            << head + "/data/" + QString(100, 'a') + ".mp4: No such file or directory"
            << "File sumber tidak ditemukan (dihapus atau dipindah?): /data/" + QString(29, 'a') + "\u2026"
                   + QString(30, 'a') + ".mp4"
            << true;
        QTest::newRow("unknown FFmpeg error")
            << head + "[h264_nvenc @ 0x1] OpenEncodeSessionEx failed: out of memory (10)"
            << "Export gagal saat FFmpeg berjalan." << true;
        // Without the FFmpeg opening the message is already fit to read: it becomes the headline
        // unchanged, and details stay empty so the same text isn't shown twice.
        QTest::newRow("a reason of our own")
            << "Hasil export tidak utuh: durasi 3.0 detik, seharusnya 10.0 detik."
            << "Hasil export tidak utuh: durasi 3.0 detik, seharusnya 10.0 detik." << false;
    }
    void headline_names_the_reason()
    {
        QFETCH(QString, message);
        QFETCH(QString, headline);
        QFETCH(bool, details);
        const FailureExplanation told = explain_job_failure(message, "/data/out/hasil.mp4");
        QCOMPARE(told.headline, headline);
        // QString compares null and empty as equal, so either passes when no details are expected.
        QCOMPARE(told.details, details ? message : QString());
    }

    // CBR and Kompres have no fast mode and no encoder choice: an unknown FFmpeg error gets the
    // page's own words with the start of FFmpeg's message (600 characters) under them, never
    // the join's advice; a known reason stays the headline.
    void conversion_pages_use_their_own_words_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("summary");
        const QString head = "FFmpeg gagal (tahap 1/1, kode 1).\n\n";
        const QString tail = QString(700, 'x');
        QTest::newRow("unknown FFmpeg error")
            << head + "[libx264 @ 0x1] broken" << "Proses compress gagal." << head + "[libx264 @ 0x1] broken";
        // The limit counts the opening text too: head has 35 characters, so 565 of the 700 x's
        // remain.
        QTest::newRow("long FFmpeg tail: its first 600 characters")
            << head + tail << "Proses compress gagal." << head + QString(600 - head.size(), 'x');
        // A recognised reason replaces the page's own words and leaves the summary empty.
        QTest::newRow("read-only folder")
            << head + "/data/out/hasil.part.mp4: Read-only file system"
            << "Folder hanya-baca, file tidak bisa ditulis: /data/out" << "";
        QTest::newRow("empty message") << "" << "Proses compress gagal." << "";
    }
    void conversion_pages_use_their_own_words()
    {
        QFETCH(QString, message);
        QFETCH(QString, headline);
        QFETCH(QString, summary);
        const FailureExplanation told =
            explain_conversion_failure(message, "/data/out/hasil.mp4", "Proses compress gagal.");
        QCOMPARE(told.headline, headline);
        QCOMPARE(told.summary, summary);
        // Both strings already equal the row's values at this point, so this catches a row whose
        // expected text itself mentions the fast mode.
        QVERIFY(!told.headline.contains("Mode Cepat") && !told.summary.contains("Mode Cepat"));
    }
};

// Runs the tests without creating an application object, so the functions tested here must not
// depend on one. The moc include has to follow the class, since Q_OBJECT is used in a .cpp file.
QTEST_APPLESS_MAIN(TestFailureReason)
#include "tst_failure_reason.moc"
