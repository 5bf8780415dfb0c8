#include <QtTest>

#include "core/base/windows_command_line.h"
#include "core/jobs/export_plan.h"

// What a Windows program receives of the argument list QProcess was given: the line it is
// started with, split back by the C runtime's rules (which FFmpeg's own reading follows).

namespace {

// The C runtime's reading of a command line: 2n backslashes before a quote are n backslashes
// and the quote opens or closes; 2n+1 are n and a literal quote; other backslashes are literal.
QStringList split_like_windows(const QString &line)
{
    QStringList out;
    QString current;
    bool quoted = false, have = false;
    for (int i = 0; i < line.size();) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\')) {
            int n = 0;
            while (i < line.size() && line.at(i) == QLatin1Char('\\')) {
                ++n;
                ++i;
            }
            if (i < line.size() && line.at(i) == QLatin1Char('"')) {
                current += QString(n / 2, QLatin1Char('\\'));
                if (n % 2) {
                    current += QLatin1Char('"');
                    ++i;
                }
            } else {
                current += QString(n, QLatin1Char('\\'));
            }
            have = true;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            have = true;
            ++i;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !quoted) {
            if (have)
                out << current;
            current.clear();
            have = false;
            ++i;
        } else {
            current += c;
            have = true;
            ++i;
        }
    }
    if (have)
        out << current;
    return out;
}

} // namespace

class TstWindowsCommandLine : public QObject {
    Q_OBJECT
private slots:
    void arguments_arrive_as_given_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("written");   // how it stands in the command line

        QTest::newRow("plain") << "-hide_banner" << "-hide_banner";
        QTest::newRow("blank") << "C:\\Video Saya\\klip.mp4" << "\"C:\\Video Saya\\klip.mp4\"";
        QTest::newRow("quote") << "a\"b" << "a\\\"b";
        QTest::newRow("quote after backslashes") << "a\\\\\"b" << "a\\\\\\\\\\\"b";
        QTest::newRow("blank and trailing backslash") << "C:\\Video Saya\\" << "\"C:\\Video Saya\"\\";
        QTest::newRow("cmd's characters are plain") << "50%&^|<>.mp4" << "50%&^|<>.mp4";
        QTest::newRow("percent variable") << "%PATH%" << "%PATH%";
        QTest::newRow("non-ASCII") << "lagu ñ 'satu'.mp3" << "\"lagu ñ 'satu'.mp3\"";
        QTest::newRow("empty") << "" << "\"\"";
        QTest::newRow("tab") << "a\tb" << "\"a\tb\"";
        QTest::newRow("filter graph") << "[0:a]atrim=start_sample=1024,asetpts=N/SR/TB[a0]"
                                      << "[0:a]atrim=start_sample=1024,asetpts=N/SR/TB[a0]";
    }

    void arguments_arrive_as_given()
    {
        QFETCH(QString, argument);
        QFETCH(QString, written);
        const QString line = windows_command_line(QStringLiteral("C:/Program Files/Vandrel/ffmpeg.exe"),
                                                  {QStringLiteral("-i"), argument, QStringLiteral("out.mp4")});
        QCOMPARE(line, QStringLiteral("\"C:\\Program Files\\Vandrel\\ffmpeg.exe\"  -i ") + written
                           + QStringLiteral(" out.mp4"));
        QCOMPARE(split_like_windows(line),
                 (QStringList{QStringLiteral("C:\\Program Files\\Vandrel\\ffmpeg.exe"), QStringLiteral("-i"), argument,
                              QStringLiteral("out.mp4")}));
    }

    void the_limit_is_32766_characters()
    {
        // "ffmpeg.exe" and two blanks, then one argument: 12 + n characters.
        const QStringList at_limit = {QStringLiteral("ffmpeg.exe"), QString(WINDOWS_COMMAND_LINE_LIMIT - 12, QLatin1Char('a'))};
        QCOMPARE(windows_command_line(at_limit.first(), at_limit.mid(1)).size(), 32766);
        QVERIFY(fits_windows_command_line(at_limit));
        QStringList over = at_limit;
        over.last() += QLatin1Char('a');
        QVERIFY(!fits_windows_command_line(over));
        // Quoting counts: 32,754 characters with a blank become 32,756 in the line.
        QStringList quoted = at_limit;
        quoted.last()[5] = QLatin1Char(' ');
        QVERIFY(!fits_windows_command_line(quoted));
        QVERIFY(fits_windows_command_line({}));
    }

    // A job is refused before it starts when any command it may run is too long: the step's
    // own, a side command, or one of the steps that replace the rest when a step is skipped.
    void a_job_with_a_command_too_long_is_refused_data()
    {
        QTest::addColumn<int>("where");   // 0: nowhere, 1: the step, 2: a side command, 3: instead of a skip
        QTest::newRow("every command fits") << 0;
        QTest::newRow("the step's command") << 1;
        QTest::newRow("a side command") << 2;
        QTest::newRow("a step that runs when one is skipped") << 3;
    }

    void a_job_with_a_command_too_long_is_refused()
    {
        QFETCH(int, where);
        // 200 tracks of about 170 characters each in one command.
        FFmpegCommand long_command{QStringLiteral("C:/Vandrel/ffmpeg.exe")};
        for (int i = 0; i < 200; ++i)
            long_command << QStringLiteral("-i") << QStringLiteral("C:/Musik/") + QString(160, QLatin1Char('x')) + QString::number(i);
        const FFmpegCommand short_command{QStringLiteral("C:/Vandrel/ffmpeg.exe"), QStringLiteral("-i"), QStringLiteral("a.mp4")};

        JobStep step;
        step.command = where == 1 ? long_command : short_command;
        if (where == 2)
            step.side_commands = {short_command, long_command};
        if (where == 3) {
            JobStep instead;
            instead.command = long_command;
            step.on_failure = StepFailure::SkipWithNotice;
            step.replace_rest_if_skipped = true;
            step.instead_if_skipped = {instead};
        }
        const std::optional<QString> refusal = windows_command_line_refusal({step, step});
        if (where == 0) {
            QVERIFY(!refusal);
            return;
        }
        QVERIFY(refusal);
        // "C:\Vandrel\ffmpeg.exe" and a blank (22), then 200 times " -i " and a name of 169
        // characters and its number (173 + 1, 2 or 3 digits): 35,112.
        QCOMPARE(*refusal, QStringLiteral("Perintah FFmpeg terlalu panjang untuk Windows: 35112 karakter, batasnya "
                                          "32766. Kurangi jumlah file, atau pindahkan file ke folder dengan nama yang "
                                          "lebih pendek."));
    }
};

QTEST_GUILESS_MAIN(TstWindowsCommandLine)
#include "tst_windows_command_line.moc"
