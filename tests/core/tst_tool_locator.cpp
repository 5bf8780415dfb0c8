/*
 * Checks which copy of ffmpeg, ffprobe and ffplay gets picked when several folders could supply
 * them. A test creates small script files under a temporary root, hands the resolver the search
 * roots and compares the returned path text with the expected one. The ffmpeg and ffprobe pair is
 * resolved first, and the resulting ffmpeg path then steers the search for ffplay. The tests share
 * the root path and the temporary folder, which are renewed before a test function or data row
 * runs, so files from one case cannot decide another.
 */
#include <QtTest>

#include "core/app/tool_locator.h"

// Builds the three roots of the tool search inside one temporary folder:
// res/ (resource root), exe/ (writable root), cwd/ (working folder).
class TestToolLocator : public QObject {
    Q_OBJECT

    QString root;
    // Owns the folder on disk. Replacing or destroying the object deletes the folder with its
    // contents.
    QScopedPointer<QTemporaryDir> tmp;

    // The system path is off by default, so tools installed on the test machine do not enter the
    // folder tests.
    ToolSearchRoots roots(bool use_path = false) const
    {
        ToolSearchRoots r;
        r.resource_root = root + "/res";
        r.writable_root = root + "/exe";
        r.working_dir = root + "/cwd";
        r.use_system_path = use_path;
        return r;
    }

