/*
 * Plays a short celebration melody and animates a one-shot confetti burst. Showing the widget
 * schedules a burst, which sizes itself, fills the particle list and starts the timer. Each tick
 * then moves and ages the flakes, drops the dead ones and requests a repaint, until the empty list
 * stops the timer. The list is shared by the ticks and the painting without a lock, so both belong
 * on the GUI thread.
 */
#include "ui/dialogs/congrats.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <system_error>
#include <thread>
#endif

void play_congrats_chime()
{
#ifdef Q_OS_WIN
    // Beep blocks for each note's length, so the melody must never run on the GUI thread.
    try {
        // The lambda captures nothing, so the detached thread may outlive the caller and its
        // widgets. The first failed note ends the melody.
        std::thread([] {
            for (const ChimeNote &note : CONGRATS_MELODY_MS) {
                if (!Beep(DWORD(note.frequency_hz), DWORD(note.duration_ms)))
                    return;
            }
        }).detach();
    } catch (const std::system_error &) {
        // No thread, no chime: the celebration is optional.
    }
#endif
}

ConfettiBurstShape confetti_burst_shape(int width, int height)
{
    ConfettiBurstShape shape;
    shape.width = std::max(width, 400);
    shape.height = std::max(height, 180);
    // One source per 55 px, kept within 10 to 28, with about 200 flakes shared among them. A width
    // of 400 gives 7, raised to 10, with 20 flakes each; 1200 gives 21 with 9 each, 189 in all.
    shape.sources = std::max(10, std::min(28, shape.width / 55));
    shape.per_source = std::max(7, 200 / shape.sources);
    return shape;
}

ConfettiParticle confetti_step(const ConfettiParticle &particle)
{
    ConfettiParticle p = particle;
    p.vx *= 0.985;
    // Drag and gravity balance at 22 px per step, so the falling speed levels off towards that
    // value.
    p.vy = p.vy * 0.99 + 0.22;
    p.x += p.vx;
    p.y += p.vy;
    // A flake born at 1.0 drops below zero on its 59th step, after about 944 ms at 16 ms a tick.
    p.life -= 0.017;
    p.rot += p.spin;
    return p;
}

const QList<QColor> &confetti_palette()
{
    static const QList<QColor> palette{
        QColor(255, 107, 129), QColor(255, 200, 87), QColor(130, 210, 255), QColor(186, 130, 255),
        QColor(130, 255, 180), QColor(255, 255, 255), QColor(255, 150, 80),  QColor(120, 255, 220),
    };
    return palette;
}

ConfettiBurstWidget::ConfettiBurstWidget(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(210);
    setMaximumHeight(260);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("background: transparent;"));
    _timer = new QTimer(this);
    _timer->setInterval(TICK_MS);
    connect(_timer, &QTimer::timeout, this, &ConfettiBurstWidget::step);
}

bool ConfettiBurstWidget::is_animating() const
{
    return _timer->isActive();
}

void ConfettiBurstWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_armed)
        return;
    // Set before the burst runs, so a second show within the delay cannot schedule another.
    _armed = true;
    QTimer::singleShot(BURST_DELAY_MS, this, &ConfettiBurstWidget::burst);
}

void ConfettiBurstWidget::burst()
{
    int width = this->width();
    // A strip placed before its parent's layout ran is still a few pixels wide; the burst
    // belongs to the parent's width then.
    if (width < 80 && parentWidget())
        width = parentWidget()->width();
    const ConfettiBurstShape shape = confetti_burst_shape(width, height());

    QRandomGenerator *random = QRandomGenerator::global();
    const auto uniform = [random](double low, double high) { return low + (high - low) * random->generateDouble(); };
    const QList<QColor> &palette = confetti_palette();

    // A burst during a running one replaces its flakes instead of adding to them.
    _particles.clear();
    _particles.reserve(std::size_t(shape.sources) * std::size_t(shape.per_source));
    for (int i = 0; i < shape.sources; ++i) {
        // The half step centres each source in its share of the width: 10 sources over 400 px sit
        // at 20, 60, up to 380.
        const double centre_x = (i + 0.5) * shape.width / shape.sources;
        const double centre_y = uniform(0.18 * shape.height, 0.42 * shape.height);
        for (int j = 0; j < shape.per_source; ++j) {
            const double angle = uniform(0.0, 2.0 * M_PI);
            const double speed = uniform(5.5, 19.0);
            ConfettiParticle p;
            p.x = centre_x + uniform(-6.0, 6.0);
            p.y = centre_y;
            p.vx = std::cos(angle) * speed;
            // Negative y is up: every flake gets a little lift on top of its direction.
            p.vy = std::sin(angle) * speed - uniform(0.5, 5.5);
            p.c = palette.at(int(random->bounded(quint32(palette.size()))));
            p.life = 1.0;
            p.sz = uniform(3.0, 9.5);
            p.spin = uniform(-0.25, 0.25);
            p.rot = uniform(0.0, 6.28);
            _particles.push_back(p);
        }
    }
    _timer->start();
}

void ConfettiBurstWidget::step()
{
    for (ConfettiParticle &p : _particles)
        p = confetti_step(p);
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(),
                                    [](const ConfettiParticle &p) { return p.life <= 0.0; }),
                     _particles.end());
    // Requested even when the last flake has just gone, since that final repaint clears it from
    // the strip.
    update();
    if (_particles.empty())
        _timer->stop();
}

void ConfettiBurstWidget::paintEvent(QPaintEvent *)
{
    if (_particles.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const ConfettiParticle &p : _particles) {
        // Without the save and restore, each flake's translation and rotation would add to those
        // of the flakes before it.
        painter.save();
        painter.setOpacity(std::clamp(p.life, 0.0, 1.0));
        painter.setBrush(p.c);
        painter.translate(p.x, p.y);
        painter.rotate(qRadiansToDegrees(p.rot));
        painter.drawRoundedRect(QRectF(-p.sz / 2.0, -p.sz / 6.0, p.sz, p.sz / 2.0), 2.0, 2.0);
        painter.restore();
    }
}
