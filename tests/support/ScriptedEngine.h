#pragma once
// The scripted definitions engine (tests/support/scripted-tqte): where the build puts it and the
// environment variables that script it; ScriptedTqte.cpp documents what each one does.

#include <string>

namespace zavro::test {

// The folder holding the scripted libtqte.so (BuildDir()/tests/scripted-tqte).
std::string ScriptedEngineFolder();

inline constexpr const char* kEngineVersion = "TQTE_SCRIPT_VERSION";
inline constexpr const char* kEngineDefinitions = "TQTE_SCRIPT_DEFINITIONS";
inline constexpr const char* kEngineNewVersion = "TQTE_SCRIPT_NEW_VERSION";
inline constexpr const char* kEngineSteps = "TQTE_SCRIPT_STEPS";
inline constexpr const char* kEngineStepDelayMs = "TQTE_SCRIPT_STEP_DELAY_MS";
inline constexpr const char* kEngineErrorCode = "TQTE_SCRIPT_ERROR_CODE";
inline constexpr const char* kEngineErrorText = "TQTE_SCRIPT_ERROR_TEXT";
inline constexpr const char* kEngineCalls = "TQTE_SCRIPT_CALLS";

}  // namespace zavro::test
