// Counts the modal dialogs and boxes that a call opens, each closed at once: for the cases that
// must open none (a stray dialog then fails the count instead of blocking the test).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

inline int zlModalsDuring(const std::function<void()>& call)
{
    int count = 0;
    // A dialog already running when the call starts is not counted.
    QPointer<QWidget> last = QApplication::activeModalWidget();
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last)
            return;
        ++count;
        last = w;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    });
    timer.start();
    call();
    timer.stop();
    return count;
}
