#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

// With TAVO_QUIT_AFTER_FIRST_PAINT=1 the baselines quit right after their
// first paint, as tavo does, so all are timed to the same point.
class FirstPaintQuit : public QObject {
public:
    using QObject::QObject;

    void watch(QObject *window)
    {
        if (qEnvironmentVariableIntValue("TAVO_QUIT_AFTER_FIRST_PAINT") == 1)
            window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
};
