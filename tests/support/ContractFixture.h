#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/FormsDriver.h"
#include "support/PrintTwips.h"
#include "support/RecordingSink.h"
#include "support/TestLayouts.h"

// The fixture of a contract suite over one driver, which the suite's instantiation makes: a run
// time per case, and the forms it builds with a recording sink.
template <class Driver>
class ContractFixture : public ::testing::TestWithParam<std::unique_ptr<Driver> (*)()> {
 protected:
  void SetUp() override {
    driver = this->GetParam()();
    if (const std::string why = driver->Unavailable(); !why.empty()) GTEST_SKIP() << why;
  }

  FormsRuntime& Runtime() { return driver->Runtime(); }
  std::unique_ptr<Form> Make(const FormLayout& layout = ContractLayout()) {
    return Runtime().CreateForm(layout, sink);
  }

  std::unique_ptr<Driver> driver;
  RecordingSink sink;
};

// The forms run time's contract, for every run time.
class FormsContract : public ContractFixture<FormsDriver> {};
// What the pointer does to a form, for the run times that have one: on the contract's form,
// shown.
class FormsPointerContract : public ContractFixture<PointerDriver> {
 protected:
  void SetUp() override {
    ContractFixture::SetUp();
    if (IsSkipped()) return;
    form = Make();
    form->Show();
  }
  void Click(const PointerDriver::Spot& at, int16_t button = 1, int16_t shift = 0) {
    driver->Press(*form, at, button, shift);
    driver->Release(*form, at, button, shift);
  }

  std::unique_ptr<Form> form;
};

// What a suite's instantiation names: DriverOf<QtFormsDriver, PointerDriver>, say.
template <class Implementation, class Driver>
std::unique_ptr<Driver> DriverOf() {
  return std::make_unique<Implementation>();
}
