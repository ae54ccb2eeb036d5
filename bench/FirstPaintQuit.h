#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

// With TAVO_QUIT_AFTER_FIRST_PAINT=1 the baselines quit right after their
// first paint, as tavo does, so all are timed to the same point; with
// TAVO_QUIT_AFTER_MS=N they quit N milliseconds after it, as tavo does.
class FirstPaintQuit : public QObject {
public:
    using QObject::QObject;

    void watch(QObject *window)
    {
        if (qEnvironmentVariableIntValue("TAVO_QUIT_AFTER_FIRST_PAINT") == 1
            || qEnvironmentVariableIsSet("TAVO_QUIT_AFTER_MS"))
            window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(qEnvironmentVariableIntValue("TAVO_QUIT_AFTER_MS"), qApp, &QCoreApplication::quit);
        }
        return false;
    }
};
