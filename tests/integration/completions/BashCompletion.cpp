/*
 * Runs the installed completion functions in a child bash and reports what they offer. The
 * constructor installs the build's completion scripts into a temporary prefix. Complete runs a
 * driver script that loads the completion through bash-completion's loader and calls its function
 * with the COMP_* variables set. It then splits the child's stdout into sorted candidates, and its
 * stderr into compopt requests and other errors. Completions() holds one shared instance, and
 * Candidates turns reported problems into gtest failures.
 */
#include "BashCompletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"

namespace zavro::test {
namespace {

// Checked before installing; when it is absent, problem() is non-empty and every Candidates call
// fails instead of running bash.
constexpr const char* kBashCompletionScript = "/usr/share/bash-completion/bash_completion";

// $1 is bash-completion's user folder, the rest the words typed. The completion is loaded on
// demand, as in an interactive shell; compopt only works inside a real completion, so its
// requests are written on standard error, marked.
constexpr const char* kDriver = R"(
. /usr/share/bash-completion/bash_completion || exit 90
BASH_COMPLETION_USER_DIR=$1
shift
_completion_loader "$1"
spec=$(complete -p "$1" 2>/dev/null)
function=${spec#* -F }
function=${function%% *}
if [[ $spec != *" -F "* || $function == _minimal ]]; then
    echo "no completion is installed for $1" >&2
    exit 91
fi
compopt() { printf 'compopt %s\n' "$*" >&2; }
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
COMP_TYPE=9
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}"
exit 0
)";

// A trailing newline adds no empty entry and empty text gives no lines, so an empty COMPREPLY
// yields no candidates.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Runs of blanks give no empty words, but the last word is always pushed even when empty: "quorl "
// gives {"quorl", ""}, which asks the completion for an empty word, while "quorl f" gives
// {"quorl", "f"}.
std::vector<std::string> TypedWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(word);
    return words;
}

}  // namespace

InstalledCompletions::InstalledCompletions() {
    if (!std::filesystem::exists(kBashCompletionScript)) {
        m_problem = std::string("bash-completion is not installed (no ") + kBashCompletionScript + ")";
        return;
    }
    const ProgramOutput install = RunProgramSeparately(
        {ZAVRO_CMAKE_COMMAND, "--install", BuildDir() + "/tools/completions", "--prefix", m_prefix.path()});
    // The install's own output is kept in the message, so a failing test shows why.
    if (install.exitCode != 0) m_problem = "installing the completions failed: " + install.out + install.err;
}

Completion InstalledCompletions::Complete(const std::string& line) const {
    // With -c, the word after the script ("bash") becomes $0, so the user folder is $1 and the
    // typed words follow, matching the driver's shift; --norc and --noprofile keep startup files
    // out.
    std::vector<std::string> argv = {FindProgram("bash"),
                                     "--norc",
                                     "--noprofile",
                                     "-c",
                                     kDriver,
                                     "bash",
                                     m_prefix.path() + "/share/bash-completion"};
    for (const std::string& word : TypedWords(line)) argv.push_back(word);
    const ProgramOutput run = RunProgramSeparately(argv);
    Completion completion;
    completion.exitCode = run.exitCode;
    // Sorted so that tests compare candidates regardless of COMPREPLY order.
    completion.candidates = Sorted(Lines(run.out));
    for (const std::string& message : Lines(run.err)) {
        if (message.starts_with("compopt "))
            completion.options.push_back(message.substr(8));
        else
            completion.errors += message + "\n";
    }
    return completion;
}

const InstalledCompletions& Completions() {
    // A function-local static is built on the first call, so the install runs once and every later
    // call reuses the same prefix.
    static const InstalledCompletions completions;
    return completions;
}

std::vector<std::string> Candidates(const std::string& line) {
    const InstalledCompletions& completions = Completions();
    if (!completions.problem().empty()) {
        ADD_FAILURE() << completions.problem();
        // Returns no candidates so the caller's comparison also fails, without running bash.
        return {};
    }
    const Completion completion = completions.Complete(line);
    // A non-zero exit covers the driver's own failures, such as 91 when no completion function is
    // installed.
    EXPECT_EQ(completion.exitCode, 0) << line << "\n" << completion.errors;
    EXPECT_EQ(completion.errors, "") << line;
    return completion.candidates;
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

}  // namespace zavro::test
