#pragma once

#include <cstdint>
#include <memory>

#include "platform/Surface.h"
#include "runtime/Collection.h"

// Draws the newest 100 samples of a collection as a line graph on a fixed scale: 100 at the top
// of the plotting area, 0 on its bottom edge, oldest at the left.
class clsLineGraph {
 public:
  void GridColor(uint32_t lngNewValue) { mGridColor = lngNewValue; }
  uint32_t GridColor() const { return mGridColor; }
  void GridVisible(bool NewValue) { mGridVisible = NewValue; }
  bool GridVisible() const { return mGridVisible; }
  void BorderColor(uint32_t lngNewValue) { mBorderColor = lngNewValue; }
  uint32_t BorderColor() const { return mBorderColor; }
  void BorderSize(int16_t NewValue) { mBorderSize = NewValue; }
  int16_t BorderSize() const { return mBorderSize; }
  void PicForeground(uint32_t lngNewValue) { mPicForeground = lngNewValue; }
  uint32_t PicForeground() const { return mPicForeground; }
  void PicBackground(uint32_t lngNewValue) { mPicBackground = lngNewValue; }
  uint32_t PicBackground() const { return mPicBackground; }
  void DataCollection(std::shared_ptr<Collection<int32_t>> objNewValue) {
    mDataCollection = std::move(objNewValue);
  }
  std::shared_ptr<Collection<int32_t>> DataCollection() const { return mDataCollection; }
  void PictureBox(std::shared_ptr<Surface> objNewValue) { mPictureBox = std::move(objNewValue); }
  std::shared_ptr<Surface> PictureBox() const { return mPictureBox; }

  // Clears the surface and draws border, grid and line. Any failure ends the call quietly and
  // leaves what was drawn until then.
  void Draw() noexcept;

 private:
  void DrawSteps();
  void DrawBorder(Surface& pic, int16_t s) const;
  void DrawGrid(Surface& pic) const;
  void DrawLine(Surface& pic, Collection<int32_t>& data) const;
  double Plotted(float extent) const;

  std::shared_ptr<Surface> mPictureBox;
  std::shared_ptr<Collection<int32_t>> mDataCollection;
  uint32_t mPicBackground = 0;
  uint32_t mPicForeground = 0;
  int16_t mBorderSize = 0;
  uint32_t mBorderColor = 0;
  bool mGridVisible = false;
  uint32_t mGridColor = 0;
};
