#include "app/widget_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/form_style.h"

namespace qv {
namespace {

// A label of the form. One that is the caption of a control without a
// caption of its own shows that control's keyboard focus around its text.
class FormLabel : public QLabel {
 public:
  using QLabel::QLabel;

  void ShowFocusOf(QWidget* control) {
    control_ = control;
    control->installEventFilter(this);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (control_ == nullptr || !control_->hasFocus()) return;
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.state |= QStyle::State_HasFocus;
    const int wrap = wordWrap() ? int(Qt::TextWordWrap) : 0;
    focus.rect =
        fontMetrics()
            .boundingRect(contentsRect(), int(alignment()) | wrap, text())
            .adjusted(-1, 0, 1, 0)
            .intersected(rect());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == control_ && (event->type() == QEvent::FocusIn ||
                                event->type() == QEvent::FocusOut)) {
      update();
    }
    return QLabel::eventFilter(watched, event);
  }

 private:
  QWidget* control_ = nullptr;
};

// A label on the window itself, which may lie over the pictures: those are
// light, so it shows them through while the palette's text is dark, and
// paints the palette's face behind its text while the text is light (a
// contrast or dark scheme), so that it reads either way.
class OverArtworkLabel : public FormLabel {
 public:
  using FormLabel::FormLabel;

  void FollowPalette() {
    setAutoFillBackground(palette().color(QPalette::WindowText).lightnessF() >=
                          0.5);
  }

 protected:
  void changeEvent(QEvent* event) override {
    FormLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) FollowPalette();
  }
};

QWidget* MakeLabel(const ControlRow& row, QWidget* parent) {
  const bool over_artwork =
      std::strcmp(row.parent, kWindow) == 0 && (row.look & look::kOpaque) == 0;
  QLabel* label = nullptr;
  if (over_artwork) {
    auto* shown_through =
        new OverArtworkLabel(QString::fromLatin1(row.text), parent);
    shown_through->FollowPalette();
    label = shown_through;
  } else {
    label = new FormLabel(QString::fromLatin1(row.text), parent);
  }
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap((row.look & look::kWordWrap) != 0);
  label->setAlignment(
      Qt::AlignTop |
      ((row.look & look::kRightAligned) ? Qt::AlignRight : Qt::AlignLeft));
  if (row.look & look::kOpaque) label->setAutoFillBackground(true);
  // A blue label is drawn as the palette draws a link.
  if (row.look & look::kBlue) label->setForegroundRole(QPalette::Link);
  return label;
}

QWidget* MakePicture(QWidget* parent) {
  auto* picture = new QLabel(parent);
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture->setScaledContents(false);
  return picture;
}

QWidget* MakeButton(const ControlRow& row, QWidget* parent) {
  auto* button = new QPushButton(QString::fromLatin1(row.text), parent);
  button->setDefault((row.look & look::kDefaultButton) != 0);
  return button;
}

QWidget* MakeEdit(const ControlRow& row, QWidget* parent) {
  auto* edit = new QLineEdit(QString::fromLatin1(row.text), parent);
  edit->setReadOnly((row.look & look::kReadOnly) != 0);
  edit->setCursorPosition(0);
  // On the palette's light 3D colour, where the palette's text reads on it.
  if (row.look & look::kLight3D) {
    QPalette palette = edit->palette();
    const QColor light = palette.color(QPalette::Midlight);
    const QColor text = palette.color(QPalette::Text);
    if (std::abs(light.lightness() - text.lightness()) >= 128) {
      palette.setColor(QPalette::Base, light);
      edit->setPalette(palette);
    }
  }
  return edit;
}

QWidget* MakeCheckBox(const ControlRow& row, QWidget* parent) {
  auto* box = new QCheckBox(QString::fromLatin1(row.text), parent);
  box->setChecked((row.look & look::kTicked) != 0);
  return box;
}

QWidget* MakeComboBox(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  // Typed text never becomes a list item.
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

QWidget* MakeControl(const ControlRow& row, QWidget* parent) {
  switch (row.kind) {
    case ControlKind::kPicture:
      return MakePicture(parent);
    case ControlKind::kLabel:
      return MakeLabel(row, parent);
    case ControlKind::kButton:
      return MakeButton(row, parent);
    case ControlKind::kPanel:
      return new QWidget(parent);
    case ControlKind::kEdit:
      return MakeEdit(row, parent);
    case ControlKind::kCheckBox:
      return MakeCheckBox(row, parent);
    case ControlKind::kComboBox:
      return MakeComboBox(parent);
  }
  return nullptr;
}

bool IsWindowed(ControlKind kind) {
  return kind != ControlKind::kLabel && kind != ControlKind::kPicture;
}

}  // namespace

QFont FormFont() {
  QFont font(QString::fromLatin1(kFontFace));
  font.setPointSize(kFontPoints);
  if (QFontDatabase::hasFamily(font.family())) return font;
  // The form's labels were measured for that face, narrower than any that we
  // can count on here, at 13 pixels a line. A condensed face, drawn a little
  // narrower still, fits every one of them; a wider or taller one would not.
  font.setFamilies(
      {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setStretch(82);
  return font;
}

void BuildForm(std::span<const ControlRow> rows, QWidget* window) {
  std::vector<QWidget*> windowed;
  for (const ControlRow& row : rows) {
    QWidget* parent = window;
    if (std::strcmp(row.parent, kWindow) != 0) {
      parent = window->findChild<QWidget*>(QString::fromLatin1(row.parent));
      Q_ASSERT_X(parent != nullptr, "BuildForm", row.name);
    }
    QWidget* control = MakeControl(row, parent);
    control->setObjectName(QString::fromLatin1(row.name));
    control->setGeometry(row.left, row.top, row.width, row.height);
    if (row.look & (look::kBold | look::kUnderlined)) {
      QFont font = control->font();
      font.setBold((row.look & look::kBold) != 0);
      font.setUnderline((row.look & look::kUnderlined) != 0);
      control->setFont(font);
    }
    if (row.look & look::kDisabled) control->setEnabled(false);
    if (IsWindowed(row.kind)) windowed.push_back(control);
  }
  for (QWidget* control : windowed) control->raise();

  // Made after the controls, so that it outlives them.
  auto* style = new FormStyle;
  style->setParent(window);
  for (QWidget* control : window->findChildren<QWidget*>()) {
    control->setStyle(style);
  }
}

void ShowFocusOnCaption(QWidget* label, QWidget* control) {
  if (auto* caption = dynamic_cast<FormLabel*>(label)) {
    caption->ShowFocusOf(control);
  }
}

void SetTabOrder(std::span<const MainControl> order, QWidget* window) {
  QWidget* previous = nullptr;
  for (const MainControl id : order) {
    const char* name = Row(id).name;
    auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
    Q_ASSERT_X(control != nullptr, "SetTabOrder", name);
    if (previous != nullptr) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

}  // namespace qv
