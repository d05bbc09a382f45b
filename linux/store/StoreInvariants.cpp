/*
 * Checks a store's key and value rows and returns the first broken rule as a sentence, or an empty
 * string when all hold. Broken runs the checks in turn and stops at the first complaint: the key
 * counter, then the key rows, which fill a map from key number to parent, then the tree and the
 * values, which both look keys up in that map. ReadKeys has to come before those two, since the
 * map is complete only once it has returned empty.
 */
#include "linux/store/StoreInvariants.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "linux/store/KeyNames.h"
#include "linux/store/SqliteRegistryRoots.h"
#include "linux/store/SqliteStatement.h"

namespace {

using KeyNames::Fold;
using KeyNames::kMaxKeyName;
using KeyNames::kMaxValueName;

// Far below the last row number, so that new keys always find one to take.
constexpr int64_t kMaxRow = int64_t{1} << 62;

bool PathName(const std::string& name) {
  // The explicit length 2 keeps the NUL in the searched set; taken as a plain C string, the
  // literal would end after the backslash.
  return !name.empty() && name.size() <= kMaxKeyName &&
         name.find_first_of(std::string_view("\\\0", 2)) == std::string::npos;
}

// Every key's parent, roots included (0 for none); the first broken rule of a single row, if any.
std::string ReadKeys(SqliteDatabase& db, std::unordered_map<int64_t, int64_t>& parents) {
  SqliteStatement rows(db,
                       "SELECT id, parent, typeof(parent), name, fold, typeof(name) = 'text' AND "
                       "typeof(fold) = 'text' AND typeof(class) = 'text' FROM keys");
  size_t roots = 0;
  while (rows.Step()) {
    const int64_t id = rows.Int(0);
    const bool hasParent = rows.Bytes(2) != "null";
    const std::string name = rows.Bytes(3);
    if (rows.Int(5) == 0 || (hasParent && rows.Bytes(2) != "integer"))
      return "key " + std::to_string(id) + " has a column of the wrong type";
    if (rows.Bytes(4) != Fold(name)) return "key " + std::to_string(id) + " is folded wrongly";
    if (id > kMaxRow) return "key " + std::to_string(id) + " leaves no number for a new key";
    if (!hasParent) {
      const SqliteRegistryRoot* root = nullptr;
      for (const SqliteRegistryRoot& r : kSqliteRegistryRoots)
        if (SqliteRegistryRoot::RowOf(r.handle) == id) root = &r;
      if (root == nullptr || name != root->name)
        return "key " + std::to_string(id) + " has no parent but is no root";
      ++roots;
    } else if (!PathName(name) || SqliteRegistryRoot::IsRootRow(id)) {
      return "key " + std::to_string(id) + " cannot be named in a path or stands for a root";
    }
    parents.emplace(id, hasParent ? rows.Int(1) : 0);
  }
  // Each key counted matched a root by number and name, so a smaller count means that a root's row
  // is absent.
  if (roots != std::size(kSqliteRegistryRoots)) return "a root key is missing";
  return {};
}

// Follows each key's parents up to a root, remembering the depth of every key on the way, so
// that each row is passed once: a missing parent, a loop or too deep a tree is found within
// kMaxDepth steps of any key.
std::string CheckTree(const std::unordered_map<int64_t, int64_t>& parents) {
  std::unordered_map<int64_t, int> depth;
  std::vector<int64_t> way;
  for (const auto& [id, parent] : parents) {
    way.clear();
    int64_t at = id;
    int known = -1;
    while (true) {
      if (auto found = depth.find(at); found != depth.end()) {
        known = found->second;
        break;
      }
      auto row = parents.find(at);
      if (row == parents.end()) return "key " + std::to_string(id) + " hangs below a missing key";
      way.push_back(at);
      if (row->second == 0) break;
      // A key at depth 512 puts 513 entries on the way, but the last is its root, which has
      // already left the loop; a 513th entry that still has a parent is too deep. Loops end here
      // too, because depths are recorded only after a climb has reached a root.
      if (way.size() > static_cast<size_t>(StoreInvariants::kMaxDepth))
        return "key " + std::to_string(id) + " lies in a loop or too deep";
      at = row->second;
    }
    // Walks back down from the top: with 1 a root and way {7, 3, 1}, known goes from -1 to 0, 1
    // and 2. A short way can still fail by joining a deep branch: three keys below a known depth
    // of 510 would reach 513.
    for (size_t i = way.size(); i-- > 0;) {
      if (known + 1 > StoreInvariants::kMaxDepth)
        return "key " + std::to_string(id) + " lies in a loop or too deep";
      depth[way[i]] = ++known;
    }
  }
  return {};
}

std::string CheckValues(SqliteDatabase& db, const std::unordered_map<int64_t, int64_t>& parents) {
  // The cast to BLOB makes length count bytes, where for text it would count characters.
  SqliteStatement rows(
      db,
      "SELECT id, key, name, fold, typeof(name) = 'text' AND typeof(fold) = "
      "'text' AND typeof(type) = 'integer' AND type BETWEEN 0 AND 4294967295 AND "
      "typeof(data) IN ('blob', 'text'), length(CAST(data AS BLOB)) FROM keyvalues");
  while (rows.Step()) {
    const std::string what = "value " + std::to_string(rows.Int(0));
    const std::string name = rows.Bytes(2);
    if (rows.Int(4) == 0) return what + " has a column of the wrong type";
    if (parents.count(rows.Int(1)) == 0) return what + " belongs to a missing key";
    if (name.size() > kMaxValueName || rows.Bytes(3) != Fold(name))
      return what + " has a name that cannot be asked for";
    if (static_cast<uint64_t>(rows.Int(5)) > StoreInvariants::kMaxValueBytes)
      return what + " is larger than a registry value may be";
  }
  return {};
}

}  // namespace

// SQLite's counter of the key table's numbers, which a new key's number follows.
std::string CheckCounter(SqliteDatabase& db) {
  SqliteStatement counter(db,
                          "SELECT typeof(seq) = 'integer' AND seq BETWEEN 0 AND ?1 FROM "
                          "sqlite_sequence WHERE name = 'keys'");
  counter.Bind(1, kMaxRow);
  // No row for the table means no step, which passes.
  while (counter.Step())
    if (counter.Int(0) == 0) return "the key counter leaves no number for a new key";
  return {};
}

std::string StoreInvariants::Broken(SqliteDatabase& db) {
  std::unordered_map<int64_t, int64_t> parents;
  std::string broken = CheckCounter(db);
  if (broken.empty()) broken = ReadKeys(db, parents);
  if (broken.empty()) broken = CheckTree(parents);
  if (broken.empty()) broken = CheckValues(db, parents);
  return broken;
}
