#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <array>
#include <vector>

class QTimer;

struct ChimeNote {
    int frequency_hz;
    int duration_ms;
};

// The rising six-note melody after a successful export (570 ms in all).
inline constexpr std::array<ChimeNote, 6> CONGRATS_MELODY_MS{{
    {784, 70},
    {988, 70},
    {1175, 70},
    {1568, 120},
    {1175, 60},
    {1568, 180},
}};

// Returns at once; the melody plays on a short-lived thread through the Windows beep, and is
// silent elsewhere.
void play_congrats_chime();

// One paper flake: position and velocity in widget pixels per step, `life` 1.0 at birth and also
// its opacity, rotation in radians.
struct ConfettiParticle {
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    QColor c;
    double life = 1.0;
    double sz = 0.0;
    double spin = 0.0;
    double rot = 0.0;
};

// How a burst is spread: the area it covers and its row of burst points.
struct ConfettiBurstShape {
    int width = 0;      // at least 400, even when that overflows the widget
    int height = 0;     // at least 180
    int sources = 0;    // burst points, evenly spaced across the width
    int per_source = 0; // flakes from each point
};
ConfettiBurstShape confetti_burst_shape(int width, int height);

// One step of a flake: air drag, gravity downwards, motion, ageing, spin.
ConfettiParticle confetti_step(const ConfettiParticle &particle);

// The colours a flake is drawn from.
const QList<QColor> &confetti_palette();

// A transparent strip in which about two hundred flakes burst out of a row of points, fall and
// fade out within about one second. It bursts by itself when shown.
class ConfettiBurstWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int TICK_MS = 16;
    static constexpr int BURST_DELAY_MS = 32;

    explicit ConfettiBurstWidget(QWidget *parent = nullptr);

    // Set once a show has scheduled a burst; an owner that hides the strip and shows it again
    // later clears it so that the next show bursts again.
    bool armed() const { return _armed; }
    void set_armed(bool armed) { _armed = armed; }

    const std::vector<ConfettiParticle> &particles() const { return _particles; }
    bool is_animating() const;

    // Public so the burst and its steps can be driven without waiting for the timers.
    void burst();
    void step();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<ConfettiParticle> _particles;
    QTimer *_timer = nullptr;
    bool _armed = false;
};