    // Creates missing parent folders too, so a nested name such as "res/ffmpeg/bin" works. A
    // failed QVERIFY leaves only this helper, and the calling test goes on.
    void touch(const QString &dir, const QString &name, bool executable = false)
    {
        QDir().mkpath(root + "/" + dir);
        QFile f(root + "/" + dir + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        // The folder tests leave this bit off and still expect the file to be found. The PATH test
        // sets it, because a program on PATH has to be executable.
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }

    QString path_of(const QString &dir, const QString &name) const { return root + "/" + dir + "/" + name; }

private slots:
    // Qt Test calls this before a test function, and again for its next data row. If a check fails
    // here, the test itself is not run.
    void init()
    {
        tmp.reset(new QTemporaryDir);
        QVERIFY(tmp->isValid());
        // The tests compare paths as text. Resolving symbolic links here keeps a linked temporary
        // folder from giving one file two spellings.
        root = QFileInfo(tmp->path()).canonicalFilePath();
    }

    void tool_names_follow_the_platform()
    {
#ifdef Q_OS_WIN
        QCOMPARE(ffmpeg_tool_name(), QStringLiteral("ffmpeg.exe"));
        QCOMPARE(ffplay_tool_name(), QStringLiteral("ffplay.exe"));
#else
        QCOMPARE(ffmpeg_tool_name(), QStringLiteral("ffmpeg"));
        QCOMPARE(ffprobe_tool_name(), QStringLiteral("ffprobe"));
        QCOMPARE(ffplay_tool_name(), QStringLiteral("ffplay"));
#endif
    }

    // Each row: folders that get ffmpeg, folders that get ffprobe, the folder expected.
    void ff_tools_come_from_first_folder_holding_both_data()
    {
        QTest::addColumn<QStringList>("ffmpeg_dirs");
        QTest::addColumn<QStringList>("ffprobe_dirs");
        QTest::addColumn<QString>("expected_dir");
        QTest::newRow("resource root first") << QStringList{"res", "exe"} << QStringList{"res", "exe"} << "res";
        QTest::newRow("writable root before working folder")
            << QStringList{"exe", "cwd"} << QStringList{"exe", "cwd"} << "exe";
        // exe has ffmpeg but no ffprobe, so the search passes it and stops at res/ffmpeg/bin, the
        // first folder with the pair.
        QTest::newRow("lone ffmpeg does not count") << QStringList{"exe", "res/ffmpeg/bin"}
                                                    << QStringList{"res/ffmpeg/bin"} << "res/ffmpeg/bin";
        // res holds only ffmpeg and exe only ffprobe. The two are not combined across folders, so
        // cwd wins although it comes later.
        QTest::newRow("split pair does not count")
            << QStringList{"res", "cwd"} << QStringList{"exe", "cwd"} << "cwd";
        // The three roots are tried before their ffmpeg/bin folders: cwd, the last root, still
        // beats res/ffmpeg/bin.
        QTest::newRow("plain folders before any ffmpeg/bin")
            << QStringList{"res/ffmpeg/bin", "cwd"} << QStringList{"res/ffmpeg/bin", "cwd"} << "cwd";
        QTest::newRow("bin folders in root order")
            << QStringList{"exe/ffmpeg/bin", "res/ffmpeg/bin"} << QStringList{"exe/ffmpeg/bin", "res/ffmpeg/bin"}
            << "res/ffmpeg/bin";
        // No other folder is filled, so this row shows that the last place is searched at all.
        QTest::newRow("working folder bin last") << QStringList{"cwd/ffmpeg/bin"} << QStringList{"cwd/ffmpeg/bin"}
                                                 << "cwd/ffmpeg/bin";
    }

    void ff_tools_come_from_first_folder_holding_both()
    {
        QFETCH(QStringList, ffmpeg_dirs);
        QFETCH(QStringList, ffprobe_dirs);
        QFETCH(QString, expected_dir);
        for (const QString &d : ffmpeg_dirs)
            touch(d, ffmpeg_tool_name());
        for (const QString &d : ffprobe_dirs)
            touch(d, ffprobe_tool_name());
        const FFToolPaths found = resolve_ff_tools(roots());
        // Both paths are checked, since a pair taken from two different folders would break the
        // rule.
        QCOMPARE(found.ffmpeg, path_of(expected_dir, ffmpeg_tool_name()));
        QCOMPARE(found.ffprobe, path_of(expected_dir, ffprobe_tool_name()));
    }

    // With no complete pair the resolver still returns two paths, so a non-empty result does not
    // prove that the tools exist.
    void missing_tools_give_paths_in_writable_root()
    {
        touch("res", ffmpeg_tool_name()); // alone: not enough
        const FFToolPaths found = resolve_ff_tools(roots(false));
        QCOMPARE(found.ffmpeg, path_of("exe", ffmpeg_tool_name()));
        QCOMPARE(found.ffprobe, path_of("exe", ffprobe_tool_name()));
        QVERIFY(!QFileInfo::exists(found.ffmpeg));
        // ffplay behaves differently: when it is not found the result is an empty string, not a
        // path to a missing file.
        QVERIFY(resolve_ffplay_path(roots(false), found.ffmpeg).isEmpty());
    }

    void a_folder_named_like_a_tool_is_not_a_tool()
    {
        // Creates a directory called ffmpeg next to a real ffprobe file. A test for mere existence
        // would accept res as holding both; the expected answer is the fallback path in exe.
        QDir().mkpath(path_of("res", ffmpeg_tool_name()));
        touch("res", ffprobe_tool_name());
        QCOMPARE(resolve_ff_tools(roots()).ffmpeg, path_of("exe", ffmpeg_tool_name()));
    }

#ifndef Q_OS_WIN
    void path_is_the_fallback_outside_windows()
    {
        touch("sys", ffmpeg_tool_name(), true);
        touch("sys", ffprobe_tool_name(), true);
        touch("sys", ffplay_tool_name(), true);
        // PATH belongs to the whole process. The results are gathered first and compared after it
        // is restored, because a failing QCOMPARE returns at once and would leave the changed
        // value to later tests.
        const QByteArray old_path = qgetenv("PATH");
        // PATH becomes this one folder, which hides tools installed on the machine.
        qputenv("PATH", QFile::encodeName(root + "/sys"));
        // Must run before exe/ffmpeg/bin is filled below, while no application folder holds the
        // pair.
        const FFToolPaths from_path = resolve_ff_tools(roots(true));
        const QString ffplay_from_path = resolve_ffplay_path(roots(true), from_path.ffmpeg);
        // An application folder holding both still wins over PATH.
        touch("exe/ffmpeg/bin", ffmpeg_tool_name());
        touch("exe/ffmpeg/bin", ffprobe_tool_name());
        const FFToolPaths from_folder = resolve_ff_tools(roots(true));
        // Turning the system path off does not affect the application folders, so this gives the
        // same ffmpeg as the call before it.
        const FFToolPaths path_disabled = resolve_ff_tools(roots(false));
        qputenv("PATH", old_path);

        QCOMPARE(from_path.ffmpeg, path_of("sys", ffmpeg_tool_name()));
        QCOMPARE(from_path.ffprobe, path_of("sys", ffprobe_tool_name()));
        QCOMPARE(ffplay_from_path, path_of("sys", ffplay_tool_name()));
        QCOMPARE(from_folder.ffmpeg, path_of("exe/ffmpeg/bin", ffmpeg_tool_name()));
        QCOMPARE(path_disabled.ffmpeg, path_of("exe/ffmpeg/bin", ffmpeg_tool_name()));
    }
#endif

    // Each row: folders holding ffplay; the chosen ffmpeg's folder; the ffplay expected.
    void ffplay_search_order_data()
    {
        QTest::addColumn<QStringList>("ffplay_dirs");
        QTest::addColumn<QString>("ffmpeg_dir");
        QTest::addColumn<QString>("expected_dir");
        QTest::newRow("beside chosen ffmpeg beats resource root")
            << QStringList{"res", "cwd/ffmpeg/bin"} << "cwd/ffmpeg/bin" << "cwd/ffmpeg/bin";
        // Only ffplay is created in exe. The folder part of the ffmpeg path is enough to make exe
        // the first place searched.
        QTest::newRow("beside ffmpeg even when ffmpeg is missing")
            << QStringList{"res", "exe"} << "exe" << "exe";
        // "nowhere" is never created, so the step beside ffmpeg finds nothing. Unlike the search
        // for the pair, this one tries the resource ffmpeg/bin before the resource root itself.
        QTest::newRow("resource bin before resource root")
            << QStringList{"res", "res/ffmpeg/bin"} << "nowhere" << "res/ffmpeg/bin";
        QTest::newRow("resource root before writable root") << QStringList{"res", "exe"} << "nowhere" << "res";
        // Past the resource folders the plain folder comes first again: cwd beats exe/ffmpeg/bin.
        QTest::newRow("working folder before writable bin")
            << QStringList{"cwd", "exe/ffmpeg/bin"} << "nowhere" << "cwd";
        QTest::newRow("writable bin before working bin")
            << QStringList{"cwd/ffmpeg/bin", "exe/ffmpeg/bin"} << "nowhere" << "exe/ffmpeg/bin";
    }

    void ffplay_search_order()
    {
        QFETCH(QStringList, ffplay_dirs);
        QFETCH(QString, ffmpeg_dir);
        QFETCH(QString, expected_dir);
        for (const QString &d : ffplay_dirs)
            touch(d, ffplay_tool_name());
        // This is only a path; the test creates no ffmpeg file for it.
        const QString ffmpeg = path_of(ffmpeg_dir, ffmpeg_tool_name());
        QCOMPARE(resolve_ffplay_path(roots(), ffmpeg), path_of(expected_dir, ffplay_tool_name()));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include must follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestToolLocator)
#include "tst_tool_locator.moc"
