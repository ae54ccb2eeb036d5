#pragma once

// The first paint of a window: the moment the start-up benchmarks time to,
// and the one after which tavo does what its first frame does not need.
// Header-only, so the benchmarks' baselines use it without tavo's libraries.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace firstpaint {

class Hook : public QObject {
public:
    Hook(QObject *window, std::function<void()> fn)
        : QObject(window)
        , FFn(std::move(fn))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            deleteLater();
            FFn();
        }
        return false;
    }

private:
    std::function<void()> FFn;
};

} // namespace firstpaint

// Runs fn once, as window's first paint event arrives, before the window
// paints; the window owns the hook.
inline void onFirstPaint(QObject *window, std::function<void()> fn)
{
    new firstpaint::Hook(window, std::move(fn));
}

// Runs fn once, in the event loop turn after window's first paint: for work
// the first frame does not need (the window manager's icon, the store).
inline void afterFirstPaint(QObject *window, std::function<void()> fn)
{
    onFirstPaint(window, [window, fn = std::move(fn)]() mutable {
        // Once the events queued with the frame are handled, in the loop's
        // next turn: the frame is on the screen by then.
        QMetaObject::invokeMethod(
            window, [window, fn = std::move(fn)]() mutable { QTimer::singleShot(0, window, std::move(fn)); },
            Qt::QueuedConnection);
    });
}

// The benchmarks' rule, the same for tavo and its baselines:
// TAVO_QUIT_AFTER_FIRST_PAINT=1 (that value, no other) quits right after the
// first paint; TAVO_QUIT_AFTER_MS=N, whatever else is set, quits N
// milliseconds after it. Without either, nothing happens.
inline void quitAfterFirstPaintIfAsked(QObject *window)
{
    const bool rightAfter = qEnvironmentVariableIntValue("TAVO_QUIT_AFTER_FIRST_PAINT") == 1;
    const bool later = qEnvironmentVariableIsSet("TAVO_QUIT_AFTER_MS");
    if (!rightAfter && !later)
        return;
    onFirstPaint(window, [] {
        QTimer::singleShot(qEnvironmentVariableIntValue("TAVO_QUIT_AFTER_MS"), qApp, &QCoreApplication::quit);
    });
}
