/*
 * A top-level text editor for one mask file: the text comes from a template or from disk, and
 * saving repairs its separator lines. Whatever would replace or close the text first goes through
 * AskToSave, which relies on the document's modified flag, so a load and a successful write both
 * clear that flag. Save, Save As and the question share WriteTo, and fileName_ decides whether
 * Save needs a dialog. The masks page is found through the session's registry; it supplies the
 * file pattern, and after a save its file list and buttons are refreshed.
 */
#include "settings/edit_mask.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <cerrno>
#include <cstring>

#include "controls/dialogs.h"
#include "controls/help_service.h"
#include "controls/string_table.h"
#include "platform/program_folder.h"
#include "platform/replace_file.h"
#include "platform/small_file.h"
#include "platform/system_error.h"
#include "session/session.h"
#include "settings/core/mask.h"
#include "settings/masks_page.h"

namespace vrk {

QString MaskFileFilter() {
  // Built once, on the first call, so the string table must be able to answer LoadStr by then. The
  // text is a run of label and pattern pairs divided by bars; callers put their own pair and a bar
  // in front, so it must neither start nor end with one.
  static const QString filter =
      LoadStr(89) + " (*.mFD;*.vma)|*.mFD;*.vma|" + LoadStr(91) + " (*.mGD;*.vmd)|*.mGD;*.vmd|" +
      LoadStr(92) + "(L)-SIN(*.mSR)|*.mSR|" + LoadStr(93) + "(L)-SIN(*.mSP)|*.mSP|" + LoadStr(92) +
      "(L)-O.131(*.m1R)|*.m1R|" + LoadStr(94) + " (*.mKN)|*.mKN|" + LoadStr(92) +
      "(f)-SIN(*.mFR)|*.mFR|" + LoadStr(93) + "(f)-SIN(*.mFP)|*.mFP|" + LoadStr(95) +
      " Z(f)(*.mFZ)|*.mFZ|" + LoadStr(96) + " (*.*)|*.*";
  return filter;
}

namespace {

// "short|long": the short part is the button's tip, the long one goes to the status bar.
void SetHint(QAction* a, const QString& hint) {
  // For "Новый файл|Создать новый файл" the bar is at index 10: left(10) gives the tip and mid(11)
  // the status text. A hint without a bar, as Save As has, serves as both.
  const int bar = hint.indexOf('|');
  a->setToolTip(bar < 0 ? hint : hint.left(bar));
  a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

}  // namespace

TForm_MaskEdit::TForm_MaskEdit(Session& session, QWidget* owner, const QString& programDir)
    : QMainWindow(owner, Qt::Window | Qt::WindowStaysOnTopHint), session_(session) {
  setObjectName("Form_MaskEdit");
  ProgramDir = programDir.isEmpty() ? QString::fromStdString(ProgramFolder()) + "/" : programDir;
  setWindowTitle(LoadStr(101));
  HelpService::SetHelpContext(this, 59);
  resize(560, 420);

  Memo = new QPlainTextEdit(this);
  Memo->setObjectName("Memo");
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setCentralWidget(Memo);

  // Each command is one QAction that the menus, the toolbar and the popup share, so enabling or
  // disabling it acts in all of them. The window is its parent and deletes it.
  auto action = [this](const char* name, const QString& text, QKeySequence key = {}) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
  };
  QStyle* st = style();
  New1 = action("New1", "&Новый", QKeySequence("Ctrl+N"));
  Open1 = action("Open1", "&Открыть", QKeySequence("Ctrl+O"));
  Close1 = action("Close1", "&Закрыть");
  Save1 = action("Save1", "&Сохранить", QKeySequence("Ctrl+S"));
  SaveAs1 = action("SaveAs1", "Сохранить &как...");
  Exit1 = action("Exit1", "&Выход");
  Undo1 = action("Undo1", "О&ткат назад", QKeySequence("Ctrl+Z"));
  Cut1 = action("Cut1", "Вы&резать", QKeySequence("Ctrl+X"));
  Copy1 = action("Copy1", "&Копировать", QKeySequence("Ctrl+C"));
  Paste1 = action("Paste1", "В&ставить", QKeySequence("Ctrl+V"));
  EditSelelctAll = action("EditSelelctAll", "Выделить все");
  New1->setIcon(st->standardIcon(QStyle::SP_FileIcon));
  Open1->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
  Save1->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
  SaveAs1->setIcon(st->standardIcon(QStyle::SP_DriveFDIcon));
  // Without a theme icon the buttons show their names.
  Cut1->setIcon(QIcon::fromTheme("edit-cut"));
  Copy1->setIcon(QIcon::fromTheme("edit-copy"));
  Paste1->setIcon(QIcon::fromTheme("edit-paste"));
  SetHint(New1, "Новый файл|Создать новый файл");
  SetHint(Open1, "Открыть|Открыть существующий файл");
  SetHint(Save1, "Сохранить|Сохранить файл");
  SetHint(SaveAs1, "Сохранить как");
  SetHint(Cut1, "Вырезать|Вырезать в ящик");
  SetHint(Copy1, "Копировать|Копировать в ящик");
  SetHint(Paste1, "Вставить|Вставить из ящика");
  // Close has no work of its own.
  Close1->setEnabled(false);

