/*
 * Records a termination request before signalling it, so slots find the flag set.
 */
#include "app/application.h"

namespace qv {

Application::Application(QObject* parent) : QObject(parent) {}

void Application::RequestTermination() {
  termination_requested_ = true;
  emit terminationRequested();
}

}  // namespace qv
