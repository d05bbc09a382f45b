#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a Windows command line into its arguments as the Microsoft C run time does (the rules
// CommandLineToArgvW shares for quotes and backslashes):
// - the first argument, the program, ends at the first space or tab outside double quotes; its
//   quotes only group and are dropped, and backslashes are plain characters. A line that starts
//   with white space has an empty program;
// - every later argument ends at a space or tab outside quotes; a double quote starts or ends a
//   quoted part, and inside one a doubled quote ("") is a literal quote;
// - 2n backslashes before a quote give n backslashes and the quote keeps its meaning, 2n + 1
//   give n backslashes and a literal quote; backslashes before anything else are literal.
// The result always holds the program, even when it is empty.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
