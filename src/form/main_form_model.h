#pragma once
// The main window's state and behaviour, apart from any toolkit: the marks,
// enabled flags and texts of its controls, the interlocks between the
// stretch options, the start-up fill of the two stretch lists, the options
// of a run, the run itself with its lock and unlock, closing, and the boxes.
// A window (FormView) draws what the model holds and forwards what the user
// does.

#include <cstddef>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "form/form_view.h"
#include "form/main_form.h"
#include "generate/run.h"

namespace qv {

class Disk;
class ProcessRunner;

inline constexpr const char kPickerFileName[] = "*.exe";
inline constexpr const char kPickerTitle[] = "Select Mame.exe";
inline constexpr const char kPickerFilter[] = "EXE Files (*.exe)";
inline constexpr const char kPickerPattern[] = "*.exe";
// The picker offers every file too: an emulator need not end in ".exe" (on
// Linux none does).
inline constexpr const char kPickerAllFilesFilter[] = "All Files (*)";
inline constexpr const char kPickerAllFilesPattern[] = "*";

// What a control's text and items are made of. The status line shows fixed
// texts and game names as the listing gives them, and the stretch lists
// hold the catalogue's entries: bytes, each shown as one character,
// whatever they are. The path box holds text in the program's own encoding
// (UTF-8), as the system names files; so does the status line while it
// tells of a failed Go (MainFormModel::TextKind).
enum class ControlText { kBytes, kUtf8 };
constexpr ControlText TextOf(MainControl id) {
  switch (id) {
    case MainControl::lbl_prog:
    case MainControl::ComboBox1:
    case MainControl::ComboBox2:
      return ControlText::kBytes;
    default:
      return ControlText::kUtf8;
  }
}

class MainFormModel {
 public:
  // Every control as the form starts it. Nothing is drawn or loaded until
  // Create.
  MainFormModel(FormView& view, Disk& disk, ProcessRunner& runner);

  // The window's creation: loads the catalogue beside `program_folder` (or
  // where an installation puts it) and fills the two stretch lists; a load
  // error is shown in the error box, and the window is usable all the same.
  void Create(const std::string& program_folder);
  // Where the emulator's listing is saved between runs ("" for nowhere): a
  // run against the same emulator build then reads the saved one.
  void UseListingCache(std::string folder) {
    listing_cache_ = std::move(folder);
  }
  // What a run takes from the system around it: where an emulator named
  // without a folder is looked up, the environment, the home folder.
  void UseSurroundings(Surroundings surroundings) {
    surroundings_ = std::move(surroundings);
  }

  // The user clicked `id` (for a check box: the click toggles its mark).
  // Clicks on controls that are disabled, or that have no click of their
  // own, change nothing.
  void Click(MainControl id);
  // The user typed into the path box or into a list's text.
  void Edit(MainControl id, const std::string& text);
  // The user chose the item at `index` of a list (-1: none).
  void Select(MainControl id, int index);
  // A close request (close box, system menu, a stop from outside): sets the
  // stop flag. Returns true when the window may go now; then the program is
  // asked to end. During a run it stays until the run has ended, and the
  // run ends the program.
  bool Close();

  bool Ticked(MainControl id) const { return state(id).ticked; }
  // The control's own flag; a control of the panel also waits on Frame1.
  bool Enabled(MainControl id) const { return state(id).enabled; }
  // Whether the user can reach it now: its own flag and its panel's.
  bool Usable(MainControl id) const;
  // The text of an edit box, or the text shown in a list's box.
  const std::string& Text(MainControl id) const { return state(id).text; }
  // What that text is made of now.
  ControlText TextKind(MainControl id) const {
    return id == MainControl::lbl_prog ? status_text_ : TextOf(id);
  }
  const std::vector<std::string>& Items(MainControl id) const {
    return state(id).items;
  }
  // The index of the selected list item, -1 for none.
  int Selected(MainControl id) const { return state(id).selected; }
  // The selected item, "" when nothing is selected. Text typed into the
  // list's box is never taken: once the box shows anything else than the
  // selected item, nothing counts as selected.
  std::string SelectedItem(MainControl id) const;

  // The options of a run as the controls hold them now.
  RunOptions Options() const;

  bool Running() const { return running_; }
  // Set when the window is closed; nothing clears it.
  bool StopRequested() const { return stop_flag_ == 1; }
  const Catalogue& catalogue() const { return catalogue_; }

 private:
  std::string listing_cache_;
  // The key set of each emulator run from this window.
  std::map<std::string, KeySet> keys_seen_;
  std::string warned_of_dashes_for_;
  Surroundings surroundings_;
  struct ControlState {
    bool ticked = false;
    bool enabled = true;
    std::string text;
    std::vector<std::string> items;
    int selected = -1;
  };
  class RunHostOfForm;
  class RunnerOfForm;

  ControlState& state(MainControl id) {
    return controls_[static_cast<std::size_t>(id)];
  }
  const ControlState& state(MainControl id) const {
    return controls_[static_cast<std::size_t>(id)];
  }

  void SetTicked(MainControl id, bool ticked);
  void SetEnabled(MainControl id, bool enabled);
  void SetText(MainControl id, const std::string& text);
  void SetStatus(const std::string& text, ControlText kind);
  // Runs `work` on a thread of its own and handles the window's messages
  // until it is done; what it throws is thrown here. A close meanwhile
  // calls `on_stop` (when given) once, and the wait goes on.
  void AwaitOffThread(const std::function<void()>& work,
                      const std::function<void()>& on_stop);
  void FillList(MainControl id, const std::vector<std::string>& items,
                int selected);

  // The handlers of the form's events.
  void Cmd_ExitClick();
  void Command6Click();
  void Button3Click();
  void Command1Click();
  void Chk_InterlaceClick();
  void Chk_NonInterlaceClick();
  void Chk_240Click();
  void Chk_AddDashesClick();
  // With dashes ticked: says so, once for each emulator, when the emulator
  // in the path box is known to read today's keys, which it then ignores.
  void WarnOfIgnoredDashes();
  // The emulator the path box names (a name alone looked up as a run
  // would), or "".
  std::string EmulatorInPathBox();
  // The key set `emulator` is known to read: from this window's runs, else
  // from its saved listing; nothing when that is not known.
  std::optional<KeySet> KnownKeys(const std::string& emulator);
  // Clears the mark of `box`; when it was set, runs `handler` at once, as a
  // click would.
  void ClearMark(MainControl box, void (MainFormModel::*handler)());
  // Disables Chk_D3d when none of the three stretch options is ticked.
  void DisableD3dWithoutStretch();
  void Lock();
  void Unlock();

  FormView& view_;
  Disk& disk_;
  ProcessRunner& runner_;
  std::vector<ControlState> controls_;
  Catalogue catalogue_;
  ControlText status_text_ = ControlText::kBytes;
  bool running_ = false;
  unsigned char stop_flag_ = 0;
};

// The box that ends a run, none for a stopped run. `passed_over_names`: the
// first of the names passed over, as the box shows them.
std::optional<FormBox> BoxAfterRun(
    const RunResult& result, const std::vector<std::string>& passed_over_names);

// The error box: the application title as caption, an error icon.
FormBox ErrorBox(const std::string& message);

// What the status line shows after a Go that failed before the run told it
// anything (a check, or an error at the start): the first line of the
// failure's message, as text.
std::string StatusOfFailure(const std::string& message);

}  // namespace qv
