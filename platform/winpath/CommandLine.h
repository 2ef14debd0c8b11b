// Command lines as Windows writes them: one text split into an argument vector, and an
// argument vector written back as one text, both by the rules of the Windows C runtime.
//
// The rules, for every argument after the program name: blanks and tabs outside double quotes
// separate arguments; a double quote starts or ends a quoted part (it may begin in the middle
// of an argument); inside a quoted part two double quotes stand for one literal double quote;
// 2n backslashes before a double quote become n backslashes and the quote keeps its meaning,
// 2n+1 backslashes before a double quote become n backslashes and a literal double quote;
// backslashes before any other character stay as they are. The program name, the first
// argument of a whole command line, knows no backslash rule: double quotes only group blanks
// (so "C:\Program Files\" stays whole), as Windows reads it.
#pragma once

#include <vector>

#include "platform/runtime/Text.h"

namespace vix {

// A whole command line: element 0 is the program name (read by the program-name rule), the
// rest the arguments. Blanks and tabs before the program name are skipped; an empty or blank
// line gives an empty vector.
std::vector<Text> splitCommandLine(TextView pLine);

// Arguments only (a process's own command line without its program, or the parameter text of
// a program started by name).
std::vector<Text> splitArguments(TextView pLine);

// One argument written so that splitArguments reads it back unchanged: as it stands when it
// is not empty and holds no blank, tab, line break or double quote, else in double quotes with
// the backslashes before a quote (and before the closing quote) doubled.
Text quoteArgument(TextView pArgument);

// Arguments joined with single blanks, each by quoteArgument.
Text joinArguments(const std::vector<Text>& pArguments);

// A program's command line without the program, as Windows would hand it over: the argument
// vector (UTF-8) from argv[1] on, joined by joinArguments.
Text processCommandLine(int pArgc, const char* const* pArgv);

}  // namespace vix