  QMenu* file = menuBar()->addMenu("&Файл");
  file->addActions({New1, Open1, Close1, Save1, SaveAs1});
  file->addSeparator();
  file->addAction(Exit1);
  QMenu* edit = menuBar()->addMenu("&Редактор");
  edit->addActions({Undo1, Cut1, Copy1, Paste1, EditSelelctAll});

  ToolBar1 = addToolBar("ToolBar1");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->addActions({New1, Open1, Save1, SaveAs1});
  ToolBar1->addSeparator();
  ToolBar1->addActions({Cut1, Copy1, Paste1});
  const std::pair<QAction*, const char*> buttons[] = {
      {New1, "NewButton"}, {Open1, "OpenButton"}, {Save1, "SaveButton"},  {SaveAs1, "SaveAsButton"},
      {Cut1, "CutButton"}, {Copy1, "CopyButton"}, {Paste1, "PasteButton"}};
  // widgetForAction gives null for an action without a toolbar widget, so names are set only on
  // buttons that exist.
  for (const auto& [a, name] : buttons)
    if (QWidget* w = ToolBar1->widgetForAction(a)) w->setObjectName(name);

  MemoPopup = new QMenu(Memo);
  MemoPopup->setObjectName("MemoPopup");
  MemoPopup->addActions({Cut1, Copy1, Paste1});
  // CustomContextMenu replaces the field's built-in menu with a signal; popup takes screen
  // coordinates, hence mapToGlobal.
  Memo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { MemoPopup->popup(Memo->mapToGlobal(p)); });

  // The status bar shows the hint of what the pointer is over.
  StatusBar1 = statusBar();
  StatusBar1->setObjectName("StatusBar1");

  connect(New1, &QAction::triggered, this, [this] { New1Click(); });
  connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
  connect(Save1, &QAction::triggered, this, [this] { Save1Click(); });
  connect(SaveAs1, &QAction::triggered, this, [this] { SaveAs1Click(); });
  connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
  connect(Undo1, &QAction::triggered, this, [this] { Undo1Click(); });
  connect(Cut1, &QAction::triggered, this, [this] { Cut1Click(); });
  connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
  connect(Paste1, &QAction::triggered, this, [this] { Paste1Click(); });
  connect(EditSelelctAll, &QAction::triggered, this, [this] { EditSelelctAllClick(); });

  // The registry entry must be set before SetButtons runs, because the page enables its New and
  // Edit buttons only when it finds the editor there.
  session_.Forms.Form_MaskEdit = this;
  if (TMasksPage* page = session_.Forms.MasksPage) page->SetButtons();
}

