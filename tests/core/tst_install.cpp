/*
 * Installs the build once into a temporary prefix, then checks the resulting tree and the programs
 * in it from the outside. initTestCase fills m_prefix, and the later slots read files below it or
 * start programs through run(), which hands back exit state and output as a Run. user_env()
 * supplies the environment for the installed programs, so their folders land in the same temporary
 * directory as the prefix. Slots share that one tree, so a slot that adds files to it has to take
 * them out again.
 */
#include <QtTest>
#include <QImage>
#include <QImageReader>

#include "build_config.h"
#include "test_media.h"

// The build installed into a prefix of its own (`cmake --install --prefix`), as a package lays
// it out under /usr, and the installed programs run from there as a user would run them.

namespace {

// The defaults describe a program that did not start, so a test for exit code 0 and no crash fails
// without a special case.
struct Run {
    int exit_code = -1;
    bool crashed = true;
    QString out;
    QString err;
    // The two texts go in with one arg(out, err) call, which replaces both markers in a single
    // pass. With chained calls, a "%3" printed by the program would itself be taken for a marker.
    QString describe() const { return QStringLiteral("exit %1\n--- stdout\n%2\n--- stderr\n%3").arg(exit_code).arg(out, err); }
};

// Blocks until the program ends or its time is up: 10 s to start, 120 s to run. Both output
// streams are read as UTF-8.
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
        const QString &working_dir = QString())
{
    QProcess p;
    p.setProcessEnvironment(env);
    // A program that reads its input meets end of file at once instead of waiting for a terminal.
    p.setStandardInputFile(QProcess::nullDevice());
    if (!working_dir.isEmpty())
        p.setWorkingDirectory(working_dir);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(10000))
        return r;
    if (!p.waitForFinished(120000))
        p.kill();
    // Collects a process killed just above, so that its exit status is known before it is read.
    // After a normal end this returns immediately, and its result is not needed.
    p.waitForFinished(5000);
    r.exit_code = p.exitCode();
    // A killed program counts as crashed too. The exit code means nothing then, which is why
    // callers test both fields.
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Paths come back relative to root and sorted, because the iterator promises no order. Hidden
// files are listed; folders are not, so an empty one does not show.
QStringList files_under(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// One id names the desktop entry, the metainfo file and the icons, and the entry's Icon key must
// equal it for the theme icon to be found.
const QString ID = QStringLiteral(VANDREL_DESKTOP_ID);

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_prefix;

    // No display at all, and the user's folders inside the test's own.
    QProcessEnvironment user_env() const
    {
        // Starting from the system's environment keeps PATH, which the ffprobe test relies on.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
        env.insert("HOME", m_tmp.filePath("home"));
        env.insert("XDG_CACHE_HOME", m_tmp.filePath("cache"));
        env.insert("XDG_CONFIG_HOME", m_tmp.filePath("config"));
        return env;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_prefix = m_tmp.filePath("prefix");
        // The window test uses this folder as its working directory, and a process cannot start in
        // one that does not exist.
        QDir().mkpath(m_tmp.filePath("home"));
        const Run install = run(QStringLiteral(VANDREL_CMAKE_COMMAND),
                                {"--install", VANDREL_BINARY_DIR, "--prefix", m_prefix});
        // When initTestCase fails, Qt Test runs none of the test slots, so they need not check for
        // an incomplete prefix.
        QVERIFY2(install.exit_code == 0 && !install.crashed, qPrintable(install.describe()));
    }

    void install_lays_out_the_files()
    {
        const QStringList icons = {"16x16", "24x24", "32x32", "48x48", "64x64", "96x96", "128x128", "256x256"};
        QStringList expected{"bin/vandrel",
                             "bin/vandrel-cli",
                             "share/applications/" + ID + ".desktop",
                             "share/doc/vandrel/changelog.gz",
                             "share/doc/vandrel/copyright",
                             "share/man/man1/vandrel-cli.1.gz",
                             "share/man/man1/vandrel.1.gz",
                             "share/metainfo/" + ID + ".metainfo.xml",
                             "share/vandrel/assets/app.ico",
                             "share/vandrel/assets/qris.png"};
        for (const QString &size : icons)
            expected << "share/icons/hicolor/" + size + "/apps/" + ID + ".png";
        expected.sort();
        // Equality works both ways: a stray file fails as surely as a missing one. The list holds
        // 18 paths, 10 fixed ones and 8 icons.
        QCOMPARE(files_under(m_prefix), expected);
        QVERIFY(QFileInfo(m_prefix + "/bin/vandrel").isExecutable());
        QVERIFY(QFileInfo(m_prefix + "/bin/vandrel-cli").isExecutable());
    }

    // Each theme size holds the .ico's own picture of that size, not a redrawn or scaled one.
    void icons_are_the_application_icon()
    {
        QImageReader ico(QStringLiteral(VANDREL_SOURCE_DIR "/assets/app.ico"), "ico");
        // Keyed by width, so the order of pictures inside the .ico does not matter; a later
        // picture of the same width would replace an earlier one.
        QMap<int, QImage> pictures;
        for (int i = 0; i < ico.imageCount(); ++i) {
            QVERIFY(ico.jumpToImage(i));
            const QImage picture = ico.read();
            // Images of different pixel formats do not compare equal, so both sides are brought to
            // ARGB32.
            pictures.insert(picture.width(), picture.convertToFormat(QImage::Format_ARGB32));
        }
        // The .ico also holds a 20 pixel picture, which has no file in the icon theme; the loop
        // below leaves it out.
        QCOMPARE(pictures.keys(), (QList<int>{16, 20, 24, 32, 48, 64, 96, 128, 256}));
        for (int size : {16, 24, 32, 48, 64, 96, 128, 256}) {
            // One arg(size) fills both %2 markers: 48 gives hicolor/48x48/apps. A missing file
            // loads as a null image and fails the size check.
            const QImage png(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/%3.png").arg(m_prefix).arg(size).arg(ID));
            QCOMPARE(png.size(), QSize(size, size));
            QVERIFY2(png.convertToFormat(QImage::Format_ARGB32) == pictures.value(size), qPrintable(QString::number(size)));
        }
    }

    // The version is written out here, line end included, so both rows change with a new version
    // number.
    void installed_programs_print_their_version_without_a_display_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("printed");
        QTest::newRow("window") << "vandrel" << "vandrel 4.0.0\n";
        QTest::newRow("command line") << "vandrel-cli" << "vandrel-cli 4.0.0\n";
    }

    void installed_programs_print_their_version_without_a_display()
    {
        QFETCH(QString, program);
        QFETCH(QString, printed);
        const Run r = run(m_prefix + "/bin/" + program, {"--version"}, user_env());
        QVERIFY2(r.exit_code == 0 && !r.crashed, qPrintable(r.describe()));
        QCOMPARE(r.out, printed);
        // Even a warning on stderr fails the row.
        QCOMPARE(r.err, QString());
    }

    // Installed, the window keeps its temporary files in the user's cache folder, nothing
    // beside itself.
    void installed_window_starts_with_the_users_folders()
    {
        QProcessEnvironment env = user_env();
        // user_env() removes this variable, and the window needs a platform that works without a
        // display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VANDREL_QUIT_AFTER_SHOW", "1");
        const Run r = run(m_prefix + "/bin/vandrel", {}, env, m_tmp.filePath("home"));
        // The window has to exit by itself: after 120 s run() kills it, which counts as a crash.
        QVERIFY2(r.exit_code == 0 && !r.crashed && r.out.startsWith("startup_ms="), qPrintable(r.describe()));
        QVERIFY(QFileInfo(m_tmp.filePath("cache/vandrel/app/temp")).isDir());
        QCOMPARE(QDir(m_prefix + "/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"vandrel", "vandrel-cli"}));
    }

    // Installed, vandrel-cli takes ffprobe from PATH even with another one beside itself and in
    // the folder it runs in (a portable build would take the one beside it), and plans its
    // job folder in the user's cache folder.
    void installed_cli_uses_path_and_the_cache_folder()
    {
        if (test_media::ffprobe_path().isEmpty())
            QSKIP("ffprobe is not on PATH");
        const QString clip = test_media::clip_with_sound();
        QVERIFY(!clip.isEmpty());
        const QString work = m_tmp.filePath("work");
        QDir().mkpath(work);
        // If the program picked up one of these scripts, it would get exit code 3 and no probe
        // data.
        const QString broken = QStringLiteral("echo 'not the real one' >&2\nexit 3\n");
        QStringList fakes;
        for (const QString &dir : {m_prefix + "/bin", work})
            for (const QString &tool : {"ffmpeg", "ffprobe"})
                fakes << test_media::write_script(dir, tool, broken);

        const Run probe = run(m_prefix + "/bin/vandrel-cli", {"probe", "--kind", "video", clip}, user_env(), work);
        const Run plan = run(m_prefix + "/bin/vandrel-cli", {"--dry-run", "loop", "-o", work + "/out.mp4", "--repeat", "2", clip},
                             user_env(), work);
        // Removed before the first check, since a failing QVERIFY leaves the function at once and
        // would leave the scripts in the shared prefix.
        for (const QString &fake : fakes)
            QFile::remove(fake);

        QVERIFY2(probe.exit_code == 0, qPrintable(probe.describe()));
        // Output that is not JSON gives an empty object, hence an empty string here and an
        // ordinary failed comparison.
        QCOMPARE(QJsonDocument::fromJson(probe.out.toUtf8()).object().value("resolution").toString(), QStringLiteral("320x240"));
        QVERIFY2(plan.exit_code == 0, qPrintable(plan.describe()));
        const QString temp_dir = QJsonDocument::fromJson(plan.out.toUtf8()).object().value("temp_dir").toString();
        // absolutePath() drops the last part, so this compares the job folder's parent; the
        // folder's own name is checked next.
        QCOMPARE(QFileInfo(temp_dir).absolutePath(), m_tmp.filePath("cache/vandrel/app/temp"));
        QVERIFY2(QFileInfo(temp_dir).fileName().startsWith("job-"), qPrintable(temp_dir));
    }

    void desktop_entry_is_valid()
    {
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (desktop-file-utils)");
        const QString entry = m_prefix + "/share/applications/" + ID + ".desktop";
        const Run r = run(validator, {entry});
        // Any text on either stream fails the test, even with exit code 0.
        QVERIFY2(r.exit_code == 0 && r.out.isEmpty() && r.err.isEmpty(), qPrintable(r.describe()));
        const QSettings desktop(entry, QSettings::IniFormat);
        QCOMPARE(desktop.value("Desktop Entry/Exec").toString(), QStringLiteral("vandrel %F"));
        QCOMPARE(desktop.value("Desktop Entry/Icon").toString(), ID);
    }

    void appstream_metadata_is_valid_even_pedantically()
    {
        const QString validator = QStandardPaths::findExecutable("appstreamcli");
        if (validator.isEmpty())
            QSKIP("appstreamcli is not installed (appstream)");
        const Run r = run(validator, {"validate", "--pedantic", "--no-net",
                                      m_prefix + "/share/metainfo/" + ID + ".metainfo.xml"});
        // Any hint, down to the pedantic ones, is listed on a line of its own and counted in the
        // last ("Validation was successful: pedantic: 1"). The mark before it depends on the locale.
        const QStringList lines = r.out.trimmed().split('\n');
        // Empty output also splits into one line, an empty one, so the ending is what rejects it.
        QVERIFY2(r.exit_code == 0 && lines.size() == 1 && lines.first().endsWith(" Validation was successful."),
                 qPrintable(r.describe()));
    }

    void man_pages_render_without_warnings_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("shown");
        // vandrel-cli's page carries its --help text as the program prints it.
        QTest::newRow("vandrel-cli") << "vandrel-cli.1.gz"
                                     << QStringList{"vandrel-cli - gabung, ulang, kompres",
                                                    "Pemakaian: vandrel-cli [--ffmpeg PATH]",
                                                    "--version         tampilkan versi program",
                                                    "Kode keluar: 0 selesai"};
        QTest::newRow("vandrel") << "vandrel.1.gz"
                                 << QStringList{"vandrel - gabung, ulang, kompres", "vandrel --version"};
    }

    void man_pages_render_without_warnings()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, shown);
        const QString man = QStandardPaths::findExecutable("man");
        if (man.isEmpty())
            QSKIP("man is not installed (man-db)");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed width keeps line breaks, and so the phrases searched for, independent of the
        // terminal.
        env.insert("MANWIDTH", "120");
        env.insert("MANPAGER", "cat");
        // Formatter warnings arrive on stderr, so the check for an empty stderr is what catches
        // them. The UTF-8 output matches how run() decodes it.
        const Run r = run(man, {"--warnings", "-E", "UTF-8", "-l", m_prefix + "/share/man/man1/" + page}, env);
        QVERIFY2(r.exit_code == 0 && r.err.isEmpty(), qPrintable(r.describe()));
        for (const QString &text : shown)
            QVERIFY2(r.out.contains(text), qPrintable(text + "\n" + r.describe()));
    }
};

// The test itself runs without a GUI application, so it needs no display; QImage works without
// one.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
