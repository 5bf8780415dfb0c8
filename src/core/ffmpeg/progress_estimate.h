#pragma once

#include <QString>
#include <QtGlobal>

// The time left of a running job, from its percentages: the rate since the first real percent
// (so start-up time does not skew it) carried over to what is left. The terminal progress line
// and the window's progress dialog show the same figure.
class TimeLeftEstimate {
public:
    // `now_ms`: a monotonic clock reading in milliseconds.
    void update(int percent, qint64 now_ms);
    // Whole seconds left, rounded up; 0 at 100 %; -1 while unknown.
    qint64 seconds_left() const;
    // "HH:MM:SS", or "--:--:--" while unknown.
    QString text() const;

private:
    qint64 _start_ms = -1;
    qint64 _now_ms = 0;
    int _base = 0;
    int _percent = 0;
};
