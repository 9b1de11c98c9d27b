/*
 * Turns the test switches into a FaultPlan: AddItems cuts the text into trimmed items, and AddItem
 * sorts each one into the plan by its kind.
 */
#include "Faults.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "log/ClientLog.h"
#include "platform/TestSwitches.h"

namespace {

// An item is kind:target or kind:target=value, so "delay:Service.IsAlive=1500" gives kind delay,
// target Service.IsAlive and value 1500. A later fail or delay item for the same target replaces
// the earlier one, and an item without a colon is dropped without a log.
void AddItem(FaultPlan& plan, const std::string& item) {
    size_t colon = item.find(':');
    if (colon == std::string::npos) return;
    std::string kind = item.substr(0, colon);
    std::string rest = item.substr(colon + 1);
    size_t equals = rest.find('=');
    std::string target = rest.substr(0, equals);
    std::string value = equals == std::string::npos ? std::string() : rest.substr(equals + 1);
    zavro::platform::HRESULT hr;
    if (kind == "fail" && zavro::platform::ParseHResultText(value, hr))
        plan.fail[target] = hr;
    else if (kind == "delay" && !value.empty())
        plan.delayMs[target] = std::atoi(value.c_str());
    else if (kind == "hang")
        plan.hang.insert(target);
    else if (kind == "exit-during")
        plan.exitDuring.insert(target);
    else if (kind == "hang-during")
        plan.hangDuring.insert(target);
    else
        ClientLog(LOG_LEVEL_ERROR, "TQAMService", "CurrentFaults", "Ignoring the fault \"%s\".",
                  item.c_str());
}

void AddItems(FaultPlan& plan, const std::string& text) {
    std::string item;
    // The added ";" ends the last item even when the text has no closing separator; blank items
    // are skipped.
    for (char c : text + ";") {
        if (c == ';' || c == '\n' || c == '\r') {
            size_t begin = item.find_first_not_of(" \t");
            if (begin != std::string::npos)
                AddItem(plan, item.substr(begin, item.find_last_not_of(" \t") - begin + 1));
            item.clear();
        } else {
            item += c;
        }
    }
}

}  // namespace

FaultPlan CurrentFaults() {
    FaultPlan plan;
    if (auto faults = zavro::platform::TestSwitch("TQAMD_FAULTS")) AddItems(plan, *faults);
    // The file is read after TQAMD_FAULTS, so its fail and delay values win for a target named in
    // both.
    if (auto file = zavro::platform::TestSwitch("TQAMD_FAULTS_FILE")) {
        std::ifstream in(*file);
        std::stringstream text;
        text << in.rdbuf();
        AddItems(plan, text.str());
    }
    return plan;
}
