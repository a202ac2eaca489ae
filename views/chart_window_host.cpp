/*
 * Keeps the one host that views reach through Host(), with a plain static host answering while
 * none is installed.
 */
#include "views/chart_window_host.h"

#include "controls/dialogs.h"

namespace vrk {

namespace {

ChartWindowHost* g_host = nullptr;

}  // namespace

bool ChartWindowHost::ExecPrintDialog(QPrinter& printer) {
  return CurrentDialogs().ChoosePrinter(nullptr, printer);
}

ChartWindowHost& Host() {
  static ChartWindowHost plain;
  return g_host ? *g_host : plain;
}

void SetChartWindowHost(ChartWindowHost* host) {
  // The pointer is borrowed, so it must be reset before the installed host is destroyed.
  g_host = host;
}

}  // namespace vrk
