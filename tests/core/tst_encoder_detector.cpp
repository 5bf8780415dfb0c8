/*
 * Runs encoder detection against the real ffmpeg, against wrappers that record its starts and
 * against shell scripts that imitate it, then checks the status map, hints, reasons and number of
 * starts. Detection reads the encoder listing, tries a short encode for each listed hardware
 * encoder and stores the outcome. Test encode results, hints, reasons and the graphics card check
 * are shared across the process, so init() resets the cache and the card check before each test.
 * The later table-driven tests need no ffmpeg at all: they feed ready-made status maps to the
 * functions that pick, resolve and format.
 */
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/types.h>
#endif

#include "build_config.h"
#include "core/media/encoder_detector.h"
#include "core/base/user_error.h"
#include "test_media.h"

namespace {

// The expected texts are written out here instead of being taken from the module, so a changed
// wording there shows up as a failure.
const QString CPU_ONLY_LINE = QStringLiteral(
    "NVIDIA NVENC tidak tersedia | Intel QSV tidak tersedia | AMD AMF tidak tersedia | libx264 (CPU) tersedia");

// Assembled from parts because the host name comes from a macro. The pieces with characters
// outside ASCII go through fromUtf8.
QString nvenc_hint()
{
    return QString::fromUtf8(
               "NVIDIA NVENC tidak dipakai: uji encode gagal (FFmpeg Anda butuh driver GeForce 570+ / NVENC API "
               "lebih baru). Sistem lalu memakai encoder berikutnya (mis. Intel QSV — GPU Intel jadi sibuk, RTX "
               "menganggur). Perbarui driver di ")
        + QStringLiteral(VANDREL_NVIDIA_HOST)
        + QString::fromUtf8(" atau pilih “Paksa NVIDIA NVENC” setelah update, atau pilih “Paksa Intel QSV” "
                            "secara eksplisit.");
}
const QString QSV_HINT = QStringLiteral("Intel QSV tidak dipakai: uji encode gagal (driver Intel / fitur Quick Sync).");
const QString AMF_HINT = QStringLiteral("AMD AMF tidak dipakai: uji encode gagal (driver AMD / AMF).");

const QString NO_ENCODER_ERROR = QStringLiteral(
    "Tidak ada encoder H.264 yang dipakai (libx264 tidak terdaftar di FFmpeg). "
    "Pasang build FFmpeg lengkap atau yang menyertakan libx264.");
const QString NO_CPU_ERROR = QString::fromUtf8("libx264 tidak terdaftar di FFmpeg ini — tidak bisa memaksa encoder CPU.");

// The label is the display name, such as "NVIDIA NVENC", and not the encoder key. The rest of the
// sentence is the same for the three hardware choices.
QString forced_error(const QString &label)
{
    return label
        + QString::fromUtf8(" tidak tersedia atau gagal uji. Pilih “Otomatis”, encoder lain, atau CPU (libx264). "
                            "Untuk RTX: perbarui driver GeForce ke 570+ lalu tekan Deteksi Encoder lagi.");
}

// Ends in a space so that an encoder name can follow directly. The input is a generated black
// picture, so the test encode needs no media file, and the callers add " -f null -" so it leaves
// none behind.
const QString TEST_ENCODE_ARGS_PREFIX = QStringLiteral(
    "-hide_banner -loglevel error -y -f lavfi -i color=c=black:s=64x64:d=0.04 -c:v ");

// Status with exactly the named encoders usable and the other keys present but false.
EncoderStatus status_with(const QStringList &usable)
{
    // Writes an entry for all four keys, because comparing two maps also compares their keys. For
    // "h264_amf" alone the result is one true and three false entries, which differs from a map
    // holding just that one key.
    EncoderStatus s;
    for (const QString &key : {"h264_nvenc", "h264_qsv", "h264_amf", "libx264"})
        s[key] = usable.contains(key);
    return s;
}

// The hardware encoders that the real ffmpeg lists, read independently of the module.
QStringList listed_hardware_encoders()
{
    QProcess p;
    p.start(test_media::ffmpeg_path(), {"-hide_banner", "-encoders"});
    p.waitForFinished(10000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QStringList listed;
    // Collects in priority order, whatever order ffmpeg prints. Callers use the result to predict
    // the order of test encodes and of hints, so the order here matters.
    for (const QString &key : {"h264_nvenc", "h264_qsv", "h264_amf"}) {
        if (text.contains(key))
            listed << key;
    }
    return listed;
}

QString hint_for(const QString &encoder)
{
    // Any key other than NVENC and QSV gets the AMF hint; callers pass keys from the hardware list
    // above.
    if (encoder == "h264_nvenc")
        return nvenc_hint();
    return encoder == "h264_qsv" ? QSV_HINT : AMF_HINT;
}

QStringList read_lines(const QString &path)
{
    // A file that cannot be opened gives an empty list, the same as an empty file. Skipping empty
    // parts drops the piece after the final line break that echo writes.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A wrapper around the real ffmpeg that records the arguments of every start.
QString counting_wrapper(const QString &dir, const QString &name, const QString &counter)
{
    // "$*" joins the arguments into one line per start, while "$@" hands them on with their
    // boundaries intact. Because of exec the shell is replaced by ffmpeg, so its exit code and
    // output reach the detector directly. Both paths are filled in by one arg call, so a percent
    // sign in the first is not replaced again.
    return test_media::write_script(dir, name,
                                    QStringLiteral("echo \"$*\" >> '%1'\nexec '%2' \"$@\"\n")
                                        .arg(counter, test_media::ffmpeg_path()));
}

// A fake ffmpeg whose listing names `listed` and whose test encodes run `encode_body`.
QString fake_ffmpeg(const QString &dir, const QString &name, const QString &listed, const QString &encode_body)
{
    // The detector asks for the listing with "-hide_banner -encoders", so the second argument
    // tells a listing from a test encode. The listing branch exits with 0 by itself; every other
    // call runs the given body, whose exit code decides whether the encoder works.
    return test_media::write_script(
        dir, name,
        QStringLiteral("if [ \"$2\" = \"-encoders\" ]; then\n"
                       "  printf 'Encoders:\\n V....D %1\\n'\n  exit 0\nfi\n%2\n")
            .arg(listed, encode_body));
}

} // namespace

class TestEncoderDetector : public QObject {
    Q_OBJECT
private slots:
    // The export form's short line: what can encode first, then what cannot, in priority order.
    void short_status_line_data()
    {
        QTest::addColumn<QStringList>("usable");
        QTest::addColumn<QString>("line");
        // One usable encoder leaves three for the second half, which keeps the order NVENC, QSV,
        // AMF.
        QTest::newRow("CPU only") << QStringList{"libx264"}
                                  << QStringLiteral("Tersedia: CPU \u2014 tidak tersedia: NVENC, QSV, AMF");
        QTest::newRow("QSV and CPU") << QStringList{"h264_qsv", "libx264"}
                                     << QStringLiteral("Tersedia: QSV, CPU \u2014 tidak tersedia: NVENC, AMF");
        // With nothing missing, the dash and the second half disappear.
        QTest::newRow("all") << QStringList{"h264_nvenc", "h264_qsv", "h264_amf", "libx264"}
                             << QStringLiteral("Tersedia: NVENC, QSV, AMF, CPU");
        // With nothing usable, a separate sentence replaces both halves.
        QTest::newRow("none") << QStringList{} << QStringLiteral("Tidak ada encoder yang tersedia");
    }
    void short_status_line()
    {
        QFETCH(QStringList, usable);
        QFETCH(QString, line);
        QCOMPARE(format_encoder_status_short(status_with(usable)), line);
    }

    // The driver advice is written where an NVIDIA card exists; the cases below assume one.
    void init()
    {
        // Qt Test calls this before every test and before every table row, so no row can be
        // answered from test encodes stored by an earlier one.
        clear_encoder_probe_cache();
        set_nvidia_device_check([] { return true; });
    }
    // Takes the substituted card check out again after the last test.
    void cleanupTestCase() { set_nvidia_device_check(nullptr); }

    // Without an NVIDIA card, a failing NVENC test is no reason to talk about GeForce drivers
    // and an idle RTX; the other encoders' hints stay.
    void no_driver_advice_without_an_nvidia_card()
    {
        QTemporaryDir dir;
        // QSV is missing from this listing, so it is not tested and gets no hint. NVENC and AMF
        // are listed and fail, which leaves two possible hints.
        const QString tool = fake_ffmpeg(dir.path(), "ffmpeg", "h264_nvenc h264_amf libx264", "exit 1");
        set_nvidia_device_check([] { return false; });
        detect_encoders(tool);
        QCOMPARE(get_encoder_detection_hints(), QStringList{AMF_HINT});
        set_nvidia_device_check([] { return true; });
        // Without the clear, the second detection could answer from the stored test encodes
        // instead of running them again under the changed card check.
        clear_encoder_probe_cache();
        detect_encoders(tool);
        QCOMPARE(get_encoder_detection_hints(), QStringList({nvenc_hint(), AMF_HINT}));
    }

    void hint_constants_hold_the_user_texts()
    {
        QCOMPARE(NVENC_TEST_FAILED_HINT, nvenc_hint());
        // The literals around the macro are joined at compile time, so the macro has to expand to
        // a string literal. This confirms that the module's hint contains the expanded host with
        // one space on either side.
        QVERIFY(NVENC_TEST_FAILED_HINT.contains(QStringLiteral(" di " VANDREL_NVIDIA_HOST " atau ")));
        QCOMPARE(QSV_TEST_FAILED_HINT, QSV_HINT);
        QCOMPARE(AMF_TEST_FAILED_HINT, AMF_HINT);
        QCOMPARE(encoder_priority(), QStringList({"h264_nvenc", "h264_qsv", "h264_amf", "libx264"}));
    }

    // This machine's ffmpeg lists NVENC and QSV but has no such hardware: the test encodes
    // must drop them with their hints, and "auto" must fall to the CPU encoder.
    void real_ffmpeg_without_gpu_keeps_only_libx264()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        const QStringList listed = listed_hardware_encoders();
        // The checks below need at least one hardware encoder that is listed but cannot work,
        // because otherwise no test encode would have to reject anything.
        QVERIFY2(listed.contains("h264_nvenc"), "this build of ffmpeg is expected to list h264_nvenc");

        const EncoderStatus status = detect_encoders(test_media::ffmpeg_path());
        QCOMPARE(status, default_encoder_status());
        // Keys come back in alphabetical order, not in priority order. All four are present,
        // including those this ffmpeg does not list.
        QCOMPARE(status.keys(), QStringList({"h264_amf", "h264_nvenc", "h264_qsv", "libx264"}));
        QCOMPARE(format_encoder_status_line(status), CPU_ONLY_LINE);

        // A hint belongs to an encoder that was listed and failed. One that the build does not
        // list is simply unavailable, without a hint.
        QStringList expected_hints;
        for (const QString &encoder : listed)
            expected_hints << hint_for(encoder);
        QCOMPARE(get_encoder_detection_hints(), expected_hints);

        QCOMPARE(resolve_video_encoder(status, "auto"), QStringLiteral("libx264"));
        QCOMPARE(pick_best_encoder(status), QStringLiteral("libx264"));
        try {
            // This call has to throw. If it returns, the next line reports the failure and leaves
            // the test.
            resolve_video_encoder(status, "nvidia");
            QFAIL("forcing NVENC without the hardware must fail");
        } catch (const UserError &e) {
            QCOMPARE(e.text(), forced_error("NVIDIA NVENC"));
        }
    }

    // Counts the starts of ffmpeg through a wrapper: a second detection with the same
    // ffmpeg runs only the listing; a clear or another ffmpeg path tests again.
    void second_detection_reuses_the_test_encodes()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QTemporaryDir dir;
        const QString counter = dir.filePath("starts.txt");
        const QString wrapper = counting_wrapper(dir.path(), "ffmpeg", counter);
        const QStringList listed = listed_hardware_encoders();
        QVERIFY(!listed.isEmpty());

        // One listing comes first, then one test encode per listed hardware encoder in priority
        // order. With NVENC and QSV listed that makes three lines. libx264 is trusted from the
        // listing and not tested.
        QStringList expected_starts{"-hide_banner -encoders"};
        for (const QString &encoder : listed)
            expected_starts << TEST_ENCODE_ARGS_PREFIX + encoder + " -f null -";

        const EncoderStatus first = detect_encoders(wrapper);
        QCOMPARE(read_lines(counter), expected_starts);
        const QStringList first_hints = get_encoder_detection_hints();
        QCOMPARE(first_hints.size(), listed.size());

        const EncoderStatus second = detect_encoders(wrapper);
        // The wrapper appends, so the earlier lines are still there and the second detection adds
        // exactly one, the listing.
        QCOMPARE(read_lines(counter), expected_starts + QStringList{"-hide_banner -encoders"});
        QCOMPARE(second, first);
        QCOMPARE(get_encoder_detection_hints(), first_hints);

        // The cache is per ffmpeg: a second copy in another place is tested on its own.
        const QString other_counter = dir.filePath("other_starts.txt");
        // Both scripts start the same real ffmpeg. They differ in their own path, so the cache has
        // to go by the path it was given and not by the program behind it.
        const QString other = counting_wrapper(dir.path(), "ffmpeg_other", other_counter);
        QCOMPARE(detect_encoders(other), first);
        QCOMPARE(read_lines(other_counter), expected_starts);

        clear_encoder_probe_cache();
        // Clearing drops the hints together with the stored test encodes.
        QVERIFY(get_encoder_detection_hints().isEmpty());
        // The count starts over, so the full set of starts must appear again and not just a
        // listing.
        QFile::remove(counter);
        QCOMPARE(detect_encoders(wrapper), first);
        QCOMPARE(read_lines(counter), expected_starts);
        QCOMPARE(get_encoder_detection_hints(), first_hints);
    }

