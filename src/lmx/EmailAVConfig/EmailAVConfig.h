/*
 * Describes the e-mail scanning settings document to the generic binding as attribute and children
 * lists, which LMX_ELEMENT_CLASS expands into value classes. Each attribute entry gives a name, a
 * binding type, a default and an occurrence. Each children list uses CHILD, LIST and TEXT for
 * single, repeated and text children. EmailConfig is the only class marked as the document root,
 * and it holds the optional Monitors and AllowedAddresses containers and an SSD text child.
 */
#pragma once
// The product service's e-mail scanning settings document, root element EmailConfig.

#include "lmx/Schema.h"

namespace TqXmlEmailAVConfig {

// A monitor carries a protocol number, a port and an enabled flag. All three are optional, with
// the defaults 0, 0 and false.
#define TQ_EMAILAVCONFIG_MONITOR_ATTRIBUTES(A)        \
    A(ProtocolEnum, lmx::xs_unsignedInt, 0, optional) \
    A(Port, lmx::xs_unsignedInt, 0, optional)         \
    A(Enabled, lmx::xs_boolean, false, optional)
// Allowed has no schema default; an address created without it is not allowed.
#define TQ_EMAILAVCONFIG_ALLOWEDADDRESS_ATTRIBUTES(A) \
    A(Address, lmx::xs_string, {}, optional)          \
    A(Allowed, lmx::xs_boolean, false, optional)
// These expand to nothing. They serve element classes that have no attributes or no children, so
// every class can take both list macros.
#define TQ_EMAILAVCONFIG_NO_ATTRIBUTES(A)
#define TQ_EMAILAVCONFIG_NO_CHILDREN(CHILD, LIST, TEXT)
// Each container has no attributes and holds only a repeated list of its item element.
#define TQ_EMAILAVCONFIG_MONITORS_CHILDREN(CHILD, LIST, TEXT) LIST(Monitor, CMonitor)
#define TQ_EMAILAVCONFIG_ALLOWEDADDRESSES_CHILDREN(CHILD, LIST, TEXT) LIST(AllowedAddress, CAllowedAddress)

// SchemaVersion defaults to "4.0.0", and DefaultConfig and BadUrlCheckingEnabled default to true.
// Every other attribute defaults to 0, false or empty.
#define TQ_EMAILAVCONFIG_EMAILCONFIG_ATTRIBUTES(A)                    \
    A(SchemaVersion, lmx::xs_string, "4.0.0", optional)               \
    A(DefaultConfig, lmx::xs_boolean, true, optional)                 \
    A(MaxAttachmentSizeMB, lmx::xs_unsignedInt, 0, optional)          \
    A(Action, lmx::xs_unsignedInt, 0, optional)                       \
    A(AttachmentCleanedText, lmx::xs_string, {}, optional)            \
    A(AttachmentQuarantinedText, lmx::xs_string, {}, optional)        \
    A(AttachmentDeletedText, lmx::xs_string, {}, optional)            \
    A(AppendedTextInboundEnabled, lmx::xs_boolean, false, optional)   \
    A(AppendedTextOutboundEnabled, lmx::xs_boolean, false, optional)  \
    A(AppendedTextInbound, lmx::xs_string, {}, optional)              \
    A(AppendedTextOutbound, lmx::xs_string, {}, optional)             \
    A(UndeliveredSubjectPrefix, lmx::xs_string, {}, optional)         \
    A(UndeliveredBodyText, lmx::xs_string, {}, optional)              \
    A(SMTPErrorString, lmx::xs_string, {}, optional)                  \
    A(Enabled, lmx::xs_boolean, false, optional)                      \
    A(OutlookClientEnabled, lmx::xs_boolean, false, optional)         \
    A(OutlookExpressClientEnabled, lmx::xs_boolean, false, optional)  \
    A(OtherClientEnabled, lmx::xs_boolean, false, optional)           \
    A(CloseEmailWindowMsg, lmx::xs_string, {}, optional)              \
    A(BadUrlReplacementText, lmx::xs_string, {}, optional)            \
    A(BadUrlCheckingEnabled, lmx::xs_boolean, true, optional)         \
    A(BadUrlActionEnum, lmx::xs_unsignedInt, 0, optional)             \
    A(WindowsLiveMailClientEnabled, lmx::xs_boolean, false, optional) \
    A(SpamFilteringEnabled, lmx::xs_boolean, false, optional)
// The two containers are optional single children. SSD is a text child, which is written only when
// it is present.
#define TQ_EMAILAVCONFIG_EMAILCONFIG_CHILDREN(CHILD, LIST, TEXT) \
    CHILD(Monitors, CMonitors, optional)                         \
    CHILD(AllowedAddresses, CAllowedAddresses, optional)         \
    TEXT(SSD)

// The item classes come first, then the containers that list them, then CEmailConfig, which refers
// to the containers.
LMX_ELEMENT_CLASS(CMonitor, TQ_EMAILAVCONFIG_MONITOR_ATTRIBUTES, TQ_EMAILAVCONFIG_NO_CHILDREN)
LMX_ELEMENT_CLASS(CAllowedAddress, TQ_EMAILAVCONFIG_ALLOWEDADDRESS_ATTRIBUTES, TQ_EMAILAVCONFIG_NO_CHILDREN)
LMX_ELEMENT_CLASS(CMonitors, TQ_EMAILAVCONFIG_NO_ATTRIBUTES, TQ_EMAILAVCONFIG_MONITORS_CHILDREN)
LMX_ELEMENT_CLASS(CAllowedAddresses, TQ_EMAILAVCONFIG_NO_ATTRIBUTES,
                  TQ_EMAILAVCONFIG_ALLOWEDADDRESSES_CHILDREN)

LMX_ELEMENT_CLASS_BEGIN(CEmailConfig, TQ_EMAILAVCONFIG_EMAILCONFIG_ATTRIBUTES,
                        TQ_EMAILAVCONFIG_EMAILCONFIG_CHILDREN)
LMX_DOCUMENT_ROOT
LMX_ELEMENT_CLASS_END

}  // namespace TqXmlEmailAVConfig
