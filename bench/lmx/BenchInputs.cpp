/*
 * Builds XML text in memory for the parse benchmark. The scan configuration keeps appending
 * numbered schedules until the text reaches the requested size; the manifest writes a fixed number
 * of numbered package entries. Both vary their numbers per entry so that no two entries are
 * identical, and both put escaped ampersands or numeric attributes into every entry.
 */
#include "BenchInputs.h"

namespace zavro::bench {

std::string MakeLargeScanConfig(size_t target_bytes) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ScanConfig SchemaVersion=\"4.0.0\" "
        "DefaultConfig=\"false\" MaxCheckFileLen=\"18446744073709551615\" RemovalText=\"Removed &amp; "
        "kept\">\n"
        "\t<ScanSchedules>\n";
    // The size is checked before each schedule is appended, so the result overshoots target_bytes
    // by up to one schedule plus the closing tags. A target of 0 still yields one schedule.
    for (int i = 0; xml.size() < target_bytes; ++i) {
        const std::string n = std::to_string(i);
        xml +=
            "\t\t<ScanSchedule ScheduleID=\"" + n + "\" ScanScheduleName=\"Schedule " + n +
            "\" ScanType=\"2\" StartTime=\"23:00\" EnableSun=\"true\" EnableMon=\"false\" "
            "EnableTue=\"false\" "
            "EnableWed=\"true\" EnableThu=\"false\" EnableFri=\"false\" EnableSat=\"true\" Enabled=\"true\" "
            "UseFileCache=\"false\">\n"
            "\t\t\t<ScanSetting ScanType=\"2\" TQCS_OPT_SCAN_ALL_LOCAL_DRIVES=\"true\" "
            "TQCS_OPT_EXCLUDE_REMOVABLE_DRIVES=\"true\" TQCS_OPT_SCAN_PROCESSES=\"true\" "
            "TQCS_OPT_SCAN_FILES=\"1\" "
            "MaxScanThreatLevel=\"-1\" ThreadPriority=\"0\" TotalTimePreviousScanSeconds=\"" +
            n +
            "\">\n"
            "\t\t\t\t<PathsToScan>\n";
        // Each schedule gets six paths to scan and three to exclude, all numbered by the
        // schedule's index n.
        for (int p = 0; p < 6; ++p)
            xml +=
                "\t\t\t\t\t<Paths Path=\"/home/user" + n + "/documents/folder" + std::to_string(p) + "\"/>\n";
        xml += "\t\t\t\t</PathsToScan>\n\t\t\t\t<PathsToExclude>\n";
        for (int p = 0; p < 3; ++p)
            xml += "\t\t\t\t\t<Paths Path=\"/home/user" + n + "/cache&amp;tmp" + std::to_string(p) + "\"/>\n";
        xml += "\t\t\t\t</PathsToExclude>\n\t\t\t</ScanSetting>\n\t\t</ScanSchedule>\n";
    }
    xml += "\t</ScanSchedules>\n</ScanConfig>\n";
    return xml;
}

// A count of zero or less yields an empty Quorl element.
std::string MakeLargeManifest(int packages) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Quorl>\n";
    for (int i = 0; i < packages; ++i) {
        const std::string n = std::to_string(i);
        // For package i, MinVersion is i, PackageVersion is i + 1 and FileSize is 1000 + i.
        // IsIncrementalPackage is "0" only when i is a multiple of ten, e.g. i = 20 gives 20, 21,
        // 1020 and "0".
        xml += "  <QuorlPackage MinVersion=\"" + n + "\" PackageVersion=\"" + std::to_string(i + 1) +
               "\" URL=\"http://127.0.0.1:8080/packages/defs-" + n +
               ".bin\" MD5=\"0123456789abcdef0123456789abcdef\" FileSize=\"" + std::to_string(1000 + i) +
               "\" ReleaseDate=\"2026-12-01\" IsIncrementalPackage=\"" + (i % 10 ? "1" : "0") +
               "\">\n    <QuorlPackageType PackageType=\"ThreatDef\" Language=\"all\" "
               "PackageTypeData=\"minOS=5.1;minID=100;maxID=900\"/>\n  </QuorlPackage>\n";
    }
    xml += "</Quorl>\n";
    return xml;
}

}  // namespace zavro::bench
