/*
 * Turns raw stderr bytes into sink calls in stream order. Input is cut into small pieces, each
 * piece is split at line ends, and each resulting text is stripped of invalid UTF-8 before it is
 * tested for blankness and searched for a time. An unfinished line and the discard flag are
 * carried from one piece to the next, so a line may span several feed() calls. One splitter
 * therefore serves one stream at a time: finish() has to follow the last feed() or an unterminated
 * last line is lost, and reset() clears leftovers before another stream.
 */
#include "core/ffmpeg/ffmpeg_stderr.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

bool _is_digit(char c)
{
    return c >= '0' && c <= '9';
}

const char *_skip_digits(const char *p, const char *end)
{
    while (p < end && _is_digit(*p))
        ++p;
    return p;
}

double _to_double(const char *begin, const char *end)
{
    // QByteArray reads numbers in the C locale, unlike strtod under an Indonesian locale; the
    // floating-point std::from_chars would do too, but the MinGW 8.1 toolchain of Qt 5.15 lacks it.
    return QByteArray::fromRawData(begin, int(end - begin)).toDouble();
}

// Copies the text without the bytes that do not form valid UTF-8 (each maximal invalid subpart is
// dropped), so a stray byte from a file name or a truncated read never breaks the decoding.
// Returns a view of either the input (the common, valid case) or `storage`.
std::string_view _valid_utf8(const char *data, int size, std::string &storage)
{
    // Unsigned bytes are needed here: where plain char is signed, bytes from 0x80 up would compare
    // as negative and pass for ASCII.
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    int i = 0;
    while (i < size && p[i] < 0x80)
        ++i;
    if (i == size)
        return std::string_view(data, size);

    // Validate the rest; copy only when something has to go.
    bool copying = false;
    int kept_until = 0;   // bytes [0, kept_until) are valid and not yet copied when !copying
    while (i < size) {
        const unsigned char c = p[i];
        int need = 0;
        // Allowed range of the first continuation byte. Some lead bytes narrow it: E0 and F0 to
        // refuse overlong forms, ED to refuse surrogates, F4 to stay within U+10FFFF. A lead that
        // matches no branch keeps need at 0 and is dropped alone.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c == 0xE0) {
            need = 2; lo = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            need = 2;
        } else if (c == 0xED) {
            need = 2; hi = 0x9F;
        } else if (c == 0xF0) {
            need = 3; lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            need = 3;
        } else if (c == 0xF4) {
            need = 3; hi = 0x8F;
        }
        int ok = 0;   // continuation bytes that fit
        if (need > 0) {
            if (i + 1 < size && p[i + 1] >= lo && p[i + 1] <= hi) {
                ok = 1;
                while (ok < need && i + 1 + ok < size && p[i + 1 + ok] >= 0x80 && p[i + 1 + ok] <= 0xBF)
                    ++ok;
            }
        }
        if (need > 0 && ok == need) {
            i += need + 1;
            continue;
        }
        // Invalid: drop the lead byte and the continuation bytes that fitted.
        if (!copying) {
            storage.assign(data, i);
            copying = true;
        } else {
            storage.append(data + kept_until, i - kept_until);
        }
        // For 'a' E2 82 'b', E2 needs two continuation bytes but only 82 fits, so ok is 1 and two
        // bytes are skipped. The scan resumes at 'b' and the result is "ab".
        i += 1 + ok;
        kept_until = i;
    }
    if (!copying)
        return std::string_view(data, size);
    storage.append(data + kept_until, size - kept_until);
    return std::string_view(storage);
}

bool _is_blank(std::string_view text)
{
    bool non_ascii = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            if (c != ' ' && !(c >= 0x09 && c <= 0x0D))
                return false;
        } else {
            non_ascii = true;
        }
    }
    // Only text made of ASCII blanks and non-ASCII bytes gets this far; decoding it catches
    // Unicode spaces such as U+00A0. Plain ASCII lines skip the conversion.
    return !non_ascii || QString::fromUtf8(text.data(), int(text.size())).trimmed().isEmpty();
}

// Both keys are searched because "out_time_ms=" does not contain "time=", whereas "out_time="
// does.
bool _names_progress(std::string_view text)
{
    return text.find("time=") != std::string_view::npos
        || text.find("out_time_ms=") != std::string_view::npos;
}

void _handle_line(std::string_view raw, std::string &storage, FFmpegStderrSink &sink)
{
    std::string_view text = _valid_utf8(raw.data(), int(raw.size()), storage);
    while (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (_is_blank(text))
        return;
    // Decided by the key, not by whether a time can be read: a line with "time=N/A" is neither
    // logged nor reported as progress.
    if (!_names_progress(text)) {
        sink.message_line(QString::fromUtf8(text.data(), int(text.size())));
        return;
    }
    double seconds = 0.0;
    if (parse_progress_time(text.data(), int(text.size()), &seconds))
        sink.progress_time(seconds);
}

void _handle_fragment(std::string_view raw, std::string &storage, FFmpegStderrSink &sink)
{
    const std::string_view text = _valid_utf8(raw.data(), int(raw.size()), storage);
    if (_is_blank(text))
        return;
    double seconds = 0.0;
    if (parse_progress_time(text.data(), int(text.size()), &seconds))
        sink.progress_time(seconds);
}

} // namespace

