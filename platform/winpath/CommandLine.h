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

// One argument in double quotes, with the backslashes before a quote (and before the closing
// quote) doubled, so that splitArguments reads it back unchanged.
Text quoteArgument(TextView pArgument);

// One argument of a command line rebuilt from an argument vector. A shell has already removed
// the quotes, and the suite's own scanners end an unquoted value at "-" or "/" and find their
// words anywhere outside quotes, so only two kinds of argument stay bare:
// - an option word: "-" or "/" followed by letters only ("-SILENT", "/NOWEB"), or "-?" and "/?";
// - a plain word of letters, digits, ".", "_" and "=" ("Notizen", "5").
// An option word followed by "=" keeps its name bare and its value follows the same rule
// ("-DELAY=5", -SOURCE="/media/stick/"). Every other argument is quoted by quoteArgument.
// Letters are those of ASCII and Latin-1.
Text commandArgument(TextView pArgument);

// Arguments joined with single blanks, each by commandArgument.
Text joinArguments(const std::vector<Text>& pArguments);

// A program's command line without the program, as Windows would hand it over: the argument
// vector (UTF-8) from argv[1] on, joined by joinArguments.
Text processCommandLine(int pArgc, const char* const* pArgv);

}  // namespace vix