TForm_MaskEdit::~TForm_MaskEdit() {
  // Cleared only while the entry still names this window, so that deleting an older editor does
  // not unregister a newer one.
  if (session_.Forms.Form_MaskEdit == this) session_.Forms.Form_MaskEdit = nullptr;
}

bool TForm_MaskEdit::Modified() const {
  return Memo->document()->isModified();
}

void TForm_MaskEdit::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Centred on the first show only; a later show keeps the place the user gave the window.
  if (placed_) return;
  placed_ = true;
  if (QScreen* s = screen()) {
    QRect r = frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
  }
}

QString TForm_MaskEdit::Pattern() const {
  // The pattern of the kind chosen on the masks page, which the file dialogs then offer first;
  // without a page a pattern of kind 0 stands in.
  const TMasksPage* page = session_.Forms.MasksPage;
  return page ? page->SrcListMask() : QStringLiteral("*.mFD");
}

void TForm_MaskEdit::SetFileName(const QString& path) {
  fileName_ = path;
  setWindowTitle(path.isEmpty() ? LoadStr(101) : LoadStr(101) + ":" + path);
}

// Tells whether the current text may be dropped. An unmodified text needs no question, No lets the
// caller go on without saving, and Cancel stops it. Yes runs Save, which opens the Save As dialog
// for a text without a name, so cancelling that dialog stops the caller too.
TForm_MaskEdit::Go TForm_MaskEdit::AskToSave() {
  if (!Modified()) return Go::On;
  const int answer = CurrentDialogs().MessageBox(this, LoadStr(97), LoadStr(98),
                                                 MsgButtons::YesNoCancel, MsgIcon::Warning);
  if (answer == IdCancel) return Go::Stop;
  // A text that could not be saved is not dropped.
  if (answer == IdYes && !Save1Click()) return Go::Stop;
  return Go::On;
}

void TForm_MaskEdit::New1Click() {
  // The window is shown before the question, so the user sees the text the question is about.
  show();
  raise();
  activateWindow();
  if (AskToSave() == Go::Stop) return;
  const QString mask = LoadStr(95);
  // The template has six lines: a title and two section headings that begin with "==", one point
  // "0 0.0" under each heading, and a closing line of 27 "=" signs.
  Memo->setPlainText("==" + mask + " ________\n==" + LoadStr(99) + "\n      0      0.0\n==" +
                     LoadStr(100) + "\n      0      0.0\n" + QString(27, '='));
  // Without a name the next Save goes to Save As, so the new mask does not overwrite the file
  // edited before.
  SetFileName({});
  Memo->document()->setModified(false);
  Memo->setFocus();
}