// On false, *seconds is left untouched. A length of zero or less reads as empty text.
bool parse_progress_time(const char *text, int length, double *seconds)
{
    const std::string_view s(text, length > 0 ? size_t(length) : 0);
    const char *end = s.data() + s.size();

    static constexpr std::string_view ms_key = "out_time_ms=";
    for (size_t pos = s.find(ms_key); pos != std::string_view::npos; pos = s.find(ms_key, pos + 1)) {
        const char *digits = s.data() + pos + ms_key.size();
        const char *digits_end = _skip_digits(digits, end);
        if (digits_end > digits) {
            // Microseconds to seconds: "out_time_ms=1500000" gives 1.5.
            const double value = _to_double(digits, digits_end) / 1000000.0;
            // Hundreds of digits overflow to infinity, which no bar can show.
            if (!std::isfinite(value))
                continue;
            *seconds = value;
            return true;
        }
    }

    static constexpr std::string_view time_key = "time=";
    for (size_t pos = s.find(time_key); pos != std::string_view::npos; pos = s.find(time_key, pos + 1)) {
        const char *h = s.data() + pos + time_key.size();
        const char *h_end = _skip_digits(h, end);
        // A malformed candidate only moves the search to the next "time=", so a later valid one in
        // the same text still counts.
        if (h_end == h || h_end >= end || *h_end != ':')
            continue;
        const char *m = h_end + 1;
        const char *m_end = _skip_digits(m, end);
        if (m_end == m || m_end >= end || *m_end != ':')
            continue;
        const char *sec = m_end + 1;
        const char *sec_end = _skip_digits(sec, end);
        if (sec_end == sec)
            continue;
        // The fraction is taken only if a digit follows the point; "time=00:00:05." still reads as
        // 5 seconds.
        if (sec_end + 1 < end && *sec_end == '.' && _is_digit(sec_end[1]))
            sec_end = _skip_digits(sec_end + 1, end);
        // "time=00:01:02.50" gives 0 + 60 + 2.5 = 62.5. Minutes and seconds are not limited to 59.
        const double value = _to_double(h, h_end) * 3600.0 + _to_double(m, m_end) * 60.0 + _to_double(sec, sec_end);
        if (!std::isfinite(value))
            continue;
        *seconds = value;
        return true;
    }
    return false;
}

bool parse_progress_time(const QByteArray &text, double *seconds)
{
    return parse_progress_time(text.constData(), text.size(), seconds);
}

void FFmpegStderrSplitter::feed(const char *data, qint64 size, FFmpegStderrSink &sink)
{
    while (size > 0) {
        // 1300 bytes are handled as 512, 512 and 276. The piece size affects the cutting, since a
        // line feed is looked for only within the current piece.
        const int piece = int(qMin<qint64>(size, READ_SIZE));
        _feed_piece(data, piece, sink);
        data += piece;
        size -= piece;
    }
}

void FFmpegStderrSplitter::_feed_piece(const char *data, int size, FFmpegStderrSink &sink)
{
    const char *p = data;
    const char *const end = data + size;

    if (_discarding) {
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
        if (p == end)
            return;
        // p stays on the line end instead of passing it, so the loop below still finds it and
        // delivers the kept start of the long line.
        _discarding = false;
    }

    std::string storage;
    // Once a search finds no line feed, the rest of the piece has none either, so later rounds
    // look only for carriage returns and avoid rescanning.
    bool no_line_feed = false;
    while (p < end) {
        const char *lf = no_line_feed ? nullptr : static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = lf;
        if (!lf) {
            no_line_feed = true;
            stop = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
            if (!stop) {
                _take_pending(p, int(end - p));
                return;
            }
        }
        std::string_view raw(p, size_t(stop - p));
        if (!_pending.isEmpty()) {
            // The joined text lives in _scratch because raw is only a view; _scratch must not
            // change until the handler below returns. _pending is emptied first so that its bytes
            // are used once.
            _scratch = _pending;
            _scratch.append(p, int(stop - p));
            _pending.resize(0);
            raw = std::string_view(_scratch.constData(), size_t(_scratch.size()));
        }
        if (lf)
            _handle_line(raw, storage, sink);
        else
            _handle_fragment(raw, storage, sink);
        p = stop + 1;
    }
}

void FFmpegStderrSplitter::_take_pending(const char *data, int size)
{
    // With 65400 bytes pending, room is 136: a 512-byte rest keeps its first 136 bytes and drops
    // 376. A rest that fits exactly does not start discarding.
    const int room = MAX_PENDING - _pending.size();
    if (size <= room) {
        _pending.append(data, size);
    } else {
        _pending.append(data, room);
        _discarding = true;
    }
}

void FFmpegStderrSplitter::finish(FFmpegStderrSink &sink)
{
    if (!_pending.isEmpty()) {
        std::string storage;
        const std::string_view text = _valid_utf8(_pending.constData(), _pending.size(), storage);
        if (!_is_blank(text)) {
            double seconds = 0.0;
            // The time is tried first, so a last status without a line end still moves the
            // progress. Text that names a progress key but holds no readable time is dropped.
            if (parse_progress_time(text.data(), int(text.size()), &seconds))
                sink.progress_time(seconds);
            else if (!_names_progress(text))
                sink.message_line(QString::fromUtf8(text.data(), int(text.size())).trimmed());
        }
    }
    reset();
}

// Pending bytes are thrown away without reaching a sink; finish() delivers them before calling
// this.
void FFmpegStderrSplitter::reset()
{
    _pending = QByteArray();
    _scratch = QByteArray();
    _discarding = false;
}
