/*
 * Decodes PNG resources into icons and files them in a shared handle table, so callers pass
 * pictures around as numbers.
 */
#include "qt/forms/QtImageList.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include "qt/forms/QtIconHandles.h"
#include "resources/Resources.h"
#include "runtime/RuntimeError.h"

QIcon QtImageList::LoadIcon(const std::string& name) {
  auto data = FindResource("ICON", name);
  if (!data) Raise(ErrorNumber::ResourceNotFound);
  // Wraps the resource's bytes without copying them, so `data` must outlive the read below.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data->data()),
                                             static_cast<qsizetype>(data->size()));
  QBuffer buffer(&bytes);
  // Qt reads PNG itself; told the format and not to guess it, it loads no image format plugin.
  QImageReader reader(&buffer, "png");
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) Raise(ErrorNumber::ResourceNotFound);
  // A QPixmap needs the application object, so no icon can be loaded before that exists.
  return QIcon(QPixmap::fromImage(image));
}

QtImageList::QtImageList(const ControlLayout& layout, QtIconHandles& icons) {
  for (const std::string& name : layout.Images) handles_.push_back(icons.Add(LoadIcon(name)));
}

int32_t QtImageList::Picture(int32_t index) const {
  // Indexes count from 1: with three images, 3 gives handles_[2], while 0 and 4 raise.
  if (index < 1 || index > Count()) Raise(ErrorNumber::ImageIndexOutOfBounds);
  return handles_[static_cast<size_t>(index - 1)];
}
