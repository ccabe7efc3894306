// Names of parameterised tests: a case's own name, and its byte order.
#ifndef PHOTONYM_TESTS_TEST_NAMES_H
#define PHOTONYM_TESTS_TEST_NAMES_H

#include <string>
#include <tuple>

namespace exiftest {

// For a parameter that is a case with a name.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

inline const char* byteOrderName(bool little) { return little ? "II" : "MM"; }

// For a parameter that is the byte order alone.
struct ByteOrderName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return byteOrderName(info.param);
  }
};

// For a parameter (little-endian flag, case): the case's name, then II or MM.
struct CaseAndByteOrderName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(std::get<1>(info.param).name) + byteOrderName(std::get<0>(info.param));
  }
};

}  // namespace exiftest

#endif
