#pragma once

// TRadioGroup_Border: a radio group whose frame can be switched off.

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

class QGridLayout;

namespace vrk {

class TRadioGroup_Border : public QWidget {
  Q_OBJECT

 public:
  explicit TRadioGroup_Border(QWidget* owner = nullptr);

  bool GetBorder() const { return border_; }
  void SetBorder(bool border);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);

  QStringList Items() const { return items_; }
  void SetItems(const QStringList& items);

  int Columns() const { return columns_; }
  void SetColumns(int columns);

  // -1 when no button is checked.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

  // Without Ctl3D the frame is one line in the window-frame colour.
  bool Ctl3D = true;

  QAbstractButton* Button(int index) const;

 signals:
  // OnClick: the checked item changed, from the user or from code.
  void Click();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Rebuild();

  bool border_ = true;
  QString caption_;
  QStringList items_;
  int columns_ = 1;
  int itemIndex_ = -1;
  QButtonGroup group_;
  QGridLayout* layout_;
};

}  // namespace vrk