void TForm_MaskEdit::Open1Click() {
  // The old text and its name stay until the new file has been read: a cancelled dialog or a read
  // error returns before the editor's content changes.
  if (AskToSave() == Go::Stop) return;
  const QString pattern = Pattern();
  FileDialogRequest req;
  // mid(2) drops the "*.", so "*.mFD" gives the default extension "mFD".
  req.defaultExt = pattern.mid(2);
  req.filter = pattern + "|" + pattern + "|" + MaskFileFilter();
  req.filterIndex = 1;
  req.folder = ProgramDir + "MASKS";
  const QString path = CurrentDialogs().OpenFile(this, req);
  if (path.isEmpty()) return;
  // A file far larger than a mask is refused before it is read.
  std::string bytes;
  long long size = 0;
  if (const int err = ReadSmallFile(path.toStdString(), kMaskFileLimit, bytes, &size)) {
    // EFBIG stands for a file over kMaskFileLimit and gets a text with its size and the limit;
    // other codes are worded by the system's error text.
    const bool tooLarge = err == EFBIG;
    CurrentDialogs().MessageBox(
        this,
        "Не удалось открыть файл '" + path + "': " +
            QString::fromStdString(tooLarge ? TooLargeFileText(size, kMaskFileLimit)
                                            : SystemErrorText(err)) +
            (tooLarge ? ".\nТакой файл не может быть маской: проверьте, что выбран нужный файл."
                      : ".\nПроверьте, что файл существует и доступен для чтения."),
        LoadStr(98), MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  show();
  raise();
  QStringList lines;
  for (const std::string& l : MaskTextLines(bytes)) lines << QString::fromStdString(l);
  Memo->setPlainText(lines.join('\n'));
  Memo->document()->setModified(false);
  SetFileName(path);
  Memo->setFocus();
}

// Writes the normalized text to path. Taking over the file name and refreshing the masks page are
// left to the callers; when it returns false the user has already seen the error.
bool TForm_MaskEdit::WriteTo(const QString& path) {
  std::vector<std::string> lines;
  // An empty editor still yields one empty line, since split keeps empty parts.
  for (const QString& l : Memo->toPlainText().split('\n')) lines.push_back(l.toStdString());
  NormalizeMaskText(lines);
  QStringList shown;
  for (const std::string& l : lines) shown << QString::fromStdString(l);
  // The repaired separators show in the editor as they are written.
  if (shown.join('\n') != Memo->toPlainText()) Memo->setPlainText(shown.join('\n'));
  if (const int err = WriteFileReplacing(path.toStdString(), MaskTextBytes(lines))) {
    CurrentDialogs().MessageBox(this,
                                "Не удалось записать файл '" + path +
                                    "': " + QString::fromStdString(SystemErrorText(err)) +
                                    ".\nТекст остался в редакторе; сохраните его под другим "
                                    "именем или в другой папке.",
                                LoadStr(98), MsgButtons::Ok, MsgIcon::Error);
    // The text exists only in the editor now, so it is marked as modified whatever the replacement
    // above did to the flag; a later New, Open or close then asks again.
    Memo->document()->setModified(true);
    return false;
  }
  Memo->document()->setModified(false);
  return true;
}

void TForm_MaskEdit::AfterSave() {
  TMasksPage* page = session_.Forms.MasksPage;
  if (!page) return;
  // The list is refilled first, since SetButtons enables the include buttons by the number of
  // files in it.
  page->UpdateSrcList();
  page->SetButtons();
}

bool TForm_MaskEdit::Save1Click() {
  // SaveAs1Click does its own refresh, and its result tells AskToSave whether the text reached the
  // disk.
  if (fileName_.isEmpty()) return SaveAs1Click();
  if (!WriteTo(fileName_)) return false;
  AfterSave();
  return true;
}

bool TForm_MaskEdit::SaveAs1Click() {
  const QString pattern = Pattern();
  FileDialogRequest req;
  req.title = LoadStr(102);
  req.defaultExt = pattern.mid(2);
  req.fileName = "noname";
  req.filter = pattern + "|" + pattern + "|" + MaskFileFilter();
  req.filterIndex = 1;
  req.folder = ProgramDir + "MASKS";
  const QString path = CurrentDialogs().SaveFile(this, req);
  if (path.isEmpty()) return false;
  if (!WriteTo(path)) return false;
  // The name is taken over only after the write succeeded, so a failed Save As leaves Save bound
  // to the former file.
  SetFileName(path);
  AfterSave();
  return true;
}

void TForm_MaskEdit::Exit1Click() {
  close();
}
void TForm_MaskEdit::Undo1Click() {
  Memo->undo();
}
void TForm_MaskEdit::Cut1Click() {
  Memo->cut();
}
void TForm_MaskEdit::Copy1Click() {
  Memo->copy();
}
void TForm_MaskEdit::Paste1Click() {
  Memo->paste();
}
void TForm_MaskEdit::EditSelelctAllClick() {
  Memo->selectAll();
}

bool TForm_MaskEdit::FormCloseQuery() {
  if (AskToSave() == Go::Stop) return false;
  // After No the text stays in the hidden editor; clearing the flag keeps the next New or Open
  // from asking about it again.
  Memo->document()->setModified(false);
  return true;
}

void TForm_MaskEdit::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery())
    event->accept();  // only hidden: the editor lives as long as the program
  else
    event->ignore();
}

}  // namespace vrk
