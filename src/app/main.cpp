// quorvane-tool: the window. Writes one game INI file per game of the
// emulator's listing, with the options set in the window.
//
//   quorvane-tool [EMULATOR]
//   quorvane-tool --help | --version
//
// EMULATOR, when given, is put into the path box; else the emulator a shell
// would start as "mame", when there is one.

#include <QApplication>
#include <cstdio>

#include "app/application.h"
#include "app/artwork.h"
#include "app/event_wait.h"
#include "form/window_command.h"
#include "form/window_texts.h"
#include "app/file_picker.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/stop_signals.h"

int main(int argc, char* argv[]) {
  switch (qv::ReadWindowCommand(argc, argv)) {
    case qv::WindowCommand::kHelp:
      std::fputs(qv::WindowHelpText().c_str(), stdout);
      return 0;
    case qv::WindowCommand::kVersion:
      std::fputs(qv::WindowVersionText().c_str(), stdout);
      return 0;
    case qv::WindowCommand::kOpenWindow:
      break;
  }
  const auto runner = qv::MakeRealProcessRunner();
  // Before any other thread: Ctrl-C, a termination request, the terminal
  // going away and Ctrl-\ close the window, as the close box does.
  qv::StopSignals stop_signals;
  QApplication qt_application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(qv::kApplicationTitle));
  QApplication::setWindowIcon(qv::WindowIcon());
  // The program ends when asked to, not when its last window hides.
  QApplication::setQuitOnLastWindowClosed(false);

  qv::Application application;
  QObject::connect(&application, &qv::Application::terminationRequested,
                   &qt_application, [] { QCoreApplication::exit(0); });

  const auto disk = qv::MakeRealDisk();
  qv::SystemFilePicker file_picker;
  qv::SystemMessageBoxes message_boxes;
  qv::WindowServices services;
  services.disk = disk.get();
  services.runner = runner.get();
  services.file_picker = &file_picker;
  services.message_boxes = &message_boxes;
  services.program_folder = [] { return qv::ProgramFolder(); };
  services.listing_cache = [] { return qv::ListingCacheFolder(); };
  services.surroundings = [] { return qv::SystemSurroundings(); };
  services.sleep = [](int milliseconds, const std::function<bool()>& done) {
    qv::HandleEventsUntil(done, milliseconds);
  };
  services.settle_stop = [&stop_signals] { stop_signals.Settle(); };

  qv::TMain main_window(application, services);
  // The emulator is ended with the stop; a second signal ends the program
  // at once.
  stop_signals.Watch(
      [&runner, &main_window] {
        runner->Stop(/*at_once=*/false);
        QMetaObject::invokeMethod(
            &main_window, [&main_window] { main_window.close(); },
            Qt::QueuedConnection);
      },
      [&runner, &stop_signals] {
        runner->Stop(/*at_once=*/true);
        stop_signals.EndProgram();
      });
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() > 1) {
    main_window.SetEmulatorPath(arguments.at(1));
  } else {
    // The emulator a shell would start, when there is one; else nothing
    // (the form's own default names a Windows drive).
    main_window.SetEmulatorPath(QString::fromStdString(qv::FindProgram(
        *disk, "mame", qv::SystemSurroundings().program_search)));
  }
  main_window.show();
  const int status = QApplication::exec();
  stop_signals.StopWatching();  // before the window goes
  return status;
}
