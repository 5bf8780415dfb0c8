/*
 * Checks that chooser filter strings are split into wildcard patterns, that file names are matched
 * against them, and that dropped URLs are reduced to usable local paths. The name matching is
 * table-driven: Qt Test runs the check once per data row, while the drop test works on real files
 * in a temporary folder. The last test covers the list of output durations and the label text
 * built from a number of minutes.
 */
#include <QtTest>

#include "core/base/duration_presets.h"
#include "core/base/file_filters.h"

// Chooser filters applied to dropped files, and the long-output duration presets.
class TestFileFilters : public QObject {
    Q_OBJECT

private slots:
    void patterns_of_every_entry()
    {
        QCOMPARE(file_filter_patterns(QStringLiteral("Video (*.mp4 *.mkv *.mov *.avi *.webm)")),
                 QStringList({"*.mp4", "*.mkv", "*.mov", "*.avi", "*.webm"}));
        // Patterns of all entries are joined in order, not just those of the first entry.
        QCOMPARE(file_filter_patterns(QStringLiteral("Audio (*.mp3 *.opus);;Semua (*.*)")),
                 QStringList({"*.mp3", "*.opus", "*.*"}));
        // Without parentheses the whole text is read as the pattern list.
        QCOMPARE(file_filter_patterns(QStringLiteral("*.txt *.md")), QStringList({"*.txt", "*.md"}));
        QCOMPARE(file_filter_patterns(QString()), QStringList());
    }

    void matching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("matches");
        const QString video = QStringLiteral("Video (*.mp4 *.mkv *.mov *.avi *.webm)");
        const QString loop_audio = QStringLiteral("Audio (*.mp3 *.m4a *.aac *.wav *.flac *.ogg *.opus);;Semua (*.*)");
        QTest::newRow("listed extension") << "clip.mp4" << video << true;
        QTest::newRow("upper-case extension") << "CLIP.MOV" << video << true;
        QTest::newRow("other extension") << "song.mp3" << video << false;
        // The pattern has to cover the whole name, so ".mp4" followed by ".txt" does not count.
        QTest::newRow("extension only in the middle") << "clip.mp4.txt" << video << false;
        QTest::newRow("no extension") << "README" << video << false;
        QTest::newRow("odd characters") << "it's a quote & \u00f1.webm" << video << true;
        QTest::newRow("all files entry") << "clip.mp4" << loop_audio << true;
        // As a plain wildcard "*.*" would need a dot; here it has to accept names without one too.
        QTest::newRow("all files, no extension") << "README" << loop_audio << true;
        // An empty name is refused even by the all-files entry.
        QTest::newRow("empty name") << "" << loop_audio << false;
    }

    void matching()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(bool, matches);
        QCOMPARE(file_matches_filter(name, filter), matches);
    }

    // Only existing local files pass, in the order dropped; folders, missing files and remote
    // addresses are left out.
    void dropped_urls()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto touch = [&](const QString &name) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        touch("b.mp4");
        touch("a.MKV");
        touch("notes.txt");
        // The folder's name fits "*.mp4", so only a check of what is on disk can reject it.
        QVERIFY(QDir(dir.path()).mkdir("folder.mp4"));
        // "b.mp4" comes before "a.MKV", so a sorted result would fail the comparisons below.
        const QList<QUrl> urls{QUrl::fromLocalFile(dir.filePath("b.mp4")),
                               QUrl::fromLocalFile(dir.filePath("notes.txt")),
                               QUrl::fromLocalFile(dir.filePath("folder.mp4")),
                               QUrl::fromLocalFile(dir.filePath("missing.mp4")),
                               QUrl(QStringLiteral("https://example.com/c.mp4")),
                               QUrl::fromLocalFile(dir.filePath("a.MKV"))};
        QCOMPARE(local_files_matching(urls, QStringLiteral("Video (*.mp4 *.mkv)")),
                 QStringList({dir.filePath("b.mp4"), dir.filePath("a.MKV")}));
        QCOMPARE(local_files_matching(urls, QStringLiteral("Semua (*.*)")),
                 QStringList({dir.filePath("b.mp4"), dir.filePath("notes.txt"), dir.filePath("a.MKV")}));
    }

    void duration_presets_every_half_hour()
    {
        const QList<DurationPreset> presets = duration_presets();
        // Half-hour steps up to 10 hours: 600 / 30 = 20 entries.
        QCOMPARE(presets.size(), 20);
        QStringList labels;
        for (const DurationPreset &p : presets)
            labels << p.label;
        QCOMPARE(labels.mid(0, 4), QStringList({"30 menit", "1 jam", "1 jam 30 menit", "2 jam"}));
        // Index 17 is the 18th step: 18 * 30 = 540 minutes, or 9 hours.
        QCOMPARE(labels.mid(17), QStringList({"9 jam", "9 jam 30 menit", "10 jam"}));
        // Presets store seconds: the third step is 90 minutes, 90 * 60 = 5400.
        QCOMPARE(presets.at(2).seconds, 5400);
        QCOMPARE(presets.last().seconds, 36000);
        // The label function takes minutes, also values outside the preset list: 135 = 2 * 60 +
        // 15.
        QCOMPARE(duration_preset_label(45), QStringLiteral("45 menit"));
        QCOMPARE(duration_preset_label(135), QStringLiteral("2 jam 15 menit"));
    }
};

QTEST_GUILESS_MAIN(TestFileFilters)
#include "tst_file_filters.moc"
