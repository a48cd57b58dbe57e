// The name gtest shows for each case of a table of cases: the case's own
// `name` field (INSTANTIATE_TEST_SUITE_P(..., ValuesIn(cases), CaseName())).
#pragma once

#include <gtest/gtest.h>

#include <string>

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};
