/*
 * Checks the image list from three sides: the handles it gives out, the sizes inside each icon,
 * and the embedded pictures themselves. Handles come from a table shared between lists, and
 * looking one up in that table leads back to an icon. The pixel tests go around the handles and
 * load an icon or a resource by name.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <set>

#include "qt/forms/QtIconHandles.h"
#include "qt/forms/QtImageList.h"
#include "resources/Resources.h"
#include "runtime/RuntimeError.h"
#include "support/QtTestSupport.h"

namespace {

ControlLayout Icons(std::vector<std::string> names) {
  return ControlBuilder::ImageList("ImageList1", "Main", std::move(names));
}

const std::vector<std::string> kFive = {"1.png", "2.png", "3.png", "4.png", "5.png"};

TEST(QtImageListTest, HandlesAreStableAndUniqueAndNamePictures) {
  auto runtime = MakeRuntime();
  // Declared before the lists that are given it, so it is destroyed after them.
  QtIconHandles handles;
  // Two lists with the same names on one table: the same picture must still get a different handle
  // in each list, 5 + 5 = 10 in the set below.
  QtImageList list(Icons(kFive), handles), other(Icons(kFive), handles);
  ASSERT_EQ(list.Count(), 5);
  std::set<int32_t> seen;
  for (int32_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(list.Picture(i), list.Picture(i)) << i;
    EXPECT_NE(list.Picture(i), 0) << i;
    seen.insert(list.Picture(i));
    seen.insert(other.Picture(i));
    const QIcon* icon = handles.Find(list.Picture(i));
    ASSERT_NE(icon, nullptr) << i;
    QList<QSize> sizes = icon->availableSizes();
    // Sorted by width so that the test does not depend on the order in which Qt reports the sizes.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    const QList<QSize> expected = {{16, 16}, {20, 20}, {22, 22}, {24, 24},
                                   {32, 32}, {48, 48}, {64, 64}};
    EXPECT_EQ(sizes, expected) << i;
  }
  EXPECT_EQ(seen.size(), 10u) << "unique within the process";
  EXPECT_EQ(handles.Find(0), nullptr);
  // Indexes run from 1 to 5, so these lie just below, just above and well outside the range.
  // ADD_FAILURE is reached only if the call does not throw.
  for (int32_t bad : {0, 6, -1}) {
    try {
      list.Picture(bad);
      ADD_FAILURE() << bad;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), 35600) << bad;
    }
  }
  // One unknown name makes the constructor itself throw, although the name before it is good.
  try {
    QtImageList missing(Icons({"1.png", "nothing.png"}), handles);
    ADD_FAILURE() << "missing picture";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), 326);
  }
}

// Every size is a picture of its own, handed out unscaled: at 64 px each pixel of the 32 px
// picture doubled, at 48 px each of the 24 px one; no size has a colour its picture lacks (a
// resampled picture would have blends of its neighbours).
TEST(QtImageListTest, EverySizeIsItsOwnPictureUnscaled) {
  auto runtime = MakeRuntime();
  const QIcon icon = QtImageList::LoadIcon("4.png");
  auto at = [&](int size) {
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
  };
  // The colours of the 32 px picture stand as the reference for all seven sizes; a blend made by
  // resampling would not be among them.
  const std::set<QRgb> palette = [&] {
    std::set<QRgb> colours;
    const QImage picture = at(32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) colours.insert(picture.pixel(x, y));
    return colours;
  }();
  for (int size : {16, 20, 22, 24, 32, 48, 64}) {
    const QImage image = at(size);
    // Stops the test before the loops read pixels beyond a picture that came out smaller than
    // asked.
    ASSERT_EQ(image.size(), QSize(size, size)) << size;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        ASSERT_TRUE(palette.count(image.pixel(x, y)))
            << size << " px at " << x << "," << y << ": " << std::hex << image.pixel(x, y);
  }
  // Integer division maps each 2 x 2 block to one source pixel: 4, 6 and 5, 7 in the 64 px picture
  // must both equal 2, 3 in the 32 px one.
  for (const auto& [big, small] : {std::pair{64, 32}, std::pair{48, 24}}) {
    const QImage large = at(big), half = at(small);
    for (int y = 0; y < big; ++y)
      for (int x = 0; x < big; ++x)
        ASSERT_EQ(large.pixel(x, y), half.pixel(x / 2, y / 2)) << big << " px at " << x << "," << y;
  }
}

// The pictures themselves: 32 x 32 with a transparent background; the lit screens are
// brighter than the dark ones where each screen sits, and the fifth has red over them.
TEST(QtImageListTest, IconPicturesShowTheirStates) {
  auto runtime = MakeRuntime();
  std::vector<QImage> images;
  for (const std::string& name : kFive) {
    auto data = FindResource("ICON", name);
    ASSERT_TRUE(data) << name;
    QImage image;
    ASSERT_TRUE(image.loadFromData(data->data(), static_cast<int>(data->size()))) << name;
    EXPECT_EQ(image.size(), QSize(32, 32)) << name;
    EXPECT_TRUE(image.hasAlphaChannel()) << name;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << name << ": transparent corner";
    images.push_back(image.convertToFormat(QImage::Format_ARGB32));
  }
  const QPoint rear(22, 7), front(10, 18);  // inside each screen's glass
  // Lit means a grey value above 128, the middle of the range, so the exact screen colours may
  // change without breaking the test.
  auto lit = [](const QImage& image, QPoint p) { return qGray(image.pixel(p)) > 128; };
  // Rear, then front, for each picture: none lit, rear only, front only, both, and none again for
  // the fifth.
  const bool expected[5][2] = {
      {false, false}, {true, false}, {false, true}, {true, true}, {false, false}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(lit(images[i], rear), expected[i][0]) << "image " << i + 1 << " rear";
    EXPECT_EQ(lit(images[i], front), expected[i][1]) << "image " << i + 1 << " front";
  }
  // Index 4 is the fifth picture. Its screens are both dark like those of the first, so the red at
  // its centre is what tells the two apart.
  const QRgb centre = images[4].pixel(16, 16);
  EXPECT_GT(qRed(centre), 200);
  EXPECT_LT(qGreen(centre), 80);
}

}  // namespace
