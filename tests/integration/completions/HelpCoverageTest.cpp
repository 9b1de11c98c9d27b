// The completions cannot drift from the tools: every command, option and fixed value that a
// tool's own help names is offered, and nothing the help does not name.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BashCompletion.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"

namespace zavro::test {
namespace {

using Words = std::set<std::string>;

// Describes how to ask each tool for its help and how its options are typed.
struct Tool {
    std::string program;
    std::string helpArgument;
    std::string beforeOptions;  // what a command needs before its options
    std::string optionStart;
    // When false, a command is only checked for options its usage line names but the completion
    // lacks.
    bool synopsisNamesEveryOption;  // no "[... OPTIONS]" placeholders, no options explained elsewhere
};

// The zavro-reg test reads kTools[3] directly, so the order of this table matters.
const Tool kTools[] = {
    {"quorl", "--help", "", "-", false},
    {"quorl-publish", "--help", "", "-", true},
    {"tqam", "--help", "", "-", false},
    {"zavro-reg", "/?", R"( HKLM\\Software)", "/", true},
};

std::string Help(const Tool& tool) {
    const ProgramOutput run = RunProgramSeparately({BuildProgram(tool.program), tool.helpArgument});
    // EXPECT rather than ASSERT: an empty or failed help keeps going and yields empty sets, which
    // then fail the comparisons.
    EXPECT_EQ(run.exitCode, 0) << tool.program << " " << tool.helpArgument << "\n" << run.err;
    EXPECT_FALSE(run.out.empty()) << tool.program;
    return run.out;
}

// Collects the chosen capture group of every match into a set; group 0 is the whole match.
Words Matches(const std::string& text, const std::string& pattern, int group) {
    Words found;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator();
         ++it)
        found.insert((*it)[group].str());
    return found;
}

// Long options, short ones written as "--long, -x", and zavro-reg's "/x" options.
Words OptionsIn(const std::string& text) {
    // The guard before "--" keeps a dash inside a word from starting an option; group 2 is the
    // option itself.
    Words options = Matches(text, R"((^|[^A-Za-z0-9-])(--[a-z][a-z0-9-]*))", 2);
    options.merge(Matches(text, R"(--[a-z][a-z0-9-]*, (-[a-z])\b)", 1));
    // Takes "/x", "/xy" or "/?" only after a blank, "[" or "|" and before a blank, "]" or the end,
    // so paths such as "HKLM\\Path" are not read as options.
    options.merge(Matches(text, R"((^|[\s\[|])(/[a-z]{1,2}|/\?)(?=[\s\]]|$))", 2));
    return options;
}

// "-x" and "/x" are the same option of zavro-reg.
Words AsSlashOptions(const Words& options) {
    // Maps "-ve" to "/ve" and leaves "--help" and "/f" unchanged.
    Words slashed;
    for (const std::string& option : options)
        slashed.insert(option.starts_with("-") && !option.starts_with("--") ? "/" + option.substr(1)
                                                                            : option);
    return slashed;
}

struct Synopsis {
    std::string command;
    std::vector<std::string> words;  // after the command
};

// The tool's usage lines, "Usage: tool command ...", "   or: tool command ..." or "  tool command ...",
// with their continuation lines.
std::vector<Synopsis> Synopses(const Tool& tool, const std::string& help) {
    std::vector<Synopsis> synopses;
    std::istringstream lines(help);
    // The space required after the program name keeps "quorl" from matching "quorl-publish" lines.
    // Group 1 is the command and group 2 the rest of the line.
    const std::regex start("^(?:\\s*(?:Usage|or):)?\\s+" + tool.program + " ([a-z][a-z-]*)(.*)$");
    const std::regex continuation(R"(^\s+\[)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        std::string rest;
        if (std::regex_match(line, match, start)) {
            synopses.push_back({match[1].str(), {}});
            rest = match[2].str();
        } else if (!synopses.empty() && std::regex_search(line, continuation)) {
            rest = line;
        } else {
            continue;
        }
        std::istringstream words(rest);
        std::copy(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>(),
                  std::back_inserter(synopses.back().words));
    }
    return synopses;
}

// Commands: those of the usage lines and those a COMMANDS list explains ("  name ARG   text").
Words CommandsIn(const Tool& tool, const std::string& help) {
    // A COMMANDS entry is a line indented by exactly two spaces: a lowercase name, optional
    // uppercase arguments, then two or more spaces or a line end.
    Words commands = Matches(help, R"((^|\n)  ([a-z][a-z-]*)( [A-Z]+)*( {2,}|\n))", 2);
    for (const Synopsis& synopsis : Synopses(tool, help)) commands.insert(synopsis.command);
    return commands;
}

Words AsSet(const std::vector<std::string>& words) {
    return Words(words.begin(), words.end());
}

Words OptionsOffered(const Tool& tool, const std::string& command) {
    Words offered =
        AsSet(Candidates(tool.program + " " + command + tool.beforeOptions + " " + tool.optionStart));
    // Slash tools accept both prefixes, so options offered after "-" are also gathered and then
    // normalized to "/".
    if (tool.optionStart == "/")
        offered.merge(AsSet(Candidates(tool.program + " " + command + tool.beforeOptions + " -")));
    return tool.optionStart == "/" ? AsSlashOptions(offered) : offered;
}

TEST(HelpCoverageTest, TheCommandsOfTheHelpAreOfferedAndNoOthers) {
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.program);
        const Words commands = CommandsIn(tool, Help(tool));
        // Requiring at least two commands keeps the test from passing vacuously when the pattern
        // finds nothing and nothing is offered.
        EXPECT_GE(commands.size(), 2u) << "the help's commands were not found";
        EXPECT_EQ(AsSet(Candidates(tool.program + " ")), commands);
    }
}

