#include "mainwin/winmain.h"

#include <QApplication>
#include <QIcon>
#include <QProxyStyle>
#include <QScreen>
#include <QStringList>
#include <clocale>
#include <exception>
#include <memory>
#include <string_view>

#include "controls/dialogs.h"
#include "controls/help_service.h"
#include "controls/qt_translation.h"
#include "controls/screen_cursor.h"
#include "controls/string_table.h"
#include "mainwin/main_form.h"
#include "mainwin/splash_form.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "platform/data_file.h"
#include "platform/instance_slot.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_dispatcher.h"

namespace vrk {
namespace {

// Hints appear after 100 ms (and stay about ten seconds, Qt's own time).
class HintStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return 100;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

std::vector<AutoForm>& RegisteredForms() {
  static std::vector<AutoForm> forms;
  return forms;
}

std::vector<std::function<void(TMainForm*)>>& StartUpSteps() {
  static std::vector<std::function<void(TMainForm*)>> steps;
  return steps;
}

}  // namespace

void RegisterAutoForm(const char* name, std::function<QWidget*(TMainForm* main)> create) {
  RegisteredForms().push_back({name, 0, std::move(create)});
}

void AddStartUpStep(std::function<void(TMainForm* main)> step) {
  StartUpSteps().push_back(std::move(step));
}

std::vector<AutoForm> DefaultAutoForms() {
  // Each window joins here, in this order, as it is built; its constructor steps the splash.
  std::vector<AutoForm> forms = {
      {"TForm_Result", 10, CreateResultWindow},
      {"TRand_Form", 10, CreateRandWindow},
      {"TForm_Bar", 6, CreateBarWindow},
      {"TForm_Signal", 6, CreateTrendWindow},
      {"TForm_Spectr_Signal", 6, CreateOscillogramWindow},
      {"TTable_Graph", 10, CreateTableWindow},
      {"TForm_SetDevice", 10, {}},
      {"TForm_Settings", 10, {}},
      {"TForm_DiagLev", 6, CreateDiagLevWindow},
      {"TForm_KgDiag", 6, CreateKgDiagWindow},
      {"TForm_FreqDiag", 6, CreateFreqDiagWindow},
      {"TFormScaleLabel", 0, CreateScaleLabelWindow},
      {"TForm_MaskEdit", 0, {}},
  };
  for (AutoForm& form : forms)
    for (const AutoForm& r : RegisteredForms())
      if (!form.create && std::string_view(form.name) == r.name) form.create = r.create;
  return forms;
}

TMainForm* StartUp(InstanceSlot& slot, Session& session, const QString& programDir,
                   const QStringList& commandLine, const std::vector<AutoForm>& forms) {
  session.CommandLineText = commandLine;
  session.InstanceNumber = 1;
  const int number = slot.Acquire();
  if (number == 0) {
    // A lock file that cannot be made is the old "no memory for the mapping" case.
    CurrentDialogs().MessageBox(nullptr, LoadStr(slot.LastError() ? 22 : 70), "Vrkwin",
                                MsgButtons::Ok,
                                slot.LastError() ? MsgIcon::Error : MsgIcon::Warning);
    return nullptr;
  }
  session.InstanceNumber = number;

  std::unique_ptr<TMainForm> main;
  try {
    QApplication::setApplicationName("Vrkwin");
    HelpService::SetHelpFile("./Vrkwin.hlp");
    SetScreenCursor(Qt::WaitCursor);
    main = std::make_unique<TMainForm>(session, programDir);
    main->FormCreate();
    for (const AutoForm& form : forms)
      if (form.create) form.create(main.get());
    for (const auto& step : StartUpSteps()) step(main.get());
    if (main->Form1) main->Form1->StepProgress(4);
    QApplication::processEvents();
  } catch (const std::exception& e) {
    if (main) {
      delete main->Form1;
      main->Form1 = nullptr;
    }
    SetScreenCursor(Qt::ArrowCursor);
    CurrentDialogs().MessageBox(nullptr, QString::fromLocal8Bit(e.what()), "Vrkwin", MsgButtons::Ok,
                                MsgIcon::Error);
    slot.Release();
    return nullptr;
  }
  return main.release();
}

int WinMain(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // Qt took the user's locale
  LoadQtTranslation();  // "Да"/"Нет" on Qt's own buttons; English where it is missing
  app.setStyle(new HintStyle);
  // The desktop entry's icon, for the title bars and the task bar.
  if (const std::string icon = DataFile("vrkwin.png"); !icon.empty())
    app.setWindowIcon(QIcon(QString::fromStdString(icon)));
  QtDispatcher dispatcher;  // the worker threads' Synchronize onto this thread
  QStringList words = app.arguments();
  if (!words.isEmpty()) words.removeFirst();
  InstanceSlot slot;
  // The session outlives the main window and every window it owns.
  Session session;
  TMainForm* main = StartUp(slot, session, QString::fromStdString(ProgramFolder()) + "/", words,
                            DefaultAutoForms());
  if (!main) return 0;
  main->StartIdle();
  if (main->windowState().testFlag(Qt::WindowMaximized)) {
    // Sized to the screen as well, for desktops without a window manager to do it.
    if (main->screen()) main->setGeometry(main->screen()->availableGeometry());
    main->showMaximized();
  } else {
    main->show();
  }
  app.exec();
  delete main;
  return 0;
}

}  // namespace vrk
