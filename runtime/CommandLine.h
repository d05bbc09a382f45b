#pragma once

#include <string>
#include <string_view>
#include <vector>

// Windows command lines as the Microsoft C run time reads them into argv (CommandLineToArgvW
// shares its rules for quotes and backslashes). A program is started with one such line, so
// these two are the only way its arguments are written and read: each argument arrives whole.

// Splits a command line into its arguments:
// - the first argument, the program, ends at the first space or tab outside double quotes; its
//   quotes only group and are dropped, and backslashes are plain characters. A line that starts
//   with white space has an empty program;
// - every later argument ends at a space or tab outside quotes; a double quote starts or ends a
//   quoted part, and inside one a doubled quote ("") is a literal quote;
// - 2n backslashes before a quote give n backslashes and the quote keeps its meaning, 2n + 1
//   give n backslashes and a literal quote; backslashes before anything else are literal.
// The result always holds the program, even when it is empty.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The line that SplitCommandLine splits back into exactly `arguments`, the program first: the
// program in quotes, each later argument as it is when it has no blank or quote, else in quotes
// with its quotes and the backslashes before them escaped. A program that is empty or holds a
// quote cannot be written (no file name holds one): InvalidProcedureCall (5).
std::string JoinCommandLine(const std::vector<std::string>& arguments);
