/*
 * Builds the type descriptions for CQUORLConfig and CSoftwareUpdateConfig from the header's
 * attribute and child lists, and declares CSoftwareUpdateConfig a document type named
 * SoftwareUpdateConfig.
 */
#include "lmx/SoftwareUpdateConfig/SoftwareUpdateConfig.h"

namespace TqXmlSoftwareUpdateConfig {

LMX_ELEMENT_TYPE(CQUORLConfig, TQ_SOFTWAREUPDATECONFIG_QUORLCONFIG_ATTRIBUTES,
                 TQ_SOFTWAREUPDATECONFIG_QUORLCONFIG_CHILDREN)
LMX_ELEMENT_TYPE(CSoftwareUpdateConfig, TQ_SOFTWAREUPDATECONFIG_ROOT_ATTRIBUTES,
                 TQ_SOFTWAREUPDATECONFIG_ROOT_CHILDREN)
LMX_DOCUMENT_TYPE(CSoftwareUpdateConfig, "SoftwareUpdateConfig", "SoftwareUpdateConfig\\SoftwareUpdateConfig")

}  // namespace TqXmlSoftwareUpdateConfig
