#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Registry.h"

// What an implementation of the registry functions does where Windows does otherwise. Windows
// does none of the first six; the last three are Wine 8's as measured here, which Windows has
// not been asked about. Wine 8 does them all.
struct RegistryDifferences {
  bool valuesSortedByName = false;          // values enumerate by name, not in creation order
  bool subkeysSortedLowerCase = false;      // subkeys sort by their names folded to lower case
  bool acceptsDoubledBackslash = false;     // an empty name inside a subkey path is passed over
  bool accepts256CharacterNames = false;    // a key name may be one byte longer than 255
  bool appendsNulToBareString = false;      // REG_SZ data stored without its NUL gets one
  bool createsWithoutTheRight = false;      // a subkey is made below a handle without that right
  bool clearsTypeOnFailure = false;         // a query that fails sets the type to 0
  bool clearsOutHandleOfBadHandle = false;  // an open below a bad handle (not 0) sets it to 0
  bool fillsBuffersOfTooLongName = false;   // enumerating a value whose name does not fit
                                            // writes what fits of it, and the data
};

// One implementation of the registry functions for the contract suite: how to make it, where a
// case may work (`root`\`base`, made fresh for each case and removed after it) and how it
// differs from Windows.
struct RegistryTarget {
  std::string name;
  std::function<std::shared_ptr<RegistryApi>()> make;
  int32_t root = 0;
  std::string base;
  RegistryDifferences differs;
};

inline void PrintTo(const RegistryTarget& target, std::ostream* out) {
  *out << target.name;
}

// The contract suite over the registry functions (tests/contract/RegistryContract.cpp);
// each platform's tests instantiate it for their implementations:
//   INSTANTIATE_TEST_SUITE_P(Name, RegistryContract, ::testing::Values(RegistryTarget{...}),
//                            RegistryTargetName);
class RegistryContract : public ::testing::TestWithParam<RegistryTarget> {
 protected:
  void SetUp() override;
  void TearDown() override;

  const RegistryDifferences& Differs() const { return differs_; }

  // Below the case's own key unless another parent is given; the call must succeed.
  int32_t Create(const char* path, int32_t parent = 0, uint32_t access = Registry::KEY_ALL_ACCESS,
                 const char* keyClass = "");
  int32_t Open(const char* path, int32_t parent = 0, uint32_t access = Registry::KEY_ALL_ACCESS);
  void Put(int32_t key, const char* name, uint32_t type, const std::string& data);
  // Every function answers 6 for `handle` and leaves every output as it was.
  void ExpectBadHandle(int32_t handle);
  // Subkey names, and each value as "name=type:data", in enumeration order.
  std::vector<std::string> Subkeys(int32_t key);
  std::vector<std::string> Values(int32_t key);
  // The key, everything below it and every handle this case opened, gone.
  void DeleteTree(int32_t parent, const std::string& name);

  std::shared_ptr<RegistryApi> api;
  int32_t key = 0;  // the case's own key, opened with full access

 private:
  static std::string CaseKeyName();

  RegistryDifferences differs_;  // none, for a case that makes its own implementation
  std::vector<int32_t> opened_;
};

std::string RegistryTargetName(const ::testing::TestParamInfo<RegistryTarget>& info);
