#pragma once
// TForm_MaskEdit: the mask editor "Редактор масок", a plain text editor for one mask file that
// makes a new mask from a template, opens one, and on saving repairs the separator lines the
// mask reader needs.
#include <QMainWindow>
#include <QString>

class QAction;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QToolBar;

namespace vrk {

class Session;

// The file-dialog filter of all mask kinds.
QString MaskFileFilter();

class TForm_MaskEdit : public QMainWindow {
  Q_OBJECT
 public:
  // programDir: the program folder with a trailing slash (empty: the platform's). Joins the
  // session's registry, where the masks page finds it.
  explicit TForm_MaskEdit(Session& session, QWidget* owner = nullptr,
                          const QString& programDir = {});
  ~TForm_MaskEdit() override;

  QString ProgramDir;
  // The file Save writes; empty while the text has none.
  QString FileName() const { return fileName_; }
  bool Modified() const;

  void New1Click();
  void Open1Click();
  // True when the text was written.
  bool Save1Click();
  bool SaveAs1Click();
  void Exit1Click();
  void Undo1Click();
  void Cut1Click();
  void Copy1Click();
  void Paste1Click();
  void EditSelelctAllClick();
  // Whether the window may close (asks about an unsaved text).
  bool FormCloseQuery();

  QPlainTextEdit* Memo;
  QMenu* MemoPopup;
  QToolBar* ToolBar1;
  QStatusBar* StatusBar1;
  QAction *New1, *Open1, *Close1, *Save1, *SaveAs1, *Exit1;
  QAction *Undo1, *Cut1, *Copy1, *Paste1, *EditSelelctAll;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  enum class Go { On, Stop };
  Go AskToSave();
  bool WriteTo(const QString& path);
  void SetFileName(const QString& path);
  QString Pattern() const;
  void AfterSave();
  Session& session_;
  QString fileName_;
  bool placed_ = false;
};

}  // namespace vrk