TEST(HelpCoverageTest, TheOptionsOfTheHelpAreOfferedAndNoOthers) {
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.program);
        const std::string help = Help(tool);
        const Words named = tool.optionStart == "/" ? AsSlashOptions(OptionsIn(help)) : OptionsIn(help);
        Words offered = AsSet(Candidates(tool.program + " -"));
        // For tools whose option start is "-", this repeats the previous query; the set absorbs
        // the duplicates.
        offered.merge(AsSet(Candidates(tool.program + " " + tool.optionStart)));
        if (tool.optionStart == "/") offered = AsSlashOptions(offered);
        for (const std::string& command : CommandsIn(tool, help))
            offered.merge(OptionsOffered(tool, command));
        // The union of top-level and per-command offers must equal exactly the options the help
        // names.
        EXPECT_EQ(offered, named);
    }
}

TEST(HelpCoverageTest, EachCommandOffersTheOptionsOfItsUsageLine) {
    for (const Tool& tool : kTools) {
        const std::string help = Help(tool);
        for (const Synopsis& synopsis : Synopses(tool, help)) {
            SCOPED_TRACE(tool.program + " " + synopsis.command);
            std::string line;
            for (const std::string& word : synopsis.words) line += " " + word;
            const Words named = tool.optionStart == "/" ? AsSlashOptions(OptionsIn(line)) : OptionsIn(line);
            const Words offered = OptionsOffered(tool, synopsis.command);
            Words missing;
            // set_difference needs sorted ranges, which std::set provides.
            std::set_difference(named.begin(), named.end(), offered.begin(), offered.end(),
                                std::inserter(missing, missing.end()));
            EXPECT_EQ(missing, Words{}) << "named in the usage line, not offered";
            if (tool.synopsisNamesEveryOption) {
                EXPECT_EQ(offered, named);
            }
        }
    }
}

// "command a|b|c" and "--option a|b" in the usage lines: exactly these values are offered there.
TEST(HelpCoverageTest, TheFixedValuesOfTheUsageLinesAreOffered) {
    int checked = 0;
    // Matches a word such as "upper|lower" or "[a|b]"; group 1 holds the values without brackets.
    const std::regex choice(R"(^\[?([a-z][a-z-]*(\|[a-z][a-z-]*)+)\]?$)");
    for (const Tool& tool : kTools) {
        for (const Synopsis& synopsis : Synopses(tool, Help(tool))) {
            for (size_t i = 0; i < synopsis.words.size(); ++i) {
                std::smatch match;
                if (!std::regex_match(synopsis.words[i], match, choice)) continue;
                std::string line = tool.program + " " + synopsis.command + " ";
                // Types the word before the choice, without its "[": "[--md5-case upper|lower]"
                // gives "quorl-publish build --md5-case ".
                if (i > 0) line += synopsis.words[i - 1].substr(synopsis.words[i - 1][0] == '[') + " ";
                SCOPED_TRACE(line);
                Words values;
                std::istringstream split(match[1].str());
                for (std::string value; std::getline(split, value, '|');) values.insert(value);
                EXPECT_EQ(AsSet(Candidates(line)), values);
                ++checked;
            }
        }
    }
    // Guards against the pattern silently matching no usage words.
    EXPECT_GE(checked, 3) << "the usage lines' value lists were not found";
}

TEST(HelpCoverageTest, ZavroRegOffersTheHiveRootsAndValueTypesOfItsHelp) {
    const std::string help = Help(kTools[3]);
    Words roots;
    // Candidates carry a doubled backslash, so each root found in the help gets one appended.
    for (const std::string& root : Matches(help, R"((HK[A-Z_]+)\\Path)", 1)) roots.insert(root + R"(\\)");
    EXPECT_EQ(roots.size(), 4u) << help;
    EXPECT_EQ(AsSet(Candidates("zavro-reg query ")), roots);

    const Words types = Matches(help, R"(\bREG_[A-Z_]+)", 0);
    EXPECT_GE(types.size(), 6u) << help;
    EXPECT_EQ(AsSet(Candidates(R"(zavro-reg add HKLM\\Software /t )")), types);
}

}  // namespace
}  // namespace zavro::test
