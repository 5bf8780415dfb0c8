/*
 * Checks how a release catalogue in JSON becomes either an update to announce or no result. Some
 * tables call the address and catalogue readers directly, without a network; the other tests start
 * a local HTTP server and run the complete check against it. The server answers from the test
 * thread's event loop, so the blocking check runs on a second thread while the test thread keeps
 * processing events. Most outcomes pass through one shared comparison, which reads its expected
 * values from the current data row. Failures of content, status, size or time all show up in the
 * same way, as an empty optional.
 */
#include <QtTest>

#include "build_config.h"
#include "catalogue_server.h"
#include "core/app/update_check.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpSocket>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The macro must expand to a string literal, as QStringLiteral accepts nothing else. The rows
// append paths that begin with a slash, so the base is used without one at its end.
const QString BASE = QStringLiteral(VANDREL_STORE_BASE);
// The address expected whenever a catalogue offers no usable download. It is built from BASE,
// which therefore has to be defined before it.
const QString DASHBOARD = BASE + QStringLiteral("/");

// JSON written with single quotes, so that the tables stay readable.
QByteArray json(const char *single_quoted)
{
    // Every single quote is replaced, so a table text cannot contain an apostrophe.
    return QByteArray(single_quoted).replace('\'', '"');
}

// The catalogue with another application first and ours after it.
QByteArray catalogue_with(const char *our_fields)
{
    // The other entry has code 99, so a reader that ignored the id would report the wrong release.
    // The fields follow a comma and must not be empty, or the JSON would be broken.
    return json("{'apps':[{'id':'vandrel-android','version_code':99,'exe_url':'https://cdn.example.net/other.apk'},"
                "{'id':'vandrel-win',") +
           json(our_fields) + "}]}";
}

// check_update on a thread of its own, while this thread's event loop lets the server answer.
std::optional<UpdateInfo> fetch(const QString &url, int timeout_ms = 10000)
{
    // Shared between the two threads. The plain result is written before the atomic flag is set
    // and read only after the flag is seen, which is what makes reading it without a lock correct.
    struct Shared {
        std::optional<UpdateInfo> result;
        std::atomic_bool done{false};
    };
    // Both sides hold a reference, so a worker that outlives this function still writes into live
    // memory.
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared, url, timeout_ms] {
        // 4 stands for the installed version code throughout the network tests: a catalogue with 5
        // is newer, one with 4 or 3 is not.
        shared->result = check_update(4, QStringLiteral("vandrel-win"), url, timeout_ms);
        shared->done = true;
    });
    // A second, longer limit for the case that the check ignores its own. A time-out of 300 ms
    // gives 30300 ms here.
    QDeadlineTimer guard(timeout_ms + 30000);
    // qWait processes events, which lets the server accept and answer. A plain sleep would block
    // it until the check timed out.
    while (!shared->done && !guard.hasExpired())
        QTest::qWait(5);
    if (!shared->done) {
        // Its own time-out should have ended it long ago.
        worker.detach();
        // qFail records the failure but does not leave the function. Without it, a row that
        // expects no result would pass on the empty value returned next.
        QTest::qFail("check_update did not return", __FILE__, __LINE__);
        return std::nullopt;
    }
    // Destroying a thread that is neither joined nor detached would end the program.
    worker.join();
    return shared->result;
}

} // namespace

// Qt Test runs only the private slots as tests. The two helpers stand above that section so that
// they are not taken for tests.
class TestUpdateCheck : public QObject {
    Q_OBJECT

    void add_result_columns()
    {
        // Appends the five expected columns after the caller's own. A row must stream its values
        // in that order and with these exact types, hence the qint64(...) casts in the tables.
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("changelog");
    }