    // A listed hardware encoder whose test encode works is kept and preferred; the QSV run is
    // made to succeed by handing it to libx264, since no GPU is present.
    void working_hardware_encoder_is_kept_and_preferred()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        if (!listed_hardware_encoders().contains("h264_qsv"))
            QSKIP("this ffmpeg does not list h264_qsv");
        QTemporaryDir dir;
        // The loop takes each argument off the front and puts it, or its replacement, at the end.
        // After one pass the order is as before, with h264_qsv turned into libx264: "-c:v h264_qsv
        // -f null -" becomes "-c:v libx264 -f null -". The list to loop over is read before the
        // first shift, so the shifting does not disturb it.
        const QString wrapper = test_media::write_script(
            dir.path(), "ffmpeg",
            QStringLiteral("for a do shift; if [ \"$a\" = h264_qsv ]; then set -- \"$@\" libx264; "
                           "else set -- \"$@\" \"$a\"; fi; done\nexec '%1' \"$@\"\n")
                .arg(test_media::ffmpeg_path()));

        const EncoderStatus status = detect_encoders(wrapper);
        QCOMPARE(status, status_with({"h264_qsv", "libx264"}));
        // This expects the installed ffmpeg to list NVENC and not AMF, since a listed encoder that
        // fails its test would add its own hint.
        QCOMPARE(get_encoder_detection_hints(), QStringList{nvenc_hint()});
        QCOMPARE(format_encoder_status_line(status),
                 QStringLiteral("NVIDIA NVENC tidak tersedia | Intel QSV tersedia | AMD AMF tidak tersedia | "
                                "libx264 (CPU) tersedia"));
        QCOMPARE(resolve_video_encoder(status, "auto"), QStringLiteral("h264_qsv"));
        QCOMPARE(resolve_video_encoder(status, "intel"), QStringLiteral("h264_qsv"));
        QCOMPARE(resolve_video_encoder(status, "cpu"), QStringLiteral("libx264"));
    }

    void tool_failures_give_the_cpu_default_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("empty path") << "empty";
        QTest::newRow("folder instead of program") << "folder";
        QTest::newRow("not executable") << "not_executable";
        QTest::newRow("listing exits 1") << "exit1";
        QTest::newRow("listing crashes") << "crash";
    }

    void tool_failures_give_the_cpu_default()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // A prior detection leaves a hint, which a failed detection must replace by none.
        const QString amf_fails = fake_ffmpeg(dir.path(), "amf_fails", "h264_amf libx264", "exit 1");
        // The failed AMF test leaves libx264 as the one usable encoder, which equals the default
        // status. The hint is therefore what shows that this detection really ran.
        QCOMPARE(detect_encoders(amf_fails), default_encoder_status());
        QCOMPARE(get_encoder_detection_hints(), QStringList{AMF_HINT});

        // The listing offers every encoder, so a detector that used the output of a failed program
        // would go on to test them. In the exit and crash cases those tests would fail too and the
        // status would still match the default; the leftover hints would then give it away.
        const QString listing_and_success =
            "printf ' V....D h264_nvenc\\n V....D h264_qsv\\n V....D h264_amf\\n V....D libx264\\n'\n";
        // The "empty" row has no branch below, so the path stays an empty string.
        QString path;
        if (kind == "missing") {
            path = dir.filePath("no_such_ffmpeg");
        } else if (kind == "folder") {
            path = dir.path();
        } else if (kind == "not_executable") {
            path = test_media::write_script(dir.path(), "ffmpeg", listing_and_success + "exit 0\n");
            // Leaves the file readable and writable but without the execute bit, so it exists and
            // still cannot be started.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        } else if (kind == "exit1") {
            path = test_media::write_script(dir.path(), "ffmpeg", listing_and_success + "exit 1\n");
        } else if (kind == "crash") {
            // $$ is the process number of the script's own shell, so the script ends by a signal
            // after its listing has been printed completely.
            path = test_media::write_script(dir.path(), "ffmpeg", listing_and_success + "kill -9 $$\n");
        }

        QCOMPARE(detect_encoders(path), default_encoder_status());
        QVERIFY(get_encoder_detection_hints().isEmpty());
    }

    // The export panel's disabled entries say why: not in this FFmpeg, a failed test encode, or
    // no listing at all; usable encoders have no reason, and a clear forgets them.
    void reasons_say_why_each_encoder_is_out_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("reasons");   // nvenc, qsv, amf, libx264; empty: usable
        const QString absent = QStringLiteral("tidak ada di FFmpeg ini");
        const QString failed = QStringLiteral("uji encode gagal (driver atau kartu grafis tidak mendukung)");
        const QString unread = QStringLiteral("FFmpeg tidak bisa dijalankan untuk memeriksa encoder");
        // NVENC and QSV are absent from the listing, AMF is there but its encode exits with 1, and
        // libx264 is usable, hence the empty last entry.
        QTest::newRow("AMF listed, its test fails") << "h264_amf libx264" << "exit 1"
                                                    << QStringList{absent, absent, failed, QString()};
        QTest::newRow("QSV listed and works, no libx264") << "h264_qsv" << "exit 0"
                                                          << QStringList{absent, QString(), absent, absent};
        QTest::newRow("everything works") << "h264_nvenc h264_qsv h264_amf libx264" << "exit 0"
                                          << QStringList{QString(), QString(), QString(), QString()};
        // When the listing cannot be read, the three hardware encoders share one reason. libx264
        // has none, because it counts as usable in the default status.
        QTest::newRow("the listing fails") << QString() << QString()
                                           << QStringList{unread, unread, unread, QString()};
    }
    void reasons_say_why_each_encoder_is_out()
    {
        QFETCH(QString, listed);
        QFETCH(QString, body);
        QFETCH(QStringList, reasons);
        QTemporaryDir dir;
        // An empty list selects a script that exits with 1 on every call, so not even the listing
        // succeeds.
        const QString path = listed.isEmpty() ? test_media::write_script(dir.path(), "ffmpeg", "exit 1\n")
                                              : fake_ffmpeg(dir.path(), "ffmpeg", listed, body);
        detect_encoders(path);
        QMap<QString, QString> expected;
        const QStringList keys{"h264_nvenc", "h264_qsv", "h264_amf", "libx264"};
        // The reasons map holds an entry only for an encoder that is out. Usable ones are left out
        // of the expectation, so an entry with an empty text in the module's map would be a
        // mismatch.
        for (int i = 0; i < keys.size(); ++i) {
            if (!reasons.at(i).isEmpty())
                expected.insert(keys.at(i), reasons.at(i));
        }
        QCOMPARE(get_encoder_unavailable_reasons(), expected);
        clear_encoder_probe_cache();
        QVERIFY(get_encoder_unavailable_reasons().isEmpty());
    }

    // The listing is read case-insensitively, and an encoder the listing lacks is not tested.
    void listing_decides_which_encoders_are_tested()
    {
        QTemporaryDir dir;
        const QString tested = dir.filePath("tested.txt");
        // The upper-case name has to be recognised and still be tested under its lower-case key.
        // The counter path is filled into the body before the script text is built around it.
        const QString path = fake_ffmpeg(dir.path(), "ffmpeg", "H264_AMF  AMD AMF H.264 Encoder",
                                         QStringLiteral("echo \"$*\" >> '%1'\nexit 0").arg(tested));
        const EncoderStatus status = detect_encoders(path);
        QCOMPARE(status, status_with({"h264_amf"}));
        // Exactly one encode was started: NVENC and QSV are not listed, and libx264 would not be
        // tested in any case.
        QCOMPARE(read_lines(tested), QStringList{TEST_ENCODE_ARGS_PREFIX + "h264_amf -f null -"});
        QVERIFY(get_encoder_detection_hints().isEmpty());
        // Automatic choice works without a CPU encoder as long as some hardware encoder is usable.
        QCOMPARE(resolve_video_encoder(status, "auto"), QStringLiteral("h264_amf"));
        try {
            resolve_video_encoder(status, "cpu");
            QFAIL("forcing the CPU encoder without libx264 must fail");
        } catch (const UserError &e) {
            QCOMPARE(e.text(), NO_CPU_ERROR);
        }
    }

