#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/base/filename_safe.h"

class TestFilenameSafe : public QObject {
    Q_OBJECT

    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    }

private slots:
    void sanitize_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        // Empty results fall back to the default name or stem.
        QTest::newRow("empty") << "" << "hasil_vandrel.mp4";
        QTest::newRow("three blanks") << "   " << "hasil_vandrel.mp4";
        QTest::newRow("tab and newline only") << "\t\n" << "hasil_vandrel.mp4";
        QTest::newRow("only dots") << "..." << "hasil_vandrel";
        QTest::newRow("empty stem keeps extension") << "|.mp4" << "_.mp4";
        QTest::newRow("blanks before extension") << "   .mp4" << "hasil_vandrel.mp4";
#ifdef Q_OS_WIN
        QTest::newRow("folder only") << "C:\\videos\\" << "hasil_vandrel";
#else
        QTest::newRow("folder only") << "/videos/" << "hasil_vandrel";
#endif

        // Ordinary names pass unchanged.
        QTest::newRow("plain") << "hasil.mp4" << "hasil.mp4";
        QTest::newRow("inner dots") << "video.final.mp4" << "video.final.mp4";
        QTest::newRow("leading dot name") << ".mp4" << ".mp4";
        QTest::newRow("non-ascii") << QString::fromUtf8("Klip Ñandú — 日本.mp4")
                                   << QString::fromUtf8("Klip Ñandú — 日本.mp4");
        QTest::newRow("single quote") << "it's.mp4" << "it's.mp4";

        // Forbidden characters of the stem become "_".
        QTest::newRow("pipe and question") << "video|final?.mp4" << "video_final_.mp4";
        QTest::newRow("all nine") << "a<b>c\"d|e?f*g.mp4" << "a_b_c_d_e_f_g.mp4";
        QTest::newRow("tab in stem") << "a\tb.mp4" << "a_b.mp4";
        QTest::newRow("control chars") << QString("a") + QChar(1) + QChar(31) + "b.mp4" << "a__b.mp4";
        QTest::newRow("colon inside name") << "ab:c.mp4" << "ab_c.mp4";

        // Only the final component counts; the drive and the backslash are folder syntax on
        // Windows only, elsewhere a backslash is part of the name and stays.
        QTest::newRow("posix folders") << "../../etc/clip.mp4" << "clip.mp4";
#ifdef Q_OS_WIN
        QTest::newRow("drive prefix") << "C:clip.mp4" << "clip.mp4";
        QTest::newRow("windows folders") << "C:\\Users\\x\\clip.mp4" << "clip.mp4";
        QTest::newRow("mixed separators") << "a/b\\c.mp4" << "c.mp4";
#else
        QTest::newRow("drive-like colon") << "C:clip.mp4" << "C_clip.mp4";
        QTest::newRow("backslash kept") << "C:\\Users\\x\\clip.mp4" << "C_\\Users\\x\\clip.mp4";
        QTest::newRow("slash splits, backslash stays") << "a/b\\c.mp4" << "b\\c.mp4";
        QTest::newRow("backslash before a blank") << "a\\ back.mp4" << "a\\ back.mp4";
