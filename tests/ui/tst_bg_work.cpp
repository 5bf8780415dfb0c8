/*
 * Runs real background jobs through run_in_background and checks on which thread, when and how
 * often their handlers are called. A job's result or error text comes back through the event queue
 * of the thread that started it, so the tests wait with QTRY_ macros or qWait, which process
 * events. The parent object limits delivery: once it is destroyed, neither handler may run.
 * Semaphores, sleeping and early destruction of the parent force the orders of events that matter.
 */
#include <QtTest>

#include "core/base/user_error.h"
#include "ui/widgets/bg_work.h"

#include <QSemaphore>
#include <QThread>

#include <functional>
#include <memory>
#include <stdexcept>

class TestBgWork : public QObject {
    Q_OBJECT
private slots:
    void result_arrives_on_gui_thread_after_the_call()
    {
        QObject parent;
        QThread *gui = QThread::currentThread();
        QThread *job_thread = nullptr;
        QThread *done_thread = nullptr;
        int done_calls = 0;
        QStringList value;
        const BackgroundHandle handle = run_in_background(
            &parent,
            [&] {
                // Written on the worker and read by the test only after done_calls has reached 1,
                // so the two threads do not touch it at the same moment.
                job_thread = QThread::currentThread();
                return QStringList{QStringLiteral("a"), QStringLiteral("b")};
            },
            [&](const QStringList &result) {
                done_thread = QThread::currentThread();
                value = result;
                ++done_calls;
            });
        QVERIFY(handle.is_valid());
        // Delivery goes through the event queue: never inside the starting call.
        QCOMPARE(done_calls, 0);
        QTRY_COMPARE(done_calls, 1);
        QCOMPARE(done_thread, gui);
        QVERIFY(job_thread != gui);
        QCOMPARE(value, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // Polled, so the test does not rely on the job having fully ended by the time its result
        // is delivered.
        QTRY_VERIFY(!handle.is_running());
    }

    void failure_calls_on_error_once_and_never_on_done_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // The text holds a long dash and an ellipsis, so a conversion that loses non-ASCII
        // characters would show.
        QTest::newRow("user error keeps its exact text") << 0 << QStringLiteral("Durasi tidak valid — cek lagi…");
        QTest::newRow("std exception gives what()") << 1 << QStringLiteral("disk full");
    }

