/*
 * Describes the ScanConfig document as attribute and child lists and expands them into element
 * classes. The root holds optional blocks of scan schedules, scan settings, ignored threats,
 * per-category threat actions and known applications, plus a text element SSD. A schedule may
 * embed one scan setting, and a scan setting may embed lists of paths to scan and to exclude.
 * Schema.h's LMX_ELEMENT_TYPE turns the same lists into the binding tables, so a change to a list
 * changes both the class and its table.
 */
#pragma once
// The product service's scanner settings document, root element ScanConfig.

#include "lmx/Schema.h"

namespace TqXmlScanConfig {

// Empty lists for types with no attributes or no children; they take the same parameters as the
// filled lists so LMX_ELEMENT_CLASS can expand every type alike.
#define TQ_SCANCONFIG_NO_ATTRIBUTES(A)
#define TQ_SCANCONFIG_NO_CHILDREN(CHILD, LIST, TEXT)

// One optional Path attribute, shared by CPaths and CPathsToExclude_Paths, which are separate
// classes with identical contents.
#define TQ_SCANCONFIG_PATHS_ATTRIBUTES(A) A(Path, lmx::xs_string, {}, optional)

// Both path containers name their repeated element Paths, but each uses its own class, so each has
// its own binding table.
#define TQ_SCANCONFIG_PATHSTOSCAN_CHILDREN(CHILD, LIST, TEXT) LIST(Paths, CPaths)
#define TQ_SCANCONFIG_PATHSTOEXCLUDE_CHILDREN(CHILD, LIST, TEXT) LIST(Paths, CPathsToExclude_Paths)

// 26 attributes, well under the 64 an element may have; among the flags only
// TQCS_OPT_EXCLUDE_REMOVABLE_DRIVES defaults to true, and MaxScanThreatLevel defaults to -1.
#define TQ_SCANCONFIG_SCANSETTING_ATTRIBUTES(A)                              \
    A(ScanType, lmx::xs_unsignedInt, 0, optional)                            \
    A(TQCS_OPT_SCAN_ALL_LOCAL_DRIVES, lmx::xs_boolean, false, optional)      \
    A(TQCS_OPT_EXCLUDE_REMOVABLE_DRIVES, lmx::xs_boolean, true, optional)    \
    A(TQCS_OPT_SCAN_COOKIES, lmx::xs_boolean, false, optional)               \
    A(TQCS_OPT_SCAN_PROCESSES, lmx::xs_boolean, false, optional)             \
    A(TQCS_OPT_SCAN_PROCESSES_DEEP, lmx::xs_boolean, false, optional)        \
    A(TQCS_OPT_SCAN_REGISTRY, lmx::xs_boolean, false, optional)              \
    A(TQCS_OPT_SUSPEND_ACTIVE_THREATS, lmx::xs_boolean, false, optional)     \
    A(TQCS_OPT_SCAN_ALL_USERS, lmx::xs_boolean, false, optional)             \
    A(TQCS_OPT_SCAN_FILENAME_AND_CHECKSUM, lmx::xs_boolean, false, optional) \
    A(TQCS_OPT_SCAN_DONT_CALC_CHECKSUM, lmx::xs_boolean, false, optional)    \
    A(TQCS_OPT_SCAN_COMMON_TACTICS, lmx::xs_boolean, false, optional)        \
    A(TQCS_OPT_SCAN_KNOWN_FILE_TYPES_ONLY, lmx::xs_boolean, false, optional) \
    A(TQCS_OPT_RECURSIVE_FILE_SCAN, lmx::xs_boolean, false, optional)        \
    A(TQCS_OPT_KEEP_SCAN_RECORD, lmx::xs_boolean, false, optional)           \
    A(TQCS_OPT_SCAN_FILES, lmx::xs_boolean, false, optional)                 \
    A(TQCS_OPT_ZAVRO_SUSPICIOUS, lmx::xs_boolean, false, optional)           \
    A(TQCS_OPT_SCAN_ARCHIVES, lmx::xs_boolean, false, optional)              \
    A(TQCS_OPT_SCAN_DERIVATIVES, lmx::xs_boolean, false, optional)           \
    A(TQCS_OPT_SCAN_ROOTKITS, lmx::xs_boolean, false, optional)              \
    A(MaxScanThreatLevel, lmx::xs_int, -1, optional)                         \
    A(ThreadPriority, lmx::xs_int, 0, optional)                              \
    A(TotalTimePreviousScanSeconds, lmx::xs_unsignedInt, 0, optional)        \
    A(PathsToScanEnabled, lmx::xs_boolean, false, optional)                  \
    A(ScannedWithFileCache, lmx::xs_boolean, false, optional)                \
    A(TotalTimePreviousScanSecondsWithFileCache, lmx::xs_unsignedInt, 0, optional)
// Both path blocks are optional: HasPathsToScan() stays false until one is read or
// MutablePathsToScan() is called.
#define TQ_SCANCONFIG_SCANSETTING_CHILDREN(CHILD, LIST, TEXT) \
    CHILD(PathsToScan, CPathsToScan, optional)                \
    CHILD(PathsToExclude, CPathsToExclude, optional)

// 13 attributes: StartTime is kept as plain text with no parsing here, and each weekday has its
// own flag defaulting to false.
#define TQ_SCANCONFIG_SCANSCHEDULE_ATTRIBUTES(A)      \
    A(ScheduleID, lmx::xs_int, 0, optional)           \
    A(ScanScheduleName, lmx::xs_string, {}, optional) \
    A(ScanType, lmx::xs_unsignedInt, 0, optional)     \
    A(StartTime, lmx::xs_string, {}, optional)        \
    A(EnableSun, lmx::xs_boolean, false, optional)    \
    A(EnableMon, lmx::xs_boolean, false, optional)    \
    A(EnableTue, lmx::xs_boolean, false, optional)    \
    A(EnableWed, lmx::xs_boolean, false, optional)    \
    A(EnableThu, lmx::xs_boolean, false, optional)    \
    A(EnableFri, lmx::xs_boolean, false, optional)    \
    A(EnableSat, lmx::xs_boolean, false, optional)    \
    A(Enabled, lmx::xs_boolean, false, optional)      \
    A(UseFileCache, lmx::xs_boolean, false, optional)
// A schedule embeds at most one setting, and CScanSetting is also the element type of the
// ScanSettings list below.
#define TQ_SCANCONFIG_SCANSCHEDULE_CHILDREN(CHILD, LIST, TEXT) CHILD(ScanSetting, CScanSetting, optional)

// Wrappers whose only content is a repeated element.
#define TQ_SCANCONFIG_SCANSCHEDULES_CHILDREN(CHILD, LIST, TEXT) LIST(ScanSchedule, CScanSchedule)
#define TQ_SCANCONFIG_SCANSETTINGS_CHILDREN(CHILD, LIST, TEXT) LIST(ScanSetting, CScanSetting)

// The IsDirty flag is shared by the ignored-threat, threat-action and known-app list wrappers.
#define TQ_SCANCONFIG_DIRTY_LIST_ATTRIBUTES(A) A(IsDirty, lmx::xs_boolean, false, optional)

// Source here is unsigned, while CKnownApp's Source is a signed int; DateTimeAdded is stored as
// text.
#define TQ_SCANCONFIG_IGNOREDTHREAT_ATTRIBUTES(A) \
    A(Source, lmx::xs_unsignedInt, 0, optional)   \
    A(Id, lmx::xs_unsignedInt, 0, optional)       \
    A(DateTimeAdded, lmx::xs_string, {}, optional)
#define TQ_SCANCONFIG_IGNOREDTHREATS_CHILDREN(CHILD, LIST, TEXT) LIST(IgnoredThreat, CIgnoredThreat)

// ActionEnum is signed and CategoryID unsigned; the name is free text.
#define TQ_SCANCONFIG_THREATCATEGORYACTION_ATTRIBUTES(A) \
    A(CategoryName, lmx::xs_string, {}, optional)        \
    A(ActionEnum, lmx::xs_int, 0, optional)              \
    A(CategoryID, lmx::xs_unsignedInt, 0, optional)
#define TQ_SCANCONFIG_THREATCATEGORYACTIONS_CHILDREN(CHILD, LIST, TEXT) \
    LIST(ThreatCategoryAction, CThreatCategoryAction)

// 7 attributes; each app carries its own Dirty flag besides the IsDirty of the CKnownApps list.
#define TQ_SCANCONFIG_KNOWNAPP_ATTRIBUTES(A)           \
    A(KnownTypeEnum, lmx::xs_unsignedInt, 0, optional) \
    A(Signature, lmx::xs_string, {}, optional)         \
    A(FilePath, lmx::xs_string, {}, optional)          \
    A(FilePathType, lmx::xs_int, 0, optional)          \
    A(Dirty, lmx::xs_boolean, false, optional)         \
    A(Source, lmx::xs_int, 0, optional)                \
    A(DateTimeAdded, lmx::xs_string, {}, optional)
#define TQ_SCANCONFIG_KNOWNAPPS_CHILDREN(CHILD, LIST, TEXT) LIST(KnownApp, CKnownApp)

// 24 attributes. MaxCheckFileLen and MinCheckFileLen are 64-bit unsigned, and
// NextScheduledScanDateTime is a string whose default is the text "false". SchemaVersion and
// RemovalText have non-empty text defaults, and six of the flags default to true: DefaultConfig,
// CheckForUpdatesBeforeScan, WakeupOnScheduledScan, ScanUSBDrivesUponInsertion,
// AllowUsersToRightClickScan and UseAdvancedDetectionEngine.
#define TQ_SCANCONFIG_SCANCONFIG_ATTRIBUTES(A)                          \
    A(SchemaVersion, lmx::xs_string, "4.0.0", optional)                 \
    A(DefaultConfig, lmx::xs_boolean, true, optional)                   \
    A(DaysToKeepHistoryAndEventItems, lmx::xs_unsignedInt, 0, optional) \
    A(DaysToKeepQuarantinedItems, lmx::xs_unsignedInt, 0, optional)     \
    A(MaxCheckFileLen, lmx::xs_unsignedLong, 0, optional)               \
    A(MinCheckFileLen, lmx::xs_unsignedLong, 0, optional)               \
    A(ShowUserScanResultsScheduled, lmx::xs_boolean, false, optional)   \
    A(ShowUserScanResultsManual, lmx::xs_boolean, false, optional)      \
    A(ScanStartTimeWindowMinutes, lmx::xs_unsignedInt, 0, optional)     \
    A(CheckForUpdatesBeforeScan, lmx::xs_boolean, true, optional)       \
    A(MissedScanActionEnum, lmx::xs_int, 0, optional)                   \
    A(MissedScanDelayIntervalMinutes, lmx::xs_unsignedInt, 0, optional) \
    A(NextScheduledScanDateTime, lmx::xs_string, "false", optional)     \
    A(CookieDefaultAction, lmx::xs_int, 0, optional)                    \
    A(LastScanDateTime, lmx::xs_string, {}, optional)                   \
    A(LastScanType, lmx::xs_int, 0, optional)                           \
    A(ScanDetailCBIntervalMS, lmx::xs_unsignedInt, 0, optional)         \
    A(WakeupOnScheduledScan, lmx::xs_boolean, true, optional)           \
    A(TQCS_OPT_FIND_LOW_RISK, lmx::xs_boolean, false, optional)         \
    A(ScanUSBDrivesUponInsertion, lmx::xs_boolean, true, optional)      \
    A(InterruptActiveScanForUSBScan, lmx::xs_boolean, false, optional)  \
    A(AllowUsersToRightClickScan, lmx::xs_boolean, true, optional)      \
    A(UseAdvancedDetectionEngine, lmx::xs_boolean, true, optional)      \
    A(RemovalText, lmx::xs_string, "Malicious content removed", optional)
// Five optional blocks and the text element SSD, which is held as a string with a presence flag;
// the root's child table lists them in this order.
#define TQ_SCANCONFIG_SCANCONFIG_CHILDREN(CHILD, LIST, TEXT)       \
    CHILD(ScanSchedules, CScanSchedules, optional)                 \
    CHILD(ScanSettings, CScanSettings, optional)                   \
    CHILD(IgnoredThreats, CIgnoredThreats, optional)               \
    CHILD(ThreatCategoryActions, CThreatCategoryActions, optional) \
    CHILD(KnownApps, CKnownApps, optional)                         \
    TEXT(SSD)

// A class embedded through CHILD becomes a by-value member, so it must be complete before its
// container: the paths first, then settings, schedules and their wrappers, then the root.
LMX_ELEMENT_CLASS(CPaths, TQ_SCANCONFIG_PATHS_ATTRIBUTES, TQ_SCANCONFIG_NO_CHILDREN)
LMX_ELEMENT_CLASS(CPathsToExclude_Paths, TQ_SCANCONFIG_PATHS_ATTRIBUTES, TQ_SCANCONFIG_NO_CHILDREN)
LMX_ELEMENT_CLASS(CPathsToScan, TQ_SCANCONFIG_NO_ATTRIBUTES, TQ_SCANCONFIG_PATHSTOSCAN_CHILDREN)
LMX_ELEMENT_CLASS(CPathsToExclude, TQ_SCANCONFIG_NO_ATTRIBUTES, TQ_SCANCONFIG_PATHSTOEXCLUDE_CHILDREN)
LMX_ELEMENT_CLASS(CScanSetting, TQ_SCANCONFIG_SCANSETTING_ATTRIBUTES, TQ_SCANCONFIG_SCANSETTING_CHILDREN)
LMX_ELEMENT_CLASS(CScanSchedule, TQ_SCANCONFIG_SCANSCHEDULE_ATTRIBUTES, TQ_SCANCONFIG_SCANSCHEDULE_CHILDREN)
LMX_ELEMENT_CLASS(CScanSchedules, TQ_SCANCONFIG_NO_ATTRIBUTES, TQ_SCANCONFIG_SCANSCHEDULES_CHILDREN)
LMX_ELEMENT_CLASS(CScanSettings, TQ_SCANCONFIG_NO_ATTRIBUTES, TQ_SCANCONFIG_SCANSETTINGS_CHILDREN)
LMX_ELEMENT_CLASS(CIgnoredThreat, TQ_SCANCONFIG_IGNOREDTHREAT_ATTRIBUTES, TQ_SCANCONFIG_NO_CHILDREN)
LMX_ELEMENT_CLASS(CIgnoredThreats, TQ_SCANCONFIG_DIRTY_LIST_ATTRIBUTES, TQ_SCANCONFIG_IGNOREDTHREATS_CHILDREN)
LMX_ELEMENT_CLASS(CThreatCategoryAction, TQ_SCANCONFIG_THREATCATEGORYACTION_ATTRIBUTES,
                  TQ_SCANCONFIG_NO_CHILDREN)
LMX_ELEMENT_CLASS(CThreatCategoryActions, TQ_SCANCONFIG_DIRTY_LIST_ATTRIBUTES,
                  TQ_SCANCONFIG_THREATCATEGORYACTIONS_CHILDREN)
LMX_ELEMENT_CLASS(CKnownApp, TQ_SCANCONFIG_KNOWNAPP_ATTRIBUTES, TQ_SCANCONFIG_NO_CHILDREN)
LMX_ELEMENT_CLASS(CKnownApps, TQ_SCANCONFIG_DIRTY_LIST_ATTRIBUTES, TQ_SCANCONFIG_KNOWNAPPS_CHILDREN)

LMX_ELEMENT_CLASS_BEGIN(CScanConfig, TQ_SCANCONFIG_SCANCONFIG_ATTRIBUTES, TQ_SCANCONFIG_SCANCONFIG_CHILDREN)
LMX_DOCUMENT_ROOT
LMX_ELEMENT_CLASS_END

}  // namespace TqXmlScanConfig