#ifdef Q_OS_UNIX
    // A test encode that hangs (a stuck driver) is killed at its time-out and counts as failed.
    void hanging_test_encode_is_killed()
    {
        QTemporaryDir dir;
        const QString pid_file = dir.filePath("pid.txt");
        // The exec keeps the process number that echo has just written, so the recorded number
        // belongs to the sleeping process. Without it the shell would be killed while its sleep
        // child lived on.
        const QString path = fake_ffmpeg(dir.path(), "ffmpeg", "h264_nvenc libx264",
                                         QStringLiteral("echo $$ > '%1'\nexec sleep 60").arg(pid_file));
        QElapsedTimer clock;
        clock.start();
        // The listing keeps its normal limit, and the test encode gets 300 milliseconds.
        QCOMPARE(detect_encoders(path, ENCODER_LIST_TIMEOUT_MS, 300), default_encoder_status());
        qInfo("hanging test encode given up after %lld ms", clock.elapsed());
        // The script sleeps for 60 seconds, so finishing within 5 shows that the detector gave up
        // and did not wait it out. The margin allows for a slow machine.
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(get_encoder_detection_hints(), QStringList{nvenc_hint()});

        const QStringList pid_lines = read_lines(pid_file);
        QCOMPARE(pid_lines.size(), 1);
        const pid_t pid = pid_t(pid_lines.first().toLongLong());
        // A line that is not a number converts to 0, and kill with 0 would address the test's own
        // process group instead of the child.
        QVERIFY(pid > 0);
        // Signal 0 sends nothing and merely asks whether the process exists. A killed child that
        // has not been waited for still exists in this sense, so the detector must also have
        // collected it.
        QVERIFY2(::kill(pid, 0) != 0, "the hung child is still alive");

        // The failure is cached: the next detection does not wait again.
        QFile::remove(pid_file);
        // If the test encode ran again it would write the process file anew, so the file staying
        // absent shows that the stored failure was used.
        QCOMPARE(detect_encoders(path), default_encoder_status());
        QVERIFY(!QFile::exists(pid_file));
        QCOMPARE(get_encoder_detection_hints(), QStringList{nvenc_hint()});
    }