    void failure_calls_on_error_once_and_never_on_done()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QObject parent;
        int done_calls = 0;
        QStringList errors;
        QThread *error_thread = nullptr;
        // The job's return type is spelled out because its body only throws; it would otherwise be
        // deduced as void and would not fit a handler that takes an int.
        run_in_background(
            &parent,
            [kind, expected]() -> int {
                if (kind == 0)
                    throw UserError(expected);
                throw std::runtime_error(expected.toStdString());
            },
            [&](int) { ++done_calls; },
            [&](const QString &text) {
                error_thread = QThread::currentThread();
                errors << text;
            });
        QTRY_COMPARE(errors.size(), 1);
        // Another 50 ms of event processing gives a second error call, or a wrong result call,
        // time to arrive before the counts are compared.
        QTest::qWait(50);
        QCOMPARE(errors, QStringList{expected});
        QCOMPARE(done_calls, 0);
        QCOMPARE(error_thread, QThread::currentThread());
    }

    void failure_without_on_error_leaves_no_trace()
    {
        QObject parent;
        int done_calls = 0;
        const BackgroundHandle handle = run_in_background(
            &parent, []() -> int { throw UserError(QStringLiteral("x")); }, [&](int) { ++done_calls; });
        // Waits for the job's end first, then lets queued events run, so a late call to the
        // handler would be counted.
        QTRY_VERIFY(!handle.is_running());
        QTest::qWait(50);
        QCOMPARE(done_calls, 0);
    }

    void bridge_is_released_after_each_job_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("with_on_error");
        QTest::newRow("result") << false << false;
        QTest::newRow("failure reported") << true << true;
        QTest::newRow("failure nobody listens for") << true << false;
    }

    void bridge_is_released_after_each_job()
    {
        // The window is the parent of every job for the whole run: bridges that stayed would
        // pile up with each probe, detection and update check.
        QFETCH(bool, fails);
        QFETCH(bool, with_on_error);
        QObject parent;
        // Left empty, it stands for a caller that passes no error handler.
        std::function<void(const QString &)> on_error;
        if (with_on_error)
            on_error = [](const QString &) {};
        for (int i = 0; i < 5; ++i) {
            run_in_background(
                &parent,
                [fails]() -> int {
                    if (fails)
                        throw UserError(QStringLiteral("x"));
                    return 1;
                },
                [](int) {}, on_error);
        }
        // Nothing has processed events since the first start, so the five helper children are
        // still there even if their jobs have already finished. The next line lets the event loop
        // run and expects them all gone.
        QCOMPARE(parent.children().size(), 5);
        QTRY_COMPARE(parent.children().size(), 0);
    }

    void destroyed_parent_drops_the_result()
    {
        auto parent = std::make_unique<QObject>();
        // The job holds its own share of the semaphore, so the semaphore stays valid for the
        // worker even if the test returns early.
        auto gate = std::make_shared<QSemaphore>();
        int done_calls = 0;
        int error_calls = 0;
        const BackgroundHandle handle = run_in_background(
            parent.get(),
            [gate] {
                gate->acquire();
                return 42;
            },
            [&](int) { ++done_calls; }, [&](const QString &) { ++error_calls; });
        QVERIFY(handle.is_running());
        // The job is still waiting at the gate here, which guarantees that the parent dies before
        // there is a result.
        parent.reset();
        gate->release();
        QTRY_VERIFY(!handle.is_running());
        QTest::qWait(50);
        QCOMPARE(done_calls, 0);
        QCOMPARE(error_calls, 0);
    }

    void result_posted_before_parent_dies_is_dropped_too()
    {
        // The job finishes and posts while the GUI thread is busy; the parent dies before
        // the queued delivery runs.
        auto parent = std::make_unique<QObject>();
        int done_calls = 0;
        const BackgroundHandle handle = run_in_background(parent.get(), [] { return 1; }, [&](int) { ++done_calls; });
        QElapsedTimer clock;
        clock.start();
        // Sleeps instead of using QTRY_, because processing events would deliver the result and
        // spoil the case. The loop gives up after 5 seconds.
        while (handle.is_running() && clock.elapsed() < 5000)
            QThread::msleep(5);
        QVERIFY(!handle.is_running());
        parent.reset();
        QTest::qWait(50);
        QCOMPARE(done_calls, 0);
    }

    void exception_in_on_done_does_not_escape()
    {
        QObject parent;
        bool reached = false;
        run_in_background(
            &parent, [] { return 1; },
            [&](int) {
                reached = true;
                throw std::runtime_error("handler fault");
            });
        // Registered after the start but still in time, since the handler cannot run before
        // QTRY_VERIFY processes events. The test also fails if this exact warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, "background result handler failed: handler fault");
        QTRY_VERIFY(reached);
    }

    void jobs_run_side_by_side()
    {
        QObject parent;
        auto gate = std::make_shared<QSemaphore>();
        QList<int> order;
        run_in_background(
            &parent,
            [gate] {
                // Waits for a release that only the second job gives; run one after the other, the
                // first would block for good and the check below would time out.
                gate->acquire();
                return 1;
            },
            [&](int v) { order << v; });
        run_in_background(
            &parent,
            [gate] {
                gate->release();
                return 2;
            },
            [&](int v) { order << v; });
        // The second job unblocks the first, so both finish only if they run at the same time.
        QTRY_COMPARE(order.size(), 2);
        // Which result is delivered first is left open, so membership is checked and not the
        // sequence.
        QVERIFY(order.contains(1) && order.contains(2));
    }
};

QTEST_MAIN(TestBgWork)
#include "tst_bg_work.moc"
