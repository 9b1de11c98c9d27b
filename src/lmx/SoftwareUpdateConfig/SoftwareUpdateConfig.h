#pragma once
// The product service's own-update settings document, root element SoftwareUpdateConfig.
// The installer only reads it.

#include "lmx/Schema.h"

namespace TqXmlSoftwareUpdateConfig {

// No defaults: a reader of ProductID or StageID looks at the presence flag first.
#define TQ_SOFTWAREUPDATECONFIG_QUORLCONFIG_ATTRIBUTES(A) \
    A(BaseURL, lmx::xs_string, {}, optional)              \
    A(ProductID, lmx::xs_unsignedInt, {}, optional)       \
    A(StageID, lmx::xs_unsignedInt, {}, optional)         \
    A(PackageType, lmx::xs_string, {}, optional)          \
    A(Language, lmx::xs_string, {}, optional)             \
    A(Vendor, lmx::xs_string, {}, optional)
#define TQ_SOFTWAREUPDATECONFIG_QUORLCONFIG_CHILDREN(CHILD, LIST, TEXT)

#define TQ_SOFTWAREUPDATECONFIG_ROOT_ATTRIBUTES(A)       \
    A(SchemaVersion, lmx::xs_string, "4.0.0", optional)  \
    A(DefaultConfig, lmx::xs_boolean, true, optional)    \
    A(UpdateInterval, lmx::xs_unsignedInt, 24, optional) \
    A(Enabled, lmx::xs_boolean, true, optional)
#define TQ_SOFTWAREUPDATECONFIG_ROOT_CHILDREN(CHILD, LIST, TEXT) \
    CHILD(QUORLConfig, CQUORLConfig, optional)                   \
    TEXT(SSD)

LMX_ELEMENT_CLASS(CQUORLConfig, TQ_SOFTWAREUPDATECONFIG_QUORLCONFIG_ATTRIBUTES,
                  TQ_SOFTWAREUPDATECONFIG_QUORLCONFIG_CHILDREN)

LMX_ELEMENT_CLASS_BEGIN(CSoftwareUpdateConfig, TQ_SOFTWAREUPDATECONFIG_ROOT_ATTRIBUTES,
                        TQ_SOFTWAREUPDATECONFIG_ROOT_CHILDREN)
LMX_DOCUMENT_ROOT
LMX_ELEMENT_CLASS_END

}  // namespace TqXmlSoftwareUpdateConfig
