/*
 * Builds the type descriptions for CProxySettings and CServiceConfig from the header's attribute
 * and child lists, and declares CServiceConfig a document type with the two names given.
 */
#include "lmx/ServiceConfig/ServiceConfig.h"

namespace TqXmlServiceConfig {

LMX_ELEMENT_TYPE(CProxySettings, TQ_SERVICECONFIG_PROXYSETTINGS_ATTRIBUTES,
                 TQ_SERVICECONFIG_PROXYSETTINGS_CHILDREN)
LMX_ELEMENT_TYPE(CServiceConfig, TQ_SERVICECONFIG_SERVICECONFIG_ATTRIBUTES,
                 TQ_SERVICECONFIG_SERVICECONFIG_CHILDREN)
LMX_DOCUMENT_TYPE(CServiceConfig, "ServiceConfig", "ServiceConfig\\ServiceConfig")

}  // namespace TqXmlServiceConfig
