#pragma once
// Helpers for the window's tests: fakes that answer the file dialog and the
// message boxes, a window over a catalogue in a folder of its own, a stand-in
// emulator, and a timer that answers a real modal window.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/application.h"
#include "app/file_picker.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "platform/disk.h"
#include "platform/process.h"
#include "sample_data.h"

namespace qv::apptest {

// Records every box instead of showing it; `on_show` runs while the box
// would be open.
class RecordingBoxes : public MessageBoxes {
 public:
  void Show(QWidget* parent, const BoxRequest& request) override;

  std::vector<BoxRequest> shown;
  std::vector<bool> parent_visible;  // per box: shown over a visible window
  std::function<void(const BoxRequest&)> on_show;
};

// Answers the file dialog: cancels, or chooses `answer`.
class ScriptedPicker : public FilePicker {
 public:
  void Run(QWidget* parent, FilePickerRequest& request) override;

  std::optional<QString> answer;            // none: the user cancels
  std::vector<FilePickerRequest> requests;  // as each use set them up
};

using test::kSmallCatalogue;

// Where a fixture puts its catalogue: beside the program, or where an
// installation puts it.
enum class CatalogueAt { kBesideProgram, kDataFolder };

// A main window whose program folder is "bin" in a temporary folder, holding
// `catalogue` as DaviriRUR.txt (no such file when `catalogue` is empty), or
// with it in "share/quorvane-tool" of the temporary folder.
// Boxes and the file dialog are recorded; sleeps are recorded, and slept
// only with `sleep_for_real`.
// `base` with a colour scheme's window face, text and greyed text, as a
// contrast or dark theme sets them: every caption should follow them.
QPalette SchemePalette(QPalette base, const QColor& face, const QColor& text,
                       const QColor& grey);

class WindowFixture {
 public:
  // The window writes through `disk`, else through the system's.
  explicit WindowFixture(
      std::optional<QByteArray> catalogue = QByteArray(kSmallCatalogue),
      CatalogueAt at = CatalogueAt::kBesideProgram,
      std::unique_ptr<Disk> disk = nullptr);
  ~WindowFixture();

  TMain& window() { return *window_; }
  // The control of that name; fails the test when there is none.
  template <typename Control>
  Control* control(const char* name) const {
    auto* found = window_->findChild<Control*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("no control %s of the expected kind", name);
    return found;
  }
  QString FolderPath() const { return folder_.path(); }
  QString ProgramFolder() const;

  Application application;
  RecordingBoxes boxes;
  ScriptedPicker picker;
  std::vector<int> sleeps;
  bool sleep_for_real = false;

 private:
  QTemporaryDir folder_;
  std::unique_ptr<Disk> disk_;
  std::unique_ptr<ProcessRunner> runner_;
  std::unique_ptr<TMain> window_;
};

// Writes an executable shell script at `path` that prints `listing` when
// started with -listinfo and fails otherwise.
void WriteEmulator(const QString& path, const QByteArray& listing);

// Reads a whole file; an empty array when it cannot be read.
QByteArray ReadFile(const QString& path);

// Answers the next modal window from a timer while the caller waits inside
// that window's loop. Should the answer leave the window open, it is closed
// after a while, so that no test hangs; `answered_in_time` then says false.
class ModalAnswerer : public QObject {
  Q_OBJECT

 public:
  explicit ModalAnswerer(std::function<void(QWidget*)> answer);

  bool answered() const { return answered_; }
  bool answered_in_time() const { return answered_ && !forced_; }

 private:
  void Poll();

  std::function<void(QWidget*)> answer_;
  QTimer timer_;
  QElapsedTimer since_answer_;
  QWidget* answered_window_ = nullptr;
  bool answered_ = false;
  bool forced_ = false;
};

}  // namespace qv::apptest
