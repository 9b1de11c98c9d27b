/*
 * Places the scripted engine's folder below the build directory.
 */
#include "ScriptedEngine.h"

#include "BuildPaths.h"

namespace zavro::test {

std::string ScriptedEngineFolder() {
    return BuildDir() + "/tests/scripted-tqte";
}

}  // namespace zavro::test