#endif

        // Trailing blanks and dots vanish on Windows, so they are removed.
        QTest::newRow("blank and dot before extension") << "clip. .mp4" << "clip.mp4";
        QTest::newRow("trailing blanks") << "clip   .mp4" << "clip.mp4";
        QTest::newRow("trailing dot is the extension") << "abc." << "abc.";
        QTest::newRow("forbidden then trailing") << "clip?.mp4" << "clip_.mp4";

        // Reserved device names, any letter case.
        QTest::newRow("CON") << "CON.mp4" << "_CON.mp4";
        QTest::newRow("con bare") << "con" << "_con";
        QTest::newRow("Con blank") << "Con .mp4" << "_Con.mp4";
        QTest::newRow("nul") << "nul.mkv" << "_nul.mkv";
        QTest::newRow("aux") << "Aux.wav" << "_Aux.wav";
        QTest::newRow("prn") << "PRN.mp4" << "_PRN.mp4";
        QTest::newRow("COM1") << "COM1.mp4" << "_COM1.mp4";
        QTest::newRow("lpt9") << "lpt9.mp4" << "_lpt9.mp4";
        QTest::newRow("COM superscript one") << QString::fromUtf8("COM\u00B9.mp4") << QString::fromUtf8("_COM\u00B9.mp4");
        QTest::newRow("lpt superscript three") << QString::fromUtf8("lpt\u00B3") << QString::fromUtf8("_lpt\u00B3");
        QTest::newRow("superscript four not reserved") << QString::fromUtf8("COM\u2074.mp4") << QString::fromUtf8("COM\u2074.mp4");
        QTest::newRow("COM0 not reserved") << "COM0.mp4" << "COM0.mp4";
        QTest::newRow("COM10 not reserved") << "COM10.mp4" << "COM10.mp4";
        QTest::newRow("CONSOLE not reserved") << "CONSOLE.mp4" << "CONSOLE.mp4";
        QTest::newRow("CON inside") << "ICON.mp4" << "ICON.mp4";
        // Windows also treats "NUL.anything" as the device: the export would vanish.
        QTest::newRow("device before inner dot") << "NUL.take2.mp4" << "_NUL.take2.mp4";
        QTest::newRow("LPT1 before inner dot") << "LPT1.txt.mp4" << "_LPT1.txt.mp4";
        QTest::newRow("device with blank before inner dot") << "con .x.mp4" << "_con .x.mp4";

        // The extension keeps its characters, but none that Windows forbids: a ":" there
        // would redirect the export into an alternate data stream.
        QTest::newRow("extension pipe") << "a.m|p4" << "a.m_p4";
        QTest::newRow("extension stream") << "clip.mp4:hidden" << "clip.mp4_hidden";
        QTest::newRow("extension case kept") << "Clip.MP4" << "Clip.MP4";
    }

    void sanitize()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(sanitize_windows_filename(input), expected);
    }

    void sanitize_does_not_limit_length()
    {
        // Callers cut names themselves; a long name must come back whole.
        const QString stem(300, QLatin1Char('a'));
        QCOMPARE(sanitize_windows_filename(stem + ".mp4"), stem + ".mp4");
        const QString with_bad = QString(150, QLatin1Char('b')) + "?" + QString(150, QLatin1Char('c'));
        const QString out = sanitize_windows_filename(with_bad + ".mp4");
        QCOMPARE(out.size(), with_bad.size() + 4);
        QVERIFY(!out.contains(QLatin1Char('?')));
    }

    // A final name the file system takes must give a partial name it takes too: near the limit
    // of 255 bytes the stem of the partial name is cut, by whole characters.
    void partial_name_fits_the_file_system_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("other_stem");  // a long name that differs only at its end
        QTest::newRow("short name") << "hasil" << "";
        QTest::newRow("250 ASCII letters") << QString(250, 'a') << QString(249, 'a') + "b";
        QTest::newRow("125 two-byte letters") << QString(125, QChar(0xE9)) << QString(124, QChar(0xE9)) + "e";
        QTest::newRow("83 three-byte letters") << QString(83, QChar(0x4E2D)) << QString(82, QChar(0x4E2D)) + "xyz";
    }
    void partial_name_fits_the_file_system()
    {
        QFETCH(QString, stem);
        QFETCH(QString, other_stem);
        QTemporaryDir dir;
        const QString final_path = dir.filePath(stem + ".mp4");
        touch(final_path);  // the final name itself is legal
        const QString partial = partial_output_path(final_path);
        if (other_stem.isEmpty()) {
            QCOMPARE(partial, dir.filePath("hasil.part.mp4"));
            return;
        }
        const QString name = QFileInfo(partial).fileName();
        QCOMPARE(QFileInfo(partial).absolutePath(), QFileInfo(final_path).absolutePath());
        QVERIFY2(name.endsWith(".part.mp4"), qPrintable(name));
        QVERIFY2(QFile::encodeName(name).size() <= 255, qPrintable(name));
        // Cut between characters: the name survives a round trip through its bytes.
        QCOMPARE(QFile::decodeName(QFile::encodeName(name)), name);
        QVERIFY(name.startsWith(stem.left(50)));
        touch(partial);
        QVERIFY(QFileInfo(partial).isFile());
        // The same name gives the same partial name (another process must find it), and
        // another long name another partial name.
        QCOMPARE(partial_output_path(final_path), partial);
        QVERIFY(partial_output_path(dir.filePath(other_stem + ".mp4")) != partial);
    }

    void unique_path_in_folder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString hasil = dir.filePath("hasil.mp4");

        QCOMPARE(unique_output_path(hasil), hasil);  // free path comes back unchanged
        QVERIFY(!QFile::exists(hasil));              // and nothing is created

        touch(hasil);
        QCOMPARE(unique_output_path(hasil), dir.filePath("hasil_2.mp4"));
        touch(dir.filePath("hasil_2.mp4"));
        QCOMPARE(unique_output_path(hasil), dir.filePath("hasil_3.mp4"));

        // A gap is reused: the first free number wins.
        touch(dir.filePath("hasil_4.mp4"));
        QCOMPARE(unique_output_path(hasil), dir.filePath("hasil_3.mp4"));
    }

    void unique_path_counts_folders_and_odd_names()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        // A folder occupies the name as much as a file does.
        QVERIFY(QDir(dir.path()).mkdir("out.mp4"));
        QCOMPARE(unique_output_path(dir.filePath("out.mp4")), dir.filePath("out_2.mp4"));

        // Inner dots stay in the stem; a name without extension gets just the number.
        touch(dir.filePath("video.final.mp4"));
        QCOMPARE(unique_output_path(dir.filePath("video.final.mp4")), dir.filePath("video.final_2.mp4"));
        touch(dir.filePath("noext"));
        QCOMPARE(unique_output_path(dir.filePath("noext")), dir.filePath("noext_2"));
        touch(dir.filePath(".hidden"));
        QCOMPARE(unique_output_path(dir.filePath(".hidden")), dir.filePath(".hidden_2"));

        const QString odd = dir.filePath(QString::fromUtf8("klip 'ñ' — é.mp4"));
        touch(odd);
        QCOMPARE(unique_output_path(odd), dir.filePath(QString::fromUtf8("klip 'ñ' — é_2.mp4")));
    }

    void unique_path_treats_dangling_link_as_taken()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath("link.mp4");
        if (!QFile::link(dir.filePath("missing-target.mp4"), link))
            QSKIP("symbolic links not available");
        // FFmpeg would write through the link into its target.
        QCOMPARE(unique_output_path(link), dir.filePath("link_2.mp4"));
    }

    void unique_path_falls_back_to_process_number()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        touch(dir.filePath("full.mp4"));
        for (int n = 2; n <= 9999; ++n)
            touch(dir.filePath(QStringLiteral("full_%1.mp4").arg(n)));
        QCOMPARE(unique_output_path(dir.filePath("full.mp4")),
                 dir.filePath(QStringLiteral("full_%1.mp4").arg(QCoreApplication::applicationPid())));
    }
};

QTEST_GUILESS_MAIN(TestFilenameSafe)
#include "tst_filename_safe.moc"
