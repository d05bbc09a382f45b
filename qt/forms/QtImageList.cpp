/*
 * Decodes the program's PNG icon resources into icons and files each under a handle. The
 * constructor runs LoadIcon for every image the layout names and keeps the handles in that order,
 * and Picture turns an index into one of them. A missing or unreadable picture raises at once, so
 * the order never has a gap.
 */
#include "qt/forms/QtImageList.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>
#include <span>

#include "qt/forms/QtIconHandles.h"
#include "resources/Resources.h"
#include "runtime/RuntimeError.h"

namespace {

// Qt reads PNG itself; told the format and not to guess it, it loads no image format plugin.
QImage ReadPng(std::span<const uint8_t> data) {
  // fromRawData does not copy, so the resource's bytes must stay in place until read() below has
  // decoded them.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                             static_cast<qsizetype>(data.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "png");
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) Raise(ErrorNumber::ResourceNotFound);
  return image;
}

// "1.png" at 16 px is "1@16.png".
std::string SizedName(const std::string& name, int size) {
  // Without a dot rfind gives npos, which min cuts to the length: "icon" at 16 becomes "icon@16".
  const size_t dot = std::min(name.rfind('.'), name.size());
  return name.substr(0, dot) + '@' + std::to_string(size) + name.substr(dot);
}

}  // namespace

QIcon QtImageList::LoadIcon(const std::string& name) {
  auto data = FindResource("ICON", name);
  if (!data) Raise(ErrorNumber::ResourceNotFound);
  QIcon icon(QPixmap::fromImage(ReadPng(*data)));
  for (int size : kOtherSizes)
    if (auto sized = FindResource("ICON", SizedName(name, size)))
      icon.addPixmap(QPixmap::fromImage(ReadPng(*sized)));
  return icon;
}

QtImageList::QtImageList(const ControlLayout& layout, QtIconHandles& icons) {
  for (const std::string& name : layout.Images) handles_.push_back(icons.Add(LoadIcon(name)));
}

int32_t QtImageList::Picture(int32_t index) const {
  // Indexes count from 1: of three pictures, 0 and 4 both raise.
  if (index < 1 || index > Count()) Raise(ErrorNumber::ImageIndexOutOfBounds);
  return handles_[static_cast<size_t>(index - 1)];
}
