#pragma once
// The builder that makes Qt widgets of a form's rows.

#include <QFont>
#include <span>

#include "form/form_table.h"
#include "form/main_form.h"

class QWidget;

namespace qv {

// The font of the main window and the About dialog: the form's face at its
// size where the system has it, otherwise the nearest sans-serif at that
// size.
QFont FormFont();

// Creates the controls of `rows`, in order, as children of `window` (or of
// the panel a row names), each with its row's name as object name. Windowed
// controls (everything but labels and pictures) are raised above labels and
// pictures, whatever their order, so a label never paints over a box.
void BuildForm(std::span<const ControlRow> rows, QWidget* window);

// The label `label` (made by BuildForm) is the caption of `control`, which
// has none of its own: it shows the control's keyboard focus around its
// text.
void ShowFocusOnCaption(QWidget* label, QWidget* control);

// Sets the keyboard order of the main window's controls, first to last.
void SetTabOrder(std::span<const MainControl> order, QWidget* window);

}  // namespace qv
