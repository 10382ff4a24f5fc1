#include "app/event_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace qv {

void HandleEventsUntil(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  auto over = [&] {
    return done() || (milliseconds >= 0 && clock.elapsed() >= milliseconds);
  };
  QCoreApplication::processEvents();
  if (over()) return;
  QEventLoop loop;
  QTimer ask;
  ask.setInterval(10);
  QObject::connect(&ask, &QTimer::timeout, &loop, [&] {
    if (over()) loop.quit();
  });
  ask.start();
  loop.exec();
}

}  // namespace qv