#endif

    // Detections on several threads at once share the cache safely and agree.
    void concurrent_detections_agree()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QTemporaryDir dir;
        const QString counter = dir.filePath("starts.txt");
        // The wrapper opens its counter file for appending, so the lines of starts that overlap in
        // time are added to the file and do not overwrite each other.
        const QString wrapper = counting_wrapper(dir.path(), "ffmpeg", counter);
        const int hardware = listed_hardware_encoders().size();

        const int threads = 4;
        // Sized in advance, so each thread writes to its own element and the vector does not move
        // while they run. The loop index is captured by value because it changes while the threads
        // are starting.
        std::vector<EncoderStatus> results(threads);
        std::vector<std::thread> workers;
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([&, i] { results[size_t(i)] = detect_encoders(wrapper); });
        // Joining comes before any result is read. A std::thread destroyed while still joinable
        // would end the program.
        for (auto &w : workers)
            w.join();

        for (const EncoderStatus &r : results)
            QCOMPARE(r, default_encoder_status());
        const QStringList starts = read_lines(counter);
        QCOMPARE(starts.count("-hide_banner -encoders"), threads);
        // Every detection runs the listing, so the remaining starts are test encodes. At best each
        // encoder is tested once; at worst no thread finds a stored result and all repeat the
        // work. With two listed encoders and four threads, 2 to 8 encodes are accepted.
        const int encodes = starts.size() - threads;
        QVERIFY(encodes >= hardware && encodes <= hardware * threads);
        // Hints must not pile up when several detections finish: one per failed encoder, however
        // many threads ran.
        QCOMPARE(get_encoder_detection_hints().size(), hardware);

        // Once stored, every later detection answers from the cache.
        QFile::remove(counter);
        detect_encoders(wrapper);
        QCOMPARE(read_lines(counter), QStringList{"-hide_banner -encoders"});
    }

    void picks_first_usable_encoder_data()
    {
        QTest::addColumn<EncoderStatus>("status");
        QTest::addColumn<QString>("expected");  // empty: must fail
        QTest::newRow("default") << default_encoder_status() << "libx264";
        QTest::newRow("all usable") << status_with({"h264_nvenc", "h264_qsv", "h264_amf", "libx264"})
                                    << "h264_nvenc";
        // The order in which the usable encoders are named has no influence; the priority list
        // decides, so QSV wins.
        QTest::newRow("qsv before amf") << status_with({"h264_amf", "h264_qsv", "libx264"}) << "h264_qsv";
        QTest::newRow("amf before cpu") << status_with({"h264_amf", "libx264"}) << "h264_amf";
        QTest::newRow("hardware without cpu") << status_with({"h264_nvenc"}) << "h264_nvenc";
        QTest::newRow("only libx264 key") << EncoderStatus{{"libx264", true}} << "libx264";
        // A key outside the priority list is not considered even when it is true, so this counts
        // as nothing usable.
        QTest::newRow("unknown key ignored") << EncoderStatus{{"h264_vaapi", true}} << "";
        QTest::newRow("nothing usable") << status_with({}) << "";
        QTest::newRow("empty map") << EncoderStatus() << "";
    }

    void picks_first_usable_encoder()
    {
        QFETCH(EncoderStatus, status);
        QFETCH(QString, expected);
        try {
            const QString got = ::pick_best_encoder(status);
            // A row with an empty expectation must throw, so reaching this line with one is a
            // failure, and the returned name is put in the message.
            QVERIFY2(!expected.isEmpty(), qPrintable("expected an error, got " + got));
            QCOMPARE(got, expected);
        } catch (const UserError &e) {
            QVERIFY2(expected.isEmpty(), qPrintable("unexpected error: " + e.text()));
            QCOMPARE(e.text(), NO_ENCODER_ERROR);
        }
    }

    void resolves_preference_data()
    {
        QTest::addColumn<EncoderStatus>("status");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");
        // Four typical machines shared by the rows: everything usable, CPU only, QSV with CPU, and
        // NVENC without libx264.
        const EncoderStatus all = status_with({"h264_nvenc", "h264_qsv", "h264_amf", "libx264"});
        const EncoderStatus cpu = default_encoder_status();
        const EncoderStatus qsv_cpu = status_with({"h264_qsv", "libx264"});
        const EncoderStatus gpu_only = status_with({"h264_nvenc"});

        QTest::newRow("auto picks best") << all << "auto" << "h264_nvenc" << "";
        QTest::newRow("auto on cpu only") << cpu << "auto" << "libx264" << "";
        QTest::newRow("empty is auto") << qsv_cpu << "" << "h264_qsv" << "";
        // Blanks are trimmed before the preference is compared, so this is the same as the empty
        // preference above.
        QTest::newRow("blanks only are auto") << qsv_cpu << "   " << "h264_qsv" << "";
        QTest::newRow("unknown is auto") << qsv_cpu << "gpu" << "h264_qsv" << "";
        // The preference is a vendor word, not an encoder key. "h264_nvenc" is therefore unknown
        // and treated as automatic, which gives QSV here. The name libx264 is the exception and is
        // accepted as another word for "cpu".
        QTest::newRow("encoder name is not a choice") << qsv_cpu << "h264_nvenc" << "h264_qsv" << "";
        QTest::newRow("auto with nothing") << EncoderStatus() << "auto" << "" << NO_ENCODER_ERROR;
        QTest::newRow("unknown with nothing") << status_with({}) << "gpu" << "" << NO_ENCODER_ERROR;

        QTest::newRow("nvidia trimmed and lowered") << all << "  NVIDIA\t" << "h264_nvenc" << "";
        QTest::newRow("intel") << all << "intel" << "h264_qsv" << "";
        QTest::newRow("amd") << all << "Amd" << "h264_amf" << "";
        QTest::newRow("cpu over hardware") << all << "cpu" << "libx264" << "";
        QTest::newRow("libx264 alias") << all << "LIBX264" << "libx264" << "";
        // A forced hardware choice does not require libx264 to be present.
        QTest::newRow("forced nvidia on gpu-only") << gpu_only << "nvidia" << "h264_nvenc" << "";

        QTest::newRow("nvidia unusable") << qsv_cpu << "nvidia" << "" << forced_error("NVIDIA NVENC");
        // A forced choice does not move on to another encoder: NVENC, AMF and libx264 are all
        // usable here, and the request for Intel still fails.
        QTest::newRow("intel unusable, no fallback")
            << status_with({"h264_nvenc", "h264_amf", "libx264"}) << "intel" << "" << forced_error("Intel QSV");
        QTest::newRow("amd unusable") << qsv_cpu << "amd" << "" << forced_error("AMD AMF");
        // A key missing from the map counts the same as one that is false.
        QTest::newRow("amd missing from map") << EncoderStatus{{"libx264", true}} << "amd" << ""
                                              << forced_error("AMD AMF");
        // Forcing the CPU has its own message, different from the one for hardware choices and
        // from the one for automatic choice with nothing usable.
        QTest::newRow("cpu without libx264") << gpu_only << " CPU " << "" << NO_CPU_ERROR;
        QTest::newRow("cpu on empty map") << EncoderStatus() << "cpu" << "" << NO_CPU_ERROR;
    }

    void resolves_preference()
    {
        QFETCH(EncoderStatus, status);
        QFETCH(QString, preference);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        // Each row fills either the expected encoder or the error text. The error column decides
        // which way the call has to end, and the message is then compared in full.
        try {
            const QString got = ::resolve_video_encoder(status, preference);
            QVERIFY2(error.isEmpty(), qPrintable("expected an error, got " + got));
            QCOMPARE(got, expected);
        } catch (const UserError &e) {
            QVERIFY2(!error.isEmpty(), qPrintable("unexpected error: " + e.text()));
            QCOMPARE(e.text(), error);
        }
    }

    void formats_status_line_data()
    {
        QTest::addColumn<EncoderStatus>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cpu only") << default_encoder_status() << CPU_ONLY_LINE;
        // The line has the same four parts for any map; a missing key reads as unavailable.
        QTest::newRow("empty map") << EncoderStatus()
                                   << "NVIDIA NVENC tidak tersedia | Intel QSV tidak tersedia | "
                                      "AMD AMF tidak tersedia | libx264 (CPU) tidak tersedia";
        QTest::newRow("all") << status_with({"h264_nvenc", "h264_qsv", "h264_amf", "libx264"})
                             << "NVIDIA NVENC tersedia | Intel QSV tersedia | AMD AMF tersedia | "
                                "libx264 (CPU) tersedia";
        // One true key, one false key and two missing ones: the last three are shown alike.
        QTest::newRow("amd only") << EncoderStatus{{"h264_amf", true}, {"h264_nvenc", false}}
                                  << "NVIDIA NVENC tidak tersedia | Intel QSV tidak tersedia | "
                                     "AMD AMF tersedia | libx264 (CPU) tidak tersedia";
    }

    void formats_status_line()
    {
        QFETCH(EncoderStatus, status);
        QFETCH(QString, expected);
        QCOMPARE(::format_encoder_status_line(status), expected);
    }
};

// Supplies a main function of its own, so this file is built as a separate test program.
QTEST_GUILESS_MAIN(TestEncoderDetector)
#include "tst_encoder_detector.moc"
