// Test names from the `what` label of a case record, so that ctest names
// stay the same from build to build: the label's letters and digits.
#ifndef TESTING_CASE_NAME_H_
#define TESTING_CASE_NAME_H_

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

inline std::string CaseName(const char* what) {
  std::string name;
  for (const char* p = what; *p != '\0'; ++p) {
    const char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
  }
  return name;
}

// For INSTANTIATE_TEST_SUITE_P over records with a `what` label.
struct WhatName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.what);
  }
};

}  // namespace testing_support

#endif  // TESTING_CASE_NAME_H_
