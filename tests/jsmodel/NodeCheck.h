// Checks generated JavaScript with Node: texts are collected while the tests run and checked in
// one Node run when the test binary ends; each failure is reported with its text.
#pragma once

#include <string>

namespace zel::test {

// text must compile as a function body (new Function(text)).
void ExpectValidJS(const std::string& text);
// literal must be one JS expression whose value is the UTF-8 string expected.
void ExpectStringValue(const std::string& literal, const std::string& expected);

}  // namespace zel::test
