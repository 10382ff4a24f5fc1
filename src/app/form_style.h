#pragma once
// How the form's controls are drawn: the window's style, with the form's
// check boxes (a 13-pixel box, its caption close beside it), every outline
// readable in a dark or contrast scheme, and a keyboard focus that shows
// plainly.

#include <QProxyStyle>

class QPalette;

namespace qv {

// Whether `palette` is a dark or contrast scheme: light text on a dark
// face. The style's own outlines are shades of the face, which vanish
// there; the form draws them in the palette's text colour instead.
bool LightTextScheme(const QPalette& palette);

class FormStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                     QPainter* painter, const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option,
                   QPainter* painter, const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control,
                          const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;
};

}  // namespace qv
