/*
 * Puts four checks on an export through tables of cases without running ffmpeg or ffprobe: reports
 * are JSON literals, sound is made in memory and sources are small temporary files. A report
 * becomes a `ResultStreams`, which is held against an `ExpectedResult`. Stamps of the source files
 * are taken first and compared with the disk after a change. Sound levels of the result are
 * weighed against those of its sources. The checks return an optional text, where no value means
 * no problem. The `::` before some calls is needed because a slot of the same name would hide the
 * function.
 */
#include <QtTest>

#include <QJsonDocument>

#include <cmath>
#include <optional>
#include <cstdio>

#include "core/jobs/result_check.h"

// The rows keep these structs in a QVariant, so `addColumn` and QFETCH need them declared as
// metatypes.
Q_DECLARE_METATYPE(ExpectedResult)
Q_DECLARE_METATYPE(ResultStreams)

namespace {

// A literal that does not parse ends the whole run. Returning an empty object instead would look
// like a valid report without streams, which some rows expect.
QJsonObject json(const char *text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("test JSON does not parse: %s", qPrintable(error.errorString()));
    return doc.object();
}

// By default QVERIFY and QCOMPARE return from this helper alone: the test is marked as failed, but
// its caller runs on. The file is closed on return, so the bytes can be read back at once.
void write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// The file must be open for its time to be set, and ReadWrite opens it without cutting its
// content. Call this after the last write, because a later write would move the time again.
void set_modified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// What a finished export must hold before it gets its name: the streams ffprobe reports, the
// comparison with the plan, and whether the sources are still the files that were planned.
class TestResultCheck : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The test of a source that does not exist yet works in `m_dir`; the other tests that touch
    // files make a folder of their own.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // ---- ffprobe's report ----------------------------------------------------------------------

    void read_result_streams_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<double>("picture_seconds");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<double>("sound_seconds");

