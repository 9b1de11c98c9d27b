/*
 * Declares the Quorl manifest as element classes: a root holding a repeated list of packages, each
 * package carrying version, download, checksum and size attributes and exactly one embedded
 * package-type element with a type, a language and optional extra data. The attribute and child
 * lists below expand through LMX_ELEMENT_CLASS into members and accessors, and the same lists feed
 * LMX_ELEMENT_TYPE for the binding tables.
 */
#pragma once
// The update manifest the update-distribution service answers with, root element Quorl.
// The program only reads manifests.

#include <span>

#include "lmx/Schema.h"

namespace TqXmlQuorlManifest {

#define TQ_QUORLMANIFEST_PACKAGETYPE_ATTRIBUTES(A) \
    A(PackageType, lmx::xs_string, {}, required)   \
    A(Language, lmx::xs_string, {}, required)      \
    A(PackageTypeData, lmx::xs_string, {}, optional)
#define TQ_QUORLMANIFEST_PACKAGETYPE_CHILDREN(CHILD, LIST, TEXT)

// SHA256 is the only optional package attribute and is held as lmx::xs_hexBinary32, while FileSize
// and IsIncrementalPackage are signed 32-bit ints defaulting to 0.
#define TQ_QUORLMANIFEST_PACKAGE_ATTRIBUTES(A)        \
    A(MinVersion, lmx::xs_string, {}, required)       \
    A(PackageVersion, lmx::xs_string, {}, required)   \
    A(URL, lmx::xs_string, {}, required)              \
    A(MD5, lmx::xs_string, {}, required)              \
    A(FileSize, lmx::xs_int, 0, required)             \
    A(ReleaseDate, lmx::xs_string, {}, required)      \
    A(IsIncrementalPackage, lmx::xs_int, 0, required) \
    A(SHA256, lmx::xs_hexBinary32, {}, optional)
#define TQ_QUORLMANIFEST_PACKAGE_CHILDREN(CHILD, LIST, TEXT) \
    CHILD(QuorlPackageType, CQuorlPackageType, mandatory)

#define TQ_QUORLMANIFEST_QUORL_ATTRIBUTES(A)
#define TQ_QUORLMANIFEST_QUORL_CHILDREN(CHILD, LIST, TEXT) LIST(QuorlPackage, CQuorlPackage)

LMX_ELEMENT_CLASS(CQuorlPackageType, TQ_QUORLMANIFEST_PACKAGETYPE_ATTRIBUTES,
                  TQ_QUORLMANIFEST_PACKAGETYPE_CHILDREN)
LMX_ELEMENT_CLASS(CQuorlPackage, TQ_QUORLMANIFEST_PACKAGE_ATTRIBUTES, TQ_QUORLMANIFEST_PACKAGE_CHILDREN)

LMX_ELEMENT_CLASS_BEGIN(CQuorl, TQ_QUORLMANIFEST_QUORL_ATTRIBUTES, TQ_QUORLMANIFEST_QUORL_CHILDREN)
LMX_DOCUMENT_ROOT
CQuorl() = default;
// A manifest holding deep copies of the given packages, in their order.
explicit CQuorl(std::span<const CQuorlPackage* const> packages) {
    // Each pointer is dereferenced, so every entry of the span must be non-null.
    for (const CQuorlPackage* package : packages) m_QuorlPackage.append(*package);
}
LMX_ELEMENT_CLASS_END

}  // namespace TqXmlQuorlManifest
