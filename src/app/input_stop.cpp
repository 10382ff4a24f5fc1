#include "app/input_stop.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace qv {
namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputStop::InputStop(QWidget* panel) : QObject(panel), panel_(panel) {
  panel_->installEventFilter(this);
  for (QWidget* child : panel_->findChildren<QWidget*>()) {
    child->installEventFilter(this);
  }
}

void InputStop::SetStopped(bool stopped) {
  if (stopped == stopped_) return;
  stopped_ = stopped;
  const QList<QWidget*> children = panel_->findChildren<QWidget*>();
  if (stopped) {
    // Out of the keyboard order, and the focus out of the panel.
    for (QWidget* child : children) {
      if (child->focusPolicy() != Qt::NoFocus) {
        focus_policies_.insert(child, child->focusPolicy());
        child->setFocusPolicy(Qt::NoFocus);
      }
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && panel_->isAncestorOf(focus)) focus->clearFocus();
  } else {
    for (QWidget* child : children) {
      const auto policy = focus_policies_.constFind(child);
      if (policy != focus_policies_.constEnd()) {
        child->setFocusPolicy(static_cast<Qt::FocusPolicy>(*policy));
      }
    }
    focus_policies_.clear();
  }
}

bool InputStop::eventFilter(QObject* watched, QEvent* event) {
  if (stopped_ && IsUserInput(event->type())) {
    event->accept();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qv
