#pragma once
// The operator tools' bash completions as an operator's shell uses them: installed by the build's
// install rules into a scratch prefix, found there by bash-completion's on-demand loader and run
// in a real bash.

#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace zavro::test {

struct Completion {
    std::vector<std::string> candidates;  // COMPREPLY, sorted
    std::vector<std::string> options;     // what the completion asked of compopt, e.g. "-o nospace"
    std::string errors;                   // anything else bash wrote on standard error
    int exitCode = -1;
};

class InstalledCompletions {
public:
    InstalledCompletions();
    InstalledCompletions(const InstalledCompletions&) = delete;
    InstalledCompletions& operator=(const InstalledCompletions&) = delete;

    // Why the completions cannot be run (not installed, no bash-completion); empty when they can.
    const std::string& problem() const { return m_problem; }

    // What bash offers for the command line typed so far, the cursor at its end. Words are split
    // at blanks, as typed; a line ending in a blank completes an empty word.
    Completion Complete(const std::string& line) const;

private:
    TempFolder m_prefix{"zavro-completions"};
    std::string m_problem;
};

// One installation for the whole test program.
const InstalledCompletions& Completions();

// The candidates alone, failing the current test when bash reported anything.
std::vector<std::string> Candidates(const std::string& line);

// A sorted copy.
std::vector<std::string> Sorted(std::vector<std::string> words);

}  // namespace zavro::test
