// The frequency table window's HTML report of its grid (Ctrl+W).
#include <QFile>
#include <QFileInfo>

#include "controls/dialogs.h"
#include "controls/string_table.h"
#include "platform/code_page.h"
#include "platform/replace_file.h"
#include "views/keys.h"
#include "views/table_graph.h"

namespace vrk {

QString TableReportText(const TableParamGrid& grid, const QString& date, const QString& time,
                        const QString& caption) {
  QString out;
  out += "<HTML>";
  out += "<HEAD>";
  // The charset named here must match the encoding SaveTableHtml converts the text to,
  // Windows-1251; changing one alone would show Cyrillic captions as garbage.
  out += "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">";
  out += "</HEAD>";
  out += "<BODY>";
  out += "<h4 align=center>" + date.toHtmlEscaped() + " " + time.toHtmlEscaped() + " " +
         caption.toHtmlEscaped() + "</h4>";
  out += "<table align=center border=\"1\" cellpadding=\"1\" width=\"100%\">";
  for (int row = 0; row < grid.RowCount(); ++row) {
    out += "<tr>";
    // Cell takes the column first. Escaping turns a cell such as "<5" into "&lt;5", so its text
    // can't open a tag.
    for (int col = 0; col < grid.ColCount(); ++col)
      out += "<td align=center>" + grid.Cell(col, row).toHtmlEscaped() + "</td>";
  }
  out += "</table>";
  out += "</BODY>";
  out += "</HTML>\n";
  return out;
}

void TTable_Graph::KeySaveTable(int key, int shift) {
  if (!(shift & ssCtrl) || key != 'W') return;
  QString name;
  if (AskTableFileName(name) && !name.isEmpty()) SaveTableHtml(name);
}

// The return value decides, not name: on cancel name is empty, or holds the last path whose
// replacement was declined, and the result is false.
bool TTable_Graph::AskTableFileName(QString& name) {
  QString chosen;
  FileDialogRequest req;
  req.title = LoadStr(412);
  req.defaultExt = "html";
  req.filter = LoadStr(279) + "( *.html)|*.html";
  req.folder = ProgramDir + "REPORT";
  // Declining to replace an existing file opens the dialog again; only an empty path or an
  // accepted one ends the loop.
  for (;;) {
    const QString path = CurrentDialogs().SaveFile(this, req);
    if (path.isEmpty()) {
      name = chosen;
      return false;
    }
    chosen = path;
    // Only the file's own name decides whether it has an extension, not its folders'.
    if (!QFileInfo(chosen).fileName().contains('.')) chosen += ".html";
    // The old report stays until the new one has been written in full.
    if (QFileInfo::exists(chosen) && !AskReplaceFile(this, chosen)) continue;
    name = chosen;
    return true;
  }
}

// The whole report is built and encoded in memory before the file is touched. A nonzero result
// from the write brings up a warning, and nothing is returned to the caller.
void TTable_Graph::SaveTableHtml(const QString& name) {
  const QString text =
      TableReportText(*Table_Param, Host().DatePanelText(), Host().TimePanelText(), windowTitle());
  const std::string bytes = FromUtf8(text.toStdString(), CodePage::Windows1251);
  if (WriteFileReplacing(QFile::encodeName(name).toStdString(), bytes) != 0)
    CurrentDialogs().MessageBox(this, LoadStr(413), LoadStr(5), MsgButtons::Ok, MsgIcon::Warning);
}

}  // namespace vrk
