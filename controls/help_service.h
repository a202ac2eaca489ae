#pragma once

// Help by context number. The help is a folder of HTML pages ("<number>.html", "index.html"
// for the contents, "helponhelp.html"); without the folder the help commands do nothing.

#include <QString>
#include <functional>

class QWidget;

namespace vrk {

// The help commands of the old help engine that the program uses.
enum HelpCommand { HELP_CONTEXT = 1, HELP_HELPONHELP = 4, HELP_FINDER = 11 };

class HelpService {
 public:
  // The folder of the pages; the help file "X.hlp" maps to the folder "X.help" beside it.
  static void SetHelpFile(const QString& hlpPath);
  static QString HelpFolder();

  // Whether the help pages are installed (their folder exists). The help controls are enabled
  // only then, so that none of them pretends to open help that is not there.
  static bool Installed();
  // Whether the page a command opens is there.
  static bool HasPage(HelpCommand command, int data = 0);

  // Opens the page of a command; false (and nothing visible) when there is no such page.
  static bool Help(HelpCommand command, int data = 0);
  static bool HelpContext(int context) { return Help(HELP_CONTEXT, context); }

  // A control's help context number (the property HelpContext); 0 when none.
  static void SetHelpContext(QWidget* widget, int context);
  static int HelpContextOf(const QWidget* widget);
  // The help context of a widget or of its nearest parent that has one.
  static int FindHelpContext(const QWidget* widget);

  // Replaces how a page is opened (tests record the path); empty restores the desktop opener.
  static void SetOpener(std::function<void(const QString& path)> opener);
};

}  // namespace vrk
