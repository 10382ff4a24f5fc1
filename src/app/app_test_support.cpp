/*
 * Stages a main window for a test with its surroundings under the test's control. WindowFixture
 * builds a temporary program folder, writes the catalogue there, and only then creates the window,
 * handing it the recording boxes and picker, the disk and a sleep that is logged. WriteEmulator
 * supplies a program that such a window can start, and ModalAnswerer polls from a timer, because a
 * modal window's own loop blocks the test that opened it.
 */
#include "app/app_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include "app/event_wait.h"

namespace qv::apptest {

QPalette SchemePalette(QPalette scheme, const QColor& face, const QColor& text,
                       const QColor& grey) {
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    scheme.setColor(group, QPalette::Window, face);
    scheme.setColor(group, QPalette::WindowText, text);
    scheme.setColor(group, QPalette::Base, face);
    scheme.setColor(group, QPalette::Text, text);
    scheme.setColor(group, QPalette::Midlight, face);
    scheme.setColor(group, QPalette::Button, face);
    scheme.setColor(group, QPalette::ButtonText, text);
  }
  scheme.setColor(QPalette::Disabled, QPalette::Window, face);
  scheme.setColor(QPalette::Disabled, QPalette::WindowText, grey);
  scheme.setColor(QPalette::Disabled, QPalette::Button, face);
  return scheme;
}

void RecordingBoxes::Show(QWidget* parent, const BoxRequest& request) {
  shown.push_back(request);
  // Pushed in step with `shown`, so one index describes the same box in both; a null parent counts
  // as not visible.
  parent_visible.push_back(parent != nullptr && parent->isVisible());
  if (on_show) on_show(request);
}

void ScriptedPicker::Run(QWidget* /*parent*/, FilePickerRequest& request) {
  // Copied before the answer is filled in, so the record keeps the request as the caller set it
  // up.
  requests.push_back(request);
  if (answer) request.file_name = *answer;
}

WindowFixture::WindowFixture(std::optional<QByteArray> catalogue,
                             CatalogueAt at, std::unique_ptr<Disk> disk)
    : disk_(disk ? std::move(disk) : MakeRealDisk()),
      runner_(MakeRealProcessRunner()) {
  if (!folder_.isValid()) qFatal("no temporary folder");
  const QString data_folder =
      at == CatalogueAt::kBesideProgram
          ? ProgramFolder()
          : QDir(folder_.path())
                .filePath(QStringLiteral("share/quorvane-tool"));
  if (!QDir().mkpath(ProgramFolder()) || !QDir().mkpath(data_folder)) {
    qFatal("cannot make the program folder");
  }
  // No value leaves the folder without the file, while an empty array still writes an empty file.
  if (catalogue) {
    QFile file(QDir(data_folder).filePath(QStringLiteral("DaviriRUR.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(*catalogue) < 0) {
      qFatal("cannot write the catalogue");
    }
  }
  WindowServices services;
  services.disk = disk_.get();
  services.runner = runner_.get();
  services.file_picker = &picker;
  services.message_boxes = &boxes;
  services.program_folder = [path = QFile::encodeName(ProgramFolder())] {
    return path.toStdString();
  };
  services.sleep = [this](int milliseconds, const std::function<bool()>& done) {
    sleeps.push_back(milliseconds);
    if (sleep_for_real) HandleEventsUntil(done, milliseconds);
  };
  window_ = std::make_unique<TMain>(application, services);
}

// Members are destroyed in reverse order of declaration, so window_ goes first, while the disk,
// runner, boxes and folder it was given still exist.
WindowFixture::~WindowFixture() = default;

QString WindowFixture::ProgramFolder() const {
  return QDir(folder_.path()).filePath(QStringLiteral("bin"));
}

void WriteEmulator(const QString& path, const QByteArray& listing) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the emulator");
  // The quotes around LISTING stop the shell from expanding $ or backquotes in the listing. A
  // listing line that reads just LISTING would end the text early.
  file.write(
      "#!/bin/sh\n"
      "[ \"$1\" = \"-listinfo\" ] || exit 6\n"
      "cat <<'LISTING'\n");
  file.write(listing);
  if (!listing.isEmpty() && !listing.endsWith('\n')) file.write("\n");
  file.write("LISTING\n");
  // Closing writes out the buffered script; Linux also refuses to execute a file that is still
  // open for writing.
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                      QFile::ReadGroup | QFile::ExeGroup);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer)
    : answer_(std::move(answer)) {
  connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
  timer_.start(10);
}

void ModalAnswerer::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!answered_) {
    if (modal == nullptr) return;
    // Set before answer_ runs, so answered() is already true inside the callback.
    answered_ = true;
    answered_window_ = modal;
    since_answer_.start();
    answer_(modal);
    return;
  }
  // Only the window that was answered is forced shut, once more than 3000 ms have passed; a
  // different modal window is left alone and polling goes on.
  if (modal != nullptr && modal == answered_window_ &&
      since_answer_.elapsed() > 3000) {
    forced_ = true;
    modal->close();
  }
  if (modal == nullptr || forced_) timer_.stop();
}

}  // namespace qv::apptest
