/*
 * Holds the help text that quorl-publish prints when its first argument is --help, -h or help. The
 * text is one raw string literal, so its line breaks, indentation and quotation marks reach
 * standard output exactly as written, with nothing escaped. It begins directly with "Usage:" and
 * ends with the newline after the exit-status line, so fputs writes complete lines with no blank
 * line at the top. It describes the build, resign and keygen commands, the companion configuration
 * script, the catalog format and the exit statuses.
 */
#include "Usage.h"

namespace zavro::publish {

// main.cpp reaches this through the extern declaration in Usage.h, and the const pointer to const
// keeps both the pointer and the text fixed. Nothing ties this text to the parsers in main.cpp, so
// it must be kept in step with them by hand: BadCommandLine repeats the same synopses, and the
// exit statuses listed at the end (2 for a bad command line) must match what main returns. The
// catalog example's annotations are documentation only; nothing reads them.
const char* const kHelpText =
    R"(Usage: quorl-publish build --packages DIR --site DIR --base-url URL [--catalog FILE] [--md5-case upper|lower] [--sign-key FILE] [--nothing-newer PRODUCT/PACKAGE]...
   or: quorl-publish resign --site DIR --sign-key FILE
   or: quorl-publish keygen --secret-key FILE --public-key FILE
   or: quorl-publish --help

quorl-publish: publishes update packages as the update-distribution service offers them;
quorl-nginx-conf SITE PORT RUN-DIR writes the nginx configuration that serves them.

quorl-publish build
  Reads the catalog (DIR/packages.ini unless --catalog names another file), checks every entry
  and writes, below the site folder:
    manifests/<product>/<package>.xml     one manifest per product and package name, listing
                                          its packages in catalog order (the client's choice
                                          depends on that order)
    packages/<product>/<package>/<file>   the package files (hard links when the file system
                                          allows, else copies)
  Each package's URL is URL/packages/<product>/<package>/<file>, where URL (--base-url) is the
  http:// or https:// address at which the site folder is served. MD5 is the file's digest in
  upper-case hexadecimal (lower case with --md5-case lower), SHA256 its SHA-256 digest in
  upper-case hexadecimal; FileSize is its size in bytes.
  Every file is written under a temporary name and renamed into place, so a running server
  never serves half a file. Whatever an earlier build left in manifests/ and packages/ that the
  catalog no longer lists is removed. Nothing changes on the site unless the whole catalog is
  usable; each problem is reported with the catalog's file name and line, and the exit status
  is 1. Refused, among others: a manifest over 32,767 bytes, any "%" in a manifest, a file name
  that is empty, "." or "..", holds "/" or a control character, or would need %-escapes in a
  URL (a blank, for instance: rename the file).
  With --sign-key FILE (an unencrypted minisign secret key: quorl-publish keygen, or
  minisign -G -W), every manifest gets a detached signature <manifest>.xml.minisig beside it, in
  minisign's prehashed form, with the trusted comment
  "timestamp:<publishing time, Unix seconds><TAB>file:<product>/<package>.xml<TAB>hashed": the
  question the manifest answers, which clients check against their own request. Without it no
  signatures are written, and those an earlier build wrote are removed. Check one with
    minisign -V -p PUBLIC-KEY -m manifests/<product>/<package>.xml
  --nothing-newer PRODUCT/PACKAGE (repeatable) publishes an empty manifest for a product and
  package name the catalog offers no packages for (withdrawn ones, say): the service then
  answers "nothing newer" (200, empty) instead of 404, signed like every manifest.

quorl-publish resign --site DIR --sign-key FILE
  Gives every manifest of the site (manifests/<product>/<package>.xml) a fresh signature with
  the time now and the trusted comment "timestamp:<now><TAB>file:<product>/<package>.xml<TAB>
  hashed", without changing a manifest. Clients refuse a manifest signed longer ago than their
  MaxManifestAgeDays (30 days unless the policy says otherwise), so a site whose manifests do not
  change needs this regularly: run it daily on the publishing machine (a cron job or a systemd
  timer), which keeps the signing key there. Only manifests whose present signature holds under
  this key are signed again, so a manifest changed on the site since is refused, with its name,
  and nothing is re-signed. Sites signed before clients checked the question (a trusted comment
  of "file:Software.xml") get the new form by this command too.

quorl-publish keygen --secret-key FILE --public-key FILE
  Makes a signing key pair in minisign's files: the secret key, not encrypted and readable by its
  owner only, for --sign-key, and the public key for the clients. Files that exist are not
  replaced.

quorl-nginx-conf SITE PORT RUN-DIR
  Writes RUN-DIR/nginx.conf for an nginx listening on 127.0.0.1:PORT only, with its pid file,
  logs and temporary files in RUN-DIR; start it with the command the script prints. That nginx
  runs in the foreground (daemon off) until Ctrl-C or "nginx -p RUN-DIR -c RUN-DIR/nginx.conf
  -s quit"; append & to keep the shell. It answers
    /QUORL/quorl.aspx?...&product=P&package=N...&getmanifest=1
        200 with SITE/manifests/P/N.xml (text/xml; empty for a --nothing-newer pair), 404 when
        there is none or when P or N holds anything but letters, digits, ".", "_" and "-"
    the same query with &signature=1 added
        200 with the manifest's signature SITE/manifests/P/N.xml.minisig (text/plain), 404 when
        there is none
    /QUORL/quorl.aspx?... without getmanifest=1 (plain queries, status reports)
        200 with an empty body
    /packages/...   the package files
  and logs every request with its full URI in RUN-DIR/access.log.

CATALOG FORMAT (packages.ini, UTF-8)
  One section per package file of the packages folder, in the order the manifests list them.
  The section header is the file name; "key = value" lines follow. Blank lines and lines
  starting with "#" or ";" are ignored. Keys are written in lower case; each at most once.

    [zavro-setup-5.1.2.bin]
    product      = 411              required: product id, a whole number
    package      = Software         required: package name, letters, digits, "." "_" "-"
    version      = 5.1.2            required: PackageVersion, dotted numbers (101 for definitions)
    min-version  = 5.0.0            required: MinVersion, below version
    kind         = incremental      required: incremental or full (IsIncrementalPackage 1 or 0)
    type         = Software         PackageType; default: the package name
    language     = en               Language; default: all
    type-data    = minOS=5.1;minID=100;maxID=900
                                    PackageTypeData; items minOS (dotted version), minID and
                                    maxID (site id range, both or neither); default: none
    release-date = 2026-11-30       ReleaseDate, YYYY-MM-DD; default: today (UTC)

  A client asking for package N of product P with version V is offered a package when
  min-version <= V < version; it prefers incremental packages, then the highest version.
  For the package names Software and SoftwareInstaller the client reports the file name as
  the next version, so such files are best named after their version.

EXIT STATUS
  0 published, 1 refused or failed (reasons on standard error), 2 bad command line.
)";

}  // namespace zavro::publish
