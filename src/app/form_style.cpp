#include "app/form_style.h"

#include <QCheckBox>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyleOption>

namespace qv {
namespace {

// The colour of an outline in a light-text scheme: the text's, greyed as
// the palette greys it while the control is disabled.
QColor OutlineColour(const QStyleOption& option) {
  const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled)
                                         ? QPalette::Active
                                         : QPalette::Disabled;
  return option.palette.color(group, QPalette::WindowText);
}

// Draws the outline of `rect` (its outermost pixels), with corners rounded
// by `radius` as the style rounds them.
void DrawOutline(QPainter* painter, const QRect& rect, const QColor& colour,
                 qreal radius) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, radius > 0);
  QPen pen(colour);
  pen.setCosmetic(true);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  if (radius > 0) {
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5),
                             radius, radius);
  } else {
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

// The style marks a focus of its own on the control (a highlighted
// outline), which an outline of the text's colour must not hide.
bool ShowsFocusOutline(const QStyleOption& option) {
  return (option.state & QStyle::State_HasFocus) &&
         (option.state & QStyle::State_KeyboardFocusChange);
}

// The keyboard focus: a dotted rectangle in the colour of the control's
// text, one pixel inside `rect`, as plain on the control's normal look as
// its text is.
void DrawFocus(QPainter* painter, const QRect& rect, const QColor& colour) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  QPen pen(colour);
  pen.setCosmetic(true);
  pen.setDashPattern({1, 1});
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rect.adjusted(0, 0, -1, -1));
  painter->restore();
}

}  // namespace

bool LightTextScheme(const QPalette& palette) {
  return palette.color(QPalette::WindowText).lightnessF() >= 0.5 &&
         palette.color(QPalette::Window).lightnessF() < 0.5;
}

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
  switch (metric) {
    // Check boxes as the form was laid out for: a 13-pixel box with its
    // caption close beside it.
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
      return 13;
    case PM_CheckBoxLabelSpacing:
      return 3;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void FormStyle::drawPrimitive(PrimitiveElement element,
                              const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  if (element == PE_FrameFocusRect) {
    // Shown once the keyboard has moved the focus, as the style shows it.
    if (!(option->state & State_KeyboardFocusChange)) return;
    // A check box without a caption of its own shows its focus on the
    // label that is its caption, not over its mark.
    if (const auto* box = qobject_cast<const QCheckBox*>(widget);
        box != nullptr && box->text().isEmpty()) {
      return;
    }
    const bool button = qobject_cast<const QPushButton*>(widget) != nullptr;
    DrawFocus(painter, option->rect,
              option->palette.color(button ? QPalette::ButtonText
                                           : QPalette::WindowText));
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
  if (!LightTextScheme(option->palette) || ShowsFocusOutline(*option)) return;
  switch (element) {
    case PE_IndicatorCheckBox:
      DrawOutline(painter, option->rect, OutlineColour(*option), 0);
      break;
    case PE_FrameLineEdit:
    case PE_PanelLineEdit: {
      // Not the edit box inside a list, which has no frame of its own.
      const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
      const bool framed =
          element == PE_FrameLineEdit || (frame && frame->lineWidth > 0);
      if (framed && !(option->state & State_HasFocus)) {
        DrawOutline(painter, option->rect, OutlineColour(*option), 2);
      }
      break;
    }
    case PE_PanelButtonCommand: {
      const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
      const bool marked =
          button != nullptr &&
          (button->features & QStyleOptionButton::DefaultButton);
      if (!marked && !(option->state & State_HasFocus)) {
        DrawOutline(painter, option->rect, OutlineColour(*option), 2);
      }
      break;
    }
    default:
      break;
  }
}

void FormStyle::drawControl(ControlElement element, const QStyleOption* option,
                            QPainter* painter, const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  // A push button marks its focus inside its edges, the default button
  // (About) as plainly as any other, whose own look is already marked.
  if (element == CE_PushButton && (option->state & State_HasFocus) &&
      (option->state & State_KeyboardFocusChange)) {
    DrawFocus(painter, subElementRect(SE_PushButtonFocusRect, option, widget),
              option->palette.color(QPalette::ButtonText));
  }
}

void FormStyle::drawComplexControl(ComplexControl control,
                                   const QStyleOptionComplex* option,
                                   QPainter* painter,
                                   const QWidget* widget) const {
  QProxyStyle::drawComplexControl(control, option, painter, widget);
  if (control == CC_ComboBox && LightTextScheme(option->palette) &&
      !(option->state & State_HasFocus)) {
    DrawOutline(painter, option->rect, OutlineColour(*option), 2);
  }
}

}  // namespace qv
