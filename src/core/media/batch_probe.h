#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

// What a list shows while a batch is read: "Membaca file… 115/200".
inline QString reading_progress_text(int done, int total)
{
    return QStringLiteral("Membaca file\u2026 %1/%2").arg(done).arg(total);
}

// The answer to Export while files are still being read.
inline QString reading_wait_text()
{
    return QStringLiteral("Masih membaca file\u2026");
}
inline QString reading_wait_detail(int done, int total)
{
    return QStringLiteral("Sudah %1 dari %2 file terbaca. Tekan Export lagi setelah semua file masuk daftar.")
        .arg(done)
        .arg(total);
}

// How many files are read before the rows read so far are shown: enough to keep every thread
// busy, few enough that the list grows every second or two.
inline int reading_chunk_size(int threads)
{
    return std::max(8, 2 * std::max(threads, 1));
}

// Runs `probe` for every path on up to `max_threads` threads at once and returns the results
// in the order of `paths` (the order the user picked them). Probing is waiting on one ffprobe
// child per file, so a batch on two cores takes about half the time of probing one by one.
// When probes throw, the exception of the earliest failing path is rethrown after every
// thread has stopped; the other results are dropped, as a failed batch adds nothing.
template <typename Result>
QList<Result> probe_in_order(const QStringList &paths, const std::function<Result(const QString &)> &probe,
                             int max_threads = QThread::idealThreadCount())
{
    const int n = int(paths.size());
    std::vector<Result> results(size_t(std::max(n, 0)));
    std::vector<std::exception_ptr> errors(size_t(std::max(n, 0)));
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
            try {
                results[size_t(i)] = probe(paths.at(i));
            } catch (...) {
                errors[size_t(i)] = std::current_exception();
            }
        }
    };
    const int threads = std::clamp(max_threads, 1, std::max(n, 1));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();   // the calling thread takes its share too
    for (std::thread &thread : pool)
        thread.join();
    for (const std::exception_ptr &error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    QList<Result> out;
    out.reserve(n);
    for (Result &result : results)
        out.append(std::move(result));
    return out;
}
