#pragma once
// Modal message boxes, as an interface, so that tests can answer them. Every
// box has a single OK button and waits until the user closes it.

#include <QString>

#include "form/form_view.h"

class QWidget;

namespace qv {

struct BoxRequest {
  BoxIcon icon = BoxIcon::kNone;
  QString caption;
  QString text;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the box modally over `parent` (none: over no window) and returns
  // when it has been closed.
  virtual void Show(QWidget* parent, const BoxRequest& request) = 0;
};

class SystemMessageBoxes : public MessageBoxes {
 public:
  void Show(QWidget* parent, const BoxRequest& request) override;
};

}  // namespace qv
