#pragma once

// TPanel: a sunken text panel with a caption and a background colour, as the status and
// information bars use them.

#include <QColor>
#include <QLabel>

namespace vrk {

class TPanel : public QLabel {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* owner = nullptr, int width = 0);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }

  QColor Color() const;
  void SetColor(const QColor& color);
};

}  // namespace vrk
