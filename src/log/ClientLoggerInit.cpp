/*
 * Starts and ends the process-wide log. The constructor finds the log folder, creates the logger
 * or reuses the one that exists, configures it to write as the invoking user at trace level, and
 * writes the first record. The destructor writes the last record and clears the instance, so later
 * log calls return without writing.
 */
#include "log/ClientLoggerInit.h"

#include "log/ClientLog.h"
#include "log/ClientLogger.h"
#include "log/CsidlFilePath.h"
#include "platform/InvokingUser.h"

CClientLoggerInit::CClientLoggerInit() {
    std::string path;
    if (ClientUtils::DetermineCsidlFilePath("Logs", path)) {
        auto logger = CClientLogger::Instance();
        if (!logger) {
            logger = std::make_shared<CClientLogger>();
            CClientLogger::SetInstance(logger);
        }
        // An elevated copy keeps writing the log of the user who started it, as that user.
        logger->Configure(path, kBaseName, zavro::platform::InvokingUser());
        // From here on, verbose records are dropped.
        logger->SetThreshold(LOG_LEVEL_TRACE);
    }
    path += "/";
    path += kBaseName;
    path += ".csv";
    ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "CClientLoggerInit::CClientLoggerInit", "Logging dir <%s>",
              path.c_str());
}

CClientLoggerInit::~CClientLoggerInit() {
    ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "CClientLoggerInit::~CClientLoggerInit",
              "Last log line==============================================================");
    // The logger itself is destroyed once the last shared pointer still held elsewhere is
    // released.
    CClientLogger::SetInstance(nullptr);
}
