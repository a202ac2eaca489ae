/*
 * Renders a label and a radio group into images and judges them by where each colour appears.
 * Paint gives a widget a palette in which every drawing role has its own colour, Render draws it
 * off screen, and BoxOf finds the rectangle that a colour covers. The last test needs no image: it
 * counts click signals.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QPainter>

#include "controls/label3d.h"
#include "controls/radiogroup_border.h"

namespace vrk {
namespace {

// Bounds with inclusive edges. The start values lie beyond any image, so the first matching pixel
// sets all four edges, and right stays -1 if nothing matched.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// Matches the exact colour only, so blended edge pixels would not count.
Box BoxOf(const QImage& image, QColor color) {
  Box b;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == color) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

const QColor kShadow(0, 0, 255), kLight(255, 0, 0), kFont(0, 255, 0), kBack(0, 0, 0),
    kGrey(128, 128, 128);

// Only prepares the widget; nothing is drawn here. It also resizes to 200 by 60, so a test that
// wants another size must resize afterwards.
void Paint(QWidget& w, QPalette pal) {
  pal.setColor(QPalette::Dark, kShadow);
  pal.setColor(QPalette::Light, kLight);
  pal.setColor(QPalette::Window, kBack);
  pal.setColor(QPalette::Active, QPalette::WindowText, kFont);
  // A widget outside the active window takes its colours from the Inactive group, so both groups
  // need the font colour.
  pal.setColor(QPalette::Inactive, QPalette::WindowText, kFont);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, kGrey);
  w.setPalette(pal);
  QFont f("DejaVu Sans", 20, QFont::Bold);
  // Smoothed glyph edges would mix colours and shift the boxes that BoxOf measures.
  f.setStyleStrategy(QFont::NoAntialias);
  w.setFont(f);
  w.setContentsMargins(4, 4, 4, 4);
  w.resize(200, 60);
}

QImage Render(QWidget& w) {
  QImage image(w.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  // DrawChildren without DrawWindowBackground keeps Qt from filling the background itself. White
  // pixels that remain are therefore ones the widget did not paint.
  w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(Label3D, EnabledLabelDrawsThreePassesOffsetByOnePixel) {
  for (TLabel3DStyle style : {lsLowered, lsRaised}) {
    TLabel3D label;
    label.setText("VRK");
    label.SetStyle(style);
    Paint(label, label.palette());
    const QImage image = Render(label);
    const Box text = BoxOf(image, kFont);
    const QColor above = style == lsLowered ? kShadow : kLight;
    const QColor below = style == lsLowered ? kLight : kShadow;
    const Box upLeft = BoxOf(image, above), downRight = BoxOf(image, below);
    ASSERT_FALSE(text.Empty());
    ASSERT_FALSE(upLeft.Empty()) << "style " << style;
    ASSERT_FALSE(downRight.Empty()) << "style " << style;
    // The text covers much of the two shifted passes, so only the edges that stick out are
    // compared: left and top for one, right and bottom for the other.
    EXPECT_EQ(upLeft.left, text.left - 1);
    EXPECT_EQ(upLeft.top, text.top - 1);
    EXPECT_EQ(downRight.right, text.right + 1);
    EXPECT_EQ(downRight.bottom, text.bottom + 1);
    EXPECT_EQ(image.pixelColor(199, 59), kBack);  // the background is filled
  }
}

TEST(Label3D, DisabledLabelDrawsOnceInGrey) {
  TLabel3D label;
  label.setText("VRK");
  Paint(label, label.palette());
  label.setEnabled(false);
  const QImage image = Render(label);
  EXPECT_FALSE(BoxOf(image, kGrey).Empty());
  EXPECT_TRUE(BoxOf(image, kShadow).Empty());
  EXPECT_TRUE(BoxOf(image, kLight).Empty());
  EXPECT_TRUE(BoxOf(image, kFont).Empty());
  ASSERT_EQ(label.TextPasses().size(), 1u);
}

TEST(Label3D, TransparentLabelLeavesTheBackground) {
  TLabel3D label;
  label.setText("V");
  Paint(label, label.palette());
  label.Transparent = true;
  const QImage image = Render(label);
  EXPECT_EQ(image.pixelColor(199, 59), QColor(Qt::white));
}

TEST(RadioGroupBorder, FrameIsOptionalAndTheCaptionStays) {
  TRadioGroup_Border group;
  group.SetCaption("Mode");
  group.SetItems({"A", "B"});
  Paint(group, group.palette());
  group.resize(200, 120);
  const QImage framed = Render(group);
  EXPECT_FALSE(BoxOf(framed, kShadow).Empty());
  EXPECT_FALSE(BoxOf(framed, kLight).Empty());

  group.SetBorder(false);
  const QImage bare = Render(group);
  // Only the frame used these colours: the right edge column shows neither now.
  for (int y = 0; y < bare.height(); ++y) {
    EXPECT_NE(bare.pixelColor(bare.width() - 1, y), kShadow) << y;
    EXPECT_NE(bare.pixelColor(bare.width() - 2, y), kLight) << y;
  }
  const Box caption = BoxOf(bare, kFont);
  ASSERT_FALSE(caption.Empty());
  EXPECT_GE(caption.left, 8);
  EXPECT_EQ(bare.pixelColor(7 + 1, caption.top), kBack);  // caption drawn over the background
}

TEST(RadioGroupBorder, ItemIndexRunsTheClickHandler) {
  TRadioGroup_Border group;
  group.SetItems({"A", "B", "C"});
  int clicks = 0;
  QObject::connect(&group, &TRadioGroup_Border::Click, [&] { ++clicks; });
  group.SetItemIndex(1);
  EXPECT_EQ(group.ItemIndex(), 1);
  group.Button(2)->click();
  EXPECT_EQ(group.ItemIndex(), 2);
  group.SetItemIndex(-1);
  EXPECT_EQ(group.ItemIndex(), -1);
  EXPECT_FALSE(group.Button(2)->isChecked());
  // One click each for selecting index 1, pressing button 2 and clearing the selection with -1.
  EXPECT_EQ(clicks, 3);
}

}  // namespace
}  // namespace vrk
