#include <gtest/gtest.h>

#include <QImage>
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
  QtIconHandles handles;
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
    EXPECT_EQ(icon->availableSizes(), QList<QSize>{QSize(32, 32)}) << i;
  }
  EXPECT_EQ(seen.size(), 10u) << "unique within the process";
  EXPECT_EQ(handles.Find(0), nullptr);
  for (int32_t bad : {0, 6, -1}) {
    try {
      list.Picture(bad);
      ADD_FAILURE() << bad;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), 35600) << bad;
    }
  }
  try {
    QtImageList missing(Icons({"1.png", "nothing.png"}), handles);
    ADD_FAILURE() << "missing picture";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), 326);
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
  auto lit = [](const QImage& image, QPoint p) { return qGray(image.pixel(p)) > 128; };
  const bool expected[5][2] = {
      {false, false}, {true, false}, {false, true}, {true, true}, {false, false}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(lit(images[i], rear), expected[i][0]) << "image " << i + 1 << " rear";
    EXPECT_EQ(lit(images[i], front), expected[i][1]) << "image " << i + 1 << " front";
  }
  const QRgb centre = images[4].pixel(16, 16);
  EXPECT_GT(qRed(centre), 200);
  EXPECT_LT(qGreen(centre), 80);
}

}  // namespace
