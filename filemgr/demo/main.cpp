// vrkfm-demo: two file lists side by side over local folders, mounted network shares and an
// instrument's flash disk on a COM port.
#include <QApplication>
#include <cstdio>

#include "filemgr/demo/demo_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vrk::fm::PrepareDemoApplication();
  const QStringList args = QApplication::arguments().mid(1);
  if (args.contains("--help") || args.contains("-h") || args.size() > 2) {
    std::fputs(
        "usage: vrkfm-demo [LEFT [RIGHT]]\n"
        "  LEFT, RIGHT: what each pane shows first: a folder, or \"Порт:N\" for the instrument\n"
        "  on COM N (mapped by VRK_COMN or the [Ports] section of Vrkwin.ini); by default the\n"
        "  mount of the current directory.\n",
        args.size() > 2 ? stderr : stdout);
    return args.size() > 2 ? 2 : 0;
  }
  vrk::fm::TFileManagerDemo window;
  window.show();
  window.Start(args.value(0), args.value(1));
  return app.exec();
}
