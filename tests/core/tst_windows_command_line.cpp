#include <QtTest>

#include "core/base/windows_command_line.h"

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
};

QTEST_GUILESS_MAIN(TstWindowsCommandLine)
#include "tst_windows_command_line.moc"
