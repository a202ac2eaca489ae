#pragma once

// TLabel3D: a label whose text is drawn engraved (lsLowered) or embossed (lsRaised).

#include <QColor>
#include <QLabel>
#include <QPoint>
#include <vector>

namespace vrk {

enum TLabel3DStyle { lsLowered = 0, lsRaised = 1 };

class TLabel3D : public QLabel {
  Q_OBJECT

 public:
  explicit TLabel3D(QWidget* owner = nullptr);

  TLabel3DStyle Style() const { return style_; }
  void SetStyle(TLabel3DStyle style);

  // A transparent label leaves its background unpainted.
  bool Transparent = false;
  // Whether "&" marks an accelerator character.
  bool ShowAccelChar = true;

  struct Pass {
    QPoint offset;
    QColor color;
  };
  // The passes that draw the text, in order: two offset passes for an enabled label, then the
  // text itself in the font colour (grey text when disabled).
  std::vector<Pass> TextPasses() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DoDrawText1(QPainter& painter);

  TLabel3DStyle style_ = lsLowered;
};

}  // namespace vrk