        // The length of the stream goes before that of the container. The picture ends at 1432 s
        // though the container lasts an hour, and this difference is what reveals a picture that
        // stopped early.
        QTest::newRow("mp4 with stream lengths")
            << QByteArray(R"({"streams": [
                 {"index": 0, "codec_name": "h264", "codec_type": "video", "duration": "1432.000000",
                  "disposition": {"default": 1, "attached_pic": 0}},
                 {"index": 1, "codec_name": "aac", "codec_type": "audio", "duration": "3600.021333",
                  "disposition": {"default": 1, "attached_pic": 0}}],
               "format": {"format_name": "mov,mp4,m4a,3gp,3g2,mj2", "duration": "3600.021333"}})")
            << true << 1432.0 << true << 3600.021333;
        // The png stream is of type video and even has a length, but `attached_pic` marks it as a
        // cover, so it must not count as a picture.
        QTest::newRow("mp3 with a cover picture: no picture")
            << QByteArray(R"({"streams": [
                 {"index": 0, "codec_name": "mp3", "codec_type": "audio", "duration": "3.000000"},
                 {"index": 1, "codec_name": "png", "codec_type": "video", "duration": "3.000000",
                  "disposition": {"default": 0, "attached_pic": 1}}],
               "format": {"format_name": "mp3", "duration": "3.000000"}})")
            << false << 0.0 << true << 3.0;
        // Neither stream has a `duration` field, so picture and sound both get their length by the
        // fallback.
        QTest::newRow("matroska: streams last as long as the container")
            << QByteArray(R"({"streams": [
                 {"index": 0, "codec_name": "h264", "codec_type": "video", "tags": {"DURATION": "00:00:03.023000000"}},
                 {"index": 1, "codec_name": "aac", "codec_type": "audio", "tags": {"DURATION": "00:00:03.023000000"}}],
               "format": {"format_name": "matroska,webm", "duration": "3.023000"}})")
            << true << 3.023 << true << 3.023;
        QTest::newRow("ogg without stream lengths")
            << QByteArray(R"({"streams": [{"index": 0, "codec_name": "vorbis", "codec_type": "audio"}],
               "format": {"format_name": "ogg", "duration": "95.500000"}})")
            << false << 0.0 << true << 95.5;
        // Text that is no number is treated like a missing length, and the 12.5 s of the container
        // are used.
        QTest::newRow("a stream length that is not a number")
            << QByteArray(R"({"streams": [{"codec_type": "video", "duration": "N/A"}],
               "format": {"format_name": "matroska,webm", "duration": "12.5"}})")
            << true << 12.5 << false << 0.0;
        // Raw AAC states no length: ffprobe guesses one from the bit rate, in the container and
        // in the stream alike, and the guess of a variable bit rate is far off (31 s for 90 s).
        QTest::newRow("raw aac, as ffprobe reports it")
            << QByteArray(R"({"streams": [{"index": 0, "codec_name": "aac", "codec_type": "audio",
                  "duration": "31.194590", "disposition": {"default": 0, "attached_pic": 0}}],
               "format": {"format_name": "aac", "duration": "31.194590"}})")
            << false << 0.0 << true << 0.0;
        // The fallback to the container, right for ogg, must not be used for the format `aac`,
        // where that length is a guess too. 0.0 stands for unknown.
        QTest::newRow("raw aac without a stream length")
            << QByteArray(R"({"streams": [{"codec_type": "audio"}],
               "format": {"format_name": "aac", "duration": "31.194590"}})")
            << false << 0.0 << true << 0.0;
        // Both the second stream and the container say 9.0, but the first sound stream decides.
        QTest::newRow("the first of two sound streams")
            << QByteArray(R"({"streams": [{"codec_type": "audio", "duration": "4.0"}, {"codec_type": "audio", "duration": "9.0"}],
               "format": {"format_name": "wav", "duration": "9.0"}})")
            << false << 0.0 << true << 4.0;
        // A data stream is neither picture nor sound, so its 5 s and those of the container are
        // dropped.
        QTest::newRow("a data stream only")
            << QByteArray(R"({"streams": [{"codec_type": "data", "duration": "5.0"}], "format": {"duration": "5.0"}})")
            << false << 0.0 << false << 0.0;
        QTest::newRow("empty report") << QByteArray("{}") << false << 0.0 << false << 0.0;
    }
    // All four fields are compared in each row, so a stream that is absent must also leave its
    // length at 0.0.
    void read_result_streams()
    {
        QFETCH(QByteArray, report);
        QFETCH(bool, picture);
        QFETCH(double, picture_seconds);
        QFETCH(bool, sound);
        QFETCH(double, sound_seconds);
        const ResultStreams found = ::read_result_streams(json(report.constData()));
        QCOMPARE(found.picture, picture);
        QCOMPARE(found.picture_seconds, picture_seconds);
        QCOMPARE(found.sound, sound);
        QCOMPARE(found.sound_seconds, sound_seconds);
    }

    void probe_arguments_ask_for_json_with_streams()
    {
        // `read_result_streams` needs both parts of the report: `-show_streams` for the types and
        // lengths of the streams, `-show_format` for the format name and the length to fall back
        // on.
        QCOMPARE(result_probe_arguments("/out/hasil.part.mp4"),
                 (QStringList{"-v", "error", "-print_format", "json", "-show_format", "-show_streams",
                              "/out/hasil.part.mp4"}));
    }

    // ---- the result against the plan ------------------------------------------------------------

    void tolerance_is_half_a_second_or_one_percent()
    {
        // The larger of the two limits holds. One percent of 10 s is 0.1 s, so half a second
        // applies; at 50 s both are equal; beyond that the percentage takes over, up to 36 s for
        // an hour.
        QCOMPARE(result_length_tolerance(0.0), 0.5);
        QCOMPARE(result_length_tolerance(10.0), 0.5);
        QCOMPARE(result_length_tolerance(50.0), 0.5);
        QCOMPARE(result_length_tolerance(100.0), 1.0);
        QCOMPARE(result_length_tolerance(3600.0), 36.0);
    }

    void result_problem_data()
    {
        QTest::addColumn<ExpectedResult>("expected");
        QTest::addColumn<ResultStreams>("found");
        QTest::addColumn<QString>("problem");   // empty: none

        // Both structs are filled in the order picture, sound, picture length, sound length.
        // Swapping two fields of the same type would still compile and change what the rows mean.
        const ExpectedResult hour{true, true, 3600.0, 3600.0};
        QTest::newRow("whole") << hour << ResultStreams{true, true, 3600.0, 3600.0} << "";
        QTest::newRow("no picture") << hour << ResultStreams{false, true, 0.0, 3600.0}
                                    << "Hasil tidak lengkap: tidak ada gambar.";
        QTest::newRow("no sound") << hour << ResultStreams{true, false, 3600.0, 0.0}
                                  << "Hasil tidak lengkap: tidak ada suara.";
        // An hour allows 36 s, so anything under 3564 s is too short; 1432 s is shown as 00:23:52.
        QTest::newRow("picture stops early") << hour << ResultStreams{true, true, 1432.0, 3600.0}
                                             << "Hasil tidak lengkap: gambar berhenti di 00:23:52 dari 01:00:00";
        QTest::newRow("sound stops early") << hour << ResultStreams{true, true, 3600.0, 3500.0}
                                           << "Hasil tidak lengkap: suara berhenti di 00:58:20 dari 01:00:00";
        // One problem is reported at a time, and the picture is looked at before the sound.
        QTest::newRow("both early: the picture is named")
            << hour << ResultStreams{true, true, 60.0, 30.0} << "Hasil tidak lengkap: gambar berhenti di 00:01:00 dari 01:00:00";
        // Both ends of the allowed range are tried at once, 3600 - 36 for the picture and 3600 +
        // 36 for the sound, and both still pass.
        QTest::newRow("one percent short of an hour") << hour << ResultStreams{true, true, 3564.0, 3636.0} << "";
        // 36.1 s are missing, just over the 36 s allowed. The message cuts the fraction, so 3563.9
        // s reads 00:59:23.
        QTest::newRow("just over one percent short")
            << hour << ResultStreams{true, true, 3563.9, 3600.0}
            << "Hasil tidak lengkap: gambar berhenti di 00:59:23 dari 01:00:00";
        // Too long is a problem as well, with its own wording: 3700 s is 100 s over and reads
        // 01:01:40.
        QTest::newRow("longer than planned")
            << hour << ResultStreams{true, true, 3700.0, 3600.0}
            << "Hasil tidak sesuai: gambar sepanjang 01:01:40, seharusnya 01:00:00";
        // For 10 s the limit is half a second, so 2 s too many are reported. The picture, which
        // was not planned, goes unmentioned.
        QTest::newRow("sound longer than planned")
            << ExpectedResult{false, true, 0.0, 10.0} << ResultStreams{true, true, 2.0, 12.0}
            << "Hasil tidak sesuai: suara sepanjang 00:00:12, seharusnya 00:00:10";
        const ExpectedResult ten{true, false, 10.0, 0.0};
        // Exactly half a second short still passes; the limit belongs to the allowed range.
        QTest::newRow("half a second short of 10 s") << ten << ResultStreams{true, false, 9.5, 0.0} << "";
        QTest::newRow("more than half a second short")
            << ten << ResultStreams{true, false, 9.4, 0.0} << "Hasil tidak lengkap: gambar berhenti di 00:00:09 dari 00:00:10";
        QTest::newRow("half a second long") << ten << ResultStreams{true, false, 10.5, 0.0} << "";
        // A found length of 0.0 means unknown, as for raw AAC, and must not be read as a stream
        // that stopped at 00:00:00.
        QTest::newRow("unknown length: presence only") << hour << ResultStreams{true, true, 0.0, 0.0} << "";
        // A planned length of 0.0 gives nothing to measure against, so even 700 s of sound pass.
        QTest::newRow("no planned length: presence only")
            << ExpectedResult{true, true, 0.0, 0.0} << ResultStreams{true, true, 2.0, 700.0} << "";
        QTest::newRow("an unplanned stream is no problem")
            << ExpectedResult{false, true, 0.0, 5.0} << ResultStreams{true, true, 1.0, 5.0} << "";
        // A default plan asks for no stream, so an empty result satisfies it.
        QTest::newRow("nothing planned") << ExpectedResult{} << ResultStreams{} << "";
    }
    void result_problem()
    {
        QFETCH(ExpectedResult, expected);
        QFETCH(ResultStreams, found);
        QFETCH(QString, problem);
        QCOMPARE(::result_problem(expected, found).value_or(QString()), problem);
    }

    // ---- the sources ----------------------------------------------------------------------------

    void source_stamps_data()
    {
        // `change` is a word that `source_stamps` turns into an action on the file. A word it does
        // not know, such as "none", leaves the file alone.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unchanged") << "none" << "";
        // Reading may move the access time, and exports read their sources, so that time must not
        // count as a change.
        QTest::newRow("read again (access time only)") << "read" << "";
        QTest::newRow("deleted") << "delete" << "File sumber berubah saat export: klip 1.mp4";
        // Size and modification time stay the same here, so those two are not enough to tell the
        // files apart; the comparison has to use something further.
        QTest::newRow("replaced by another file of the same size and time")
            << "replace" << "File sumber berubah saat export: klip 1.mp4";
        QTest::newRow("content changed, same size, other time")
            << "rewrite" << "File sumber berubah saat export: klip 1.mp4";
        // The old time is put back after the write, so the size of 4097 bytes is what differs.
        QTest::newRow("grown") << "append" << "File sumber berubah saat export: klip 1.mp4";
    }
    // Takes the stamps, changes the first source as the row says, then compares. Each branch sets
    // size and time by hand, so that a row differs from the stamp in what its name says.
    void source_stamps()
    {
        QFETCH(QString, change);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString source = dir.filePath("klip 1.mp4");
        const QString other = dir.filePath("lagu.mp3");
        write_file(source, QByteArray(4096, 'a'));
        write_file(other, "music");
        // An hour in the past cannot be mistaken for a time the file system sets by itself while
        // the test runs.
        const QDateTime planned = QDateTime::currentDateTime().addSecs(-3600);
        set_modified(source, planned);
        // Each path once, in order; an empty entry is no source.
        const QList<SourceStamp> stamps = ::source_stamps({source, "", other, source});
        QCOMPARE(stamps.size(), 2);
        QCOMPARE(stamps.at(0).path, source);
        QVERIFY(stamps.at(0).exists);
        QCOMPARE(stamps.at(0).size, qint64(4096));
        // Compared to the millisecond, so the temporary folder has to be on a file system that
        // keeps times that finely.
        QCOMPARE(stamps.at(0).modified_ms, planned.toMSecsSinceEpoch());
        QCOMPARE(stamps.at(1).path, other);

        if (change == "read") {
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll().size(), 4096);
        } else if (change == "delete") {
            QVERIFY(QFile::remove(source));
        } else if (change == "replace") {
            const QString next = dir.filePath("next.mp4");
            // The new file gets its content and its time before the move, so the path changes from
            // one finished file to the other in a single step.
            write_file(next, QByteArray(4096, 'a'));
            set_modified(next, planned);
            // `std::rename` replaces an existing file on POSIX systems, whereas `QFile::rename`
            // refuses when the target exists.
            QCOMPARE(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(source).constData()), 0);
            // Confirms that size and time match the stamp after the move; otherwise the row could
            // pass on account of one of them.
            QCOMPARE(QFileInfo(source).size(), qint64(4096));
            QCOMPARE(QFileInfo(source).lastModified().toMSecsSinceEpoch(), planned.toMSecsSinceEpoch());
        } else if (change == "rewrite") {
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Writing starts at the first byte and nothing was truncated, so one byte is replaced
            // and the size stays at 4096.
            f.write("b");
            // Closing writes out what is buffered, which would move the time again if it came
            // after `set_modified`.
            f.close();
            // One second more than the stamp is the difference the check has to notice here.
            set_modified(source, planned.addSecs(1));
            QCOMPARE(QFileInfo(source).size(), qint64(4096));
        } else if (change == "append") {
            QFile f(source);
            QVERIFY(f.open(QIODevice::Append));
            f.write("b");
            f.close();
            set_modified(source, planned);
        }
        QCOMPARE(changed_source_problem(stamps).value_or(QString()), problem);
    }

    // A source may be missing when the stamps are taken. It still gets a stamp, so the later check
    // compares two states and does not merely ask whether the file is there.
    void sources_that_did_not_exist()
    {
        const QString missing = m_dir.filePath("belum ada.mp4");
        const QList<SourceStamp> stamps = ::source_stamps({missing});
        QCOMPARE(stamps.size(), 1);
        QVERIFY(!stamps.first().exists);
        // Still missing: nothing changed.
        QVERIFY(!changed_source_problem(stamps));
        // Appeared meanwhile: not the file that was planned.
        write_file(missing, "new");
        QCOMPARE(changed_source_problem(stamps).value_or(QString()),
                 QStringLiteral("File sumber berubah saat export: belum ada.mp4"));
        // No stamps means nothing could have changed, so an empty list is no problem.
        QVERIFY(!changed_source_problem({}));
    }

    void the_first_changed_source_is_named()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.mp4");
        const QString b = dir.filePath("b.wav");
        const QString c = dir.filePath("c.mp3");
        for (const QString &path : {a, b, c})
            write_file(path, "x");
        const QList<SourceStamp> stamps = ::source_stamps({a, b, c});
        // `c` goes first and `b` second, yet `b` is named: the order of the stamps decides, not
        // the order of the changes.
        QVERIFY(QFile::remove(c));
        QVERIFY(QFile::remove(b));
        QCOMPARE(changed_source_problem(stamps).value_or(QString()), QStringLiteral("File sumber berubah saat export: b.wav"));
    }

    // The level check compares how often the result is heard with how often its sources are:
    // windows given as loud (a 0.1 amplitude tone) or quiet (digital silence), result first.
    void level_problem_table_data()
    {
        // The first group of letters is the result; each further group belongs to the entry at the
        // same place in `seconds`.
        QTest::addColumn<QString>("windows");   // one letter a window: L loud, q quiet; a space between files
        QTest::addColumn<QList<double>>("seconds");
        QTest::addColumn<bool>("problem");
        // One loud window in eight is 12.5 %, against a source that is heard all the time.
        QTest::newRow("silent result, heard source") << "Lqqqqqqq LLLLLLLL" << QList<double>{10} << true;
        // Four windows in eight are exactly half of what the source has, which still passes; the
        // three of the next row, 37.5 %, do not.
        QTest::newRow("result heard half as often") << "LLLLqqqq LLLLLLLL" << QList<double>{10} << false;
        QTest::newRow("result under half") << "LLLqqqqq LLLLLLLL" << QList<double>{10} << true;
        // By the rule of half alone this would be a problem, since 0 is less than half of 12.5 %.
        // A source heard this rarely must not raise one.
        QTest::newRow("quiet source, quiet result") << "qqqqqqqq Lqqqqqqq" << QList<double>{10} << false;
        // Weighted by how long each source plays: a long quiet track, a short loud one.
        QTest::newRow("mostly quiet sources") << "qqqqqqqq qqqqqqqq LLLLLLLL" << QList<double>{90, 10} << false;
        // The loud source plays 90 of 100 s, so the sources are heard 90 % of the time and a
        // silent result is a problem. With the lengths of the row above it is 10 %, and the same
        // silence passes. Without weighting both rows would come to 50 %.
        QTest::newRow("mostly loud sources") << "qqqqqqqq LLLLLLLL qqqqqqqq" << QList<double>{90, 10} << true;
        // With no source to compare with, even full silence is accepted.
        QTest::newRow("no sources") << "qqqqqqqq" << QList<double>{} << false;
    }
    // Turns the letters into one run of samples. The spaces leave no mark in it, so
    // `level_problem` has to find the borders between files by counting windows, eight for each
    // file.
    void level_problem_table()
    {
        QFETCH(QString, windows);
        QFETCH(QList<double>, seconds);
        QFETCH(bool, problem);
        QByteArray pcm;
        for (const QChar c : windows) {
            if (c == QLatin1Char(' '))
                continue;
            // Each letter becomes LEVEL_RATE samples of 16 bits, the size of one window.
            for (int i = 0; i < LEVEL_RATE; ++i) {
                // 3277 is about a tenth of the 16-bit peak of 32767, hence the amplitude of 0.1.
                const qint16 v = c == QLatin1Char('L') ? qint16(3277 * std::sin(i * 0.3)) : qint16(0);
                pcm.append(reinterpret_cast<const char *>(&v), 2);
            }
        }
        QList<SoundSource> sources;
        for (const double s : seconds)
            sources << SoundSource{QStringLiteral("/m/x.mp3"), s};
        const std::optional<QString> found = level_problem(pcm, sources);
        QCOMPARE(found.has_value(), problem);
        // The beginning of the message is compared, so what follows it may vary.
        if (found)
            QVERIFY(found->startsWith(QStringLiteral("Hasil tidak sesuai: suara hasil hampir seluruhnya senyap")));
    }

    void level_check_reads_windows_of_the_result_then_each_source()
    {
        const QStringList args = level_check_arguments("/out/hasil.part.mp4", 80.0, {SoundSource{"/in/a b.mp3", 8.0}});
        // Eight windows of the result 10 s apart from 4.5 s, then eight of the source 1 s apart.
        QCOMPARE(args.count("-i"), 16);
        // A window sits in the middle of its eighth: 80 s / 8 = 10 s, the middle is at 5 s, and
        // half a second less gives 4.500. `-ss` and `-t` must stand before `-i`, because ffmpeg
        // applies options to the file named next.
        QCOMPARE(args.mid(args.indexOf("-ss"), 6), (QStringList{"-ss", "4.500", "-t", "1", "-i", "/out/hasil.part.mp4"}));
        // `indexOf` finds the first of the eight windows. The path contains a blank and must still
        // be one argument.
        const int source = args.indexOf("/in/a b.mp3");
        // 8 s / 8 = 1 s, so each window fills its eighth and the first starts at 0.5 - 0.5 =
        // 0.000.
        QCOMPARE(args.mid(source - 5, 6), (QStringList{"-ss", "0.000", "-t", "1", "-i", "/in/a b.mp3"}));
        // The output is raw 16-bit little-endian samples on standard output, without a header, in
        // keeping with the bare bytes `level_problem` takes.
        QCOMPARE(args.mid(args.size() - 5), (QStringList{"-map", "[out]", "-f", "s16le", "-"}));
    }
};

// A core application without a window system is enough for these tests.
QTEST_GUILESS_MAIN(TestResultCheck)
#include "tst_result_check.moc"
