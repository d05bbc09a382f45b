#include <functional>
#include <optional>
#include <vector>

#include "support/ContractFixture.h"
#include "support/FakeForms.h"

namespace {

// The recording run time has neither an event loop nor a window system: its driver is both, on
// the run time's virtual clock. A request from outside waits for the next millisecond of the
// clock, and a message box stays open, the clock running, until it is closed or the program ends.
class FakeFormsDriver : public FormsDriver {
 public:
  FakeFormsDriver() {
    forms.onDoEvents = [this] { RunPosted(); };
    forms.onMsgBox = [this] { KeepOpen(); };
  }

  FormsRuntime& Runtime() override { return forms; }
  int32_t ScreenWidthPixels() const override { return forms.screen.widthPx; }
  int32_t ScreenHeightPixels() const override { return forms.screen.heightPx; }
  uint32_t ButtonTextColor() const override { return FakeForms::kButtonText; }

  // The loop runs while the form is loaded.
  int Run(Form& form, int deadline) override {
    const int code = forms.Run(form);
    for (const int64_t until = forms.now + deadline;
         !forms.ended && forms.form().Loaded() && forms.now < until;)
      Step();
    return code;
  }
  void Pump(int milliseconds) override {
    for (const int64_t until = forms.now + milliseconds; !forms.ended && forms.now < until;) Step();
  }
  void PostClose(Form&) override {
    posted_.push_back([this] { forms.CloseRequest(); });
  }
  std::optional<MessageBoxText> OpenMessageBox() override {
    if (!boxOpen_) return std::nullopt;
    return box_;
  }
  void CloseMessageBox() override { boxOpen_ = false; }

 private:
  static constexpr int64_t kBoxDeadline = 10000;

  void Step() {
    RunPosted();
    forms.Advance(1);
  }
  void RunPosted() {
    std::vector<std::function<void()>> due;
    due.swap(posted_);
    for (auto& request : due) request();
  }
  // The box is the last entry of the log: "MsgBox PROMPT | TITLE".
  void KeepOpen() {
    const std::string& entry = forms.log.back();
    const size_t bar = entry.rfind(" | ");
    box_ = MessageBoxText{entry.substr(7, bar - 7), entry.substr(bar + 3)};
    boxOpen_ = true;
    for (const int64_t until = forms.now + kBoxDeadline;
         boxOpen_ && !forms.ended && forms.now < until;)
      Step();
    boxOpen_ = false;
  }

  FakeForms forms;
  std::vector<std::function<void()>> posted_;
  bool boxOpen_ = false;
  MessageBoxText box_;
};

INSTANTIATE_TEST_SUITE_P(Fake, FormsContract,
                         ::testing::Values(&DriverOf<FakeFormsDriver, FormsDriver>));

}  // namespace
