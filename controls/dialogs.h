#pragma once

// Message boxes and file and colour dialogs go through one interface, so that tests script the
// answers and no test blocks on a modal window. CurrentDialogs() is the Qt implementation
// unless a test installed another.

#include <QColor>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QPrinter;
class QWidget;

namespace vrk {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };

// Answers carry the Win32 numbers the callers compare with.
enum MsgResult { IdOk = 1, IdCancel = 2, IdRetry = 4, IdYes = 6, IdNo = 7 };

struct FileDialogRequest {
  QString title;
  QString folder;       // initial folder
  QString fileName;     // initial file name
  QString defaultExt;   // without the dot; appended to a name typed without an extension
  QString filter;       // "Description|*.a;*.b|Other|*.*" pairs
  int filterIndex = 1;  // 1-based
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual int MessageBox(QWidget* parent, const QString& text, const QString& caption,
                         MsgButtons buttons, MsgIcon icon) = 0;
  // The chosen path, or an empty string when the dialog was cancelled.
  virtual QString OpenFile(QWidget* parent, const FileDialogRequest& request) = 0;
  // No overwrite question: the callers ask their own.
  virtual QString SaveFile(QWidget* parent, const FileDialogRequest& request) = 0;
  // False when cancelled; color keeps its value then.
  virtual bool ChooseColor(QWidget* parent, const QString& caption, QColor& color) = 0;
  // The print dialog on printer; false when cancelled.
  virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) = 0;
};

Dialogs& CurrentDialogs();
// Installs the dialogs every later call uses; nullptr restores the Qt implementation.
void SetDialogs(Dialogs* dialogs);

// Converts a filter of "Description|patterns|..." pairs into Qt's name filters.
// The question before a file named in a save dialog is replaced: true when the answer is Yes.
bool AskReplaceFile(QWidget* owner, const QString& path);

QStringList QtNameFilters(const QString& filter);

class QtDialogs : public Dialogs {
 public:
  int MessageBox(QWidget* parent, const QString& text, const QString& caption, MsgButtons buttons,
                 MsgIcon icon) override;
  QString OpenFile(QWidget* parent, const FileDialogRequest& request) override;
  QString SaveFile(QWidget* parent, const FileDialogRequest& request) override;
  bool ChooseColor(QWidget* parent, const QString& caption, QColor& color) override;
  bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
};

// Records every dialog shown and answers from queues; an empty queue gives the default answer
// (the first button of a box, Cancel for file and colour dialogs).
class ScriptedDialogs : public Dialogs {
 public:
  enum class Kind { Message, Open, Save, Color, Print };
  struct Shown {
    Kind kind;
    QString text;     // message text, or the dialog's title
    QString caption;  // message caption, or the file dialog's initial folder
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    FileDialogRequest request;
  };

  std::deque<int> messageAnswers;
  std::deque<QString> fileAnswers;  // an empty string answers Cancel
  std::deque<QColor> colorAnswers;  // an invalid colour answers Cancel
  std::deque<bool> printAnswers;    // true prints (the test sets the printer's output up)
  std::vector<Shown> shown;

  int MessageBox(QWidget* parent, const QString& text, const QString& caption, MsgButtons buttons,
                 MsgIcon icon) override;
  QString OpenFile(QWidget* parent, const FileDialogRequest& request) override;
  QString SaveFile(QWidget* parent, const FileDialogRequest& request) override;
  bool ChooseColor(QWidget* parent, const QString& caption, QColor& color) override;
  bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;

  // Installs itself for its lifetime.
  ScriptedDialogs() { SetDialogs(this); }
  ~ScriptedDialogs() override { SetDialogs(nullptr); }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

 private:
  QString NextFile(Kind kind, const FileDialogRequest& request);
};

}  // namespace vrk