    // QFETCH works in a helper because it reads the current row of the running test. A failed
    // comparison returns from here only, not from the calling test.
    void compare_result(const std::optional<UpdateInfo> &info)
    {
        QFETCH(bool, found);
        QCOMPARE(info.has_value(), found);
        // The optional is empty in this case, so the fields below must not be read. The remaining
        // columns of such a row are just filling.
        if (!found)
            return;
        QFETCH(QString, version);
        QFETCH(qint64, code);
        QFETCH(QString, url);
        QFETCH(QString, changelog);
        QCOMPARE(info->version, version);
        QCOMPARE(info->version_code, code);
        QCOMPARE(info->download_url, url);
        QCOMPARE(info->changelog, changelog);
    }

private slots:
    void absolute_url_against_the_store_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https unchanged") << "https://cdn.example.net/v.exe" << "https://cdn.example.net/v.exe";
        QTest::newRow("http unchanged") << "http://cdn.example.net/v.exe" << "http://cdn.example.net/v.exe";
        QTest::newRow("site path") << "/dl/v.exe" << BASE + "/dl/v.exe";
        // The missing slash is added, so this gives the same address as the row above.
        QTest::newRow("bare path") << "dl/v.exe" << BASE + "/dl/v.exe";
        // Empty stays empty and does not turn into the bare store address.
        QTest::newRow("empty") << "" << "";
    }

    void absolute_url_against_the_store()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(absolute_url(raw), expected);
    }

    // Only http and https addresses with a host reach the browser.
    void download_address_is_web_or_dashboard_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "https://cdn.example.net/v.exe" << "https://cdn.example.net/v.exe";
        // Blanks and line breaks around the address are removed before it is judged.
        QTest::newRow("blanks around") << "  http://cdn.example.net/v.exe\n" << "http://cdn.example.net/v.exe";
        QTest::newRow("site path") << "/dl/v.exe" << BASE + "/dl/v.exe";
        // A browser would read the leading "//" as the start of another host. Here it counts as a
        // site path and is appended to the store address, so the host stays the store's.
        QTest::newRow("protocol-relative stays on the store") << "//evil.example/x.exe"
                                                              << BASE + "//evil.example/x.exe";
        QTest::newRow("empty") << "" << DASHBOARD;
        // Becomes empty once trimmed, and then follows the same way as the row above.
        QTest::newRow("blank") << "   " << DASHBOARD;
        QTest::newRow("javascript") << "javascript:alert(document.cookie)" << DASHBOARD;
        // The scheme is recognised whatever its case.
        QTest::newRow("javascript in capitals") << "JavaScript:alert(1)" << DASHBOARD;
        QTest::newRow("file") << "file:///C:/Windows/System32/calc.exe" << DASHBOARD;
        // Unlike the bare path "dl/v.exe", this is not appended to the store address.
        QTest::newRow("windows path") << "C:\\Windows\\System32\\calc.exe" << DASHBOARD;
        QTest::newRow("data") << "data:text/html,<script>alert(1)</script>" << DASHBOARD;
        QTest::newRow("ftp") << "ftp://cdn.example.net/v.exe" << DASHBOARD;
        // An accepted scheme is not enough; the address must also name a host.
        QTest::newRow("https without host") << "https://" << DASHBOARD;
    }

    void download_address_is_web_or_dashboard()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(safe_download_address(raw), expected);
    }

    // Hostile and odd catalogues, read without the network. Wrong types end the check.
    void reading_the_catalogue_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("current");
        add_result_columns();
        // Fills the text columns of rows that expect no result, where they are not compared.
        const QString none;

        QTest::newRow("root is a list") << json("[{'id':'vandrel-win','version_code':9}]") << qint64(4)
                                        << false << none << qint64(0) << none << none;
        // The installed code is -1 so that even a code of 0 would count as newer. The empty result
        // can then come only from the missing list.
        QTest::newRow("no apps") << QByteArray("{}") << qint64(-1) << false << none << qint64(0) << none << none;
        QTest::newRow("apps is an object") << json("{'apps':{'id':'vandrel-win','version_code':9}}")
                                           << qint64(4) << false << none << qint64(0) << none << none;
        // The stray 7 ends the check, although a valid newer entry follows it.
        QTest::newRow("entry before ours is not an object")
            << json("{'apps':[7,{'id':'vandrel-win','version_code':9}]}") << qint64(4) << false << none
            << qint64(0) << none << none;
        QTest::newRow("id that is a number") << json("{'apps':[{'id':1,'version_code':9}]}") << qint64(4)
                                             << false << none << qint64(0) << none << none;
        // The first match has code 3, which is not above 4. The second, with code 9, is not
        // consulted.
        QTest::newRow("first entry of ours wins")
            << json("{'apps':[{'id':'vandrel-win','version_code':3},{'id':'vandrel-win','version_code':9}]}")
            << qint64(4) << false << none << qint64(0) << none << none;
        // The platform is compared without regard to case, so code 9 is not offered.
        QTest::newRow("android in capitals") << catalogue_with("'platform':'ANDROID','version_code':9")
                                             << qint64(4) << false << none << qint64(0) << none << none;
        QTest::newRow("windows platform") << catalogue_with("'platform':'windows','version_code':9") << qint64(4)
                                          << true << "" << qint64(9) << DASHBOARD << "";
        // The number reads as the text "1", which is not android, so the entry stays valid. A
        // list, as in the next row, has no such reading and ends the check.
        QTest::newRow("platform a number is not android") << catalogue_with("'platform':1,'version_code':9")
                                                          << qint64(4) << true << "" << qint64(9) << DASHBOARD << "";
        QTest::newRow("platform a list") << catalogue_with("'platform':['android'],'version_code':9") << qint64(4)
                                         << false << none << qint64(0) << none << none;
        // 0 is above the installed -1, so the entry is announced. With 4 installed, a missing code
        // could not be told from a refused one.
        QTest::newRow("missing code counts as 0")
            << catalogue_with("'version':'0.1'") << qint64(-1) << true << "0.1" << qint64(0) << DASHBOARD << "";
        QTest::newRow("empty code text counts as 0") << catalogue_with("'version_code':''") << qint64(-1) << true
                                                     << "" << qint64(0) << DASHBOARD << "";
        QTest::newRow("code text with blanks") << catalogue_with("'version_code':' 7 '") << qint64(4) << true
                                               << "" << qint64(7) << DASHBOARD << "";
        // A number with a zero fraction is a whole code. 5.5 in the next row is refused, not
        // rounded down to 5, which would have counted as newer than 4.
        QTest::newRow("code 5.0") << catalogue_with("'version_code':5.0") << qint64(4) << true << ""
                                  << qint64(5) << DASHBOARD << "";
        QTest::newRow("fractional code") << catalogue_with("'version_code':5.5") << qint64(4) << false << none
                                         << qint64(0) << none << none;
        QTest::newRow("code true") << catalogue_with("'version_code':true") << qint64(4) << false << none
                                   << qint64(0) << none << none;
        // Far outside the range of qint64. Converting such a double is undefined in C++, so it has
        // to be refused before the conversion.
        QTest::newRow("code 1e300") << catalogue_with("'version_code':1e300") << qint64(4) << false << none
                                    << qint64(0) << none << none;
        // Text has to be a whole number as well; the part before the point is not used.
        QTest::newRow("code text 5.1") << catalogue_with("'version_code':'5.1'") << qint64(4) << false << none
                                       << qint64(0) << none << none;
        // Numbers where text is expected read as their text: the release is still announced.
        QTest::newRow("version a number") << catalogue_with("'version':4.1,'version_code':5") << qint64(4)
                                          << true << "4.1" << qint64(5) << DASHBOARD << "";
        QTest::newRow("version a whole number") << catalogue_with("'version':5,'version_code':5") << qint64(4)
                                                << true << "5" << qint64(5) << DASHBOARD << "";
        QTest::newRow("changelog a number") << catalogue_with("'version_code':5,'changelog':2024") << qint64(4)
                                            << true << "" << qint64(5) << DASHBOARD << "2024";
        // A boolean is neither text nor a number, so it ends the check even though code 5 is
        // newer.
        QTest::newRow("version true") << catalogue_with("'version':true,'version_code':5") << qint64(4)
                                      << false << none << qint64(0) << none << none;
        // null counts as an absent field, not as a wrong type, so the next address field is tried.
        QTest::newRow("null exe_url falls through")
            << catalogue_with("'version_code':5,'exe_url':null,'zip_url':'https://cdn.example.net/v.zip'")
            << qint64(4) << true << "" << qint64(5) << "https://cdn.example.net/v.zip" << "";
        QTest::newRow("changelog not text") << catalogue_with("'version_code':5,'changelog':['a']") << qint64(4)
                                            << false << none << qint64(0) << none << none;
        // 0xFF cannot occur in UTF-8. It becomes the replacement character U+FFFD and the release
        // is still announced. The hex escape ends at the quote, which is not a hex digit.
        QTest::newRow("bytes that are not UTF-8")
            << catalogue_with("'version_code':5,'changelog':'caf\xff'") << qint64(4) << true << ""
            << qint64(5) << DASHBOARD << QStringLiteral("caf\uFFFD");
        // C++ turns the first pair into the JSON escape \n, a real line break. The second reaches
        // JSON as \\n, which decodes to a backslash and an n, and the reader turns those two
        // characters into a line break too.
        QTest::newRow("real line break and literal pair")
            << catalogue_with("'version_code':5,'changelog':'a\\nb\\\\nc'") << qint64(4) << true << "" << qint64(5)
            << DASHBOARD << "a\nb\nc";
    }

    void reading_the_catalogue()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, current);
        compare_result(read_update_catalogue(body, current, QStringLiteral("vandrel-win")));
    }

    // The catalogues of a real release server, fetched over HTTP.
    void catalogues_over_http_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        add_result_columns();
        const QString none;

        QTest::newRow("higher code") << 200
                                     << catalogue_with("'version':'4.1.0','version_code':5,"
                                                       "'exe_url':'https://cdn.example.net/vandrel-4.1.0.exe',"
                                                       "'changelog':'Lebih cepat'")
                                     << true << "4.1.0" << qint64(5) << "https://cdn.example.net/vandrel-4.1.0.exe"
                                     << "Lebih cepat";
        // Only a higher code is an update; 4 against the installed 4 is not.
        QTest::newRow("equal code") << 200
                                    << catalogue_with("'version':'4.0.0','version_code':4,"
                                                      "'exe_url':'https://cdn.example.net/v.exe'")
                                    << false << none << qint64(0) << none << none;
        QTest::newRow("lower code") << 200 << catalogue_with("'version_code':3") << false << none << qint64(0)
                                    << none << none;
        QTest::newRow("Android") << 200
                                 << catalogue_with("'platform':'Android','version_code':9,"
                                                   "'exe_url':'https://cdn.example.net/v.apk'")
                                 << false << none << qint64(0) << none << none;
        QTest::newRow("no entry of ours") << 200 << json("{'apps':[{'id':'vandrel-mac','version_code':9}]}")
                                          << false << none << qint64(0) << none << none;
        // The text is compared as a number: 12 is above 4, whereas in text order "12" would come
        // before "4".
        QTest::newRow("code as text") << 200 << catalogue_with("'version':'5.0.0','version_code':'12'") << true
                                      << "5.0.0" << qint64(12) << DASHBOARD << "";
        QTest::newRow("site path") << 200 << catalogue_with("'version_code':5,'exe_url':'/downloads/vandrel.exe'")
                                   << true << "" << qint64(5) << BASE + "/downloads/vandrel.exe" << "";
        QTest::newRow("bare path") << 200 << catalogue_with("'version_code':5,'exe_url':'downloads/vandrel.exe'")
                                   << true << "" << qint64(5) << BASE + "/downloads/vandrel.exe" << "";
        // An empty exe_url counts as absent. zip_url is next in order and wins over download_url.
        QTest::newRow("zip when exe is empty")
            << 200 << catalogue_with("'version_code':5,'exe_url':'','zip_url':'https://cdn.example.net/v.zip',"
                                     "'download_url':'https://cdn.example.net/page'")
            << true << "" << qint64(5) << "https://cdn.example.net/v.zip" << "";
        QTest::newRow("download_url last")
            << 200 << catalogue_with("'version_code':5,'download_url':'https://cdn.example.net/page'") << true
            << "" << qint64(5) << "https://cdn.example.net/page" << "";
        // A release without an address is still announced and leads to the dashboard.
        QTest::newRow("no download field") << 200 << catalogue_with("'version_code':5") << true << ""
                                           << qint64(5) << DASHBOARD << "";
        // A refused address does not suppress the update; only the link is replaced by the
        // dashboard.
        QTest::newRow("javascript address")
            << 200 << catalogue_with("'version_code':5,'exe_url':'javascript:alert(document.cookie)'") << true
            << "" << qint64(5) << DASHBOARD << "";
        QTest::newRow("file address")
            << 200 << catalogue_with("'version_code':5,'exe_url':'file:///C:/Windows/System32/calc.exe'") << true
            << "" << qint64(5) << DASHBOARD << "";
        QTest::newRow("changelog with backslash-n pairs")
            << 200 << catalogue_with("'version_code':5,'changelog':'Baris satu\\\\nBaris dua\\\\n'") << true << ""
            << qint64(5) << DASHBOARD << "Baris satu\nBaris dua\n";
        // The text breaks off before its closing brackets. The code 5 already present is not used.
        QTest::newRow("broken JSON") << 200 << json("{'apps':[{'id':'vandrel-win','version_code':5")
                                     << false << none << qint64(0) << none << none;
        QTest::newRow("code not a number") << 200 << catalogue_with("'version_code':'lima'") << false << none
                                           << qint64(0) << none << none;
        // The body alone would announce code 5, so the empty result shows that the status is
        // checked too.
        QTest::newRow("HTTP 404 with a catalogue") << 404 << catalogue_with("'version_code':5") << false << none
                                                   << qint64(0) << none << none;
        QTest::newRow("HTTP 500") << 500 << QByteArray("oops") << false << none << qint64(0) << none << none;
    }

    void catalogues_over_http()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        test_http::CatalogueServer server;
        // Stops the row here if no port could be opened, so that this is not mistaken for a failed
        // check.
        QVERIFY(server.listening());
        server.serve(test_http::response(status, body));
        compare_result(fetch(server.url("/apps/apps.json")));
        // One request and no more: error answers such as 404 and 500 are not retried.
        QCOMPARE(server.requests().size(), 1);
    }

    // One GET with the cache breaker "t" (the time in milliseconds) and the application's agent.
    void request_carries_cache_breaker_and_agent()
    {
        test_http::CatalogueServer server;
        server.serve(test_http::response(200, catalogue_with("'version_code':5")));
        // A result proves that the request was answered. Together with the count below, it makes
        // taking the first request valid.
        QVERIFY(fetch(server.url("/apps/apps.json")).has_value());
        QCOMPARE(server.requests().size(), 1);
        // HTTP lines end in \r\n, so splitting at \n leaves a \r behind. The trimmed() calls below
        // remove it.
        const QList<QByteArray> lines = server.requests().first().split('\n');
        const QString request_line = QString::fromLatin1(lines.first()).trimmed();
        // A time in milliseconds since 1970 has 13 digits until the year 2286. One in seconds has
        // 10 and would not match.
        QVERIFY2(QRegularExpression(QStringLiteral("^GET /apps/apps\\.json\\?t=\\d{13} HTTP/1\\.1$"))
                     .match(request_line)
                     .hasMatch(),
                 qPrintable(request_line));
        // Collects all agent lines and compares the whole list, so a missing header fails and so
        // does a second one.
        QStringList agents;
        // Header names are case-insensitive in HTTP, hence the lower-case comparison.
        // "user-agent:" has 11 characters, so mid(11) starts at the value.
        for (const QByteArray &line : lines)
            if (line.toLower().startsWith("user-agent:"))
                agents << QString::fromLatin1(line.mid(11)).trimmed();
        QCOMPARE(agents, QStringList{QStringLiteral("Vandrel-Pro-Windows")});
    }

    // A catalogue that has moved on the same server is still found.
    void moved_catalogue_is_followed()
    {
        test_http::CatalogueServer server;
        // The new address is absolute and built from the server's own URL, because its port is
        // known only once it runs.
        const QByteArray moved = test_http::response(301, QByteArray(),
                                                     "Location: " + server.url("/v2/apps.json").toLatin1() + "\r\n");
        const QByteArray found = test_http::response(200, catalogue_with("'version_code':6"));
        // Captures both answers by reference; they live until the end of the test, and fetch runs
        // the event loop within it. The prefix has no blank after the path because the query with
        // the cache breaker follows there.
        server.set_answer([&](QTcpSocket *socket, const QByteArray &head) {
            socket->write(head.startsWith("GET /apps/apps.json") ? moved : found);
            socket->disconnectFromHost();
        });
        const auto info = fetch(server.url("/apps/apps.json"));
        QVERIFY(info.has_value());
        QCOMPARE(info->version_code, qint64(6));
        // The old address and the new one are asked once each.
        QCOMPARE(server.requests().size(), 2);
    }

    // Past 1 MiB the body is not read further, whether or not the server announces its length.
    void oversized_catalogue_is_not_read_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("announce_length");
        QTest::addColumn<bool>("found");
        // 1048576 is 1024 * 1024. The limit is inclusive: exactly this size is read, and one byte
        // more is refused.
        QTest::newRow("1 MiB with length") << 1048576 << true << true;
        QTest::newRow("1 MiB + 1 with length") << 1048577 << true << false;
        QTest::newRow("1 MiB without length") << 1048576 << false << true;
        QTest::newRow("1 MiB + 1 without length") << 1048577 << false << false;
        QTest::newRow("4 MiB without length") << 4 * 1048576 << false << false;
    }

    void oversized_catalogue_is_not_read()
    {
        QFETCH(int, size);
        QFETCH(bool, announce_length);
        QFETCH(bool, found);
        QByteArray body = catalogue_with("'version_code':5");
        // Pads the body to exactly the wanted size. The catalogue stays valid and newer in all
        // rows, so size alone decides the result. size must not be below the length of the
        // catalogue itself.
        body += QByteArray(size - body.size(), ' '); // trailing blanks are still valid JSON
        QByteArray bytes;
        if (announce_length) {
            // Here the size can be known from the headers; in the other branch it shows only as
            // the bytes arrive.
            bytes = test_http::response(200, body);
        } else {
            // The end of the body is the end of the connection.
            bytes = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + body;
        }
        test_http::CatalogueServer server;
        server.serve(bytes);
        QCOMPARE(fetch(server.url("/apps/apps.json")).has_value(), found);
    }

    // A server that never finishes its answer: the check gives up silently at its time-out.
    void silent_server_ends_the_check_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("never answers") << QByteArray();
        // Promises 500 bytes, sends far fewer and keeps the connection open, so the client goes on
        // waiting for the rest.
        QTest::newRow("stops in the middle of the body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"apps\":[{\"id\":\"vandrel-win\",");
    }

    void silent_server_ends_the_check()
    {
        QFETCH(QByteArray, sent);
        test_http::CatalogueServer server;
        // Never closes the socket. A disconnect would end the request at once, and the time-out
        // would not be tested.
        server.set_answer([sent](QTcpSocket *socket, const QByteArray &) {
            if (!sent.isEmpty())
                socket->write(sent);
        });
        // A short time-out of 300 ms keeps the test quick.
        QVERIFY(!fetch(server.url("/apps/apps.json"), 300).has_value());
        // The request did arrive, and it is not repeated after the time-out.
        QCOMPARE(server.requests().size(), 1);
    }

    void nothing_listening_ends_the_check()
    {
        quint16 port = 0;
        {
            // Port 0 lets the system choose a free port. The listener is closed at the end of this
            // block, so the check then connects to a port that was just released.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            port = closed.serverPort();
        }
        // An unreachable server gives the same empty result as a catalogue without an update.
        QVERIFY(!fetch(QStringLiteral("http://127.0.0.1:%1/apps/apps.json").arg(port)).has_value());
    }
};

// Creates the QCoreApplication whose event loop the local server and qWait depend on.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
