#include "form/main_form_model.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "form/completion_text.h"
#include "form/window_texts.h"
#include "generate/listing_cache.h"
#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "text/printable.h"

namespace qv {

// What a run sees of the window while it works: the status line, the
// window's messages, real sleeps, the stop flag, the box for 256 x 264
// games, and the disk's long waits, awaited off the window's thread; it
// keeps the first of the games passed over for the box at the end.
class MainFormModel::RunHostOfForm : public RunHost {
 public:
  explicit RunHostOfForm(MainFormModel& model) : model_(model) {}

  void SetStatus(const std::string& text) override {
    status_set_ = true;
    model_.SetStatus(text, ControlText::kBytes);
  }
  void Pump() override { model_.view_.Pump(); }
  // A pause handles the window's messages, and a close cuts it short.
  void Sleep(int milliseconds) override {
    model_.view_.Sleep(milliseconds, [this] { return model_.StopRequested(); });
  }
  bool StopRequested() override { return model_.StopRequested(); }
  // A close already asked for (the window closed, or a stop from outside)
  // is handled before the answer.
  bool SettleStop() override {
    model_.view_.SettleStop();
    model_.view_.Pump();
    return model_.StopRequested();
  }
  void Notice256x264(const std::string& game_name) override {
    FormBox box;
    box.caption = kApplicationTitle;
    box.text = game_name;
    box.text_is_listing_bytes = true;
    model_.view_.ShowBox(box);
  }
  void IniFolderKnown(const std::string& folder) override {
    model_.SetText(MainControl::lbl_prog, kStatusIniFolder + folder);
  }
  void GamePassedOver(const std::string& name, bool /*class_name*/) override {
    if (passed_over_names_.size() < kPassedOverNamesShown) {
      passed_over_names_.push_back(ShownPassedOverName(name));
    }
  }

  // The flush at the end of a run waits on the disk, for seconds after
  // many files: the window stays live meanwhile. A close cannot cut it
  // short; the run ends once it is done.
  void AwaitDisk(const std::function<void()>& work) override {
    model_.AwaitOffThread(work, nullptr);
  }

  const std::vector<std::string>& passed_over_names() const {
    return passed_over_names_;
  }
  // Whether the run has shown anything in the status line.
  bool status_set() const { return status_set_; }

 private:
  MainFormModel& model_;
  std::vector<std::string> passed_over_names_;
  bool status_set_ = false;
};

// The runner a run of the window gets: the emulator's listing and its
// option list, which the run would wait for on the window's thread, are
// awaited on a thread of their own while the window handles its messages.
// A close meanwhile ends the emulator, so that the wait comes to an end.
class MainFormModel::RunnerOfForm : public ProcessRunner {
 public:
  explicit RunnerOfForm(MainFormModel& model) : model_(model) {}

  ProcessOutcome RunToFile(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::string& output_path,
                           std::unique_ptr<ByteSource>* output) override {
    ProcessOutcome outcome;
    Await([&] {
      outcome = model_.runner_.RunToFile(program, args, output_path, output);
    });
    return outcome;
  }
  std::unique_ptr<RunningProcess> Start(const std::string& program,
                                        const std::vector<std::string>& args,
                                        ProcessOutcome* outcome) override {
    return model_.runner_.Start(program, args, outcome);
  }
  void Stop(bool at_once) override { model_.runner_.Stop(at_once); }
  std::unique_ptr<PendingOutput> StartCapture(
      const std::string& program, const std::vector<std::string>& args,
      std::size_t max_bytes, int max_ms) override {
    return std::make_unique<AwaitedOutput>(
        *this, model_.runner_.StartCapture(program, args, max_bytes, max_ms));
  }

 private:
  // Collects on a thread of its own, the window live meanwhile.
  class AwaitedOutput : public PendingOutput {
   public:
    AwaitedOutput(RunnerOfForm& runner, std::unique_ptr<PendingOutput> inner)
        : runner_(runner), inner_(std::move(inner)) {}
    CapturedOutput Collect() override {
      CapturedOutput captured;
      runner_.Await([&] { captured = inner_->Collect(); });
      return captured;
    }

   private:
    RunnerOfForm& runner_;
    std::unique_ptr<PendingOutput> inner_;
  };

  // A close meanwhile ends the emulator, so that the wait comes to an end.
  void Await(const std::function<void()>& work) {
    model_.AwaitOffThread(work,
                          [this] { model_.runner_.Stop(/*at_once=*/false); });
  }

