#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace sortie::testing {

/// Names each case of a parameterised suite after its `what`, so a failure says which case it
/// was; every character a test name cannot hold becomes '_'.
struct NamedByWhat {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name = info.param.what;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    }
};

}  // namespace sortie::testing
