#include "qt/forms/QtFormsRuntime.h"

#include <QAccessible>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "qt/desktop/SingleInstance.h"
#include "qt/forms/FontCatalog.h"
#include "qt/forms/QtAccessible.h"
#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtIconHandles.h"
#include "qt/forms/QtImageList.h"
#include "qt/forms/QtNotifyIcons.h"
#include "qt/forms/QtScreen.h"
#include "qt/forms/QtWindowPos.h"
#include "runtime/RuntimeError.h"

namespace {

// Handles step by a few units, as window handles do.
constexpr int32_t kHandleStep = 4;

// The program's name whatever its file is called: the single-instance lock, the desktop entry
// and the window manager's class all go by it, so a renamed copy is still the same program.
constexpr char kApplicationName[] = "wirewatch";

// The desktop entry and the icon in the icon theme, both installed by packaging/, carry the
// picture of both screens lit; the window shows the same one.
constexpr char kWindowIcon[] = "4.png";

void NameApplication() {
  QCoreApplication::setApplicationName(kApplicationName);
  QCoreApplication::setApplicationVersion(WIREWATCH_VERSION);
  QGuiApplication::setDesktopFileName(kApplicationName);
}

}  // namespace

QtFormsRuntime::QtFormsRuntime(int& argc, char** argv) {
  if (!QApplication::instance()) {
    // The layout brings its own colours and fonts. Following the desktop would load its theme
    // plugin where there is one (GTK's on GNOME and its kin: some 65 MB more resident memory
    // and a display connection of its own) for nothing the window shows. QT_QPA_PLATFORMTHEME
    // still names a theme to load.
    QGuiApplication::setDesktopSettingsAware(false);
    // A window this small goes to the display server faster through the connection than
    // through shared memory, where every paint first waits for the server to be done with the
    // last one (a round trip, and three switches between threads).
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    ownedApp_ = std::make_unique<QApplication>(argc, argv);
  }
  NameApplication();
  QApplication::setWindowIcon(QtImageList::LoadIcon(kWindowIcon));
  QAccessible::installFactory(QtAccessible::Factory);
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt reads the system locale from the environment once; asking it on every tick costs a lookup
  // through the locale's backend for the same answer.
  groupSeparator_ = QLocale::system().groupSeparator().toStdString();
  screen_ = std::make_unique<QtScreen>();
  fonts_ = std::make_unique<FontCatalog>();
  icons_ = std::make_unique<QtIconHandles>();
  notifyIcons_ = std::make_unique<QtNotifyIcons>(
      *icons_, [this](int32_t hWnd, uint32_t message) { DeliverIconMessage(hWnd, message); });
  windowPos_ = std::make_unique<QtWindowPos>([this](int32_t hWnd) { return FormByHandle(hWnd); });
  // A copy given a store of its own keeps apart from the user's usual one.
  instance_ = std::make_unique<SingleInstance>(
      SingleInstance::DefaultLockPath(QCoreApplication::applicationName().toStdString(),
                                      qEnvironmentVariable("WIREWATCH_REGISTRY").toStdString()));
}

QtFormsRuntime::~QtFormsRuntime() {
  notifyIcons_->RemoveAll();
}

// Qt 6.4's Wayland client can hang in its display's destructor, for good: it waits for its event
// thread, which waits in wl_display_read_events for a read that the main thread prepared and never
// made. Seen about once in a dozen closes under sway on a busy machine. What the destructors
// would still do, the end of the process does: the compositor and the bus let go of its
// connections.
void QtFormsRuntime::LeaveIfQtCannotEnd(int status) {
  if (!ownedApp_ || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  notifyIcons_->RemoveAll();
  std::fflush(nullptr);
  std::_Exit(status);
}

std::unique_ptr<Form> QtFormsRuntime::CreateForm(const FormLayout& layout, FormEventSink& sink) {
  const int32_t handle = nextHandle_;
  nextHandle_ += kHandleStep;
  auto form = std::make_unique<QtForm>(layout, sink, *this, handle);
  forms_[handle] = form.get();
  return form;
}

int QtFormsRuntime::Run(Form& form) {
  auto* qtForm = dynamic_cast<QtForm*>(&form);
  if (!qtForm) Raise(ErrorNumber::InvalidProcedureCall);
  qtForm->Load();
  if (ended_ || !qtForm->Loaded()) return 0;
  running_ = true;
  const int code = QApplication::exec();
  running_ = false;
  return ended_ ? 0 : code;
}

void QtFormsRuntime::End() {
  if (ended_) return;
  ended_ = true;
  for (auto& [handle, form] : forms_) {
    form->StopTimers();
    form->Window().hide();
  }
  notifyIcons_->RemoveAll();
  // Leaves every loop, a message box's too; Run then returns.
  QCoreApplication::exit(0);
}

bool QtFormsRuntime::PrevInstance() {
  return instance_->AnotherRunning();
}

void QtFormsRuntime::DoEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtFormsRuntime::MsgBox(const std::string& prompt, const std::string& title) {
  if (ended_) return;
  QMessageBox box(
      QMessageBox::NoIcon,
      title.empty() ? QCoreApplication::applicationName() : QString::fromStdString(title),
      QString::fromStdString(prompt), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::string QtFormsRuntime::DigitGroupSeparator() const {
  return groupSeparator_;
}

const Screen& QtFormsRuntime::ScreenInfo() const {
  return *screen_;
}

ShellNotifyIconFn QtFormsRuntime::NotifyIconFunction() {
  return [icons = notifyIcons_.get()](uint32_t message, const NOTIFYICONDATA* data) {
    return icons->ShellNotifyIcon(message, data);
  };
}

SetWindowPosFn QtFormsRuntime::WindowPosFunction() {
  return [pos = windowPos_.get()](int32_t hWnd, int32_t after, int32_t x, int32_t y, int32_t cx,
                                  int32_t cy, uint32_t flags) {
    return pos->SetWindowPos(hWnd, after, x, y, cx, cy, flags);
  };
}

QtForm* QtFormsRuntime::FormByHandle(int32_t hWnd) const {
  auto found = forms_.find(hWnd);
  return found == forms_.end() ? nullptr : found->second;
}

void QtFormsRuntime::Unregister(QtForm& form) {
  forms_.erase(form.hWnd());
}

void QtFormsRuntime::FormUnloaded(QtForm&) {
  for (auto& [handle, form] : forms_)
    if (form->Loaded()) return;
  if (running_) QCoreApplication::exit(0);
}

// The icon's message reaches the form as a mouse move of the window whose x is the message
// number in the form's unit, twips.
void QtFormsRuntime::DeliverIconMessage(int32_t hWnd, uint32_t mouseMessage) {
  QtForm* form = FormByHandle(hWnd);
  if (!form) return;
  MouseArgs args;
  args.X = static_cast<float>(static_cast<int64_t>(mouseMessage) * screen_->TwipsPerPixelX());
  form->Deliver(form->Name(), FormEvent::MouseMove, args);
}