  MainFormModel& model_;
};

void MainFormModel::AwaitOffThread(const std::function<void()>& work,
                                   const std::function<void()>& on_stop) {
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  bool stopped = false;
  while (!done) {
    view_.WaitUntil(
        [&] { return done.load() || (!stopped && StopRequested()); });
    if (!stopped && StopRequested()) {
      stopped = true;
      if (on_stop) on_stop();
    }
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

MainFormModel::MainFormModel(FormView& view, Disk& disk, ProcessRunner& runner)
    : view_(view),
      disk_(disk),
      runner_(runner),
      controls_(main_form::kControlCount) {
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    const ControlRow& row = main_form::kControls[i];
    ControlState& control = controls_[i];
    control.ticked = (row.look & look::kTicked) != 0;
    control.enabled = (row.look & look::kDisabled) == 0;
    if (row.kind == ControlKind::kEdit) control.text = row.text;
  }
  // A caption starts as enabled as its control.
  for (const main_form::CaptionOf& caption : main_form::kCaptions) {
    state(caption.label).enabled = state(caption.control).enabled;
  }
}

void MainFormModel::Create(const std::string& program_folder) {
  view_.Pump();
  view_.Pump();
  SetStatus(kStatusAccessing, ControlText::kBytes);
  view_.Pump();

  // Beside the program, else where an installation puts it.
  std::string error;
  const bool loaded = LoadCatalogueFromPlaces(
      disk_, CataloguePlaces(program_folder), catalogue_, nullptr, &error);
  // What was loaded up to an error stays in the lists, with nothing selected.
  FillList(MainControl::ComboBox1, catalogue_.non_interlace,
           catalogue_.non_interlace_default);
  FillList(MainControl::ComboBox2, catalogue_.interlace,
           catalogue_.interlace_default);
  if (!loaded) {
    view_.ShowBox(ErrorBox(error));
    return;
  }
  SetStatus(kStatusWaiting, ControlText::kBytes);
}

void MainFormModel::Click(MainControl id) {
  if (!Usable(id)) return;
  switch (id) {
    case MainControl::Cmd_Exit:
      Cmd_ExitClick();
      return;
    case MainControl::Command6:
      Command6Click();
      return;
    case MainControl::Command1:
      Command1Click();
      return;
    case MainControl::Button3:
      Button3Click();
      return;
    default:
      break;
  }
  if (Row(id).kind != ControlKind::kCheckBox) return;
  SetTicked(id, !Ticked(id));
  switch (id) {
    case MainControl::Chk_AddDashes:
      Chk_AddDashesClick();
      break;
    case MainControl::Chk_Interlace:
      Chk_InterlaceClick();
      break;
    case MainControl::Chk_NonInterlace:
    case MainControl::Chk_D3d:
      Chk_NonInterlaceClick();
      break;
    case MainControl::Chk_240:
      Chk_240Click();
      break;
    default:
      break;
  }
}

void MainFormModel::Edit(MainControl id, const std::string& text) {
  const ControlKind kind = Row(id).kind;
  if (kind != ControlKind::kComboBox &&
      !(kind == ControlKind::kEdit && !(Row(id).look & look::kReadOnly))) {
    return;
  }
  // The window shows the typed text already.
  state(id).text = text;
}

void MainFormModel::Select(MainControl id, int index) {
  if (Row(id).kind != ControlKind::kComboBox) return;
  ControlState& list = state(id);
  if (index < 0 || static_cast<std::size_t>(index) >= list.items.size()) {
    index = -1;
  }
  list.selected = index;
  list.text = index < 0 ? std::string() : list.items[index];
  view_.ControlChanged(id);
}

bool MainFormModel::Close() {
  stop_flag_ = 1;
  // The window stays until the run has seen the stop flag or completed; the
  // run then ends the program.
  if (running_) return false;
  view_.RequestTermination();
  return true;
}

bool MainFormModel::Usable(MainControl id) const {
  if (!Enabled(id)) return false;
  return !InPanel(id) || Enabled(MainControl::Frame1);
}

std::string MainFormModel::SelectedItem(MainControl id) const {
  const ControlState& list = state(id);
  if (list.selected < 0 ||
      static_cast<std::size_t>(list.selected) >= list.items.size() ||
      list.items[list.selected] != list.text) {
    return {};
  }
  return list.items[list.selected];
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A path as meant, without what a copy brings along: blanks before and
// after it, and double quotes around it (as the system's "Copy as path"
// gives it) with blanks inside them.
std::string PathAsMeant(const std::string& typed) {
  std::string_view path = Trimmed(typed);
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
    path = Trimmed(path.substr(1, path.size() - 2));
  }
  return std::string(path);
}

}  // namespace

RunOptions MainFormModel::Options() const {
  RunOptions options;
  options.executable_path = PathAsMeant(Text(MainControl::Txt_Mame));
  options.surroundings = surroundings_;
  options.monitor_vertical = Ticked(MainControl::Chk_vert);
  options.stretch.interlace = Ticked(MainControl::Chk_Interlace);
  options.stretch.non_interlace = Ticked(MainControl::Chk_NonInterlace);
  options.stretch.cap_256 = Ticked(MainControl::Chk_240);
  options.stretch.non_interlace_entry = SelectedItem(MainControl::ComboBox1);
  options.stretch.interlace_entry = SelectedItem(MainControl::ComboBox2);
  options.ini.overwrite = Ticked(MainControl::Chk_Overwrite);
  options.ini.add_dashes = Ticked(MainControl::Chk_AddDashes);
  options.ini.d3d = Ticked(MainControl::Chk_D3d);
  options.listing_cache = listing_cache_;
  return options;
}

void MainFormModel::SetTicked(MainControl id, bool ticked) {
  state(id).ticked = ticked;
  view_.ControlChanged(id);
}

void MainFormModel::SetEnabled(MainControl id, bool enabled) {
  state(id).enabled = enabled;
  view_.ControlChanged(id);
  // Its caption looks as it does.
  const MainControl label = CaptionLabelOf(id);
  if (label != id && state(label).enabled != enabled) {
    state(label).enabled = enabled;
    view_.ControlChanged(label);
  }
}

void MainFormModel::SetText(MainControl id, const std::string& text) {
  state(id).text = text;
  view_.ControlChanged(id);
}

void MainFormModel::SetStatus(const std::string& text, ControlText kind) {
  status_text_ = kind;
  SetText(MainControl::lbl_prog, text);
}

void MainFormModel::FillList(MainControl id,
                             const std::vector<std::string>& items,
                             int selected) {
  ControlState& list = state(id);
  list.items = items;
  list.selected =
      selected >= 0 && static_cast<std::size_t>(selected) < items.size()
          ? selected
          : -1;
  list.text = list.selected < 0 ? std::string() : items[list.selected];
  view_.ControlChanged(id);
}

void MainFormModel::Cmd_ExitClick() { view_.RequestTermination(); }

void MainFormModel::Command6Click() { view_.ShowAbout(); }

void MainFormModel::Button3Click() {
  PickerRequest request;
  request.file_name = kPickerFileName;
  request.title = kPickerTitle;
  request.filters = {{kPickerFilter, kPickerPattern},
                     {kPickerAllFilesFilter, kPickerAllFilesPattern}};
  if (const std::string emulator = EmulatorInPathBox(); !emulator.empty()) {
    const std::string folder = FolderOf(emulator);
    if (disk_.FolderExists(folder)) request.folder = FullPath(folder);
  }
  view_.RunPicker(request);
  if (request.file_name != kPickerFileName) {
    SetText(MainControl::Txt_Mame, request.file_name);
  }
}

void MainFormModel::Chk_AddDashesClick() {
  if (Ticked(MainControl::Chk_AddDashes)) WarnOfIgnoredDashes();
}

void MainFormModel::WarnOfIgnoredDashes() {
  const std::string emulator = EmulatorInPathBox();
  if (emulator.empty() || warned_of_dashes_for_ == emulator ||
      KnownKeys(emulator) != KeySet::kCurrent) {
    return;
  }
  warned_of_dashes_for_ = emulator;
  view_.ShowBox(
      FormBox{BoxIcon::kNone, kApplicationTitle,
              "The emulator " + emulator + ": " + std::string(kDashesIgnored)});
}

std::string MainFormModel::EmulatorInPathBox() {
  const std::string typed = PathAsMeant(Text(MainControl::Txt_Mame));
  if (typed.empty() || HasFolderPart(typed)) return typed;
  return FindProgram(disk_, typed, surroundings_.program_search);
}

std::optional<KeySet> MainFormModel::KnownKeys(const std::string& emulator) {
  if (const auto seen = keys_seen_.find(emulator); seen != keys_seen_.end()) {
    return seen->second;
  }
  if (listing_cache_.empty() || !disk_.FileExists(emulator)) {
    return std::nullopt;
  }
  // Whatever build it was saved for: the keys its option list named then.
  ListingCache cache(disk_, listing_cache_);
  const LoadedListing saved = cache.Load(emulator, "");
  if (saved.found == LoadedListing::Found::kUsable ||
      saved.found == LoadedListing::Found::kOtherBuild) {
    return saved.head.keys;
  }
  return std::nullopt;
}

void MainFormModel::Command1Click() {
  // Before the run, where the owner can still untick it.
  if (Ticked(MainControl::Chk_AddDashes)) WarnOfIgnoredDashes();
  Lock();
  running_ = true;
  RunHostOfForm host(*this);
  RunnerOfForm runner(*this);
  RunResult result;
  try {
    result = Run(Options(), catalogue_, disk_, runner, host);
  } catch (const std::exception& error) {
    result.outcome = RunResult::Outcome::kFailed;
    result.message = error.what();
  }
  if (!result.emulator.empty() && result.keys) {
    keys_seen_[result.emulator] = *result.keys;
  }
  // A Go that failed before the run told the status line anything says
  // so there, in place of what an earlier run left in it.
  if (!host.status_set() &&
      (result.outcome == RunResult::Outcome::kCheckFailed ||
       result.outcome == RunResult::Outcome::kFailed)) {
    SetStatus(StatusOfFailure(result.message), ControlText::kUtf8);
  }
  if (const auto box = BoxAfterRun(result, host.passed_over_names())) {
    view_.ShowBox(*box);
  }
  // Also after an error: a window left locked could do nothing but close.
  running_ = false;
  Unlock();
  if (StopRequested()) view_.RequestTermination();
}

void MainFormModel::Lock() {
  view_.SetBusy(true);
  SetEnabled(MainControl::Command1, false);
  SetEnabled(MainControl::Cmd_Exit, false);
  SetEnabled(MainControl::Frame1, false);
  // Go, pressed, is disabled: the focus goes to the one control that stays
  // live during a run.
  view_.Focus(MainControl::Command6);
}

void MainFormModel::Unlock() {
  view_.SetBusy(false);
  SetEnabled(MainControl::Command1, true);
  SetEnabled(MainControl::Cmd_Exit, true);
  SetEnabled(MainControl::Frame1, true);
  // Back on Go, which started the run.
  view_.Focus(MainControl::Command1);
}

void MainFormModel::ClearMark(MainControl box,
                              void (MainFormModel::*handler)()) {
  if (!Ticked(box)) return;
  SetTicked(box, false);
  (this->*handler)();
}

void MainFormModel::DisableD3dWithoutStretch() {
  if (!Ticked(MainControl::Chk_240) && !Ticked(MainControl::Chk_NonInterlace) &&
      !Ticked(MainControl::Chk_Interlace)) {
    SetEnabled(MainControl::Chk_D3d, false);
  }
}

void MainFormModel::Chk_InterlaceClick() {
  if (Ticked(MainControl::Chk_Interlace)) {
    ClearMark(MainControl::Chk_NonInterlace,
              &MainFormModel::Chk_NonInterlaceClick);
    SetEnabled(MainControl::Chk_D3d, true);
    SetEnabled(MainControl::ComboBox2, true);
  }
  DisableD3dWithoutStretch();
  if (!Ticked(MainControl::Chk_Interlace)) {
    SetEnabled(MainControl::ComboBox2, false);
  }
}

void MainFormModel::Chk_NonInterlaceClick() {
  if (Ticked(MainControl::Chk_NonInterlace)) {
    ClearMark(MainControl::Chk_Interlace, &MainFormModel::Chk_InterlaceClick);
    SetEnabled(MainControl::Chk_D3d, true);
    SetEnabled(MainControl::ComboBox1, true);
    SetEnabled(MainControl::ComboBox2, false);
  }
  if (!Ticked(MainControl::Chk_NonInterlace)) {
    SetEnabled(MainControl::ComboBox1, false);
  }
  DisableD3dWithoutStretch();
}

void MainFormModel::Chk_240Click() {
  SetEnabled(MainControl::Chk_D3d, true);
  DisableD3dWithoutStretch();
}

std::optional<FormBox> BoxAfterRun(
    const RunResult& result,
    const std::vector<std::string>& passed_over_names) {
  switch (result.outcome) {
    case RunResult::Outcome::kCheckFailed:
      return FormBox{BoxIcon::kNone, result.caption,
                     result.message + CheckFailedText(result)};
    case RunResult::Outcome::kCompleted:
      return FormBox{BoxIcon::kNone, kApplicationTitle,
                     CompletionText(result.warning, result.summary.passed_over,
                                    passed_over_names) +
                         FileCountsText(result.summary) + FolderText(result)};
    case RunResult::Outcome::kStopped:
      return std::nullopt;
    case RunResult::Outcome::kFailed:
      return ErrorBox(result.message);
  }
  return std::nullopt;
}

std::string StatusOfFailure(const std::string& message) {
  return ShowableText(message.substr(0, message.find('\n')));
}

FormBox ErrorBox(const std::string& message) {
  return FormBox{BoxIcon::kError, kApplicationTitle, message};
}

}  // namespace qv
