/*
 * Turns the font names and sizes of layouts into Qt fonts. The constructor resolves the families
 * of two font files and a fallback once; Family maps a name to one of these, and Font starts from
 * DefaultFont and changes what the spec sets. The application object must exist first, as Qt's
 * font database needs it.
 */
#include "qt/forms/FontCatalog.h"

#include <QFile>
#include <QFontDatabase>
#include <QMap>
#include <QMutex>

namespace {

constexpr float kDefaultPointSize = 8;

// Application fonts are process-wide: each file is added once, whatever the number of catalogs.
QString LoadFamily(const QString& path) {
  static QMutex mutex;
  static QMap<QString, QString> loaded;
  QMutexLocker lock(&mutex);
  auto found = loaded.find(path);
  if (found != loaded.end()) return *found;
  QString family;
  if (QFile::exists(path)) {
    int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty()) family = families.first();
  }
  // A missing or unusable file is remembered too, with an empty family: it is not tried again,
  // even if it appears later.
  loaded.insert(path, family);
  return family;
}

QString FallbackFamily() {
  const QString dejaVu = QStringLiteral("DejaVu Sans");
  if (QFontDatabase::hasFamily(dejaVu)) return dejaVu;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

FontCatalog::FontCatalog(const QString& wineFontDir)
    : smallFonts_(LoadFamily(wineFontDir + QStringLiteral("/small_fonts.ttf"))),
      tahoma_(LoadFamily(wineFontDir + QStringLiteral("/tahoma.ttf"))),
      fallback_(FallbackFamily()) {}

QString FontCatalog::Family(const QString& name) const {
  // An empty family means that its file gave none.
  auto either = [this](const QString& family) { return family.isEmpty() ? fallback_ : family; };
  if (name.compare(QStringLiteral("Small Fonts"), Qt::CaseInsensitive) == 0)
    return either(smallFonts_);
  if (name.compare(QStringLiteral("Tahoma"), Qt::CaseInsensitive) == 0 ||
      name.compare(QStringLiteral("MS Sans Serif"), Qt::CaseInsensitive) == 0)
    return either(tahoma_);
  // Other names go to Qt unchanged, which substitutes a family it does not have.
  return name;
}

QFont FontCatalog::DefaultFont() const {
  QFont font(Family(QStringLiteral("MS Sans Serif")));
  font.setPointSizeF(kDefaultPointSize);
  return font;
}

QFont FontCatalog::Font(const FontSpec& wanted) const {
  QFont font = DefaultFont();
  if (!wanted.Name.empty()) font.setFamily(Family(QString::fromStdString(wanted.Name)));
  // A size of 0 or less keeps the default 8 pt.
  if (wanted.Size > 0) font.setPointSizeF(wanted.Size);
  font.setWeight(QFont::Normal);
  return font;
}
