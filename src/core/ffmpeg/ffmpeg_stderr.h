#pragma once

#include <QByteArray>
#include <QString>

// Reading FFmpeg's standard error: message lines end with a line feed, the status line is
// rewritten in place and ends with a carriage return, and "-progress pipe:2" adds key=value lines.

// The output time (seconds) named in one line or fragment, or false when it names none.
// "out_time_ms=<digits>" (microseconds, as "-progress" writes it) wins over the first
// "time=H:M:S[.frac]" (the status line's "time=" and the "out_time=" key). A negative time
// ("time=-00:00:00.04"), "time=N/A" and a number too long to be finite name no time.
bool parse_progress_time(const char *text, int length, double *seconds);
bool parse_progress_time(const QByteArray &text, double *seconds);

// Receives what FFmpegStderrSplitter cuts out of the stream, in stream order.
class FFmpegStderrSink {
public:
    virtual ~FFmpegStderrSink() = default;
    // A line that carries no progress: shown in the log and kept for a failure message.
    virtual void message_line(const QString &line) = 0;
    // An output time read from a progress line or a status fragment.
    virtual void progress_time(double seconds) = 0;
};

// Cuts FFmpeg's standard error into message lines and progress times.
//
// The stream is taken in pieces of at most READ_SIZE bytes, and after each piece as many lines as
// possible are cut: a line feed anywhere in the pending bytes ends a line (so status fragments
// that stand before it become part of that line); otherwise a carriage return ends a status
// fragment, which only ever yields a time and is never logged. Bytes that are not valid UTF-8 are
// dropped. A line that grows past MAX_PENDING bytes without a line feed or carriage return keeps
// only its first MAX_PENDING bytes, so endless output without line ends cannot exhaust memory.
class FFmpegStderrSplitter {
public:
    static constexpr int READ_SIZE = 512;
    static constexpr int MAX_PENDING = 64 * 1024;

    void feed(const char *data, qint64 size, FFmpegStderrSink &sink);
    void feed(const QByteArray &data, FFmpegStderrSink &sink) { feed(data.constData(), data.size(), sink); }
    // End of the stream: what is left without a line end is read once more and the state is reset.
    void finish(FFmpegStderrSink &sink);
    void reset();

    // Bytes waiting for a line end (never more than MAX_PENDING).
    int pending_size() const { return _pending.size(); }

private:
    void _feed_piece(const char *data, int size, FFmpegStderrSink &sink);
    void _take_pending(const char *data, int size);

    QByteArray _pending;      // holds neither a line feed nor a carriage return
    QByteArray _scratch;      // _pending joined with the start of a piece
    bool _discarding = false; // the pending line hit MAX_PENDING: drop bytes until its line end
};
